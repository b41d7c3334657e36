// The batch list's rows as they are painted: colours at their design places,
// the texts and where they stand, the status button by state, the progress
// band, the summary lines and the kept output names.

#include "batch_list_fixture.h"

#include "platform/native_names.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "engine/second_beat.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "platform/native_names.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/chapters_record.h"
#include "records/compact_picture.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/mode_timer.h"
#include "ui/main/paint_helpers.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The name a row shows once the look-ups beside the window have answered:
// read again until a round of answers brings nothing new. A look under way
// (a paint's) may have looked before the latest change: each round asks
// anew.
QString settledOutputName(const BatchItemPtr& item, qint64 row)
{
    for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(runEventsUntil([] { return !rowOutputLooksUnderWay(); }, 60000));
        const quint64 before = rowOutputNewAnswers();
        const QString name = rowOutputName(item, row);
        EXPECT_TRUE(runEventsUntil([] { return !rowOutputLooksUnderWay(); }, 60000));
        if (rowOutputNewAnswers() == before)
            return name;
    }
    ADD_FAILURE() << "the row's name never settles";
    return {};
}

class BatchListPaintTest : public BatchListFixture {
protected:
    // What the window shows of a part of the list (in the list's
    // coordinates): its backing store, where only the repainted parts have
    // been drawn again.
    QImage shownPart(const QRect& part)
    {
        const QPoint at = list().viewport()->mapTo(window, part.topLeft());
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), part.width(), part.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // `count` rows of `height` shown, the second one's item encoding.
    BatchItem& showSecondRowBusy(int height, int count)
    {
        BatchItems.clear();
        batchListView().BatchRowHeight = height;
        addItems(count);
        showList();
        BatchItem& item = *BatchItems.at(1);
        item.IsConverting = true;
        item.status = StatusEncoding;
        item.Encoding_Progress = 10;
        item.EncodeElapsedTime = QStringLiteral("00:01");
        return item;
    }
};

// The colour of `over` with `top` painted on it at an opacity.
QRgb blend(QRgb over, QRgb top, double opacity)
{
    const auto mix = [&](int shift) {
        return int(std::lround(((top >> shift) & 0xFF) * opacity + ((over >> shift) & 0xFF) * (1 - opacity)));
    };
    return QRgb((mix(16) << 16) | (mix(8) << 8) | mix(0));
}

bool near(QRgb a, QRgb b, int tolerance = 3)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// The leftmost column and the lowest row inside `box` whose pixel passes
// `ink`; (-1, -1) when none does.
QPoint inkExtent(const QImage& image, const QRect& box, const std::function<bool(QRgb)>& ink)
{
    int left = -1;
    int bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!ink(rgbAt(image, x, y)))
                continue;
            if (left < 0 || x < left)
                left = x;
            bottom = qMax(bottom, y);
        }
    }
    return {left, bottom};
}

bool bright(QRgb c)
{
    return ((c >> 16) & 0xFF) > 0x80;
}

bool dark(QRgb c)
{
    return ((c >> 16) & 0xFF) < 0x40;
}

} // namespace

TEST_F(BatchListPaintTest, AnImportedClipShowsItsRowInTheDarkAppearance)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // A portrait clip: its thumbnail stays right of x 3 (a landscape one is
    // drawn 120 pixels wide from x 2.5).
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 3.0, true, {QStringLiteral("-vf"), QStringLiteral("transpose=1")}));
    ImportFilesToBatch({makeFile(clip)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    ASSERT_EQ(list().rowCount(), 1);
    list().clearSelection();

    const QImage image = grabList();
    const int w = W();
    const int g = G();
    ASSERT_EQ(list().defaultRowHeight(), 180);
    EXPECT_EQ(rgbAt(image, 3, 100), 0x242424u);       // row body
    EXPECT_EQ(rgbAt(image, 3, 175), 0x111111u);       // background between the rows
    EXPECT_EQ(rgbAt(image, w - 328, 100), 0x363636u); // divider
    EXPECT_EQ(rgbAt(image, g - 20, 163), 0x707070u);  // status button
    EXPECT_EQ(rgbAt(image, 3, 10), 0x363636u);        // header strip
    EXPECT_EQ(window->InfoButtonPosX, g);

    // The title from (8, 16), "Source" from (W - 386, 49), "Start" on the
    // status button from (G - 70, 158).
    const QPoint title = inkExtent(image, QRect(4, 2, 26, 18), bright);
    EXPECT_NEAR(title.x(), 8, 2);
    EXPECT_NEAR(title.y(), 15, 1);
    // (The source path, cut to W - 517 from x 134, reaches under the
    // caption's first letters.)
    const QPoint source = inkExtent(image, QRect(w - 370, 30, 38, 24), bright);
    EXPECT_GE(source.x(), 0);
    EXPECT_NEAR(source.y(), 48, 1);
    const QPoint start = inkExtent(image, QRect(g - 74, 141, 58, 22), dark);
    EXPECT_NEAR(start.x(), g - 70, 2);
    EXPECT_NEAR(start.y(), 157, 1);

    const auto texts = rowTexts(0);
    const auto* header = findText(texts, QStringLiteral("#1  clip.mp4  ("));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->at, QPointF(8, 16));
    ASSERT_TRUE(findExact(texts, QStringLiteral("Source")));
    EXPECT_EQ(findExact(texts, QStringLiteral("Source"))->at, QPointF(w - 386, 49));
    EXPECT_EQ(findExact(texts, QStringLiteral("Source"))->pixelSize, 16);
    ASSERT_TRUE(findText(texts, QStringLiteral("Target")));
    EXPECT_EQ(findText(texts, QStringLiteral("Target"))->at, QPointF(w - 313, 49));
    ASSERT_TRUE(findText(texts, QStringLiteral("Start")));
    EXPECT_EQ(findText(texts, QStringLiteral("Start"))->at, QPointF(g - 70, 158));
    EXPECT_EQ(findText(texts, QStringLiteral("Start"))->pixelSize, 14);
    EXPECT_EQ(findText(texts, QStringLiteral("00:00:03"))->at, QPointF(34, 162));
}

TEST_F(BatchListPaintTest, TheStatusButtonFollowsTheItemsState)
{
    addItems(1);
    BatchItem& item = *BatchItems.at(0);
    struct Case {
        const char* name;
        int rowHeight;
        qint64 status;
        bool converted;
        bool highlighted;
        bool selected;
        QString caption;
        QRgb fill;
    };
    const QRgb body = 0x242424;
    const QRgb selectedBody = 0x323232;
    const Case cases[] = {
        {"start", 180, StatusIdle, false, false, false, QStringLiteral("Start"), 0x707070},
        {"start hovered", 180, StatusIdle, false, true, false, QStringLiteral("Start"), 0x787878},
        {"start selected", 180, StatusIdle, false, false, true, QStringLiteral("Start"),
         blend(selectedBody, 0x707070, 0.7)},
        {"restart", 180, StatusIdle, true, false, false, QStringLiteral("Restart"), 0x66FF66},
        {"restart hovered", 180, StatusIdle, true, true, false, QStringLiteral("Restart"), 0x9BFF9B},
        {"restart hovered selected", 180, StatusIdle, true, true, true, QStringLiteral("Restart"), 0x9BFF9B},
        {"queued", 180, StatusQueued, false, false, false, QStringLiteral("Queued"), 0x707070},
        {"stop", 180, StatusEncoding, true, false, false, QStringLiteral("Stop"), 0x707070},
        {"stop requested", 180, StatusStopRequested, false, false, false, QStringLiteral("Stop"), 0x707070},
        {"out of range", 180, 7, false, false, false, QStringLiteral("Stop"), 0x707070},
        {"compact start", 68, StatusIdle, false, false, false, QStringLiteral("Start"), 0x707070},
        {"compact start hovered", 68, StatusIdle, false, true, false, QStringLiteral("Start"), 0xD3D3D3},
        {"compact restart", 68, StatusIdle, true, false, false, QStringLiteral("Restart"), 0x66FF66},
        {"compact restart hovered", 68, StatusIdle, true, true, false, QStringLiteral("Restart"), 0x9BFF9B},
        {"compact queued selected", 68, StatusQueued, false, false, true, QStringLiteral("Queued"),
         blend(selectedBody, 0x707070, 0.7)},
        {"compact stop hovered", 68, StatusEncoding, false, true, false, QStringLiteral("Stop"), 0xD3D3D3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batchListView().BatchRowHeight = c.rowHeight;
        list().setDefaultRowHeight(c.rowHeight);
        item.status = c.status;
        item.IsConverted = c.converted;
        item.IsConverting = false;
        StatusButtonHighlighted = c.highlighted;
        HoverBatchRow = 0;
        list().clearSelection();
        if (c.selected)
            list().setSelected(0, true);
        const QImage image = paintRow(0);
        const int g = G();
        const int y = c.rowHeight == 180 ? 163 : 57;
        EXPECT_TRUE(near(rgbAt(image, g - 20, y), c.fill, 2))
            << std::hex << rgbAt(image, g - 20, y) << " expected " << c.fill;
        const auto texts = rowTexts(0);
        const auto* caption = findText(texts, c.caption);
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->at, QPointF(g - 70, c.rowHeight == 180 ? 158 : 52));
        if (c.rowHeight == 180) {
            EXPECT_EQ(caption->colour, 0x000000u); // ButtonTextColor
        }
    }
    Q_UNUSED(body);
}

