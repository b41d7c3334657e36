// What the output check reads from an encode's console output: the
// streams, where each output stream comes from, and the errors ffmpeg met
// reading and decoding the source, apart from the notes healthy files come
// with. The transcripts are ffmpeg 5.1's, shortened.

#include "check/encode_report.h"
#include "engine/progress_parse.h"

#include "support/qstring_printer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tuple>

using namespace kestrova;
using namespace kestrova::engine;

namespace {

const QString kSource = QStringLiteral("/in/clip.mkv");

// The lines one after the other, as ffmpeg wrote them.
EncodeReport readTranscript(const QStringList& arguments, const QString& transcript, const QString& source = kSource)
{
    EncodeReport report;
    report.begin(arguments, source);
    ffmpeg::ConsoleLineKinds kinds;
    for (const QString& line : transcript.split(QLatin1Char('\n')))
        report.noteLine(line, kinds.next(line));
    return report;
}

const QStringList kLine{"-i", "/in/clip.mkv", "-map", "0:0", "-map", "0:1", "-c:v", "libx264", "/out/clip.mkv"};

const char* const kDamagedMkv = R"(-vsync is deprecated. Use -fps_mode
Input #0, matroska,webm, from '/in/clip.mkv':
  Metadata:
    title           : Error while decoding stream #0:0: a title
  Duration: 00:00:10.02, start: 0.000000, bitrate: 785 kb/s
  Stream #0:0: Video: h264 (High), yuv420p(progressive), 640x360 [SAR 1:1 DAR 16:9], 25 fps, 25 tbr, 1k tbn
  Stream #0:1(eng): Audio: aac (LC), 48000 Hz, mono, fltp
  Stream #0:2: Video: mjpeg (Baseline), yuvj420p(pc), 300x300, 90k tbr, 90k tbn (attached pic)
  Stream #0:3: Attachment: ttf
Stream mapping:
  Stream #0:0 -> #0:0 (h264 (native) -> h264 (libx264))
  Stream #0:1 -> #0:1 (aac (native) -> aac (native))
Press [q] to stop, [?] for help
Output #0, matroska, to '/out/clip.mkv':
  Stream #0:0: Video: h264 (H264 / 0x34363248), yuv420p(progressive), 640x360, q=2-31, 25 fps, 1k tbn
  Stream #0:1: Audio: aac (LC) ([255][0][0][0] / 0x00FF), 48000 Hz, mono, fltp, 69 kb/s
frame=    1 fps=0.0 q=0.0 size=       1kB time=00:00:00.59 bitrate=   9.9kbits/s speed=5.09x
frame=   63 fps=0.0 q=25.0 size=       1kB time=00:00:03.00 bitrate=   1.9kbits/s speed=5.04x
frame=  119 fps=101 q=25.0 size=       1kB time=00:00:05.36 bitrate=   1.4kbits/s speed=5.20x
[matroska,webm @ 0x55c263495a40] Element at 0x794ec ending at 0x50d7c5216 exceeds containing master element ending at 0x8f8e4
[h264 @ 0x55c263f576c0] error while decoding MB 22 20, bytestream -50
[h264 @ 0x55c263f576c0] concealing 147 DC, 147 AC, 147 MV errors in P frame
/in/clip.mkv: corrupt decoded frame in stream 0
Error while decoding stream #0:1: Invalid data found when processing input
    Last message repeated 3 times
frame=  121 fps=101 q=25.0 size=       1kB time=00:00:05.44 bitrate=   1.4kbits/s speed=5.20x
frame=  144 fps=128 q=25.0 size=       1kB time=00:00:08.00 bitrate=   0.8kbits/s speed=6.56x
frame=  224 fps=106 q=-1.0 Lsize=    1046kB time=00:00:10.02 bitrate= 854.5kbits/s speed=4.76x
video:965kB audio:76kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 0.502398%
[aac @ 0x55c2634c6300] Qavg: 139.008)";

} // namespace

