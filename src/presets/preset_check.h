#pragma once

// The check of a preset as a whole, before anything of it is applied.
//
// The readers take whatever a text holds and give a missing key its empty
// value: a preset cut in the middle would leave the item with an empty
// codec, and one whose keys repeat would give it the first of two
// containers with the other's extension. A preset passes when
// - every key that each preset this program writes holds is there: the
//   general keys that name the preset, its container and its extension, the
//   four record counts, and for each video and audio record the keys of its
//   section (the keys added to a section later, which older presets lack,
//   and the filter records' keys, which older presets hold only in part,
//   are not asked for);
// - the counts are whole numbers within the records a preset can hold;
// - no key stands twice with two values;
// - the file ends with its footer ("</plist>"): it was not cut off;
// and, for a preset from elsewhere (not built in, not what this program
// saved), when each video and audio record names its codec, the container
// is one Kestrova writes, with an extension it writes, each codec is one
// the windows offer for that container (the audio codecs for the first
// video record's codec), and the pixel format, sample rate and channel
// entries hold rows of the windows' lists. (A file this program wrote holds
// what an item held, and gives it back as it was.)

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova {

// Why the preset `presetName` with the text `text` is refused, naming the
// key: the message for the user ("The preset ... was not loaded: ...");
// nullopt when it passes.
std::optional<QString> presetWholeRefusal(QStringView text, const QString& presetName, bool fromElsewhere);

} // namespace kestrova