TEST_F(BatchListPaintTest, TheCompactRowAndItsFrame)
{
    addItems(2);
    batchListView().BatchRowHeight = 68;
    list().setDefaultRowHeight(68);
    EXPECT_EQ(list().visualRect(list().model()->index(1, 0)).top(), 68); // laid out again
    list().setSelected(1, true);
    const QImage image = grabList();
    const int w = W();
    EXPECT_EQ(rgbAt(image, 3, 40), 0x242424u);       // unselected body
    EXPECT_EQ(rgbAt(image, 3, 10), 0x363636u);       // its strip
    EXPECT_EQ(rgbAt(image, 3, 68 + 40), 0x323232u);  // selected body
    EXPECT_EQ(rgbAt(image, 3, 68 + 10), 0x5A5A5Au);  // selected strip
    EXPECT_EQ(rgbAt(image, w - 4, 40), 0x111111u);   // the 8 pixels at the right
    EXPECT_EQ(rgbAt(image, w - 128, 37), 0x707070u); // preset selector of the unselected row
    EXPECT_TRUE(near(rgbAt(image, w - 128, 68 + 37), blend(0x323232, 0x707070, 0.7), 2)); // faded

    const auto texts = rowTexts(1);
    EXPECT_EQ(findText(texts, QStringLiteral("#2  item1.mkv  (1.20 MB)"))->at, QPointF(8, 16));
    EXPECT_EQ(findText(texts, QStringLiteral("MOV Container"))->at, QPointF(w - 340, 51));

    // No executable: the strip is D6D6D6 and no status button is drawn.
    ffmpegCapabilities().CurrentFFmpegExecutable.reset();
    const QImage plain = paintRow(0);
    EXPECT_EQ(rgbAt(plain, 3, 10), 0xD6D6D6u);
    EXPECT_EQ(rgbAt(plain, G() - 20, 57), 0x242424u);
}

TEST_F(BatchListPaintTest, TheProgressBandAndTheJobFigures)
{
    addItems(1);
    BatchItem& item = *BatchItems.at(0);
    item.IsConverting = true;
    item.status = StatusEncoding;
    item.StatusText = QStringLiteral("Processing to MOV Container [.mov]");
    item.EncodedFileSize = QStringLiteral("12.00 KB (36.00 KB)");
    item.EncodeElapsedTime = QStringLiteral("00:01");
    item.EncodeRemainingTime = QStringLiteral("-00:02");
    item.Encoding_FPS = QStringLiteral("(25.0 FPS)");
    const int w = W();
    const QRgb band = blend(0x363636, 0x3FB6FF, 0.5);

    struct Case {
        const char* name;
        double progress;
        int bandEnd; // last x of the band, -1 none
        QString percent;
        double progressAfter;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"none", 0, -1, QStringLiteral("0"), 0},
        {"half", 50, 1 + (w - 10) / 2 - 1, QStringLiteral("50"), 50},
        {"rounded", 45.6, int(1 + (w - 10) * 0.456) - 1, QStringLiteral("46"), 45.6},
        {"full", 100, w - 10, QStringLiteral("100"), 100},
        {"beyond the row", 250, w - 10, QStringLiteral("250"), 250},
        {"infinite", inf, int(1 + (w - 10) * 0.99) - 1, QStringLiteral("99"), 99},
        {"not a number", nan, int(1 + (w - 10) * 0.99) - 1, QStringLiteral("99"), 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.Encoding_Progress = c.progress;
        const QImage image = paintRow(0);
        if (c.bandEnd < 0) {
            EXPECT_EQ(rgbAt(image, 2, 10), 0x363636u);
        } else {
            EXPECT_TRUE(near(rgbAt(image, 2, 10), band));
            EXPECT_TRUE(near(rgbAt(image, c.bandEnd - 1, 10), band));
            if (c.bandEnd + 2 < w - 8) {
                EXPECT_EQ(rgbAt(image, c.bandEnd + 2, 10), 0x363636u);
            }
        }
        EXPECT_EQ(rgbAt(image, w - 6, 10), 0x111111u); // never past the strip
        item.Encoding_Progress = c.progress;
        const auto texts = rowTexts(0);
        const auto* percent = findExact(texts, c.percent);
        ASSERT_TRUE(percent);
        EXPECT_EQ(percent->at, QPointF(w - 100, 116));
        EXPECT_EQ(percent->pixelSize, 38);
        EXPECT_EQ(window->procentText, c.percent);
        EXPECT_DOUBLE_EQ(item.Encoding_Progress, c.progressAfter);
        const auto* sign = findExact(texts, QStringLiteral("%"));
        ASSERT_TRUE(sign);
        EXPECT_GT(sign->at.x(), w - 70);
        EXPECT_EQ(sign->pixelSize, 20);
        EXPECT_EQ(findText(texts, QStringLiteral("12.00 KB (36.00 KB)"))->at, QPointF(w - 300, 96));
        EXPECT_EQ(findText(texts, QStringLiteral("00:01-00:02 (25.0 FPS)"))->at, QPointF(w - 300, 120));
        EXPECT_EQ(findText(texts, QStringLiteral("Processing to"))->at, QPointF(w - 313, 70));
        EXPECT_FALSE(findText(texts, QStringLiteral("Source")) == nullptr);
    }

    // A stop asked for: only the stage line.
    item.status = StatusStopRequested;
    const auto texts = rowTexts(0);
    EXPECT_FALSE(findText(texts, QStringLiteral("12.00 KB")));
    EXPECT_TRUE(findText(texts, QStringLiteral("Processing to")));
}