TEST(EncodeReport, TheSourcesReadAndDecodeErrorsAndWhereTheFirstCame)
{
    const EncodeReport report = readTranscript(kLine, QString::fromLatin1(kDamagedMkv));
    EXPECT_EQ(report.sourceInput(), 0);
    // The demuxer's complaint; ffmpeg's own word on a concealed frame and on
    // four sound packets it could not decode. The decoder's own lines
    // ("error while decoding MB", "concealing") are the same frame's, and
    // the title that reads like an error is a tag.
    EXPECT_EQ(report.readErrors(), 1);
    EXPECT_EQ(report.decodeErrors(), 5);
    // The first status line after the first error, 0.08 s after the one
    // before it.
    ASSERT_TRUE(report.firstErrorSeconds());
    EXPECT_DOUBLE_EQ(*report.firstErrorSeconds(), 5.44);
    // Without the status lines close around it (ffmpeg reporting twice a
    // second of a fast encode) the place is not known: the span between the
    // status lines around it is.
    for (const auto& [around, from, to] :
         {std::tuple{"time=00:00:05.36", 3.0, 5.44}, std::tuple{"time=00:00:05.44", 5.36, 8.0}}) {
        QStringList lines = QString::fromLatin1(kDamagedMkv).split(QLatin1Char('\n'));
        lines.removeIf([&](const QString& line) { return line.contains(QLatin1String(around)); });
        const EncodeReport wide = readTranscript(kLine, lines.join(QLatin1Char('\n')));
        EXPECT_FALSE(wide.firstErrorSeconds()) << around;
        ASSERT_TRUE(wide.firstErrorSpan()) << around;
        EXPECT_DOUBLE_EQ(wide.firstErrorSpan()->first, from) << around;
        EXPECT_DOUBLE_EQ(wide.firstErrorSpan()->second, to) << around;
    }
    // An error while the file is opened may be of any part of it.
    const EncodeReport opening = readTranscript(
        kLine,
        QStringLiteral("[matroska,webm @ 0x1] 0x00 at pos 204 (0xcc) invalid as first byte of an EBML number\n")
            + QString::fromLatin1(kDamagedMkv));
    EXPECT_EQ(opening.readErrors(), 2);
    EXPECT_FALSE(opening.firstErrorSeconds());
    EXPECT_FALSE(opening.firstErrorSpan());

    // The streams, covers and attachments marked, and where the output's
    // come from.
    ASSERT_EQ(report.sourceStreams().size(), 4u);
    EXPECT_EQ(report.sourceStreams()[1].kind, StreamKind::Audio);
    EXPECT_TRUE(report.sourceStreams()[2].attached);
    EXPECT_TRUE(report.sourceStreams()[3].attached);
    ASSERT_EQ(report.outputStreams(0).size(), 2u);
    EXPECT_EQ(report.outputStreams(0)[0].kind, StreamKind::Video);
    EXPECT_EQ(report.originOf(0, 1).from, EncodeReport::Origin::From::Source);
    EXPECT_EQ(report.originOf(0, 1).stream, 1);
    EXPECT_EQ(report.originOf(0, 2).from, EncodeReport::Origin::From::Unknown);
}

TEST(EncodeReport, TheNotesOfHealthyFilesAreNoErrors)
{
    // A FLAC source to the FLAC preset: the encoder's note comes in the
    // name the source's demuxer has too. A transport stream's new stream,
    // the notes at the opening, another input's errors.
    const QString transcript =
        QStringLiteral(R"([flac @ 0x1] Could not find codec parameters for stream 1 (Video: none): unspecified size
Input #0, flac, from '/in/song.flac':
  Duration: 00:03:10.00, start: 0.000000, bitrate: 900 kb/s
  Stream #0:0: Audio: flac, 44100 Hz, stereo, s16
Input #1, mpegts, from '/in/other.ts':
  Stream #1:0[0x100]: Video: h264
Stream mapping:
  Stream #0:0 -> #0:0 (flac (native) -> flac (native))
Press [q] to stop, [?] for help
[flac @ 0x2] encoding as 24 bits-per-sample
[mpeg4 @ 0x3] too many threads/slices (16), reducing to 15
x265 [warning]: Source height < 720p; disabling lookahead-slices
[mpegts @ 0x4] New video stream 1:1 at pos:3000 and DTS:1.2s
Error while decoding stream #1:0: Invalid data found when processing input
/in/other.ts: corrupt decoded frame in stream 0
Output #0, flac, to '/out/song.flac':
  Stream #0:0: Audio: flac, 44100 Hz, stereo, s32 (24 bit)
size=   21000kB time=00:03:10.00 bitrate= 905.1kbits/s speed= 120x)");
    const EncodeReport report =
        readTranscript({"-i", "/in/song.flac", "-i", "/in/other.ts", "-map", "0:0", "/out/song.flac"}, transcript,
                       QStringLiteral("/in/song.flac"));
    EXPECT_EQ(report.readErrors(), 0);
    EXPECT_EQ(report.decodeErrors(), 0);
    EXPECT_FALSE(report.firstErrorSeconds());

    // The other input as the source: its errors count, its demuxer's note
    // on a new stream does not.
    const EncodeReport second =
        readTranscript({"-i", "/in/song.flac", "-i", "/in/other.ts", "/out/x.mkv"}, transcript, "/in/other.ts");
    EXPECT_EQ(second.sourceInput(), 1);
    EXPECT_EQ(second.decodeErrors(), 2);
    EXPECT_EQ(second.readErrors(), 0);
}

