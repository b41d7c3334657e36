// The fingerprints the check tells an output's pictures by: the first and
// the last picture of a file and those near a time, each the same picture
// in every container and coding (a 16x16 grid moves by a few), and unlike
// the pictures a second away. The clips are made with ffmpeg, one key
// frame each second (or one in all), and read after a seek as the check
// reads them.

#include "support/recorded_truths.h"
#include "support/test_support.h"

#include "decoder/fine_distance.h"
#include "decoder/picture_fingerprints.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using namespace kestrova;
using namespace kestrova::test;

namespace {

double distance(const decoder::PictureFingerprint& a, const decoder::PictureFingerprint& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.luma.size(); ++i)
        sum += std::abs(int(a.luma[i]) - int(b.luma[i]));
    return sum / double(a.luma.size());
}

TEST(PictureFingerprints, AreTheSamePictureInEveryFileAndUnlikeTheOthers)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    struct Clip {
        const char* file;
        QStringList codec;
    };
    const Clip clips[] = {
        {"clock.mp4", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25")}},
        {"clock.mkv",
         {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
          QStringLiteral("keyint=25:log-level=error")}},
        {"clock.ts",
         {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("4")}},
        {"clock.avi",
         {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("4"),
          QStringLiteral("-s"), QStringLiteral("320x240")}},
        {"clock.webm",
         {QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-b:v"), QStringLiteral("1M")}},
        // A DVD recorder's program stream, its clock starting at 0.54 s:
        // the times count from its start.
        {"clock.vob",
         {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("4"),
          QStringLiteral("-f"), QStringLiteral("vob")}},
        // One key frame in the clip, in a transport stream (whose seek
        // lands on any packet): each picture decoded from it.
        {"one key frame.ts",
         {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("250"),
          QStringLiteral("-x264-params"), QStringLiteral("scenecut=0"), QStringLiteral("-f"),
          QStringLiteral("mpegts")}},
        // Packed 4:2:2 of a limited range, as a capture card writes it.
        {"clock.mov",
         {QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("uyvy422")}},
        // Large enough for the decoder's threads.
        {"clock720.mp4",
         {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
          QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-bf"), QStringLiteral("3"), QStringLiteral("-s"),
          QStringLiteral("1280x720")}},
    };
    std::vector<decoder::FingerprintFindings> found;
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.file);
        const QString path = dir.filePath(QLatin1String(clip.file));
        QStringList make{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=160x120:rate=25:duration=3"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p")};
        make << clip.codec << path;
        ASSERT_EQ(runTool(ffmpeg, make, nullptr, 120000), 0);
        found.push_back(decoder::fingerprintFile(path.toStdString(), {1000000, 2500000}, 100000));
        const decoder::FingerprintFindings& f = found.back();
        // On several threads, the very same pictures.
        EXPECT_EQ(decoder::fingerprintAnswerLine(
                      1, decoder::fingerprintFile(path.toStdString(), {1000000, 2500000}, 100000, 4)),
                  decoder::fingerprintAnswerLine(1, f));
        // Without the last picture: the same pictures near the times.
        decoder::FingerprintFindings nearOnly =
            decoder::fingerprintFile(path.toStdString(), {1000000, 2500000}, 100000, 2, false);
        EXPECT_FALSE(nearOnly.last);
        nearOnly.last = f.last;
        EXPECT_EQ(decoder::fingerprintAnswerLine(1, nearOnly), decoder::fingerprintAnswerLine(1, f));
        ASSERT_TRUE(f.opened && f.picture) << f.error;
        ASSERT_TRUE(f.first && f.last);
        EXPECT_NEAR(f.first->seconds, 0.0, 0.1);
        EXPECT_NEAR(f.last->seconds, 2.96, 0.1);
        ASSERT_EQ(f.near.size(), size_t(2));
        for (const auto& near : f.near)
            ASSERT_FALSE(near.empty());
        // The pictures within a tenth of a second of each time, each of
        // them near the one shown at it.
        for (const decoder::PictureFingerprint& p : f.near[0])
            EXPECT_LE(std::abs(p.seconds - 1.0), 0.1 + 1e-6);
        // A second apart: another picture.
        EXPECT_GT(distance(*f.first, f.near[0].front()), 10.0);
        EXPECT_GT(distance(f.near[0].front(), *f.last), 10.0);
    }
    // The same picture, whatever the coding and the size.
    for (size_t i = 1; i < found.size(); ++i) {
        SCOPED_TRACE(clips[i].file);
        EXPECT_LT(distance(*found[i].first, *found[0].first), 6.0);
        EXPECT_LT(distance(*found[i].last, *found[0].last), 6.0);
        const auto at = [](const decoder::FingerprintFindings& f) {
            for (const decoder::PictureFingerprint& p : f.near[1])
                if (std::abs(p.seconds - 2.5) < 0.02)
                    return p;
            return f.near[1].front();
        };
        EXPECT_LT(distance(at(found[i]), at(found[0])), 6.0);
    }
}

