// The audio filter window: its life and pages, the loader's round trip over
// every audio row, the store rule's guards, and the pages' values run
// through ffmpeg on small generated sounds.

#include "cmdline/filter_fixture.h"
#include "records/general_record.h"
#include "ui/filters/entry_fields.h"

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "app/file_types.h"
#include "app/ui_services.h"
#include "controls/owner_draw_list.h"
#include "media/probe_parsers.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "cmdline/audio_filters/audio_filters.h"
#include "cmdline/command_line_builder.h"
#include "controls/page_panel.h"
#include "ui/filters/audio_channels.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/window_audio_settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <map>

namespace kestrova::test {
namespace {

// "48000HZ" -> "48000".
QString leadingNumberText(const QString& text)
{
    // Only the leading run of digits counts, so a text that starts with anything else gives an
    // empty string. The loudness test compares the end of a filter with this result, and an empty
    // one there would leave a bare ",aresample=" to match.
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isDigit())
        ++n;
    return text.left(n);
}

using Fields = std::map<QString, QString>;

// Both maps must come from the same kind of record: at() throws for a name that `before` lacks.
// The names come out in the map's sorted order, so a result does not depend on the order in which
// a record visits its fields.
QStringList differences(const Fields& before, const Fields& after)
{
    QStringList out;
    for (const auto& [name, value] : after) {
        if (before.at(name) != value)
            out << name;
    }
    return out;
}

// The name of an audio filter whose entry opens `page`.
QString filterOfPage(int page)
{
    // Takes the first audio route that leads to the page, since several filters could share one; a
    // page without an audio route gives an empty string.
    for (const FilterRoute& route : filterRoutes()) {
        if (route.audio && route.page == page)
            return QString::fromLatin1(route.name);
    }
    return {};
}

// The page a loader row's control lies on.
int pageOf(const FilterLoaderRow& row)
{
    // The names are compared by their characters, because the two tables hold separate literals
    // whose addresses need not be equal. A control that is not on the audio form gives -1.
    for (const AudioControlRow& c : audioFormRows()) {
        if (QLatin1String(c.name) == QLatin1String(row.control))
            return c.page;
    }
    return -1;
}

// The stream description the tests select as the source. Its "5.1(side)" makes the channel
// position popups list six names, from "Front Left" to "Side Right".
const QString kSideLine =
    QStringLiteral("Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 5.1(side), s16, 4233 kb/s");

// Runs `filter` over a 1 s sine in the channel layout `layout` into `out`;
// the exit code.
int runAudioFilter(const QString& filter, const QString& out, const QString& layout = QStringLiteral("stereo"),
                   QString* log = nullptr)
{
    // The layout is part of the generated input, so the sine is already converted to it when the
    // filter under test receives it. The "-y" lets a loop write the same output name again, and
    // "-v error" keeps the log down to what explains a failure.
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=1,aformat=channel_layouts=") + layout,
                    QStringLiteral("-af"), filter, out},
                   log);
}

// Gives each test a fresh program state, a main window, fake dialogs and appearance, and a
// temporary folder. The helpers work on the global batch list and its selected index, so whichever
// item was added last is the one that open() and the window's controls act on until a test moves
// the index.
class AudioFiltersWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is reset before anything is installed, so nothing from an earlier test shows
        // through. The fakes go in before the main window is made, so that whatever it asks of
        // them while being built already comes from the fixture.
        resetProgramState();
        setAppearanceSourceForTesting(&appearance);
        setDialogsForTesting(&dialogs);
        BuildMediaFileTypes();
        ASSERT_TRUE(dir.isValid());
        MainWindow::instance();
    }
    // existing() hands back a window without creating one, so a test that never opened a window
    // just deletes null here. The windows go before the fakes are withdrawn, because the fakes are
    // members of this fixture and a window must not outlive the objects it may still ask.
    void TearDown() override
    {
        delete WindowAudioFilters::existing();
        delete WindowFilters::existing();
        delete WindowAudioSettings::existing();
        delete MainWindow::existing();
        setDialogsForTesting(nullptr);
        setAppearanceSourceForTesting(nullptr);
        resetProgramState();
    }

    // A selected item holding the entries.
    BatchItemPtr itemWith(const RecordArray<FilterObject>& entries)
    {
        // The item gets one general and one advanced record beside its filter entries. Each call
        // appends another item and selects it; earlier items stay in the list, which the test that
        // switches between items relies on.
        auto item = std::make_shared<BatchItem>();
        item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
        item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
        item->EncodeFilterObjects = entries;
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
        return item;
    }
    static std::shared_ptr<FilterObject> entryOf(const QString& type)
    {
        // Everything but the type keeps its default, so the numbers a test expects without setting
        // them are the record's defaults.
        auto f = std::make_shared<FilterObject>();
        f->filterType = type;
        return f;
    }
    // A selected item for a generated 1 s clip with the entry (null when
    // the clip could not be made).
    BatchItemPtr clipItemWith(const std::shared_ptr<FilterObject>& entry)
    {
        // Unlike itemWith(), this puts a real media file behind the item, which the tests that
        // build a whole command line use. Callers must check for null before they use the item.
        const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
        if (!makeFilterClip(clip))
            return nullptr;
        const BatchItemPtr item = addFilterItem(clip, dir.path(), 1.0, {entry});
        batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
        return item;
    }
    // Opens entry `index` of the selected item as a row click does.
    static void open(qint64 index)
    {
        // The entry is loaded first and its page shown afterwards. The leading space in the name
        // is part of what is passed and reappears in the window title, as in " Audio Merge". A
        // failed assertion here leaves only this helper, so the calling test carries on.
        const BatchItemPtr item = BatchItems.at(batchListView().SelectedBatchIndex);
        ASSERT_TRUE(LoadFilterSettings(selectedItem(), index));
        ShowFilterSettingsPage(QStringLiteral(" ") + item->EncodeFilterObjects[size_t(index)]->filterType);
    }
    static void selectAudioStream(const QString& description)
    {
        // Replaces the whole stream list with one selected row, so the description given here is
        // the one the filter window finds as the chosen source stream.
        PopupMenu* streams = WindowAudioSettings::instance().Convert_AudioStream;
        streams->deleteAllRows();
        streams->addRow(description);
        streams->setSelectedRowIndex(0);
    }

    // These are installed by address in SetUp, so they have to live until TearDown has withdrawn
    // them; as members they do.
    FixedAppearance appearance;
    FakeDialogs dialogs;
    QTemporaryDir dir;
};

