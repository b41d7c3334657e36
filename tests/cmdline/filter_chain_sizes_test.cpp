// The size the row says, beside a chain of filters that change it: a
// scale keeps the pictures' display aspect, so pixels stretched by it are
// wider or higher than square, and a pad to a shape after it squares them
// first. The real builder's line runs through ffmpeg and the file's size
// is the one the row and the plan of the output name.

#include "filter_fixture.h"
#include "prefs/ffmpeg_capabilities.h"
#include "support/test_support.h"

namespace kestrova::test {
namespace {

using FilterChainSizes = QuietBuildTest;

TEST_F(FilterChainSizes, TheRowSaysTheSizeTheFileHas)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeFilterClip(source, 0.2)); // 160x120
    const auto scale = [](qint64 width, qint64 height, qint64 keepAspect = 0) {
        return filterRecord(QStringLiteral("Scale"), [=](FilterObject& f) {
            f.ScaleWidth = width;
            f.ScaleHeight = height;
            f.ScaleforceOriginalAspectRatio = keepAspect;
        });
    };
    const auto pad = [](bool wide) {
        return filterRecord(QStringLiteral("Padding"), [=](FilterObject& f) {
            f.PadAutoto196 = wide;
            f.PadAutoto43 = !wide;
        });
    };
    struct Case {
        const char* name;
        RecordArray<FilterObject> filters;
        const char* size; // as the row and the file have it
    };
    const Case cases[] = {
        // Stretched to 426x240, its pixels three quarters as wide as high:
        // squared, a 4:3 picture again, and padded to 4:3 it stays so.
        {"a stretching scale, then a pad to 4:3", {scale(426, 240), pad(false)}, "320x240"},
        {"a stretching scale, then a pad to 16:9", {scale(200, 200), pad(true)}, "356x200"},
        {"a scale of the same shape, then a pad to 16:9", {scale(320, 240), pad(true)}, "426x240"},
        {"a scale into a box, then a pad to 4:3", {scale(200, 200, 1), pad(false)}, "200x150"},
        // A quarter turn turns the samples too: 240x426 of pixels a third
        // wider than high, squared to 319x426.
        {"a stretching scale, a turn, then a pad to 4:3",
         {scale(426, 240), filterRecord(QStringLiteral("Rotate"), [](FilterObject& f) { f.RotateTurn = 1; }),
          pad(false)},
         "568x426"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        const QString folder = m_dir.filePath(QString::number(n++));
        ASSERT_TRUE(QDir().mkpath(folder));
        const BatchItemPtr item = addFilterItem(source, folder, 0.2, c.filters);
        const QString output = encodeItem(item);
        ASSERT_FALSE(output.isEmpty());
        QString probed;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                 QStringLiteral("-of"), QStringLiteral("csv=s=x:p=0"), output},
                &probed);
        EXPECT_EQ(probed.trimmed(), QLatin1String(c.size)) << item->plan.encodeLine.toStdString();
        EXPECT_EQ(item->plan.written.videoSize, QLatin1String(c.size)) << item->plan.encodeLine.toStdString();
        ASSERT_FALSE(item->plan.planned.streams.empty());
        EXPECT_EQ(item->plan.planned.streams.front().size, QLatin1String(c.size));
    }
}

} // namespace
} // namespace kestrova::test
