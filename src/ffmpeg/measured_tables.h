#pragma once

// The stream table (rules/stream_table.h) of each ffmpeg the program uses.
//
// Debian's ffmpeg is known by its facts (rules/stream_table_facts.h: its
// version, configuration, libraries and lists), not by its file's
// checksum: an executable of Debian's facts uses the built-in table, and
// nothing is measured for it, on a new profile or after an update that
// rebuilt the same ffmpeg. A script is not known so: the lines it runs are
// its own to change, whatever ffmpeg it names.
//
// Any other ffmpeg is measured once per executable content and facts, and
// kept in the per-user folder ("stream-tables/<key>.table", the table's
// text under a first line naming the key, sealed as one, through the
// checked save: a file copied in under another executable's key is not
// taken), the key a SHA-256 of the executable's
// checksum, its facts and the kind of measurement (so that a copy of the
// same executable under another path uses the same table, and a changed
// file or changed libraries are measured again). The measurement runs in
// steps (rules/stream_table_steps.h) on threads beside the main thread, as
// many at once as the processors the batch leaves free (none while
// anything of it is under way), every child at the lowest priority (nice
// 19, the idle class of the disks) from its start; the cells of the
// batch's presets first. What is measured is kept as it comes
// ("stream-tables/<key>.partial", every few seconds and at the program's
// end), put in use over Debian's cells, and a later start measures only
// the rest.

#include "rules/stream_table.h"
#include "rules/stream_table_steps.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

// Where the whole table, and a part measured so far, of the executable of
// `key` are kept.
QString measuredTablePath(const QString& key);
QString partialTablePath(const QString& key);

// The text of the whole table kept for the executable of `key`: a line
// naming the key, then the table's lines, sealed as one (sealedText), so
// that the check covers which ffmpeg the cells are of; and back: nothing
// for a text cut short or changed, of another ffmpeg, or of a file that
// names none (kept before they did), `why` telling which.
QByteArray keptTableText(const QString& key, const StreamTable& table);
std::optional<StreamTable> keptTableFromText(const QString& key, const QString& text, QString* why = nullptr);

// The cells of `measured`, and Debian's built-in cells of what it did not
// measure (a preset, a codec or an encoder this ffmpeg lacks).
std::shared_ptr<const StreamTable> overDebianTable(const StreamTable& measured);

// What the batch asks of the processors and of the table, as the
// measurement is told it while it runs.
struct MeasureDemand {
    // The share of the processors the batch's jobs hold, running or waiting
    // (0: none, 1: its every lane).
    double batchShare = 0;
    // The container presets of the batch's items, as "container|extension".
    QStringList presets;
};

class Measurement;

class MeasuredTables : public QObject {
    Q_OBJECT
public:
    // The program's one (main thread).
    static MeasuredTables& instance();
    ~MeasuredTables() override;

    // The executable in use is now `ffmpeg` (at the start, a row chosen, an
    // executable added): its checksum and facts are read beside the main
    // thread, and its table put in use: Debian's for Debian's build, the
    // one kept for it, else what is kept of its measurement over Debian's,
    // measured on (once measuring is on) from where it was left. A
    // measurement of another executable goes on beside, unless this one is
    // measured now: it then stops, keeping what it measured. An empty path
    // puts Debian's back.
    void useTableOf(const QString& ffmpeg);
    // Measuring the executables without a whole table: switched on by the
    // program's start-up, off in a fresh module state, so that a test that
    // adds an executable runs no measurement beside it.
    void setMeasuring(bool on) { m_measuring = on; }
    // Where a measurement learns what the batch asks (the start-up gives
    // the batch's; none: the batch asks nothing).
    void setDemand(std::function<MeasureDemand()> demand) { m_demand = std::move(demand); }
    // The batch's demand has grown (a job started): a measurement learns it
    // at once, not at its next beat, so that the lanes the job takes are
    // left to it from its start.
    void demandChanged() { tellDemand(); }

