// The trimming window: the range slider on a generated clip, its end frames
// and the film strip, and the item it belongs to.

#include "tools_ui_fixture.h"

#include "controls/gui_helpers.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/command_line_builder.h"
#include "controls/time_selector.h"
#include "engine/work_files.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "prefs/working_folders.h"
#include "tools/trim_frames.h"
#include "ui/tools/range_slider_support.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_trimming.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class TrimmingTest : public MainWindowToolsTest {
protected:
    void SetUp() override
    {
        MainWindowToolsTest::SetUp();
        prefs().PrefShowPassthruWizard = false;
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        workingFolders().OutputPath = makeFile(dir.filePath(QStringLiteral("out")));
    }
    void TearDown() override
    {
        // A film strip being made goes on without its window: its runs end
        // before the next test counts its own.
        EXPECT_TRUE(runEventsUntil([] { return !WindowTrimming::makesSliderImages(); }, patientMs(60000)));
        deleteToolWindow<WindowTrimming>();
        deleteToolWindow<WindowPreview>();
        MainWindowToolsTest::TearDown();
    }

    // A generated clip imported as an item.
    BatchItemPtr importClip(const QString& name, double seconds, const QString& size = QStringLiteral("160x120"),
                            int rate = 25)
    {
        const QString path = dir.filePath(name);
        QStringList make = videoSource(seconds, size);
        make.last().replace(QStringLiteral("rate=25"), QStringLiteral("rate=%1").arg(rate));
        if (runTool(ffmpeg(), make << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-y") << path)
            != 0)
            return nullptr;
        return importFile(path);
    }

    TimeSlide& slide() { return *WindowTrimming::instance().TrimTimeSlide; }

    // The trimming window's frame grab, asked and waited for.
    static void grabFrame()
    {
        WindowTrimming& window = WindowTrimming::instance();
        window.previewTrim();
        ASSERT_TRUE(runEventsUntil([&] { return !window.grabsFrame(); }, 30000));
    }

    // The user steps a time field and its update arrives.
    static void setField(TimeSelector& field, qint64 seconds)
    {
        field.setCurDate(ClockTime(seconds));
        emit field.Changed();
    }

    static void mouse(QWidget* target, QEvent::Type type, int x, Qt::MouseButtons buttons)
    {
        const QPointF at(x, 30);
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void drag(QWidget* canvas, int from, int to)
    {
        mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(canvas, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    double durationOf(const QString& path)
    {
        QString text;
        runTool(ffprobe(),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                 QStringLiteral("-show_format"), path},
                &text);
        return QJsonDocument::fromJson(text.toUtf8())
            .object()
            .value(QStringLiteral("format"))
            .toObject()
            .value(QStringLiteral("duration"))
            .toString()
            .toDouble();
    }

    // A click as the user makes it: the pointer there, pressed and let go.
    static void click(QWidget* widget, QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }
    int trimRow() const
    {
        for (int row = 0; row < window->SettingsListbox->rowCount(); ++row) {
            if (window->SettingsListbox->cellText(row, 2).startsWith(QLatin1Char('T')))
                return row;
        }
        return -1;
    }
    // The add bar's "Trim", and the Edit button of the trimming row it adds.
    void clickTrim()
    {
        click(window->CanvasTopIcons, QPoint(162, 20));
        ASSERT_GE(trimRow(), 0);
    }
    void clickTrimRowEdit()
    {
        const QRect edit(170, 11, 58, 20);
        click(window->SettingsListbox->viewport(),
              QPoint(edit.center().x(), window->SettingsListbox->rowTop(trimRow()) + edit.center().y()));
    }

    // The trimming window opened as a user opens it: the main window shown,
    // Trim clicked, its row's Edit clicked; the trimming window active.
    void openTrimWindow()
    {
        window->show();
        ASSERT_NO_FATAL_FAILURE(clickTrim());
        clickTrimRowEdit();
        ASSERT_TRUE(WindowTrimming::instance().isVisible());
        QApplication::setActiveWindow(&WindowTrimming::instance());
    }

    QStringList grabSeeks() const
    {
        QStringList seeks;
        for (const QStringList& run : runs)
            seeks << run.value(1);
        return seeks;
    }
};

} // namespace

TEST_F(TrimmingTest, TheRangeOnAHundredSecondClip)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("long.mkv"), 100.52);
    ASSERT_TRUE(item);
    ASSERT_EQ(item->PlayTime, QStringLiteral("00:01:40.52"));
    item->EncodeTrimming = true;
    slide().Initialise(item->PlayTime); // the add bar's "Trim"
    EXPECT_DOUBLE_EQ(slide().startPoint, 0);
    EXPECT_DOUBLE_EQ(slide().stopPoint, 797);
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:00"));
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:01:40"));
    EXPECT_EQ(item->EncodeTrimmingLength, QStringLiteral("00:01:40"));
    // The stop left at the end keeps the play time's last 0.52 s.
    EXPECT_EQ(item->EncodeTrimmingStopFrame, QStringLiteral("13"));
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    EXPECT_FALSE(item->plan.encodeLine.contains(QStringLiteral(" -t "))) << "a stop at the end cuts nothing";

    setField(*slide().TextFieldStartTime, 25);
    setField(*slide().TextFieldStopTime, 75);
    EXPECT_DOUBLE_EQ(slide().startPoint, 199.25);
    EXPECT_DOUBLE_EQ(slide().stopPoint, 597.75);
    EXPECT_EQ(slide().TextFieldLength->text(), QStringLiteral("00:00:50"));
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:25"));
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:01:15"));
    EXPECT_EQ(item->EncodeTrimmingLength, QStringLiteral("00:00:50"));
    EXPECT_EQ(slide().LeftOrRight, 1);

    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const auto r = platform::runToEnd(ffmpeg(), platform::splitCommandLine(item->plan.encodeLine), patientMs(60000));
    ASSERT_EQ(r.exitCode, 0) << item->plan.encodeLine.toStdString();
    EXPECT_NEAR(durationOf(item->outputFile->path()), 50.0, 0.1);

    // The length comes from the exact times, the fields show whole seconds.
    struct Range {
        double start, stop;
        const char* length;
    };
    for (const Range& range : {Range{10.9, 20.0, "00:00:09"}, Range{10.2, 20.9, "00:00:11"}}) {
        slide().startPoint = pointOfSeconds(range.start, 100, 797);
        slide().stopPoint = pointOfSeconds(range.stop, 100, 797);
        slide().updateTimers();
        EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:10"));
        EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:00:20"));
        EXPECT_EQ(item->EncodeTrimmingLength, QLatin1String(range.length));
    }

    // A stop set in its field is not moved by dragging the start handle.
    setField(*slide().TextFieldStopTime, 29);
    WindowTrimming::instance().show();
    drag(slide().SliderCanvas, int(slide().startPoint) + 2, 40);
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:00:29"));
    EXPECT_EQ(slide().LeftOrRight, 0);
    EXPECT_DOUBLE_EQ(slide().startPoint, 40);
}

