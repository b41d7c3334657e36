// How the subtitle and trimming windows look: every control in its box, no
// text cut off, text readable on the light and the dark appearance, and the
// pictures where they belong. (KESTROVA_SCREENSHOT_DIR keeps the grabs.)

#include "tools_ui_fixture.h"

#include "controls/owner_draw_list.h"
#include "controls/page_panel.h"
#include "controls/time_selector.h"
#include "prefs/ffmpeg_capabilities.h"
#include "tools/watch_folders.h"
#include "ui/tools/range_slider_support.h"
#include "ui/tools/window_check_integrity.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_passthru_wizard.h"
#include "ui/tools/window_preview.h"
#include "ui/tools/window_subtitles_wizard.h"
#include "ui/tools/window_trimming.h"
#include "ui/tools/window_watch_folder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QStyleFactory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The name is the control's Qt object name, the key that expectBoxes() hands to findChild(). A
// renamed or missing control therefore shows up when the test runs, not when it is compiled.
struct Box {
    const char* name;
    QRect rect; // in window coordinates
};

// The parameter is the appearance: false for light, true for dark. Every TEST_P below runs once
// with each value and expects the same boxes both times, so a layout that shifts with the colours
// fails in one of the two runs.
class WindowLookTest : public MainWindowToolsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        MainWindowToolsTest::SetUp();
        // The palette belongs to the whole application, so the one in force is kept before the
        // dark run replaces it, and TearDown() puts it back. The light run uses the palette as it
        // finds it.
        m_palette = QApplication::palette();
        appearance.dark = GetParam();
        if (appearance.dark) {
            // A dark desktop: light text on dark windows.
            QPalette dark = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
            // The roles not named here keep the values of Fusion's standard palette. Text of E0 on
            // a window of 2A is grey 224 against 42, a difference of 182, which clears the 120
            // that expectReadable() asks for.
            dark.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2A));
            dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
            dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
            dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
            dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
            QApplication::setPalette(dark);
        }
    }
    void TearDown() override
    {
        // The windows are reached through existing() and instance() and outlive the test body, so
        // they are deleted here, before the palette changes back and the base class takes down its
        // part. For a window that was not opened the pointer is null, and delete does nothing. The
        // watch folder window is not in this list because its own test deletes it.
        delete WindowWizard::existing();
        delete WindowSubtitlesWizard::existing();
        deleteToolWindow<WindowExtractSubtitles>();
        deleteToolWindow<WindowTrimming>();
        deleteToolWindow<WindowMerge>();
        deleteToolWindow<WindowMakeISO>();
        deleteToolWindow<WindowMovieToImages>();
        deleteToolWindow<WindowImagesToMovie>();
        deleteToolWindow<WindowPreview>();
        deleteToolWindow<WindowCheckIntegrity>();
        QApplication::setPalette(m_palette);
        MainWindowToolsTest::TearDown();
    }

    // Renders the window with QWidget::grab(), which does not need it to be on screen.
    // Format_RGB32 makes the pixels opaque, so they compare directly with qRgb() values, whose
    // alpha is 255 as well.
    QImage grabbed(QWidget& window, const char* name)
    {
        window.ensurePolished();
        const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QByteArray folder = qgetenv("KESTROVA_SCREENSHOT_DIR");
        // With the variable unset or empty no file is written. The suffix keeps the two runs from
        // overwriting each other: "extract" is saved as extract-light.png and extract-dark.png.
        if (!folder.isEmpty())
            image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name)
                       + (appearance.dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        return image;
    }

    // Each control sits in its box, and its text fits in it.
    static void expectBoxes(QWidget& window, std::initializer_list<Box> boxes)
    {
        // A missing control ends this function at the ASSERT and leaves the boxes after it
        // unchecked, while the calling test goes on. The trace puts the control's name into a
        // failure message.
        for (const Box& box : boxes) {
            SCOPED_TRACE(box.name);
            auto* control = window.findChild<QWidget*>(QLatin1String(box.name));
            ASSERT_TRUE(control);
            // mapTo() adds up the offsets of the parents in between, so a control nested in a
            // group box or a page is still measured from the window's corner. Only geometry is
            // read, which also works for a control on a page that is not showing.
            const QRect at(control->mapTo(&window, QPoint(0, 0)), control->size());
            EXPECT_EQ(at, box.rect);
            const QFontMetrics metrics(control->font());
            EXPECT_LE(metrics.height(), box.rect.height());
            if (auto* label = qobject_cast<QLabel*>(control)) {
                // A wrapping label may use several lines, so its height at the box's width is what
                // has to fit. Without wrapping the text is a single line, and its width decides.
                if (label->wordWrap()) {
                    EXPECT_LE(label->heightForWidth(box.rect.width()), box.rect.height());
                } else {
                    EXPECT_LE(metrics.horizontalAdvance(label->text()), box.rect.width());
                }
            } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
                // sizeHint() counts the indicator and its gap as well as the text. This branch has
                // to stand before the QAbstractButton one, because check boxes and radio buttons
                // are abstract buttons too and would otherwise be measured by their text alone.
                EXPECT_LE(control->sizeHint().width(), box.rect.width());
            } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                // The caption must leave at least 8 pixels of the button's width free. A caption
                // 72 pixels wide just fits an 80 pixel button; one of 73 does not. Controls that
                // match none of these branches are checked for place and font height only.
                EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, box.rect.width());
            }
        }
    }

    // Text inside a box stands out from the box's background.
    static void expectReadable(const QImage& image, const QRect& box)
    {
        // Counts the colours in the box and takes the most frequent one as the background, so the
        // caller need not know the colours of either appearance. QRect's bottom() and right() are
        // the last row and column inside, hence the <= in the loops. The box must lie within the
        // image.
        QHash<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        // The contrast is the largest grey difference between the background and another colour in
        // the box. A box with nothing drawn in it has one colour and a contrast of 0, so this
        // check also fails when the text is missing altogether.
        int contrast = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(background)));
        EXPECT_GE(contrast, 120) << "in " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }

    QPalette m_palette;
};

} // namespace

