/*
 * Builds the audio filter window from one static table of rows and writes control changes into the
 * selected filter entry. The constructor makes the page panels, then a widget per row, then the
 * connections. From there a change runs through controlChanged, which does the row's own step,
 * looks the entry up and hands it to storeValue. Key releases reach the same path through
 * eventFilter. The steps for the channel map and merge pages rely on arrays in which one index
 * stands for the same position or input. LoadingSettings holds back the storing done by
 * controlChanged.
 */
#include "ui/filters/window_audio_filters.h"

#include "app/file_types.h"
#include "app/fonts.h"
#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "batch/item_target.h"
#include "batch/time_helpers.h"
#include "controls/page_panel.h"
#include "controls/settings_window.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "ui/filters/audio_channels.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

#include <map>

namespace kestrova {

namespace {

using namespace audio_channels;
using namespace filter_form;

// Turns a table entry into an AudioControlRow; the class header expands the same entries into the
// widget pointers, so a row and its member cannot drift apart. Designated initialisers must follow
// the order in which the fields are declared, so the optional trailing arguments can only set
// fields declared after box.
#define AC(page_, sub_, Kind, Name, left, top, width, height, ...)                                                     \
    {.page = page_,                                                                                                    \
     .subPage = sub_,                                                                                                  \
     .kind = ControlKind::Kind,                                                                                        \
     .name = #Name,                                                                                                    \
     .member = &WindowAudioFilters::Name,                                                                              \
     .box = {left, top, width, height},                                                                                \
     __VA_ARGS__},

// The order of the entries matters: within a page it becomes the tab order, and over the whole
// table the order of m_hooks. The table has static storage, which lets the connections keep
// pointers to its rows.
const AudioControlRow kRows[] = {
#include "ui/filters/pages/all_audio_pages.inc"
};

#undef AC

// Where PagePanelAMerge lies on the merge page.
constexpr QPoint kMergePanelAt(7, 40);

QFont rowFont(unsigned flags)
{
    return form_detail::controlFont((flags & DefaultSize) ? kDefaultFontSize : kFormFontSize, false);
}

// The merge input fields by input, in the order of the inputs.
File FilterObject::*const kMergeFiles[] = {
    &FilterObject::AMergeExtFile0, &FilterObject::AMergeExtFile1, &FilterObject::AMergeExtFile2,
    &FilterObject::AMergeExtFile3, &FilterObject::AMergeExtFile4, &FilterObject::AMergeExtFile5,
    &FilterObject::AMergeExtFile6, &FilterObject::AMergeExtFile7,
};

// The entry at the module's indexes, when there is one.
std::shared_ptr<FilterObject> entryAtIndexes()
{
    // The index is tested for being negative before it is cast to size_t, since -1 would turn into
    // a huge position. With three entries, 0 to 2 are accepted and 3 gives null. The returned
    // shared pointer keeps the entry alive for the caller even if it leaves the chain meanwhile.
    const BatchItemPtr item = selectedItem();
    if (!item || filterSelection().CurrentFilterIndex < 0
        || filterSelection().CurrentFilterIndex >= qint64(item->EncodeFilterObjects.size()))
        return nullptr;
    return item->EncodeFilterObjects[size_t(filterSelection().CurrentFilterIndex)];
}

} // namespace

std::span<const AudioControlRow> audioFormRows()
{
    return kRows;
}

// Joins the control's name and its event's name with an underscore. The result is empty for a row
// that is not hooked or whose kind has no event name.
QString AudioControlRow::mainEvent() const
{
    const QString event = controlEventName(kind, false);
    return hooked() && !event.isEmpty() ? QString::fromLatin1(name) + QLatin1Char('_') + event : QString();
}

// The order of the steps is fixed: createControls asks both panels for their pages, and
// connectControls needs the widgets. Connecting last also means that the start values set while
// the controls are made do not reach controlChanged.
WindowAudioFilters::WindowAudioFilters()
    : SingleWindow(settings_window_detail::editorFlags() | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WindowAudioFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setShownTitle(*this, QStringLiteral("Audio Filters"));
    // No minimum height: the lowest pages are 50 high.
    setMinimumWidth(64);
    setMaximumSize(32000, 32000);
    resize(480, 394);

    PagePanelAudioFilters = new PagePanel(PageCount, this);
    PagePanelAudioFilters->setObjectName(QStringLiteral("PagePanelAudioFilters"));
    PagePanelAudioFilters->setGeometry(0, 0, 480, 394);
    PagePanelAudioFilters->setFocusPolicy(Qt::NoFocus);
    PagePanelAudioFilters->setSelectedPanelIndex(0);

    PagePanelAMerge = new PagePanel(2, PagePanelAudioFilters->page(MergePage));
    PagePanelAMerge->setObjectName(QStringLiteral("PagePanelAMerge"));
    // The panel's origin is the same offset that createControls takes off the boxes of the
    // controls inside it, so the two must change together.
    PagePanelAMerge->setGeometry(QRect(kMergePanelAt, QSize(467, 326)));
    PagePanelAMerge->setFocusPolicy(Qt::NoFocus);
    PagePanelAMerge->setSelectedPanelIndex(0);

    createControls();
    connectControls();
    Event_Open();
}

// The null test covers a resize event that arrives before the constructor has made the panel. The
// merge panel inside it keeps the geometry it was given.
void WindowAudioFilters::resizeEvent(QResizeEvent* event)
{
    SingleWindow::resizeEvent(event);
    // The page panel follows the window's size.
    if (PagePanelAudioFilters)
        PagePanelAudioFilters->setGeometry(rect());
}

QWidget* WindowAudioFilters::control(const AudioControlRow& row) const
{
    return memberWidget<QWidget>(*this, row.member);
}

void WindowAudioFilters::createControls()
{
    // Rows are gathered per parent page, since a tab order is applied to one page at a time and
    // the sub pages of the merge panel count as pages of their own. Each page maps to its widgets
    // and their tab positions.
    std::map<QWidget*, std::pair<std::vector<QWidget*>, std::vector<int>>> focusOrders;
    for (const AudioControlRow& row : kRows) {
        // A negative subPage puts the control straight on its filter page; otherwise it belongs to
        // that page of the merge panel.
        QWidget* page = row.subPage < 0 ? PagePanelAudioFilters->page(row.page) : PagePanelAMerge->page(row.subPage);
        QWidget* widget = makeMemberWidget(*this, row.member, page);
        widget->setObjectName(QString::fromLatin1(row.name));
        // The table gives the boxes of merge sub page controls relative to the whole merge page.
        // Taking off the panel's origin makes them relative to the panel: a box at left 20, top 60
        // lands at 13, 20.
        QRect box(row.box.left, row.box.top, row.box.width, row.box.height);
        if (row.subPage >= 0)
            box.translate(-kMergePanelAt);
        widget->setGeometry(box);
        // The common design comes first so that the window's own settings below have the last
        // word.
        designControl(widget,
                      {row.kind, row.text, row.rows, row.start, row.minimum, row.maximum, row.flags, row.box.width},
                      rowFont(row.flags));
        // This window's own rules: texts shown as they stand, popups
        // without rows select none, typed texts add no rows, the merge file
        // fields near-white on dark grey.
        if (auto* label = qobject_cast<Label*>(widget))
            label->setTextFormat(Qt::PlainText);
        else if (auto* popup = qobject_cast<PopupMenu*>(widget); popup && !row.rows)
            popup->setSelectedRowIndex(-1);
        else if (auto* combo = qobject_cast<ComboBox*>(widget))
            combo->setInsertPolicy(QComboBox::NoInsert);
        else if (auto* field = qobject_cast<TextField*>(widget); field && (row.flags & ReadOnlyField)) {
            // palette() hands out a copy, so the changed colours take effect only once the copy is
            // set back on the field.
            QPalette palette = field->palette();
            palette.setColor(QPalette::Base, QColor(0x34, 0x34, 0x34));
            palette.setColor(QPalette::Text, QColor(0xFF, 0xFE, 0xFE));
            field->setPalette(palette);
        }
        // The lookup creates an empty pair at a page's first row, and the reference is needed so
        // that the additions land in the map. Positions count from 1: the third widget made on a
        // page gets 3.
        auto& [made, tabs] = focusOrders[page];
        made.push_back(widget);
        tabs.push_back(int(made.size()));
    }
    for (auto& [page, order] : focusOrders)
        applyTabOrder(order.first, order.second);
}

void WindowAudioFilters::connectControls()
{
    for (const AudioControlRow& row : kRows) {
        if (!row.hooked())
            continue;
        // The callback keeps a pointer into the static table, which outlives the window, so the
        // row is still there whenever the control changes.
        const AudioControlRow* r = &row;
        const auto changed = [this, r] { controlChanged(*r); };
        QWidget* widget = control(row);
        connectMainEvent(widget, this, changed);
        m_hooks << row.mainEvent();
        // These rows store on key releases as well as on their main event; eventFilter does that
        // part.
        if (row.flags & KeyUpStores) {
            filterKeyReleases(widget, this);
            m_hooks << QString::fromLatin1(row.name) + QStringLiteral("_KeyUp");
        }
    }
}

bool WindowAudioFilters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        // In an editable combo box the keys go to the inner line edit, while the table knows the
        // combo box itself. The parent is therefore looked for in that case, and a plain field
        // stands for itself.
        QObject* owner = qobject_cast<QLineEdit*>(watched) && qobject_cast<ComboBox*>(watched->parent())
            ? watched->parent()
            : watched;
        for (const AudioControlRow& row : kRows) {
            if ((row.flags & KeyUpStores) && control(row) == owner) {
                controlChanged(row);
                break;
            }
        }
    }
    // Storing does not consume the key; the base class still decides what becomes of the event.
    return SingleWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- storing