// The pictures near a file's start hold its first picture, wherever a seek
// to that start lands: a PAL disc's program stream, whose first key frame
// spans many packs, seeks to the next; a plain one to its first.
TEST(PictureFingerprints, NearTheStartHoldTheFilesFirstPicture)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    struct Source {
        const char* file;
        std::function<bool(const QString&)> make;
    };
    const Source sources[] = {
        {"pal disc.vob", [](const QString& p) { return makeDvdRecorderVob(p, 3.0); }},
        {"recorder.vob", [](const QString& p) { return makeRecorderVob(p, 3.0); }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.file);
        const QString path = dir.filePath(QLatin1String(source.file));
        ASSERT_TRUE(source.make(path));
        const decoder::FingerprintFindings f = decoder::fingerprintFile(path.toStdString(), {0}, 100000);
        ASSERT_TRUE(f.first) << f.error;
        EXPECT_NEAR(f.first->seconds, 0.0, 1e-6);
        ASSERT_EQ(f.near.size(), size_t(1));
        ASSERT_FALSE(f.near[0].empty());
        EXPECT_NEAR(f.near[0].front().seconds, f.first->seconds, 1e-6);
        EXPECT_EQ(distance(f.near[0].front(), *f.first), 0.0);
    }
}

// The source's pictures near a time, run through a job's own filters, are
// the pictures its encode wrote of them: the output's first picture lies
// nearest the one named, well within half the way to each neighbour,
// beside colours, crops, turns and sizes; read without the filters, it is
// like none of them.
TEST(PictureFingerprints, ThroughAJobsFiltersTheyAreThePicturesItsEncodeWrote)
{
    if (findTool(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("moving.mp4"));
    ASSERT_TRUE(runTool(findTool(QStringLiteral("ffmpeg")),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25:duration=3"),
                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source})
                == 0);
    // A logo laid over them, read by its movie filter within the chain.
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(runTool(findTool(QStringLiteral("ffmpeg")),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("color=c=0xe04020@0.7:size=96x48,format=rgba"),
                         QStringLiteral("-frames:v"), QStringLiteral("1"), logo})
                == 0);
    const std::string overlay = "movie=" + logo.toStdString() + " [wm];[i0][wm]overlay=x=10:y=10";
    const std::string chains[] = {"negate,crop=200:150:10:10",
                                  "eq=brightness=0.2:saturation=0.5",
                                  "transpose=clock",
                                  "scale=160:90",
                                  "vflip,hue=h=90",
                                  overlay,
                                  "hue=h=90[i2]," + overlay.substr(0, overlay.find("[i0]"))
                                      + "[i2][wm]overlay=x=10:y=10"};
    // A graph of its own that reads the source's picture twice: its sharp
    // picture laid on a blurred, larger one of itself.
    const std::string blurred = "[0:v]scale=256/81*iw:256/81*ih,boxblur=luma_radius=min(h\\,w)/20:luma_power=3:"
                                "chroma_radius=min(cw\\,ch)/40:chroma_power=1[bg];[bg][0:v]overlay=(W-w)/2:(H-h)/2,"
                                "setsar=1,crop=w=iw*81/256";
    std::vector<std::pair<std::string, const char*>> filtered;
    for (const std::string& chain : chains)
        filtered.emplace_back(chain, "-vf");
    for (const std::string& graph : {blurred, std::string("[0:v]negate[n];[0:v][n]overlay=x=0:y=90")})
        filtered.emplace_back(graph, "-filter_complex");
    for (const auto& [chain, option] : filtered) {
        SCOPED_TRACE(chain);
        const QString output = dir.filePath(QStringLiteral("out.mkv"));
        ASSERT_TRUE(runTool(findTool(QStringLiteral("ffmpeg")),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                             QStringLiteral("1"), QStringLiteral("-i"), source, QStringLiteral("-t"),
                             QStringLiteral("1"), QLatin1String(option), QString::fromStdString(chain),
                             QStringLiteral("-c:v"), QStringLiteral("libx264"), output})
                    == 0);
        const decoder::FingerprintFindings written = decoder::fingerprintFile(output.toStdString(), {}, 0);
        ASSERT_TRUE(written.first) << written.error;
        const decoder::PictureChain filters{chain, 1000000};
        const decoder::FingerprintFindings near =
            decoder::fingerprintFile(source.toStdString(), {1000000}, 100000, 1, false, &filters);
        EXPECT_EQ(near.chainError, "");
        ASSERT_EQ(near.near.size(), size_t(1));
        ASSERT_EQ(near.near[0].size(), size_t(5));
        const decoder::PictureFingerprint& named = near.near[0][2];
        EXPECT_NEAR(named.seconds, 1.0, 1e-6);
        const double fromNamed = fineDistance(*written.first, named);
        for (const decoder::PictureFingerprint& other : near.near[0]) {
            if (&other != &named) {
                EXPECT_LT(fromNamed, fineDistance(named, other) / 2) << other.seconds;
                EXPECT_LT(fromNamed, fineDistance(*written.first, other)) << other.seconds;
            }
        }
        // Not through the filters: unlike the output's.
        const decoder::FingerprintFindings plain = decoder::fingerprintFile(source.toStdString(), {1000000}, 100000);
        ASSERT_EQ(plain.near.size(), size_t(1));
        ASSERT_FALSE(plain.near[0].empty());
        EXPECT_GT(fineDistance(*written.first, plain.near[0][2]), 3 * fromNamed);
    }
    // A chain that does not run gives no pictures, and says why: one of a
    // filter it lacks, one of two inputs it would read, one whose logo is
    // not there.
    for (const char* text :
         {"nosuchfilter=1", "[a][b]overlay", "[0:v][1:v]overlay", "movie=/nowhere/logo.png [wm];[i0][wm]overlay"}) {
        SCOPED_TRACE(text);
        const decoder::PictureChain broken{text, 0};
        const decoder::FingerprintFindings refused =
            decoder::fingerprintFile(source.toStdString(), {1000000}, 100000, 1, false, &broken);
        ASSERT_EQ(refused.near.size(), size_t(1));
        EXPECT_TRUE(refused.near[0].empty());
        EXPECT_NE(refused.chainError, "");
    }
}