TEST_P(WindowLookTest, ExtractionWindow)
{
    addItem(QStringLiteral("/m/movie.mkv"))->SubtitlesStreams =
        QStringLiteral("Stream #0:2(eng): Subtitle: subrip\r\n");
    WindowExtractSubtitles::openForSelectedItem(nullptr);
    WindowExtractSubtitles& window = *WindowExtractSubtitles::existing();
    EXPECT_EQ(window.size(), QSize(500, 152));
    expectBoxes(window,
                {{"ListSubtitlesStreams", {167, 27, 313, 20}},
                 {"ExtractToFormat", {167, 66, 148, 20}},
                 {"ExtractButton", {356, 118, 122, 26}},
                 {"StreamLabel", {11, 28, 144, 20}},
                 {"FormatLabel", {11, 67, 144, 20}},
                 {"CancelButton", {253, 116, 91, 26}},
                 {"ExtractProgressBar", {20, 118, 212, 22}}});
    const QImage image = grabbed(window, "extract");
    // The rectangles repeat those of StreamLabel and ExtractButton above. When the layout moves,
    // both places have to change together, or the contrast is measured beside the control.
    expectReadable(image, QRect(11, 28, 144, 20));
    expectReadable(image, QRect(356, 118, 122, 26));
    if (!appearance.dark) {
        // The point (5, 5) lies outside every box listed above, so it shows the window's own
        // background. The white is expected of the light appearance only.
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    }
}