TEST(EncodeReport, AFilterGraphsOutputsComeFromTheStreamsThatFeedIt)
{
    const QString transcript = QStringLiteral(R"(Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/in/clip.mkv':
  Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 640x360, 25 fps
  Stream #0:1(und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp
Input #1, png_pipe, from '/in/logo.png':
  Stream #1:0: Video: png, rgba, 64x64
Stream mapping:
  Stream #0:0 (h264) -> overlay:main
  Stream #1:0 (png) -> overlay:overlay
  overlay -> Stream #0:0 (libx264)
  Stream #0:1 -> #0:1 (aac (native) -> aac (native))
Press [q] to stop, [?] for help
Output #0, mp4, to '/out/clip.mp4':
  Stream #0:0: Video: h264 (avc1 / 0x31637661), yuv420p, 640x360, 25 fps
  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, mono, fltp
[mov,mp4,m4a,3gp,3g2,mj2 @ 0x5] stream 1, offset 0x11ed4: partial file)");
    const EncodeReport report =
        readTranscript({"-i", "/in/clip.mkv", "-i", "/in/logo.png", "/out/clip.mp4"}, transcript);
    EXPECT_EQ(report.originOf(0, 0).from, EncodeReport::Origin::From::SourceThroughGraph);
    EXPECT_EQ(report.graphInputs(), std::vector<int>{0});
    EXPECT_EQ(report.originOf(0, 1).stream, 1);
    EXPECT_EQ(report.readErrors(), 1);
    // No status line after it: no place.
    EXPECT_FALSE(report.firstErrorSeconds());
}

TEST(EncodeReport, AFilesStreamsMatchTheReportsOneForOne)
{
    using S = EncodeReport::Stream;
    const std::vector<S> report{S{StreamKind::Video, false}, S{StreamKind::Audio, false}, S{StreamKind::Video, true},
                                S{StreamKind::Other, false}};
    const std::vector<ContainerStream> tracks{{StreamKind::Video, 4.0, -1, std::nullopt, std::nullopt},
                                              {StreamKind::Audio, 3.0, -1, std::nullopt, std::nullopt},
                                              {StreamKind::Other, std::nullopt, -1, std::nullopt, std::nullopt}};
    const std::vector<std::optional<double>> lengths = reportedStreamLengths(report, tracks);
    EXPECT_EQ(lengths, (std::vector<std::optional<double>>{4.0, 3.0, std::nullopt, std::nullopt}));

    // A track ffmpeg left out, or kinds that differ: none is trusted.
    const std::vector<std::optional<double>> none(report.size());
    EXPECT_EQ(reportedStreamLengths(report, std::vector<ContainerStream>{tracks[0], tracks[1]}), none);
    EXPECT_EQ(reportedStreamLengths(report, std::vector<ContainerStream>{tracks[1], tracks[0], tracks[2]}), none);
    EXPECT_EQ(reportedStreamLengths(report, std::nullopt), none);
}

