/*
 * Builds the row table on the first call by expanding preference_rows.inc through two macros, one
 * for preferences and one for groups.
 */
#include "prefs/preference_table.h"

namespace kestrova {

const std::vector<PreferenceRow>& settingsFileRows()
{
    using enum PreferenceLineForm;
    using enum PreferenceReading;
    // Group rows hold an empty key and std::monostate as field, so test the group before using
    // either.
    static const std::vector<PreferenceRow> rows = {
#define KESTROVA_PREFERENCE(Type, Name, First, Key, Form, Reading, Rows)                                               \
    PreferenceRow{SettingsGroup::None, #Name, Key, &Preferences::Name, Form, Reading, Rows},
#define KESTROVA_SETTINGS_GROUP(Group) PreferenceRow{SettingsGroup::Group, #Group, "", {}, TwoLine, NotStored, nullptr},
#include "prefs/preference_rows.inc"
#undef KESTROVA_PREFERENCE
#undef KESTROVA_SETTINGS_GROUP
    };
    return rows;
}

} // namespace kestrova
