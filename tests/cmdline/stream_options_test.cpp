// The options of a piece written for the streams they are meant for, and
// the program's knowledge of which options reach every stream held against
// what this system's ffmpeg says of them ("ffmpeg -h full").

#include "cmdline/cmdline_fixture.h"
#include "support/ffmpeg_option_reach.h"

#include "cmdline/common/stream_options.h"

namespace kestrova::test {
namespace {

TEST(StreamOptions, APieceIsWrittenForItsStreamsAlone)
{
    struct Case {
        const char* name;
        const char* piece;
        const char* specifier;
        const char* bound;
    };
    const Case cases[] = {
        {"the frame mend's ticks and the rate limits are the picture's",
         " -c:v libx264 -maxrate 600k -bufsize 600k -vsync vfr -enc_time_base -1 -ticks_per_frame 40", "v",
         " -c:v libx264 -maxrate:v 600k -bufsize:v 600k -vsync vfr -enc_time_base:v -1 -ticks_per_frame:v 40"},
        {"ffmpeg's own video options, the file's and the scaler's stay as they are",
         " -r 25 -vsync cfr -s 320x240 -aspect 4:3 -pix_fmt yuv420p -force_fps -f ogg -metadata:s:v:0 rotate=90"
         " -sws_flags lanczos -strict -2 -movflags +faststart -loop 0 -map_metadata 0:s:0",
         "v",
         " -r 25 -vsync cfr -s 320x240 -aspect 4:3 -pix_fmt yuv420p -force_fps -f ogg -metadata:s:v:0 rotate=90"
         " -sws_flags lanczos -strict -2 -movflags +faststart -loop 0 -map_metadata 0:s:0"},
        {"values that look like options are values",
         " -gifflags  -offsetting-transdiff -itsoffset -0.5 -8x8dct 1 -qmin -1", "v",
         " -gifflags:v  -offsetting-transdiff -itsoffset -0.5 -8x8dct:v 1 -qmin:v -1"},
        {"a quoted value is one argument, its options no options",
         " -x265-params \"dhdr10-info=/a b/-threads 4.json\" -threads 2", "v",
         " -x265-params:v \"dhdr10-info=/a b/-threads 4.json\" -threads:v 2"},
        {"a switch takes no value: the option after it is one", " -vn -qscale 3 -an -shortest -profile main", "v",
         " -vn -qscale:v 3 -an -shortest -profile:v main"},
        {"an audio record's options reach its own stream",
         " -c:a:1 aac -cutoff 15000 -b:a:1 128k -ac:a:1 2 -aac_coder fast -strict -2", "a:1",
         " -c:a:1 aac -cutoff:a:1 15000 -b:a:1 128k -ac:a:1 2 -aac_coder:a:1 fast -strict -2"},
        {"the resampler's options take no specifier",
         " -c:a libmp3lame -ab 69k -ac 2 -matrix_encoding dplii -reservoir 0 ***detectedaudionormalisation***", "a",
         " -c:a libmp3lame -ab 69k -ac 2 -matrix_encoding dplii -reservoir:a 0 ***detectedaudionormalisation***"},
        {"an encoder name written with its options", " -c:v h264_nvenc -b_ref_mode 0 -qp 23", "v",
         " -c:v h264_nvenc -b_ref_mode:v 0 -qp:v 23"},
        {"nothing to bind", "", "v", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boundToStreams(QLatin1String(c.piece), QString::fromLatin1(c.specifier)), QLatin1String(c.bound));
        // Bound once is bound for good.
        EXPECT_EQ(boundToStreams(QLatin1String(c.bound), QString::fromLatin1(c.specifier)), QLatin1String(c.bound));
        EXPECT_TRUE(optionsForEveryStream(QLatin1String(c.bound)).isEmpty())
            << optionsForEveryStream(QLatin1String(c.bound)).join(u' ').toStdString();
    }
    EXPECT_EQ(optionsForEveryStream(QStringLiteral(" -c:v libx264 -threads 4 -max_muxing_queue_size 1024 -c copy"
                                                   " -c libx264 -flags +loop -metadata title=\"-maxrate 2\"")),
              (QStringList{"-threads", "-c", "-flags"}));
}

// Every option that this ffmpeg gives every stream of an output when it is
// written without a specifier is one the program binds; the ones it leaves
// as they stand are the file's, or of one kind of stream.
TEST(StreamOptions, TheOptionsLeftUnboundAreTheFilesOrOfOneKindAsFfmpegSays)
{
    SKIP_WITHOUT_FFMPEG();
    const FfmpegOptionReach& ffmpeg = FfmpegOptionReach::instance();
    ASSERT_FALSE(ffmpeg.isEmpty());
    // What this ffmpeg says of a few options the lines write.
    for (const char* name : {"enc_time_base", "maxrate", "minrate", "bufsize", "threads", "profile", "level",
                             "ticks_per_frame", "tag", "qscale", "flags", "trellis", "compression_level"})
        EXPECT_EQ(ffmpeg.reach(QLatin1String(name)), FfmpegReach::EveryStream) << name;
    for (const char* name :
         {"r", "s", "pix_fmt", "vf", "ar", "ac", "af", "sws_flags", "matrix_encoding", "crf", "x264-params", "cutoff"})
        EXPECT_EQ(ffmpeg.reach(QLatin1String(name)), FfmpegReach::OneKind) << name;
    for (const char* name : {"f", "t", "map", "metadata", "vsync", "movflags", "strict", "cluster_time_limit", "loop",
                             "video_track_timescale", "segment_time"})
        EXPECT_EQ(ffmpeg.reach(QLatin1String(name)), FfmpegReach::WholeFile) << name;

    // The program's tables against ffmpeg's: none of the options it leaves
    // unbound reaches every stream, and the scaler's and the resampler's,
    // which it leaves so, take no specifier.
    QString help;
    ASSERT_EQ(
        runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("full")}, &help),
        0);
    static const QRegularExpression option(QStringLiteral("^\\s*-([A-Za-z0-9_-]+)\\s"),
                                           QRegularExpression::MultilineOption);
    QStringList leftUnbound;
    for (auto it = option.globalMatch(help); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (unspecifiedOptionReach(name) == OptionReach::EveryStream || leftUnbound.contains(name))
            continue;
        leftUnbound << name;
        EXPECT_NE(ffmpeg.reach(name), FfmpegReach::EveryStream) << name.toStdString();
    }
    EXPECT_GT(leftUnbound.size(), 40);
    for (const char* name : {"sws_flags", "sws_dither", "matrix_encoding", "movflags", "loop"})
        EXPECT_FALSE(ffmpeg.takesSpecifier(QLatin1String(name))) << name;
    for (const char* name : {"enc_time_base", "maxrate", "crf", "flags", "cutoff", "c", "tag", "b"})
        EXPECT_TRUE(ffmpeg.takesSpecifier(QLatin1String(name))) << name;
}

} // namespace
} // namespace kestrova::test
