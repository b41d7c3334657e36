// RealMedia's muxer writes each picture in one packet of at most 64 kB. A
// grainy picture of the largest size the window offers, at every bitrate
// row and frame rate it offers, through the real builder's line: where a
// picture's share of the bitrate fits in a packet the bitrate is written as
// typed, and the line's rate buffer keeps each picture within the packet;
// past it the row is greyed with the cause, and a stored one is written as
// the most the packet holds at the rate. Each file decodes whole.

#include "rules/format_matrix/picture_sides_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "records/video_record.h"
#include "rules/rule_lists.h"

#include <QRegularExpression>

#include <cmath>

namespace kestrova::test {
namespace {

using RealMediaPackets = PictureSides;

TEST_F(RealMediaPackets, PicturesFitThePacketAtEveryOfferedBitrate)
{
    SKIP_WITHOUT_FFMPEG();
    // Film grain over detail: each picture codes large.
    const double seconds = 0.4;
    const QString grain = m_dir.filePath(QStringLiteral("grain.mkv"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=768x576:r=25:d=0.4,noise=alls=40:allf=t",
                       "-c:v", "ffv1", grain}),
              0);
    const auto itemAt = [&](const char* codec, const char* fps, const QString& bitrate) {
        BatchItemPtr item = sideItem({QStringLiteral("RealMedia"), QLatin1String(codec), QString()}, QSize(768, 576));
        item->sourcePath = makeFile(grain);
        item->PlayTime = QStringLiteral("00:00:00.40");
        VideoObject& video = *item->video();
        video.bitratePreset = 0;
        video.bitrateManual = bitrate;
        video.fps = QLatin1String(fps);
        return item;
    };
    const QString packet = QStringLiteral("RealMedia carries a picture in a packet of at most 64 kB");
    int written = 0;
    int mended = 0;
    int run = 0;
    for (const char* codec : {"RV20", "RV10"}) {
        // The row's rate, which the line writes as 24000/1001 or 30000/1001
        // and the check takes as the row names it.
        const struct {
            const char* fps;
            double rate;
            double named;
        } rates[] = {
            {"23.97fps NTSC", 24000.0 / 1001, 23.97}, {"25fps PAL", 25, 25}, {"29.97fps NTSC", 30000.0 / 1001, 29.97}};
        for (const auto& [fps, rate, named] : rates) {
            for (const std::string_view row : rows::VideoBitrates7500) {
                const QString bitrate = QString::fromLatin1(row.data(), qsizetype(row.size()));
                SCOPED_TRACE(std::string(codec) + " " + fps + " " + std::string(row));
                BatchItemPtr item = itemAt(codec, fps, bitrate);
                const std::vector<RowVerdict> verdicts =
                    choiceRowVerdicts(*item, {ChoiceRecord::Video, "bitrateManual"}, {QVariant(bitrate)}, true);
                const double most = std::floor(480 * named);
                const bool past = bitrate.toDouble() / named > 480;
                EXPECT_EQ(verdicts.front().taken, !past) << verdicts.front().reason.toStdString();
                if (past) {
                    EXPECT_EQ(verdicts.front().reason,
                              QStringLiteral("%1: at %2 pictures a second it takes at most %3 kb/s")
                                  .arg(packet, QString::number(named))
                                  .arg(most));
                }
                ASSERT_EQ(build(item), QString());
                const QString& line = item->plan.encodeLine;
                EXPECT_TRUE(line.contains(QStringLiteral(" -b:v %1k").arg(past ? most : bitrate.toDouble())))
                    << line.toStdString();
                EXPECT_TRUE(line.contains(QLatin1String(" -bufsize:v 480k"))) << line.toStdString();
                ++(past ? mended : written);
                // Every row written as typed at the slowest rate, whose
                // pictures take the most, and there and at the others the
                // largest row as typed and the largest mended.
                if ((rate > 24 || past) && row != "7500" && row != "40000")
                    continue;
                QString log;
                ASSERT_EQ(runLine(line, &log), 0) << log.right(600).toStdString();
                EXPECT_EQ(decoded(item->outputFile->path()),
                          QStringLiteral("768x576 %1").arg(std::lround(seconds * rate)));
                QFile::remove(item->outputFile->path());
                ++run;
                BatchItems.clear();
            }
        }
    }
    EXPECT_EQ(written, 36);
    EXPECT_EQ(mended, 24);
    EXPECT_EQ(run, 22);

    // The buffer of twice the bitrate lets the first picture past the packet.
    BatchItemPtr wide = itemAt("RV20", "25fps PAL", QStringLiteral("7500"));
    ASSERT_EQ(build(wide), QString());
    QString log;
    EXPECT_NE(
        runLine(wide->plan.encodeLine.replace(QStringLiteral(" -bufsize:v 480k"), QStringLiteral(" -bufsize:v 15000k")),
                &log),
        0);
    EXPECT_TRUE(log.contains(QLatin1String("Muxing packets larger than 64 kB"))) << log.right(600).toStdString();
    // So a buffer typed past the packet is written as the packet's.
    BatchItems.clear();
    BatchItemPtr typed = itemAt("RV20", "25fps PAL", QStringLiteral("7500"));
    typed->video()->bufsize = QStringLiteral("15000");
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*typed);
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(problems[0].note(),
              QStringLiteral("480: %1: a rate buffer of more than 480 kbit lets a picture past it").arg(packet));
    ASSERT_EQ(build(typed), QString());
    EXPECT_TRUE(typed->plan.encodeLine.contains(QLatin1String(" -bufsize:v 480k")));
    EXPECT_EQ(typed->video()->bufsize, QStringLiteral("15000"));
}

// At a quantiser of the user's the encoders code a grainy picture past the
// packet (at the least quantiser a 768x576 one in 480 kB): the line gives
// them the rate buffer of one packet, in which they code it again at a
// larger quantiser. Every offered quality row of both encoders, of grain
// over detail at the largest size the window offers, decodes whole; so do
// the least and the largest quantiser (a picture that fits at the least
// fits at every row) of grain at a 1280x720 source's own size and of noise
// alone as large as it fits at the largest quantiser.
TEST_F(RealMediaPackets, PicturesFitThePacketAtEveryOfferedQuality)
{
    SKIP_WITHOUT_FFMPEG();
    const struct {
        const char* name;
        const char* graph;
        QSize size;
        bool everyRow;
    } sources[] = {
        {"grain.mkv", "testsrc2=s=768x576:r=25:d=0.2,noise=alls=40:allf=t", QSize(768, 576), true},
        {"grain-hd.mkv", "testsrc2=s=1280x720:r=25:d=0.2,noise=alls=40:allf=t", QSize(1280, 720), false},
        {"noise.mkv", "nullsrc=s=640x352:r=25:d=0.2,geq=random(1)*255:128:128", QSize(640, 352), false},
    };
    int run = 0;
    for (const auto& source : sources) {
        const QString path = m_dir.filePath(QLatin1String(source.name));
        ASSERT_EQ(runTool(ffmpegPath(), {"-v", "error", "-y", "-f", "lavfi", "-i", source.graph, "-c:v", "ffv1", path}),
                  0);
        for (const char* codec : {"RV20", "RV10"}) {
            const ValueRange rows = rangesOfEncoder(QString::fromLatin1(codec).toLower()).quality;
            for (qint64 q = rows.low; q <= rows.high; q = source.everyRow || q == rows.high ? q + 1 : rows.high) {
                SCOPED_TRACE(std::string(source.name) + " " + codec + " q " + std::to_string(q));
                BatchItemPtr item =
                    sideItem({QStringLiteral("RealMedia"), QLatin1String(codec), QString()}, source.size);
                ASSERT_TRUE(item);
                item->sourcePath = makeFile(path);
                item->PlayTime = QStringLiteral("00:00:00.20");
                item->video()->fps = QStringLiteral("25fps PAL");
                item->video()->QVideo = q;
                EXPECT_TRUE(encoderChoiceProblems(*item).empty());
                ASSERT_EQ(build(item), QString());
                const QString& line = item->plan.encodeLine;
                EXPECT_TRUE(line.contains(QStringLiteral(" -q:v %1").arg(q))) << line.toStdString();
                EXPECT_TRUE(line.contains(QLatin1String(" -bufsize:v 480k"))) << line.toStdString();
                QString log;
                ASSERT_EQ(runLine(line, &log), 0) << log.right(600).toStdString();
                EXPECT_EQ(decoded(item->outputFile->path()),
                          QStringLiteral("%1x%2 5").arg(source.size.width()).arg(source.size.height()));
                QFile::remove(item->outputFile->path());
                BatchItems.clear();
                ++run;
            }
        }
    }
    EXPECT_EQ(run, 70);

    // A slideshow of a picture every four seconds kept at its rate: the
    // encoders open within the buffer.
    const QString slow = m_dir.filePath(QStringLiteral("slow.mkv"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=768x576:r=0.25:d=12,noise=alls=40:allf=t",
                       "-c:v", "ffv1", slow}),
              0);
    for (const char* codec : {"RV20", "RV10"}) {
        SCOPED_TRACE(codec);
        BatchItemPtr item = sideItem({QStringLiteral("RealMedia"), QLatin1String(codec), QString()}, QSize(768, 576));
        ASSERT_TRUE(item);
        item->sourcePath = makeFile(slow);
        item->PlayTime = QStringLiteral("00:00:12.00");
        item->VideoFPS = QStringLiteral("0.25");
        item->VideoStreams.replace(QLatin1String("25 fps"), QLatin1String("0.25 fps"));
        item->video()->fps = QStringLiteral("Original");
        item->video()->QVideo = 1;
        ASSERT_EQ(build(item), QString());
        const QString& line = item->plan.encodeLine;
        EXPECT_TRUE(line.contains(QLatin1String(" -b:v 120k"))) << line.toStdString();
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(600).toStdString();
        EXPECT_EQ(decoded(item->outputFile->path()), QStringLiteral("768x576 3"));
        QFile::remove(item->outputFile->path());
        BatchItems.clear();
    }

    // Without the buffer the least quantiser's first picture passes it.
    BatchItemPtr item = sideItem({QStringLiteral("RealMedia"), QStringLiteral("RV20"), QString()}, QSize(768, 576));
    item->sourcePath = makeFile(m_dir.filePath(QStringLiteral("grain.mkv")));
    item->video()->QVideo = 1;
    ASSERT_EQ(build(item), QString());
    QString line = item->plan.encodeLine;
    line.remove(QRegularExpression(QStringLiteral(" -maxrate:v \\S+| -bufsize:v \\S+")));
    QString log;
    EXPECT_NE(runLine(line, &log), 0) << line.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Muxing packets larger than 64 kB"))) << log.right(600).toStdString();
}

// A film's grain at 1280x720, the largest picture RealVideo codes within
// the packet however grainy its film, fits at every quality row and
// bitrate the rows leave offered, and the file decodes whole; past it
// every row of the size is greyed with the bound, whatever the rate, and
// by hand, at its largest quantiser, the muxer refuses a picture of the
// heaviest grain (changing in every picture and every place).
TEST_F(RealMediaPackets, PicturesPastTheLargestThatFitsAreRefusedAtEveryRate)
{
    SKIP_WITHOUT_FFMPEG();
    const struct {
        QSize size;
        int grain;
        bool fits;
    } sizes[] = {{QSize(1280, 720), 40, true}, {QSize(1440, 1080), 100, false}, {QSize(1920, 1080), 100, false}};
    const QString largest = QStringLiteral("RealMedia carries a picture in a packet of at most 64 kB: RealVideo codes "
                                           "a grainy %1 picture in more at its largest quantiser");
    for (const auto& [size, grainStrength, fits] : sizes) {
        const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(text.toStdString());
        const QString grain = m_dir.filePath(QStringLiteral("grain %1.mkv").arg(text));
        ASSERT_EQ(runTool(ffmpegPath(),
                          {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc2=s=%1:r=25:d=0.2,noise=alls=%2:allf=t%3")
                               .arg(text)
                               .arg(grainStrength)
                               .arg(fits ? QString() : QStringLiteral("+u")),
                           "-c:v", "ffv1", grain}),
                  0);
        // At the largest quantiser, and at the least bitrate row.
        for (const bool atQuality : {true, false}) {
            SCOPED_TRACE(atQuality ? "quantiser 31" : "256 kb/s");
            BatchItemPtr item = sideItem({QStringLiteral("RealMedia"), QStringLiteral("RV20"), QString()}, size);
            ASSERT_TRUE(item);
            item->sourcePath = makeFile(grain);
            item->PlayTime = QStringLiteral("00:00:00.20");
            item->video()->fps = QStringLiteral("25fps PAL");
            if (atQuality) {
                item->video()->QVideo = 31;
            } else {
                item->video()->bitratePreset = 0;
                item->video()->bitrateManual = QStringLiteral("256");
            }
            const std::vector<RowVerdict> verdicts = choiceRowVerdicts(*item, {ChoiceRecord::Video, "resolution"},
                                                                       {QVariant(QStringLiteral("Original"))}, true);
            EXPECT_EQ(verdicts.front().taken, fits) << verdicts.front().reason.toStdString();
            if (!fits) {
                EXPECT_TRUE(verdicts.front().reason.startsWith(largest.arg(text)))
                    << verdicts.front().reason.toStdString();
                setChoiceMendsForTesting(false);
            }
            const QString built = build(item);
            setChoiceMendsForTesting(true);
            ASSERT_EQ(built, QString());
            QString log;
            const int ran = runLine(item->plan.encodeLine, &log);
            if (fits) {
                EXPECT_EQ(ran, 0) << log.right(600).toStdString();
                EXPECT_EQ(decoded(item->outputFile->path()), text + QStringLiteral(" 5"));
            } else if (atQuality) {
                EXPECT_NE(ran, 0) << item->plan.encodeLine.toStdString();
                EXPECT_TRUE(log.contains(QLatin1String("Muxing packets larger than 64 kB")))
                    << log.right(600).toStdString();
            }
            QFile::remove(item->outputFile->path());
            BatchItems.clear();
        }
    }
}

} // namespace
} // namespace kestrova::test