TEST_P(WindowLookTest, AddFileWizard)
{
    auto item = addItem(QStringLiteral("/m/clip.mp4"));
    QImage picture(160, 90, QImage::Format_RGB32);
    // A single flat colour lets one pixel tell whether the thumbnail covers a spot.
    picture.fill(QColor(0x20, 0xA0, 0x40));
    item->screenshot = picture;
    WindowWizard& wizard = WindowWizard::instance();
    // The wizard is taken straight from instance() here and not opened through InitialiseWizard(),
    // so the test fills the popup itself with a row to show.
    wizard.PopupMenuSelectSubtitleStream->addRow(QStringLiteral("Stream #0:2(eng): Subtitle: subrip"));
    wizard.PopupMenuSelectSubtitleStream->setSelectedRowIndex(0);
    expectBoxes(wizard,
                {{"CheckBoxDontshowanymore", {20, 205, 156, 20}},
                 {"ContinueButton", {614, 202, 80, 24}},
                 {"SkipButton", {522, 202, 80, 24}},
                 {"SubtitlesGroupBox", {188, 80, 515, 96}},
                 {"RadioButtonSubSoft", {200, 148, 117, 20}},
                 {"RadioButtonSubHard", {336, 148, 144, 20}},
                 {"PopupMenuSelectSubtitleStream", {200, 109, 494, 20}},
                 {"PassthruGroupBox", {188, 13, 515, 60}},
                 {"RadioButtonAudioPassthru", {278, 41, 118, 20}},
                 {"RadioButtonVideoPassthru", {406, 41, 116, 20}},
                 {"RadioButtonAudioVideoPassthru", {530, 41, 170, 20}},
                 {"RadioButtonAudioVideoIgnore", {199, 41, 70, 20}},
                 {"PictureCanvas", {11, 0, 165, 195}}});
    const QImage image = grabbed(wizard, "wizard");
    EXPECT_EQ(image.size(), QSize(714, 239));
    // The thumbnail centred in the picture area: from (2.5, 52.5) there.
    EXPECT_EQ(image.pixel(11 + 4, 52 + 2), qRgb(0x20, 0xA0, 0x40));
    EXPECT_EQ(image.pixel(11 + 160, 52 + 88), qRgb(0x20, 0xA0, 0x40));
    EXPECT_NE(image.pixel(11 + 80, 52 - 3), qRgb(0x20, 0xA0, 0x40));
    expectReadable(image, QRect(199, 41, 70, 20));
    expectReadable(image, QRect(614, 202, 80, 24));
    expectReadable(image, QRect(20, 205, 156, 20));
}

TEST_P(WindowLookTest, SubtitlesWizard)
{
    auto item = addItem(QStringLiteral("/m/clip.mp4"));
    // At 200 x 150 the picture is larger than the 164 x 114 canvas both ways, so it has to be cut
    // on the right and at the bottom.
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x40, 0xA0));
    item->screenshot = picture;
    WindowSubtitlesWizard& wizard = WindowSubtitlesWizard::instance();
    // The text goes in before expectBoxes(), which measures the label with the text it holds at
    // that moment.
    wizard.LabelDescription->setText(
        QStringLiteral("Subtitles file dropped on a rather long source file name of a clip.mp4\r\n"
                       "Do you want to use this as Hardburning subtitles or Soft Subtitles?"));
    EXPECT_EQ(wizard.size(), QSize(676, 180));
    expectBoxes(wizard,
                {{"PushButtonVideoPassthru", {531, 139, 125, 20}},
                 {"PushButtonAudioPassthru", {394, 139, 125, 20}},
                 {"PushButtonIgnore", {292, 139, 90, 20}},
                 {"DontShowAgainCheckBox", {20, 140, 195, 20}},
                 {"PictureCanvas", {20, 20, 164, 114}},
                 {"LabelDescription", {212, 20, 444, 107}}});
    const QImage image = grabbed(wizard, "subtitles-wizard");
    // The thumbnail from the area's corner, cut at its edges.
    EXPECT_EQ(image.pixel(20, 20), qRgb(0x20, 0x40, 0xA0));
    // The canvas covers x 20 to 183 and y 20 to 133, so this is its last pixel. The next check, at
    // x 190, is just past the canvas, where an uncut picture would still reach, since it would run
    // to x 219.
    EXPECT_EQ(image.pixel(20 + 163, 20 + 113), qRgb(0x20, 0x40, 0xA0));
    EXPECT_NE(image.pixel(20 + 170, 20 + 50), qRgb(0x20, 0x40, 0xA0));
    expectReadable(image, QRect(212, 20, 444, 40));
    expectReadable(image, QRect(292, 139, 90, 20));
}

