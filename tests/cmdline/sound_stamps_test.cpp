// A sound laid on the clock from the picture's start (an encode into AVI,
// whose file keeps no start of a sound's own) keeps every sample of its
// source: a RealMedia source's RealAudio, whose packets carry the time of
// their block, as much as a late sound, whose lead-in becomes silence. The
// real builder's line runs through ffmpeg; the output's sound is decoded
// to its end.

#include "filter_fixture.h"
#include "support/decoded_length.h"

namespace kestrova::test {
namespace {

using SoundStamps = QuietBuildTest;

TEST_F(SoundStamps, AnAviKeepsEverySampleOfABlockStampedSoundAndALateSoundsLeadIn)
{
    SKIP_WITHOUT_FFMPEG();
    struct Source {
        const char* file;
        QStringList make;  // ffmpeg's arguments after the inputs
        double soundStart; // where the source's sound starts beside its picture
        double seconds;    // the sound the output holds, its lead-in with it
    };
    const QString picture = QStringLiteral("testsrc=size=160x120:rate=25:duration=4");
    const Source sources[] = {
        {"real audio.rm",
         {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("8000"),
          QStringLiteral("-c:v"), QStringLiteral("rv20"), QStringLiteral("-c:a"), QStringLiteral("real_144")},
         0.0,
         4.0},
        {"late sound.mp4",
         {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
          QStringLiteral("-c:a"), QStringLiteral("aac")},
         1.0,
         4.0},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.file);
        const QString path = m_dir.filePath(QLatin1String(s.file));
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-y"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         picture,
                         QStringLiteral("-itsoffset"),
                         QString::number(s.soundStart),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=sample_rate=48000:duration=%1").arg(4.0 - s.soundStart)};
        args << s.make << path;
        ASSERT_EQ(runTool(ffmpegPath(), args, nullptr, 120000), 0);
        const BatchItemPtr item = addFilterItem(path, m_dir.filePath(QStringLiteral("out")), 4.0, {});
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        item->EncodeContainer = QStringLiteral("AVI");
        item->EncodeFileExtension = QStringLiteral(".avi");
        const QString output = encodeItem(item);
        ASSERT_FALSE(output.isEmpty());
        const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(sound) << item->plan.encodeLine.toStdString();
        EXPECT_NEAR(sound->seconds, s.seconds, 0.3) << item->plan.encodeLine.toStdString();
        QFile::remove(output);
    }
}

} // namespace
} // namespace kestrova::test