TEST_F(BatchListPaintTest, TheOutputSummaryLines)
{
    auto item = makeItem(QStringLiteral("a.mkv"));
    BatchItem& it = *item;
    AudioObject& a = *it.EncodeAudioStreamsObjects.front();
    VideoObject& v = *it.EncodeVideoStreamsObjects.front();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString audio;
        QString video;
    };
    const Case cases[] = {
        {"originals", [] {}, QStringLiteral("AAC Stereo 48000Hz 128 kb/s"), QStringLiteral("H264 160x120 25 CRF 23")},
        {"own values",
         [&] {
             a.channels = QStringLiteral("5.1");
             a.sampelrate = QStringLiteral("44100 Hz x");
             a.bitrate = QStringLiteral("192kbit/s");
             v.resolution = QStringLiteral("1280 x 720");
             v.fps = QStringLiteral("29.97 fps x");
             v.CRF = -1;
             v.bitrateManual = QStringLiteral("69");
         },
         // A size named without its sides: the line writes the source's.
         QStringLiteral("AAC 5.1 44100Hz x 192 kb/s"), QStringLiteral("H264 160x120 29.97fps x 69 kb/s")},
        {"default marker",
         [&] {
             a.bitrate = QStringLiteral("ORIGINAL");
             it.AudioBitrate = QStringLiteral("128 kb/s (default)");
             v.CRF = 0;
             it.advanced()->EncodeOption_HWEncodingNVEnc = true;
         },
         QStringLiteral("AAC 5.1 44100Hz x 128 kb/s"), QStringLiteral("H264 160x120 29.97fps x CQP 0")},
        {"a preset's box that the source is not scaled up to",
         [&] {
             v.resolution = QStringLiteral("1280x720 (HD720)");
             v.resolutionX = QStringLiteral("1280");
             v.resolutionY = QStringLiteral("720");
             v.DoNotScaleUpResolution = true;
         },
         QStringLiteral("AAC 5.1 44100Hz x 128 kb/s"), QStringLiteral("H264 160x120 29.97fps x CQP 0")},
        {"passthru and more streams",
         [&] {
             a.codec = QStringLiteral("passthru");
             it.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
             it.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
             v.codec = QStringLiteral("PassThru");
         },
         QStringLiteral("passthru+ 2 audio stream(s)"), QStringLiteral("PassThru")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        EXPECT_EQ(AudioSummaryText(it), c.audio);
        EXPECT_EQ(VideoSummaryText(it), c.video);
    }
    // The source's facts as the import keeps them, as the row reads them.
    EXPECT_EQ(bitRatesAsRead(QStringLiteral("AAC (LC) (MP4A) 44100HZ MONO 69KB/S(DEFAULT)")),
              QStringLiteral("AAC (LC) (MP4A) 44100HZ MONO 69 kb/s(DEFAULT)"));
    EXPECT_EQ(bitRatesAsRead(QStringLiteral("H264 320X240 1250 KB/S 25FPS")),
              QStringLiteral("H264 320X240 1250 kb/s 25FPS"));
    EXPECT_EQ(bitRateText(QStringLiteral("N/A")), QStringLiteral("N/A"));
    // The rows keep what they read: many more texts than are kept, each
    // read twice, and none ever reads as another one.
    QStringList misread;
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 400; ++k) {
            const QString n = QString::number(k);
            if (bitRatesAsRead(QStringLiteral("H264 ") + n + QStringLiteral("KB/S"))
                    != QStringLiteral("H264 ") + n + QStringLiteral(" kb/s")
                || bitRateText(n + QStringLiteral("k")) != n + QStringLiteral(" kb/s"))
                misread << n;
        }
    }
    EXPECT_TRUE(misread.isEmpty()) << misread.join(QLatin1Char(' ')).toStdString();

    // The icons row: only what the item carries, from W - 314.
    BatchItems.append(item);
    RefreshBatchList();
    it.EncodeFilterObjects.resize(3, std::make_shared<FilterObject>());
    it.EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    it.EncodeTrimming = true;
    const auto texts = rowTexts(0);
    const int w = W();
    EXPECT_EQ(findText(texts, QStringLiteral("+ 3x"))->at, QPointF(w - 314, 138));
    EXPECT_EQ(window->leftOffset, w - 314 + 52 + 40);
    // No video record: neither the video line nor the icons row.
    it.EncodeVideoStreamsObjects.clear();
    const auto noVideo = rowTexts(0);
    EXPECT_FALSE(findText(noVideo, QStringLiteral("+ 3x")));
    EXPECT_TRUE(findText(noVideo, QStringLiteral("audio stream(s)")));
}

