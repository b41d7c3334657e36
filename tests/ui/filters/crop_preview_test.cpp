// The Cropping page's crop tools on real clips: the measured crop edges
// and the rendered preview, with ffmpeg run on argument lists.

#include "ui/settings/settings_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "platform/user_folders.h"
#include "ui/filters/filter_loader.h"

#include <QDirIterator>
#include <QPainter>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Drives the shared WindowFilters instance with clips that ffmpeg generates on the spot. A test
// imports a clip, selects it through cropEntry, then triggers a measurement or a preview and pumps
// events until that job has gone. Results are read back from the window, the item and the entry.
struct CropToolsTest : SettingsFixture {
    // A clip made from lavfi sources with the given filter, imported.
    BatchItemPtr importMade(const QString& name, const QString& source, const QString& filter, double seconds = 2.0)
    {
        // The source must already carry an option, because rate and duration are appended with a
        // colon: "testsrc2=size=320x180" becomes "testsrc2=size=320x180:rate=25:duration=2", which
        // is 50 frames. A failed ffmpeg run gives nullptr, so callers assert the result before
        // using it.
        const QString path = dir.filePath(name);
        QStringList args = {QStringLiteral("-v"),
                            QStringLiteral("error"),
                            QStringLiteral("-y"),
                            QStringLiteral("-f"),
                            QStringLiteral("lavfi"),
                            QStringLiteral("-i"),
                            source + QStringLiteral(":rate=25:duration=") + QString::number(seconds)};
        if (!filter.isEmpty())
            args << QStringLiteral("-vf") << filter;
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
             << QStringLiteral("yuv420p") << path;
        if (runTool(ffmpegPath(), args) != 0)
            return nullptr;
        return importFile(path);
    }

    // testsrc2 320x180 letterboxed to 320x240.
    BatchItemPtr importLetterbox(const QString& name = QStringLiteral("lb.mp4"), double seconds = 2.0)
    {
        // The pad puts the picture at y=30, which leaves 240 - 30 - 180 = 30 black rows below it
        // as well.
        return importMade(name, QStringLiteral("testsrc2=size=320x180"), QStringLiteral("pad=320:240:0:30"), seconds);
    }

    // A Cropping entry on the item, loaded into the window.
    std::shared_ptr<FilterObject> cropEntry(const BatchItemPtr& it)
    {
        auto entry = std::make_shared<FilterObject>();
        entry->filterType = QStringLiteral("Cropping");
        it->EncodeFilterObjects.push_back(entry);
        // The selection must come before the load, which takes its item from selectedItem(). The
        // new entry was appended, so its index is size - 1.
        batchListView().SelectedBatchIndex = BatchItems.indexOf(it);
        EXPECT_TRUE(LoadFilterSettings(selectedItem(), qint64(it->EncodeFilterObjects.size()) - 1));
        return entry;
    }

    // Sets both choices by row, runs one preview job to its end and returns the resulting picture,
    // null if the job made none.
    QImage preview(int squareRow, int cropRow)
    {
        WindowFilters& w = WindowFilters::instance();
        {
            const LoadingSettingsScope loading;
            w.Convert_FilterSquarePixelMode->setSelectedRowIndex(squareRow);
            w.Convert_FilterAutoCropTypes->setSelectedRowIndex(cropRow);
        }
        // A 7x7 marker no render produces: a job that left the old picture in place would show up
        // by this size.
        w.PreviewCropbeeld = QImage(7, 7, QImage::Format_RGB32);
        w.UpdateCropPreview();
        // The job must exist as soon as the call returns, otherwise the wait below would end at
        // once with nothing rendered.
        EXPECT_NE(w.cropPreviewJob(), nullptr);
        EXPECT_TRUE(runEventsUntil([&] { return !w.cropPreviewJob(); }, 60000));
        return w.PreviewCropbeeld;
    }
};

} // namespace

