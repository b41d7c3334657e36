/*
 * Builds the popup menu from the table of filter entries and turns a chosen entry into a new
 * record at the end of the selected item's filter chain. Menu actions carry the entry's text as
 * data and pass it to addFilterEntry, so a menu choice and a direct call take the same path. In
 * there, whatever can refuse comes before the record is appended, so a refusal leaves the chain
 * untouched. The settings summary is rebuilt after that, and the editor to open is then looked up
 * in its rows.
 */
#include "ui/filters/add_filter_menu.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "controls/menu_text.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "ui/filters/filter_entries.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"

#include <QMenu>

#include <cmath>

namespace kestrova {

namespace {

// The record just appended to the selected item's chain.
FilterObject& appendRecord(BatchItem& item)
{
    // The chain holds shared pointers, so the returned reference stays good when a later append
    // makes the vector grow.
    item.EncodeFilterObjects.push_back(std::make_shared<FilterObject>());
    return *item.EncodeFilterObjects.back();
}

// One passed-through track is enough to answer true; empty slots in the list are skipped.
bool anyAudioPassedThrough(const BatchItem& item)
{
    for (const auto& audio : item.EncodeAudioStreamsObjects) {
        if (audio && isPassThru(audio->codec))
            return true;
    }
    return false;
}

// The entry's check; true when it refuses (it has said why).
bool refused(const FilterEntry& entry, const BatchItem& item)
{
    switch (entry.check) {
    case FilterCheck::VideoStream:
        return IsVideoFilterBlocked(item);
    // An item without a video record is not refused by this check.
    case FilterCheck::VideoCopy:
        // ffmpeg refuses filters on a stream it copies.
        if (const auto video = item.video(); video && isPassThru(video->codec)) {
            showMessageBox(videoPassthruMessage());
            return true;
        }
        return false;
    case FilterCheck::AudioCopy:
        if (anyAudioPassedThrough(item)) {
            showMessageBox(audioPassthruMessage());
            return true;
        }
        return false;
    case FilterCheck::None:
        return false;
    }
    // Reached just for a value outside the enumeration, which then refuses nothing.
    return false;
}

// The (Un)Sharpen record the stabilisation entry offers: softer on chroma
// than the menu's own entry.
void appendStabilisationUnsharp(BatchItem& item)
{
    FilterObject& f = appendRecord(item);
    f.filterKind = QStringLiteral("Video");
    f.filterType = QStringLiteral("(Un)Sharpen");
    setUnsharpValues(f, 5, 80, 3, 40);
}

// The editor of the chain's last record, found as the last filter row of
// the summary.
void openLastFilterEditor()
{
    const std::vector<SettingsListRow> rows = mainWindowHost().settingsListRows();
    // Searched from the end because new records are appended there. After a stabilisation entry
    // with the offered (Un)Sharpen accepted, it is therefore the (Un)Sharpen editor that opens.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QString tag = row->tag;
        // The letter F in a row's tag, in either case, marks it as a filter row. Taking it out
        // leaves the index: "F2" becomes "2" and gives 2.
        const qsizetype at = tag.indexOf(QLatin1Char('F'), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        tag.remove(at, 1);
        // The index goes into the shared selection first, then the values are loaded for it, then
        // the page matching the row's caption is shown.
        filterSelection().CurrentFilterIndex = qint64(std::trunc(leadingNumber(tag)));
        LoadFilterSettings(selectedItem(), filterSelection().CurrentFilterIndex);
        ShowFilterSettingsPage(row->caption);
        return;
    }
    // A summary without filter rows (no row clicked yet) opens nothing.
}

} // namespace

QString noLibvidstabMessage()
{
    return QStringLiteral("The installed ffmpeg is not compiled with libvidstab\n\n"
                          "libvidstab is needed for the Video Stabilization video filter.\n"
                          "Please install an ffmpeg with libvidstab enabled.");
}

QString unsharpOfferMessage()
{
    return QStringLiteral("The use of the (un)sharp filter is recommended.");
}

QString unsharpOfferExplanation()
{
    return QStringLiteral("The video stabilization filter can introduce soft blurness.\n"
                          "The use of the (un)sharp filter can help reducing this.");
}

bool IsSettingAlreadyAdded(const QString& name, bool showMessage)
{
    const QString whole = QLatin1Char(' ') + name;
    const QString stream = whole + QStringLiteral(" (");
    // Looks at the summary's rows and not at the item's records, so it knows what the last rebuild
    // listed. The first match ends the search, and the message appears once at most.
    for (const SettingsListRow& row : mainWindowHost().settingsListRows()) {
        if (sameText(row.caption, whole) || row.caption.startsWith(stream, Qt::CaseInsensitive)) {
            if (showMessage)
                showMessageBox(name + QStringLiteral(" is already added."), QString(), mainWindowHost().window());
            return true;
        }
    }
    return false;
}

bool addFilterEntry(const QString& menuText)
{
    const FilterEntry* entry = findFilterEntry(menuText);
    const BatchItemPtr item = selectedItem();
    // An unknown menu text or a missing selection adds nothing and shows no message.
    if (!entry || !item)
        return false;
    BatchItem& it = requireObject(item, "no item");
    if (refused(*entry, it))
        return false;
    if (entry->effect == FilterEntryEffect::Stabilisation && !ffmpegCapabilities().FFmpegHasLibvidstab) {
        showMessageBox(noLibvidstabMessage());
        return false;
    }
    // An entry without a duplicateCheck name may be added any number of times.
    if (entry->duplicateCheck && IsSettingAlreadyAdded(QLatin1String(entry->duplicateCheck), true))
        return false;

    FilterObject& filter = appendRecord(it);
    filter.filterKind = QLatin1String(entry->filterKind);
    filter.filterType = QLatin1String(entry->filterType);
    // An entry without a defaults function keeps the values a new FilterObject starts with.
    if (entry->defaults)
        entry->defaults(filter, it);
    switch (entry->effect) {
    case FilterEntryEffect::Yuv420Switch:
        // Only from "Default": a format chosen on purpose (DV's YUV411p, a
        // 10-bit one) stays.
        if (const auto video = it.video();
            video && (video->PixelFormat.isEmpty() || sameText(video->PixelFormat, QStringLiteral("Default"))))
            video->PixelFormat = QStringLiteral("YUV420P");
        break;
    case FilterEntryEffect::Stabilisation: {
        // The stabilisation record is already in the chain, so declining keeps it. Answer 0 is the
        // first button, and the (Un)Sharpen record then follows directly behind.
        const int answer = askQuestionBox(mainWindowHost().window(), unsharpOfferMessage(), unsharpOfferExplanation(),
                                          {QStringLiteral("Add (Un)sharp filter"), QStringLiteral("Do not add")}, 0, 1);
        if (answer == 0)
            appendStabilisationUnsharp(it);
        break;
    }
    case FilterEntryEffect::Cropping:
    case FilterEntryEffect::None:
        break;
    }
    // Must come before openLastFilterEditor, which finds the new filter through the rows made
    // here.
    mainWindowHost().rebuildSettingsList();
    // Cropping together with trimming switches timestamp copying off; without trimming, or without
    // an advanced record, the option is left alone.
    if (entry->effect == FilterEntryEffect::Cropping && it.EncodeTrimming) {
        if (const auto advanced = it.advanced())
            advanced->EncodeOption_CopyTimestamp = false;
    }
    if (prefs().PrefOpenOptionWindow)
        openLastFilterEditor();
    return true;
}

QMenu* ShowAddFilterMenu(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    QWidget* window = mainWindowHost().window();
    if (!window || !selectedItem())
        return nullptr;
    auto* menu = new QMenu(window);
    // The menu deletes itself once closed, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* videoMenu = menu->addMenu(QStringLiteral("Add Video Filter"));
    menu->addSeparator();
    QMenu* audioMenu = menu->addMenu(QStringLiteral("Add Audio Filter"));
    // The submenus are created before the entries are walked, which puts them above the video
    // entries that have no category.
    std::vector<std::pair<const char*, QMenu*>> categories;
    for (const char* category : filterCategories())
        categories.emplace_back(category, videoMenu->addMenu(QLatin1String(category)));
    for (const FilterEntry& entry : filterEntries()) {
        QMenu* parent = entry.audio ? audioMenu : videoMenu;
        if (entry.category) {
            for (const auto& [name, submenu] : categories) {
                // Compares the characters, as equal names need not share one address. A match
                // replaces the parent chosen above; without one the entry goes straight into that
                // menu.
                if (qstrcmp(name, entry.category) == 0)
                    parent = submenu;
            }
        }
        QAction* action = parent->addAction(menuEntryText(QLatin1String(entry.menuText)));
        // The shown text has been through menuEntryText, so the unchanged one is kept as data for
        // findFilterEntry to look up.
        action->setData(QLatin1String(entry.menuText));
        action->setEnabled(!filterEntryUnavailable(entry));
    }
    // QMenu reports actions of its submenus through the top menu too, so one connection serves the
    // whole tree.
    QObject::connect(menu, &QMenu::triggered, menu, [](QAction* action) { addFilterEntry(action->data().toString()); });
    // popup() returns at once. A release at x = 120 puts the menu's corner at (115, 2) of the add
    // bar.
    menu->popup(mainWindowHost().topIconsToGlobal(QPoint(int(x) - 5, 2)));
    return menu;
}

} // namespace kestrova
