#pragma once

// Reading ffmpeg's status line ("frame= ... fps= ... q= ... size= ...
// time= ... speed=") into an item's progress fields. Only the status line
// is read (ffmpeg::isStatusLine): the tags and names that ffmpeg prints
// before it are the file's own text and may hold anything, "time=" too.
// Every status line of a run is read in turn; progress never goes back and
// stays within 0 to 100 %. ffmpeg's last report of a run (its size named
// "Lsize=", the report its -progress output ends with "progress=end") fills
// the bar, whatever its time says: the run has written all it will.

#include "records/records_fwd.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace kestrova::engine {

// What a figure not known yet shows (a dash), in place of a zero.
QString unknownFigure();

// The job's length and the highest elapsed time seen, in whole seconds.
struct ProgressCounters {
    qint64 progressmax = 0;
    qint64 progressvalue = 0;
};

// The pieces of a status line, under the engine's rules.
struct ProgressFields {
    bool hasTime = false; // a status line (it always holds "time=")
    qint64 elapsed = 0;   // the time value, whole seconds
    qint64 sizeKB = 0;    // the size value (ffmpeg's kilobytes)
    qint64 quantiser = 0; // the "q=" value, whole
    QString fps;          // the four characters after "fps="
    bool last = false;    // the run's last report ("Lsize=")
};
ProgressFields readProgressFields(const QString& statusLine);

// The size text "<size> (<estimated final size>)" with `gap` between the
// two; the estimate is the size the output reaches if it grows at the same
// rate until the end. For a job of unknown length only the size is given.
QString sizeWithEstimate(qint64 sizeKB, qint64 elapsed, qint64 progressmax, const QString& gap);

// The percentage for an elapsed time, held within 0 to 100 (a time past the
// job's length gives 100); 0 for a job of unknown length.
double progressPercent(qint64 elapsed, qint64 progressmax);

// A one-pass run's status line: size, estimate, progress, fps and quantiser.
// A size of 0 and a rate of 0 (ffmpeg's first second) show unknownFigure().
void parseOnePassStatus(const QString& statusLine, BatchItem& item, ProgressCounters& counters);

// A multi-pass run's status line: the size gates everything; the quantiser
// is read when `readQuantiser` is set.
void parseMultiPassStatus(const QString& statusLine, BatchItem& item, ProgressCounters& counters, bool readQuantiser);

// A chunk that holds both of ffmpeg's timestamp warnings is left out of the
// one-pass run's terminal log.
bool isTimestampWarningChunk(const QString& chunk);

// `chunk` of an encode's output with only the last of its whole status
// lines: the encode reports many times a second (so that the place of an
// error is known), and the terminal keeps one status line a read. Text
// after the last line end stays as it is, for the next chunk to end.
QString withLastStatusLineOnly(const QString& chunk);

// The option that makes ffmpeg report its status ten times a second: the
// row, which takes its figures once a second, always has a fresh one, and
// the first error an encode meets is placed within a second of its output
// for an encode of up to ten times its real time.
QString frequentStatusOption();

// The option that makes ffmpeg close an encode with what it wrote of each
// output stream ("Output stream #0:1 (audio): 862 frames encoded (882688
// samples); ..."): its verbose level, each line tagged with its level, so
// that the rest of its output can be read as it stands at its own level.
QString closingCountsOption();

// An encode's console under closingCountsOption(): each whole line ffmpeg
// prints at its own level ("info" and above) as it would print it there,
// without its level tag, and the verbose lines (the closing counts, the
// filter graph's notes, ...) handed aside, so that the terminal and the
// reading of errors and status see what they see at ffmpeg's own level.
// A line without a tag (ffmpeg's level set again later on the line, text
// ffmpeg writes outside its log) passes as it is; a line's rest after a
// chunk waits for the next.
class LevelledConsole {
public:
    QString feed(const QString& chunk, const std::function<void(const QString& verboseLine)>& onVerbose);
    // The same, the kept text handed to `onKept` as it comes: the text
    // before each verbose line before that line, the rest at the chunk's
    // end, so that a reader of both sees them in the order ffmpeg printed
    // them (an error before the note of a stream's first decoded frame).
    void feed(const QString& chunk, const std::function<void(const QString& verboseLine)>& onVerbose,
              const std::function<void(const QString& kept)>& onKept);
    // What is left when the run ends.
    QString finish(const std::function<void(const QString& verboseLine)>& onVerbose);

private:
    QString take(QStringView line, QStringView end, const std::function<void(const QString&)>& onVerbose);
    QString feedInOrder(const QString& chunk, const std::function<void(const QString&)>& onVerbose,
                        const std::function<void(const QString&)>& onKept);
    QString rest_;
    bool endedWithReturn_ = false; // the last chunk's last line ended with "\r" (its "\n" may follow)
};

// The elapsed seconds of a status line's "time=" value, for the analysis
// passes that show progress; hasTime false for any other line.
struct PassTime {
    bool hasTime = false;
    qint64 seconds = 0;
    bool last = false; // the run's last report
};
PassTime readPassTime(const QString& statusLine);

} // namespace kestrova::engine
