#pragma once

// The ffmpeg runs that write one subtitle stream of a source, or the closed
// captions carried in its video, to a subtitle file. Every run is an
// argument list; the paths go in as whole arguments.

#include "records/records_fwd.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The stream row that stands for the captions of the video.
inline constexpr const char* ClosedCaptionsRow = "Embedded Closed Captions";

// The file extension a format row of subtitleExtractFormatRows() writes
// ("ass", "srt", "srt", "sub"); empty for an index outside the rows.
QString extractFormatExtension(int formatRow);

// The stream number of a probe line "Stream #0:N...": the two characters
// after its first "0:", read as a leading number.
qint64 extractStreamNumber(const QString& streamRow);

// "-i <source> -map 0:N <codec options> -y <output>"; empty for a format
// row outside the rows.
QStringList streamExtractionArguments(const QString& source, const QString& streamRow, int formatRow,
                                      const QString& output);
// The captions through a movie source of the lavfi device, the source's path
// escaped for the filter graph; empty for "DVD_SUBTITLE" (captions are no
// pictures) and for a row outside the rows.
QStringList captionExtractionArguments(const QString& source, int formatRow, const QString& output);

// A run wrote a subtitle file: ffmpeg ended with 0 and the file holds at
// least 2 bytes.
bool extractionSucceeded(int exitCode, bool crashed, const QString& output);

// The messages of a failed run.
QString streamExtractionFailedText();
QString captionExtractionFailedText();

} // namespace kestrova