TEST_F(BatchListPaintTest, TheOutputNameIsKeptUntilTheFolderChanges)
{
    addItems(1);
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(settledOutputName(item, 0), QStringLiteral("item0.mov"));
    rowTexts(0);
    EXPECT_EQ(window->destinationText, QStringLiteral("item0.mov"));

    // A file of that name appears: the folder changed, the name moves on
    // (the folder's time moves on by the system clock's ticks: a pause
    // first).
    QThread::msleep(20);
    QFile taken(folder.filePath(QStringLiteral("item0.mov")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(settledOutputName(item, 0), QStringLiteral("item0-0.mov")) << "numbered as the job numbers it";
    // The item's extension changes.
    item->EncodeFileExtension = QStringLiteral(".mkv");
    EXPECT_EQ(settledOutputName(item, 0), QStringLiteral("item0.mkv"));
    // A chosen output file is shown by its name.
    item->outputFile = makeFile(folder.filePath(QStringLiteral("chosen.name.mp4")));
    EXPECT_EQ(settledOutputName(item, 0), QStringLiteral("chosen.name.mkv"));
    // An item without a destination shows no name and paints all the same.
    item->outputFile.reset();
    item->destinationPath.reset();
    EXPECT_EQ(settledOutputName(item, 0), QString());
    paintRow(0);
}

// A source whose name is Latin-1 bytes, not UTF-8, is read as its Latin-1
// characters in its title and its output's name, and no text shows the
// byte as it is held.
TEST_F(BatchListPaintTest, ANameThatIsNotUtf8ReadsAsLatin1)
{
    BatchItems.append(makeItem(platform::nameOfNative("caf\xe9.mkv")));
    RefreshBatchList();
    const std::vector<TextRecorder::Text> texts = rowTexts(0);
    const auto shows = [&texts](const QString& part) {
        return std::any_of(texts.begin(), texts.end(),
                           [&part](const TextRecorder::Text& t) { return t.text.contains(part); });
    };
    EXPECT_TRUE(shows(QStringLiteral("#1  caf\u00e9.mkv")));
    EXPECT_TRUE(shows(QStringLiteral("caf\u00e9.mov")));
    EXPECT_FALSE(shows(QString(QChar(0xEFE9))));
}

TEST_F(BatchListPaintTest, TheDropHintStandsBelowTheLastRow)
{
    // No row: the background only.
    const QImage empty = grabList();
    for (int y = 0; y < 120; y += 4)
        EXPECT_EQ(rgbAt(empty, G() / 2, y), 0x111111u);

    addItems(3);
    batchListView().BatchRowHeight = 68;
    list().setDefaultRowHeight(68);
    const QImage image = grabList();
    const QPoint hint = inkExtent(image, QRect(0, 3 * 68, G(), 68), [](QRgb c) { return near(c, 0xA0A0A0, 40); });
    ASSERT_GE(hint.x(), 0);
    EXPECT_GE(hint.y(), 3 * 68 + 58); // baseline 64 below the place's top
    EXPECT_LE(hint.y(), 3 * 68 + 67);
    EXPECT_GT(hint.x(), G() / 4); // centred
}

// A job's error ending marks its row: "Retry" on a red fill and the
// failure's short reason on the header strip, in the large and the compact
// row, and the count label counts it, until the item is started again. A
// job the user stopped, and one that succeeded, are not failures.
TEST_F(BatchListPaintTest, AFailedRowIsDrawnFailedUntilStartedAgain)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    addItems(3);
    const auto lineFor = [&](int i, const QString& video, int seconds) {
        return QStringLiteral(" -re -f lavfi -i testsrc=size=160x120:rate=25:duration=%1 -c:v %2 -y ")
                   .arg(seconds)
                   .arg(video)
            + platform::quoteArg(folder.filePath(QStringLiteral("out%1.mkv").arg(i)));
    };
    const QString good = QStringLiteral("libx264 -preset ultrafast");
    const QString lines[] = {lineFor(0, QStringLiteral("nosuchenc"), 1), lineFor(1, good, 1), lineFor(2, good, 30)};
    std::vector<BatchItemPtr> items;
    for (int i = 0; i < 3; ++i) {
        const BatchItemPtr item = BatchItems.at(i);
        item->plan.encodeLine = lines[i];
        item->outputFile = makeFile(folder.filePath(QStringLiteral("out%1.mkv").arg(i)));
        batchScheduler().queue(Job{item, item->plan, jobs::Encode{}});
        batchScheduler().start(item);
        items.push_back(item);
    }
    const auto ended = [](const BatchItemPtr& item) { return !item->Engine && !item->IsConverting; };
    ASSERT_TRUE(runUntil([&] { return items[2]->Encoding_Progress > 0 && ended(items[0]) && ended(items[1]); }));
    items[2]->Engine->requestStop();
    ASSERT_TRUE(runUntil([&] { return ended(items[2]); }));

    const QString reason = items[0]->failure.reason();
    EXPECT_TRUE(items[0]->failure.isSet());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_NE(reason, QStringLiteral("Failed"));
    EXPECT_FALSE(reason.contains(QLatin1Char('\n')));
    EXPECT_FALSE(items[1]->failure.isSet());
    EXPECT_FALSE(items[2]->failure.isSet());
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues 1 Failed"));

    struct Look {
        int row;
        QString caption;
        QRgb fill;
        bool reasonShown;
    };
    const Look looks[] = {{0, QStringLiteral("Retry"), 0xFF6666, true},
                          {1, QStringLiteral("Restart"), 0x66FF66, false},
                          {2, QStringLiteral("Start"), 0x707070, false}};
    for (const int height : {180, 68}) {
        batchListView().BatchRowHeight = height;
        list().setDefaultRowHeight(height);
        StatusButtonHighlighted = false;
        list().clearSelection();
        for (const Look& look : looks) {
            SCOPED_TRACE(look.caption.toStdString() + " " + std::to_string(height));
            const QImage image = paintRow(look.row);
            EXPECT_TRUE(near(rgbAt(image, G() - 20, height == 180 ? 163 : 57), look.fill, 2))
                << std::hex << rgbAt(image, G() - 20, height == 180 ? 163 : 57);
            const auto texts = rowTexts(look.row);
            ASSERT_TRUE(findExact(texts, look.caption));
            const auto* shown = findText(texts, reason.left(12));
            EXPECT_EQ(shown != nullptr, look.reasonShown);
            if (shown) {
                EXPECT_DOUBLE_EQ(shown->at.y(), 16.0); // on the header strip
                // The title gives way to it.
                const auto* title = findText(texts, QStringLiteral("item0"));
                ASSERT_TRUE(title);
                EXPECT_LT(title->at.x()
                              + QFontMetricsF(paintFont(QStringLiteral("Segoe UI"), 14)).horizontalAdvance(title->text),
                          shown->at.x());
            }
        }
    }

    // Started again: no longer failed, and not once it has succeeded.
    items[0]->plan.encodeLine = lineFor(0, good, 1);
    batchScheduler().queue(Job{items[0], items[0]->plan, jobs::Encode{}});
    batchScheduler().start(items[0]);
    UpdateFileCountLabel(); // as the scheduler does after each start
    EXPECT_FALSE(items[0]->failure.isSet());
    EXPECT_EQ(window->filecountLabel->text().contains(QStringLiteral("Failed")), false);
    ASSERT_TRUE(runUntil([&] { return ended(items[0]); }));
    EXPECT_TRUE(items[0]->IsConverted);
    EXPECT_TRUE(findExact(rowTexts(0), QStringLiteral("Restart")));
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues"));
}

namespace {

// The regions in which a widget is painted.
class PaintedRegions : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

void letPaintsHappen()
{
    // The rows' names as the disk gives them first: a late answer draws
    // the list again.
    EXPECT_TRUE(runEventsUntil([] { return !rowOutputLooksUnderWay(); }, 60000));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(BatchListPaintTest, EveryRepaintNamesTheOutputsAsTheFolderHoldsThemThen)
{
    batchListView().BatchRowHeight = 180;
    addItems(2); // all the rows the window shows whole
    showList();
    letPaintsHappen();
    // What the window shows of a row after a repaint of the whole list.
    const auto shownRow = [&](int row) {
        const QPoint at = list().viewport()->mapTo(window, QPoint(0, list().rowTop(row)));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), list().viewport()->width(), list().defaultRowHeight())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto take = [&](const QString& name) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // Rows that share a folder, changed twice between repaints (the
    // folder's time moves on by the system clock's ticks: a pause first).
    const std::vector<std::vector<QString>> changes = {{QStringLiteral("item0.mov"), QStringLiteral("item1.mov")},
                                                       {QStringLiteral("item0-0.mov")}};
    for (const std::vector<QString>& names : changes) {
        QThread::msleep(20);
        for (const QString& name : names)
            take(name);
        // The names come from the disk beside the window: drawn once
        // they are known.
        for (int row = 0; row < 2; ++row)
            settledOutputName(BatchItems.at(row), row);
        list().viewport()->repaint();
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            // A row painted on its own looks at the folder anew.
            EXPECT_EQ(shownRow(row), paintRow(row).convertToFormat(QImage::Format_RGB32));
        }
    }
    EXPECT_EQ(settledOutputName(BatchItems.at(0), 0), QStringLiteral("item0-1.mov"));
    EXPECT_EQ(settledOutputName(BatchItems.at(1), 1), QStringLiteral("item1-0.mov"));
}

// While jobs run, the progress repaint asks only for the parts of the
// converting rows that show the job, only when what they show has changed,
// and nothing while the window is minimised.
// The percent's sign stands after the figure's width in the sign's own
// size: a change of the figure asks for the sign too, even when the
// figure's own digits end where they ended.
TEST_F(BatchListPaintTest, APercentChangeRepaintsItsSign)
{
    BatchItem& item = showSecondRowBusy(180, 3);
    letPaintsHappen();
    const QRect line = jobFigureLineArea(W(), JobFigureLine::Percent);
    for (const auto& [before, now] : {std::pair{"13", "14"}, {"41", "47"}, {"8", "9"}}) {
        SCOPED_TRACE(now);
        const QRegion asked = jobFigureChangeArea(W(), JobFigureLine::Percent, QString::fromLatin1(before),
                                                  QString::fromLatin1(now), *list().viewport());
        EXPECT_EQ(asked.boundingRect().right(), line.right());
    }
    // Through the window's own progress repaint: the row seen busy first,
    // then its percent moving on by one.
    item.Encoding_Progress = 13;
    window->ProgressUpdateTimer_Action();
    letPaintsHappen();
    PaintedRegions painted;
    list().viewport()->installEventFilter(&painted);
    item.Encoding_Progress = 14;
    window->ProgressUpdateTimer_Action();
    letPaintsHappen();
    list().viewport()->removeEventFilter(&painted);
    window->ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    // Of the percent's line (the band moved too), up to its shown end.
    const QRect shownLine = line.translated(0, list().rowTop(1)) & list().viewport()->rect();
    ASSERT_EQ(painted.regions.size(), 1u);
    EXPECT_EQ((painted.regions[0] & shownLine).boundingRect().right(), shownLine.right());
}

TEST_F(BatchListPaintTest, TheProgressRepaintAsksOnlyForChangedJobFigures)
{
    for (const int height : {180, 68}) {
        SCOPED_TRACE(height);
        BatchItem& item = showSecondRowBusy(height, 3);
        letPaintsHappen();
        PaintedRegions painted;
        list().viewport()->installEventFilter(&painted);

        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        const int top = list().rowTop(1);
        const QRect row(0, top, list().viewport()->width(), list().defaultRowHeight());
        const auto shownRow = [&] { return shownPart(row); };
        // A row seen busy for the first time: all of it (its buttons show the
        // job too).
        ASSERT_EQ(painted.regions.size(), 1u);
        EXPECT_EQ(painted.regions[0], QRegion(row));

        // Nothing new to show: no repaint.
        painted.regions.clear();
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        EXPECT_TRUE(painted.regions.empty());

        // The clock moved: of its line (the large row's clock line, the
        // compact row's header strip) where its last digit stands, and the
        // row then shows what a whole repaint shows.
        item.EncodeElapsedTime = QStringLiteral("00:02");
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        const QRect figures =
            (height == 180 ? jobFigureLineArea(W(), JobFigureLine::Clock) : rowProgressArea(W())).translated(0, top);
        ASSERT_EQ(painted.regions.size(), 1u);
        if (height == 180) {
            EXPECT_TRUE(figures.contains(painted.regions[0].boundingRect()));
            EXPECT_LT(painted.regions[0].boundingRect().width(), figures.width() / 4);
        } else {
            EXPECT_EQ(painted.regions[0], QRegion(figures) & row);
        }
        EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));
        if (height == 180) {
            // Each line on its own: the whole line when its length or its
            // first character changed, else a part of it; either way the
            // row then shows what a whole repaint shows (a part too small
            // for the glyphs' ink leaves old pixels behind).
            enum Asked { WholeLine, PartOfLine };
            struct Change {
                const char* name;
                JobFigureLine line;
                Asked asked;
                std::function<void()> change;
            };
            const auto percent = [&](double value) { return [&item, value] { item.Encoding_Progress = value; }; };
            const auto size = [&](const char* text) {
                return [&item, text] { item.EncodedFileSize = QString::fromUtf8(text); };
            };
            const auto elapsed = [&](const char* text) {
                return [&item, text] { item.EncodeElapsedTime = QString::fromUtf8(text); };
            };
            const Change changes[] = {
                {"size", JobFigureLine::Size, WholeLine, size("1.25 MB (12.50 MB)")},
                {"size digit", JobFigureLine::Size, PartOfLine, size("1.25 MB (12.51 MB)")},
                {"size digits", JobFigureLine::Size, PartOfLine, size("1.25 MB (19.97 MB)")},
                {"size unit KB to MB", JobFigureLine::Size, PartOfLine, size("1.25 KB (19.97 MB)")},
                {"size unit", JobFigureLine::Size, PartOfLine, size("1.25 MB (19.97 MB)")},
                {"size longer", JobFigureLine::Size, WholeLine, size("1.25 MB (119.97 MB)")},
                {"size bytes", JobFigureLine::Size, WholeLine, size("0 Bytes (0 Bytes)")},
                {"rate", JobFigureLine::Clock, WholeLine, [&] { item.Encoding_FPS = QStringLiteral("(1234 FPS)"); }},
                {"clock", JobFigureLine::Clock, WholeLine,
                 [&] {
                     item.EncodeElapsedTime = QStringLiteral("123:45:59");
                     item.EncodeRemainingTime = QStringLiteral("-999:59:59");
                 }},
                {"clock 0:59", JobFigureLine::Clock, WholeLine, elapsed("0:59")},
                {"clock 0:59 to 1:00", JobFigureLine::Clock, WholeLine, elapsed("1:00")},
                {"clock 00:59", JobFigureLine::Clock, WholeLine, elapsed("00:59")},
                {"clock 00:59 to 01:00", JobFigureLine::Clock, PartOfLine, elapsed("01:00")},
                {"clock 01:01", JobFigureLine::Clock, PartOfLine, elapsed("01:01")},
                {"percent 9", JobFigureLine::Percent, WholeLine, percent(9)},
                {"percent 9 to 10", JobFigureLine::Percent, WholeLine, percent(10)},
                {"percent 11", JobFigureLine::Percent, PartOfLine, percent(11)},
                {"percent 17", JobFigureLine::Percent, PartOfLine, percent(17.4)},
                {"percent 99", JobFigureLine::Percent, WholeLine, percent(99)},
                {"percent 99 to 100", JobFigureLine::Percent, WholeLine, percent(100)},
                {"percent back to 10", JobFigureLine::Percent, WholeLine, percent(10)},
                {"stage", JobFigureLine::Stage, WholeLine,
                 [&] { item.StatusText = QStringLiteral("Pass 2 of 2, Ågé"); }},
                {"stage cleared", JobFigureLine::Stage, WholeLine, [&] { item.StatusText.clear(); }},
            };
            for (const Change& c : changes) {
                SCOPED_TRACE(c.name);
                painted.regions.clear();
                c.change();
                window->ProgressUpdateTimer_Action();
                letPaintsHappen();
                const QRegion line = QRegion(jobFigureLineArea(W(), c.line).translated(0, top)) & row;
                // The percent also moves the band: only its line counts.
                ASSERT_EQ(painted.regions.size(), 1u);
                const QRegion asked = painted.regions[0] & line;
                if (c.asked == WholeLine) {
                    EXPECT_EQ(asked, line);
                } else {
                    EXPECT_FALSE(asked.isEmpty());
                    EXPECT_NE(asked, line);
                }
                if (c.line != JobFigureLine::Percent) {
                    EXPECT_EQ(painted.regions[0], asked);
                }
                EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));
            }

            // Two places apart changed (the elapsed and the remaining
            // seconds): each of them, not what stands between them.
            painted.regions.clear();
            const QString clockBefore = jobFigureLineText(item, JobFigureLine::Clock);
            item.EncodeElapsedTime = QStringLiteral("01:03");
            item.EncodeRemainingTime = QStringLiteral("-999:59:58");
            ASSERT_EQ(clockBefore.size(), jobFigureLineText(item, JobFigureLine::Clock).size());
            window->ProgressUpdateTimer_Action();
            letPaintsHappen();
            ASSERT_EQ(painted.regions.size(), 1u);
            const QRect clockLine = jobFigureLineArea(W(), JobFigureLine::Clock).translated(0, top);
            const QFontMetricsF metrics(paintFont(QStringLiteral("Segoe UI"), 13));
            const auto charAt = [&](int index) {
                return QPoint(int(W() - 300 + metrics.horizontalAdvance(clockBefore.left(index)) + 2),
                              clockLine.center().y());
            };
            EXPECT_TRUE(painted.regions[0].contains(charAt(4)));
            EXPECT_TRUE(painted.regions[0].contains(charAt(14)));
            EXPECT_FALSE(painted.regions[0].contains(charAt(9)));
            EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));
        }

        // The band grew: of the header strip only where its end moved, and
        // what it shows now is what a whole repaint shows.
        painted.regions.clear();
        const QImage wholeBefore = paintRow(1);
        item.Encoding_Progress = 20.4;
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        ASSERT_EQ(painted.regions.size(), 1u);
        const QRect strip = rowProgressArea(W()).translated(0, top);
        const QRegion bandPart = painted.regions[0] & strip;
        EXPECT_FALSE(bandPart.isEmpty());
        const int bandFrom = int((W() - 10) * 0.10), bandTo = int((W() - 10) * 0.204);
        EXPECT_LE(bandPart.boundingRect().left(), bandFrom + 1);
        EXPECT_GE(bandPart.boundingRect().right(), bandTo + 1);
        EXPECT_LT(bandPart.boundingRect().width(), bandTo - bandFrom + 8);
        if (height == 180) {
            // The percent moved too.
            EXPECT_TRUE(painted.regions[0].contains(jobFigureLineArea(W(), JobFigureLine::Percent).translated(0, top)));
        }
        EXPECT_NE(paintRow(1), wholeBefore);
        EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));

        // The status changed (a stop asked for): the whole row, whose
        // status button shows it too.
        painted.regions.clear();
        item.status = StatusStopRequested;
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        ASSERT_EQ(painted.regions.size(), 1u);
        EXPECT_EQ(painted.regions[0], QRegion(row));
        item.status = StatusEncoding;
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();

        // Minimised: nothing is asked for.
        window->showMinimized();
        letPaintsHappen();
        painted.regions.clear();
        item.EncodeElapsedTime = QStringLiteral("00:03");
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        EXPECT_TRUE(painted.regions.empty());
        window->showNormal();
        list().viewport()->removeEventFilter(&painted);
    }
}