TEST_P(WindowLookTest, TrimmingWindowWithItsStripAndFrame)
{
    auto item = addItem(QStringLiteral("/m/clip.mp4"));
    item->PlayTime = QStringLiteral("00:01:40.52");
    item->sliderImages = QImage(800, 60, QImage::Format_ARGB32);
    item->sliderImages.fill(QColor(0xC0, 0xC0, 0x40));
    ffmpegCapabilities().CurrentFFmpegExecutable = nullptr; // no grabs: the frame is given
    WindowTrimming& window = WindowTrimming::instance();
    window.TrimTimeSlide->Initialise(item->PlayTime);
    // The start and stop of 25 and 75 lie near a quarter and three quarters of a length of about
    // 100 seconds. The handles therefore end up near x 200 and 600 of the strip, and the samples
    // at 100, 400 and 700 further down fall well before, between and after them.
    window.TrimTimeSlide->TextFieldStartTime->setCurDate(ClockTime(25));
    window.TrimTimeSlide->TextFieldStopTime->setCurDate(ClockTime(75));
    window.TrimTimeSlide->updateSlider();
    window.beeld = QImage(574, 430, QImage::Format_RGB32);
    window.beeld.fill(QColor(0x30, 0x60, 0x90));
    EXPECT_EQ(window.size(), QSize(810, 590));
    expectBoxes(window,
                {{"PreviewBeeld", {5, 0, 800, 430}},
                 {"TrimTimeSlide", {5, 435, 800, 110}},
                 {"CheckBoxLiveUpdate", {5, 557, 280, 20}},
                 {"SliderCanvas", {5, 439, 798, 60}},
                 {"TextFieldLength", {348, 511, 110, 30}},
                 {"TextFieldStartTime", {7, 512, 154, 28}},
                 {"TextFieldStopTime", {648, 512, 154, 29}}});
    const QImage image = grabbed(window, "trimming");
    // The frame centred on the preview canvas.
    EXPECT_EQ(image.pixel(5 + 113 + 2, 2), qRgb(0x30, 0x60, 0x90));
    EXPECT_NE(image.pixel(5 + 110, 200), qRgb(0x30, 0x60, 0x90));
    // The strip: bright inside the range, shaded outside, red handles.
    const int strip = 439 + 10;
    EXPECT_EQ(image.pixel(5 + 400, strip), qRgb(0xC0, 0xC0, 0x40));
    // The strip's colour has a grey value of 172, so the shaded parts must be darker than 86.
    EXPECT_LT(qGray(image.pixel(5 + 100, strip)), qGray(qRgb(0xC0, 0xC0, 0x40)) / 2);
    EXPECT_LT(qGray(image.pixel(5 + 700, strip)), qGray(qRgb(0xC0, 0xC0, 0x40)) / 2);
    EXPECT_EQ(image.pixel(5 + 201, strip), qRgb(250, 0, 0));
    EXPECT_EQ(image.pixel(5 + 596, strip), qRgb(250, 0, 0));
    expectReadable(image, QRect(348, 511, 110, 30));
    expectReadable(image, QRect(5, 557, 120, 20));
}

