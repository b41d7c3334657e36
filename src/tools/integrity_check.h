#pragma once

// The integrity check of a file: ffmpeg decodes it to a null output at a
// chosen log level, and everything it reports is handed on as it comes.
// It runs on the process's signals; a stop is "q" to that process, which
// is killed when it does not end within the grace period.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrova {

namespace platform {
class ProcessRunner;
}

namespace integrity {
// The level word of a row of the log-level popup: "error", "warning",
// "info", "verbose", "debug".
QString levelWord(int row);
// ffmpeg's arguments: every message tagged with its level ("[error]").
QStringList Arguments(const QString& level, const QString& source);
// The messages at error level or above in a log written with those tags.
int errorCount(const QString& log);
// The last line of a check: the file and what was found.
QString Summary(const QString& source, int errors, bool stopped);
} // namespace integrity

class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    explicit IntegrityCheck(QObject* parent = nullptr);
    ~IntegrityCheck() override;

    void start(const QString& ffmpeg, const QString& source, const QString& level);
    void stop();
    bool isRunning() const { return running_; }
    bool stopRequested() const { return stop_; }
    void setStopGracePeriod(int msecs) { graceMs_ = msecs; }

signals:
    void output(const QString& chunk);
    // The check is over; `stopped` when the user stopped it.
    void finished(bool stopped);

private:
    void end();

    std::unique_ptr<platform::ProcessRunner> runner_;
    bool running_ = false;
    bool stop_ = false;
    int graceMs_ = 5000;
};

} // namespace kestrova
