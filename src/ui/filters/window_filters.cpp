/*
 * Builds the video filter window from page tables, stores control changes in the filter entry
 * being edited, and loads an entry's values back into the controls. The flat control table is
 * regrouped by page once, and creation, connection, key handling and loading all walk that result.
 * A change goes through controlChanged to storeValue; showRecord and loadControl go the other way
 * through loadValue, so the two conversion switches have to agree. Rows bound to metadata fields
 * take a separate path to the item's first metadata object. setTarget fixes the entry that later
 * changes are stored in, and LoadingSettings suspends storing in controlChanged.
 */
#include "ui/filters/window_filters.h"

#include "app/fonts.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "controls/page_panel.h"
#include "controls/settings_window.h"
#include "prefs/window_places.h"
#include "records/metadata_record.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/pages/page_lists.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <unordered_map>

namespace kestrova {

namespace {

using namespace filter_lists;
using namespace filter_form;

// Splits an entry into its page number and its control row. Stringising Name keeps the object name
// and the member pointer in step, and the trailing arguments fill optional fields of the row.
#define FC(page_, Kind, Name, left, top, width, height, ...)                                                           \
    {.page = page_,                                                                                                    \
     .row = {.kind = ControlKind::Kind,                                                                                \
             .name = #Name,                                                                                            \
             .member = &WindowFilters::Name,                                                                           \
             .box = {left, top, width, height},                                                                        \
             __VA_ARGS__}},

// Pairs a row with its page until PageTables has sorted the rows into tables.
struct PagedRow {
    int page;
    FilterControlRow row;
};

// Every control of the window, page by page, each page in the order its
// controls are made.
const PagedRow kControls[] = {
#include "ui/filters/pages/all_pages.inc"
};

#undef FC

// The rows regrouped into one table per page.
struct PageTables {
    // The spans in pages point into this vector's storage, so it must not grow or be replaced once
    // the constructor is done. A copied object's spans would still point into the first object's
    // rows.
    std::vector<FilterControlRow> rows;
    std::vector<FilterPageTable> pages;