std::shared_ptr<FilterObject> WindowAudioFilters::currentEntry() const
{
    std::shared_ptr<FilterObject> entry = entryAtIndexes();
    if (!entry)
        return nullptr;
    // An entry whose page is not the one shown is not this page's to edit
    // (the indexes moved on while the window showed an older entry).
    const FilterRoute* route = filterRouteFor(entry->filterType);
    // With page 5 shown, an entry whose filter opens page 4 gives null, so controlChanged drops
    // the change instead of writing it into another filter's entry. An entry without a route, or
    // with a route that is not an audio one, gives null too.
    if (!route || !route->audio || route->page != PagePanelAudioFilters->selectedPanelIndex())
        return nullptr;
    return entry;
}

void WindowAudioFilters::controlChanged(const AudioControlRow& row)
{
    // A row with a handler leaves everything to it: neither the loading test nor the store below
    // applies, so the handler has to find the entry itself.
    if (row.handler) {
        (this->*row.handler)(row);
        return;
    }
    if (row.divisor) {
        if (auto* slider = memberWidget<SliderHUD>(*this, row.member)) {
            slider->DisplayDeler = row.divisor;
            slider->update();
        }
    }
    // This step and the divisor above come before the loading test on purpose of order: they also
    // run during a load, so that dependent controls follow the loaded value although nothing is
    // stored.
    if (row.before)
        (this->*row.before)(row);
    if (LoadingSettings || !row.store.isSet())
        return;
    // The entry is looked up after the row's step, and the local pointer keeps it alive through
    // both stores. Without an entry the control keeps its new value and nothing is written.
    const std::shared_ptr<FilterObject> entry = currentEntry();
    if (!entry)
        return;
    storeValue(row, row.store, *entry);
    if (row.store2.isSet())
        storeValue(row, row.store2, *entry);
}