// While the second beat runs (a job's clock moves on with it), the
// progress repaint gives a busy row what its job reported at any moment of
// the second in the first turn after the next beat, with the clock that
// beat moved on: at most one repaint of the row a beat, each with the
// clock's change, after which the row shows what a whole repaint shows. A
// changed status does not wait for the beat.
TEST_F(BatchListPaintTest, ABusyRowTakesItsNewFiguresOnceEachBeat)
{
    // The paints of the busy row, each with the beat it came in. Another
    // row is painted when a look beside the window answers for it (its
    // output's name), which on a busy machine comes late; that is no paint
    // of the busy row's.
    struct BeatPaints : QObject {
        QRect row;
        std::vector<std::pair<quint64, QRegion>> paints;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            if (region.intersects(row))
                paints.emplace_back(secondBeat().beats(), region & row);
            return false;
        }
    };
    for (const int height : {180, 68}) {
        SCOPED_TRACE(height);
        BatchItem& item = showSecondRowBusy(height, 2);
        item.Encoding_Progress = 1;
        item.EncodedFileSize = QStringLiteral("1.25 MB (10.00 MB)");
        int seconds = 1;
        const int clock = secondBeat().join(
            [&] { item.EncodeElapsedTime = QStringLiteral("00:%1").arg(++seconds, 2, 10, QLatin1Char('0')); },
            SecondBeat::Keeps::Time);
        // The encoder's reports, at other moments of the second: its size,
        // and the band moves on.
        QTimer encoder;
        int reports = 0;
        QObject::connect(&encoder, &QTimer::timeout, [&] {
            ++reports;
            item.EncodedFileSize = QStringLiteral("1.25 MB (%1 MB)").arg(10 + reports * 0.07, 0, 'f', 2);
            item.Encoding_Progress = qMin(90.0, 1.0 + reports);
        });
        // The progress repaint as a running job keeps it: its first turn
        // paints the row whole, then its timer goes on by itself.
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        BeatPaints painted;
        painted.row = QRect(0, list().rowTop(1), list().viewport()->width(), list().defaultRowHeight());
        list().viewport()->installEventFilter(&painted);
        encoder.start(300);
        const quint64 first = secondBeat().beats();
        ASSERT_TRUE(runEventsUntil([&] { return secondBeat().beats() >= first + 4; }, 30000));
        encoder.stop();
        const int top = list().rowTop(1);
        const QRegion clockLine(
            (height == 180 ? jobFigureLineArea(W(), JobFigureLine::Clock) : rowProgressArea(W())).translated(0, top));
        const quint64 beats = secondBeat().beats() - first;
        EXPECT_GE(painted.paints.size(), 2u);
        EXPECT_LE(painted.paints.size(), beats + 1);
        for (const auto& [beat, region] : painted.paints)
            EXPECT_TRUE(region.intersects(clockLine)) << beat;
        // The last reports show with the next beat.
        const quint64 last = secondBeat().beats();
        ASSERT_TRUE(runEventsUntil([&] { return !painted.paints.empty() && painted.paints.back().first > last; }));
        const QRect row(0, top, list().viewport()->width(), list().defaultRowHeight());
        const auto shownRow = [&] { return shownPart(row); };
        EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));

        // A stop asked for: the whole row in the same turn, its status
        // button too.
        painted.paints.clear();
        item.status = StatusStopRequested;
        window->ProgressUpdateTimer_Action();
        letPaintsHappen();
        ASSERT_EQ(painted.paints.size(), 1u);
        EXPECT_EQ(painted.paints[0].second, QRegion(row));
        EXPECT_EQ(shownRow(), paintRow(1).convertToFormat(QImage::Format_RGB32));
        list().viewport()->removeEventFilter(&painted);
        secondBeat().leave(clock);
        window->ProgressUpdateTimer->setMode(ModeTimer::ModeOff);
    }
}

