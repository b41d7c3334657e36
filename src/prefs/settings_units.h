#pragma once

// The settings file's text cut into units: one preference's entry, or a
// group of entries that only mean something together (the window places,
// the current preset choice, the watch folders' preset choice, the
// executable list, the destination folder, the subtitle extraction format).
// A save compares the units with those this program last read or wrote, to
// write only what it changed over a file another program wrote meanwhile
// (SavePreferences).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace kestrova {

struct SettingsUnit {
    QString id;   // the unit's name: a preference's key, or its group's name
    QString text; // its entries, exactly as the file holds them
};

// The units of the settings text of the preferences and the module state,
// in file order: their texts joined, between the header and the trailer,
// are the file.
std::vector<SettingsUnit> composeSettingsUnits();
// The whole file of `units`.
QString settingsTextOf(const std::vector<SettingsUnit>& units);

// The file to write when `fileText` was written by another program: each
// unit of `ours` that differs from the one in `base` (or that `base` does
// not hold), and the file's own entries for every other unit (ours where
// the file holds none). nullopt when `fileText` is no whole settings text:
// cut, without its closing lines, with bytes that were not UTF-8 or with no
// entry at all.
std::optional<QString> mergedSettingsText(const std::vector<SettingsUnit>& ours, const QHash<QString, QString>& base,
                                          QStringView fileText);

// What tells a file's bytes apart from others (a SHA-256 digest).
QByteArray settingsFileDigest(QByteArrayView bytes);
// The settings as the reader has just read them from a file of the digest
// given (nullopt: no file was read): the units and the file a later save
// compares with.
void rememberSettingsAsRead(const std::optional<QByteArray>& fileDigest);

} // namespace kestrova
