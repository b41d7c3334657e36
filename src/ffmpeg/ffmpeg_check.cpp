#include "ffmpeg/ffmpeg_check.h"

#include "ffmpeg/ffmpeg_args.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QFileInfo>
#include <QThread>

namespace kestrova {

namespace {

bool has(const QString& text, QLatin1StringView word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

// A file written a moment ago (a copy made into the user's folder, a
// script) may still be open for writing in a child another thread is
// starting: that child holds a copy of every descriptor until its own exec,
// and until then the kernel refuses to run the file ("Text file busy").
// Such a start is tried again for a while, never a file that ran.
platform::RunResult runCheck(const QString& program, const QStringList& arguments)
{
    constexpr int kTries = 12;
    for (int attempt = 1;; ++attempt) {
        platform::RunResult run = platform::runToEnd(program, arguments, ffmpeg::CheckTimeoutMs);
        if (run.started || attempt == kTries || !has(run.errorMessage, QLatin1StringView("busy")))
            return run;
        QThread::msleep(unsigned(20 * attempt));
    }
}

} // namespace

QString noPermissionToRunText()
{
    return QStringLiteral("The ffmpeg executable does not have permissions to run.\r\n\r\n"
                          "For more information, contact your system administrator.");
}

QString notAnFFmpegFileText()
{
    return QStringLiteral("The found file is not an ffmpeg executable");
}

QString ffmpegTooOldText()
{
    return QStringLiteral("This ffmpeg executable is too old and not supported by Kestrova.");
}

QString noOptionalFFmpegText()
{
    return QStringLiteral("No optional ffmpeg executable found.");
}

CheckJudgement judgeCheckOutput(const QString& output, bool notPermitted)
{
    CheckJudgement judgement;
    QString text = output;
    if (notPermitted || has(text, QLatin1StringView("blocked by group policy")))
        text = noPermissionToRunText();
    if (!has(text, QLatin1StringView("ffmpeg")))
        text = notAnFFmpegFileText();
    if (has(text, QLatin1StringView("enable-mp3lame")) || has(text, QLatin1StringView("enable-x264")))
        text = ffmpegTooOldText();
    judgement.hasLibxvid = has(text, QLatin1StringView("enable-libxvid"));
    judgement.hasLibvorbis = has(text, QLatin1StringView("enable-libvorbis"));
    judgement.hasLibvidstab = has(text, QLatin1StringView("enable-libvidstab"));
    judgement.hasLibxavs = has(text, QLatin1StringView("enable-libxavs"));
    if (has(text, QLatin1StringView("No such file")))
        text = noOptionalFFmpegText();
    judgement.text = text;
    return judgement;
}

QStringList checkArguments(bool codecList)
{
    return {codecList ? QStringLiteral("-codecs") : QStringLiteral("-version")};
}

QStringList filterListArguments()
{
    return {QStringLiteral("-filters")};
}

CheckJudgement judgeCheckRun(const QString& path, const platform::RunResult& run)
{
    // A file without the right to run it is the counterpart of a program
    // blocked by policy; any other start failure gives no output at all (the
    // start error names the path, which must not count as output).
    const QFileInfo info(path);
    const bool notPermitted = !run.started && info.exists() && !info.isDir() && !info.isExecutable();
    return judgeCheckOutput(run.started ? run.output : QString(), notPermitted);
}

void takeFilterList(CheckJudgement& judgement, const platform::RunResult& filters)
{
    judgement.hasMcdeint = filters.started && filterListHas(filters.output, QStringLiteral("mcdeint"));
}

CheckJudgement checkExecutableFile(const QString& path, bool codecList)
{
    const QString program = ffmpeg::pathArgument(path);
    CheckJudgement judgement = judgeCheckRun(path, runCheck(program, checkArguments(codecList)));
    if (!codecList && isFFmpegVersionText(judgement.text))
        takeFilterList(judgement, runCheck(program, filterListArguments()));
    return judgement;
}

void setFFmpegCapabilities(const CheckJudgement& judgement, bool withFilters)
{
    ffmpegCapabilities().FFmpegHasLibxvid = judgement.hasLibxvid;
    ffmpegCapabilities().FFmpegHasLibvorbis = judgement.hasLibvorbis;
    ffmpegCapabilities().FFmpegHasLibvidstab = judgement.hasLibvidstab;
    ffmpegCapabilities().FFmpegHasLibxavs = judgement.hasLibxavs;
    if (withFilters)
        ffmpegCapabilities().FFmpegHasMcdeint = judgement.hasMcdeint;
}

bool filterListHas(const QString& filtersOutput, const QString& name)
{
    // A line of the list: flags, the name, the pads and the description.
    for (const QStringView line : QStringView(filtersOutput).split(QLatin1Char('\n'))) {
        const auto words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 && words.at(1) == name)
            return true;
    }
    return false;
}

QString CheckFFmpegExecutable(bool codecList)
{
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return {};
    const CheckJudgement judgement =
        checkExecutableFile(ffmpegCapabilities().CurrentFFmpegExecutable->path(), codecList);
    setFFmpegCapabilities(judgement, !codecList && isFFmpegVersionText(judgement.text));
    return judgement.text;
}

bool isFFmpegVersionText(const QString& checkText)
{
    return checkText.contains(QLatin1StringView("ffmpeg ver"), Qt::CaseInsensitive);
}

} // namespace kestrova
