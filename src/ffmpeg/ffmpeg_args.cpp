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

} // namespace kestrova::ffmpeg