    // The percent done of a measurement that runs for `ffmpeg` (or for a
    // copy of its executable); nullopt for none.
    std::optional<int> percentDone(const QString& ffmpeg) const;
    // The text the executable's row in the FFmpeg Manager shows while it is
    // measured ("Measuring.. 40 %"), and its tip ("Measuring what this
    // ffmpeg writes.. 40 %"); empty for none.
    QString measuringText(const QString& ffmpeg) const;
    QString measuringTip(const QString& ffmpeg) const;
    // Why a table could not be kept last; empty when it was.
    QString lastSaveFailure() const { return m_saveFailure; }
    // What the user is told of the files kept for the table of `ffmpeg`
    // since it was last looked for: a kept table not used (cut short,
    // changed, of another kind, unreadable) and measured again, something
    // in a kept file's place that was replaced, a file that could not be
    // written. Each is also written to the program's log as it comes.
    QStringList tableNotices(const QString& ffmpeg) const;
    // The executable is no longer listed: its measurement, if one runs,
    // stops and keeps what it measured.
    void stopMeasuringOf(const QString& ffmpeg);
    // Whether `ffmpeg` was known, when its table was last put in use, as
    // the build of the built-in table.
    bool knownAsBuiltIn(const QString& ffmpeg) const { return m_builtIn.value(ffmpeg, false); }

    // What the measurements since the module's start ran: the runs of
    // ffmpeg, and the copy and sizes steps measured (those taken from a
    // kept part not counted).
    int measuringRuns() const;
    int stepsMeasured() const;
    // A fresh module state: nothing counted, no executable known.
    void forgetForTesting()
    {
        m_runs = 0;
        m_steps = 0;
        m_keys.clear();
        m_builtIn.clear();
        m_notices.clear();
    }

    // The program's end: every measurement stops, its runs killed, and
    // keeps what it measured; returns once it has.
    void stopAll();

    // A measurement of the presets, sources and encoders the selection
    // takes, in place of the whole one.
    void setSelectionForTesting(TableSelection selection) { m_selection = std::move(selection); }
    // A measurement holds once it has measured this many steps (0: never):
    // it keeps them and runs nothing more until it is stopped or the hold
    // is changed (the one running takes it too).
    void setHoldAfterForTesting(int steps);

signals:
    // A measurement moved on, or ended (`ended`), whole or not.
    void progressed(const QString& ffmpeg, bool ended);
    // The table of the executable in use changed.
    void tableInUseChanged(const QString& ffmpeg);

private:
    friend class Measurement;
    MeasuredTables();
    // Measures `ffmpeg` from the steps `done` and their cells on.
    void measure(const QString& ffmpeg, const QString& key, const QSet<QString>& done, const StreamTable& cells);
    // The measurement running stops, keeping what it measured.
    void stopMeasurement();
    void tellDemand();
    void noteKept(const QString& key, const QString& notice);
    // From a measurement's threads, posted: the cells measured so far, or
    // the whole table, each over Debian's as it is put in use.
    void measurementMoved(quint64 serial, const std::shared_ptr<const StreamTable>& cells, const QString& notice);
    void measurementEnded(quint64 serial, const std::shared_ptr<const StreamTable>& whole, const QString& saveFailure,
                          const QString& notice);

    QString m_current;    // the executable in use
    QString m_currentKey; // its table's key, once known
    quint64 m_request = 0;
    QHash<QString, QString> m_keys; // by executable path
    QHash<QString, bool> m_builtIn;
    QHash<QString, QStringList> m_notices; // by key
    std::shared_ptr<Measurement> m_measurement;
    std::vector<std::shared_ptr<Measurement>> m_stopping;
    QTimer m_demandBeat;
    std::function<MeasureDemand()> m_demand;
    TableSelection m_selection;
    int m_holdAfter = 0;
    bool m_measuring = false;
    QString m_saveFailure;
    int m_runs = 0;
    int m_steps = 0;
};

inline MeasuredTables& measuredTables()
{
    return MeasuredTables::instance();
}

} // namespace kestrova