TEST_P(WindowLookTest, MergeWindowPages)
{
    addItem(QStringLiteral("/m/a.mkv"))->VideoFPS = QStringLiteral("25");
    addItem(QStringLiteral("/m/b.mkv"))->VideoFPS = QStringLiteral("30");
    WindowMerge& merge = WindowMerge::instance();
    // The scan runs before the grab because the box of mergeFPSLabel is tested for contrast below,
    // and an empty label would fail that.
    merge.scanBatchFiles();
    EXPECT_EQ(merge.size(), QSize(582, 236));
    // The list mixes controls of several pages. NextButton, StartButton and StopButton share one
    // rectangle, which is no clash as long as they are not shown together; findChild() finds
    // hidden controls as well.
    expectBoxes(merge,
                {{"FilesCaption", {43, 20, 134, 18}},
                 {"mergeFilesLabel", {189, 20, 361, 18}},
                 {"mergeFPSLabel", {189, 113, 371, 18}},
                 {"AudioCodecCaption", {43, 144, 133, 18}},
                 {"ScanCancelButton", {354, 194, 100, 26}},
                 {"NextButton", {461, 194, 100, 26}},
                 {"MergeModeOptions", {127, 30, 289, 20}},
                 {"MergingSameFormatAsSource", {127, 66, 289, 20}},
                 {"ChooseFormatButton", {127, 95, 153, 26}},
                 {"MergingCopySubtitles", {127, 131, 251, 20}},
                 {"MergingCopyAllStreams", {127, 159, 251, 20}},
                 {"StartButton", {461, 194, 100, 26}},
                 {"MergeProgressBar", {104, 109, 366, 20}},
                 {"StopButton", {461, 194, 100, 26}}});
    QImage image = grabbed(merge, "merge-scan");
    expectReadable(image, QRect(189, 113, 371, 18));
    expectReadable(image, QRect(461, 194, 100, 26));
    // The grab contains only what is showing, so the page at index 1, the second, has to be
    // selected before its text can be read.
    merge.pages().panel->setSelectedPanelIndex(1);
    image = grabbed(merge, "merge-options");
    expectReadable(image, QRect(127, 131, 251, 20));
    if (!appearance.dark) {
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    }
}

TEST_P(WindowLookTest, DVDWindowPages)
{
    addItem(QStringLiteral("/m/a.mkv"));
    WindowMakeISO& iso = WindowMakeISO::instance();
    EXPECT_EQ(iso.size(), QSize(582, 234));
    expectBoxes(iso,
                {{"FilesCaption", {53, 24, 134, 18}},
                 {"mergeFPSLabel", {198, 118, 336, 18}},
                 {"NextButton", {462, 198, 100, 26}},
                 {"FormatCaption", {90, 17, 176, 18}},
                 {"VideoDVDPALNTSC", {278, 15, 186, 20}},
                 {"VideoDVDChapters", {278, 76, 186, 20}},
                 {"VideoDVDRemoveVOBfiles", {278, 142, 284, 18}},
                 {"VideoDVDWriting", {278, 167, 293, 18}},
                 {"MakeIsoProgressBar", {104, 109, 366, 22}}});
    // The box of FormatCaption is read from the picture, so its page is selected before the grab.
    // The geometry checks above did not depend on the page.
    iso.pages().panel->setSelectedPanelIndex(1);
    const QImage image = grabbed(iso, "dvd-options");
    expectReadable(image, QRect(90, 17, 176, 18));
    expectReadable(image, QRect(462, 198, 100, 26));
}

