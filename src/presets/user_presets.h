#pragma once

// The user presets as the presets menu lists them: the ".prf" files of the
// per-user folder, each under the name it is shown by.

#include <QString>

#include <vector>

namespace kestrova {

struct UserPresetEntry {
    QString name;     // shown: the file name without its first "preset " and its first ".prf"
    QString fileName; // the file it was listed from, in the per-user folder
};

// The shown name of a preset file: the first "preset " and then the first
// ".prf" removed, letter case ignored ("preset A.prf" is "A", "X.PRF" is
// "X", "My.prf.prf" is "My.prf").
QString userPresetShownName(const QString& fileName);

// Every regular file of the per-user folder (or link to one) whose name
// ends in ".prf" (letter case ignored), read afresh at each call, sorted by shown name as people read
// them: letter case ignored, numbers by their value ("preset 2" before
// "preset 10"). None when the folder is missing.
std::vector<UserPresetEntry> listUserPresets();

} // namespace kestrova
