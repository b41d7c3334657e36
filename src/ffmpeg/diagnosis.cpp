/*
 * Finds out what an ffmpeg executable can encode and filter, and writes the answers as a text
 * report with one row for each ability. The executable is first asked for its codec list, which
 * CodecListFacts::parse() turns into two sets of lower-case names. Software encoders and libraries
 * are looked up in these sets; hardware encoders and higher bit depths are tried on a small
 * picture, since an encoder can be listed and still fail on this machine. Each trial passes
 * through judgeDiagnosisRun() and diagnosisRow() into the same report.
 */
#include "ffmpeg/diagnosis.h"

#include "ffmpeg/ffmpeg_args.h"
#include "platform/line_reader.h"
#include "platform/null_device.h"
#include "platform/user_folders.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace kestrova {

namespace {

bool has(const QString& text, QLatin1StringView word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

// A missing test picture does not stop the trials: ffmpeg's lavfi source then draws a 64x64
// picture for 0.04 seconds, which is one frame at that source's default of 25 a second.
QStringList inputArguments(const QString& testPicture)
{
    if (QFileInfo(testPicture).isFile())
        return {QStringLiteral("-i"), ffmpeg::pathArgument(testPicture)};
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=size=64x64:duration=0.04")};
}

} // namespace

QString diagnosisWaitText()
{
    return QStringLiteral("Please wait.. diagnosis is now in progress.");
}

// The names are stored in lower case because hasEncoder() and hasOption() lower their argument
// before looking it up. A text with no line of either kind gives empty sets, and every later
// lookup then answers no.
CodecListFacts CodecListFacts::parse(const QString& codecListText)
{
    CodecListFacts facts;
    // " DEV.LS h264   H.264 / AVC ... (decoders: ...) (encoders: libx264 libx264rgb )"
    static const QRegularExpression codecLine(
        QStringLiteral("^ ([D.])([E.])([VASDT.])([I.])([L.])([S.]) (\\S+)\\s*(.*)$"));
    static const QRegularExpression encoderList(QStringLiteral("\\(encoders: ([^)]*)\\)"));
    for (const QString& line : platform::splitLines(codecListText)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("configuration:"), Qt::CaseInsensitive)) {
            // Skips the 14 characters of "configuration:". Each option keeps its leading dashes,
            // as in "--enable-libass".
            const QStringList options = trimmed.mid(14).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& option : options)
                facts.configuration.insert(option.toLower());
            continue;
        }
        // Matches the untrimmed line, because the pattern needs the single space before the six
        // flags.
        const QRegularExpressionMatch m = codecLine.match(line);
        if (!m.hasMatch())
            continue;
        // The sample line above adds libx264 and libx264rgb but not h264: where ffmpeg lists
        // encoders, only the listed names can be given to -c:v.
        const QRegularExpressionMatch list = encoderList.match(m.captured(8));
        if (list.hasMatch()) {
            for (const QString& name : list.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                facts.encoders.insert(name.toLower());
        } else if (m.captured(2) == QLatin1String("E")) {
            // Without a list, the E flag means that the encoder has the same name as the codec.
            facts.encoders.insert(m.captured(7).toLower());
        }
    }
    return facts;
}

bool CodecListFacts::hasEncoder(const QString& name) const
{
    return encoders.contains(name.toLower());
}

bool CodecListFacts::hasOption(const QString& option) const
{
    // Takes the option with or without its dashes: "enable-libass" is looked up as
    // "--enable-libass".
    const QString o = option.toLower();
    return configuration.contains(o.startsWith(QLatin1String("--")) ? o : QStringLiteral("--") + o);
}

DiagnosisVerdict judgeDiagnosisRun(const platform::RunResult& run)
{
    const QString& out = run.output;
    // Must come first: a run that lacks a file also ends with an error code, and would otherwise
    // be reported as a missing encoder although the encoder was never tried.
    if (has(out, QLatin1StringView("No such file or directory")))
        return DiagnosisVerdict::CouldNotTest;
    // These texts count even when the run ends with code 0. On "auto-selecting format" ffmpeg
    // replaces a pixel format the encoder lacks and goes on, so a 10-bit trial could succeed with
    // an 8-bit picture.
    if (has(out, QLatin1StringView("Unknown encoder ")) || has(out, QLatin1StringView("auto-selecting format"))
        || has(out, QLatin1StringView("Cannot load nvcuda.dll"))
        || has(out, QLatin1StringView("Cannot load libcuda.so"))
        || has(out, QLatin1StringView(" DLL amfrt64.dll failed")) || has(out, QLatin1StringView("libamfrt64.so")))
        return DiagnosisVerdict::NotSupported;
    // A trial that hangs until its time limit counts as not supported, like one that fails.
    if (!run.started || run.timedOut || run.crashed || run.exitCode != 0)
        return DiagnosisVerdict::NotSupported;
    return DiagnosisVerdict::Supported;
}