// The add bar's "Trim" and the Edit button of its row, clicked in the main
// window: each click ends, its row or window shown, before the frame is
// grabbed; the frame shows when it arrives. Asked again while a grab runs,
// the latest range is grabbed next, once.
TEST_F(TrimmingTest, TheTrimClicksWaitForNoFrameGrab)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("clip.mkv"), 4, QStringLiteral("320x240"));
    ASSERT_TRUE(item);
    window->show();
    WindowTrimming& trimming = WindowTrimming::instance();
    runs.clear();
    ASSERT_NO_FATAL_FAILURE(clickTrim());
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:00:04"));
    EXPECT_TRUE(trimming.grabsFrame()) << "the click waited for the frame";
    EXPECT_TRUE(trimming.beeld.isNull());
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, 30000));
    EXPECT_FALSE(trimming.beeld.isNull());
    EXPECT_EQ(grabSeeks(), QStringList({"00:00:00.00"}));

    trimming.beeld = Picture();
    clickTrimRowEdit();
    EXPECT_TRUE(trimming.isVisible());
    EXPECT_TRUE(trimming.grabsFrame());
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame() && !trimming.beeld.isNull(); }, 30000));

    // Three changes while the first one's grab runs: that one, then the last.
    // The film strip, which shows the frame again as it ends.
    ASSERT_TRUE(runEventsUntil([&] { return !item->sliderImages.isNull() && !trimming.grabsFrame(); }, 30000));
    runs.clear();
    setField(*slide().TextFieldStartTime, 1);
    setField(*slide().TextFieldStartTime, 2);
    setField(*slide().TextFieldStartTime, 3);
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, 30000));
    EXPECT_EQ(grabSeeks(), QStringList({"00:00:01.00", "00:00:03.00"}));
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:03"));
}