// Reads the control in the way the target's conversion asks for and writes the field. std::get_if
// gives null when the target holds a field of another type, and the entry is then left as it was.
// Otherwise it gives a pointer to the member pointer, which is why the writes dereference twice.
void WindowAudioFilters::storeValue(const AudioControlRow& row, const FilterTarget& target, FilterObject& entry)
{
    const auto text = [&]() -> QString {
        if (auto* field = memberWidget<QLineEdit>(*this, row.member))
            return field->text();
        if (auto* combo = memberWidget<ComboBox>(*this, row.member))
            return combo->text();
        return {};
    };
    const auto setInteger = [&](qint64 value) {
        if (auto f = std::get_if<qint64 FilterObject::*>(&target.field))
            entry.** f = value;
    };
    switch (target.conversion) {
    case Stored::RowIndex:
        setInteger(memberWidget<PopupMenu>(*this, row.member)->selectedRowIndex());
        break;
    case Stored::RowText:
        if (auto f = std::get_if<QString FilterObject::*>(&target.field))
            entry.** f = memberWidget<PopupMenu>(*this, row.member)->selectedText();
        break;
    case Stored::Text:
        if (auto f = std::get_if<QString FilterObject::*>(&target.field))
            entry.** f = text();
        break;
    case Stored::Number:
        if (auto f = std::get_if<double FilterObject::*>(&target.field))
            entry.** f = leadingNumber(text());
        break;
    case Stored::Checked:
        if (auto f = std::get_if<bool FilterObject::*>(&target.field))
            entry.** f = memberWidget<CheckBox>(*this, row.member)->value();
        break;
    case Stored::SliderValue:
        // The offset shifts the slider's scale to the stored one: a slider at 130 with an offset
        // of 100 stores 30, and one at 70 stores -30.
        setInteger(clampedSub(memberWidget<HudSliderBase>(*this, row.member)->value(), row.offset));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- controls by position

std::array<PopupMenuAdv*, 8> WindowAudioFilters::positionPopups() const
{
    // The order is shared with positionLabels and with the texts and fields in
    // Convert_FilterChannelMapLayout_Show, which pair their elements by index. Moving one element
    // here would put a channel under the wrong label and field.
    return {ChannelMapFrontLeft, ChannelMapFrontCenter, ChannelMapFrontRight, ChannelMapMidLeft,
            ChannelMapMidCenter, ChannelMapMidRight,    ChannelMapBackLeft,   ChannelMapBackRight};
}

std::array<Label*, 8> WindowAudioFilters::positionLabels() const
{
    return {LabelFL, LabelFC, LabelFR, LabelML, LabelMC, LabelMR, LabelBL, LabelBR};
}

std::array<PopupMenuAdv*, 8> WindowAudioFilters::mergePopups() const
{
    return {Convert_FilterAMerge0, Convert_FilterAMerge1, Convert_FilterAMerge2, Convert_FilterAMerge3,
            Convert_FilterAMerge4, Convert_FilterAMerge5, Convert_FilterAMerge6, Convert_FilterAMerge7};
}

std::array<Label*, 8> WindowAudioFilters::mergeLabels() const
{
    // The names count from 1 while the index counts from 0, so channelLayoutName1 belongs to input
    // 0.
    return {channelLayoutName1, channelLayoutName2, channelLayoutName3, channelLayoutName4,
            channelLayoutName5, channelLayoutName6, channelLayoutName7, channelLayoutName8};
}

std::array<PushButton*, 8> WindowAudioFilters::mergeButtons() const
{
    return {Convert_FilterAMergeExtAudio0, Convert_FilterAMergeExtAudio1, Convert_FilterAMergeExtAudio2,
            Convert_FilterAMergeExtAudio3, Convert_FilterAMergeExtAudio4, Convert_FilterAMergeExtAudio5,
            Convert_FilterAMergeExtAudio6, Convert_FilterAMergeExtAudio7};
}

std::array<TextField*, 8> WindowAudioFilters::mergeFields() const
{
    return {Convert_FilterAMergeExtAudioDisplay0, Convert_FilterAMergeExtAudioDisplay1,
            Convert_FilterAMergeExtAudioDisplay2, Convert_FilterAMergeExtAudioDisplay3,
            Convert_FilterAMergeExtAudioDisplay4, Convert_FilterAMergeExtAudioDisplay5,
            Convert_FilterAMergeExtAudioDisplay6, Convert_FilterAMergeExtAudioDisplay7};
}

// ---------------------------------------------------------------- channel map

bool WindowAudioFilters::setChannelMappingDropDownMenus()
{
    const QString description = mainWindowHost().chosenAudioStream();
    const auto popups = positionPopups();
    // The popups are emptied before any is refilled. With six names the front-right popup takes
    // row 1 and the others row 0; with one name min(1, 0) gives row 0; with none, min(1, -1) and
    // the other branch both give -1, no selection.
    for (PopupMenuAdv* popup : popups)
        popup->deleteAllRows();
    const QStringList names = sourceChannelNames(description);
    for (PopupMenuAdv* popup : popups) {
        popup->addRows(names);
        // The front-right position takes the second channel (the first when
        // there is only one).
        popup->setSelectedRowIndex(popup == ChannelMapFrontRight ? std::min(1, int(names.size()) - 1)
                                                                 : (names.isEmpty() ? -1 : 0));
    }
    return true;
}

void WindowAudioFilters::Convert_FilterChannelMapLayout_Show(const AudioControlRow&)
{
    const auto labels = positionLabels();
    const auto popups = positionPopups();
    for (Label* label : labels)
        label->setVisible(false);
    for (PopupMenuAdv* popup : popups)
        popup->setVisible(false);
    // The namespace is spelled out because the member function of the same name would be found
    // first. A null text marks a position the layout lacks; its label and popup stay hidden, and
    // the label keeps its old text.
    const auto texts = audio_channels::positionLabels(Convert_FilterChannelMapLayout->selectedRowIndex());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i])
            labels[i]->setText(QString::fromLatin1(texts[i]));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        labels[i]->setVisible(texts[i] != nullptr);
    for (size_t i = 0; i < texts.size(); ++i)
        popups[i]->setVisible(texts[i] != nullptr);
    setChannelMappingDropDownMenus();
    // The stored source channels again (outside a load they are the refill's
    // defaults now, which the position handlers have just stored).
    qint64 FilterObject::*const fields[] = {&FilterObject::ChannelMappingFL, &FilterObject::ChannelMappingFC,
                                            &FilterObject::ChannelMappingFR, &FilterObject::ChannelMappingML,
                                            &FilterObject::ChannelMappingMC, &FilterObject::ChannelMappingMR,
                                            &FilterObject::ChannelMappingBL, &FilterObject::ChannelMappingBR};
    // The entry is looked up again in each round, since selecting a row can set off a change
    // handler. During a load the refill above stores nothing, so the stored channels are still
    // there to be selected. When no entry is found the popups stay as refilled.
    for (size_t i = 0; i < popups.size(); ++i) {
        const std::shared_ptr<FilterObject> entry = entryAtIndexes();
        if (!entry)
            return;
        selectStoredRow(*popups[i], (*entry).*fields[i]);
    }
}