TEST_F(CropToolsTest, MeasuredEdgesFillTheFieldsTheItemAndTheEntry)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importLetterbox();
    ASSERT_TRUE(it);
    std::shared_ptr<FilterObject> entry = cropEntry(it);
    WindowFilters& w = WindowFilters::instance();
    const QString source = it->sourcePath->path();

    w.Convert_FilterCropModulus->setSelectedRowIndex(4); // "16"
    // Cleared so that the next call has to measure.
    it->VideoCropValuesKnown = false;
    w.UpdateCustomCropsizeFields(source, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !w.cropSizeRunning(); }, 60000));
    ASSERT_EQ(w.cropSizeRuns().size(), 1);
    // The whole clip is covered, since 50 frames are fewer than 250. cropdetect rounds to 2
    // although the modulus is 16, so the coarser rounding is applied to the measured numbers
    // afterwards.
    EXPECT_EQ(w.cropSizeRuns().last().mid(0, 10),
              (QStringList{"-i", source, "-an", "-vf", "scale=iw*sar:ih,cropdetect=36:2:0", "-vframes", "250", "-f",
                           "null", "-"}));
    // The visible picture is 320x180, but 180 is no multiple of 16. The expected edges keep 320 -
    // 64 = 256 by 240 - 30 - 66 = 144, still 16:9 with both sides divisible by 16. Left and top
    // stay as measured; the extra comes off the right and bottom.
    const struct {
        TextField* field;
        qint64 BatchItem::*item;
        qint64 FilterObject::*entry;
        qint64 edge;
    } edges[] = {
        {w.Convert_FilterCropLeft, &BatchItem::VideoCropLeft, &FilterObject::CropLeft, 0},
        {w.Convert_FilterCropRight, &BatchItem::VideoCropRight, &FilterObject::CropRight, 64},
        {w.Convert_FilterCropTop, &BatchItem::VideoCropTop, &FilterObject::CropTop, 30},
        {w.Convert_FilterCropBottom, &BatchItem::VideoCropBottom, &FilterObject::CropBottom, 66},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.field->objectName().toStdString());
        EXPECT_EQ(e.field->text(), QString::number(e.edge));
        EXPECT_EQ((*it).*e.item, e.edge);
        EXPECT_EQ((*entry).*e.entry, e.edge);
    }
    EXPECT_TRUE(it->VideoCropValuesKnown);

    // Known: a second call runs nothing.
    w.UpdateCustomCropsizeFields(source, 0);
    EXPECT_FALSE(w.cropSizeRunning());
    EXPECT_EQ(w.cropSizeRuns().size(), 1);

    // A new modulus forgets the measure.
    w.Convert_FilterCropModulus->setSelectedRowIndex(2); // "4"
    // The flag drops within the row change itself, before any event is processed, so the next call
    // measures again.
    EXPECT_FALSE(it->VideoCropValuesKnown);
    w.UpdateCustomCropsizeFields(source, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !w.cropSizeRunning(); }, 60000));
    // 320 and 180 both divide by 4, so only the black bars are cut.
    EXPECT_EQ((QList<qint64>{it->VideoCropLeft, it->VideoCropRight, it->VideoCropTop, it->VideoCropBottom}),
              (QList<qint64>{0, 0, 30, 30}));
    EXPECT_EQ(entry->CropBottom, 30);

    // Black input reports no picture: nothing changes.
    BatchItemPtr black = importMade(QStringLiteral("black.mp4"), QStringLiteral("color=c=black:size=320x240"), {});
    ASSERT_TRUE(black);
    std::shared_ptr<FilterObject> blackEntry = cropEntry(black);
    // A 5 in both the entry and the field differs from the item's 0, so a write to any of the
    // three would be noticed.
    blackEntry->CropLeft = 5;
    w.Convert_FilterCropLeft->setText(QStringLiteral("5"));
    w.UpdateCustomCropsizeFields(black->sourcePath->path(), 0);
    ASSERT_TRUE(runEventsUntil([&] { return !w.cropSizeRunning(); }, 60000));
    EXPECT_FALSE(black->VideoCropValuesKnown);
    EXPECT_EQ(w.Convert_FilterCropLeft->text(), QStringLiteral("5"));
    EXPECT_EQ(blackEntry->CropLeft, 5);
    EXPECT_EQ(black->VideoCropLeft, 0);
}

