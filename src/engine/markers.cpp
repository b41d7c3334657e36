/*
 * Finds markers in a command text, puts fragments in their place without changing how the line
 * splits into arguments, and escapes values for filter graphs. walkQuotes tracks the quoting
 * state, which isInsideQuotes and findOutsideQuotes read. Both replace functions go through
 * replaceAt, which asks isInsideQuotes whether a fragment goes in as written or flattened and
 * escaped.
 */
#include "engine/markers.h"

#include "engine/engine_text.h"
#include "platform/command_text.h"

namespace kestrova::engine {

namespace {

// Walks a command text under the splitter's quoting rule and calls
// visit(position, insideQuotes) for every position that begins a character
// of its own (the second character of an escape pair is skipped). Stops when
// visit returns true.
template <class Visit>
void walkQuotes(const QString& text, Visit visit)
{
    const qsizetype n = text.size();
    bool inQuote = false;
    qsizetype i = 0;
    while (i < n) {
        // The visit comes before the character changes the state, so an opening quote counts as
        // outside and its closing quote as inside.
        if (visit(i, inQuote))
            return;
        const QChar c = text[i];
        if (inQuote) {
            if (c == u'\\' && i + 1 < n && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
                i += 2;
                continue;
            }
            if (c == u'"')
                inQuote = false;
        } else if (c == u'"') {
            inQuote = true;
        }
        ++i;
    }
    // The end of the text is visited too, so a position equal to its length gets an answer.
    visit(n, inQuote);
}

QString escapedForQuotes(const QString& literal)
{
    QString out;
    out.reserve(literal.size());
    for (const QChar c : literal) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out;
}

// Puts `fragment` in place of `length` characters at `pos`; returns the
// length of the text put in.
qsizetype replaceAt(QString& line, qsizetype pos, qsizetype length, const QString& fragment)
{
    QString text = fragment;
    // Inside quotes the fragment's own quotes would close the surrounding part, so it is split and
    // rejoined with blanks: -vf "a b" goes in as -vf a b.
    if (isInsideQuotes(line, pos))
        text = escapedForQuotes(platform::splitCommandLine(fragment).join(u' '));
    line.replace(pos, length, text);
    return text.size();
}

QString escapeChars(const QString& value, QStringView special)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (special.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

bool isInsideQuotes(const QString& text, qsizetype pos)
{
    bool inside = false;
    walkQuotes(text, [&](qsizetype i, bool inQuote) {
        // The second half of an escape pair is never visited; the next visited position answers
        // for it, still inside the quotes.
        if (i >= pos) {
            inside = inQuote;
            return true;
        }
        return false;
    });
    return inside;
}

qsizetype findOutsideQuotes(const QString& text, QStringView needle, qsizetype from)
{
    if (needle.isEmpty())
        return -1;
    qsizetype found = -1;
    walkQuotes(text, [&](qsizetype i, bool inQuote) {
        // Only the needle's start has to lie outside quotes.
        if (inQuote || i < from || i + needle.size() > text.size())
            return false;
        if (QStringView(text).mid(i, needle.size()).compare(needle, Qt::CaseInsensitive) == 0) {
            found = i;
            return true;
        }
        return false;
    });
    return found;
}

bool replaceFirstMarker(QString& line, QStringView marker, const QString& fragment)
{
    const qsizetype pos = findText(line, marker);
    if (pos < 0)
        return false;
    replaceAt(line, pos, marker.size(), fragment);
    return true;
}

int replaceAllMarkers(QString& line, QStringView marker, const QString& fragment)
{
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = findText(line, marker, from);
        if (pos < 0)
            return count;
        // The search resumes after the inserted text, so a fragment that holds the marker itself
        // cannot loop endlessly.
        from = pos + replaceAt(line, pos, marker.size(), fragment);
        ++count;
    }
}

QString escapeFilterValue(const QString& value)
{
    // The option level comes first because the graph parser strips its own level before the filter
    // reads its options: C:\a becomes C\:\\a, then C\\:\\\\a.
    const QString optionLevel = escapeChars(value, u"\\':");
    return escapeChars(optionLevel, u"\\'[],;");
}

} // namespace kestrova::engine