// The time fields stepped with the keys on a minute's source: a second
// below a whole minute borrows from the minutes, and neither end leaves the
// source nor passes the other; the trimmed file is as long as the window says.
TEST_F(TrimmingTest, SteppedEndsStayInTheSourceAndBorrowLikeAClock)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("minute.mkv"), 60);
    ASSERT_TRUE(item);
    ASSERT_NO_FATAL_FAILURE(openTrimWindow());
    ASSERT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:01:00"));

    const auto shown = [](const TimeSelector& field) {
        return field.Hours()->text() + ':' + field.Minutes()->text() + ':' + field.Seconds()->text();
    };
    // Steps in one box of a field, then the field's update half a second on.
    const auto step = [](TimeSelector& field, QLineEdit* box, Qt::Key key, int times) {
        box->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(runEventsUntil([&] { return box->hasFocus(); }, 5000));
        int changes = 0;
        const auto counted = QObject::connect(&field, &TimeSelector::Changed, [&] { ++changes; });
        for (int i = 0; i < times; ++i)
            typeKey(box, key);
        ASSERT_TRUE(runEventsUntil([&] { return changes > 0; }, patientMs(5000)));
        QObject::disconnect(counted);
    };
    struct Case {
        const char* what;
        bool stop; // the field stepped
        int box;   // 1 hours, 2 minutes, 3 seconds
        int steps; // + up, - down
        const char* start;
        const char* end;
        const char* length;
    };
    const Case cases[] = {
        {"start ten seconds on", false, 3, 10, "00:00:10", "00:01:00", "00:00:50"},
        {"end twenty seconds back from the minute", true, 3, -20, "00:00:10", "00:00:40", "00:00:30"},
        {"end two minutes on stops at the source's end", true, 2, 2, "00:00:10", "00:01:00", "00:00:50"},
        {"end an hour on stops there too", true, 1, 1, "00:00:10", "00:01:00", "00:00:50"},
        {"start a minute on stops a second before the end", false, 2, 1, "00:00:59", "00:01:00", "00:00:01"},
        {"end back past the start stops a second after it", true, 3, -5, "00:00:59", "00:01:00", "00:00:01"},
        {"start back past the source's start stops at 0", false, 2, -3, "00:00:00", "00:01:00", "00:01:00"},
        {"end back to forty seconds", true, 3, -20, "00:00:00", "00:00:40", "00:00:40"},
        {"start on again to ten seconds", false, 3, 10, "00:00:10", "00:00:40", "00:00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeSelector& field = c.stop ? *slide().TextFieldStopTime : *slide().TextFieldStartTime;
        QLineEdit* box = c.box == 1 ? field.Hours() : c.box == 2 ? field.Minutes() : field.Seconds();
        ASSERT_NO_FATAL_FAILURE(step(field, box, c.steps > 0 ? Qt::Key_Up : Qt::Key_Down, std::abs(c.steps)));
        EXPECT_EQ(shown(*slide().TextFieldStartTime), QLatin1String(c.start));
        EXPECT_EQ(shown(*slide().TextFieldStopTime), QLatin1String(c.end));
        EXPECT_EQ(slide().TextFieldLength->text(), QLatin1String(c.length));
        EXPECT_EQ(item->EncodeTrimmingStart, QLatin1String(c.start));
        EXPECT_EQ(item->EncodeTrimmingStop, QLatin1String(c.end));
        EXPECT_EQ(item->EncodeTrimmingLength, QLatin1String(c.length));
    }

    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const auto r = platform::runToEnd(ffmpeg(), platform::splitCommandLine(item->plan.encodeLine), patientMs(60000));
    ASSERT_EQ(r.exitCode, 0) << item->plan.encodeLine.toStdString();
    EXPECT_NEAR(durationOf(item->outputFile->path()), 30.0, 0.1);
}

