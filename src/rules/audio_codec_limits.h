#pragma once

// What each audio codec of the audio window takes: its sample rates,
// channel counts and bitrates, as ffmpeg's encoder for it accepts them. The
// audio window offers a codec only the rows of its lists that the codec
// takes, and the builder refuses a stored value that it does not take.

#include <QString>
#include <QStringList>

namespace kestrova {

enum class AudioList { SampleRate, Bitrate, Channels };

// True when the audio codec `codec` (a row of the audio window's codec list:
// "AAC", "OPUS", "PCM_S16LE") takes the row `row` of a list ("44100Hz",
// "128kbit/s", a typed "200", "5.1"). "Original" and an empty text always
// fit, and so does any row for a codec the table does not know and a row
// that is not a value (stream copy, "Auto"). `libopus`: Opus goes to the
// libopus encoder rather than ffmpeg's own.
bool AudioCodecTakesRow(const QString& codec, AudioList list, const QString& row, bool libopus = false);

// The rows of `rows` that the codec takes, in their order.
QStringList AudioRowsForCodec(const QString& codec, AudioList list, const QStringList& rows, bool libopus = false);

// The sample rate the codec takes that is nearest to `rate` (Hz): `rate`
// itself when the codec takes it or the table does not know the codec.
int AudioCodecNearestRate(const QString& codec, int rate, bool libopus = false);

// A short text of what the codec takes in the list ("32000, 44100 or 48000
// Hz", "at most 640 kbit/s", "1 to 6 channels"), for messages.
QString AudioCodecLimitText(const QString& codec, AudioList list, bool libopus = false);

} // namespace kestrova