// ---------------------------------------------------------------- merge

void WindowAudioFilters::Convert_FilterAMergeMode_Switch(const AudioControlRow&)
{
    // Row 0 shows the first sub page; any other value, also -1 for no selection, shows the second.
    PagePanelAMerge->setSelectedPanelIndex(Convert_FilterAMergeMode->selectedRowIndex() == 0 ? 0 : 1);
}

void WindowAudioFilters::Convert_FilterAMergeLayout_Relabel(const AudioControlRow&)
{
    const int layout = Convert_FilterAMergeLayout->selectedRowIndex();
    const QStringList codes = mergeChannelCodes(layout);
    const auto labels = mergeLabels();
    for (qsizetype i = 0; i < codes.size() && i < qsizetype(labels.size()); ++i)
        labels[size_t(i)]->setText(codes[i]);
    const int inputs = mergeInputCount(layout);
    const auto popups = mergePopups();
    // The popup of input 0 is left alone. With two inputs, popup 1 is enabled and popups 2 to 7
    // are disabled.
    for (int k = 1; k < int(popups.size()); ++k)
        popups[size_t(k)]->setEnabled(k < inputs);
}

void WindowAudioFilters::Convert_FilterAMergeLayout2_Enable(const AudioControlRow&)
{
    const int inputs = mergeInputCount(Convert_FilterAMergeLayout2->selectedRowIndex());
    const auto buttons = mergeButtons();
    const auto fields = mergeFields();
    // Starts at 2, so the buttons and fields of the first two inputs stay as they are. With six
    // inputs, 2 to 5 are enabled and 6 and 7 disabled.
    for (int k = 2; k < int(buttons.size()); ++k) {
        buttons[size_t(k)]->setEnabled(k < inputs);
        fields[size_t(k)]->setEnabled(k < inputs);
    }
}