// A repaint of any part of a row draws there what a whole repaint draws:
// what the row paints of its pieces (texts, pictures, fills, buttons) where
// they meet the part asked for. The row is first painted over in magenta;
// it is then repainted in small tiles through the list's own paint events,
// and what the window shows must be the whole row, magenta nowhere.
TEST_F(BatchListPaintTest, ARowRepaintedInPartsShowsWhatAWholeRepaintShows)
{
    addItems(2);
    BatchItem& item = *BatchItems.at(1);
    item.VideoDisplayInfo = QStringLiteral("H264 (High) 1920x1080 SAR 1:1 DAR 16:9 25 fps, a rather long line to cut");
    item.SubtitlesStreamsLanguages = QStringLiteral("eng, deu, fra");
    item.EncodeTrimming = true;
    item.EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
    const auto busy = [&] {
        item.IsConverting = true;
        item.status = StatusEncoding;
        item.Encoding_Progress = 37.5;
        item.StatusText = QStringLiteral("Processing to MOV Container [.mov]");
        item.EncodedFileSize = QStringLiteral("1.25 MB (12.50 MB)");
        item.EncodeElapsedTime = QStringLiteral("00:12");
        item.EncodeRemainingTime = QStringLiteral("-00:20");
        item.Encoding_FPS = QStringLiteral("(75.0 FPS)");
    };
    const auto idle = [&] {
        item.IsConverting = false;
        item.status = StatusIdle;
        item.IsConverted = true;
    };
    struct Case {
        const char* name;
        int rowHeight;
        std::function<void()> setUp;
        bool selected;
    };
    const Case cases[] = {
        {"large, busy", 180, busy, false},
        {"large, busy, selected", 180, busy, true},
        {"large, converted, selected and hovered", 180, idle, true},
        {"compact, busy", 68, busy, false},
        {"compact, converted, selected", 68, idle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batchListView().BatchRowHeight = c.rowHeight;
        list().setDefaultRowHeight(c.rowHeight);
        c.setUp();
        list().clearSelection();
        list().setSelected(1, c.selected);
        HoverBatchRow = c.selected ? 1 : -1;
        StatusButtonHighlighted = c.selected;
        TerminalButtonHighlighted = c.selected;
        showList();
        letPaintsHappen();
        const int top = list().rowTop(1);
        const QRect row(0, top, list().viewport()->width(), list().defaultRowHeight());

        const auto painter = list().onCellTextPaint;
        list().onCellTextPaint = [](QPainter& g, int, int, int, int) {
            g.fillRect(g.clipBoundingRect(), Qt::magenta);
            return false;
        };
        list().viewport()->repaint(row);
        list().onCellTextPaint = painter;

        for (int y = row.top(); y <= row.bottom(); y += 12) {
            for (int x = row.left(); x <= row.right(); x += 24) {
                list().viewport()->repaint(QRect(x, y, 24, 12) & row);
            }
        }
        const QPoint at = list().viewport()->mapTo(window, row.topLeft());
        const QImage shown = window->screen()
                                 ->grabWindow(window->winId(), at.x(), at.y(), row.width(), row.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, paintRow(1).convertToFormat(QImage::Format_RGB32));
    }
    HoverBatchRow = -1;
    StatusButtonHighlighted = false;
    TerminalButtonHighlighted = false;
}

// A row painted whole is copied from its kept picture while it shows the
// same: after each change of what the rows show, a whole repaint of the
// list shows what the rows drawn as they are show, in both row sizes.
TEST_F(BatchListPaintTest, KeptRowPicturesShowEveryChangeOfTheirRows)
{
    const auto shown = [&] {
        list().viewport()->repaint();
        const QPoint at = list().viewport()->mapTo(window, QPoint(0, 0));
        return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), list().viewport()->width(), list().viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawnAsTheRowsAre = [&] {
        setRowPicturesForTesting(false);
        const QImage image = shown();
        setRowPicturesForTesting(true);
        return image;
    };
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const auto item = [](int row) -> BatchItem& { return *BatchItems.at(row); };
    const Change changes[] = {
        {"the size in a title", [&] { item(1).Filesize = QStringLiteral("2.40 MB"); }},
        {"the preset", [&] { item(1).EncodePresetName = QStringLiteral("MP4 Container [.mp4]"); }},
        {"the video line", [&] { item(2).VideoDisplayInfo = QStringLiteral("HEVC 3840x2160 50 fps"); }},
        {"the thumbnail",
         [&] {
             QImage shot(240, 180, QImage::Format_RGB32);
             shot.fill(QColor(0x20, 0x80, 0xC0));
             item(1).screenshot = shot;
         }},
        {"converting",
         [&] {
             item(1).IsConverting = true;
             item(1).status = StatusEncoding;
             item(1).Encoding_Progress = 37.5;
             item(1).StatusText = QStringLiteral("Processing to MOV Container [.mov]");
             item(1).EncodedFileSize = QStringLiteral("1.25 MB (12.50 MB)");
             item(1).EncodeElapsedTime = QStringLiteral("00:12");
             item(1).EncodeRemainingTime = QStringLiteral("-00:20");
             item(1).Encoding_FPS = QStringLiteral("(75.0 FPS)");
         }},
        {"a figure of the job", [&] { item(1).EncodeElapsedTime = QStringLiteral("00:13"); }},
        {"the progress", [&] { item(1).Encoding_Progress = 61; }},
        {"converted",
         [&] {
             item(1).IsConverting = false;
             item(1).status = StatusIdle;
             item(1).IsConverted = true;
         }},
        {"failed", [&] { item(2).failure.set(QStringLiteral("The output could not be written")); }},
        {"selected", [&] { list().selectRow(2); }},
        {"the pointer on the status button",
         [&] {
             HoverBatchRow = 2;
             StatusButtonHighlighted = true;
         }},
        // The row shows again what it showed a change before.
        {"the pointer off the status button", [&] { StatusButtonHighlighted = false; }},
        {"the pointer on the terminal button",
         [&] {
             StatusButtonHighlighted = false;
             TerminalButtonHighlighted = true;
         }},
        {"an item removed above",
         [&] {
             BatchItems.removeAt(0);
             RefreshBatchList();
             HoverBatchRow = -1;
             TerminalButtonHighlighted = false;
         }},
        {"the light appearance", [&] { setThemeValues(false); }},
        {"no FFmpeg", [&] { ffmpegCapabilities().CurrentFFmpegExecutable = File(); }},
        {"a narrower window", [&] { window->resize(window->width() - 37, window->height()); }},
    };
    for (const int height : {180, 68}) {
        SCOPED_TRACE(height);
        BatchItems.clear();
        setThemeValues(true);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/usr/bin/ffmpeg"));
        batchListView().BatchRowHeight = height;
        list().setDefaultRowHeight(height);
        addItems(4);
        showList();
        letPaintsHappen();
        shown();
        ASSERT_GT(keptRowPictures(), 0);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            change.make();
            QCoreApplication::processEvents();
            const QImage fromPictures = shown();
            EXPECT_GT(keptRowPictures(), 0);
            EXPECT_EQ(fromPictures, drawnAsTheRowsAre());
            // The pictures of this state, for the next change.
            shown();
        }
    }
}

