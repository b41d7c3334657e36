#pragma once

// The integrity check of a file: ffmpeg decodes it to a null output, and
// what it reports at the chosen log level is handed on as it comes. Its
// messages at ffmpeg's "info" level and above (where a decoder tells of
// the frames it patched up) are counted as the check of a job's output
// counts the damage of its source (engine::EncodeReport), so that the
// check and a job on the same file agree. What the file decodes to is
// judged against what the file says it holds, as a job's output check
// judges (ffmpeg runs at "verbose" at least, whose closing lines say how
// many samples and frames each stream decoded to): a sound stream that
// decodes to less than its file counts (an Ogg file that lost pages in its
// middle, without a word from ffmpeg), a picture that decodes to fewer
// frames than its length at its rate holds, a transport stream cut off
// part way through a packet and a WAV with sound past what its header
// counts are each an error. A healthy file's own shape is none: the cut
// last packet of a WAV whose header leaves its size open, the header
// frame of an MP3 file joined to another. The file's headers are read on
// a worker beside the run. It runs on the process's signals; a stop is "q"
// to that process, which is killed when it does not end within the grace
// period.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include "check/encode_report.h"
#include "ffmpeg/console_lines.h"
#include "platform/line_reader.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

namespace platform {
class ProcessRunner;
}

namespace integrity {
// The level word of a row of the log-level popup: "error", "warning",
// "info", "verbose", "debug".
QString levelWord(int row);
// ffmpeg's arguments: every message tagged with its level ("[error]"), at
// "info" or the chosen level where that says more.
QStringList arguments(const QString& level, const QString& source);
// Whether a line tagged so is shown at `level`: a line of that level or a
// more severe one, and a line without a tag.
bool shownAtLevel(const QString& line, const QString& level);
// The messages at error level or above in a log written with those tags.
int errorCount(const QString& log);
// The line a check adds for a sound stream that decodes to less than its
// file counts, and for a picture that decodes to less than its file's
// length.
QString soundShortFact(int stream, double decoded, double counted);
QString pictureShortFact(int stream, double decoded, double stated);
// The line of a WAV whose header counts less sound than the file holds.
QString beyondHeaderFact(double beyond, double counted);
// The last line of a check: the file and what was found.
QString summary(const QString& source, int errors, bool stopped);
} // namespace integrity

class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    explicit IntegrityCheck(QObject* parent = nullptr);
    ~IntegrityCheck() override;

    void start(const QString& ffmpeg, const QString& source, const QString& level);
    void stop();
    bool isRunning() const { return running_; }
    // The errors the last check found in the file.
    int errors() const { return errors_; }
    bool stopRequested() const { return stop_; }
    void setStopGracePeriod(int msecs) { graceMs_ = msecs; }

signals:
    void output(const QString& chunk);
    // The check is over; `stopped` when the user stopped it.
    void finished(bool stopped);

private:
    // What the check reads of the file beside the run.
    struct FileFacts {
        std::optional<std::vector<engine::ContainerStream>> streams;
        bool endsPartWay = false;
    };
    void read(const QString& chunk);
    void readLine(const QString& line);
    // A line for each stream that decoded to less than its file holds,
    // each counted as an error.
    QString decodedFacts();
    void end(int exitCode);
    // The verdict, once both the run and the read of the file have ended.
    void conclude();

    std::unique_ptr<platform::ProcessRunner> runner_;
    bool running_ = false;
    bool stop_ = false;
    int graceMs_ = 5000;
    QString level_;
    platform::LineAssembler lines_;
    ffmpeg::ConsoleLineKinds kinds_;
    engine::EncodeReport report_;
    int errorLines_ = 0;
    int exitCode_ = 0;
    bool runEnded_ = false;
    QFutureWatcher<FileFacts>* facts_ = nullptr;
    QString shownAtEnd_;
    int errors_ = 0;
};

} // namespace kestrova
