#include "ffmpeg/ffmpeg_args.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova::ffmpeg {

QString pathArgument(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString absolute = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    if (absolute.startsWith(QLatin1Char('/')))
        return absolute;
    return QStringLiteral("file:") + absolute;
}

QStringList frameGrabArguments(const QString& seek, const QString& source, const QStringList& pictureOptions,
                               const QStringList& imageOptions, const QString& target)
{
    const QStringList oneFrame{QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-f"),
                               QStringLiteral("image2")};
    return QStringList{QStringLiteral("-ss"), seek, QStringLiteral("-i"), source} + pictureOptions + oneFrame
        + imageOptions + QStringList{QStringLiteral("-y"), target};
}

} // namespace kestrova::ffmpeg
