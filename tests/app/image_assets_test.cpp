/*
 * Checks the table of named pictures, where their pixels come from, how they are cached and which
 * image is drawn at which screen scale. Each asset is a function that asks the current loader for
 * one file, or for a normal and an "@2x" file together, and keeps the picture once loading
 * succeeds. Loader, resources folder and cache are process-wide, and the fixture resets all three
 * around each test. A kept picture is returned without asking the loader again, so a test must
 * install its loader or folder before it first calls the asset it checks.
 */
#include "app/image_assets.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

using namespace kestrova;
namespace IA = kestrova::ImageAssets;

namespace {

// Records every file name it is asked for and opens them from the
// program's own resources (or fails on request).
class RecordingLoader : public IA::PictureLoader {
public:
    PictureRef openScaled(const QStringList& files) override
    {
        // The request is recorded before the failure switch is looked at, so failed loads count in
        // calls() too; the test of failed loads depends on that.
        scaledCalls << files;
        if (fail)
            return nullptr;
        return real.openScaled(files);
    }
    PictureRef openSingle(const QString& file) override
    {
        singleCalls << file;
        if (fail)
            return nullptr;
        return real.openSingle(file);
    }
    // Counts requests, not files: one scaled request names two files but adds 1.
    int calls() const { return int(scaledCalls.size() + singleCalls.size()); }

    QList<QStringList> scaledCalls;
    QStringList singleCalls;
    bool fail = false;
    // Does the actual loading, so tests that record requests still receive real pictures.
    IA::ResourcePictureLoader real;
};

class ImageAssetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Null and an empty path undo the overrides, so each test starts with the ordinary loader
        // and folder and with nothing kept.
        IA::clearCacheForTesting();
        IA::setLoaderForTesting(nullptr);
        IA::setResourcesFolderForTesting(QString());
    }
    void TearDown() override
    {
        // The loader and the temporary folder are locals of the test body and are already
        // destroyed here, so the pointer and the path to them must be dropped. Clearing the cache
        // keeps pictures that came from them out of the next test.
        IA::setLoaderForTesting(nullptr);
        IA::setResourcesFolderForTesting(QString());
        IA::clearCacheForTesting();
    }
};

// Mean lightness (0..255) of the clearly visible pixels of an image.
double inkLightness(const QImage& image)
{
    // Plain ARGB32 stores colours not multiplied by their alpha, so a white pixel at alpha 200
    // still reads as lightness 255 and not as grey.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            // Leaves out faint edge pixels, whose colour says little about the ink.
            if (c.alpha() > 160) {
                sum += c.lightness();
                ++count;
            }
        }
    }
    // An image without any such pixel gives -1, which lies outside the lightness range, instead of
    // a division by zero.
    return count ? sum / count : -1;
}

// Counts pixels above the same alpha limit that inkLightness() uses, so both agree on what is
// visible.
int visiblePixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 160 ? 1 : 0;
    return count;
}

} // namespace

TEST_F(ImageAssetsTest, ManifestHas97DistinctAssetsOf93ScaledAnd4Plain)
{
    const auto& list = IA::manifest();
    ASSERT_EQ(list.size(), 97u);
    QSet<QString> names;
    int scaled = 0;
    for (const auto& info : list) {
        // A name listed twice enters the set once and would bring its size below 97.
        names.insert(QString::fromLatin1(info.name));
        scaled += info.scaled ? 1 : 0;
    }
    EXPECT_EQ(names.size(), 97);
    EXPECT_EQ(scaled, 93);
    for (const char* plain : {"AboutIcon", "time_play_44", "time_stop_22", "time_cue_22"}) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const IA::AssetInfo& i) {
            return QLatin1String(i.name) == QLatin1String(plain);
        });
        // Stops the test if the name is not found, because the next check dereferences the
        // iterator.
        ASSERT_NE(it, list.end()) << plain;
        EXPECT_FALSE(it->scaled) << plain;
    }
}

// Representation 0 is the normal size and representation 1 has twice the width and height: a 240
// by 110 asset must come with a 480 by 220 image.
TEST_F(ImageAssetsTest, EveryAssetLoadsAtItsSizeWithItsDoubleSizeRepresentation)
{
    for (const auto& info : IA::manifest()) {
        SCOPED_TRACE(info.name);
        const PictureRef picture = info.function();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), QSize(info.width, info.height));
        if (info.scaled) {
            ASSERT_EQ(picture->representationCount(), 2);
            EXPECT_EQ(picture->representation(1).size(), QSize(2 * info.width, 2 * info.height));
        } else {
            EXPECT_EQ(picture->representationCount(), 1);
        }
        // Something is drawn, and not the whole square.
        const int visible = visiblePixels(picture->image());
        EXPECT_GT(visible, 0);
        // Only small icons must leave part of their area clear; a picture wider than 32 may fill
        // it from edge to edge.
        if (info.width <= 32) {
            EXPECT_LT(visible, info.width * info.height);
        }
    }
}