// Follows one window object through creation, two pages, hiding and quitting. The window starts
// hidden at its own size of 480 by 394, and each page then sets the height its route gives.
TEST_F(AudioFiltersWindow, LivesAsOneWindowThatHidesAndLetsTheProgramQuit)
{
    EXPECT_FALSE(WindowAudioFilters::instance().isVisible());
    WindowAudioFilters& window = WindowAudioFilters::instance();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Audio Filters"));
    EXPECT_EQ(window.size(), QSize(480, 394));
    EXPECT_EQ(window.PagePanelAudioFilters->pageCount(), 16);
    EXPECT_EQ(window.PagePanelAudioFilters->selectedPanelIndex(), 0);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    // The two entries lead to different pages, 0 and 5, with different heights, so the second
    // open() has to switch the page, the size and the title of a window that is already visible.
    itemWith({entryOf(QStringLiteral("Audio Tempo")), entryOf(QStringLiteral("Audio Merge"))});
    open(0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(480, 200));
    EXPECT_EQ(window.PagePanelAudioFilters->selectedPanelIndex(), 0);
    open(1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(480, 400));
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" Audio Merge"));
    EXPECT_EQ(window.PagePanelAudioFilters->selectedPanelIndex(), 5);

    // Escape hides it (and is passed on); so does a close.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so both results can be read at once. The event
    // must come back not accepted, which is how Qt lets it travel on to others.
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(escape.isAccepted());
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
    // Closing must only hide the window: the same object still exists, so pointers and references
    // to it stay valid.
    EXPECT_EQ(WindowAudioFilters::existing(), &window);

    // Shown while the program quits, it does not hold the quit up.
    window.show();
    // A zero timer fires once the event loop runs, so the quit is asked for inside exec() and not
    // before it, where there would be no loop to end.
    QTimer::singleShot(0, [] { MainWindow::instance().quitProgram(); });
    // The guard ends with the test: left running, it would end the event
    // loops of the tests after this one.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    // If the visible window blocked the quit, exec() would never return. The guard then ends the
    // loop with code 1, which turns a hang into a failed comparison with 0.
    guard.start(patientMs(10000));
    EXPECT_EQ(QApplication::exec(), 0);
}

// Every page at its routed size: each control lies inside the window, no
// label text is wider than its box, and labels read against the page in
// both appearances.
TEST_F(AudioFiltersWindow, EveryPageFitsItsRoutedSizeAndReads)
{
    for (const bool dark : {false, true}) {
        appearance.dark = dark;
        // The window is thrown away and built again for each appearance, so its colours are taken
        // from the current setting from the start and not carried over from the light pass.
        delete WindowAudioFilters::existing();
        WindowAudioFilters& window = WindowAudioFilters::instance();
        // Keyed by page, so filters that share a page count once. The size of 16 checked below
        // agrees with the page count in the window's first test and shows that each page can be
        // reached by a route.
        std::map<int, int> heights;
        for (const FilterRoute& route : filterRoutes()) {
            if (route.audio)
                heights[route.page] = route.height;
        }
        ASSERT_EQ(heights.size(), 16u);
        for (const auto& [page, height] : heights) {
            SCOPED_TRACE(filterOfPage(page).toStdString() + (dark ? " dark" : " light"));
            ShowFilterSettingsPage(QStringLiteral(" ") + filterOfPage(page));
            ASSERT_EQ(window.PagePanelAudioFilters->selectedPanelIndex(), page);
            // The picture is measured in device pixels, so comparing its height with the routed
            // height presumes a scale factor of 1.
            const QImage shot = window.grab().toImage();
            ASSERT_EQ(shot.height(), height);
            const QRect inside = window.rect();
            for (const AudioControlRow& row : audioFormRows()) {
                if (row.page != page)
                    continue;
                QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(row.name));
                ASSERT_TRUE(control) << row.name;
                if (row.subPage > 0)
                    continue; // the merge page's second inner page, not shown
                const QRect box(control->mapTo(&window, QPoint(0, 0)), control->size());
                EXPECT_TRUE(inside.contains(box)) << row.name;
                if (auto* label = qobject_cast<QLabel*>(control)) {
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << row.name;
                    const QColor text = label->palette().color(label->foregroundRole());
                    // The background is sampled one pixel inside the label's top left corner, and
                    // the text colour comes from the palette, not the picture. Lightness runs from
                    // 0 to 255: black on white differs by 255, while a grey of 100 on one of 180
                    // differs by 80 and fails.
                    const QColor back = shot.pixelColor(box.topLeft() + QPoint(1, 1));
                    EXPECT_GT(std::abs(text.lightness() - back.lightness()), 90) << row.name;
                }
            }
        }
        window.hide();
    }
}