    PageTables()
    {
        rows.reserve(std::size(kControls));
        for (const PagedRow& r : kControls)
            rows.push_back(r.row);
        size_t first = 0;
        // Runs one step past the last row so that the final page is closed as well; the end test
        // stands first, which keeps that step from reading beyond the array. With rows on pages 0,
        // 0, 0, 1, 1, step 3 closes rows 0 to 2 and step 5 closes rows 3 and 4. A page whose rows
        // were not adjacent would come out as two tables.
        for (size_t i = 1; i <= std::size(kControls); ++i) {
            if (i == std::size(kControls) || kControls[i].page != kControls[first].page) {
                pages.push_back({kControls[first].page, std::span(rows).subspan(first, i - first)});
                first = i;
            }
        }
    }
};

const PageTables& pageTables()
{
    // Built on the first call and kept until the program ends, so the row addresses held by the
    // connections and by loadControl stay valid.
    static const PageTables tables;
    return tables;
}

// The flags are tested in order of precedence: Arial wins over SmallSystem, and DefaultSize counts
// only when neither is set.
QFont rowFont(unsigned flags)
{
    if (flags & ArialFont)
        return designFont(QStringLiteral("Arial"), kFormFontSize);
    if (flags & SmallSystem)
        return designFont(QStringLiteral("SmallSystem"), kFormFontSize);
    return form_detail::controlFont((flags & DefaultSize) ? kDefaultFontSize : kFormFontSize, false);
}

} // namespace

std::span<const FilterPageTable> filterFormPages()
{
    return pageTables().pages;
}

WindowFilters::WindowFilters() : SingleWindow(settings_window_detail::editorFlags())
{
    setObjectName(QStringLiteral("WindowFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setShownTitle(*this, QStringLiteral("Filters"));
    setFixedSize(480, 750);

    PagePanelFilters = new PagePanel(PageCount, this);
    PagePanelFilters->setObjectName(QStringLiteral("PagePanelFilters"));
    PagePanelFilters->setGeometry(1, 0, 480, 750);
    PagePanelFilters->setFocusPolicy(Qt::NoFocus);
    PagePanelFilters->setSelectedPanelIndex(0);

    // The controls need the panel's pages, and the connections need the controls. Values set while
    // the controls are made go unnoticed, because nothing is connected yet.
    createControls();
    connectControls();
    Event_Opening();
}

WindowFilters::~WindowFilters() = default;

QWidget* WindowFilters::control(const FilterControlRow& row) const
{
    return memberWidget<QWidget>(*this, row.member);
}

void WindowFilters::createControls()
{
    for (const FilterPageTable& table : filterFormPages()) {
        QWidget* page = PagePanelFilters->page(table.page);
        std::vector<QWidget*> made;
        std::vector<int> tabs;
        for (const FilterControlRow& row : table.rows) {
            QWidget* widget = makeMemberWidget(*this, row.member, page);
            widget->setObjectName(QString::fromLatin1(row.name));
            widget->setGeometry(row.box.left, row.box.top, row.box.width, row.box.height);
            if (row.tooltip)
                widget->setToolTip(QString::fromUtf8(row.tooltip));
            if (row.flags & NoBackground)
                widget->setAttribute(Qt::WA_TranslucentBackground);
            designControl(widget,
                          {row.kind, row.text, row.rows, row.start, row.minimum, row.maximum, row.flags, row.box.width,
                           row.fill, row.step},
                          rowFont(row.flags));
            // A widget's tab position is its place among the widgets made on this page, counted
            // from 1, so the order of the table is the order of the Tab key.
            made.push_back(widget);
            tabs.push_back(int(made.size()));
        }
        applyTabOrder(made, tabs);
    }
}

void WindowFilters::connectControls()
{
    for (const FilterPageTable& table : filterFormPages()) {
        for (const FilterControlRow& row : table.rows) {
            const FilterControlRow* r = &row;
            const auto changed = [this, r] { controlChanged(*r); };
            // A canvas has no change to report. It gets a paint callback in place of a connection
            // and skips the hooked() test, yet its event is still listed in m_hooks.
            if (row.kind == ControlKind::Canvas) {
                CanvasCropPreview->onPaint = [this](QPainter& painter, const QRect&) {
                    CanvasCropPreview_Paint(painter);
                };
                m_hooks << row.mainEvent();
                continue;
            }
            if (!row.hooked())
                continue;
            QWidget* widget = control(row);
            if (row.kind == ControlKind::Rectangle) {
                // The swatch takes every press itself, so that its release
                // comes to it.
                m_hooks << QString::fromLatin1(row.name) + QStringLiteral("_MouseDown");
                // A swatch reports its change on the mouse release, so both its press and its
                // release are listed, in that order.
                connect(static_cast<Rectangle*>(widget), &ColorSwatch::mouseUp, this, changed);
            } else {
                connectMainEvent(widget, this, changed);
            }
            m_hooks << row.mainEvent();
            // Rows with a key step of their own and rows that store on key releases both need the
            // event filter; eventFilter tells them apart.
            if (row.keyUp || (row.flags & KeyUpStores)) {
                filterKeyReleases(widget, this);
                m_hooks << QString::fromLatin1(row.name) + QStringLiteral("_KeyUp");
            }
        }
    }
}

bool WindowFilters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        // Keys typed into an editable combo box arrive at its inner line edit, which no row names,
        // so the parent combo box is looked up instead.
        QObject* owner = qobject_cast<QLineEdit*>(watched) && qobject_cast<ComboBox*>(watched->parent())
            ? watched->parent()
            : watched;
        for (const FilterPageTable& table : filterFormPages()) {
            for (const FilterControlRow& row : table.rows) {
                if (control(row) != owner)
                    continue;
                // A row's own key step takes the place of storing. The search ends at the matching
                // control, and returning false lets the key go on to the widget.
                if (row.keyUp)
                    (this->*row.keyUp)();
                else if (row.flags & KeyUpStores)
                    controlChanged(row);
                return false;
            }
        }
    }
    return SingleWindow::eventFilter(watched, event);
}

void WindowFilters::controlChanged(const FilterControlRow& row)
{
    // Such a row bypasses all that follows, including the loading test, so its handler runs during
    // a load too.
    if (row.handler) {
        (this->*row.handler)();
        return;
    }
    if (row.divisor > 1) {
        // The slider shows its value in these parts from its first change
        // on, also a change by a load.
        if (auto* slider = memberWidget<SliderHUD>(*this, row.member))
            slider->DisplayDeler = row.divisor, slider->update();
        else if (auto* centred = memberWidget<SliderHUDCenter>(*this, row.member))
            centred->displayDeler = row.divisor, centred->update();
    }
    // Runs before the loading test, so controls that depend on this one are brought up to date by
    // a load as well.
    if (row.before)
        (this->*row.before)();
    if (LoadingSettings || !row.store.isSet())
        return;
    if (std::holds_alternative<QString MetadataObject::*>(row.store.field)
        || std::holds_alternative<bool MetadataObject::*>(row.store.field)) {
        // Metadata belongs to the item and not to a filter entry, so currentEntry is not asked.
        // The item set in m_metadata wins over the selected one, and the change is dropped when
        // the item has no first metadata object.
        const BatchItemPtr item = m_metadata.isSet() ? m_metadata.item() : selectedItem();
        if (!item || item->EncodeMetadataObjects.empty() || !item->EncodeMetadataObjects.front())
            return;
        MetadataObject& m = *item->EncodeMetadataObjects.front();
        if (auto f = std::get_if<QString MetadataObject::*>(&row.store.field))
            m.** f = memberWidget<TextField>(*this, row.member)->text();
        else if (auto b = std::get_if<bool MetadataObject::*>(&row.store.field))
            m.** b = memberWidget<CheckBox>(*this, row.member)->value();
        return;
    }
    const std::shared_ptr<FilterObject> entry = currentEntry();
    if (!entry)
        return;
    storeValue(row, *entry);
    // Reached only after a value was stored, so this step can rely on the entry holding the new
    // value. Metadata rows have returned before this point.
    if (row.after)
        (this->*row.after)();
}

void WindowFilters::storeValue(const FilterControlRow& row, FilterObject& record)
{
    const FilterTarget& target = row.store;
    // Tries the widget types in turn, since the same conversion can serve a field, a combo box or
    // a popup; for a popup it is the selected row's text.
    const auto text = [&]() -> QString {
        if (auto* field = memberWidget<QLineEdit>(*this, row.member))
            return field->text();
        if (auto* combo = memberWidget<ComboBox>(*this, row.member))
            return combo->text();
        if (auto* popup = memberWidget<PopupMenu>(*this, row.member))
            return popup->selectedText();
        return {};
    };
    // Writes only if the target is an integer field; with any other type get_if gives null and the
    // record stays unchanged.
    const auto setInteger = [&](qint64 value) {
        if (auto f = std::get_if<qint64 FilterObject::*>(&target.field))
            record.** f = value;
    };
    switch (target.conversion) {
    case Stored::None:
        break;
    case Stored::RowIndex:
        setInteger(memberWidget<PopupMenu>(*this, row.member)->selectedRowIndex());
        break;
    case Stored::RowNumber:
        // Stores the number the row shows, not its position: a row reading 48 stores 48 wherever
        // it stands in the list.
        setInteger(wholeNumber(text()));
        break;
    case Stored::RowText:
    case Stored::Text:
        if (auto f = std::get_if<QString FilterObject::*>(&target.field))
            record.** f = text();
        break;
    case Stored::WholeNumber:
        setInteger(wholeNumber(text()));
        break;
    case Stored::Number:
        if (auto f = std::get_if<double FilterObject::*>(&target.field))
            record.** f = leadingNumber(text());
        break;
    case Stored::Checked:
        if (auto f = std::get_if<bool FilterObject::*>(&target.field))
            record.** f = memberWidget<CheckBox>(*this, row.member)->value();
        break;
    case Stored::SliderValue:
        setInteger(memberWidget<HudSliderBase>(*this, row.member)->value());
        break;
    case Stored::SliderLess100:
        // The field holds the distance from 100: a slider at 130 stores 30 and one at 80 stores
        // -20. loadValue adds the 100 back.
        setInteger(clampedSub(memberWidget<HudSliderBase>(*this, row.member)->value(), 100));
        break;
    case Stored::FilePath:
    case Stored::FileName:
        break; // set by the file buttons themselves
    case Stored::FillColour:
        if (auto f = std::get_if<Color FilterObject::*>(&target.field)) {
            // Only red, green and blue are carried over; the alpha of the swatch is dropped.
            const QColor c = memberWidget<Rectangle>(*this, row.member)->fillColor();
            record.** f = Color::fromRgb(c.red(), c.green(), c.blue());
        }
        break;
    }
}

// The counterpart of storeValue: each conversion has to undo what is done there, or a value would
// change by being loaded and stored again. A target whose field type does not fit its conversion
// reads as 0 or an empty text, or leaves the control alone.
void WindowFilters::loadValue(const FilterControlRow& row, const FilterObject& record)
{
    const FilterTarget& target = row.store;
    const auto integer = [&]() -> qint64 {
        auto f = std::get_if<qint64 FilterObject::*>(&target.field);
        return f ? record.**f : 0;
    };
    const auto string = [&]() -> QString {
        auto f = std::get_if<QString FilterObject::*>(&target.field);
        return f ? record.**f : QString();
    };
    const auto setText = [&](const QString& value) {
        if (auto* field = memberWidget<TextField>(*this, row.member))
            field->setText(value);
        else if (auto* combo = memberWidget<ComboBox>(*this, row.member))
            combo->setText(value);
    };
    switch (target.conversion) {
    case Stored::None:
        break;
    case Stored::RowIndex:
        // The clamp comes before the narrowing to int: a stored -5 becomes -1, no selection, and a
        // number too large for int cannot wrap round to another row.
        memberWidget<PopupMenu>(*this, row.member)
            ->setSelectedRowIndex(int(std::clamp<qint64>(integer(), -1, INT_MAX)));
        break;
    case Stored::RowNumber:
    case Stored::RowText: {
        const QString value = target.conversion == Stored::RowText ? string() : QString::number(integer());
        // A PopupMenuAdv is given the value itself. In a plain popup the matching row is looked
        // for, and a negative result for a value without a row falls back to row 0.
        if (auto* adv = memberWidget<PopupMenuAdv>(*this, row.member)) {
            adv->setString(value);
        } else {
            auto* popup = memberWidget<PopupMenu>(*this, row.member);
            popup->setSelectedRowIndex(std::max(0, popup->indexOfRow(value)));
        }
        break;
    }
    case Stored::Text:
        setText(string());
        break;
    case Stored::WholeNumber:
        setText(QString::number(integer()));
        break;
    case Stored::Number:
        if (auto f = std::get_if<double FilterObject::*>(&target.field))
            setText(QString::number(record.**f));
        break;
    case Stored::Checked:
        if (auto f = std::get_if<bool FilterObject::*>(&target.field))
            memberWidget<CheckBox>(*this, row.member)->setValue(record.**f);
        break;
    case Stored::SliderValue:
        memberWidget<HudSliderBase>(*this, row.member)->setValue(integer());
        break;
    case Stored::SliderLess100:
        memberWidget<HudSliderBase>(*this, row.member)->setValue(clampedAdd(integer(), 100));
        break;
    case Stored::FilePath:
    case Stored::FileName:
        if (auto f = std::get_if<File FilterObject::*>(&target.field)) {
            const File& file = record.**f;
            // An entry without a file clears the text, so the name from an entry shown earlier
            // does not linger.
            setText(!file ? QString() : target.conversion == Stored::FilePath ? file->nativePath() : file->name());
        }
        break;
    case Stored::FillColour:
        if (auto f = std::get_if<Color FilterObject::*>(&target.field)) {
            const Color c = record.**f;
            memberWidget<Rectangle>(*this, row.member)->setFillColor(QColor(c.red(), c.green(), c.blue()));
        }
        break;
    }
}

void WindowFilters::showRecord(const FilterObject& record)
{
    for (const FilterPageTable& table : filterFormPages()) {
        // Each page is loaded in two passes, rows flagged LoadFirst before the rest, so that
        // controls others depend on are set by then. LoadingSettings is not raised here: changes
        // set off by the loading are stored unless the caller has raised it.
        for (bool first : {true, false}) {
            for (const FilterControlRow& row : table.rows) {
                // The cast matters because a flag's bit may have a value other than 1, which would
                // not compare equal to true.
                if (bool(row.flags & LoadFirst) != first)
                    continue;
                if (std::holds_alternative<QString MetadataObject::*>(row.store.field)
                    || std::holds_alternative<bool MetadataObject::*>(row.store.field))
                    continue;
                loadValue(row, record);
            }
        }
    }
}

bool WindowFilters::loadControl(std::string_view control, const FilterObject& record)
{
    // Built on the first call. The keys view the names in the static tables and so stay valid. If
    // two rows shared a name, emplace would keep the first.
    static const std::unordered_map<std::string_view, const FilterControlRow*> byName = [] {
        std::unordered_map<std::string_view, const FilterControlRow*> rows;
        for (const FilterPageTable& table : filterFormPages()) {
            for (const FilterControlRow& row : table.rows) {
                if (row.store.isSet() && !std::holds_alternative<QString MetadataObject::*>(row.store.field)
                    && !std::holds_alternative<bool MetadataObject::*>(row.store.field))
                    rows.emplace(row.name, &row);
            }
        }
        return rows;
    }();
    const auto found = byName.find(control);
    // Also the answer for a control that exists but stores nothing or stores into metadata, since
    // those rows are left out of the map.
    if (found == byName.end())
        return false;
    loadValue(*found->second, record);
    return true;
}

// ---------------------------------------------------------------- target

void WindowFilters::setTarget(const BatchItemPtr& item, const std::shared_ptr<FilterObject>& record)
{
    m_target.set(item, record);
    // The averaging denoiser's slider ends at the frames the line writes
    // for this output.
    const qint64 most = item ? mainWindowHost().averagingFramesMost(item) : 0;
    // A limit of 40 gives the range 5 to 40, and one of 200 gives 5 to 129. Without an item, or
    // with a limit below 5, the upper end is 129, which keeps it from falling below the lower one.
    Convert_FilteratadenoiseS->setRange(5, most >= 5 ? std::min<qint64>(129, most) : 129);
}

std::shared_ptr<FilterObject> WindowFilters::currentEntry() const
{
    if (!m_target.isSet()) {
        // Shown before any load: the record the indexes name.
        const BatchItemPtr item = selectedItem();
        if (!item || filterSelection().CurrentFilterIndex < 0
            || filterSelection().CurrentFilterIndex >= qint64(item->EncodeFilterObjects.size()))
            return nullptr;
        return item->EncodeFilterObjects[size_t(filterSelection().CurrentFilterIndex)];
    }
    std::shared_ptr<FilterObject> record = m_target.record();
    // A target that was set stays valid only while its record exists and its item is still the
    // selected one. After another item is selected, changes are dropped instead of reaching the
    // earlier item.
    if (!record || m_target.item() != selectedItem())
        return nullptr;
    return record;
}

BatchItemPtr WindowFilters::currentItem() const
{
    // Gives an item only when there is an entry to edit. With a target set, that test has already
    // shown its item to be the selected one.
    if (!currentEntry())
        return nullptr;
    return m_target.isSet() ? m_target.item() : selectedItem();
}

// ---------------------------------------------------------------- window events

bool WindowFilters::Event_KeyDown(int key)
{
    // Hides directly, without going through closeEvent, so hideRemembering has to save the
    // position itself.
    if (key == 27)
        hideRemembering();
    return false;
}

void WindowFilters::Event_Opening()
{
    setVisible(false);
    applySecondaryWindowBackground(this);
}

void WindowFilters::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Event_KeyDown(27);
        // Escape ends here: it is accepted and not passed to the base class, while other keys are.
        event->accept();
        return;
    }
    SingleWindow::keyPressEvent(event);
}

void WindowFilters::hideRemembering()
{
    // The position is read while the window is still shown, before hide() takes it off the screen.
    windowPlaces().FiltersWindowTop = y();
    windowPlaces().FiltersWindowLeft = x();
    hide();
}

void WindowFilters::closeEvent(QCloseEvent* event)
{
    // The window manager's close button hides the window; a close the
    // program asks for (the program quitting) is let through, so that a
    // shown filter window never holds the quit up.
    windowPlaces().FiltersWindowTop = y();
    windowPlaces().FiltersWindowLeft = x();
    // Qt marks an event as spontaneous when it comes from the window system, which separates the
    // close button from a call to close(). The position has been saved by now in both cases.
    if (event->spontaneous()) {
        hide();
        event->ignore();
    } else {
        event->accept();
    }
}

} // namespace kestrova