TEST_F(CropToolsTest, ThePreviewRendersTheCropOfThePagesChoices)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importLetterbox();
    ASSERT_TRUE(it);
    cropEntry(it);
    WindowFilters& w = WindowFilters::instance();

    QImage picture = preview(0, 0); // "Auto", "Auto"
    EXPECT_EQ(picture.size(), QSize(400, 225));
    // Auto crop takes two runs: the detection first, then the render.
    ASSERT_EQ(w.lastCropPreviewRuns().size(), 2);
    const QStringList render = w.lastCropPreviewRuns().last();
    ASSERT_EQ(render.size(), 17);
    // Traced: 320x240 loses 60 rows and becomes 320x180, the ratio crop keeps min(320, 180 * 1.78)
    // = 320 columns, and scaling to 400 wide gives 225 rows. The comma inside min() is escaped
    // because a bare one would end the filter.
    EXPECT_EQ(render[5],
              QStringLiteral("scale=iw*sar:ih,crop=in_w-0:in_h-60:0:30,crop=min(iw\\,ih*(1.7777777777777777)):"
                             "ow/(1.7777777777777777),scale=400:-1"));
    // The picture went to a folder of the run's own, removed since.
    const QString picturePath = render.last();
    EXPECT_TRUE(picturePath.startsWith(platform::userDataFolder() + QLatin1Char('/'))) << picturePath.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(picturePath).path()));

    // The canvas paints it centred: 25 pixels in on a 450-pixel canvas.
    QImage canvas(w.CanvasCropPreview->size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas pixels are read.
        QPainter painter(&canvas);
        w.CanvasCropPreview_Paint(painter);
    }
    // Column 24 is still background; the picture covers columns 25 to 424, its own 0 to 399.
    EXPECT_EQ(canvas.pixelColor(24, 100), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(25, 100), picture.pixelColor(0, 100));
    EXPECT_EQ(canvas.pixelColor(424, 100), picture.pixelColor(399, 100));

    picture = preview(1, 2); // "Off", "4:3"
    // The full 320x240 frame is already 4:3, so the bars stay in and 400 wide gives 300 rows.
    EXPECT_EQ(picture.size(), QSize(400, 300));
    EXPECT_EQ(w.lastCropPreviewRuns().size(), 1) << "a fixed ratio needs no detection";

    // Non-square pixels with "Off": the detection measures the frame as the
    // preview crops it (720x576 at a ratio of 1.25).
    BatchItemPtr pal =
        importMade(QStringLiteral("pal.mp4"), QStringLiteral("testsrc2=size=720x576"), QStringLiteral("setsar=64/45"));
    ASSERT_TRUE(pal);
    cropEntry(pal);
    picture = preview(1, 0);
    // With the pixel shape ignored, 400 / 1.25 = 320 rows. With "Auto" below, 720 * 64/45 = 1024
    // columns by 576 is 16:9, hence 225 rows.
    EXPECT_EQ(picture.size(), QSize(400, 320));
    EXPECT_FALSE(w.lastCropPreviewRuns().first().join(QLatin1Char(' ')).contains(QStringLiteral("sar")));
    picture = preview(0, 0);
    EXPECT_EQ(picture.size(), QSize(400, 225));

    // A source too short for the frame at one second: no picture, and the
    // earlier one is gone.
    BatchItemPtr shortClip = importLetterbox(QStringLiteral("short.mp4"), 0.8);
    ASSERT_TRUE(shortClip);
    cropEntry(shortClip);
    // Null rather than 7x7 shows that the failed run cleared the picture instead of leaving it.
    EXPECT_TRUE(preview(0, 0).isNull());
}

TEST_F(CropToolsTest, HostileSourceNamesPreviewAsThemselves)
{
    SKIP_WITHOUT_FFMPEG();
    WindowFilters& w = WindowFilters::instance();
    // Quotes and shell syntax, a leading dash and a line break: each name has to reach ffmpeg as
    // part of one unchanged argument.
    const QStringList names = {QStringLiteral("a\" $(touch pwned); b.mp4"), QStringLiteral("-x.mp4"),
                               QStringLiteral("line\nbreak.mp4")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        BatchItemPtr it = importLetterbox(name);
        ASSERT_TRUE(it);
        cropEntry(it);
        EXPECT_EQ(preview(0, 3).size(), QSize(400, 225)); // "16:9"
        // The source path is compared whole, so added quoting or escaping would fail here.
        EXPECT_EQ(w.lastCropPreviewRuns().last()[3], it->sourcePath->path());
    }
    QStringList written;
    for (QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        written << QFileInfo(files.next()).fileName();
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    // Equality means the three clips are the only files under the test folder.
    written.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(written, expected);
    // A relative path, so this looks in the working directory, where a shell running the embedded
    // command would have created the file.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath(QStringLiteral("pwned"))));
}