// An entry of distinct values: every row shows it by its kind and the entry
// stays as it was; then each control changed once outside loading writes its
// own property only.
TEST_F(AudioFiltersWindow, LoaderRoundTripsEveryAudioRow)
{
    auto entry = entryOf(QStringLiteral("Audio Tempo"));
    const BatchItemPtr item = itemWith({entry});
    // Two streams make three rows in each merge popup, "Disable" and one for each stream. The
    // count of 3 used for the merge rows below depends on this.
    item->AudioStreams = QStringLiteral("Stream #0:1: Audio: one\r\nStream #0:2: Audio: two\r\n");
    item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    selectAudioStream(kSideLine); // six source channels in the position popups
    WindowAudioFilters& window = WindowAudioFilters::instance();

    const auto rows = audioFilterLoaderRows();
    // Counts the rows so that neighbouring rows get different values; a control filled from its
    // neighbour's property then tends to show up as a wrong value.
    int n = 0;
    std::map<const FilterLoaderRow*, QString> shown;
    for (const FilterLoaderRow& row : rows) {
        ++n;
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(row.control));
        ASSERT_TRUE(control) << row.control;
        switch (row.kind) {
        case LoadKind::Row:
        case LoadKind::MergeStream: {
            auto* popup = qobject_cast<PopupMenu*>(control);
            // The merge popups are filled during the load, so their row count cannot be read from
            // the control yet and is given as 3. The lower bound of 2 keeps the modulus below from
            // being zero for a popup with fewer rows.
            const int count = row.kind == LoadKind::MergeStream ? 3 : std::max(2, popup->rowCount());
            // Gives a row from 1 to count - 1, so never row 0, which an unloaded popup could show
            // by chance. With 3 rows and n = 5 it is 1 + 5 % 2 = 2.
            const qint64 value = 1 + n % (count - 1);
            (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = value;
            shown[&row] = QString::number(value);
            break;
        }
        case LoadKind::Slider: {
            auto* slider = qobject_cast<HudSliderBase*>(control);
            // Gives a value strictly between the slider's ends, so clamping cannot produce it by
            // accident. For a range of 0 to 100 and n = 7 it is 0 + 1 + 7 % 99 = 8. The range must
            // span at least 2, or the modulus would be zero.
            const qint64 value = slider->Minimum() + 1 + n % (slider->Maximum() - slider->Minimum() - 1);
            (*entry).**std::get_if<qint64 FilterObject::*>(&row.property) = value - row.offset;
            // The slider shows the stored number plus the row's offset, so the entry got the value
            // less the offset above. With an offset of 3, a slider at 8 stands for a stored 5.
            shown[&row] = QString::number(value);
            break;
        }
        case LoadKind::Check: {
            // Flipping the default, rather than setting true, makes sure the box has to change
            // whichever way it starts.
            bool& b = (*entry).**std::get_if<bool FilterObject::*>(&row.property);
            b = !b;
            shown[&row] = b ? QStringLiteral("true") : QStringLiteral("false");
            break;
        }
        case LoadKind::Text:
        case LoadKind::ComboText:
            (*entry).**std::get_if<QString FilterObject::*>(&row.property) = QStringLiteral("t%1 ").arg(n);
            // The space at the end is deliberate input: the control has to show the text
            // untrimmed.
            shown[&row] = QStringLiteral("t%1 ").arg(n);
            break;
        case LoadKind::ComboNumber:
            (*entry).**std::get_if<double FilterObject::*>(&row.property) = n + 0.25;
            // A quarter is exact in binary, so the number prints without rounding noise: n = 12
            // gives "12.25".
            shown[&row] = QString::number(n + 0.25);
            break;
        case LoadKind::FileName:
            (*entry).*row.file = makeFile(dir.filePath(QStringLiteral("in %1.wav").arg(n)));
            // The entry holds a full path, but the control is expected to show the file name
            // alone.
            shown[&row] = QStringLiteral("in %1.wav").arg(n);
            break;
        case LoadKind::RowByText:
        case LoadKind::NumberText:
        case LoadKind::Colour:
        case LoadKind::FilePath:
        case LoadKind::FixedRow:
            break; // the video window's kinds: the field is left as it is
        }
    }
    // Taken after the values are set and before the load. Filling the controls sets off their
    // change handlers, and the empty difference below proves that none of them wrote back into the
    // entry while LoadingSettings was up.
    const Fields before = fieldsOf(*entry);
    ASSERT_TRUE(LoadFilterSettings(selectedItem(), 0));
    EXPECT_FALSE(LoadingSettings);
    EXPECT_EQ(differences(before, fieldsOf(*entry)), QStringList{});

    // Reads a control by its class, in the same forms that `shown` was filled with. The last line
    // takes whatever is left to be a line edit, so a new kind of control needs a branch of its own
    // before it.
    const auto showing = [&](const FilterLoaderRow& row) -> QString {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(row.control));
        if (auto* popup = qobject_cast<PopupMenu*>(control))
            return QString::number(popup->selectedRowIndex());
        if (auto* slider = qobject_cast<HudSliderBase*>(control))
            return QString::number(slider->value());
        if (auto* box = qobject_cast<CheckBox*>(control))
            return box->value() ? QStringLiteral("true") : QStringLiteral("false");
        if (auto* combo = qobject_cast<ComboBox*>(control))
            return combo->text();
        return qobject_cast<QLineEdit*>(control)->text();
    };
    for (const FilterLoaderRow& row : rows)
        EXPECT_EQ(showing(row), shown[&row]) << row.control;

    // Outside loading each control writes its own property (a merge stream
    // also its text; a fixed bs2b profile moves both of its sliders; a
    // layout refills the positions).
    const std::map<QString, QStringList> alsoWritten = {
        {QStringLiteral("Convert_Filterbs2bProfile"), {QStringLiteral("bs2bFcut"), QStringLiteral("bs2bFeed")}},
        {QStringLiteral("Convert_FilterChannelMapLayout"),
         {QStringLiteral("ChannelMappingBL"), QStringLiteral("ChannelMappingBR"), QStringLiteral("ChannelMappingFC"),
          QStringLiteral("ChannelMappingFL"), QStringLiteral("ChannelMappingFR"), QStringLiteral("ChannelMappingMC"),
          QStringLiteral("ChannelMappingML"), QStringLiteral("ChannelMappingMR")}},
    };
    for (const FilterLoaderRow& row : rows) {
        if (row.kind == LoadKind::FileName)
            continue; // set by the file buttons (see the merge test)
        SCOPED_TRACE(row.control);
        // The entry's type and the visible page must agree with the control, because a change made
        // on a page that does not belong to the current entry is not stored. All the rows can
        // therefore share the one entry.
        entry->filterType = filterOfPage(pageOf(row));
        window.PagePanelAudioFilters->setSelectedPanelIndex(pageOf(row));
        // Taken after the type was changed, so that the change of type is not counted as something
        // the control wrote.
        const Fields was = fieldsOf(*entry);
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(row.control));
        if (auto* popup = qobject_cast<PopupMenu*>(control))
            popup->setSelectedRowIndex(popup->selectedRowIndex() == 0 ? 1 : 0);
        else if (auto* slider = qobject_cast<HudSliderBase*>(control))
            slider->setValue(slider->value() == slider->Minimum() ? slider->Maximum() : slider->Minimum());
        else if (auto* box = qobject_cast<CheckBox*>(control))
            box->setValue(!box->value());
        else if (auto* combo = qobject_cast<ComboBox*>(control))
            combo->setText(QStringLiteral("2.5"));
        else
            qobject_cast<TextField*>(control)->setText(QStringLiteral("75"));
        // Each branch above picks a value the control does not already show, so there is a change
        // to store: a popup on row 2 goes to row 0, and a slider goes to its lower end unless it
        // is there already.
        QStringList changed = differences(was, fieldsOf(*entry));
        QString name = QString::fromLatin1(row.control);
        QStringList expected = alsoWritten.count(name) ? alsoWritten.at(name) : QStringList{};
        const auto* prop = &row.property;
        // Finds the name of the row's own property by address: the row holds a pointer to member,
        // and the visited field that lies at the same place in the entry is the one it means.
        entry->visitFields([&](const char* field, const auto& value) {
            using T = std::remove_cvref_t<decltype(value)>;
            // The compile-time test is needed because std::get_if does not compile for a type that
            // the variant does not hold, and the entry also has fields of other types, such as
            // files.
            if constexpr (
                std::is_same_v<
                    T, qint64> || std::is_same_v<T, bool> || std::is_same_v<T, QString> || std::is_same_v<T, double>) {
                if (auto p = std::get_if<T FilterObject::*>(prop); p && &((*entry).**p) == &value)
                    expected << QLatin1String(field);
            }
        });
        // The last character of the control's name is the number of the input, so
        // "Convert_FilterAMerge3" is also expected to write "AmergeStr3".
        if (row.kind == LoadKind::MergeStream)
            expected << QStringLiteral("AmergeStr") + name.right(1);
        expected.removeDuplicates();
        // A field from the extra list may keep its value when the refill arrives at the same
        // number. It is then dropped from the expectation, while any field outside the list that
        // changed still fails the comparison.
        for (const QString& also : alsoWritten.count(name) ? alsoWritten.at(name) : QStringList{}) {
            if (!changed.contains(also))
                expected.removeAll(also); // a refill that picked the row it had
        }
        // Both lists are sorted because the expected names are gathered from several places in no
        // common order.
        expected.sort();
        changed.sort();
        EXPECT_EQ(changed, expected);
    }
}