TEST_F(ImageAssetsTest, EveryAssetOpensAsItsDrawingRenderedNow)
{
    // The pictures come from the copies the build rendered; they must be the
    // drawings as rendering them now gives them, pixel for pixel.
    for (const auto& info : IA::manifest()) {
        SCOPED_TRACE(info.name);
        // The names are in the order of the representations, so index i below stands for the same
        // picture in both: 0 for the plain file and 1 for "@2x".
        QStringList names{QString::fromLatin1(info.name) + QStringLiteral(".png")};
        if (info.scaled)
            names << QString::fromLatin1(info.name) + QStringLiteral("@2x.png");
        const PictureRef picture = info.function();
        ASSERT_TRUE(picture);
        for (int i = 0; i < int(names.size()); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            const QImage now = IA::renderBuiltInDrawing(names[i]);
            ASSERT_FALSE(now.isNull());
            // Shows that a rendered copy exists under this name; without one, a match below would
            // say nothing about the copies.
            EXPECT_FALSE(IA::prerenderedBuiltInDrawing(names[i]).isNull());
            const QImage opened = picture->representation(i);
            // Format and pixel ratio are checked on their own so that a failure tells which of
            // them differs; the comparison of whole images yields only true or false.
            EXPECT_EQ(opened.format(), now.format());
            EXPECT_EQ(opened.devicePixelRatio(), now.devicePixelRatio());
            EXPECT_TRUE(opened == now);
        }
    }
}