// The busy animation, as the right pane shows it while a job runs: what the
// window shows of it (its backing store, where a frame's change repaints
// only the squares that change) is always the frame of the moment, drawn as
// the frames are, over the pane's background; also after the window was
// minimised or the page left while the frames went on, after a resize, and
// in both appearances.
TEST_F(BatchListPaintTest, TheBusyAnimationShowsTheFrameOfTheMoment)
{
    for (const bool darkAppearance : {false, true}) {
        SCOPED_TRACE(darkAppearance);
        appearance.dark = darkAppearance;
        deleteMainWindow();
        makeWindow();
        addItems(1);
        BatchItems.at(0)->IsConverting = true;
        BatchItems.at(0)->status = StatusEncoding;
        window->PagePanelRight->setVisible(true);
        window->PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage);
        showList();
        batchScheduler().runPass(); // the jobs are active: the frames run
        letPaintsHappen();
        Canvas* canvas = window->CanvasAnimation;
        ASSERT_TRUE(canvas->isVisible());

        const auto shown = [&] {
            const QPoint at = canvas->mapTo(window, QPoint(0, 0));
            return window->screen()
                ->grabWindow(window->winId(), at.x(), at.y(), canvas->width(), canvas->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // A frame as the pane shows it: the frame's picture over the pane's
        // background, faded in the dark appearance.
        const auto expected = [&] {
            QImage image(canvas->size(), QImage::Format_RGB32);
            image.fill(darkAppearance ? QColor(0x11, 0x11, 0x11) : QColor(0xFF, 0xFF, 0xFF));
            QPainter g(&image);
            if (darkAppearance)
                g.setOpacity(0.3);
            g.drawImage(QPointF(40, canvas->height() / 3.0),
                        window->animationFrames()[size_t(window->animationFrame())]);
            g.end();
            return image;
        };
        EXPECT_EQ(shown(), expected());

        PaintedRegions painted;
        canvas->installEventFilter(&painted);
        // The timer's own frames, then a whole cycle.
        const qint64 first = window->animationFrame();
        ASSERT_TRUE(runEventsUntil([&] { return window->animationFrame() != first; }, 3000));
        letPaintsHappen();
        EXPECT_EQ(shown(), expected());
        for (int step = 0; step < 9; ++step) {
            SCOPED_TRACE(step);
            painted.regions.clear();
            window->animationTimer_Action();
            letPaintsHappen();
            // Two squares of 50 pixels side by side, and the gap between.
            ASSERT_EQ(painted.regions.size(), 1u);
            EXPECT_EQ(painted.regions[0].rectCount(), 1);
            const QSize area = painted.regions[0].boundingRect().size();
            EXPECT_LE(area.width() * area.height(), 51 * 103);
            EXPECT_EQ(shown(), expected());
        }

        // Frames that went on while the window was minimised, or while
        // another page was shown.
        window->showMinimized();
        letPaintsHappen();
        window->animationTimer_Action();
        window->animationTimer_Action();
        window->showNormal();
        letPaintsHappen();
        EXPECT_EQ(shown(), expected());
        window->PagePanelRight->setSelectedPanelIndex(MainWindow::NoSelectionPage);
        letPaintsHappen();
        for (int i = 0; i < 3; ++i)
            window->animationTimer_Action();
        window->PagePanelRight->setSelectedPanelIndex(MainWindow::BusyPage);
        letPaintsHappen();
        EXPECT_EQ(shown(), expected());

        // A taller window moves the frames down.
        window->resize(window->width(), window->height() + 37);
        letPaintsHappen();
        window->animationTimer_Action();
        letPaintsHappen();
        EXPECT_EQ(shown(), expected());
        canvas->removeEventFilter(&painted);

        BatchItems.at(0)->IsConverting = false;
        BatchItems.at(0)->status = StatusIdle;
        batchScheduler().runPass();
        window->hide();
    }
}

namespace {

// What draw puts on a dark image of the given size at the given pixel ratio,
// in the rows' font of the given size, through a painter's opacity.
QImage paintedText(QSize size, qreal ratio, int fontSize, const std::function<void(QPainter&)>& draw)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x20, 0x30, 0x40));
    QPainter g(&image);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    g.setFont(paintFont(QStringLiteral("Segoe UI"), fontSize));
    g.setPen(QColor(0xEE, 0xDD, 0xCC));
    g.setOpacity(0.7);
    draw(g);
    g.end();
    return image;
}

} // namespace

// The rows' texts are laid out once and drawn from their kept glyphs: the
// same pixels as drawing the text itself, the first time (when it is only
// remembered) and every time after, also on a doubled pixel ratio and
// through a painter's opacity.
TEST(LaidOutTextTest, DrawsTheSamePixelsAsTheTextItself)
{
    const QString texts[] = {
        QStringLiteral("#12  holiday film part 3.mkv  (101.25 MB)"),
        QStringLiteral("00:03:12-04:40 (75.0 FPS)"),
        QStringLiteral("42"),
        QStringLiteral("H264 (HIGH) 1920x1080 SAR 1:1 DAR 16:9 25 F\u2026"),
        QStringLiteral("\u00c4rger \u00fcber \u00e9t\u00e9 / Stra\u00dfe"),
        QStringLiteral("Processing to MOV Container [.mov]"),
        // Figures with pairs the row font kerns ("11"): put together at the
        // kerned distance, as the layout sets them.
        QStringLiteral("00:11-11:11 (11.1 FPS)"),
        QStringLiteral("1.11 MB (111.17 MB)"),
    };
    const QPointF places[] = {{8, 16}, {33.5, 50.25}, {140.4, 116}};
    for (const int size : {12, 13, 14, 20, 38}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QString& text : texts) {
                for (const QPointF at : places) {
                    SCOPED_TRACE(testing::Message() << size << " " << ratio << " " << text.toStdString() << " "
                                                    << at.x() << "," << at.y());
                    const auto paint = [&](bool laidOut) {
                        return paintedText(QSize(700, 140), ratio, size, [&](QPainter& g) {
                            if (laidOut)
                                drawLaidOutText(g, at.x(), at.y(), text);
                            else
                                g.drawText(at, text);
                            if (laidOut) {
                                EXPECT_DOUBLE_EQ(laidOutTextWidth(g, text),
                                                 QFontMetricsF(g.font()).horizontalAdvance(text));
                            }
                        });
                    };
                    const QImage expected = paint(false);
                    for (int time = 0; time < 3; ++time)
                        ASSERT_EQ(paint(true), expected) << "drawn for the " << time + 1 << ". time";
                }
            }
        }
    }
    EXPECT_GT(laidOutTextCount(), 0);
}