// Pads the label with spaces so that the verdicts line up: "H264 NVEnc" has 10 characters and gets
// 36 more. A label longer than the width would not be cut but would push its verdict to the right.
QString diagnosisRow(const QString& label, DiagnosisVerdict verdict)
{
    switch (verdict) {
    case DiagnosisVerdict::Supported:
        return label.leftJustified(46, QLatin1Char(' ')) + QStringLiteral("Supported\r\n");
    case DiagnosisVerdict::NotSupported:
        return label.leftJustified(46, QLatin1Char(' ')) + QStringLiteral("Not Supported\r\n");
    case DiagnosisVerdict::CouldNotTest:
        return label.leftJustified(49, QLatin1Char(' ')) + QStringLiteral("Could not test\r\n");
    }
    return {};
}

QString diagnosisTestPicture()
{
    return platform::programResourcesFolder() + QStringLiteral("/AboutIcon.png");
}

// Runs the codec listing and then up to ten trial encodes one after the other, each with its own
// time limit, and returns only when the last has ended. Gives nullopt, not a report, when there is
// no executable to ask.
std::optional<QString> runFFmpegDiagnosis(const QString& executable, const QString& testPicture)
{
    const QFileInfo exe(executable);
    if (executable.isEmpty() || !exe.exists())
        return std::nullopt;
    const QString program = ffmpeg::pathArgument(executable);
    const QStringList input = inputArguments(testPicture);

    QString report = QStringLiteral("Diagnostic results for the selected FFmpeg file (") + exe.fileName()
        + QStringLiteral(")\r\n\r\n");

    const platform::RunResult codecRun =
        platform::runToEnd(program, {QStringLiteral("-codecs")}, ffmpeg::DiagnosisRunTimeoutMs);
    // The result of the listing run is not judged. If it printed no codecs, the rows looked up in
    // the list read "Not Supported", while the hardware trials still run.
    const CodecListFacts codecs = CodecListFacts::parse(codecRun.output);

    auto verdictOf = [](bool supported) {
        return supported ? DiagnosisVerdict::Supported : DiagnosisVerdict::NotSupported;
    };
    auto encoderRow = [&](const QString& label, const QString& encoder) {
        report += diagnosisRow(label, verdictOf(codecs.hasEncoder(encoder)));
    };
    auto optionRow = [&](const QString& label, const QString& option) {
        report += diagnosisRow(label, verdictOf(codecs.hasOption(option)));
    };
    // Encodes the test input with one encoder and throws the result away. An empty pixel format
    // leaves the choice to ffmpeg.
    auto testRow = [&](const QString& label, const QString& encoder, const QString& pixelFormat = {}) {
        QStringList args = input;
        args << QStringLiteral("-c:v") << encoder;
        if (!pixelFormat.isEmpty())
            args << QStringLiteral("-pix_fmt") << pixelFormat;
        // The null device has no file extension to tell the format from, so -f names it; -y keeps
        // ffmpeg from asking whether to overwrite.
        args << QStringLiteral("-an") << QStringLiteral("-sn") << QStringLiteral("-y") << QStringLiteral("-f")
             << QStringLiteral("rawvideo") << platform::nullDevice();
        report +=
            diagnosisRow(label, judgeDiagnosisRun(platform::runToEnd(program, args, ffmpeg::DiagnosisRunTimeoutMs)));
    };

    const bool x264 = codecs.hasEncoder(QStringLiteral("libx264"));
    report += diagnosisRow(QStringLiteral("H264 AVC  Encoding"), verdictOf(x264));
    // Without libx264 the 10-bit row is left out rather than shown as not supported, so the number
    // of rows differs between executables. The libx265 rows below follow the same rule.
    if (x264)
        testRow(QStringLiteral("H264 AVC 10bit"), QStringLiteral("libx264"), QStringLiteral("yuv420p10le"));
    testRow(QStringLiteral("H264 QuickIntel"), QStringLiteral("h264_qsv"));
    testRow(QStringLiteral("H264 NVEnc"), QStringLiteral("h264_nvenc"));
    testRow(QStringLiteral("H264 AMF"), QStringLiteral("h264_amf"));
    const bool x265 = codecs.hasEncoder(QStringLiteral("libx265"));
    report += diagnosisRow(QStringLiteral("H265 HEVC  Encoding"), verdictOf(x265));
    if (x265) {
        testRow(QStringLiteral("H265 HEVC 10bit"), QStringLiteral("libx265"), QStringLiteral("yuv420p10le"));
        testRow(QStringLiteral("H265 HEVC 12bit"), QStringLiteral("libx265"), QStringLiteral("yuv420p12le"));
    }
    testRow(QStringLiteral("H265 HEVC QuickIntel"), QStringLiteral("hevc_qsv"));
    testRow(QStringLiteral("H265 HEVC NVEnc"), QStringLiteral("hevc_nvenc"));
    testRow(QStringLiteral("H265 HEVC AMF"), QStringLiteral("hevc_amf"));
    encoderRow(QStringLiteral("MPEG4 Encoding"), QStringLiteral("mpeg4"));
    encoderRow(QStringLiteral("ProRes Encoding"), QStringLiteral("prores"));
    encoderRow(QStringLiteral("VC3/DNxHD Encoding"), QStringLiteral("dnxhd"));
    encoderRow(QStringLiteral("DV (Digital Video) Encoding"), QStringLiteral("dvvideo"));
    encoderRow(QStringLiteral("Hap Encoding"), QStringLiteral("hap"));
    encoderRow(QStringLiteral("HuffYUV Encoding"), QStringLiteral("huffyuv"));
    encoderRow(QStringLiteral("jpeg2000 Encoding"), QStringLiteral("jpeg2000"));
    encoderRow(QStringLiteral("Motion JPEG Encoding"), QStringLiteral("mjpeg"));
    encoderRow(QStringLiteral("MPEG-2 video Encoding"), QStringLiteral("mpeg2video"));
    encoderRow(QStringLiteral("QuickTime Animation (RLE) video Encoding"), QStringLiteral("qtrle"));
    // Asks for the library the executable was configured with, not for an encoder name.
    optionRow(QStringLiteral("AV1 (LIBAOM) video Encoding"), QStringLiteral("enable-libaom"));
    optionRow(QStringLiteral("AV1 (LIBSVTAV1) video Encoding"), QStringLiteral("enable-libsvtav1"));
    testRow(QStringLiteral("AV1 QuickIntel"), QStringLiteral("av1_qsv"));
    optionRow(QStringLiteral("MP3 Lame Encoding"), QStringLiteral("enable-libmp3lame"));
    encoderRow(QStringLiteral("VP8 Encoding"), QStringLiteral("libvpx"));
    encoderRow(QStringLiteral("VP9 Encoding"), QStringLiteral("libvpx-vp9"));
    encoderRow(QStringLiteral("Theora Encoding"), QStringLiteral("libtheora"));
    encoderRow(QStringLiteral("CAVS Encoding"), QStringLiteral("libxavs"));
    optionRow(QStringLiteral("Xvid Encoding"), QStringLiteral("enable-libxvid"));
    const bool fontconfig = codecs.hasOption(QStringLiteral("enable-fontconfig"))
        || codecs.hasOption(QStringLiteral("enable-libfontconfig"));
    // Burning in subtitles takes libass, libfreetype and fontconfig together, the last under
    // either of its two option names; one missing makes the row "Not Supported".
    report += diagnosisRow(QStringLiteral("Hardburn Subtitles"),
                           verdictOf(codecs.hasOption(QStringLiteral("enable-libass")) && fontconfig
                                     && codecs.hasOption(QStringLiteral("enable-libfreetype"))));
    optionRow(QStringLiteral("Video Stabilisation"), QStringLiteral("enable-libvidstab"));
    optionRow(QStringLiteral("ZScale Filter"), QStringLiteral("enable-libzimg"));
    return report;
}

} // namespace kestrova
