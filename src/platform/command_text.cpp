/*
 * Turns command texts into argument lists and back. One scanner reads a single argument and moves
 * the position past it; both the plain splitter and the parser of leading set segments drive it,
 * and both make sure it starts on a character that is not blank. Quoting and joining go the other
 * way and must keep to the scanner's escape rule, or a text would no longer split back to what it
 * was built from.
 */
#include "platform/command_text.h"

namespace kestrova::platform {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

void skipBlanks(const QString& text, qsizetype& pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

// Reads one argument starting at `pos` (which must not be a blank) and leaves
// `pos` just after it. Clears `balanced` when a quote stays open.
QString scanToken(const QString& text, qsizetype& pos, bool& balanced)
{
    const qsizetype n = text.size();
    QString out;
    bool inQuote = false;
    while (pos < n) {
        const QChar c = text[pos];
        if (inQuote) {
            // Only these two pairs are escapes, so a backslash before any other character falls
            // through and is kept. The bound on pos + 1 stops a backslash at the very end from
            // reading past the text.
            if (c == u'\\' && pos + 1 < n && (text[pos + 1] == u'"' || text[pos + 1] == u'\\')) {
                out += text[pos + 1];
                pos += 2;
            } else if (c == u'"') {
                inQuote = false;
                ++pos;
            } else {
                out += c;
                ++pos;
            }
        } else {
            // The blank is left for the caller to skip. As a call starts on a character that is
            // not blank, pos moves at least once, and that is what ends the loop in
            // splitCommandLineChecked.
            if (isBlank(c))
                break;
            if (c == u'"')
                inQuote = true;
            else
                out += c;
            ++pos;
        }
    }
    if (inQuote)
        balanced = false;
    return out;
}

bool isEnvName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

// True when a "set" word (any letter case) followed by a blank starts at pos.
bool startsWithSet(const QString& text, qsizetype pos)
{
    return pos + 3 < text.size() && QStringView(text).mid(pos, 3).compare(u"set", Qt::CaseInsensitive) == 0
        && isBlank(text[pos + 3]);
}

} // namespace

QString quoteArg(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

SplitResult splitCommandLineChecked(const QString& text)
{
    SplitResult result;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    while (pos < text.size()) {
        result.args << scanToken(text, pos, result.balanced);
        skipBlanks(text, pos);
    }
    return result;
}

QStringList splitCommandLine(const QString& text)
{
    return splitCommandLineChecked(text).args;
}

bool isBalanced(const QString& text)
{
    return splitCommandLineChecked(text).balanced;
}

QString joinCommandLine(const QStringList& args)
{
    QStringList parts;
    parts.reserve(args.size());
    for (const QString& arg : args) {
        // An empty argument would vanish between two spaces if it were not written as "". A
        // backslash alone asks for no quotes, being literal outside them: a\b goes out unchanged.
        bool needsQuotes = arg.isEmpty();
        for (const QChar c : arg) {
            if (isBlank(c) || c == u'"') {
                needsQuotes = true;
                break;
            }
        }
        parts << (needsQuotes ? quoteArg(arg) : arg);
    }
    return parts.join(u' ');
}

CommandWithEnv parseCommandWithEnv(const QString& text, const QProcessEnvironment& base)
{
    CommandWithEnv result;
    result.env = base;
    qsizetype pos = 0;
    skipBlanks(text, pos);
    bool hadSettings = false;
    while (startsWithSet(text, pos)) {
        hadSettings = true;
        pos += 3;
        skipBlanks(text, pos);
        const qsizetype eq = text.indexOf(u'=', pos);
        // Without an = the name is empty and refused below, so eq + 1 is used only with a real
        // position. A blank before the = lands in the name, so "A =1" is refused.
        const QString name = eq < 0 ? QString() : text.mid(pos, eq - pos);
        if (!isEnvName(name)) {
            result.ok = false;
            result.error = QStringLiteral("Invalid environment variable name in a set segment.");
            return result;
        }
        pos = eq + 1;
        // A blank right after the = means an empty value. An unquoted value runs to the next
        // blank: in "set A=1&& prog" it is "1&&", and the check below then finds prog where &&
        // should be.
        const QString value =
            (pos < text.size() && !isBlank(text[pos])) ? scanToken(text, pos, result.balanced) : QString();
        skipBlanks(text, pos);
        if (!(QStringView(text).mid(pos, 2) == u"&&" && (pos + 2 == text.size() || isBlank(text[pos + 2])))) {
            result.ok = false;
            result.error = QStringLiteral("A set segment must be followed by \"&&\" and the command.");
            return result;
        }
        pos += 2;
        skipBlanks(text, pos);
        // Stored only once the && has been seen. A later segment with the same name replaces the
        // earlier value, and after an error env still holds the segments already taken.
        result.env.insert(name, value);
    }
    const SplitResult rest = splitCommandLineChecked(text.mid(pos));
    result.args = rest.args;
    result.balanced = result.balanced && rest.balanced;
    if (hadSettings && result.args.isEmpty()) {
        result.ok = false;
        result.error = QStringLiteral("No command follows the environment settings.");
    }
    return result;
}

} // namespace kestrova::platform