// Goes through the inputs for which a load returns false, and then the one for which it throws. In
// both cases the loading flag has to end up lowered, because changes to the controls are not
// stored while it is raised.
TEST_F(AudioFiltersWindow, LoaderRefusesWhatItCannotLoad)
{
    // An empty chain, an index past it, or no listed item: False, nothing
    // changed, no window.
    itemWith({});
    // A marker value that none of the refused loads would set, so finding 5 again at the end shows
    // that the index was left alone.
    filterSelection().CurrentFilterIndex = 5;
    EXPECT_FALSE(LoadFilterSettings(selectedItem(), 0));
    itemWith({entryOf(QStringLiteral("Earwax"))});
    EXPECT_FALSE(LoadFilterSettings(selectedItem(), 1));
    EXPECT_FALSE(LoadFilterSettings(selectedItem(), -1));
    // No item, or one taken out of the list with its entry.
    EXPECT_FALSE(LoadFilterSettings(nullptr, 0));
    // The shared pointer keeps the item and its entry alive after the removal. The load must
    // therefore be refused because the item is no longer listed, not because the entry is gone.
    const BatchItemPtr removed = itemWith({entryOf(QStringLiteral("Earwax"))});
    BatchItems.removeAt(BatchItems.indexOf(removed));
    EXPECT_FALSE(LoadFilterSettings(removed, 0));
    EXPECT_EQ(filterSelection().CurrentFilterIndex, 5);
    EXPECT_FALSE(LoadingSettings);
    // existing() does not create anything, so null here means that no refused load brought up
    // either filter window.
    EXPECT_EQ(WindowAudioFilters::existing(), nullptr);
    EXPECT_EQ(WindowFilters::existing(), nullptr);

    // A null entry ends the load with LoadingSettings lowered.
    itemWith({nullptr});
    EXPECT_THROW(LoadFilterSettings(selectedItem(), 0), NilObjectException);
    EXPECT_FALSE(LoadingSettings);
}

// Follows the loudness settings from the record's defaults through the sliders and check boxes to
// the filter text, and then has ffmpeg run that text.
TEST_F(AudioFiltersWindow, LoudnessNormalizationShowsTheFilterNumbersAndRuns)
{
    SKIP_WITHOUT_FFMPEG();
    auto entry = entryOf(QStringLiteral("Loudness Normalization"));
    const BatchItemPtr item = clipItemWith(entry);
    ASSERT_TRUE(item);
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    EXPECT_EQ(window.Convert_FilterLoudNormI->valueText(), QStringLiteral("-16"));
    EXPECT_EQ(window.Convert_FilterLoudNormLRA->valueText(), QStringLiteral("11"));
    EXPECT_EQ(window.Convert_FilterLoudNormTP->valueText(), QStringLiteral("-1.5"));
    // This slider belongs to another page. A load fills the controls of every page and not just
    // the one being shown, so it can be read here as well.
    EXPECT_EQ(window.Convert_FilteraexciterDrive->valueText(), QStringLiteral("8.5"));
    // Each click flips a default: linear goes from on to off and dual mono from off to on, which
    // appear in the filter below as linear=0 and dual_mono=1.
    window.Convert_FilterLoudnormLinear->click();
    window.Convert_FilterLoudnormDualMono->click();
    EXPECT_FALSE(entry->LoudNormLinear);
    EXPECT_TRUE(entry->LoudNormDualMono);
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(batchListView().SelectedBatchIndex)));
    const QString filter = optionValue(item->plan.encodeLine, QStringLiteral("-af"));
    // Taken back from loudnorm's 192 kHz to the source's rate.
    EXPECT_TRUE(filter.startsWith(QLatin1String("loudnorm=I=-16:TP=-1.5:LRA=11:linear=0:dual_mono=1,")))
        << filter.toStdString();
    EXPECT_TRUE(filter.endsWith(QLatin1String(",aresample=") + leadingNumberText(item->AudioSampleRate)))
        << filter.toStdString() << " " << item->AudioSampleRate.toStdString();
    QString log;
    // The sine is made mono here instead of the helper's usual stereo, since dual_mono concerns
    // mono input.
    EXPECT_EQ(runAudioFilter(filter, dir.filePath(QStringLiteral("loud.wav")), QStringLiteral("mono"), &log), 0)
        << log.toStdString();
}

