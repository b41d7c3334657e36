#include "ffmpeg/ffmpeg_check.h"

#include "batch/module_state.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/process_runner.h"

#include <QFileInfo>

namespace kestrova {

namespace {

bool has(const QString& text, QLatin1StringView word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

} // namespace

QString NoPermissionToRunText()
{
    return QStringLiteral("The FFmpeg.exe file does not have permissions to run.\r\n\r\n"
                          "For more information, contact your system administrator.");
}

QString NotAnFFmpegFileText()
{
    return QStringLiteral("The found file is not a FFmpeg.exe file");
}

QString FFmpegTooOldText()
{
    return QStringLiteral("This FFmpeg.exe file is too old and not supported by Kestrova.");
}

QString NoOptionalFFmpegText()
{
    return QStringLiteral("No optional FFmpeg.exe file found.");
}

CheckJudgement JudgeCheckOutput(const QString& output, bool notPermitted)
{
    CheckJudgement judgement;
    QString text = output;
    if (notPermitted || has(text, QLatin1StringView("blocked by group policy")))
        text = NoPermissionToRunText();
    if (!has(text, QLatin1StringView("ffmpeg")))
        text = NotAnFFmpegFileText();
    if (has(text, QLatin1StringView("enable-mp3lame")) || has(text, QLatin1StringView("enable-x264")))
        text = FFmpegTooOldText();
    judgement.hasLibxvid = has(text, QLatin1StringView("enable-libxvid"));
    judgement.hasLibvorbis = has(text, QLatin1StringView("enable-libvorbis"));
    judgement.hasLibvidstab = has(text, QLatin1StringView("enable-libvidstab"));
    if (has(text, QLatin1StringView("No such file")))
        text = NoOptionalFFmpegText();
    judgement.text = text;
    return judgement;
}

QStringList CheckArguments(bool codecList)
{
    return {codecList ? QStringLiteral("-codecs") : QStringLiteral("-version")};
}

CheckJudgement JudgeCheckRun(const QString& path, const platform::RunResult& run)
{
    // A file without the right to run it is the counterpart of a program
    // blocked by policy; any other start failure gives no output at all (the
    // start error names the path, which must not count as output).
    const QFileInfo info(path);
    const bool notPermitted = !run.started && info.exists() && !info.isDir() && !info.isExecutable();
    return JudgeCheckOutput(run.started ? run.output : QString(), notPermitted);
}

CheckJudgement CheckExecutableFile(const QString& path, bool codecList)
{
    return JudgeCheckRun(path, platform::runToEnd(ffmpeg::pathArgument(path), CheckArguments(codecList),
                                                  ffmpeg::CheckTimeoutMs));
}

void TakeCapabilities(const CheckJudgement& judgement)
{
    FFmpegHasLibxvid = judgement.hasLibxvid;
    FFmpegHasLibvorbis = judgement.hasLibvorbis;
    FFmpegHasLibvidstab = judgement.hasLibvidstab;
}

QString CheckFFmpegExecutable(bool codecList)
{
    if (!CurrentFFmpegExecutable)
        return {};
    const CheckJudgement judgement = CheckExecutableFile(CurrentFFmpegExecutable->path(), codecList);
    TakeCapabilities(judgement);
    return judgement.text;
}

bool IsFFmpegVersionText(const QString& checkText)
{
    return checkText.contains(QLatin1StringView("ffmpeg ver"), Qt::CaseInsensitive);
}

} // namespace kestrova
