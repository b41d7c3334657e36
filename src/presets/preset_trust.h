#pragma once

// Which preset files this program wrote itself. A preset can carry ffmpeg
// options of its own that go into the command line as they stand, so a
// preset from someone else is not applied with them unasked. Each save
// records the file's checksum (SHA-256) under its file name in a list in
// the per-user folder; a file whose bytes still give the recorded checksum
// is one the program saved.

#include <QByteArray>
#include <QString>

namespace kestrova::presets {

// The list: "<hex checksum> <file name>" per line.
QString savedPresetListPath();

// Records the bytes just written as the file `fileName` (a name in the
// per-user folder, not a path), replacing what was recorded for that name.
// Returns false when the list could not be written.
bool recordSavedPreset(const QString& fileName, const QByteArray& bytes);

// True when `bytes` are what this program last saved as `fileName`.
bool isSavedPreset(const QString& fileName, const QByteArray& bytes);

// The answers the user gave in this run about a preset's own options, by
// the file's checksum, so that one file is asked about once (an import of
// many files loads the current preset for each of them).
void rememberOptionsAnswer(const QByteArray& bytes, bool use);
int rememberedOptionsAnswer(const QByteArray& bytes); // -1 none, 0 no, 1 yes
void forgetOptionsAnswers();

} // namespace kestrova::presets