TEST_F(AudioFiltersWindow, TypedDelaysReachTheDelayFilter)
{
    SKIP_WITHOUT_FFMPEG();
    auto entry = entryOf(QStringLiteral("Audio Delay"));
    const BatchItemPtr item = clipItemWith(entry);
    ASSERT_TRUE(item);
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    // Sends the keys one by one as a keyboard would, so each character passes through the field's
    // change handling. The cast to Qt::Key holds for digits because Qt gives those keys their
    // character codes.
    const auto type = [](QWidget* field, const QString& keys) {
        for (const QChar key : keys) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key(key.unicode()), Qt::NoModifier, QString(key));
            QApplication::sendEvent(field, &press);
        }
    };
    type(window.Convert_FilterAdelayCh1, QStringLiteral("25"));
    EXPECT_EQ(entry->ADelayCh1, QStringLiteral("25"));
    // The cursor still stands behind "25", so this key extends the text to "250" and does not
    // replace it.
    type(window.Convert_FilterAdelayCh1, QStringLiteral("0"));
    type(window.Convert_FilterAdelayCh3, QStringLiteral("100"));
    window.Convert_FilterAdelayAll->click();
    EXPECT_EQ(entry->ADelayCh1, QStringLiteral("250"));
    EXPECT_EQ(entry->ADelayCh3, QStringLiteral("100"));
    EXPECT_EQ(entry->ADelayCh2, QString());
    EXPECT_TRUE(entry->ADelayAll);
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(batchListView().SelectedBatchIndex)));
    const QString filter = optionValue(item->plan.encodeLine, QStringLiteral("-af"));
    EXPECT_EQ(filter, QStringLiteral("adelay=250|100:all=1"));
    const QString out = dir.filePath(QStringLiteral("delayed.wav"));
    ASSERT_EQ(runAudioFilter(filter, out), 0);
    // The sine lasts 1 s and the longest delay is 250 ms, so the output has to last 1.25 s.
    EXPECT_EQ(probe(out).value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString(),
              QStringLiteral("1.250000"));

    // A delay that smuggles in a filter writing a file is refused or taken
    // as text: no file appears.
    const QString pwn = dir.filePath(QStringLiteral("pwn.txt"));
    window.Convert_FilterAdelayCh1->setText(QStringLiteral("100,ametadata=mode=print:file=") + pwn);
    EXPECT_EQ(entry->ADelayCh1, QStringLiteral("100,ametadata=mode=print:file=") + pwn);
    // The builder may refuse the text by returning false or by throwing, or may accept it as plain
    // text. All three are fine here; the line is run only if it was built, its exit code does not
    // matter, and the absence of the file decides.
    bool built = false;
    try {
        built = BuildFFmpegCommandLine(BatchItems.at(batchListView().SelectedBatchIndex));
    } catch (const std::exception&) {
    }
    if (built)
        runLine(item->plan.encodeLine);
    EXPECT_FALSE(QFile::exists(pwn));
}

// First tells choosing a profile apart from loading one, and then pushes sliders to their ends and
// lets ffmpeg judge the resulting filters.
TEST_F(AudioFiltersWindow, Bs2bProfilesAndTheMendedEndsRun)
{
    SKIP_WITHOUT_FFMPEG();
    auto entry = entryOf(QStringLiteral("Bauer stereo to binaural"));
    const BatchItemPtr item = itemWith({entry});
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    // A choice outside loading writes the profile's numbers into the entry: row 1 brings 700 and
    // 60.
    window.Convert_Filterbs2bProfile->setSelectedRowIndex(1);
    EXPECT_EQ(entry->bs2bFcut, 700);
    EXPECT_EQ(entry->bs2bFeed, 60);
    EXPECT_EQ(entry->bs2bProfile, 1);
    CommandLineBuild build(item);
    // Runs this filter's own builder on an empty context, so the chain holds nothing but its text
    // and the item needs no media file.
    AudioFilterContext context{build, *item, {}, {}};
    audioFilterKindFor(entry->filterType)(context, *entry);
    EXPECT_EQ(context.chainText(), QStringLiteral("bs2b=profile=cmoy"));
    EXPECT_EQ(runAudioFilter(context.chainText(), dir.filePath(QStringLiteral("cmoy.wav"))), 0);

    // Loading the profile with numbers of its own shows those numbers.
    entry->bs2bFcut = 400;
    entry->bs2bFeed = 30;
    const Fields before = fieldsOf(*entry);
    // The same row 1 that wrote 700 and 60 when chosen must leave 400 and 30 alone when it is
    // merely loaded. Otherwise opening an entry would overwrite the numbers the user had set.
    open(0);
    EXPECT_EQ(window.Convert_Filterbs2bProfile->selectedRowIndex(), 1);
    EXPECT_EQ(window.Convert_Filterbs2bFcut->value(), 400);
    EXPECT_EQ(window.Convert_Filterbs2bFeed->value(), 30);
    EXPECT_EQ(differences(before, fieldsOf(*entry)), QStringList{});

    // Each slider's end that ffmpeg takes.
    const auto sliderOf = [&](auto member) { return static_cast<HudSliderBase*>(window.*member); };
    // Each row pushes a slider to or past an end and names the number the entry must hold
    // afterwards. The stored number is the limit, not the pushed one: 99999 on the bs2b cut-off
    // slider is stored as 2000, and 99 on the phase shift as 24.
    const struct {
        const char* filter;
        HudSliderBase* slider;
        qint64 pushedTo;
        qint64 FilterObject::*field;
        qint64 stored;
    } ends[] = {
        {"Audio Tempo", sliderOf(&WindowAudioFilters::Convert_FilterATempo), 0, &FilterObject::Atempo, 50},
        {"Exciter", sliderOf(&WindowAudioFilters::Convert_FilteraexciterDrive), 0, &FilterObject::aExciterDrive, 1},
        {"Exciter", sliderOf(&WindowAudioFilters::Convert_FilteraexciterCeil), 0, &FilterObject::aExciterCeil, 1000},
        {"Resample", sliderOf(&WindowAudioFilters::Convert_FilterAResamplePhaseShift), 99,
         &FilterObject::AResamplePhaseShift, 24},
        {"Bauer stereo to binaural", sliderOf(&WindowAudioFilters::Convert_Filterbs2bFcut), 99999,
         &FilterObject::bs2bFcut, 2000},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.filter);
        auto record = entryOf(QString::fromLatin1(end.filter));
        if (record->filterType == QLatin1String("Bauer stereo to binaural"))
            record->bs2bProfile = 3;
        if (record->filterType == QLatin1String("Resample"))
            record->AResampleDitherScale = 100, record->AResampleFilterScale = 32, record->AResampleCutoff = 97;
        // Replaces the item's chain with this one record, so index 0 is the entry under test in
        // every round and nothing carries over from the round before.
        item->EncodeFilterObjects = {record};
        open(0);
        // Done after the load, so the change counts as the user's and is stored in the record.
        end.slider->setValue(end.pushedTo);
        EXPECT_EQ((*record).*end.field, end.stored);
        CommandLineBuild build(item);
        AudioFilterContext c{build, *item, {}, {}};
        audioFilterKindFor(record->filterType)(c, *record);
        QString log;
        EXPECT_EQ(
            runAudioFilter(c.chainText(), dir.filePath(QStringLiteral("end.wav")), QStringLiteral("stereo"), &log), 0)
            << c.chainText().toStdString() << "\n"
            << log.toStdString();
    }
}

