#pragma once

// What the three encoder option panels of the advanced settings window
// (x264, x265, AV1) share: a tall panel the window slides up and down on its
// page, whose controls come from one control table each and store every
// change into the advanced record of the window's target item.
//
// The panel reaches the window through a small host: the record to store
// into (none: nothing is stored), the item's first video record, the video
// window's pixel-format popup, and the parent for dialogs.
//
// A wheel turn over the panel is reported (mouseWheel) for the window to
// scroll; a wheel turn over one of its popups is taken by the popup and
// changes nothing, so that scrolling never changes a row.

#include "controls/control_table.h"
#include "records/records_fwd.h"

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

class OptionPanel : public QWidget {
    Q_OBJECT
public:
    void setHost(PanelHost* host) { m_host = host; }
    PanelHost* host() const { return m_host; }

    // Shows the record's value of the control named `name` in it; false when
    // the panel has no such control.
    virtual bool loadControl(const QString& name, const AdvancedObject& record) = 0;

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

// Shows `record`'s value of the control called `name` in `owner`'s table;
// false when the table has no such control.
template <class Owner, class Row, class Record>
bool loadNamedControl(const Owner& owner, const RowIndex<Row>& rows, const QString& name, const Record& record)
{
    const Row* row = rows.named(name);
    if (!row)
        return false;
    loadControl(owner, *row, record);
    return true;
}

// A change of one of `owner`'s table controls: the slider's shown divisor
// and "Off" caption, then the control's handler where it has logic of its
// own, else the store into its field of the record `target` gives (null
// while a loader runs or without an item: no store).
template <class Owner, class Row, class Target>
void applyControlChange(Owner& owner, const Row& row, Target target)
{
    showSliderChange(owner, row);
    if (row.handler) {
        (owner.*row.handler)();
        return;
    }
    if (const auto record = target())
        storeControl(owner, row, *record);
}

} // namespace kestrova
