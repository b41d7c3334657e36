#pragma once

// The program's host of the format rules: the controls the rules set are
// values, not widgets. For each item the host keeps what every control
// shows as far as the rules reach it (the rows a list offers, the selected
// row, the text, the slider value, the check, the enabled state), and each
// set runs what the settings window's handler of that control stores into
// the item's records (nothing while LoadingSettings is raised) and sets on
// other controls. So the rules change an item's records without a window,
// whichever item the windows show.
//
// At the start of a run the states the rules read but may not set (the
// selected codec, size, frame rate and bitrate preset rows, the bitrate
// and text fields, the audio rows) are taken from the item's own records,
// as the loaders show them, and the rows from what the rules last put in
// for this item or the program's own row tables.
//
// When the item is the one the settings windows show, the run's sets go to
// the display (the windows) with LoadingSettings raised, so that they show
// the rows, selections and enabled states without storing, and the reload
// steps run there too; the loaders then show the records. While the
// display works, the rules its handlers run reach the display itself.

#include "rules/rules_host.h"

#include <map>
#include <memory>
#include <vector>

namespace kestrova {

// What one control shows as far as the rules reach it.
struct RuleControlState {
    QStringList rows; // the rows the rules put in, or the design rows
    qint64 selected = -1;
    QString text;
    qint64 value = 0;
    bool checked = false;
    bool enabled = true;
};

// One set the rules made in a run, as the display repeats it. Kinds as in
// the trace: DeleteAllRows, AddRows, SelectRow, StoredCodecRow, SetText,
// SetValue, SetCheck, SetEnabled.
struct RuleSet {
    RuleTraceEntry::Kind kind = RuleTraceEntry::Kind::SelectRow;
    RuleControl control{RuleWindow::Settings, ""};
    QStringList rows;  // AddRows
    qint64 number = 0; // the row, value, check or enabled state (0 or 1)
    qint64 other = 0;  // StoredCodecRow: the default row
    QString text;      // SetText
};

// The value the rules compute for an item: every control's state, and the
// sets of the last run in their order.
class RuleValues {
public:
    RuleControlState& state(const RuleControl& control);
    const RuleControlState* find(const RuleControl& control) const;

    std::vector<RuleSet> sets;

private:
    std::map<QString, RuleControlState> m_states;
};

// Where the values are shown: a host whose controls show them. The values'
// host drives it with LoadingSettings raised.
class RuleDisplay : public RulesHost {
public:
    // Whether the display shows `item` (the one the settings windows load).
    virtual bool shows(const BatchItemPtr& item) = 0;
    // A handler refused a choice for the item: stream copy of an audio
    // stream ("Audio") while audio filters need it encoded. The display
    // tells the user as the window's handler does.
    virtual void refused(const BatchItem& item, const QString& kind) {}
};

class RuleValuesHost : public RulesHost {
public:
    explicit RuleValuesHost(RuleDisplay* display = nullptr) : m_display(display) {}

    void setDisplay(RuleDisplay* display) { m_display = display; }

    // The state of a control for the item the rules act on (an empty one
    // without an item).
    RuleControlState& control(const RuleControl& c);

    bool setTarget(const BatchItemPtr& item, qint64 audioStreamIndex) override;
    bool deleteAllRows(const RuleControl& c) override;
    bool addRows(const RuleControl& c, const QStringList& rows) override;
    bool selectRow(const RuleControl& c, qint64 row) override;
    bool selectStoredCodecRow(const RuleControl& c, qint64 row, qint64 defaultRow) override;
    bool setText(const RuleControl& c, const QString& text) override;
    bool setValue(const RuleControl& c, qint64 value) override;
    bool setCheck(const RuleControl& c, bool checked) override;
    bool setEnabled(const RuleControl& c, bool enabled) override;
    qint64 selectedRow(const RuleControl& c) override;
    QString selectedText(const RuleControl& c) override;
    bool reload(ReloadStep step, qint64 itemIndex) override;
    void ruleCalled(const QString& rule, const QStringList& arguments) override;
    void ruleEnded() override;
    void runBegun() override;
    void runEnded() override;
    void picked(const RuleControl& c, const QString& row) override;

private:
    // A value belongs to the item and the records it was computed for (a
    // tool's copy lent to the item has its own).
    using Key = std::pair<const BatchItem*, const void*>;
    struct Kept {
        std::weak_ptr<BatchItem> item;
        std::weak_ptr<const void> records;
        RuleValues values;
    };
    static Key keyOf(const BatchItemPtr& item);
    Kept* kept(const BatchItemPtr& item);

    void begin();
    void end();
    // Makes `item` the one the sets act on, its states taken from its records.
    void aim(const BatchItemPtr& item, qint64 audioStreamIndex);
    void seed();
    // Gives the sets made so far to the display when it shows the item.
    void flush();
    // Notes a set of the rules' own (not one a handler makes) for display.
    void note(RuleSet set);
    // Notes for display a set that a handler makes, which the display's own
    // handler does not make while LoadingSettings is raised.
    void shown(RuleSet set);
    // After a set of the rules' own outside any run: shown at once.
    bool done();

    void select(const RuleControl& c, qint64 row);
    void changed(const RuleControl& c);
    bool takenByAudioCodec(const RuleControl& c, const QString& row);
    // The text a list shows picked: its row's, or the loaded or typed text
    // of a list the rules gave no rows.
    QString pickedText(const RuleControl& c);
    void audioCodecChanged(BatchItem& item, const RuleControlState& k, bool store);
    void updateVideoBitrate(BatchItem& item);

    RuleDisplay* m_display = nullptr;
    std::map<Key, Kept> m_kept;
    std::weak_ptr<BatchItem> m_item; // held by handle
    Key m_key{};
    RuleValues* m_values = nullptr;
    RuleControlState m_none;
    qint64 m_audio = 0;
    int m_depth = 0;      // runs and rule calls under way
    int m_handlers = 0;   // handlers under way (their sets are not noted)
    bool m_fresh = false; // a run began: the next target is taken from its records
    bool m_displaying = false;
    std::vector<std::pair<RuleControl, QString>> m_picks; // rows the user picked, for the next run
};

// For the length of the scope the rules store into the records also when
// no host is installed (a tool run without windows): a values host without
// display stands in. With a host installed it changes nothing.
class StoringRulesScope {
public:
    StoringRulesScope();
    ~StoringRulesScope();
    StoringRulesScope(const StoringRulesScope&) = delete;
    StoringRulesScope& operator=(const StoringRulesScope&) = delete;

private:
    bool m_installed = false;
};

} // namespace kestrova
