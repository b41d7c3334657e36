/*
 * Finds an installed font file for a font name of the text filters. The name is resolved to a
 * table row and the row to fontconfig's nearest match, and the path is remembered for each row
 * under a mutex. FontNameToFontFile() adds only the escaping for the graph.
 */
#include "cmdline/common/font_table.h"

#include "batch/text_compare.h"
#include "cmdline/common/filter_values.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <fontconfig/fontconfig.h>

namespace kestrova {

namespace {

// The name and the family can differ: "Segoeui UI Light" asks fontconfig for "Segoe UI" in the
// style "Light".
struct FontRow {
    const char* name;   // as the Draw Text font list offers it
    const char* family; // the family it stands for
    const char* style;  // nullptr: the family's regular face
};

// The first row is the fall-back for every other name.
const FontRow fonts[] = {
    {"Arial", "Arial", nullptr},
    {"Arial Narrow", "Arial Narrow", nullptr},
    {"Bell MT", "Bell MT", nullptr},
    {"Times New Roman", "Times New Roman", nullptr},
    {"Times New Roman Italic", "Times New Roman", "Italic"},
    {"Verdana", "Verdana", nullptr},
    {"Verdana Italic", "Verdana", "Italic"},
    {"Calibri", "Calibri", nullptr},
    {"Calibri Light", "Calibri", "Light"},
    {"Rockwell", "Rockwell", nullptr},
    {"Segoeui UI", "Segoe UI", nullptr},
    {"Segoeui UI Light", "Segoe UI", "Light"},
    {"Tahoma", "Tahoma", nullptr},
    {"Trebuchet MS", "Trebuchet MS", nullptr},
    {"Bodoni MS", "Bodoni MT", nullptr},
    {"Showcard Gothic", "Showcard Gothic", nullptr},
};

const FontRow& rowFor(const QString& fontName)
{
    for (const FontRow& row : fonts)
        if (sameText(fontName, QLatin1String(row.name)))
            return row;
    return fonts[0];
}

// fontconfig's best match for the row; empty when it has none.
QString match(const FontRow& row)
{
    // The process's default configuration, loaded once.
    if (!FcInit())
        return QString();
    FcConfig* config = nullptr;
    QString path;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(row.family));
    if (row.style)
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(row.style));
    // Both substitutions have to run before FcFontMatch(): they apply the configuration's rules
    // and fill in defaults for what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        // The string belongs to the found pattern, so it is copied into path before that pattern
        // is destroyed.
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file)
            path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return path;
}

} // namespace

QString fontFileForName(const QString& fontName)
{
    static QMutex lock;
    // Keyed by the row's address, which stays the same for the whole run; names outside the table
    // share the Arial entry.
    static QHash<const FontRow*, QString> found;
    const FontRow& row = rowFor(fontName);
    // Held during match() as well, so two threads do not search for the same row at once.
    QMutexLocker locker(&lock);
    const auto known = found.constFind(&row);
    if (known != found.constEnd())
        return *known;
    QString path = match(row);
    // An empty path is kept too, so a search without a result is not repeated.
    found.insert(&row, path);
    return path;
}

QString FontNameToFontFile(const QString& fontName)
{
    const QString path = fontFileForName(fontName);
    return path.isEmpty() ? QString() : filtertext::graphValue(path);
}

} // namespace kestrova
