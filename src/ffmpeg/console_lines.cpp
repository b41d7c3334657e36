#include "ffmpeg/console_lines.h"

namespace kestrova::ffmpeg {

namespace {

int indentOf(QStringView line)
{
    int n = 0;
    while (n < line.size() && (line[n] == QLatin1Char(' ') || line[n] == QLatin1Char('\t')))
        ++n;
    return n;
}

bool startsWith(QStringView line, const char* text)
{
    return line.startsWith(QLatin1String(text));
}

// A report head whose quoted name does not end on this line.
bool nameRunsOn(QStringView head)
{
    if (head.endsWith(QLatin1String("':")))
        return false;
    return head.contains(QLatin1String(" from '")) || head.contains(QLatin1String(" to '"));
}

} // namespace

bool isStatusLine(QStringView line)
{
    if (!startsWith(line, "frame=") && !startsWith(line, "size=") && !startsWith(line, "Lsize="))
        return false;
    const qsizetype time = line.indexOf(QLatin1String("time="));
    return time >= 0 && line.indexOf(QLatin1String("speed="), time) >= 0;
}

ConsoleLine ConsoleLineKinds::next(const QString& line)
{
    const int indent = indentOf(line);
    if (nameOpen_) {
        if (line.endsWith(QLatin1String("':")))
            nameOpen_ = false;
        return {ConsoleLineKind::ReportHead, indent, inputReport_};
    }

    const bool blank = indent == line.size();
    if ((indent > 0 || blank) && section_ != Section::None) {
        switch (section_) {
        case Section::Banner:
            return {ConsoleLineKind::Banner, indent, false};
        case Section::StreamMapping:
            return {ConsoleLineKind::StreamMapping, indent, false};
        case Section::Report:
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
    for (const QString& line : platform::splitLines(consoleOutput)) {
        if (kinds.next(line).kind == ConsoleLineKind::Message)
            messages += line + QLatin1Char('\n');
    }
    return messages;
}

} // namespace kestrova::ffmpeg