void WindowAudioFilters::Convert_FilterAMergeExtAudio_Choose(const AudioControlRow& row)
{
    // Indexes both kMergeFiles and mergeFields, so a row that uses this handler must carry an
    // input from 0 to 7.
    const int input = row.input;
    const QString start =
        workingFolders().AudioFilterFilesFolder ? workingFolders().AudioFilterFilesFolder->path() : QDir::homePath();
    const QStringList chosen = chooseFilesToOpen(
        this, start, input == 0 ? QStringLiteral("Select audio file") : QStringLiteral("Select Audio file"),
        MediaFileTypes(), false);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Looked up after the chooser has closed: the entry may be gone by now.
    const std::shared_ptr<FilterObject> entry = currentEntry();
    if (!entry)
        return;
    const File file = makeFile(chosen.first());
    (*entry).*kMergeFiles[input] = file;
    mergeFields()[size_t(input)]->setText(file->name());
    workingFolders().AudioFilterFilesFolder = file;
}

// ---------------------------------------------------------------- bs2b

void WindowAudioFilters::Convert_Filterbs2bProfile_Fill(const AudioControlRow&)
{
    static constexpr int kProfiles[][2] = {{700, 50}, {700, 60}, {650, 95}};
    // Row 2 sets 650 and 95. No selection, or a row past the three profiles, leaves both sliders
    // as the user set them.
    const int profile = Convert_Filterbs2bProfile->selectedRowIndex();
    if (profile < 0 || profile >= int(std::size(kProfiles)))
        return;
    Convert_Filterbs2bFcut->setValue(kProfiles[profile][0]);
    Convert_Filterbs2bFeed->setValue(kProfiles[profile][1]);
}

