/*
 * Checks the report on what an ffmpeg build can encode, from single verdicts to whole runs.
 * judgeDiagnosisRun turns the result of one test encode into a verdict, CodecListFacts::parse
 * reads encoders and build options from the codec list, and diagnosisRow sets label and verdict in
 * columns. runFFmpegDiagnosis returns the whole report as text, or no value. It is tried with fake
 * runners for the arguments passed, then with the installed ffmpeg, where verdictOf picks single
 * rows out of the text.
 */
#include "ffmpeg_fixture.h"

#include "ffmpeg/diagnosis.h"
#include "platform/fake_process_runner.h"
#include "platform/line_reader.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Stands for a program that started and ended by itself; a test sets timedOut afterwards, or uses
// a plain RunResult for one that did not start.
platform::RunResult run(const QString& output, int exitCode)
{
    platform::RunResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.output = output;
    return r;
}

QString verdictOf(const QString& report, const QString& label)
{
    for (const QString& line : platform::splitLines(report)) {
        // The space stops a longer word from matching, but not a longer label: "H264 AVC" would
        // also find the row "H264 AVC 10bit", and the first hit wins. Pass the label in full.
        if (line.startsWith(label + QLatin1Char(' ')))
            return line.mid(label.size()).trimmed();
    }
    return QStringLiteral("<missing>");
}

} // namespace

TEST(DiagnosisVerdicts, TestEncodesAreJudgedByWhatReallyHappened)
{
    struct Case {
        const char* name;
        platform::RunResult run;
        DiagnosisVerdict expected;
    };
    platform::RunResult notStarted;
    // The exit code is 0 here, so a run that timed out must not pass for a success on its code.
    platform::RunResult timedOut = run(QString(), 0);
    timedOut.timedOut = true;
    // The exit code alone does not settle the verdict. The 8-bit row ends with 0 but is
    // NotSupported, as ffmpeg fell back to yuv420p from the 10-bit format; the missing input ends
    // with 1 but is CouldNotTest, since that failure tells nothing about the encoder.
    const Case cases[] = {
        {"encoded", run(QStringLiteral("frame=    1 fps=0.0\nvideo:3kB audio:0kB"), 0), DiagnosisVerdict::Supported},
        {"unknown encoder", run(QStringLiteral("Unknown encoder 'h264_amf'\n"), 1), DiagnosisVerdict::NotSupported},
        {"no NVIDIA driver on Linux", run(QStringLiteral("[h264_nvenc @ 0x1] Cannot load libcuda.so.1\n"), 1),
         DiagnosisVerdict::NotSupported},
        {"no NVIDIA driver on Windows", run(QStringLiteral("Cannot load nvcuda.dll\n"), 1),
         DiagnosisVerdict::NotSupported},
        {"no AMD runtime on Linux", run(QStringLiteral("DLL libamfrt64.so.1 failed to open\n"), 1),
         DiagnosisVerdict::NotSupported},
        {"no Intel device",
         run(QStringLiteral("[h264_qsv @ 0x1] Error initializing an internal MFX session: unsupported (-3)\n"
                            "Conversion failed!\n"),
             1),
         DiagnosisVerdict::NotSupported},
        {"8-bit-only encoder",
         run(QStringLiteral("Incompatible pixel format 'yuv420p10le' for codec 'libx264', "
                            "auto-selecting format 'yuv420p'\nvideo:1kB"),
             0),
         DiagnosisVerdict::NotSupported},
        {"missing input", run(QStringLiteral("AboutIcon.png: No such file or directory\n"), 1),
         DiagnosisVerdict::CouldNotTest},
        {"did not start", notStarted, DiagnosisVerdict::NotSupported},
        {"never ended", timedOut, DiagnosisVerdict::NotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeDiagnosisRun(c.run), c.expected);
    }
}

TEST(DiagnosisVerdicts, RowsLineUpTheirVerdicts)
{
    // Columns count from 0: "H264 NVEnc" has 10 characters, so 36 spaces follow before the verdict
    // at 46. "Could not test" starts at 49 instead.
    EXPECT_EQ(
        diagnosisRow(QStringLiteral("H264 NVEnc"), DiagnosisVerdict::Supported).indexOf(QStringLiteral("Supported")),
        46);
    EXPECT_EQ(diagnosisRow(QStringLiteral("H264 NVEnc"), DiagnosisVerdict::NotSupported).indexOf(QStringLiteral("Not")),
              46);
    EXPECT_EQ(diagnosisRow(QStringLiteral("H264 AVC 10bit"), DiagnosisVerdict::CouldNotTest),
              QStringLiteral("H264 AVC 10bit").leftJustified(49) + QStringLiteral("Could not test\r\n"));
}

TEST(DiagnosisVerdicts, CodecListFactsCountEncodersNotWordsInDescriptions)
{
    const QString list = QStringLiteral(
        "  configuration: --prefix=/usr --enable-libass --enable-libfontconfig --enable-libaom\n"
        " DEV.LS h264                 H.264 / AVC (decoders: h264 h264_qsv ) (encoders: libx264 h264_nvenc )\n"
        " D.V.L. hap                  Vidvox Hap decoder only, not encoding mjpeg prores\n"
        " DEVIL. dnxhd                VC3/DNxHD\n");
    const CodecListFacts facts = CodecListFacts::parse(list);
    EXPECT_TRUE(facts.hasEncoder(QStringLiteral("libx264")));
    // dnxhd has the E flag and no list of encoders, so its own name counts. h264 has the flag too,
    // but its list names libx264 and h264_nvenc, so h264 itself does not count; hap lacks the E,
    // and prores is just a word in its description.
    EXPECT_TRUE(facts.hasEncoder(QStringLiteral("dnxhd")));
    EXPECT_FALSE(facts.hasEncoder(QStringLiteral("h264")));
    EXPECT_FALSE(facts.hasEncoder(QStringLiteral("hap")));
    EXPECT_FALSE(facts.hasEncoder(QStringLiteral("prores")));
    // Options are compared whole, with or without the leading dashes: enable-liba begins both
    // --enable-libaom and --enable-libass but matches neither.
    EXPECT_TRUE(facts.hasOption(QStringLiteral("enable-libaom")));
    EXPECT_TRUE(facts.hasOption(QStringLiteral("--enable-libfontconfig")));
    EXPECT_FALSE(facts.hasOption(QStringLiteral("enable-fontconfig")));
    EXPECT_FALSE(facts.hasOption(QStringLiteral("enable-liba")));
}