// A cut at 1:50:00 of a two-hour transport stream, typed into the start
// field as the user types it (not 110 steps): the range, the line and the
// output follow, and the picture shown is the one at the marker, decoded from
// the key frame 600 s before it (the stream's next key frame lies 400 s on).
TEST_F(TrimmingTest, ACutFarIntoATwoHourSourceIsTypedAndShowsItsPicture)
{
    requireFFmpeg();
    const QString path = dir.filePath(QStringLiteral("two hours.ts"));
    // Each picture's grey tells its time; a key frame every 1000 s.
    ASSERT_EQ(runTool(ffmpeg(),
                      {QStringLiteral("-v"),
                       QStringLiteral("error"),
                       QStringLiteral("-f"),
                       QStringLiteral("lavfi"),
                       QStringLiteral("-i"),
                       QStringLiteral("color=c=gray:s=32x32:r=1:d=7200,format=yuv420p,"
                                      "geq=lum='16+T*219/7200':cb=128:cr=128"),
                       QStringLiteral("-c:v"),
                       QStringLiteral("libx264"),
                       QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"),
                       QStringLiteral("-g"),
                       QStringLiteral("1000"),
                       QStringLiteral("-keyint_min"),
                       QStringLiteral("1000"),
                       QStringLiteral("-sc_threshold"),
                       QStringLiteral("0"),
                       QStringLiteral("-f"),
                       QStringLiteral("mpegts"),
                       QStringLiteral("-y"),
                       path}),
              0);
    const BatchItemPtr item = importFile(path);
    ASSERT_TRUE(item);
    ASSERT_NO_FATAL_FAILURE(openTrimWindow());
    WindowTrimming& trimming = WindowTrimming::instance();
    ASSERT_EQ(item->EncodeTrimmingStop, QStringLiteral("02:00:00"));
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, patientMs(30000)));

    // The start's hours clicked, "015000" typed: each field takes two
    // digits and hands the keys on.
    TimeSelector& start = *slide().TextFieldStartTime;
    start.Hours()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return start.Hours()->hasFocus(); }, 5000));
    int changes = 0;
    QObject::connect(&start, &TimeSelector::Changed, [&] { ++changes; });
    for (const char* digit : {"0", "1", "5", "0", "0", "0"})
        typeKey(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + (digit[0] - '0')), QLatin1String(digit));
    EXPECT_TRUE(start.Frames()->hasFocus());
    ASSERT_TRUE(runEventsUntil([&] { return changes > 0; }, patientMs(5000)));
    EXPECT_EQ(changes, 1) << "one change for the whole time";
    EXPECT_EQ(item->EncodeTrimmingStart, QStringLiteral("01:50:00"));
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("02:00:00"));
    EXPECT_EQ(item->EncodeTrimmingLength, QStringLiteral("00:10:00"));
    EXPECT_NEAR(slide().startPoint, 797.0 * 6600 / 7200, 0.01);

    // The picture shown is the one at 1:50:00.
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, patientMs(60000)));
    ASSERT_FALSE(trimming.beeld.isNull());
    const QColor middle = trimming.beeld.pixelColor(trimming.beeld.width() / 2, trimming.beeld.height() / 2);
    const double shownAt = (middle.lightnessF() * 255 * 219 / 255) * 7200 / 219;
    EXPECT_NEAR(shownAt, 6600, 60);

    // A time typed past the end is held to it; Return takes it at once.
    TimeSelector& stop = *slide().TextFieldStopTime;
    stop.Hours()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return stop.Hours()->hasFocus(); }, 5000));
    for (const char* digit : {"0", "3"})
        typeKey(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + (digit[0] - '0')), QLatin1String(digit));
    typeKey(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(item->EncodeTrimmingStop, QStringLiteral("02:00:00"));
    EXPECT_EQ(item->EncodeTrimmingLength, QStringLiteral("00:10:00"));

    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const auto r = platform::runToEnd(ffmpeg(), platform::splitCommandLine(item->plan.encodeLine), patientMs(60000));
    ASSERT_EQ(r.exitCode, 0) << item->plan.encodeLine.toStdString();
    EXPECT_NEAR(durationOf(item->outputFile->path()), 600.0, 2.0);
}

