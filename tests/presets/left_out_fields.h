#pragma once

// The record fields that a preset does not carry, as the presets code lists
// them with their reasons (presets/preset_tables.h). The round-trip test
// compares every other field, and the table test checks that every field is
// either keyed or listed.

#include "presets/preset_tables.h"

#include <QStringList>

namespace kestrova::test {

inline QStringList namesOf(const std::vector<presets::FieldNotKept>& fields)
{
    QStringList names;
    for (const presets::FieldNotKept& f : fields)
        names << QString::fromLatin1(f.field);
    return names;
}

// Every advanced option has a key.
inline QStringList advancedFieldsWithoutKey()
{
    return {};
}
inline QStringList filterFieldsWithoutKey()
{
    return namesOf(presets::filterFieldsNotKept());
}

// Filter fields that have a key but do not come back as themselves: the
// older crop entries only fix the crop mode (CropAutoto196 and CropAutoto43
// are read, never written; CropCustom is written, and reading it sets crop
// mode 4 and modulus 1 instead of itself).
inline QStringList filterFieldsReadIntoCropMode()
{
    return {QStringLiteral("CropAutoto196"), QStringLiteral("CropAutoto43"), QStringLiteral("CropCustom")};
}

inline QStringList generalFieldsWithoutKey()
{
    return namesOf(presets::generalFieldsNotKept());
}
inline QStringList videoFieldsWithoutKey()
{
    return namesOf(presets::videoFieldsNotKept());
}
inline QStringList audioFieldsWithoutKey()
{
    return namesOf(presets::audioFieldsNotKept());
}
// Every metadata text comes back.
inline QStringList metadataFieldsNotRead()
{
    return {};
}
inline QStringList subtitleFieldsCarried()
{
    QStringList names;
    for (const char* f : presets::subtitleFieldsCarried())
        names << QString::fromLatin1(f);
    return names;
}

} // namespace kestrova::test
