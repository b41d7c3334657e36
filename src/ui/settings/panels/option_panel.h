#pragma once

// What the encoder option panels of the advanced settings window (x264,
// x265, AV1) share: a tall panel the window slides up and down on its page
// with the scroll bar beside it, whose controls come from one control table
// each and store every change into the advanced record of the window's
// target item. TablePanel is that panel over its own table; the window's own
// controls are made and answered by the same table part (TableControls).
//
// The panel reaches the window through a small host: the record to store
// into (none: nothing is stored), the item's first video record, the video
// window's pixel-format popup, and the parent for dialogs.
//
// A wheel turn over the panel moves its scroll bar (and is reported as
// mouseWheel); a wheel turn over one of its popups is taken by the popup and
// changes nothing, so that scrolling never changes a row.

#include "controls/control_table.h"
#include "records/records_fwd.h"
#include "rules/control_effects.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QWheelEvent;

namespace kestrova {

class PanelHost {
public:
    virtual ~PanelHost() = default;
    // The advanced record changes go to; null when there is none.
    virtual std::shared_ptr<AdvancedObject> panelRecord() const = 0;
    // The first video record of the same item; null when there is none.
    virtual std::shared_ptr<VideoObject> panelVideoRecord() const = 0;
    // Selects a row of the video window's pixel-format popup, whose own
    // handler stores it (unless a loader is running).
    virtual void selectPixelFormatRow(int row) = 0;
    virtual QWidget* dialogParent() = 0;
};

// The rows of a control table by name and by control.
template <class Row>
class RowIndex {
public:
    template <class Owner>
    void build(const Owner& owner, std::span<const Row> table)
    {
        for (const Row& row : table) {
            m_byName.insert(QString::fromLatin1(row.name), &row);
            m_byControl.insert(controlOf(owner, row), &row);
        }
    }
    const Row* named(const QString& name) const { return m_byName.value(name, nullptr); }
    const Row* of(const QObject* control) const { return m_byControl.value(control, nullptr); }
    qsizetype size() const { return m_byName.size(); }

private:
    QHash<QString, const Row*> m_byName;
    QHash<const QObject*, const Row*> m_byControl;
};

// What a control shows, as the rules' plain stores read it: a popup's row
// and its text, a box's check, a field's text, a combo box's text (also as
// its row's), a slider's value.
ControlValue controlValueOf(const QWidget* control);

// The controls an owner makes from its control table (Self::controlTable(),
// rows of type Row), found again by name and by control, whose changes it
// answers in one place. The owner gives the record a change stores into
// (Self::storeTarget(): null while a loader runs or without an item) and
// the window by which the rules name its controls (Self::kRuleWindow).
template <class Self, class Row>
class TableControls {
public:
    // A change of one of the table's controls: the slider's shown divisor
    // and "Off" caption, then the control's handler where it has logic of
    // its own, else the store into its field.
    void controlChanged(const Row& row)
    {
        showSliderChange(self(), row);
        if (row.handler) {
            (self().*row.handler)();
            return;
        }
        if (const auto record = self().storeTarget())
            storeRow(row, *record);
    }

protected:
    // Makes the table's controls, each a child of parentOf(row.page) placed
    // less originOf(row.page), and indexes their rows.
    void buildTable(const std::function<QWidget*(int page)>& parentOf, const std::function<QPoint(int page)>& originOf)
    {
        buildControls<Self>(self(), Self::controlTable(), parentOf, originOf);
        m_rows.build(self(), Self::controlTable());
    }
    // Connects every control's change to controlChanged(), so that the
    // design values given before run no handler.
    void connectTable() { connectControls<Self>(self(), Self::controlTable()); }

    // Shows `record`'s value of the control called `name` in it; false when
    // the table has no such control.
    bool loadTableControl(const QString& name, const AdvancedObject& record) const
    {
        const Row* row = m_rows.named(name);
        if (!row)
            return false;
        loadControl(self(), *row, record);
        return true;
    }
    // Stores a control's value unless a loader runs or there is no target.
    void store(QWidget* control)
    {
        if (const auto record = self().storeTarget())
            storeRow(*m_rows.of(control), *record);
    }
    // A control the rules set stores as the rules store it; any other into
    // its field by its kind.
    void storeRow(const Row& row, AdvancedObject& record)
    {
        const RuleControl control{Self::kRuleWindow, row.name};
        if (!storeControlValue({.advanced = &record}, control, controlValueOf(controlOf(self(), row))))
            storeControl(self(), row, record);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }

    RowIndex<Row> m_rows;
};

class OptionPanel : public QWidget {
    Q_OBJECT
public:
    void setHost(PanelHost* host) { m_host = host; }
    PanelHost* host() const { return m_host; }

    // Shows the record's value of the control named `name` in it; false when
    // the panel has no such control.
    virtual bool loadControl(const QString& name, const AdvancedObject& record) = 0;

    // Takes the scroll bar beside the panel on its page: the bar's range is
    // the panel's height less its own, a wheel step over the panel moves it
    // by 12 (within that range), and its value slides the panel to 12 -
    // value from the page's top. Until the bar first moves the panel stays
    // where it was placed.
    void followScrollBar(ScrollBar* bar, int pageStep);

signals:
    // Wheel steps over the panel: positive vertical steps towards the user.
    void mouseWheel(int horizontal, int vertical);

protected:
    explicit OptionPanel(QWidget* parent);

    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every popup among the panel's children takes its wheel turns itself.
    void keepWheelFromPopups();
    // The record to store into while no loader runs; null otherwise.
    std::shared_ptr<AdvancedObject> storeTarget() const;

    PanelHost* m_host = nullptr;

private:
    template <class S, class R>
    friend class TableControls;
};

// An option panel made from its own control table over the control kinds
// Kinds: Self declares the controls as members (named as in its table), its
// table (static controlTable()) and the handlers that have logic of their
// own, and calls buildPanel() in its constructor.
template <class Self, class... Kinds>
class TablePanel : public OptionPanel, public TableControls<Self, ControlRow<Self, AdvancedObject, Kinds...>> {
public:
    using Row = ControlRow<Self, AdvancedObject, Kinds...>;

    bool loadControl(const QString& name, const AdvancedObject& record) override
    {
        return this->loadTableControl(name, record);
    }

protected:
    // The panel named `name` (its object name) of the design size `size`.
    TablePanel(QWidget* parent, const char* name, QSize size) : OptionPanel(parent)
    {
        setObjectName(QString::fromLatin1(name));
        resize(size);
    }

    // Makes the table's controls in panel coordinates, lets its popups take
    // their own wheel turns and connects the controls' changes. Self's
    // constructor runs it, once Self's control members are there to fill.
    void buildPanel()
    {
        this->buildTable([this](int) { return static_cast<QWidget*>(this); }, [](int) { return QPoint(); });
        keepWheelFromPopups();
        this->connectTable();
    }
};

} // namespace kestrova