TEST_F(TrimmingTest, TheRangeStaysWithItsItemWhenAnImportSelectsAnother)
{
    requireFFmpeg();
    auto first = importClip(QStringLiteral("first.mkv"), 2);
    ASSERT_TRUE(first);
    first->EncodeTrimmingStart = QStringLiteral("00:00:00");
    first->EncodeTrimmingStop = QStringLiteral("00:00:01");
    window->ClickedRow = batchListView().SelectedBatchIndex = 0;
    slide().TextFieldStartTime->setCurDate(ClockTime(0));
    slide().TextFieldStopTime->setCurDate(ClockTime(1));
    slide().setTimers();
    WindowTrimming::instance().show();
    auto second = importClip(QStringLiteral("second.mkv"), 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 1);
    EXPECT_FALSE(WindowTrimming::instance().isVisible());
    // What still reaches the slider edits the first item only.
    const QString secondStop = second->EncodeTrimmingStop; // as the import left it
    setField(*slide().TextFieldStopTime, 2);
    EXPECT_EQ(first->EncodeTrimmingStop, QStringLiteral("00:00:02"));
    EXPECT_EQ(second->EncodeTrimmingStop, secondStop);
}

TEST_F(TrimmingTest, EndFramesFillTheCanvasHeight)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("wide.mkv"), 92, QStringLiteral("192x80"));
    ASSERT_TRUE(item);
    item->EncodeTrimmingStart = QStringLiteral("00:01:23");
    item->EncodeTrimmingStartFrame = QStringLiteral("12");
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");
    item->VideoFPS = QStringLiteral("25 FPS");
    slide().setTimers();
    WindowTrimming& window = WindowTrimming::instance();
    runs.clear();
    grabFrame();
    ASSERT_EQ(runs.size(), 1);
    const QString work = engine::privateWorkFolder();
    ASSERT_FALSE(work.isEmpty());
    const QString target = runs[0].last();
    EXPECT_TRUE(target.startsWith(work + QLatin1Char('/'))) << target.toStdString();
    EXPECT_EQ(runs[0],
              QStringList({"-ss", "00:01:23.48", "-i", item->sourcePath->path(), "-r", "1", "-vf",
                           "showinfo,scale=iw*sar:ih,scale=-2:430", "-vframes", "1", "-f", "image2", "-update", "1",
                           "-an", "-y", target}));
    EXPECT_EQ(window.beeld.size(), QSize(1032, 430));
    // Shown from memory: no picture is left in the work folder.
    EXPECT_FALSE(QFileInfo::exists(target));

    // The end: the start and the length, its file gone once shown.
    item->EncodeTrimmingStart = QStringLiteral("00:01:00");
    item->EncodeTrimmingLength = QStringLiteral("00:00:30");
    item->EncodeTrimmingStopFrame = QStringLiteral("00");
    window.TrimTimeSlide->LeftOrRight = 1;
    grabFrame();
    EXPECT_EQ(runs.last().value(1), QStringLiteral("90.00"));
    EXPECT_EQ(window.beeld.height(), 430);
    EXPECT_FALSE(QFileInfo::exists(runs.last().last()));

    // A grab that writes nothing shows nothing, not the frame before it.
    item->sourcePath = makeFile(dir.filePath(QStringLiteral("gone.mkv")));
    window.TrimTimeSlide->LeftOrRight = 0;
    grabFrame();
    EXPECT_TRUE(window.beeld.isNull());
}

TEST_F(TrimmingTest, TheFilmStripIsMadeOnceFromTenGrabs)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("strip.mkv"), 100, QStringLiteral("160x120"), 2);
    ASSERT_TRUE(item);
    item->PlayTime = QStringLiteral("00:01:35.48");
    runs.clear();
    WindowTrimming::instance().buildSliderImages();
    WindowTrimming::instance().buildSliderImages(); // one build per item
    ASSERT_TRUE(runEventsUntil([&] { return !item->sliderImages.isNull(); }, 30000));
    EXPECT_EQ(grabSeeks(), QStringList({"0", "9", "18", "27", "36", "45", "54", "63", "72", "81"}));
    EXPECT_EQ(item->sliderImages.size(), QSize(800, 60));
    for (int cell = 0; cell < 10; ++cell)
        EXPECT_EQ(qAlpha(item->sliderImages.pixel(cell * 80 + 40, 30)), 255) << cell;
    WindowTrimming::instance().buildSliderImages();
    runEventsUntil([] { return false; }, 100);
    EXPECT_EQ(runs.size(), 10);
}

