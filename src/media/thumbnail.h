#pragma once

// The small picture of a source shown in its batch row: one frame decoded
// by ffmpeg, 240 pixels wide for a landscape frame, 80 high for a portrait
// one, a square frame at its own size.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace kestrova {

// The position of the frame, in whole seconds, for a source of `duration`
// seconds: 0 for 0 or less, 2 up to 9, half the duration up to 59, 10 up to
// 120, 120 up to 320, 320 beyond; a position at or past the end of a short
// source is moved to half its duration (a one-second source gives 0), so
// that every source with a picture gets one.
qint64 thumbnailSeekPosition(qint64 duration);

// The arguments of the frame grab into `outputPath` (a BMP file).
QStringList thumbnailArguments(qint64 seekSeconds, const QString& sourcePath, const QString& outputPath);

// The arguments of one run that gives both the probe's report and the frame
// grab's picture at `seekSeconds`: the source is opened twice, first exactly
// as the probe opens it (`probeArguments`, ending in "-i" and the source),
// its streams kept out of the output, so that its report is the probe's
// whatever the seek; then as the frame grab opens it, followed by the grab's
// output. The report of the first opening ends where the probe alone would
// have stopped (ReadProbeOfGrabRun).
QStringList probeAndThumbnailArguments(const QStringList& probeArguments, qint64 seekSeconds, const QString& sourcePath,
                                       const QString& outputPath);

// A new empty work file for one frame grab in `workFolder` (kept until the
// returned object goes), and the picture a grab left in it (null when none).
std::unique_ptr<QTemporaryFile> newThumbnailWorkFile(const QString& workFolder);
Picture readThumbnailFile(const QString& path);

// Grabs the frame with `executable` into a work file of its own in
// `workFolder` (the per-user folder), reads it and deletes it. A null
// picture when no frame could be read (the caller then shows the program's
// icon). Touches no shared state: may run on any thread, also several at once.
Picture grabThumbnail(const QString& executable, const QString& sourcePath, qint64 durationSeconds,
                      const QString& workFolder);

// The program's icon (ImportHost::aboutIcon), the picture of a source
// without a frame. Main thread.
Picture aboutIconPicture();

// The whole step with ffmpegCapabilities().CurrentFFmpegExecutable: the frame, or the program's
// icon. Main thread.
Picture MakeThumbnail(const File& source, qint64 durationSeconds);

} // namespace kestrova
