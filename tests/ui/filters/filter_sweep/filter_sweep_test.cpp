// Every value the video filter window offers, one change at a time from an
// entry's start values: the entry added as the add-filter menu adds it,
// loaded into its window, one control set through its widget (the window's
// own handler stores it: a slider at its minimum, middle and maximum, every
// row of a list, a check box turned over), the line built and run on a
// generated clip. Each run either writes a file with its video frames, or
// the build is refused with a message naming the filter; ffmpeg never
// refuses what the window offered.

#include "cmdline/filter_fixture.h"

#include "app/fake_dialogs.h"
#include "app/main_window_host.h"
#include "app/ui_services.h"
#include "batch/batch_list_view.h"
#include "cmdline/common/output_naming.h"
#include "controls/slider_hud.h"
#include "engine/analysis_passes.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "records/metadata_record.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/filters/filter_entries.h"
#include "ui/filters/filter_form.h"
#include "ui/filters/filter_loader.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/window_filters.h"
#include "ui/main/main_window.h"

#include <QFileInfo>

#include <set>

namespace kestrova::test {
namespace {

// Turns the filter window's control tables into one test case per offered value and takes each
// case from menu entry to encoded file. sweepCases walks entry, route, page and row; the row in a
// SweepCase points into the page tables, so those must outlive the cases. The suite makes its
// clips once, while SetUp and TearDown put global state and the output folder back around each
// case. The test body depends on its order: select the item, add the entry, load its record, set
// the control, build, fill the line's markers, run.
struct SweepCase {
    std::string name;
    const char* entry;
    const FilterControlRow* row;
    int value; // the slider's value, the list's row, the check box's state
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.name;
}

// Keeps letters and digits only, as googletest accepts nothing but these and underscores in a case
// name: "Denoise NL Means" becomes "DenoiseNLMeans". The cast matters because isalnum is undefined
// for a negative char, which a byte of UTF-8 text can be.
std::string plainName(const std::string& text)
{
    std::string out;
    for (const char ch : text)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += ch;
    return out;
}

// The rows of a list control as its table line gives them.
int rowCountOf(const FilterControlRow& row)
{
    if (!row.rows)
        return 0;
    // Empty parts count too: "A\nB" is two rows, and a newline at the end would add a third.
    return int(QString::fromUtf8(row.rows).split(QLatin1Char('\n')).size());
}

// googletest calls this while it registers the tests, before any fixture is set up, so it reads
// the tables only and touches no widget. An entry without a video route adds no case.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    std::set<std::string> names;
    for (const FilterEntry& entry : filterEntries()) {
        if (entry.audio)
            continue;
        const FilterRoute* route = filterRouteFor(QLatin1String(entry.filterType));
        if (!route || route->audio)
            continue;
        for (const FilterPageTable& table : filterFormPages()) {
            if (table.page != route->page)
                continue;
            for (const FilterControlRow& row : table.rows) {
                // Only a control with a field to store into and a hooked handler can change the
                // record. Metadata fields are left out because they live in the item's metadata
                // record, not in a filter's.
                if (!row.store.isSet() || !row.hooked()
                    || std::holds_alternative<QString MetadataObject::*>(row.store.field)
                    || std::holds_alternative<bool MetadataObject::*>(row.store.field))
                    continue;
                std::vector<int> values;
                switch (row.kind) {
                case ControlKind::SliderHUD:
                case ControlKind::SliderHUDCenter:
                    // The middle rounds towards the minimum: 2 to 25 gives 2, 13 and 25. A range
                    // of 0 to 1 gives 0, 0 and 1, and the repeat is dropped by its name below.
                    values = {row.minimum, row.minimum + (row.maximum - row.minimum) / 2, row.maximum};
                    break;
                case ControlKind::PopupMenu:
                case ControlKind::PopupMenuAdv:
                case ControlKind::ComboBox:
                    for (int i = 0; i < rowCountOf(row); ++i)
                        values.push_back(i);
                    break;
                case ControlKind::CheckBox:
                    values = {0, 1};
                    break;
                default:
                    break;
                }
                for (const int value : values) {
                    // A minus sign is not allowed in a case name, so -100 is written "minus100".
                    std::string name = plainName(entry.menuText) + "_" + row.name + "_"
                        + (value < 0 ? "minus" + std::to_string(-value) : std::to_string(value));
                    // googletest does not accept two cases of one name, so the first keeps it and
                    // a repeat is dropped.
                    if (!names.insert(name).second)
                        continue;
                    cases.push_back({name, entry.menuText, &row, value});
                }
            }
        }
    }
    return cases;
}

// googletest makes a new fixture object for each case, so the fakes start fresh, while the static
// members carry the folder, the clips and the ffmpeg check through the suite.
class FilterSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QDir(s_dir->path()).mkpath(QStringLiteral("out"));
        s_clip = s_dir->filePath(QStringLiteral("clip.mp4"));
        s_clipMade = makeFilterClip(s_clip, 1.0);
        // One small frame for the denoiser, whose widest search takes
        // seconds a frame whatever the frame's size: its values only have
        // to be taken.
        s_smallClip = s_dir->filePath(QStringLiteral("small.mp4"));
        // One flag stands for both clips, and the second is not tried when the first failed.
        // Nothing is asserted here: each case reads the flag after its own ffmpeg check, so a
        // machine without ffmpeg skips instead of failing.
        s_clipMade = s_clipMade
            && runTool(ffmpegPath(),
                       {QStringLiteral("-v"),
                        QStringLiteral("error"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=64x48:rate=25:duration=0.04"),
                        QStringLiteral("-f"),
                        QStringLiteral("lavfi"),
                        QStringLiteral("-i"),
                        QStringLiteral("sine=duration=0.04"),
                        QStringLiteral("-ac"),
                        QStringLiteral("2"),
                        QStringLiteral("-c:v"),
                        QStringLiteral("libx264"),
                        QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"),
                        QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"),
                        QStringLiteral("-c:a"),
                        QStringLiteral("aac"),
                        s_smallClip})
                == 0;
        // Whether this ffmpeg has the stabilisation filters, as its check finds.
        QString filters;
        runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-filters")}, &filters);
        s_vidstab = filters.contains(QLatin1String("vidstabtransform"));
    }
    static void TearDownTestSuite()
    {
        delete MainWindow::existing();
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        resetProgramState();
        resetCurrentChoiceToDefault();
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefOpenOptionWindow = false;
        fakeDialogs.answer = 0;
        setDialogsForTesting(&fakeDialogs);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setFileManagerForTesting(&fileManager);
        window = &MainWindow::instance();
        setCmdlineHost(&host);
    }
    void TearDown() override
    {
        // The globals were given the addresses of this fixture's members, so they are cleared
        // before it is destroyed.
        setCmdlineHost(nullptr);
        // Each case writes its own output; the names would run out.
        QDir out(s_dir->filePath(QStringLiteral("out")));
        out.removeRecursively();
        // Otherwise only SetUpTestSuite makes this folder, so it is made again for the next case.
        out.mkpath(QStringLiteral("."));
        setDialogsForTesting(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        resetProgramState();
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_clip;
    static inline QString s_smallClip;
    static inline bool s_clipMade = false;
    static inline bool s_vidstab = false;
    MainWindow* window = nullptr;
    FakeDialogs fakeDialogs;
    platform::FakeNotifications notifications;
    platform::FakeFileManager fileManager;
    FakeCmdlineHost host;
};

// Sets the control as the user would: the widget's own change runs the
// window's handler, which stores the value.
bool setControl(const FilterControlRow& row, int value)
{
    WindowFilters& w = WindowFilters::instance();
    // The table's row name is the widget's object name. A missing widget, or one of a kind not
    // handled below, gives false, and the test then fails with that name.
    QWidget* widget = w.findChild<QWidget*>(QString::fromLatin1(row.name));
    if (!widget)
        return false;
    if (auto* popup = qobject_cast<PopupMenu*>(widget))
        popup->setSelectedRowIndex(value);
    else if (auto* combo = qobject_cast<ComboBox*>(widget))
        combo->setSelectedRowIndex(value);
    else if (auto* box = qobject_cast<CheckBox*>(widget))
        box->setValue(value != 0);
    else if (auto* slider = qobject_cast<HudSliderBase*>(widget))
        slider->setValue(value);
    else
        return false;
    return true;
}

TEST_P(FilterSweep, EveryOfferedValueRunsOrIsRefused)
{
    // The skip has to come before the assertion, since without ffmpeg the clips cannot have been
    // made.
    SKIP_WITHOUT_FFMPEG();
    ASSERT_TRUE(s_clipMade);
    const SweepCase& c = GetParam();
    const FilterEntry* entry = findFilterEntry(QLatin1String(c.entry));
    ASSERT_NE(entry, nullptr);
    if (filterEntryUnavailable(*entry)) {
        GTEST_SKIP() << "this ffmpeg has no such filter";
    }

    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    ffmpegCapabilities().FFmpegHasLibvidstab = s_vidstab;
    const bool small = QLatin1String(c.entry) == QLatin1String("Denoise NL Means");
    const BatchItemPtr item =
        addFilterItem(small ? s_smallClip : s_clip, s_dir->filePath(QStringLiteral("out")), small ? 0.04 : 1.0, {});
    // The item is described as the 160x120 clip, so its size, stream text and length are changed
    // to the small one's: 0.04 seconds at 25 frames a second is a single frame.
    if (small) {
        item->VideoResolution = QStringLiteral("64X48");
        item->VideoStreams.replace(QStringLiteral("160x120"), QStringLiteral("64x48"));
        item->PlayTime = QStringLiteral("00:00:00.04");
    }
    // A control stores its change only while the item holding its record is the selected one, so
    // the selection comes first; addFilterEntry below is given no item either.
    batchListView().SelectedBatchIndex = 0;
    window->ClickedRow = 0;
    mainWindowHost().rebuildSettingsList(); // the new item's list, as a selection shows it
    ASSERT_TRUE(addFilterEntry(QLatin1String(c.entry))) << fakeDialogs.messages.join(u'|').toStdString();
    // The entry's record (the stabilisation adds an (Un)Sharpen one after it).
    qint64 at = 0;
    // Stops at the first record of the entry's type. With none in the chain, the index ends equal
    // to the size and the assertion below fails before it is used.
    while (at < qint64(item->EncodeFilterObjects.size())
           && item->EncodeFilterObjects[size_t(at)]->filterType != QLatin1String(entry->filterType))
        ++at;
    ASSERT_LT(at, qint64(item->EncodeFilterObjects.size()));
    ASSERT_TRUE(LoadFilterSettings(BatchItems.at(0), at));
    ASSERT_TRUE(setControl(*c.row, c.value)) << c.row->name;
    const FilterObject& filter = *item->EncodeFilterObjects[size_t(at)];

    try {
        // The build can refuse in two ways: by returning false with a message to the host, or by
        // throwing. Either passes the case if the text names the filter type; a false without any
        // message fails it.
        if (!BuildFFmpegCommandLine(BatchItems.at(0))) {
            ASSERT_FALSE(host.messages.isEmpty());
            EXPECT_TRUE(host.messages.join(u'|').contains(QLatin1String(entry->filterType)))
                << host.messages.join(u'|').toStdString();
            return;
        }
    } catch (const CommandLineBuildError& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String(entry->filterType))) << error.what();
        return;
    }
    // The line is a copy, so the item's plan keeps its markers. No loudness or crop analysis runs;
    // the markers get fixed values, and the crop fits the 160x120 clip by keeping rows 4 to 115,
    // 112 of the 120.
    QString line = item->plan.encodeLine;
    engine::replaceFirstMarker(line, engine::MarkerLUFS, QStringLiteral("volume=-1.2dB"));
    engine::replaceFirstMarker(line, engine::MarkerDetectedCropSize, QStringLiteral("crop=160:112:0:4"));
    if (line.contains(QString::fromUtf16(engine::MarkerVidStabDataFile))) {
        // Stabilisation reads a motion file, so here the detection pass really runs, with the
        // record just changed and on the clip the item uses.
        const QString data = s_dir->filePath(QStringLiteral("motion.trf"));
        ASSERT_EQ(runTool(ffmpegPath(), engine::vidStabDetectArguments(s_clip, filter, data)), 0);
        // The path is quoted from the inside out: first for ffmpeg's filter syntax, then as an
        // argument of the command line.
        engine::replaceAllMarkers(line, engine::MarkerVidStabDataFile,
                                  platform::quoteArg(engine::escapeFilterValue(data)));
    }
    QString log;
    const int exit = runLine(line, &log);
    ASSERT_EQ(exit, 0) << line.toStdString() << "\n" << log.right(1200).toStdString();
    // An exit code of 0 does not prove that a frame was encoded. The count stays 0 without a video
    // stream, and also when nb_frames, which is read as text, is absent or no number, so each of
    // these fails below.
    int frames = 0;
    for (const auto& stream : streamsOf(item->outputFile->path()))
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            frames = stream.toObject().value(QStringLiteral("nb_frames")).toString().toInt();
    EXPECT_GT(frames, 0) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, FilterSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