TEST_P(WindowLookTest, ImageWindows)
{
    addItem(QStringLiteral("/m/frame-0001.png"));
    addItem(QStringLiteral("/m/frame-0010.png"));
    WindowMovieToImages& mti = WindowMovieToImages::instance();
    EXPECT_EQ(mti.size(), QSize(582, 172));
    expectBoxes(mti,
                {{"imageFormatLabel", {27, 19, 174, 20}},
                 {"imageFormat", {213, 16, 134, 20}},
                 {"imagesWidth", {367, 47, 64, 25}},
                 {"imageFrames", {213, 80, 134, 20}},
                 {"imageCloseButton", {342, 126, 95, 26}},
                 {"imageStartButton", {449, 126, 113, 26}}});
    QImage image = grabbed(mti, "export-images");
    expectReadable(image, QRect(27, 19, 174, 20));
    expectReadable(image, QRect(449, 126, 113, 26));

    WindowImagesToMovie& itm = WindowImagesToMovie::instance();
    EXPECT_EQ(itm.size(), QSize(582, 304));
    // Both windows hold a control named imageStartButton, in different places. The search stays
    // within the window that is passed in, so the two are not mixed up.
    expectBoxes(itm,
                {{"CountFormatLabel", {69, 13, 130, 20}},
                 {"FramesPerSecondLabel", {57, 141, 142, 20}},
                 {"ImageSourceStart", {211, 45, 80, 24}},
                 {"ImageSourceEnd", {417, 45, 80, 24}},
                 {"ImageSourceLoop", {211, 78, 254, 20}},
                 {"ImageSourceTransparancy", {211, 203, 254, 20}},
                 {"imageStartButton", {449, 258, 113, 26}}});
    image = grabbed(itm, "images-to-movie");
    expectReadable(image, QRect(57, 141, 142, 20));
    expectReadable(image, QRect(211, 203, 254, 20));
}

TEST_P(WindowLookTest, PreviewAndCheckIntegrity)
{
    addItem(QStringLiteral("/m/a.mkv"));
    WindowPreview& preview = WindowPreview::instance();
    EXPECT_EQ(preview.size(), QSize(600, 153));
    expectBoxes(preview,
                {{"CheckBoxMuteAudio", {12, 118, 160, 20}},
                 {"CheckBoxRealTime", {184, 118, 129, 20}},
                 {"PreviewButton", {510, 118, 80, 26}}});
    QImage image = grabbed(preview, "preview");
    expectReadable(image, QRect(12, 118, 160, 20));
    expectReadable(image, QRect(510, 118, 80, 26));

    // Neither window is shown by this test. Sizes and boxes can be read from a hidden window, and
    // grab() draws it all the same.
    WindowCheckIntegrity& check = WindowCheckIntegrity::instance();
    EXPECT_EQ(check.size(), QSize(600, 400));
    expectBoxes(check, {{"CheckButton", {20, 14, 195, 26}}, {"PopupMenuLogType", {227, 14, 353, 20}}});
    image = grabbed(check, "check-integrity");
    expectReadable(image, QRect(20, 14, 195, 26));
}

