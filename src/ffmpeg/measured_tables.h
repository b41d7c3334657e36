#pragma once

// The stream table (rules/stream_table.h) of each ffmpeg the program uses,
// measured on that executable once, beside the main thread, and kept in the
// per-user folder under its checksum ("stream-tables/<sha256>.table", the
// table's text, through the checked save): an executable whose file
// changes is measured again. The table of the executable in use is the one
// the rules read, its cells over Debian's for what it did not measure;
// Debian's built-in table stands until the measurement is in.

#include "rules/stream_table.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

// Where the table of an executable of `checksum` (SHA-256, hexadecimal) is
// kept.
QString measuredTablePath(const QString& checksum);

// The cells of `measured`, and Debian's built-in cells of what it did not
// measure (a preset, a codec or an encoder this ffmpeg lacks).
std::shared_ptr<const StreamTable> overDebianTable(const StreamTable& measured);

class MeasuredTables : public QObject {
    Q_OBJECT
public:
    // The program's one (main thread).
    static MeasuredTables& instance();

    // How a table is measured on an executable, on the thread it is handed
    // (the tests give a few cells of their own); `progress` takes the
    // percent done, `stop` ends the measurement early (nothing is kept).
    using Measure = std::function<StreamTable(const QString& ffmpeg, const std::function<void(int percent)>& progress,
                                              const std::atomic<bool>& stop)>;
    // Null puts the whole measurement back.
    void setMeasureForTesting(Measure measure);

    // The executable in use is now `ffmpeg` (at the start, a row chosen, an
    // executable added): its checksum is read beside the main thread, and
    // the table kept for it is put in use; one not measured yet is measured
    // once measuring is on (Debian's table in use meanwhile). An empty path
    // puts Debian's back.
    void useTableOf(const QString& ffmpeg);
    // Measuring the executables without a table: switched on by the
    // program's start-up (and by a measure given for testing), off in a
    // fresh module state, so that a test that adds an executable runs no
    // measurement of minutes beside it.
    void setMeasuring(bool on) { m_measuring = on; }

    // The percent done of a measurement of `ffmpeg` that runs; nullopt for
    // none.
    std::optional<int> percentDone(const QString& ffmpeg) const;
    // The text the executable's row in the FFmpeg Manager shows while it is
    // measured ("Measuring what this ffmpeg writes.. 40 %"); empty for none.
    QString measuringText(const QString& ffmpeg) const;
    // Why the last measurement's table could not be kept; empty when it was.
    QString lastSaveFailure() const { return m_saveFailure; }

    // The program's end: every measurement stops before its next run, and
    // keeps nothing.
    void stopAll();

signals:
    // A measurement moved on, or ended (`ended`), kept or not.
    void progressed(const QString& ffmpeg, bool ended);
    // The table of the executable in use changed.
    void tableInUseChanged(const QString& ffmpeg);

private:
    MeasuredTables() = default;
    void measure(const QString& ffmpeg, const QString& checksum);
    void measured(const QString& ffmpeg, const QString& checksum, const std::optional<StreamTable>& table);

    struct Running {
        std::shared_ptr<std::atomic<bool>> stop;
        std::shared_ptr<std::atomic<int>> percent;
    };
    QString m_current;
    quint64 m_request = 0;
    QHash<QString, Running> m_running; // by executable path
    Measure m_measure;
    bool m_measuring = false;
    QString m_saveFailure;
};

inline MeasuredTables& measuredTables()
{
    return MeasuredTables::instance();
}

} // namespace kestrova
