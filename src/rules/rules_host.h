#pragma once

// What the format rules ask of the settings windows.
//
// The rules have no window of their own: they address the controls of the
// settings windows by window and control name, through one small host, in
// the order in which the windows' handlers would store. The program's host
// (rules/rule_values.h) keeps the controls' states as values and stores
// into the item's records what each handler would store, then gives the
// values to the windows for display when they show the item. Without a
// host (tests, tools without windows) the rules record their steps instead.
//
// Every operation reports whether it could be done. A step that fails (a
// control that cannot be reached, the target item gone) ends the rule at
// once; what was set before it stays set.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kestrova {

// The windows (and the panels of the advanced window) that hold the
// controls the rules set.
enum class RuleWindow : std::uint8_t {
    Settings,  // WindowSettings
    Video,     // WindowVideoSettings
    Audio,     // WindowAudioSettings
    Advanced,  // WindowAdvancedSettings
    X264Panel, // WindowAdvancedSettings.X264Panel
    X265Panel, // WindowAdvancedSettings.X265Panel
    AV1Panel,  // WindowAdvancedSettings.AV1Panel
};

// "WindowVideoSettings", "X265Panel", ...
QString ruleWindowName(RuleWindow window);

// One control: its window and its name there.
struct RuleControl {
    RuleWindow window;
    const char* name;
};

// The rebuild of the settings summary and the loaders that bring the
// settings windows back in line with an item after its lists were refilled.
enum class ReloadStep : std::uint8_t {
    BuildSettingsList,
    LoadGeneralOptions,
    LoadAdvancedSettings,
    LoadMetadataSettings,
    LoadVideoSettings,
    LoadAudioSettings,            // audio stream 0
    LoadSoftSubtitleSettings,     // subtitle record 0
    LoadHardburnSubtitleSettings, // subtitle record 0
    LoadFilterSettings,           // filter record 0
    LoadChapterMetadataFile,
};
QString reloadStepName(ReloadStep step);

class RulesHost {
public:
    virtual ~RulesHost() = default;

    // Makes `item`, and its audio stream record at `audioStreamIndex`, the
    // records into which the windows' handlers store, before a rule's
    // first set.
    virtual bool setTarget(const BatchItemPtr& item, qint64 audioStreamIndex) = 0;

    // Popups and combo boxes. Rows are removed and added without selecting
    // one; a selection runs the control's handler, also when unchanged.
    virtual bool deleteAllRows(const RuleControl& control) = 0;
    virtual bool addRows(const RuleControl& control, const QStringList& rows) = 0;
    virtual bool selectRow(const RuleControl& control, qint64 row) = 0;
    // The audio codec row that keeps the stream's stored codec (`row`), or
    // the rule's default row when the list does not offer it.
    virtual bool selectStoredCodecRow(const RuleControl& control, qint64 row, qint64 defaultRow) = 0;
    // Text fields and the text of combo boxes.
    virtual bool setText(const RuleControl& control, const QString& text) = 0;
    // Value sliders.
    virtual bool setValue(const RuleControl& control, qint64 value) = 0;
    // Check boxes.
    virtual bool setCheck(const RuleControl& control, bool checked) = 0;
    // Any control; runs no handler.
    virtual bool setEnabled(const RuleControl& control, bool enabled) = 0;

    // What a popup shows: its selected row (-1 when none) and that row's
    // text ("" when none).
    virtual qint64 selectedRow(const RuleControl& control) = 0;
    virtual QString selectedText(const RuleControl& control) = 0;

    // The summary list rebuild and the loaders, for the item at itemIndex.
    virtual bool reload(ReloadStep step, qint64 itemIndex) = 0;

    // A rule's entry point was called (with its arguments as texts), and
    // the rule last begun has ended. Rules run inside rules (the dispatcher
    // runs the video and audio rules), so the calls nest.
    virtual void ruleCalled(const QString& rule, const QStringList& arguments) {}
    virtual void ruleEnded() {}

    // One run of the rules for an item begins and ends: a rule's call, or
    // several calls that act as one (RuleRun). Runs nest inside calls and
    // calls inside runs.
    virtual void runBegun() {}
    virtual void runEnded() {}
    // The user picked the row `row` of `control` for the rules' item, and
    // the control's handler runs rules that read it there.
    virtual void picked(const RuleControl& control, const QString& row) {}
};