TEST_F(ImageAssetsTest, SizesTheDrawingCodeFixes)
{
    struct Row {
        PictureRef (*function)();
        QSize size;
    };
    // The sizes are written out here and not read from the manifest, so changing a manifest entry
    // and its picture together still fails.
    const Row rows[] = {
        {&IA::help_32, {32, 32}},        {&IA::config_32white, {32, 32}},
        {&IA::FFmpeglogo32, {32, 32}},   {&IA::watchFolderIconx1white, {32, 32}},
        {&IA::EditBatchx1, {240, 110}},  {&IA::logo_ffmpeg, {120, 120}},
        {&IA::FFmpegExeIcon, {120, 90}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.function()->size(), row.size);
}

// The light appearance's member of a pair is drawn dark, the dark
// appearance's member light, so each stands out on its background.
TEST_F(ImageAssetsTest, PairMembersAreInkedForTheirBackground)
{
    // The light appearance's member comes first in each pair. The names follow no single pattern
    // (volume_22_bl goes with volume_221), so the pairs are listed by hand.
    const std::pair<PictureRef (*)(), PictureRef (*)()> pairs[] = {
        {&IA::add_21, &IA::add_21white},        {&IA::help_32, &IA::help_32white},
        {&IA::info16, &IA::info16white},        {&IA::updownarrowx1, &IA::updownarrowx1_white},
        {&IA::SaveAs16, &IA::SaveAs16_white},   {&IA::edit26x1, &IA::edit_26_wt},
        {&IA::volume26x11, &IA::volume26x1_wt}, {&IA::volume_22_bl, &IA::volume_221},
        {&IA::dasg26_bl, &IA::dasg26},          {&IA::watchFolderIconx1, &IA::watchFolderIconx1white},
    };
    // The limits leave a gap from 110 to 180, so a mid-grey picture fails whichever side it is on,
    // and a swapped pair fails both checks.
    for (const auto& [light, dark] : pairs) {
        EXPECT_LT(inkLightness(light()->image()), 110);
        EXPECT_GT(inkLightness(dark()->image()), 180);
    }
}

TEST_F(ImageAssetsTest, TwoCallsGiveTheSamePictureAndReadOnce)
{
    RecordingLoader loader;
    IA::setLoaderForTesting(&loader);
    const PictureRef first = IA::volume26x11();
    const PictureRef second = IA::volume26x11();
    ASSERT_TRUE(first);
    // Equal addresses mean one shared picture, not two equal ones; the single recorded request
    // below shows that the second call did not load again.
    EXPECT_EQ(first.get(), second.get());
    ASSERT_EQ(loader.calls(), 1);
    // The normal file comes first and the double-size one second, the order in which the
    // representations are numbered.
    EXPECT_EQ(loader.scaledCalls.first(), (QStringList{"volume26x11.png", "volume26x11@2x.png"}));
}

TEST_F(ImageAssetsTest, FileNamesAreTheAssetNamesExactly)
{
    RecordingLoader loader;
    IA::setLoaderForTesting(&loader);
    IA::updownarrowx1_white();
    IA::dasg26_bl();
    IA::toImages_21();
    IA::FFmpegExeIcon();
    ASSERT_EQ(loader.scaledCalls.size(), 4);
    // Endings such as "x1", "_white" or "_bl" belong to the name and stay in it; "@2x" goes after
    // the whole name, just before the extension.
    EXPECT_EQ(loader.scaledCalls[0], (QStringList{"updownarrowx1_white.png", "updownarrowx1_white@2x.png"}));
    EXPECT_EQ(loader.scaledCalls[1], (QStringList{"dasg26_bl.png", "dasg26_bl@2x.png"}));
    EXPECT_EQ(loader.scaledCalls[2], (QStringList{"toImages_21.png", "toImages_21@2x.png"}));
    EXPECT_EQ(loader.scaledCalls[3], (QStringList{"FFmpegExeIcon.png", "FFmpegExeIcon@2x.png"}));
}

TEST_F(ImageAssetsTest, PlainAssetsNeverAskForADoubleSizeFile)
{
    RecordingLoader loader;
    IA::setLoaderForTesting(&loader);
    IA::AboutIcon();
    IA::time_play_44();
    IA::time_stop_22();
    IA::time_cue_22();
    EXPECT_TRUE(loader.scaledCalls.isEmpty());
    // All four requests go through openSingle() in the order of the calls, which is also the order
    // compared here.
    EXPECT_EQ(loader.singleCalls,
              (QStringList{"AboutIcon.png", "time_play_44.png", "time_stop_22.png", "time_cue_22.png"}));
}

TEST_F(ImageAssetsTest, AFailedLoadIsNotKeptAndASuccessIsKeptForGood)
{
    RecordingLoader loader;
    IA::setLoaderForTesting(&loader);
    loader.fail = true;
    // Two failed calls make two requests: a null result is not remembered, so a later call can
    // still succeed.
    EXPECT_FALSE(IA::scissors261());
    EXPECT_FALSE(IA::scissors261());
    EXPECT_EQ(loader.calls(), 2);
    loader.fail = false;
    const PictureRef picture = IA::scissors261();
    ASSERT_TRUE(picture);
    // The third request is the one that succeeded. From here the count stays at 3, even with the
    // loader failing again.
    EXPECT_EQ(loader.calls(), 3);
    loader.fail = true; // the files are gone again: the kept picture stays
    EXPECT_EQ(IA::scissors261().get(), picture.get());
    EXPECT_EQ(loader.calls(), 3);
}

TEST_F(ImageAssetsTest, FilesInTheResourcesFolderComeBeforeTheBuiltInDrawings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The colours tell the sources apart: a red or blue pixel can only have come from these files,
    // red from the normal size and blue from the double size.
    QImage red(21, 21, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(folder.filePath("add_21.png")));
    QImage blue(42, 42, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(folder.filePath("add_21@2x.png")));
    // Only the first file of close_21: no built-in second file is mixed in.
    ASSERT_TRUE(red.save(folder.filePath("close_21.png")));
    // A plain asset whose file is there.
    QImage green(30, 20, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(folder.filePath("time_cue_22.png")));
    // Set after the files are written and before any asset is called, so the first load already
    // finds them.
    IA::setResourcesFolderForTesting(folder.path());

    const PictureRef add = IA::add_21();
    ASSERT_TRUE(add);
    ASSERT_EQ(add->representationCount(), 2);
    EXPECT_EQ(add->image().pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(add->representation(1).pixelColor(20, 20), QColor(0, 0, 255));

    const PictureRef close = IA::close_21();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->representationCount(), 1);

    // The size is that of the file found, even where its shape is not the square of an icon.
    EXPECT_EQ(IA::time_cue_22()->size(), QSize(30, 20));
    // Names the folder lacks still come from the drawings.
    EXPECT_EQ(IA::stop_21()->representationCount(), 2);
}

TEST_F(ImageAssetsTest, DrawingPicksTheRepresentationForTheScale)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QImage blue(32, 32, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(red.save(folder.filePath("info16.png")));
    ASSERT_TRUE(blue.save(folder.filePath("info16@2x.png")));
    IA::setResourcesFolderForTesting(folder.path());
    const PictureRef picture = IA::info16();
    ASSERT_TRUE(picture);

    QImage normal(20, 20, QImage::Format_ARGB32);
    normal.fill(Qt::white);
    {
        // The inner block destroys the painter, which ends the painting, before the pixels are
        // read.
        QPainter g(&normal);
        picture->draw(g, QPointF(2, 2));
    }
    // The 16 by 16 picture drawn at (2, 2) covers 2 to 18 in both directions, so (10, 10) lies
    // well inside it.
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(255, 0, 0));

    QImage dense(40, 40, QImage::Format_ARGB32);
    // With a ratio of 2 the 40 pixels span 20 units, so the picture drawn at (2, 2) covers pixels
    // 4 to 36. pixelColor() counts real pixels, which puts (20, 20) inside it.
    dense.setDevicePixelRatio(2.0);
    dense.fill(Qt::white);
    {
        QPainter g(&dense);
        picture->draw(g, QPointF(2, 2));
    }
    EXPECT_EQ(dense.pixelColor(20, 20), QColor(0, 0, 255));
}