// An encode at ffmpeg's verbose level closes with what it gave the encoder
// of each output stream: a Matroska or Ogg output's time line runs over the
// sound a damaged FLAC lost, its count does not. The console reads, and
// shows, what ffmpeg prints at its own level.
TEST(EncodeReport, TheVerboseCloseCountsTheSoundEachOutputStreamWasGiven)
{
    const QStringList line{"-v",  "level+verbose", "-stats_period", "0.1",           "-i", "/in/noisy.flac", "-map",
                           "0:a", "-c:a",          "libvorbis",     "/out/noisy.mkv"};
    const QString closing = QStringLiteral(R"([info] Input #0, flac, from '/in/noisy.flac':
[info]   Duration: 00:00:20.00, start: 0.000000, bitrate: 102 kb/s
[info]   Stream #0:0: Audio: flac, 44100 Hz, stereo, s16
[info] Stream mapping:
[info]   Stream #0:0 -> #0:0 (flac (native) -> vorbis (libvorbis))
[info] Press [q] to stop, [?] for help
[graph_0_in_0_0 @ 0x5571e6aa5b40] [verbose] tb:1/44100 samplefmt:s16 samplerate:44100 chlayout:stereo
[info] Output #0, matroska, to '/out/noisy.mkv':
[info]   Stream #0:0: Audio: vorbis (oV[0][0] / 0x566F), 44100 Hz, stereo, fltp
[info] size=       4kB time=00:00:08.58 bitrate=  17.3kbits/s speed=60.9x    )"
                                           "\r"
                                           R"([libvorbis @ 0x5571e69d0700] [warning] Queue input is backward in time
[info] size=      63kB time=00:00:20.00 bitrate=  25.7kbits/s speed=84.5x    
[verbose] Input file #0 (/in/noisy.flac):
[verbose]   Input stream #0:0 (audio): 186 packets read (247330 bytes); 186 frames decoded (854352 samples); 
[verbose] Output file #0 (/out/noisy.mkv):
[verbose]   Output stream #0:0 (audio): 13350 frames encoded (854352 samples); 844 packets muxed (49984 bytes); 
[AVIOContext @ 0x5571e69d1740] [verbose] Statistics: 59703 bytes written, 0 seeks, 1 writeouts
)");
    // Cut anywhere, the chunks give the same lines: a tag or a line end
    // split between two reads included.
    for (const qsizetype cut : {qsizetype(1), qsizetype(7), qsizetype(64), closing.size()}) {
        SCOPED_TRACE(cut);
        EncodeReport report;
        report.begin(line, QStringLiteral("/in/noisy.flac"));
        LevelledConsole console;
        const auto verbose = [&](const QString& l) { report.noteVerboseLine(l); };
        QString shown;
        for (qsizetype at = 0; at < closing.size(); at += cut)
            shown += console.feed(closing.mid(at, cut), verbose);
        shown += console.finish(verbose);
        ffmpeg::ConsoleLineKinds kinds;
        for (const QString& l : shown.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
            report.noteLine(l, kinds.next(l));

        EXPECT_FALSE(shown.contains(QLatin1String("[info]"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("verbose"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("frames encoded"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QLatin1String("Input #0, flac, from '/in/noisy.flac':\n")));
        EXPECT_TRUE(shown.contains(QLatin1String("speed=60.9x    \r[libvorbis @ 0x5571e69d0700] Queue input")));
        EXPECT_EQ(report.decodeErrors() + report.readErrors(), 0);
        ASSERT_EQ(report.outputStreams(0).size(), 1u);
        ASSERT_TRUE(report.encodedSoundSeconds(0, 0));
        EXPECT_NEAR(*report.encodedSoundSeconds(0, 0), 854352.0 / 44100.0, 1e-9);
        EXPECT_FALSE(report.encodedSoundSeconds(0, 1));
        EXPECT_FALSE(report.encodedSoundSeconds(1, 0));
    }

    // Later ffmpegs put the output's context in front; a copied stream
    // encodes nothing and counts nothing.
    EncodeReport later = readTranscript(line, QStringLiteral(R"(Input #0, flac, from '/in/noisy.flac':
  Stream #0:0: Audio: flac, 44100 Hz, stereo, s16
Stream mapping:
  Stream #0:0 -> #0:0 (flac (native) -> vorbis (libvorbis))
  Stream #0:0 -> #0:1 (copy)
Output #0, matroska, to '/out/noisy.mkv':
  Stream #0:0: Audio: vorbis (oV[0][0] / 0x566F), 48000 Hz, stereo, fltp
  Stream #0:1: Audio: flac, 44100 Hz, stereo, s16)"),
                                        QStringLiteral("/in/noisy.flac"));
    later.noteVerboseLine(QStringLiteral(
        "[out#0/matroska @ 0x55d1]   Output stream #0:0 (audio): 900 frames encoded (960000 samples); 901 packets"));
    later.noteVerboseLine(QStringLiteral("[out#0/matroska @ 0x55d1]   Output stream #0:1 (audio): 186 packets muxed"));
    ASSERT_TRUE(later.encodedSoundSeconds(0, 0));
    EXPECT_NEAR(*later.encodedSoundSeconds(0, 0), 20.0, 1e-9);
    EXPECT_FALSE(later.encodedSoundSeconds(0, 1));
}

// Each line's level tag: taken off where it stands at the line's start, with
// or without the context ffmpeg names in front of it; every other bracket
// left as ffmpeg wrote it.
TEST(EncodeReport, ALineKeepsAllButItsLevelTag)
{
    struct Case {
        const char* line;
        const char* shown;   // what passes at ffmpeg's own level
        const char* verbose; // what is handed aside
    };
    const Case cases[] = {
        {"[info] frame=  25 fps=0.0", "frame=  25 fps=0.0", ""},
        {"[info]frame=  25", "frame=  25", ""},
        {"[libx264 @ 0x55d0] [info] using cpu capabilities", "[libx264 @ 0x55d0] using cpu capabilities", ""},
        {"[out#0/mov @ 0x1] [verbose] Output file #0", "", "[out#0/mov @ 0x1] Output file #0"},
        {"[verbose]   Output stream #0:0 (audio)", "", "  Output stream #0:0 (audio)"},
        {"[AVIOContext @ 0x2] [debug] Statistics", "", "[AVIOContext @ 0x2] Statistics"},
        {"[error] Error while decoding", "Error while decoding", ""},
        // No level where the tag stands: the line as it came.
        {"[libx264 @ 0x55d0] no level here", "[libx264 @ 0x55d0] no level here", ""},
        {"[notice] not a level of ffmpeg's", "[notice] not a level of ffmpeg's", ""},
        {"[libx264 @ 0x55d0][info] no blank between", "[libx264 @ 0x55d0][info] no blank between", ""},
        {"[a] [info] a name without an address", "[a] [info] a name without an address", ""},
        {"text with [info] inside", "text with [info] inside", ""},
        {"[info", "[info", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LevelledConsole console;
        QString aside;
        QString shown =
            console.feed(QString::fromUtf8(c.line) + QLatin1Char('\n'), [&](const QString& l) { aside += l; });
        shown += console.finish([&](const QString& l) { aside += l; });
        EXPECT_EQ(shown,
                  QString::fromUtf8(c.shown)
                      + (QString::fromUtf8(c.verbose).isEmpty() ? QStringLiteral("\n") : QString()));
        EXPECT_EQ(aside, QString::fromUtf8(c.verbose));
    }
}

// A seek into a program stream lands inside a sound frame split over two
// packets: the sound's decoder finds no header until its first frame.
// Those errors are counted apart; the ones after the stream's first frame
// (noise in the middle) are not, and the first of them is placed. The
// console is read as the engine reads it: the verbose notes of the first
// frames handed aside, in their place among the errors, however the
// chunks cut it.
TEST(EncodeReport, ASeeksLandingIsCountedApartFromDamageAfterIt)
{
    const QString transcript = QStringLiteral(
        R"([info] Input #0, mpeg, from '/in/disc.mpg':
[info]   Duration: 00:00:06.01, start: 0.529978, bitrate: 558 kb/s
[info]   Stream #0:0[0x1e0]: Video: mpeg2video (Main), yuv420p(tv, progressive, left), 160x120, 25 fps, 25 tbr, 90k tbn
[info]   Stream #0:1[0x1c0]: Audio: mp2, 48000 Hz, stereo, s16p, 384 kb/s
[info] Stream mapping:
[info]   Stream #0:0 -> #0:0 (mpeg2video (native) -> h264 (libx264))
[info]   Stream #0:1 -> #0:1 (mp2 (native) -> aac (native))
[mpeg2video @ 0x562e62f42fc0] [warning] too many threads/slices (9), reducing to 8
[mp2 @ 0x562e62f19040] [error] Header missing
[error] Error while decoding stream #0:1: Invalid data found when processing input
[mp2 @ 0x562e62f19040] [error] Header missing
[error] Error while decoding stream #0:1: Invalid data found when processing input
[error] Error while decoding stream #0:1: Invalid data found when processing input
[graph_1_in_0_1 @ 0x562e62f6ee40] [verbose] tb:1/48000 samplefmt:s16p samplerate:48000 chlayout:stereo
[graph 0 input from stream 0:0 @ 0x562e62f6dcc0] [verbose] w:160 h:120 pixfmt:yuv420p tb:1/90000 fr:25/1 sar:1/1
[info] Output #0, mp4, to '/out/disc.mp4':
[info]   Stream #0:0: Video: h264, yuv420p(tv, progressive, left), 160x120, q=2-31, 25 fps, 12800 tbn
[info]   Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, delay 1024, 128 kb/s
[info] frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    
[info] frame=   55 fps=0.0 q=19.0 size=       0kB time=00:00:01.96 bitrate=   0.2kbits/s speed=21.2x    )"
        "\r"
        R"([info] frame=   60 fps=0.0 q=18.0 size=       0kB time=00:00:02.16 bitrate=   0.2kbits/s speed=  21x    [mp2 @ 0x562e62f19040] [error] Header missing
[error] Error while decoding stream #0:1: Invalid data found when processing input
[mp2 @ 0x562e62f19040] [error] Header missing
[error] Error while decoding stream #0:1: Invalid data found when processing input
[mpeg2video @ 0x562e62f42fc0] [error] mb incr damaged
[mpeg2video @ 0x562e62f42fc0] [info] concealing 20 DC, 20 AC, 20 MV errors in P frame
[warning] /in/disc.mpg: corrupt decoded frame in stream 0
[info] frame=   69 fps=0.0 q=16.0 size=       0kB time=00:00:02.52 bitrate=   0.2kbits/s dup=4 drop=0 speed=22.3x    
[info] frame=  100 fps=0.0 q=-1.0 Lsize=     114kB time=00:00:04.00 bitrate= 232.3kbits/s dup=4 drop=0 speed=21.2x    
[verbose]   Input stream #0:1 (audio): 205 packets read (231828 bytes); 193 frames decoded (222336 samples); 
)");
    const auto read = [&](const QStringList& line, qsizetype cut) {
        EncodeReport report;
        report.begin(line, QStringLiteral("/in/disc.mpg"));
        LevelledConsole console;
        ffmpeg::ConsoleReader lines;
        const auto verbose = [&](const QString& l) { report.noteVerboseLine(l); };
        const auto kept = [&](const QString& text) {
            lines.feed(text, [&](const QString& l, const ffmpeg::ConsoleLine& kind) { report.noteLine(l, kind); });
        };
        for (qsizetype at = 0; at < transcript.size(); at += cut)
            console.feed(transcript.mid(at, cut), verbose, kept);
        kept(console.finish(verbose));
        lines.finish([&](const QString& l, const ffmpeg::ConsoleLine& kind) { report.noteLine(l, kind); });
        return report;
    };
    const QStringList seeking{"-v", "level+verbose", "-ss",     "00:00:01.00", "-i",  "/in/disc.mpg", "-t",
                              "4",  "-c:v",          "libx264", "-c:a",        "aac", "/out/disc.mp4"};
    for (const qsizetype cut : {qsizetype(5), qsizetype(333), transcript.size()}) {
        SCOPED_TRACE(cut);
        const EncodeReport report = read(seeking, cut);
        EXPECT_EQ(report.decodeErrors(), 6);
        EXPECT_EQ(report.seekLandingErrors(), 3);
        ASSERT_TRUE(report.firstErrorPastSeekSeconds());
        EXPECT_NEAR(*report.firstErrorPastSeekSeconds(), 2.52, 1e-9);
        ASSERT_TRUE(report.firstErrorSeconds());
        EXPECT_EQ(*report.firstErrorSeconds(), 0.0);
        ASSERT_TRUE(report.readCounts(0, 1));
        EXPECT_EQ(report.readCounts(0, 1)->samples, 222336);
    }
    // Without a seek (or a seek to the start) a decoder's first errors
    // are the file's own.
    QStringList fromStart = seeking;
    fromStart[3] = QStringLiteral("0");
    for (const QStringList& line : {fromStart, seeking.mid(0, 2) + seeking.mid(4)}) {
        const EncodeReport report = read(line, transcript.size());
        EXPECT_EQ(report.decodeErrors(), 6);
        EXPECT_EQ(report.seekLandingErrors(), 0);
    }
}