TEST_F(FFmpegTest, DiagnosisOfAMissingExecutableRunsNothing)
{
    platform::FakeRunnerFactory fakes;
    EXPECT_FALSE(runFFmpegDiagnosis(path(QStringLiteral("gone")), QString()).has_value());
    EXPECT_EQ(fakes.createdCount(), 0);
}

TEST_F(FFmpegTest, TestEncodesGoToTheNullDevice)
{
    const QString exe = writeFile(path(QStringLiteral("ffmpeg")), "#!/bin/sh\n", true);
    platform::FakeScript nothing;
    platform::FakeRunnerFactory fakes(nothing);
    const std::optional<QString> report = runFFmpegDiagnosis(exe, path(QStringLiteral("no-picture.png")));
    ASSERT_TRUE(report.has_value());
    // This lower bound keeps the loop below from passing with nothing to look at. The loop starts
    // at 1, so the first run is not held to the form of a test encode.
    ASSERT_GE(fakes.createdCount(), 8);
    for (int i = 1; i < fakes.createdCount(); ++i) {
        const QStringList args = fakes.log(i)->starts.at(0).arguments;
        EXPECT_EQ(args.last(), QStringLiteral("/dev/null"));
        // contains compares whole arguments, so a format named "null" would not trip this; "nul"
        // is the null device of Windows.
        EXPECT_FALSE(args.contains(QStringLiteral("nul")));
        // The missing picture is replaced by a generated one.
        EXPECT_EQ(args.mid(0, 4),
                  (QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("color=size=64x64:duration=0.04")}));
    }
    // Without libx264 and libx265 in the codec list: 30 rows, no 10/12-bit runs.
    EXPECT_EQ(platform::splitLines(*report).size(), 2 + 30);
    EXPECT_EQ(verdictOf(*report, QStringLiteral("H264 AVC 10bit")), QStringLiteral("<missing>"));
}

TEST_F(FFmpegTest, DiagnosisOfDebianFFmpegOnThisMachine)
{
    REQUIRE_FFMPEG();
    const std::optional<QString> report = runFFmpegDiagnosis(systemFFmpeg(), path(QStringLiteral("no-picture.png")));
    ASSERT_TRUE(report.has_value());
    const QStringList lines = platform::splitLines(*report);
    // A heading and an empty line, then the 30 rows of the fake run plus three: H264 10bit, H265
    // 10bit and H265 12bit, which depend on libx264 and libx265 being in the codec list.
    ASSERT_EQ(lines.size(), 2 + 33);
    EXPECT_EQ(lines[0],
              QStringLiteral("Diagnostic results for the selected FFmpeg file (") + QFileInfo(systemFFmpeg()).fileName()
                  + QLatin1Char(')'));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(report->endsWith(QStringLiteral("\r\n")));
    for (const QString& row : lines.mid(2)) {
        const bool couldNot = row.endsWith(QStringLiteral("Could not test"));
        EXPECT_FALSE(couldNot) << row.toStdString();
        // The verdict must start exactly at its column: a character at 46 after a space at 45, or
        // 49 and 48 for "Could not test".
        EXPECT_EQ(row.at(couldNot ? 49 : 46) != QLatin1Char(' ')
                      && row.at((couldNot ? 49 : 46) - 1) == QLatin1Char(' '),
                  true)
            << row.toStdString();
    }
    // Debian's build: the software encoders and libraries it is made with.
    for (const char* label :
         {"H264 AVC  Encoding", "H264 AVC 10bit", "H265 HEVC  Encoding", "H265 HEVC 10bit", "H265 HEVC 12bit",
          "MPEG4 Encoding", "ProRes Encoding", "VC3/DNxHD Encoding", "Motion JPEG Encoding", "VP9 Encoding",
          "Xvid Encoding", "Hardburn Subtitles", "Video Stabilisation", "ZScale Filter", "MP3 Lame Encoding"})
        EXPECT_EQ(verdictOf(*report, QLatin1String(label)), QStringLiteral("Supported")) << label;
    // Not in Debian's build at all.
    for (const char* label : {"H264 AMF", "H265 HEVC AMF", "AV1 QuickIntel", "CAVS Encoding"})
        EXPECT_EQ(verdictOf(*report, QLatin1String(label)), QStringLiteral("Not Supported")) << label;
    // Hardware encoders are judged by a real test encode: only a machine
    // with the device and its driver reads "Supported".
    QString cuda;
    // A direct encode tells whether this machine lacks the NVIDIA driver library. Without that
    // message the row is not checked, since the verdict then depends on the machine.
    runTool(systemFFmpeg(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=size=64x64:duration=0.04"), QStringLiteral("-c:v"), QStringLiteral("h264_nvenc"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &cuda);
    if (cuda.contains(QStringLiteral("Cannot load libcuda"))) {
        EXPECT_EQ(verdictOf(*report, QStringLiteral("H264 NVEnc")), QStringLiteral("Not Supported"));
    }
}