// A subtitle burnt in draws the line of each picture's time in whole
// milliseconds, its time as ffmpeg gives it to the filters: from the
// picture's stream timestamp. The source's picture at 1.12 s, where the
// second line starts, comes out of the chain with that line on it, as the
// encode's does (taken in microseconds, its time comes to 1119 ms there).
TEST(PictureFingerprints, ABurntSubtitleIsDrawnAtThePictureTimeTheEncodeDrawsItAt)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("moving.mp4"));
    ASSERT_EQ(runTool(ffmpeg,
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25:duration=3"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("25"),
                       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source}),
              0);
    const QString subtitle = dir.filePath(QStringLiteral("talk.srt"));
    {
        QFile file(subtitle);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:01,120\nThe first line\n\n"
                   "2\n00:00:01,120 --> 00:00:03,000\nAnd the second, a little longer\n\n");
    }
    const std::string burn = "subtitles=filename=" + subtitle.toStdString();
    struct Seek {
        const char* seek;
        int64_t microseconds;
        std::string chain;
        double outputTime; // of the source's picture at 1.12 s
    };
    const Seek seeks[] = {
        {"0", 0, burn, 1.12},
        {"1", 1000000, "setpts=PTS+1/TB," + burn + ",setpts=PTS-1/TB", 0.12},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(s.chain);
        const QString output = dir.filePath(QStringLiteral("burnt.mkv"));
        ASSERT_EQ(runTool(ffmpeg,
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
                           QLatin1String(s.seek), QStringLiteral("-i"), source, QStringLiteral("-vf"),
                           QString::fromStdString(s.chain), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                           QStringLiteral("-qp"), QStringLiteral("0"), output}),
                  0);
        const decoder::FingerprintFindings written = decoder::fingerprintFile(
            output.toStdString(), {int64_t(std::llround(s.outputTime * 1e6))}, 10000, 1, false);
        ASSERT_EQ(written.near.size(), size_t(1));
        ASSERT_EQ(written.near[0].size(), size_t(1));
        const decoder::PictureChain filters{s.chain, s.microseconds};
        const decoder::FingerprintFindings near =
            decoder::fingerprintFile(source.toStdString(), {1120000}, 50000, 1, false, &filters);
        EXPECT_EQ(near.chainError, "");
        ASSERT_EQ(near.near.size(), size_t(1));
        ASSERT_EQ(near.near[0].size(), size_t(3));
        const decoder::PictureFingerprint& named = near.near[0][1];
        EXPECT_NEAR(named.seconds, 1.12, 1e-6);
        // Coded without loss: the very picture.
        EXPECT_LT(fineDistance(written.near[0][0], named), 2.0);
        for (const decoder::PictureFingerprint& other : {near.near[0][0], near.near[0][2]})
            EXPECT_GT(fineDistance(written.near[0][0], other), 50.0) << other.seconds;
    }
}

