// Both sides large, each within the encoder's own, against ffmpeg through
// the real builder's line. Each picture it codes takes some 3 GB of memory,
// so the program runs alone (tests/CMakeLists.txt).

#include "rules/format_matrix/picture_sides_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "prefs/preferences.h"

namespace kestrova::test {
namespace {

// Both sides large, each within the encoder's own: an encoder that codes a
// picture of at most so many macroblocks or pixels codes the largest such
// size of the size row through the real line, decoded at its size with
// every picture, and Start refuses one past it with the reason the size row
// greys with. MPEG-2 counts macroblocks (16368x10832 holds more pixels than
// 16382x10818, and fewer macroblocks), HuffYUV pixels (16384x10922 and
// 16384x10924 are within one row of macroblocks). On one core, as the
// preferences let a user choose, each picture taken needs some 3 GB (HuffYUV
// on every core of 15 some 7.5 GB); the test runs alone
// (tests/CMakeLists.txt).
struct AreaEdge {
    const char* encoder;
    QSize size;
    bool taken;
};

TEST_F(PictureSides, EncodersOfALargestAreaCodeItAndAreRefusedPastIt)
{
    SKIP_WITHOUT_FFMPEG();
    const AreaEdge cases[] = {
        {"mpeg2video", {16382, 10816}, true},
        {"mpeg2video", {16368, 10832}, true},
        {"mpeg2video", {16382, 10818}, false},
        {"mpeg2video", {16384, 10816}, false},
        {"huffyuv", {16384, 10922}, true},
        {"huffyuv", {16384, 10924}, false},
        // The others of a largest area, each just past it.
        {"jpeg2000", {16384, 14564}, false},
        {"jpegls", {16384, 10924}, false},
        {"cfhd", {16384, 10912}, false},
    };
    prefs().PrefCoreSelecting = 2; // "Use 1 Cores"
    const std::vector<Offered> encoders = offeredEncoders();
    for (const AreaEdge& c : cases) {
        const QString sizeText = QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height());
        SCOPED_TRACE(std::string(c.encoder) + " " + sizeText.toStdString());
        const auto offered = std::find_if(encoders.begin(), encoders.end(),
                                          [&](const Offered& o) { return o.encoder == QLatin1String(c.encoder); });
        ASSERT_NE(offered, encoders.end()) << "no video list offers " << c.encoder;
        BatchItemPtr item = sideItem(*offered, QSize(64, 64));
        ASSERT_TRUE(item) << "no clip";
        VideoObject& video = *item->video();
        video.resolution = QStringLiteral("Custom");
        video.resolutionX = QString::number(c.size.width());
        video.resolutionY = QString::number(c.size.height());
        // A typed bitrate, as a user gives one for such pictures (the
        // estimate for them is past the rates MPEG-2 takes).
        video.bitratePreset = 0;
        video.bitrateManual = QStringLiteral("50000");
        // The size row of these sides, as the video window judges it.
        const std::vector<RowVerdict> verdicts =
            choiceRowVerdicts(*item, {ChoiceRecord::Video, "resolution"}, {QVariant(sizeText)}, true);
        ASSERT_EQ(verdicts.size(), 1U);
        const QString refusal = build(item);
        if (!c.taken) {
            EXPECT_FALSE(verdicts.front().taken);
            EXPECT_TRUE(refusal.contains(verdicts.front().reason)) << verdicts.front().reason.toStdString();
            // 16384 is past MPEG-2's widest: that side's own reason.
            const bool wide = c.size.width() > 16383 && c.encoder == std::string_view("mpeg2video");
            const QString words = wide ? QStringLiteral("codes pictures no larger than 16383x16383")
                                       : sizeText + QStringLiteral(" is past it");
            EXPECT_TRUE(refusal.contains(QStringLiteral(" codes pictures ")) && refusal.contains(words))
                << refusal.toStdString();
            BatchItems.clear();
            continue;
        }
        EXPECT_TRUE(verdicts.front().taken) << verdicts.front().reason.toStdString();
        ASSERT_EQ(refusal, QString());
        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(800).toStdString() << "\n"
                                                           << item->plan.encodeLine.toStdString();
        EXPECT_EQ(decoded(item->outputFile->path()), sizeText + QLatin1Char(' ') + QString::number(kSourcePictures))
            << item->plan.encodeLine.toStdString();
        QFile::remove(item->outputFile->path());
        BatchItems.clear();
    }
}

} // namespace
} // namespace kestrova::test
