// The smallest and largest pictures each video encoder codes, as the
// stream table holds them, against ffmpeg through the real builder's line:
// for every encoder the video lists offer (in the first container that
// offers it), a source at each edge of its sides and one step past it, and
// where a thin picture is refused, at the largest side beside the other's
// smallest. A picture at the edge is written and decodes at its size, every
// picture of it; one past the edge is refused at Start with the reason, and
// its row is the one the video window greys.

#include "records/filter_record.h"
#include "rules/format_matrix/picture_sides_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "rules/picture_size.h"
#include "rules/stream_table.h"
#include "rules/video_encoder.h"

#include <functional>

namespace kestrova::test {
namespace {

struct Edge {
    const char* name;
    QSize size;
    bool taken;
};

TEST_F(PictureSides, EachEncoderCodesItsEdgesAndIsRefusedPastThem)
{
    SKIP_WITHOUT_FFMPEG();
    const std::vector<Offered> encoders = offeredEncoders();
    ASSERT_GT(encoders.size(), 20U);
    // Among them those of a least or largest size of their own.
    for (const char* bound : {"libx265", "mpeg1video", "dnxhr", "libsvtav1", "flashsv"})
        EXPECT_TRUE(std::any_of(encoders.begin(), encoders.end(), [&](const Offered& o) {
            return o.encoder == QLatin1String(bound);
        })) << bound;
    int refused = 0;
    int written = 0;
    for (const Offered& offered : encoders) {
        SCOPED_TRACE(
            (offered.container + QLatin1Char(' ') + offered.codec + QLatin1Char(' ') + offered.encoder).toStdString());
        // The rule of the format the encoder is given from these clips.
        BatchItemPtr probe = sideItem(offered, QSize(64, 64));
        ASSERT_TRUE(probe);
        const SizeRule rule = encoderSizeRule(offered.encoder, writtenPixelFormat(*probe->video(), *probe));
        BatchItems.clear();
        if (rule.ownSizes || rule.leastWidth <= 0)
            continue;
        // The other side where one is at its edge: one the encoder takes.
        const auto middle = [](int least, int step) { return std::max(least, (64 + step - 1) / step * step); };
        const int width = middle(rule.leastWidth, rule.widthStep);
        const int height = middle(rule.leastHeight, rule.heightStep);
        std::vector<Edge> edges = {
            {"one below the smallest width", {rule.leastWidth - rule.widthStep, height}, false},
            {"one below the smallest height", {width, rule.leastHeight - rule.heightStep}, false},
            {"the smallest", {rule.leastWidth, rule.leastHeight}, true},
            {"the largest width", {rule.mostWidth, height}, true},
            {"the largest height", {width, rule.mostHeight}, true},
            {"one above the largest width", {rule.mostWidth + rule.widthStep, height}, false},
            {"one above the largest height", {width, rule.mostHeight + rule.heightStep}, false},
        };
        // A thin picture: the largest side beside the other's smallest.
        for (const SizeCell& cell : rule.thin) {
            if (cell.thinWidest > 0)
                edges.insert(
                    edges.end(),
                    {{"the widest beside the smallest height", {cell.thinWidest, rule.leastHeight}, true},
                     {"one wider beside the smallest height",
                      {cell.thinWidest + rule.widthStep, rule.leastHeight},
                      false},
                     {"the largest width beside the lowest it takes", {rule.mostWidth, cell.thinWideHeight}, true}});
            if (cell.thinTallest > 0)
                edges.insert(edges.end(),
                             {{"the tallest beside the smallest width", {rule.leastWidth, cell.thinTallest}, true},
                              {"one higher beside the smallest width",
                               {rule.leastWidth, cell.thinTallest + rule.heightStep},
                               false},
                              {"the largest height beside the narrowest it takes",
                               {cell.thinTallWidth, rule.mostHeight},
                               true}});
        }
        // RealMedia's muxer keeps a picture in a packet of at most 64 kB:
        // how large a picture goes in follows the bitrate and the picture,
        // which the side measured at one bitrate does not hold.
        const bool packetBound = offered.container == QLatin1String("RealMedia");
        for (const Edge& edge : edges) {
            if (edge.size.width() < 1 || edge.size.height() < 1)
                continue;
            if (packetBound && std::string_view(edge.name).find("largest") != std::string_view::npos)
                continue;
            const QString sizeText = QStringLiteral("%1x%2").arg(edge.size.width()).arg(edge.size.height());
            SCOPED_TRACE(std::string(edge.name) + " " + sizeText.toStdString());
            BatchItemPtr item = sideItem(offered, edge.size);
            ASSERT_TRUE(item) << "no clip of that size";
            // The size row greyed for the same reason Start gives.
            const std::vector<RowVerdict> verdicts = choiceRowVerdicts(*item, {ChoiceRecord::Video, "resolution"},
                                                                       {QVariant(QStringLiteral("Original"))}, true);
            ASSERT_EQ(verdicts.size(), 1U);
            const QString refusal = build(item);
            if (!edge.taken) {
                EXPECT_TRUE(refusal.contains(QLatin1String("codes pictures ")) && refusal.contains(sizeText))
                    << refusal.toStdString();
                EXPECT_FALSE(verdicts.front().taken);
                EXPECT_TRUE(refusal.contains(verdicts.front().reason)) << verdicts.front().reason.toStdString();
                ++refused;
            } else {
                EXPECT_TRUE(verdicts.front().taken) << verdicts.front().reason.toStdString();
                ASSERT_EQ(refusal, QString());
                QString log;
                ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(800).toStdString() << "\n"
                                                                   << item->plan.encodeLine.toStdString();
                EXPECT_EQ(decoded(item->outputFile->path()),
                          sizeText + QLatin1Char(' ') + QString::number(kSourcePictures))
                    << item->plan.encodeLine.toStdString();
                QFile::remove(item->outputFile->path());
                ++written;
            }
            BatchItems.clear();
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(written, 0);
}

// A size the video filters make (a crop, a pad, a quarter turn, a scale,
// two views packed into one; both sides large, past ffmpeg's frame or the
// encoder's largest area) is judged as the encoder
// gets it: at the edge
// the file decodes at that size with every picture, past it Start refuses
// with the reason the size row greys with.
struct GraphSize {
    const char* name;
    const char* encoder;
    QSize source;
    const char* filter;
    std::function<void(FilterObject&, const QString& source)> setUp;
    QSize made; // the size the encoder gets
    bool taken;
};

TEST_F(PictureSides, SizesTheFiltersMakeAreHeldToTheEncodersSides)
{
    SKIP_WITHOUT_FFMPEG();
    const auto crop = [](int left, int right, int top, int bottom) {
        return [=](FilterObject& f, const QString&) {
            f.CropMode = 4;
            f.CropLeft = left;
            f.CropRight = right;
            f.CropTop = top;
            f.CropBottom = bottom;
        };
    };
    const auto pad = [](int left, int right) {
        return [=](FilterObject& f, const QString&) {
            f.PadCustom = true;
            f.PadLeft = left;
            f.PadRight = right;
        };
    };
    const auto turn = [](FilterObject& f, const QString&) { f.RotateTurn = 1; };
    const auto scaled = [](int width, int height) {
        return [=](FilterObject& f, const QString&) {
            f.ScaleWidth = width;
            f.ScaleHeight = height;
        };
    };
    const auto packed = [](int format) {
        return [=](FilterObject& f, const QString& source) {
            f.FramePackFormat = format;
            f.FramePackExternalFile = source;
        };
    };
    const GraphSize cases[] = {
        {"a crop to x265's smallest", "libx265", {64, 64}, "Cropping", crop(24, 24, 20, 28), {16, 16}, true},
        {"a crop to 8x8 for x265", "libx265", {64, 64}, "Cropping", crop(28, 28, 28, 28), {8, 8}, false},
        {"a pad to MPEG-1's widest", "mpeg1video", {4000, 64}, "Padding", pad(46, 48), {4094, 64}, true},
        {"a pad past MPEG-1's widest", "mpeg1video", {4000, 64}, "Padding", pad(48, 48), {4096, 64}, false},
        {"a quarter turn of a picture too high for SVT-AV1", "libsvtav1", {64, 9000}, "Rotate", turn, {9000, 64}, true},
        {"a quarter turn past MPEG-4's highest", "mpeg4", {8192, 64}, "Rotate", turn, {64, 8192}, false},
        {"a scale past MPEG-4's largest", "mpeg4", {64, 64}, "Scale", scaled(8192, 64), {8192, 64}, false},
        {"two views side by side", "mpeg1video", {4094, 64}, "FramePack (3D)", packed(0), {4094, 64}, true},
        {"two views by columns past MPEG-1", "mpeg1video", {2050, 64}, "FramePack (3D)", packed(3), {4100, 64}, false},
        // Both sides large: each within the encoder's largest, the two
        // together at and past the largest frame ffmpeg makes.
        {"both sides at the largest frame", "mjpeg", {64, 64}, "Scale", scaled(16384, 16128), {16384, 16128}, true},
        {"both sides past the largest frame", "mjpeg", {64, 64}, "Scale", scaled(16384, 16384), {16384, 16384}, false},
        // Within ffmpeg's frame, past the most macroblocks MPEG-2 codes.
        {"a scale past MPEG-2's largest area",
         "mpeg2video",
         {64, 64},
         "Scale",
         scaled(16382, 10818),
         {16382, 10818},
         false},
    };
    const std::vector<Offered> encoders = offeredEncoders();
    for (const GraphSize& c : cases) {
        const QString madeText = QStringLiteral("%1x%2").arg(c.made.width()).arg(c.made.height());
        SCOPED_TRACE(std::string(c.name) + " " + madeText.toStdString());
        const auto offered = std::find_if(encoders.begin(), encoders.end(),
                                          [&](const Offered& o) { return o.encoder == QLatin1String(c.encoder); });
        ASSERT_NE(offered, encoders.end()) << "no video list offers " << c.encoder;
        BatchItemPtr item = sideItem(*offered, c.source);
        ASSERT_TRUE(item) << "no clip of that size";
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QLatin1String(c.filter);
        filter->filterKind = QStringLiteral("Video");
        c.setUp(*filter, item->sourcePath->path());
        item->EncodeFilterObjects.push_back(filter);
        const std::vector<RowVerdict> verdicts =
            choiceRowVerdicts(*item, {ChoiceRecord::Video, "resolution"}, {QVariant(QStringLiteral("Original"))}, true);
        ASSERT_EQ(verdicts.size(), 1U);
        const QString refusal = build(item);
        if (!c.taken) {
            EXPECT_TRUE(
                refusal.contains(QLatin1String(" pictures")) && refusal.contains(madeText)
                && refusal.contains(QLatin1String("the video filters leave ") + madeText + QLatin1String(" pictures")))
                << refusal.toStdString();
            EXPECT_FALSE(verdicts.front().taken);
            EXPECT_TRUE(refusal.contains(verdicts.front().reason)) << verdicts.front().reason.toStdString();
        } else {
            EXPECT_TRUE(verdicts.front().taken) << verdicts.front().reason.toStdString();
            ASSERT_EQ(refusal, QString());
            QString log;
            ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(800).toStdString() << "\n"
                                                               << item->plan.encodeLine.toStdString();
            EXPECT_EQ(item->plan.written.videoSize, madeText);
            EXPECT_EQ(decoded(item->outputFile->path()), madeText + QLatin1Char(' ') + QString::number(kSourcePictures))
                << item->plan.encodeLine.toStdString();
            QFile::remove(item->outputFile->path());
        }
        BatchItems.clear();
    }
}

} // namespace
} // namespace kestrova::test
