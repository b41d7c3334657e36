/*
 * Builds the arguments of an ffmpeg probe, runs it and turns the printed output into a
 * ProbeOutcome. Both ways of reading output go through readProbeOutput, which replaces the input's
 * name before anything is searched for, since a file name can contain text that looks like a
 * report line. ProbeMediaFile ties the steps together for one file and shows the message when
 * ffmpeg could not open it by its name.
 */
#include "media/probe_run.h"

#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "media/import_host.h"
#include "media/probe_parsers.h"
#include "platform/process_runner.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"

#include <QFileInfo>

namespace kestrova {

namespace {

qint64 wholeNumber(const QString& text)
{
    const double n = leadingNumber(text);
    // The negated test also turns away NaN. The upper bound keeps the cast within qint64, and 0
    // tells the caller to leave the option out: "0.5" gives 0, "5.9" gives 5.
    if (!(n >= 1.0) || n > 1e12)
        return 0;
    return qint64(n);
}

// Replaces the input's name where ffmpeg prints it: in "from '<name>':" and
// at the start of a line before ": " (its error lines).
void stripInputName(QString& text, const QString& name)
{
    if (name.isEmpty())
        return;
    const QString placeholder = QStringLiteral("<input>");
    text.replace(QStringLiteral("from '") + name + QLatin1Char('\''),
                 QStringLiteral("from '") + placeholder + QLatin1Char('\''));
    const QString prefix = name + QLatin1Char(':');
    qsizetype at = text.indexOf(prefix);
    while (at >= 0) {
        // Elsewhere in a line the name followed by a colon may be ordinary text, so only a hit at
        // a line start is replaced.
        const bool lineStart = at == 0 || text.at(at - 1) == QLatin1Char('\n') || text.at(at - 1) == QLatin1Char('\r');
        if (lineStart) {
            text.replace(at, name.size(), placeholder);
            // Goes on behind the placeholder, so the text just put in is not searched again.
            at = text.indexOf(prefix, at + placeholder.size());
        } else {
            at = text.indexOf(prefix, at + 1);
        }
    }
}

} // namespace

QStringList argumentsToProbe(const QString& probeSizeText, const QString& analyzeDurationText, const QString& filePath)
{
    QStringList args;
    const qint64 probeSize = wholeNumber(probeSizeText);
    const qint64 analyzeDuration = wholeNumber(analyzeDurationText);
    // ffmpeg reads the suffix M as a million, so 50 becomes "50M", or 50,000,000 bytes. Both
    // options describe the input and must stand before its "-i".
    if (probeSize != 0)
        args << QStringLiteral("-probesize") << QString::number(probeSize) + QLatin1Char('M');
    if (analyzeDuration != 0)
        args << QStringLiteral("-analyzeduration") << QString::number(analyzeDuration) + QLatin1Char('M');
    args << ffmpeg::inputArguments(ffmpeg::pathArgument(filePath));
    return args;
}

QStringList argumentsToProbe(const QString& filePath)
{
    return argumentsToProbe(prefs().PrefProbeSize, prefs().PrefAnalyzeduration, filePath);
}

ProbeOutcome runProbe(const QString& executable, const QStringList& arguments, const QString& filePath)
{
    const platform::RunResult run =
        platform::runToEnd(ffmpeg::pathArgument(executable), arguments, ffmpeg::ProbeTimeoutMs);
    // Only the output is judged, because ffmpeg ends with an error when it is given no output
    // file, even if it read the input well.
    return readProbeOutput(run.output, filePath);
}

ProbeOutcome readProbeOutput(const QString& output, const QString& filePath)
{
    ProbeOutcome outcome;
    QString text = output;
    const QString asGiven = ffmpeg::pathArgument(filePath);
    // The name may be printed in the form passed to ffmpeg or as the caller spelled it, so both
    // are replaced. This has to come before the search below, or a file named after the error text
    // would count as not found.
    stripInputName(text, asGiven);
    if (filePath != asGiven)
        stripInputName(text, filePath);
    outcome.wrongFileName = text.contains(QStringLiteral(": No such file or directory"), Qt::CaseInsensitive);
    outcome.text = text;
    return outcome;
}

std::optional<ProbeOutcome> readProbeOfGrabRun(const QString& output, const QString& filePath)
{
    // The names are cut out first, so that a name holding a line break
    // cannot end the report early.
    ProbeOutcome outcome = readProbeOutput(output, filePath);
    const QString& text = outcome.text;
    const auto lineStart = [&text](qsizetype at) {
        return at == 0 || text.at(at - 1) == QLatin1Char('\n') || text.at(at - 1) == QLatin1Char('\r');
    };
    const QString header = QStringLiteral("Input #0, ");
    qsizetype at = text.indexOf(header);
    // The header counts only at a line start; a hit within a line is passed over.
    while (at >= 0 && !lineStart(at))
        at = text.indexOf(header, at + 1);
    if (at < 0)
        return std::nullopt;
    // Every line of the report after its first one is indented; the first
    // line that is not ends it (the probe's complaint, or here what the
    // run did after it).
    qsizetype end = -1;
    for (qsizetype i = at; i < text.size(); ++i) {
        // Line breaks are exempt, so an empty line or the second half of "\r\n" does not end the
        // report. An unindented line such as "Stream mapping:" does.
        if (lineStart(i) && i > at && text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('\n')
            && text.at(i) != QLatin1Char('\r')) {
            end = i;
            break;
        }
    }
    // `text` refers to this same string, so the end is found before the cut. What was printed
    // ahead of the header stays.
    if (end >= 0)
        outcome.text.truncate(end);
    // Judged again on the shortened text, because the first reading covered the whole output and a
    // later step of the run may have printed the same error.
    outcome.wrongFileName = outcome.text.contains(QStringLiteral(": No such file or directory"), Qt::CaseInsensitive);
    return outcome;
}

QString wrongFileNameMessage(const QString& fileName)
{
    const QString file =
        fileName.isEmpty() ? QStringLiteral("this file") : QStringLiteral("the file \"") + fileName + QLatin1Char('"');
    return QStringLiteral("The installed ffmpeg cannot open ") + file
        + QStringLiteral(" by its name.\r\n"
                         "\r\n"
                         "Possible causes are:\r\n"
                         "- The name holds characters that are not valid in the system's character set.\r\n"
                         "- The file lies on a share or a file system that this ffmpeg cannot read.\r\n"
                         "\r\n"
                         "Solutions:\r\n"
                         "- Rename the file without special characters.\r\n"
                         "- Copy the file to a local folder.");
}

QString ProbeMediaFile(const File& file)
{
    const FileItem& exe = requireObject(ffmpegCapabilities().CurrentFFmpegExecutable, "CurrentFFmpegExecutable");
    const FileItem& source = requireObject(file, "file to probe");
    const ProbeOutcome outcome = runProbe(exe.path(), argumentsToProbe(source.path()), source.path());
    // The user sees the message before the sentinel is returned, and the sentinel takes the place
    // of the report.
    if (outcome.wrongFileName) {
        importHost().showMessage(wrongFileNameMessage(source.name()));
        return QString::fromLatin1(WrongFileNameText);
    }
    return outcome.text;
}

} // namespace kestrova