// Checks the position popups against the source's channels, the filter text against the output
// layout, and the visible labels for every row of the layout list.
TEST_F(AudioFiltersWindow, ChannelMapListsTheChosenStreamsChannels)
{
    SKIP_WITHOUT_FFMPEG();
    auto entry = entryOf(QStringLiteral("Channel Mapping"));
    const BatchItemPtr item = itemWith({entry});
    selectAudioStream(kSideLine);
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    const QStringList side = {"Front Left", "Front Right", "Front Center", "Center Sub", "Side Left", "Side Right"};
    // All the popups list the source's channels in stream order, so a row's index is also the
    // channel number that goes into the filter.
    for (PopupMenuAdv* popup : window.positionPopups()) {
        QStringList rows;
        for (int i = 0; i < popup->rowCount(); ++i)
            rows << popup->rowText(i);
        EXPECT_EQ(rows, side);
    }
    window.Convert_FilterChannelMapLayout->setSelectedRowIndex(1); // "Stereo"
    EXPECT_EQ(entry->ChannelMappingLayout, 1);
    EXPECT_EQ(entry->ChannelMappingFL, 0);
    EXPECT_EQ(entry->ChannelMappingFR, 1);
    // Positions that the stereo layout does not use fall back to 0. They do not reach the filter,
    // which names two channels, "0|1".
    for (qint64 other : {entry->ChannelMappingFC, entry->ChannelMappingML, entry->ChannelMappingMC,
                         entry->ChannelMappingMR, entry->ChannelMappingBL, entry->ChannelMappingBR})
        EXPECT_EQ(other, 0);
    CommandLineBuild build(item);
    AudioFilterContext context{build, *item, {}, {}};
    audioFilterKindFor(entry->filterType)(context, *entry);
    EXPECT_EQ(context.chainText(), QStringLiteral("channelmap=0|1:stereo"));
    const QString out = dir.filePath(QStringLiteral("mapped.flac"));
    EXPECT_EQ(runAudioFilter(context.chainText(), out, QStringLiteral("5.1(side)")), 0);
    // The input had six channels, so a stereo output shows that the map really picked two of them.
    EXPECT_EQ(streamsOf(out).at(0).toObject().value(QStringLiteral("channel_layout")).toString(),
              QStringLiteral("stereo"));

    // Each output layout shows its positions, named as the layout names them.
    const char* const layouts[24] = {
        "FC=Mono",
        "FL=Front Left FR=Front Right",
        "FL=Front Left FC=Center Sub FR=Front Right",
        "FL=Front Left FC=Front Center FR=Front Right",
        "FL=Front Left FR=Front Right MC=Back Center",
        "FL=Front Left FC=Front Center FR=Front Right MC=Back Center",
        "FL=Front Left FR=Front Right ML=Back Left MR=Back Right",
        "FL=Front Left FR=Front Right ML=Side Left MR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right MC=Sub Center",
        "FL=Front Left FC=Front Center FR=Front Right ML=Back Left MR=Back Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right MC=Center Sub BL=Back Center",
        "FL=Front Left FC=Front Center FR=Front Right ML=Back Left MC=Center Sub MR=Back Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MC=Center Sub MR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MC=Back Center MR=Side Right",
        "FL=Front Left FC=Front Left Center FR=Front Right ML=Side Left MC=Front Right Center MR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MC=Center Sub MR=Side Right BL=Back Center",
        "FL=Front Left FC=Sub Center FR=Front Right ML=Front Center Left MR=Front Center Right BL=Side Left "
        "BR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MR=Side Right BL=Back Left BR=Back Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Front Center Left MR=Front Center Right BL=Side Left "
        "BR=Side Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Side Left MC=Sub Center MR=Side Right BL=Back Left "
        "BR=Back Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Front Left Center MC=Sub Center MR=Front Right Center "
        "BL=Back Left BR=Back Right",
        "FL=Front Left FC=Front Center FR=Front Right ML=Front Left Center MC=Sub Center MR=Front Right Center "
        "BL=Side Left BR=Side Right",
        "FL=Front Left FR=Front Right",
    };
    // Must stay in the order of positionLabels() and positionPopups(), because the same index is
    // used for all three.
    const char* const positions[] = {"FL", "FC", "FR", "ML", "MC", "MR", "BL", "BR"};
    for (int row = 0; row < 24; ++row) {
        window.Convert_FilterChannelMapLayout->setSelectedRowIndex(row);
        QStringList seen;
        for (int i = 0; i < 8; ++i) {
            // A label and its popup must appear and vanish together. isVisibleTo() asks whether
            // the control would show if the window did, so a hidden page would make it false; the
            // page opened above has to be the current one.
            EXPECT_EQ(window.positionLabels()[size_t(i)]->isVisibleTo(&window),
                      window.positionPopups()[size_t(i)]->isVisibleTo(&window));
            if (window.positionLabels()[size_t(i)]->isVisibleTo(&window))
                seen << QLatin1String(positions[i]) + QLatin1Char('=') + window.positionLabels()[size_t(i)]->text();
        }
        EXPECT_EQ(seen.join(QLatin1Char(' ')), QLatin1String(layouts[row])) << "row " << row;
    }

    // Layouts ffmpeg names that the list of layouts above leaves out.
    EXPECT_EQ(
        audio_channels::sourceChannelNames(QStringLiteral("Stream #0:0: Audio: pcm, 48000 Hz, hexagonal, s16")).size(),
        6);
    EXPECT_EQ(audio_channels::sourceChannelNames(QStringLiteral("Audio: flac, 48000 Hz, 6.1(back), s32")),
              (QStringList{"Front Left", "Front Right", "Front Center", "Center Sub", "Back Left", "Back Right",
                           "Back Center"}));
    // With no layout name in the description, the channel count alone decides how many names are
    // listed.
    EXPECT_EQ(audio_channels::sourceChannelNames(QStringLiteral("Audio: pcm, 48000 Hz, 10 channels, s16")).size(), 10);
}

