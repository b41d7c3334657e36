#pragma once

// What each line of ffmpeg's console output is. ffmpeg mixes its own
// messages with texts that come from outside: the names of the inputs and
// outputs it echoes, and the tags of every file (titles, comments, any key
// and value) that it prints in the report of each input and output. Only
// ffmpeg's own messages may be searched for error texts, only the report's
// own lines may be read as durations and streams, and only the status line
// as progress; a title such as "Unable to find my way" or
// "x time=99:00:00.00" is neither an error nor a time.
//
// The report has a fixed shape:
//
//   Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '<name>':
//     Metadata:
//       title           : <value>
//                       : <value's next line>
//     Duration: 00:00:01.00, start: 0.000000, bitrate: 216 kb/s
//     Stream #0:0(und): Video: h264 ..., 160x120, 25 fps, 25 tbr, 12800 tbn
//       Metadata:
//         handler_name    : <value>
//
// A head line at the left edge opens a report; its lines are indented; a
// "Metadata:" line opens a block whose lines are indented deeper than it.
// ffmpeg prints a tag value's own line breaks as continuation lines of the
// same block, so no value can reach the left edge; a name with line breaks
// runs on until the line that closes its quote ("':").

#include "platform/line_reader.h"

#include <QString>
#include <QStringView>

namespace kestrova::ffmpeg {

enum class ConsoleLineKind {
    Message,       // one of ffmpeg's own messages: log lines, warnings, errors
    Banner,        // "ffmpeg version ..." and the build and library lines under it
    ReportHead,    // "Input #0, ..., from '<name>':" or "Output #0, ..., to '<name>':" (all lines of the name)
    Report,        // a line of a report outside its metadata: Duration, Stream, Chapter, Program, Side data
    Metadata,      // a "Metadata:" line or a line of its block
    StreamMapping, // "Stream mapping:" and its lines
    Status,        // the status line ("frame= ... time= ... speed=", "size= ..." without video)
};

struct ConsoleLine {
    ConsoleLineKind kind = ConsoleLineKind::Message;
    int indent = 0;     // leading blanks
    bool input = false; // a line of an input's report (ReportHead, Report or Metadata)
};

// True for ffmpeg's status line: it begins with "frame=", "size=" or
// "Lsize=" (the last one) and holds "time=" and, after it, "speed=".
bool isStatusLine(QStringView line);

// Tells the kinds of whole lines, given one after the other in the order
// ffmpeg printed them.
class ConsoleLineKinds {
public:
    ConsoleLine next(const QString& line);
    void reset() { *this = ConsoleLineKinds(); }

private:
    enum class Section { None, Banner, Report, StreamMapping };
    Section section_ = Section::None;
    bool inputReport_ = false;
    bool nameOpen_ = false;   // the report head's name goes on past a line break
    int metadataIndent_ = -1; // indentation of the open "Metadata:" line, -1 when none
};

// Console output as it arrives in chunks: the lines each chunk completes
// (a line ends with LF, CR LF or a lone CR) with their kinds.
class ConsoleReader {
public:
    template <class F>
    void feed(const QString& chunk, F&& onLine)
    {
        for (const QString& line : lines_.feed(chunk))
            onLine(line, kinds_.next(line));
    }
    // End of output: the unfinished last line, if any.
    template <class F>
    void finish(F&& onLine)
    {
        for (const QString& line : lines_.flush())
            onLine(line, kinds_.next(line));
    }
    void reset()
    {
        lines_.reset();
        kinds_.reset();
    }

private:
    platform::LineAssembler lines_;
    ConsoleLineKinds kinds_;
};

// ffmpeg's own messages in a whole console output, one line each (LF).
QString ownMessages(const QString& consoleOutput);

} // namespace kestrova::ffmpeg