// Makes the calls within the scope one run of the rules.
class RuleRun {
public:
    explicit RuleRun(RulesHost& host) : m_host(host) { m_host.runBegun(); }
    ~RuleRun() { m_host.runEnded(); }
    RuleRun(const RuleRun&) = delete;
    RuleRun& operator=(const RuleRun&) = delete;

private:
    RulesHost& m_host;
};

// Tells the host of a rule's call and, when it goes, of the rule's end.
class RuleCall {
public:
    RuleCall(RulesHost& host, const QString& rule, const QStringList& arguments) : m_host(host)
    {
        m_host.ruleCalled(rule, arguments);
    }
    ~RuleCall() { m_host.ruleEnded(); }
    RuleCall(const RuleCall&) = delete;
    RuleCall& operator=(const RuleCall&) = delete;

private:
    RulesHost& m_host;
};

// One step recorded while no host of windows is installed.
struct RuleTraceEntry {
    enum class Kind : std::uint8_t {
        Call,
        Target,
        DeleteAllRows,
        AddRows,
        SelectRow,
        StoredCodecRow,
        SetText,
        SetValue,
        SetCheck,
        SetEnabled,
        Reload,
    };
    Kind kind = Kind::Call;
    QString name;      // the rule or reload step; or "Window.Control"
    QStringList rows;  // AddRows: the rows; Call: the arguments
    qint64 number = 0; // row, value, check/enabled (0 or 1), item index
    qint64 other = 0;  // StoredCodecRow: the default row; Target, LoadAudioSettings...: the second index
    QString text;      // SetText

    // One line: "WindowVideoSettings.VideoCRF = 20",
    // "ApplyMP4VideoRules(H264, true)", "LoadAudioSettings(0, 0)".
    QString line() const;
};

// Records every step and forwards it to `inner` when one is given. Reads
// come from the inner host, or, without one, from the rows and selections
// recorded so far.
class RecordingRulesHost : public RulesHost {
public:
    explicit RecordingRulesHost(RulesHost* inner = nullptr) : m_inner(inner) {}

    std::vector<RuleTraceEntry>& trace() { return m_trace; }
    QStringList lines() const;
    void clear();

    // Without an inner host: what a control holds as far as the recorded
    // steps tell (the rows added since its last deleteAllRows, the row last
    // selected). Tests set them to give the rules something to read.
    struct Shown {
        QStringList rows;
        qint64 selected = -1;
    };
    Shown& shown(const RuleControl& control);

    bool setTarget(const BatchItemPtr& item, qint64 audioStreamIndex) override;
    bool deleteAllRows(const RuleControl& control) override;
    bool addRows(const RuleControl& control, const QStringList& rows) override;
    bool selectRow(const RuleControl& control, qint64 row) override;
    bool selectStoredCodecRow(const RuleControl& control, qint64 row, qint64 defaultRow) override;
    bool setText(const RuleControl& control, const QString& text) override;
    bool setValue(const RuleControl& control, qint64 value) override;
    bool setCheck(const RuleControl& control, bool checked) override;
    bool setEnabled(const RuleControl& control, bool enabled) override;
    qint64 selectedRow(const RuleControl& control) override;
    QString selectedText(const RuleControl& control) override;
    bool reload(ReloadStep step, qint64 itemIndex) override;
    void ruleCalled(const QString& rule, const QStringList& arguments) override;
    void ruleEnded() override;                                            // passed on, not recorded
    void runBegun() override;                                             // passed on, not recorded
    void runEnded() override;                                             // passed on, not recorded
    void picked(const RuleControl& control, const QString& row) override; // passed on, not recorded

private:
    RuleTraceEntry& record(RuleTraceEntry::Kind kind, const RuleControl& control);
    // Adds a step; past 100000 steps the older half is dropped.
    void append(RuleTraceEntry entry);

    RulesHost* m_inner = nullptr;
    std::vector<RuleTraceEntry> m_trace;
    std::vector<std::pair<QString, Shown>> m_shown;
};

// The installed host; without one, the recorder of the rules' steps.
RulesHost& rulesHost();
// The installed host; null when none is.
RulesHost* installedRulesHost();
// Installs `host` (not owned); nullptr goes back to recording.
void setRulesHost(RulesHost* host);
// The recorder used while no host is installed.
RecordingRulesHost& ruleRecorder();

} // namespace kestrova
