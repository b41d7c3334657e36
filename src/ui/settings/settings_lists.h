#pragma once

// The long fixed lists of the settings windows, row 0 first. Items and
// presets keep the chosen row's text (or index), so the order never
// changes. The two language lists are each window's own (they differ in
// three codes).

#include <span>

namespace kestrova::settings_lists {

std::span<const char* const> subtitleLanguageRows(); // 109 rows, "Default" first
std::span<const char* const> audioLanguages();       // 109 rows, "Default" first
std::span<const char* const> characterSets();        // 98 rows, "Auto" first
std::span<const char* const> fonts();                // 29 font families

} // namespace kestrova::settings_lists