// Covers both sources of a merge: streams the item already has, chosen on the first inner page,
// and files chosen through dialogs on the second.
TEST_F(AudioFiltersWindow, MergeListsTheItemsStreamsAndTheChosenFiles)
{
    SKIP_WITHOUT_FFMPEG();
    // A clip with two mono streams, described as ffmpeg prints them.
    const QString clip = dir.filePath(QStringLiteral("two.mkv"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v",
                       "error",
                       "-y",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc=size=160x120:rate=25:duration=1",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:duration=1:sample_rate=44100",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=660:duration=1:sample_rate=44100",
                       "-map",
                       "0",
                       "-map",
                       "1",
                       "-map",
                       "2",
                       "-c:v",
                       "libx264",
                       "-preset",
                       "ultrafast",
                       "-c:a",
                       "pcm_s16le",
                       clip}),
              0);
    QString description;
    // Without an output file ffmpeg prints the streams and ends with an error code, so the exit
    // code is left unchecked and only the printed text is used.
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), clip}, &description);
    QStringList audioLines;
    for (const QString& line : description.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Audio:")))
            audioLines << GetStreamText(line);
    }
    ASSERT_EQ(audioLines.size(), 2);
    auto entry = entryOf(QStringLiteral("Audio Merge"));
    const BatchItemPtr item = addFilterItem(clip, dir.path(), 1.0, {entry});
    // The item's stream list has CR LF after every line, the last one included. The external
    // file's probe text further down has LF alone, and the popups have to cope with both.
    item->AudioStreams = audioLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    // Row 0 is "Disable", so the first stream is row 1. The stored numbers below are therefore one
    // higher than the stream's place in the list.
    for (PopupMenuAdv* popup : window.mergePopups()) {
        ASSERT_EQ(popup->rowCount(), 3);
        EXPECT_EQ(popup->rowText(0), QStringLiteral("Disable"));
        EXPECT_EQ(popup->rowText(1), audioLines[0]);
        EXPECT_EQ(popup->rowText(2), audioLines[1]);
    }
    window.Convert_FilterAMerge0->setSelectedRowIndex(1);
    window.Convert_FilterAMerge1->setSelectedRowIndex(2);
    EXPECT_EQ(entry->AMerge0, 1);
    EXPECT_EQ(entry->AMerge1, 2);
    EXPECT_EQ(entry->AmergeStr0, audioLines[0]);
    EXPECT_EQ(entry->AmergeStr1, audioLines[1]);
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(batchListView().SelectedBatchIndex)));
    QString log;
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.toStdString();
    int channels = 0;
    for (const auto& stream : streamsOf(item->outputFile->path())) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            channels = stream.toObject().value(QStringLiteral("channels")).toInt();
    }
    // Two mono streams merged give one stream of two channels. One stream copied by itself would
    // leave 1.
    EXPECT_EQ(channels, 2);

    // An external file's audio streams from its own LF-only probe output.
    const QString wavs = dir.filePath(QStringLiteral("pair.mkv"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1:sample_rate=44100", "-f", "lavfi",
                       "-i", "sine=duration=1:sample_rate=44100", "-map", "0", "-map", "1", "-c:a", "pcm_s16le", wavs}),
              0);
    auto external = std::make_shared<AudioObject>();
    // With an external file on the audio record, the popups have to list that file's streams in
    // place of the item's own.
    external->ExternalFile = makeFile(wavs);
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), wavs},
            &external->AudioExternalFileFFmpegOutput);
    // Makes sure the probe text really has no CR, since otherwise the check of the rows would not
    // exercise LF-only input.
    ASSERT_FALSE(external->AudioExternalFileFFmpegOutput.contains(QLatin1Char('\r')));
    // Kept so that the item's own audio records can be put back before the last command line is
    // built.
    const RecordArray<AudioObject> sourceStreams = item->EncodeAudioStreamsObjects;
    item->EncodeAudioStreamsObjects = {external};
    open(0);
    QStringList rows;
    for (int i = 0; i < window.Convert_FilterAMerge0->rowCount(); ++i)
        rows << window.Convert_FilterAMerge0->rowText(i);
    EXPECT_EQ(rows,
              (QStringList{"Disable", "Stream #0:0: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s (default)",
                           "Stream #0:1: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s"}));

    // Layout "7" names seven inputs and leaves the eighth out.
    window.Convert_FilterAMergeLayout->setSelectedRowIndex(6);
    QStringList labels;
    for (Label* label : window.mergeLabels())
        labels << label->text();
    EXPECT_EQ(labels.mid(0, 7), (QStringList{"FL", "FR", "FC", "BL", "BR", "SL", "SR"}));
    for (int k = 0; k < 7; ++k)
        EXPECT_TRUE(window.mergePopups()[size_t(k)]->isEnabled()) << k;
    // The layout needs seven inputs, so the popups 0 to 6 stay enabled and the eighth is switched
    // off.
    EXPECT_FALSE(window.Convert_FilterAMerge7->isEnabled());
    EXPECT_EQ(entry->AmergeLayOut, 6);

    // A chosen file for "Set Audio 4"; the next chooser starts there.
    const QString chosen = dir.filePath(QStringLiteral("a b.wav"));
    // The fake chooser answers with this list, and an empty list stands for a cancelled dialog.
    // The path needs no file behind it at this point, as it is only stored and displayed.
    dialogs.chosenFiles = {chosen};
    window.Convert_FilterAMergeMode->setSelectedRowIndex(1);
    EXPECT_EQ(window.PagePanelAMerge->selectedPanelIndex(), 1);
    EXPECT_FALSE(window.Convert_FilterAMergeExtAudio3->isEnabled()); // "Stereo" uses two files
    // Button 3 is usable only while the layout calls for at least four files, so a larger layout
    // has to be chosen before the click.
    window.Convert_FilterAMergeLayout2->setSelectedRowIndex(7);
    EXPECT_TRUE(window.Convert_FilterAMergeExtAudio3->isEnabled());
    window.Convert_FilterAMergeExtAudio3->click();
    ASSERT_TRUE(entry->AMergeExtFile3);
    EXPECT_EQ(entry->AMergeExtFile3->path(), chosen);
    EXPECT_EQ(window.Convert_FilterAMergeExtAudioDisplay3->text(), QStringLiteral("a b.wav"));
    dialogs.chosenFiles.clear();
    window.Convert_FilterAMergeExtAudio0->click(); // cancelled
    // Index 1 is the second chooser that was opened, the one cancelled above. It starts at the
    // file picked in the first, although another button opened it, and cancelling leaves that
    // button's own file unset.
    EXPECT_EQ(dialogs.chooserStarts.value(1), chosen);
    EXPECT_EQ(dialogs.chooserTitles.value(1), QStringLiteral("Select audio file"));
    EXPECT_EQ(dialogs.chooserTitles.value(0), QStringLiteral("Select Audio file"));
    EXPECT_FALSE(entry->AMergeExtFile0);

    // Files named to break the filter graph or to pass for an option merge.
    window.Convert_FilterAMergeLayout2->setSelectedRowIndex(0);
    item->EncodeAudioStreamsObjects = sourceStreams;
    for (const auto& [button, name] : {std::pair{window.Convert_FilterAMergeExtAudio0, "it's [a],b;c.wav"},
                                       std::pair{window.Convert_FilterAMergeExtAudio1, "-x.wav"}}) {
        const QString file = dir.filePath(QString::fromUtf8(name));
        // The files have to exist this time, because the finished command line reads them.
        ASSERT_TRUE(makeTone(file, 440));
        dialogs.chosenFiles = {file};
        button->click();
    }
    ASSERT_TRUE(entry->AMergeExtFile1);
    EXPECT_EQ(window.Convert_FilterAMergeExtAudioDisplay1->text(), QStringLiteral("-x.wav"));
    EXPECT_EQ(entry->AmergeMode, 1);
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(batchListView().SelectedBatchIndex)));
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << item->plan.encodeLine.toStdString() << "\n"
                                                       << log.toStdString();

    // A file-less entry loaded after it shows no file name.
    item->EncodeFilterObjects.push_back(entryOf(QStringLiteral("Audio Merge")));
    // The new entry has no files, so the name shown for the previous entry has to be cleared by
    // the load and not just left in place.
    open(1);
    EXPECT_EQ(window.Convert_FilterAMergeExtAudioDisplay3->text(), QString());
}

