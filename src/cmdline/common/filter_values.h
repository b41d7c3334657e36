#pragma once

// How the video and audio filter kinds put values into a filter graph.
//
// A graph is one argument of the command line (no shell reads it), so the
// only syntax a value can break is ffmpeg's own: every outside text (a path,
// a user's text or expression) goes through graphValue(), which escapes it
// for the option and for the graph level. Texts that are written as they
// are stored (numbers, ratios, names, delays, timecodes) are checked first:
// a text of another form refuses the build with a message that names the
// filter and the field.

#include "records/records_fwd.h"

#include <QString>

#include <cstddef>

namespace kestrova::filtertext {

// One option value of one filter inside a graph, both escaping levels.
QString graphValue(const QString& value);
// A drawtext text: first drawtext's own expansion escapes ("\" and "%"),
// then both levels, so the text is drawn exactly as given.
QString drawtextValue(const QString& text);
// A file's native path as one option value (its case kept).
QString pathValue(const File& file);

// A stored whole number divided by 10, 100 or 1000, as decimal text ("0.95").
QString divided(qint64 value, double divisor);
inline QString hundredths(qint64 value)
{
    return divided(value, 100.0);
}

// A timestamp expression as the lists offer it ("0.25*PTS  [Time Lapse x4]"):
// the part before the description in square brackets, blanks around it
// removed, escaped as one option value.
QString expressionValue(const QString& text);

// "RRGGBB", two upper-case hexadecimal digits a channel.
QString hexColour(Color colour);

// The text of row `index` of a table; empty for an index outside it.
template <std::size_t N>
QString row(const char* const (&table)[N], qint64 index)
{
    if (index < 0 || index >= qint64(N))
        return QString();
    return QLatin1String(table[index]);
}

// The checked forms. Each returns the text to write (blanks around it
// removed) or throws CommandLineBuildError naming `kind` and `field`.
enum class Sign { Any, NotNegative };
// One decimal number: "10", "-1", "2.5".
QString checkedNumber(const QString& text, const char* kind, const char* field, Sign sign = Sign::Any);
// Digits only ("23", "2332").
QString checkedDigits(const QString& text, const char* kind, const char* field);
// Two numbers joined by ":" or "/", written joined by "/" ("16:9" gives "16/9").
QString checkedRatio(const QString& text, const char* kind, const char* field);
// A plain name token (pixel formats): letters, digits, "_", ".", "+", "-".
QString checkedName(const QString& text, const char* kind, const char* field);
// An audio delay: a number with "ms", "s" or "S" (samples) after it, or
// nothing after it (milliseconds).
QString checkedDelay(const QString& text, const char* kind, const char* field);
// A timecode "hh:mm:ss:ff" or, drop-frame, "hh:mm:ss;ff".
QString checkedTimecode(const QString& text, const char* kind, const char* field);

// An expression of ffmpeg's evaluator (a drawtext position: "(w-tw)/2"):
// names, numbers, blanks and ( ) , . + - * / ^, at most 512 characters; may
// be empty. Written as it is.
QString checkedExpression(const QString& text, const char* kind, const char* field);

// A whole number the filter takes from `low` to `high` (as the window
// stores it; odd numbers only when `odd`):
// the number as text.
QString checkedRange(qint64 value, qint64 low, qint64 high, const char* kind, const char* field, bool odd = false);

// Throws the refusal for a value a filter cannot be written with.
[[noreturn]] void refuse(const char* kind, const QString& reason);

} // namespace kestrova::filtertext