TEST_P(WindowLookTest, WatchFoldersWindowWithAWatchedAndARefusedFolder)
{
    setThemeValues(appearance.dark);
    // Starts from the program's own services and swaps two: the watcher polls, and the timers do
    // not run. This is set before instance() is called below, so the window is made with these
    // services in place.
    WindowWatchFolderNew::setServicesForTesting([] {
        WatchFolderServices services = WatchFolderServices::program();
        services.makeWatcher = [] { return std::make_unique<platform::PollingDirectoryWatcher>(nullptr, false); };
        services.timersRun = false;
        return services;
    });
    // Files left by an earlier run, such as the light one, could bring folders back into the list
    // and upset the count of two below. Removing a file that does not exist simply returns false.
    for (const char* name : {WatchFoldersFileName, WatchDataFileName, WatchLogFileName, WatchKnownFileName})
        QFile::remove(watchFilePath(name));
    QDir(dir.path()).mkdir(QStringLiteral("watched"));
    writeText(QStringLiteral("not a folder"), QStringLiteral("x"));
    WindowWatchFolderNew& window = WindowWatchFolderNew::instance();
    WatchFolderController& controller = window.controller();
    controller.addFolder(dir.filePath(QStringLiteral("watched")));
    controller.addFolder(dir.filePath(QStringLiteral("not a folder"))); // refused by its watcher
    // The picture is taken only after the controller has finished looking, so the rows have
    // reached their final state. The refused folder keeps its row, which is why two are expected.
    ASSERT_TRUE(runEventsUntil([&controller] { return !controller.looking(); }));
    ASSERT_EQ(controller.WatchFolder.size(), 2u);
    controller.WatchFolder[0]->WatchFolderPreset = QStringLiteral("MP4 Container [.mp4]");
    // The log gets an entry because its first lines are tested for contrast at the end, and an
    // empty log would have none.
    controller.appendLog(QStringLiteral("12/05/2024 10:00 - Added to Watch Folder.\nFile: \"/w/clip.mp4\"\n\n"));
    window.show();
    EXPECT_EQ(window.size(), QSize(678, 478));
    expectBoxes(window,
                {{"ListboxWatchFolders", {0, 0, 678, 192}},
                 {"AddFolderButton", {13, 197, 90, 20}},
                 {"RemoveFolderButton", {110, 197, 95, 20}},
                 {"CheckBoxEnableWatchFolder", {20, 229, 239, 20}},
                 {"HideMainWindowCheckBox", {20, 250, 239, 20}},
                 {"AlwaysOnTopCheckBox", {353, 250, 180, 20}},
                 {"ClearLogButton", {588, 259, 80, 22}},
                 {"WatchFolderLog", {0, 293, 678, 185}}});
    // The second row starts at y 40. The offsets of the eyes, texts and buttons below are counted
    // from the row tops 0 and 40.
    EXPECT_EQ(window.ListboxWatchFolders->rowTop(1), 40);
    const QImage image = grabbed(window, "watch-folders");

    // The eyes: watched on the first row, not watched on the second, drawn
    // 30 % transparent on the list's background.
    const auto expectEye = [&](const PictureRef& eye, int top) {
        ASSERT_TRUE(eye);
        QImage drawn(eye->size(), QImage::Format_RGB32);
        drawn.fill(ListBackgroundColor);
        QPainter painter(&drawn);
        painter.setOpacity(0.7);
        eye->draw(painter, QPointF(0, 0));
        // The painter must be finished before the image it draws on is read.
        painter.end();
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = image.pixel(2 + x, top + 5 + y);
                if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                    ++differing;
            }
        EXPECT_EQ(differing, 0) << "eye on the row at " << top;
    };
    expectEye(ImageAssets::eye25y(), 0);
    expectEye(ImageAssets::eye25(), 40);
    // The two comparisons above would both pass if the eyes looked alike, so this makes sure that
    // the rows really show different pictures.
    EXPECT_TRUE(image.copy(2, 5, 25, 25) != image.copy(2, 45, 25, 25));

    // The path, "Encode to" its preset, and the button, on every row.
    for (int top : {0, 40}) {
        expectReadable(image, QRect(36, top + 2, 300, 15));
        expectReadable(image, QRect(36, top + 20, 200, 13));
        expectReadable(image, QRect(678 - 62, top + 12, 50, 14));
        // Compares a point on the button, x 638, with one to the left of it, x 598, in the same
        // pixel row. Equal colours would mean that only the caption is there and no button face.
        EXPECT_NE(image.pixel(678 - 40, top + 11), image.pixel(678 - 80, top + 11)) << "the button is drawn";
    }
    expectReadable(image, QRect(20, 229, 150, 20));
    expectReadable(image, QRect(588, 259, 80, 22));
    expectReadable(image, QRect(0, 293, 400, 40));
    if (!appearance.dark) {
        EXPECT_EQ(image.pixel(300, 280), qRgb(255, 255, 255));
    }
    // The window goes first, while the services it was made with are still set. Then the
    // replacement services and the loaded flag are reset, so the next run in this process does not
    // start from this one's state.
    delete WindowWatchFolderNew::existing();
    WindowWatchFolderNew::setServicesForTesting({});
    WatchFoldersLoaded = false;
}

// The returned name becomes the last part of the test's name, so a failure reads as Light or Dark
// and not as an index.
INSTANTIATE_TEST_SUITE_P(Appearances, WindowLookTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });
