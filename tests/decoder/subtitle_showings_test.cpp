// Where a subtitle stream of pictures shows anything, as the check's
// decoder reads it, is where ffmpeg's burn of it (the overlay the job's
// line writes) lays its pictures on: a picture no showing covers comes
// out of the overlay bit for bit as it went in, and one a showing covers
// does not. DVD pictures in Matroska and in a DVD's program stream (its
// clock from some 0.5 s on), Blu-ray pictures in Matroska (each display
// set ended by the one that clears it), made as ffmpeg makes no subtitle
// pictures of text: byte by byte. And the pictures the overlay leaves are
// those it takes, as 4:2:0 with room for alpha, whatever the source's own
// coding: the check's chain converts them so too.

#include "support/test_support.h"

#include "decoder/fine_distance.h"
#include "decoder/picture_fingerprints.h"
#include "decoder/subtitle_showings.h"
#include "rules/subtitle_clips.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Each picture's time (on the file's time line, as ffmpeg's output counts
// from the file's start) and checksum, as ffmpeg's framemd5 writes them of
// the file's picture after `graph` (none: as it is).
struct Checksums {
    std::vector<double> seconds;
    QStringList sums;
};

Checksums pictureChecksums(const QString& ffmpeg, const QString& file, const QString& graph)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file};
    if (graph.isEmpty())
        args << QStringLiteral("-map") << QStringLiteral("0:v");
    else
        args << QStringLiteral("-filter_complex") << graph + QStringLiteral("[out]") << QStringLiteral("-map")
             << QStringLiteral("[out]");
    args << QStringLiteral("-f") << QStringLiteral("framemd5") << QStringLiteral("-");
    QString output;
    Checksums found;
    if (runTool(ffmpeg, args, &output) != 0)
        return found;
    double timeBase = 0;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("#tb 0: 1/")))
            timeBase = 1.0 / line.mid(9).toDouble();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() == 6 && timeBase > 0) {
            found.seconds.push_back(fields[2].trimmed().toDouble() * timeBase);
            found.sums << fields[5].trimmed();
        }
    }
    return found;
}

TEST(SubtitleShowings, AreWhereFFmpegsBurnLaysTheSubtitlesPicturesOn)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    // Two events of half a second, neither on a picture's time.
    const SubtitleEvents events{{0.51, 1.73}, 0.5};
    const QString stem = dir.filePath(QStringLiteral("events"));
    ASSERT_TRUE(writeVobSub(stem, events));
    const QString sup = dir.filePath(QStringLiteral("events.sup"));
    {
        QFile file(sup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pgsStream(events));
    }
    struct Kind {
        const char* file;
        QString subtitles;
        QStringList coding;
    };
    const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p")};
    const Kind kinds[] = {
        {"dvd.mkv", stem + QStringLiteral(".idx"), h264},
        {"blu-ray.mkv", sup, h264},
        {"dvd.vob",
         stem + QStringLiteral(".idx"),
         {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("2"),
          QStringLiteral("-f"), QStringLiteral("vob")}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        const QString source = dir.filePath(QLatin1String(kind.file));
        ASSERT_EQ(runTool(ffmpeg,
                          QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("testsrc2=size=320x180:rate=25:duration=3"), QStringLiteral("-i"),
                                      kind.subtitles, QStringLiteral("-map"), QStringLiteral("0:v"),
                                      QStringLiteral("-map"), QStringLiteral("1:s"), QStringLiteral("-g"),
                                      QStringLiteral("12"), QStringLiteral("-c:s"), QStringLiteral("copy")}
                              + kind.coding + QStringList{source}),
                  0);
        const decoder::SubtitleShowings showings = decoder::readSubtitleShowings(source.toStdString(), 0);
        ASSERT_TRUE(showings.read) << showings.error;
        ASSERT_EQ(showings.shown.size(), events.starts.size());
        for (const decoder::SubtitleShowing& shown : showings.shown) {
            ASSERT_TRUE(shown.to);
            EXPECT_NEAR(*shown.to - shown.from, events.seconds, 0.02);
        }
        // Picture by picture, the burn's against the picture as it is.
        const Checksums burnt = pictureChecksums(ffmpeg, source, QStringLiteral("[0:v][0:s:0]overlay=eof_action=pass"));
        const Checksums plain = pictureChecksums(ffmpeg, source, QString());
        ASSERT_EQ(burnt.sums.size(), 75);
        ASSERT_EQ(plain.sums.size(), burnt.sums.size());
        int shownOver = 0;
        int changed = 0;
        for (qsizetype i = 0; i < burnt.sums.size(); ++i) {
            const double at = burnt.seconds[size_t(i)];
            ASSERT_NEAR(at, plain.seconds[size_t(i)], 1e-6);
            bool shown = false;
            bool atAnEdge = false;
            for (const decoder::SubtitleShowing& s : showings.shown) {
                shown = shown || (s.from <= at && at < *s.to);
                atAnEdge = atAnEdge || std::abs(at - s.from) < 0.002 || std::abs(at - *s.to) < 0.002;
            }
            if (atAnEdge)
                continue;
            shownOver += shown ? 1 : 0;
            changed += burnt.sums[i] != plain.sums[i] ? 1 : 0;
            // No picture outside the showings is changed.
            if (!shown) {
                EXPECT_EQ(burnt.sums[i], plain.sums[i]) << "the picture at " << at << " s";
            }
        }
        // Half a second of pictures under each event, every one changed
        // but where the burn takes up an event a picture or two late (its
        // packet stored behind the pictures shown after it, which are
        // decoded ahead of it).
        EXPECT_NEAR(shownOver, 25, 2);
        EXPECT_LE(changed, shownOver);
        EXPECT_GE(changed, shownOver - 2 * int(events.starts.size()));
        // A read that ends before the second event starts holds the first.
        const decoder::SubtitleShowings early = decoder::readSubtitleShowings(
            source.toStdString(), 0, int64_t(std::llround(showings.shown[0].to.value() * 1e6)));
        ASSERT_EQ(early.shown.size(), size_t(1));
        EXPECT_EQ(early.shown[0].from, showings.shown[0].from);
    }
    // No second subtitle stream: none is read, and the answer says why.
    const decoder::SubtitleShowings none =
        decoder::readSubtitleShowings(dir.filePath(QStringLiteral("dvd.mkv")).toStdString(), 1);
    EXPECT_FALSE(none.read);
    EXPECT_NE(none.error, "");
    EXPECT_EQ(decoder::subtitleShowingsText(none).rfind(",\"subtitles\":{\"read\":false,\"error\":\"", 0), 0u);
    decoder::SubtitleShowings two;
    two.read = true;
    two.shown = {{0.51, 1.0}, {1.73, std::nullopt}};
    EXPECT_EQ(decoder::subtitleShowingsText(two),
              ",\"subtitles\":{\"read\":true,\"shown\":[[0.510000,1.000000],[1.730000,null]]}");
}

// Where no event shows, a picture out of the burn (coded without loss) is
// the source's converted as the overlay takes it, fingerprint for
// fingerprint, in every coding of the source's; read as it is, a picture
// of more colour than 4:2:0 (or of red, green and blue) lies apart from
// it by its colour, and under an event both lie far apart.
TEST(SubtitleShowings, WhereNoneShowsTheBurnsPictureIsTheSourcesAsTheOverlayTakesIt)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("events"));
    ASSERT_TRUE(writeVobSub(stem, SubtitleEvents{{0.51, 1.73}, 0.5}));
    const decoder::PictureChain asTheOverlayTakesThem{"format=yuva420p", 0};
    struct Coding {
        const char* pixels;
        bool moreColour; // more than 4:2:0 holds
    };
    const Coding codings[] = {{"yuv420p", false}, {"yuv422p", true}, {"yuv420p10le", false}, {"rgb24", true}};
    // Two times no event shows at, and two under an event.
    const std::vector<int64_t> times{280000, 1040000, 760000, 2000000};
    for (const Coding& coding : codings) {
        SCOPED_TRACE(coding.pixels);
        const QString source = dir.filePath(QLatin1String(coding.pixels) + QStringLiteral(".mkv"));
        const QString burnt = dir.filePath(QLatin1String(coding.pixels) + QStringLiteral(" burnt.mkv"));
        ASSERT_EQ(runTool(ffmpeg,
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25:duration=3"),
                           QStringLiteral("-i"), stem + QStringLiteral(".idx"), QStringLiteral("-map"),
                           QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:s"), QStringLiteral("-c:v"),
                           QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QLatin1String(coding.pixels),
                           QStringLiteral("-c:s"), QStringLiteral("copy"), source}),
                  0);
        ASSERT_EQ(runTool(ffmpeg,
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), source,
                           QStringLiteral("-filter_complex"),
                           QStringLiteral("[0:v][0:s:0]overlay=eof_action=pass[out]"), QStringLiteral("-map"),
                           QStringLiteral("[out]"), QStringLiteral("-c:v"), QStringLiteral("ffv1"), burnt}),
                  0);
        const auto nearest = [&](const QString& file, const decoder::PictureChain* chain) {
            const decoder::FingerprintFindings found =
                decoder::fingerprintFile(file.toStdString(), times, 20000, 1, false, chain);
            EXPECT_EQ(found.chainError, "");
            std::vector<decoder::PictureFingerprint> pictures;
            for (size_t i = 0; i < found.near.size(); ++i) {
                if (found.near[i].size() == 1)
                    pictures.push_back(found.near[i][0]);
            }
            return pictures;
        };
        const std::vector<decoder::PictureFingerprint> written = nearest(burnt, nullptr);
        const std::vector<decoder::PictureFingerprint> converted = nearest(source, &asTheOverlayTakesThem);
        const std::vector<decoder::PictureFingerprint> asItIs = nearest(source, nullptr);
        ASSERT_EQ(written.size(), times.size());
        ASSERT_EQ(converted.size(), times.size());
        ASSERT_EQ(asItIs.size(), times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE(times[i]);
            const bool shown = i >= 2;
            if (shown) {
                EXPECT_GT(fineDistance(written[i], converted[i]), 100.0);
                continue;
            }
            EXPECT_EQ(fineDistance(written[i], converted[i]), 0.0);
            EXPECT_EQ(written[i].luma, converted[i].luma);
            if (coding.moreColour) {
                EXPECT_GT(fineDistance(written[i], asItIs[i]), 10.0);
            }
        }
    }
}

} // namespace
