#include "media/thumbnail.h"

#include "ffmpeg/ffmpeg_args.h"
#include "media/import_host.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>

namespace kestrova {

qint64 thumbnailSeekPosition(qint64 duration)
{
    qint64 position = 0;
    if (duration <= 0)
        position = 0;
    else if (duration <= 9)
        position = 2;
    else if (duration <= 59)
        position = duration / 2;
    else if (duration <= 120)
        position = 10;
    else if (duration <= 320)
        position = 120;
    else
        position = 320;
    if (duration > 0 && position >= duration)
        position = duration / 2;
    return position;
}

QStringList thumbnailArguments(qint64 seekSeconds, const QString& sourcePath, const QString& outputPath)
{
    // "-update 1" writes the one picture under its name as it stands (an
    // image file name is otherwise read as a numbered pattern, "%d").
    // One decoding thread and one filter thread: for a single frame, a
    // pool of threads only costs its start-up and the frames it decodes
    // ahead (the filter pool, one thread per processor, took as long as the
    // rest of a short clip's grab), and imports run several grabs side by
    // side anyway. The picture is the same.
    const QStringList threads{QStringLiteral("-filter_threads"), QStringLiteral("1")};
    return threads
        + QStringList{QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-ss"),
                      QString::number(seekSeconds)}
    + ffmpeg::inputArguments(ffmpeg::pathArgument(sourcePath))
        + QStringList{QStringLiteral("-vf"),       QStringLiteral("scale='if(gt(iw,ih),240,-1)':'if(gt(ih,iw),80,-1)'"),
                      QStringLiteral("-frames:v"), QStringLiteral("1"),
                      QStringLiteral("-update"),   QStringLiteral("1"),
                      QStringLiteral("-f"),        QStringLiteral("image2"),
                      QStringLiteral("-c:v"),      QStringLiteral("bmp"),
                      QStringLiteral("-y"),        ffmpeg::pathArgument(outputPath)};
}

QStringList probeAndThumbnailArguments(const QStringList& probeArguments, qint64 seekSeconds, const QString& sourcePath,
                                       const QString& outputPath)
{
    // "-vn" before the first opening leaves its streams out of the choice
    // of the output's video stream: the grab takes the stream it would take
    // alone, from the second opening, which seeks. It acts only once the
    // file is open and read, so the report stays what the probe prints.
    QStringList args = probeArguments;
    const qsizetype input = args.lastIndexOf(QStringLiteral("-i"));
    args.insert(input < 0 ? args.size() : input, QStringLiteral("-vn"));
    return args + thumbnailArguments(seekSeconds, sourcePath, outputPath);
}

std::unique_ptr<QTemporaryFile> newThumbnailWorkFile(const QString& workFolder)
{
    // A work file of its own for every grab, so that grabs may run side by
    // side; it is removed with the object.
    auto work = std::make_unique<QTemporaryFile>(workFolder + QStringLiteral("/thumbnail-XXXXXX.bmp"));
    if (!work->open())
        return nullptr;
    work->close();
    return work;
}

Picture readThumbnailFile(const QString& path)
{
    QImage picture;
    if (QFileInfo(path).size() > 0)
        picture.load(path, "BMP");
    return picture;
}

Picture grabThumbnail(const QString& executable, const QString& sourcePath, qint64 durationSeconds,
                      const QString& workFolder)
{
    const std::unique_ptr<QTemporaryFile> work = newThumbnailWorkFile(workFolder);
    if (!work)
        return {};
    const qint64 seek = thumbnailSeekPosition(durationSeconds);
    platform::runToEnd(ffmpeg::pathArgument(executable), thumbnailArguments(seek, sourcePath, work->fileName()),
                       ffmpeg::ThumbnailTimeoutMs);
    return readThumbnailFile(work->fileName());
}

Picture aboutIconPicture()
{
    return importHost().aboutIcon();
}

Picture MakeThumbnail(const File& source, qint64 durationSeconds)
{
    const FileItem& exe = requireObject(ffmpegCapabilities().CurrentFFmpegExecutable, "CurrentFFmpegExecutable");
    platform::ensureUserDataFolder();
    Picture picture =
        grabThumbnail(exe.path(), requireObject(source, "source").path(), durationSeconds, platform::userDataFolder());
    if (picture.isNull())
        picture = aboutIconPicture();
    return picture;
}

} // namespace kestrova