// The job's figures, new on most repaints, are put together from the glyphs
// of their characters: the same pixels and width as drawing the text itself,
// at the sizes the rows use, on a doubled pixel ratio and through a
// painter's opacity; texts with other characters, or with a pair the font
// kerns, are drawn as they are, with the same pixels too.
TEST(LaidOutTextTest, FiguresDrawTheSamePixelsAsTheTextsThemselves)
{
    const QString figures[] = {
        QStringLiteral("00:12-00:20 (75.0 FPS)"),
        QStringLiteral("123:45:59-999:59:59 (1234 FPS)"),
        QStringLiteral("1.25 MB (12.50 MB)"),
        QStringLiteral("0 Bytes (0 Bytes)"),
        QStringLiteral("1023.99 KB   (4.00 GB)"),
        QStringLiteral("7.5 TB (N/A FPS)"),
        QStringLiteral("100"),
        QStringLiteral("42"),
        QStringLiteral("%"),
        QStringLiteral("1,5 x 3; 2+2/4"),
        // Pairs a font may kern, and characters beyond the figures'.
        QStringLiteral("P. F, T. AV 11 1.1 71"),
        QStringLiteral("00:12 (Pass 2) \u00e9t\u00e9"),
        QStringLiteral("Processing to MOV Container [.mov]"),
        // Figures with pairs the row font kerns ("11"): put together at the
        // kerned distance, as the layout sets them.
        QStringLiteral("00:11-11:11 (11.1 FPS)"),
        QStringLiteral("1.11 MB (111.17 MB)"),
    };
    const QPointF places[] = {{8, 16}, {33.5, 50.25}, {140.4, 116}};
    for (const int size : {12, 13, 14, 20, 38}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QString& text : figures) {
                for (const QPointF at : places) {
                    SCOPED_TRACE(testing::Message() << size << " " << ratio << " " << text.toStdString() << " "
                                                    << at.x() << "," << at.y());
                    const auto paint = [&](bool figure) {
                        return paintedText(QSize(520, 140), ratio, size, [&](QPainter& g) {
                            if (figure) {
                                drawFigureText(g, at.x(), at.y(), text);
                                EXPECT_DOUBLE_EQ(figureTextWidth(g, text),
                                                 QFontMetricsF(g.font()).horizontalAdvance(text));
                            } else {
                                g.drawText(at, text);
                            }
                        });
                    };
                    const QImage expected = paint(false);
                    for (int time = 0; time < 2; ++time)
                        ASSERT_EQ(paint(true), expected) << "drawn for the " << time + 1 << ". time";
                }
            }
        }
        // The figures are put together, not shaped, kerned pairs too (a font
        // whose pairs stood apart differently in different places would
        // fail here, and only here).
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        QPainter g(&image);
        g.setFont(paintFont(QStringLiteral("Segoe UI"), size));
        for (const QString& text :
             {figures[0], figures[1], figures[2], figures[3], figures[4], figures[6], figures[13], figures[14]})
            EXPECT_TRUE(composesFigure(g, text)) << size << " " << text.toStdString();
        EXPECT_FALSE(composesFigure(g, figures[11]));
    }
}

// A partial repaint hands the texts the part it shows, and the glyphs wholly
// outside it are left out: within that part the pixels stay those of the
// whole text drawn through the same clip. Strips a pixel or two wide, at
// every place across and down the text, cut through each glyph's edges and
// the room between glyphs (a glyph left out where a pixel of it shows
// fails here), at the rows' sizes, on a doubled pixel ratio too.
TEST(LaidOutTextTest, AClippedTextLeavesOutOnlyGlyphsThatCannotShow)
{
    struct Case {
        QString text;
        int size;
        bool figure; // drawn as a job's figure, else as a kept layout
    };
    const Case cases[] = {
        {QStringLiteral("00:12-00:20 (75.0 FPS)"), 13, true},
        {QStringLiteral("1.25 MB (12.50 MB)"), 13, true},
        {QStringLiteral("47"), 38, true},
        {QStringLiteral("#12  holiday film part 3.mkv  (101.25 MB)"), 14, false},
        {QStringLiteral("\u00c4rger \u00fcber \u00e9t\u00e9 / fj\u00d7W"), 14, false},
    };
    const QPointF at(11.3, 60);
    const QSize size(340, 90);
    for (const Case& c : cases) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.text.toStdString() << " " << c.size << " " << ratio);
            const auto draw = [&](QPainter& g, const QRegion* shown) {
                if (c.figure)
                    drawFigureText(g, paintFont(QStringLiteral("Segoe UI"), c.size), at.x(), at.y(), c.text, shown);
                else
                    drawLaidOutText(g, paintFont(QStringLiteral("Segoe UI"), c.size), at.x(), at.y(), c.text, shown);
            };
            // Drawn once whole first: the layout is kept from then on.
            paintedText(size, ratio, c.size, [&](QPainter& g) { draw(g, nullptr); });
            std::vector<QRegion> strips;
            const int right = int(std::ceil(
                at.x() + QFontMetricsF(paintFont(QStringLiteral("Segoe UI"), c.size)).horizontalAdvance(c.text)));
            for (int x = 0; x < right + 8; ++x)
                strips.emplace_back(x, 0, 1 + x % 2, size.height());
            for (int y = 0; y < size.height(); ++y)
                strips.emplace_back(0, y, size.width(), 1);
            // Two parts apart, as a repaint of two changed places asks.
            strips.push_back(QRegion(30, 48, 2, 20) + QRegion(right - 6, 40, 3, 30));
            for (const QRegion& strip : strips) {
                const auto paint = [&](bool leaveOut) {
                    return paintedText(size, ratio, c.size, [&](QPainter& g) {
                        g.setClipRegion(strip);
                        if (leaveOut)
                            draw(g, &strip);
                        else
                            g.drawText(at, c.text);
                    });
                };
                ASSERT_EQ(paint(true), paint(false))
                    << "shown: " << strip.boundingRect().x() << "," << strip.boundingRect().y() << " "
                    << strip.boundingRect().width() << "x" << strip.boundingRect().height();
            }
        }
    }
}

// A fill through a clip of several rectangles, filled one rectangle at a
// time: the same pixels as the one fill, for fractional edges that round
// either way, on a doubled pixel ratio and through a painter's opacity.
TEST(FillShownTest, FillsThePixelsOfTheWholeFill)
{
    const QRectF fills[] = {{1, 1, 345.67, 20}, {0.5, 2.25, 99.5, 30.5}, {12.49, 7.51, 60.02, 40.3}, {0, 0, 400, 90}};
    const QRegion parts[] = {
        QRegion(30, 0, 4, 22) + QRegion(200, 55, 30, 20),
        QRegion(0, 0, 13, 9) + QRegion(13, 9, 50, 3) + QRegion(90, 20, 7, 70),
        QRegion(346, 1, 3, 20) + QRegion(100, 31, 2, 2) + QRegion(60, 40, 13, 13),
        QRegion(QRect(0, 0, 400, 90)),
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QRectF& fill : fills) {
            for (const QRegion& part : parts) {
                SCOPED_TRACE(testing::Message()
                             << ratio << " " << fill.x() << "," << fill.y() << " " << fill.width() << "x"
                             << fill.height() << " " << part.boundingRect().x() << "," << part.boundingRect().y());
                const auto paint = [&](bool inParts) {
                    QImage image(QSize(400, 90) * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(QColor(0x20, 0x30, 0x40));
                    QPainter g(&image);
                    g.setOpacity(0.5);
                    g.setClipRegion(part);
                    if (inParts)
                        fillShown(g, fill, QColor(0x10, 0x80, 0xF0), part);
                    else
                        g.fillRect(fill, QColor(0x10, 0x80, 0xF0));
                    g.end();
                    return image;
                };
                EXPECT_EQ(paint(true), paint(false));
            }
        }
    }
}

// After the list painted its thumbnails, the event loop decodes those of the
// rows about to scroll in (a screen each way) outside the paint, and the
// decoded cache keeps them all: a scroll by a screen decodes nothing while
// it paints.
TEST_F(BatchListPaintTest, TheThumbnailsAboutToScrollInAreDecodedBeforeTheyAreShown)
{
    for (const int height : {68, 180}) {
        SCOPED_TRACE(height);
        BatchItems.clear();
        batchListView().BatchRowHeight = height;
        addItems(120);
        for (int i = 0; i < BatchItems.count(); ++i) {
            QImage frame(240, 180, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv(i * 3 % 360, 200, 200));
            BatchItems.at(i)->screenshot = frame;
        }
        window->leftMargin = 158;
        list().setDefaultRowHeight(height);
        showList();
        list().scrollToTop();
        list().viewport()->repaint();
        const int shown = list().viewport()->height() / height + 1;
        ASSERT_LT(3 * shown, BatchItems.count());
        EXPECT_GE(compactPicturesKept(), 3 * (QGuiApplication::primaryScreen()->availableGeometry().height() / 68 + 1));
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        const auto decoded = [&](int row) { return BatchItems.at(row)->screenshot.isDecoded(); };
        for (int row = 0; row < 2 * shown; ++row)
            EXPECT_TRUE(decoded(row)) << row;

        // A screen down: what shows is decoded before it is painted.
        list().verticalScrollBar()->setValue(shown - 1);
        const int first = list().rowFromY(0);
        ASSERT_GT(first, 0);
        for (int row = first; row < std::min(first + shown, int(BatchItems.count())); ++row)
            EXPECT_TRUE(decoded(row)) << row;
        list().viewport()->repaint();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        // And the next rows below, and still those above.
        EXPECT_TRUE(decoded(std::min(first + 2 * shown - 1, int(BatchItems.count()) - 1)));
        EXPECT_TRUE(decoded(first - 1));
    }
}
