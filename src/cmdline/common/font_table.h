#pragma once

// The fonts of the text filters. The Draw Text font list names families
// that are seldom installed on Linux (Arial, Verdana, Segoe UI, ...); each
// name is matched once through fontconfig to the installed font that stands
// for it (its family and style, or a metric-compatible one), and the file
// found is kept for the rest of the run.

#include <QString>

namespace kestrova {

// The font file for a font name of the Draw Text list (letter case ignored),
// escaped for one option value of a filter graph. A name the table does not
// hold gets the Arial match. Empty when fontconfig finds no font at all.
QString FontNameToFontFile(const QString& fontName);

// The same file as a plain path.
QString fontFileForName(const QString& fontName);

} // namespace kestrova
