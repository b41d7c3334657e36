/*
 * Supplies the texts and default paths for three kinds of ffmpeg build and turns a path into a
 * registered executable. Control runs in two steps: a look gathers the absolute path, the file
 * test and the check, then the adding step reads that look, registers the file and picks the
 * message to show. The look is passed by value or reference and no state is kept here between the
 * steps.
 */
#include "ffmpeg/package_builds.h"

#include "ffmpeg/executables.h"
#include "ffmpeg/ffmpeg_check.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova {

PackageBuildTexts packageBuildTextsFor(PackageBuild build)
{
    switch (build) {
    case PackageBuild::Distribution:
        return {QStringLiteral("Add Debian FFmpeg Build"), QStringLiteral("No Debian FFmpeg version found."),
                QStringLiteral("Successfully added a Debian build FFmpeg file."),
                QStringLiteral("https://packages.debian.org/stable/ffmpeg")};
    case PackageBuild::OnPath:
        return {QStringLiteral("Add FFmpeg Build from PATH"), QStringLiteral("No PATH FFmpeg version found."),
                QStringLiteral("Successfully added a PATH build FFmpeg file."),
                QStringLiteral("https://ffmpeg.org/download.html#build-linux")};
    case PackageBuild::Local:
        return {QStringLiteral("Add Local FFmpeg Build"), QStringLiteral("No Local FFmpeg version found."),
                QStringLiteral("Successfully added a Local build FFmpeg file."),
                QStringLiteral("https://trac.ffmpeg.org/wiki/CompilationGuide")};
    }
    return {};
}

QString localBuildChooserTitle()
{
    return QStringLiteral("Choose a Local FFmpeg file (mostly found in the BIN directory).");
}

QString localBuildStartFolder()
{
    // The first folder that exists wins: ~/.local/bin, then /opt, then the home folder.
    QString localBin = QDir::homePath() + QStringLiteral("/.local/bin");
    if (QFileInfo(localBin).isDir())
        return localBin;
    if (QFileInfo(QStringLiteral("/opt")).isDir())
        return QStringLiteral("/opt");
    return QDir::homePath();
}

QString notAnFFmpegBuildText()
{
    return QStringLiteral("This does not seems to be a FFmpeg file.");
}

QString distributionFFmpegPath()
{
    return QStringLiteral("/usr/bin/ffmpeg");
}

QString packageBuildPath(PackageBuild build)
{
    switch (build) {
    case PackageBuild::Distribution:
        return distributionFFmpegPath();
    case PackageBuild::OnPath:
        // findExecutable gives an empty string when the PATH has no such program, which the look
        // and the adding step turn into the not-found message.
        return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    case PackageBuild::Local:
        return {};
    }
    return {};
}

PackageBuildResult addPackageBuild(PackageBuild build, const QString& path)
{
    return addLookedPackageBuild(build, lookAtPackageBuild(path));
}

PackageBuildLook lookAtPackageBuild(const QString& path)
{
    PackageBuildLook look;
    // The default look has an empty path and isFile false, so the adding step stops before it
    // registers anything.
    if (path.isEmpty())
        return look;
    const QFileInfo info(path);
    // Made absolute so that the path no longer depends on the working directory; symbolic links
    // are not resolved.
    look.path = info.absoluteFilePath();
    look.isFile = info.isFile();
    if (look.isFile)
        look.check = checkExecutableFile(look.path, false);
    return look;
}

PackageBuildResult addLookedPackageBuild(PackageBuild build, const PackageBuildLook& look)
{
    const PackageBuildTexts texts = packageBuildTextsFor(build);
    PackageBuildResult result;
    if (look.path.isEmpty() || !look.isFile) {
        result.message = texts.notFound;
        return result;
    }
    const RegistrationResult registration =
        registerCheckedFFmpegExecutable(look.path, QFileInfo(look.path).fileName(), look.check);
    // Copied before the refusals below, so a rejected file's result carries its check text too.
    result.checkText = registration.checkText;
    // Must come before the test of registered, or a refusal during an import could be reported as
    // a file that is no ffmpeg.
    if (registration.refusedWhileImporting) {
        result.message = texts.notFound;
        return result;
    }
    if (!registration.registered) {
        result.message = notAnFFmpegBuildText();
        return result;
    }
    result.added = true;
    result.message = texts.success;
    return result;
}

} // namespace kestrova