TEST_F(TrimmingTest, HostileSourceNamesGrabTheirFramesAndNothingElse)
{
    requireFFmpeg();
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const char* name : {"a\" $(touch p);.mp4", "-y.mp4"}) {
        SCOPED_TRACE(name);
        BatchItems.clear();
        auto item = importClip(QLatin1String(name), 2);
        ASSERT_TRUE(item);
        item->EncodeTrimmingStart = QStringLiteral("00:00:01");
        slide().setTimers();
        grabFrame();
        EXPECT_FALSE(WindowTrimming::instance().beeld.isNull());
        WindowTrimming::instance().buildSliderImages();
        ASSERT_TRUE(runEventsUntil([&] { return !item->sliderImages.isNull(); }, 30000));
        EXPECT_EQ(qAlpha(item->sliderImages.pixel(40, 30)), 255);
    }
    QDir::setCurrent(before);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p"))));
    // Only the sources (and the out folder) beside them.
    QStringList expected{QStringLiteral("-y.mp4"), QStringLiteral("a\" $(touch p);.mp4"), QStringLiteral("out")};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
}

TEST_F(TrimmingTest, ThePreviewRangeFollowsItsStartPoint)
{
    TimeSlidePreview& preview = *WindowPreview::instance().PreviewTimeSlide;
    preview.Initialise(QStringLiteral("00:01:30.25"));
    EXPECT_EQ(preview.TextFieldStopTime->curDate(), ClockTime::fromHMS(0, 1, 30));
    EXPECT_DOUBLE_EQ(preview.totalPlayTimeSeconds, 90);
    EXPECT_EQ(preview.TextFieldStartTime->curDate(), ClockTime(0));
    EXPECT_EQ(preview.TextFieldStartTime->Hours()->text(), QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(preview.startPoint, 0);
    EXPECT_DOUBLE_EQ(preview.stopPoint, 591);
    EXPECT_FALSE(preview.TextFieldStartTime->Frames()->isVisibleTo(&preview));

    preview.Initialise(QStringLiteral("00:10:00.00"));
    for (const auto& [point, time] :
         {std::pair{295.5, ClockTime::fromHMS(0, 5, 0)}, {100.0, ClockTime::fromHMS(0, 1, 41)}}) {
        preview.startPoint = point;
        preview.updateTimers();
        EXPECT_EQ(preview.TextFieldStartTime->curDate(), time);
    }
    setField(*preview.TextFieldStartTime, 7);
    preview.updateTimers();
    EXPECT_EQ(preview.TextFieldStartTime->curDate(), ClockTime(7));

    // The handle's zone: the bar and one pixel right of it.
    preview.startPoint = 100;
    preview.SliderCanvas_MouseDown(105, 10);
    EXPECT_TRUE(preview.isDraggingStart);
    preview.SliderCanvas_MouseUp(105, 10);
    preview.SliderCanvas_MouseDown(106, 10);
    EXPECT_FALSE(preview.isDraggingStart);
    preview.SliderCanvas_MouseUp(106, 10);

    // The preview length steps between 1 and 61 seconds.
    struct Step {
        const char* from;
        bool up;
        const char* to;
    };
    for (const Step& s :
         {Step{"60", true, "61"}, Step{"61", true, "61"}, Step{"02", false, "01"}, Step{"01", false, "01"}}) {
        preview.TextFieldLength->setText(QLatin1String(s.from));
        s.up ? preview.LengthUpDownArrows_Up() : preview.LengthUpDownArrows_Down();
        EXPECT_EQ(preview.TextFieldLength->text(), QLatin1String(s.to)) << s.from;
    }
    // No strip yet: no thumbnail grab.
    EXPECT_TRUE(runs.isEmpty());
}

namespace {

// The preview window's frame is shown from memory: no picture of it stays
// in the per-user work folder.
TEST_F(TrimmingTest, ThePreviewFrameLeavesNoFile)
{
    requireFFmpeg();
    auto item = importClip(QStringLiteral("preview.mkv"), 4);
    ASSERT_TRUE(item);
    batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
    item->sliderImages = QImage(800, 60, QImage::Format_RGB32);
    WindowPreview& preview = WindowPreview::instance();
    preview.PreviewUpdate();
    ASSERT_TRUE(runEventsUntil([&] { return !preview.Previewbeeld1.isNull(); }, 30000));
    const auto leftFiles = [] {
        return QDir(engine::privateWorkFolder()).entryList({QStringLiteral("preview-*")}, QDir::Files);
    };
    runEventsUntil([&] { return leftFiles().isEmpty(); }, 5000); // removed beside the main thread
    const QStringList left = leftFiles();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