// Where the pictures within the window are nearly still (a slide whose
// small clock alone changes), those out to the reach asked are read too,
// each with its fine grid; beside a moving picture they are not.
TEST(PictureFingerprints, ANearlyStillWindowHasItsPicturesReadOutToTheReach)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString still = dir.filePath(QStringLiteral("clock.mp4"));
    const QString moving = dir.filePath(QStringLiteral("moving.mp4"));
    const auto make = [&](const QString& path, const char* picture) {
        return runTool(ffmpeg,
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QLatin1String(picture), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"),
                        QStringLiteral("yuv420p"), path});
    };
    ASSERT_EQ(make(still,
                   "color=c=0x3060a0:size=320x180:rate=25:duration=4,drawtext=text='%{pts\\:hms}':x=236:"
                   "y=160:fontsize=12:fontcolor=white"),
              0);
    ASSERT_EQ(make(moving, "testsrc2=size=320x180:rate=25:duration=4"), 0);
    for (const bool isStill : {true, false}) {
        SCOPED_TRACE(isStill ? "still" : "moving");
        const decoder::FingerprintFindings read = decoder::fingerprintFile(
            (isStill ? still : moving).toStdString(), {0, 2000000}, 260000, 1, false, nullptr, 2500000);
        ASSERT_EQ(read.far.size(), size_t(2));
        if (!isStill) {
            EXPECT_TRUE(read.far[0].empty());
            EXPECT_TRUE(read.far[1].empty());
            continue;
        }
        // From the file's start to 2.5 s, and from 0 s to its end.
        EXPECT_EQ(read.far[0].size(), size_t(63 - 7));
        EXPECT_EQ(read.far[1].size(), size_t(100 - 13));
        for (size_t i = 0; i < read.far.size(); ++i) {
            const double at = i == 0 ? 0.0 : 2.0;
            for (const decoder::PictureFingerprint& p : read.far[i]) {
                EXPECT_GT(std::abs(p.seconds - at), 0.26);
                EXPECT_LE(std::abs(p.seconds - at), 2.5 + 1e-6);
                EXPECT_TRUE(p.fineGiven);
            }
        }
        // Each differs from the next by its clock.
        EXPECT_GT(fineDistance(read.far[1].front(), read.far[1][1]), 5.0);
        // Without a reach, none.
        EXPECT_TRUE(decoder::fingerprintFile(still.toStdString(), {0}, 260000, 1, false).far[0].empty());
    }
}

// A file that is no media, and one without a picture, give no fingerprint.
TEST(PictureFingerprints, NoPictureGivesNone)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(runTool(ffmpeg,
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("sine=duration=1"), sound}),
              0);
    const decoder::FingerprintFindings heard = decoder::fingerprintFile(sound.toStdString(), {500000}, 100000);
    EXPECT_TRUE(heard.opened);
    EXPECT_FALSE(heard.picture || heard.first || heard.last);
    const decoder::FingerprintFindings none =
        decoder::fingerprintFile(dir.filePath(QStringLiteral("gone.mp4")).toStdString(), {}, 0);
    EXPECT_FALSE(none.opened);
}

} // namespace
