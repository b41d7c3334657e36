#pragma once

// The built-in preset "MOV Container [.mov]" that newly imported files get
// when nothing else is chosen, and the neutral advanced values it carries.
//
// A new AdvancedObject holds 0 or false in many fields whose neutral value
// is something else (an AQ strength of 100, deblocking rows of 6, a scaler
// row of 16 that selects none, ...), and the advanced part of the command
// line writes those fields as they stand, which encoders refuse or obey to
// poor effect. The built-in preset therefore carries every advanced key at
// the value that adds nothing to the encoder's own behaviour.

#include "records/records.h"

#include <QString>

namespace kestrova {

inline constexpr const char* BuiltinMovPresetName = "MOV Container [.mov]";

// Gives every field of the record that a preset carries its neutral value:
// nothing is added to an H.264 or H.265 encoder's own defaults, and the
// quantiser limits (1 to 69) suit both encoders. Fields that no preset
// carries keep their values.
void SetNeutralAdvancedValues(AdvancedObject& advanced);

// A new advanced record for an item, at the neutral values: every item's
// advanced record starts from here, whatever preset (or none) is read into
// it afterwards.
std::shared_ptr<AdvancedObject> NewAdvancedObject();

// The item whose preset text is the built-in "MOV Container [.mov]" preset:
// container "MOV" with the extension ".mov", H.264 video at CRF 20 in
// YUV420p with the source's size and frame rate, AAC audio with the source's
// rate, bitrate and channels, neutral advanced values, no metadata, no
// trimming, no filters.
BatchItemPtr MakeBuiltinMovPresetItem();

// The text of the built-in preset file, as the preset writer writes it (the
// file in the "Presets" folder holds this text and one line end).
QString BuiltinMovPresetText();

// For an item whose preset could not be read (the import calls this when
// LoadPreset returns false): gives the item's advanced record the neutral
// values, creating the record when the item has none, and tells the user
// once per run, through the preset message sink, that the item's preset
// (its EncodePresetName) could not be read.
void ApplyNeutralAdvancedFallback(batchObject& item);

// The message of the fallback for a preset name, and a reset of its
// once-per-run notice (for tests).
QString neutralFallbackMessage(const QString& presetName);
void resetNeutralFallbackNotice();

} // namespace kestrova
