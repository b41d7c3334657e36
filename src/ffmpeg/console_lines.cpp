/*
 * Sorts ffmpeg's console lines into kinds by remembering what the lines before them opened.
 * ConsoleLineKinds::next() holds that memory: an unfinished file name comes first, then the open
 * section, and only a line that belongs to neither is judged by its own text. Each line must
 * therefore be passed in once and in order, even when the caller has no use for its kind.
 */
#include "ffmpeg/console_lines.h"

#include <algorithm>
#include <string_view>

namespace kestrova::ffmpeg {

namespace {

int indentOf(QStringView line)
{
    int n = 0;
    while (n < line.size() && (line[n] == QLatin1Char(' ') || line[n] == QLatin1Char('\t')))
        ++n;
    return n;
}

// Whether `mark` (ASCII) stands in `line` at `at`, letter case kept.
bool markAt(QStringView line, qsizetype at, std::string_view mark)
{
    if (at < 0 || line.size() - at < qsizetype(mark.size()))
        return false;
    for (size_t i = 0; i < mark.size(); ++i) {
        if (line[at + qsizetype(i)].unicode() != char16_t(mark[i]))
            return false;
    }
    return true;
}

bool startsWith(QStringView line, std::string_view mark)
{
    return markAt(line, 0, mark);
}

// The first place of `mark` in `line` at or after `from`; -1 when absent.
qsizetype findMark(QStringView line, std::string_view mark, qsizetype from)
{
    // Reads the first character at once, so `mark` must not be empty.
    const char16_t first = char16_t(mark.front());
    for (qsizetype at = std::max<qsizetype>(from, 0); at + qsizetype(mark.size()) <= line.size(); ++at) {
        if (line[at].unicode() == first && markAt(line, at, mark))
            return at;
    }
    return -1;
}

// A report head whose quoted name does not end on this line.
bool nameRunsOn(QStringView head)
{
    // A closed quote settles it first; a head that quotes no name at all leaves nothing open
    // either.
    if (head.endsWith(QLatin1String("':")))
        return false;
    return head.contains(QLatin1String(" from '")) || head.contains(QLatin1String(" to '"));
}

} // namespace

bool isStatusLine(QStringView line)
{
    // Asked of every line ffmpeg prints, the status line twice a second: the
    // marks are compared as they stand, without Qt's search.
    if (!startsWith(line, "frame=") && !startsWith(line, "size=") && !startsWith(line, "Lsize="))
        return false;
    const qsizetype time = findMark(line, "time=", 0);
    return time >= 0 && findMark(line, "speed=", time) >= 0;
}

ConsoleLine ConsoleLineKinds::next(const QString& line)
{
    const int indent = indentOf(line);
    // Comes before every other rule, so that a piece of a file name reading "Stream mapping:" or
    // "frame=" cannot open a section or pass for progress.
    if (nameOpen_) {
        if (line.endsWith(QLatin1String("':")))
            nameOpen_ = false;
        return {ConsoleLineKind::ReportHead, indent, inputReport_};
    }

    // An empty line has indent 0 but does not close a section. Outside a section, indented and
    // empty lines go on to the tests below and end as messages.
    const bool blank = indent == line.size();
    if ((indent > 0 || blank) && section_ != Section::None) {
        switch (section_) {
        case Section::Banner:
            return {ConsoleLineKind::Banner, indent, false};
        case Section::StreamMapping:
            return {ConsoleLineKind::StreamMapping, indent, false};
        case Section::Report:
            // With "Metadata:" at indent 2, a title at 4 belongs to the block, while "Duration:"
            // at 2 closes it and is a report line. A stream's own "Metadata:" at 4 then opens a
            // new block, whose tags stand at 6.
            if (metadataIndent_ >= 0 && (indent > metadataIndent_ || blank))
                return {ConsoleLineKind::Metadata, indent, inputReport_};
            metadataIndent_ = -1;
            if (QStringView(line).mid(indent) == QLatin1String("Metadata:")) {
                metadataIndent_ = indent;
                return {ConsoleLineKind::Metadata, indent, inputReport_};
            }
            return {ConsoleLineKind::Report, indent, inputReport_};
        case Section::None:
            break;
        }
    }

    // A line at the left edge closes whatever was open.
    section_ = Section::None;
    metadataIndent_ = -1;
    inputReport_ = false;
    if (startsWith(line, "ffmpeg version ")) {
        section_ = Section::Banner;
        return {ConsoleLineKind::Banner, indent, false};
    }
    const bool input = startsWith(line, "Input #");
    if (input || startsWith(line, "Output #")) {
        section_ = Section::Report;
        inputReport_ = input;
        nameOpen_ = nameRunsOn(line);
        return {ConsoleLineKind::ReportHead, indent, input};
    }
    if (line == QLatin1String("Stream mapping:")) {
        section_ = Section::StreamMapping;
        return {ConsoleLineKind::StreamMapping, indent, false};
    }
    if (isStatusLine(line))
        return {ConsoleLineKind::Status, indent, false};
    return {ConsoleLineKind::Message, indent, false};
}

QString ownMessages(const QString& consoleOutput)
{
    QString messages;
    ConsoleLineKinds kinds;
    // Starts with fresh state, so the text must begin where ffmpeg's output does: cut inside a
    // report, its indented tags would count as messages.
    for (const QString& line : platform::splitLines(consoleOutput)) {
        if (kinds.next(line).kind == ConsoleLineKind::Message)
            messages += line + QLatin1Char('\n');
    }
    return messages;
}

} // namespace kestrova::ffmpeg