// ---------------------------------------------------------------- window events

bool WindowAudioFilters::Event_KeyDown(int key)
{
    // close() leads to closeEvent, which hides the window rather than ending it while the program
    // is not quitting.
    if (key == 27)
        close();
    return false;
}

void WindowAudioFilters::Event_Open()
{
    applySecondaryWindowBackground(this);
}

void WindowAudioFilters::keyPressEvent(QKeyEvent* event)
{
    // Translates Qt's key code into the 27 that Event_KeyDown tests for.
    if (event->key() == Qt::Key_Escape)
        Event_KeyDown(27);
    // The key goes on to its normal handling.
    SingleWindow::keyPressEvent(event);
}

void WindowAudioFilters::closeEvent(QCloseEvent* event)
{
    // Closing hides the window, keeping its page and values; a close the
    // program's quitting asks for is let through, so that it never holds
    // the quit up.
    if (settings_window_detail::programQuitting() && !event->spontaneous()) {
        event->accept();
        return;
    }
    // Reached by Escape, by the close button, and by a close from the window system even during
    // quitting, because the test above wants both conditions. Ignoring the event tells Qt that the
    // close was refused.
    hide();
    event->ignore();
}

void selectStoredRow(PopupMenu& popup, qint64 row)
{
    // The limit is applied before the value is narrowed to int, so a huge stored number cannot
    // wrap round. In a popup whose last row is 2, a stored 5 selects row 2.
    popup.setSelectedRowIndex(row < 0 ? -1 : int(std::min<qint64>(row, popup.lastRowIndex())));
}

} // namespace kestrova