// A picture made from makers makes each representation the first time it is
// drawn or asked for, once: one drawn at scale 1 never makes its double.
TEST_F(ImageAssetsTest, ARepresentationIsMadeWhenFirstNeededAndOnce)
{
    int made[2] = {0, 0};
    // Returns a function that counts its own calls. It takes index and colour by value because it
    // outlives this call, but refers to the counters, which must outlive the picture. Index 0
    // makes a 16 by 16 image and index 1 a 32 by 32 one.
    auto maker = [&made](int index, QColor colour) {
        return [&made, index, colour] {
            ++made[index];
            QImage image(16 * (index + 1), 16 * (index + 1), QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            return image;
        };
    };
    // The size is passed in, so size() and representationCount() can answer without running a
    // maker.
    const ScaledPicture picture(QSize(16, 16), {maker(0, Qt::red), maker(1, Qt::blue)});
    EXPECT_EQ(picture.size(), QSize(16, 16));
    EXPECT_EQ(picture.representationCount(), 2);
    EXPECT_EQ(made[0] + made[1], 0) << "nothing is made before it is needed";

    QImage normal(20, 20, QImage::Format_ARGB32);
    normal.fill(Qt::white);
    // The second pass would raise the count to 2 if the image were made anew for each drawing.
    for (int i = 0; i < 2; ++i) {
        QPainter g(&normal);
        picture.draw(g, QPointF(2, 2));
    }
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(made[0], 1);
    EXPECT_EQ(made[1], 0);

    // This first request makes the double-size image; the pixmap asked for next must use it again,
    // so its count stays at 1.
    EXPECT_EQ(picture.representation(1).pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(picture.pixmap(2.0).devicePixelRatio(), 2.0);
    EXPECT_EQ(made[0], 1);
    EXPECT_EQ(made[1], 1);
}

// Outside programs read "AboutIcon.png" as a file: it must exist on disk and
// be an ordinary PNG that ffmpeg decodes.
TEST_F(ImageAssetsTest, AboutIconIsARealPngFileThatFfmpegReads)
{
    const QString path = IA::resourceFilePath(QStringLiteral("AboutIcon.png"));
    ASSERT_FALSE(path.isEmpty());
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(128, 128));
    // Asking again gives the same path, so a caller may hand it to another program and ask for it
    // once more later.
    EXPECT_EQ(IA::resourceFilePath(QStringLiteral("AboutIcon.png")), path);
    EXPECT_TRUE(IA::resourceFilePath(QStringLiteral("NoSuchPicture.png")).isEmpty());

    const QString ffprobe = kestrova::test::findTool(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        // Ends the test here and marks it skipped; the checks of the file itself have already run
        // by then.
        GTEST_SKIP() << "ffprobe is not installed";
    }
    QString output;
    // Asks for the first video stream's codec and size as one comma-separated line without a
    // section name. Limiting messages to errors keeps other text out of the output compared below.
    const int code = kestrova::test::runTool(ffprobe,
                                             {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=codec_name,width,height", "-of", "csv=p=0", path},
                                             &output);
    EXPECT_EQ(code, 0) << output.toStdString();
    // Trimming removes the line end that the tool prints after the values.
    EXPECT_EQ(output.trimmed(), QStringLiteral("png,128,128"));
}