// The window outlives the entry it was opened for, so this checks that it hides when the selection
// moves on, and that a control changed while it is still up cannot write into an entry of another
// kind.
TEST_F(AudioFiltersWindow, FollowsTheSelectedItemsEntries)
{
    auto delay = entryOf(QStringLiteral("Audio Delay"));
    const BatchItemPtr first = itemWith({delay});
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    ASSERT_TRUE(window.isVisible());

    // Another item whose first entry is a video filter: its reload hides
    // the window.
    const BatchItemPtr second = itemWith({entryOf(QStringLiteral("Scale")), entryOf(QStringLiteral("Earwax"))});
    // Only the load is called here, without showing a page, so hiding the window is the load's own
    // doing.
    ASSERT_TRUE(LoadFilterSettings(selectedItem(), 0));
    EXPECT_FALSE(window.isVisible());

    // An item without entries: a change stores nowhere.
    window.show();
    const BatchItemPtr third = itemWith({});
    // Snapshots of the two entries that a misdirected change could reach: the delay the window was
    // opened for and the second entry of the other item.
    const Fields before1 = fieldsOf(*delay);
    const Fields before2 = fieldsOf(*second->EncodeFilterObjects[1]);
    window.Convert_FilterAdelayCh2->setText(QStringLiteral("40"));
    // Points the selection at "Earwax" while the window still shows the delay page. The index is
    // valid, so only the mismatch between page and entry can stop the change from being stored.
    filterSelection().CurrentFilterIndex = 1;
    batchListView().SelectedBatchIndex = BatchItems.indexOf(second);
    window.Convert_FilterAdelayCh3->setText(QStringLiteral("50")); // page 7, entry of page 1
    EXPECT_EQ(differences(before1, fieldsOf(*delay)), QStringList{});
    EXPECT_EQ(differences(before2, fieldsOf(*second->EncodeFilterObjects[1])), QStringList{});

    // Removing an entry from the summary list hides the window as well.
    const BatchItemPtr fourth = itemWith({entryOf(QStringLiteral("Audio Delay")), entryOf(QStringLiteral("Earwax"))});
    MainWindow& main = MainWindow::instance();
    // The summary list is built for the clicked row, so this must be set before
    // BuildSettingsList().
    main.ClickedRow = batchListView().SelectedBatchIndex;
    BuildSettingsList();
    open(1);
    ASSERT_TRUE(window.isVisible());
    int row = -1;
    for (int r = 0; r < main.SettingsListbox->rowCount(); ++r) {
        // The third column carries a tag for each row, and "F0" marks the entry at index 0. The
        // row is looked up by that tag so the test does not depend on what else the summary lists.
        if (main.SettingsListbox->cellText(r, 2) == QLatin1String("F0"))
            row = r;
    }
    ASSERT_GE(row, 0);
    // The window shows entry 1 while entry 0 is removed. That shifts the remaining entry down to
    // index 0, so a window left open would go by an index past the end.
    main.SettingsListbox_CellClick(row, 0, 240, 10);
    EXPECT_EQ(fourth->EncodeFilterObjects.size(), 1u);
    EXPECT_FALSE(window.isVisible());
}

// The fade boxes store the number their text begins with, at every change
// and every released key.
TEST_F(AudioFiltersWindow, FadeBoxesStoreTheNumberTheirTextBeginsWith)
{
    auto fade = entryOf(QStringLiteral("Audio Fade-In Fade-Out"));
    itemWith({fade});
    open(0);
    WindowAudioFilters& window = WindowAudioFilters::instance();
    QLineEdit* edit = window.Convert_FilterAudioFadeIn->lineEdit();
    ASSERT_TRUE(edit);
    // Empties the box first, so the typed keys make up its whole text.
    edit->clear();
    QStringList stored;
    for (const QChar key : QStringLiteral("2.5")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(key.unicode()), Qt::NoModifier, QString(key));
        QApplication::sendEvent(edit, &press);
        stored << QString::number(fade->AudioFadeIn);
    }
    // The text grows as "2", "2." and "2.5". The middle one still begins with the number 2, so a
    // half-typed fraction does not reset the value.
    EXPECT_EQ(stored, (QStringList{"2", "2", "2.5"}));
    // Changes the entry behind the box's back. Releasing Shift alters no text, so a return to 2.5
    // can only come from the handler for released keys.
    fade->AudioFadeIn = 7;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    EXPECT_EQ(fade->AudioFadeIn, 2.5);
    window.Convert_FilterAudioFadeOut->setSelectedRowIndex(1);
    EXPECT_EQ(fade->AudioFadeOut, 0.25);
    window.Convert_FilterAudioFadeOut->setText(QStringLiteral("x"));
    // A text that begins with no number stores 0 and does not keep the 0.25 from before.
    EXPECT_EQ(fade->AudioFadeOut, 0.0);
    // Typing text that is not in the list must not add it as a row.
    EXPECT_EQ(window.Convert_FilterAudioFadeOut->rowCount(), 14);

    // Loaded back in the shortest form.
    fade->AudioFadeOut = 1.5;
    open(0);
    EXPECT_EQ(window.Convert_FilterAudioFadeOut->text(), QStringLiteral("1.5"));
    EXPECT_EQ(window.Convert_FilterAudioFadeIn->text(), QStringLiteral("2.5"));
}

} // namespace
} // namespace kestrova::test
