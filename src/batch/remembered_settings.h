#pragma once

#include "records/records_fwd.h"

namespace kestrova {

// The remembered item settings of the last import that began with an item
// selected; null until then, and null again once the item they came from
// has left the batch (Remove All among them).
struct RememberedItemSettings {
    BatchItemPtr SettingsHolder;
    // The item the snapshot was taken from.
    std::weak_ptr<BatchItem> source;
};
// The program's one snapshot (main thread); back to none with
// InitialiseModuleState.
RememberedItemSettings& rememberedSettings();

// Takes a snapshot of the item's settings into SettingsHolder (a new
// BatchItem each time): twenty item settings and copies of its video,
// general, advanced, metadata, audio and filter records. Its subtitle
// records name its own source's streams and files, and are not taken. The
// holder also keeps whether the item's source had video and audio (its
// VideoStreams and AudioStreams), which decides how its stream records are
// given on; these facts are never applied.
void RememberItemSettings(const BatchItemPtr& item);

// Gives the snapshot held in SettingsHolder to the item, over its own
// values. Does nothing while no snapshot has been taken. The item takes its
// settings whole from one source, so that it never holds the snapshot's
// container with the streams of another preset: its video record becomes
// the snapshot's (none for an item that was set to carry no video, or whose
// source has none), its audio records the snapshot's on its own audio
// streams (none for an item that was set to carry no audio), its filter
// chain the snapshot's. A stream kind the item's source lacks is not added.
// When the remembered item's source lacked a kind of stream that the item's
// source has, the snapshot cannot speak for it: the item keeps the settings
// it was given, whole.
void ApplyRememberedSettings(BatchItem& item);
// The same with a snapshot `remembered` that RememberItemSettings made
// (an import's own, taken when it was asked for).
void ApplyRememberedSettings(BatchItem& item, const BatchItem& remembered);

// Drops the snapshot when it was taken from this item (the item leaves the
// batch).
void forgetRememberedSettingsOf(const BatchItem& item);

} // namespace kestrova
