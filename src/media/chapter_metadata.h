#pragma once

// The chapter metadata file of an item: ffmpeg's metadata text format
// (";FFMETADATA1"), which the Chapters page reads into its chapter list and
// writes back when the window closes on that page, and which the command
// line hands to ffmpeg as an extra input. Its path is
// ChapterMetadataFilePath (media/new_item.h), one file per item.
//
// Chapter time texts are HH:MM:SS.mmm (hours in at least two digits); a
// time base is "numerator/denominator", of which only the denominator, the
// units per second, counts.

#include "records/records_fwd.h"

#include <QString>

#include <vector>

namespace kestrova {

// The time text as a whole number of time-base units: each step of the
// sum drops its fraction, and 1/3600 of a second is added last (2 units
// with a base of 1/10000, none with 1/1 or 1/1000). Hours are read up to
// the first ":", so 100 hours and more read back as they are shown. The
// sum is exact; a time that no qint64 holds exactly (a minus sign, a
// number in powers of ten such as "1e30", a sum or a base past 2^63 - 1)
// gives an empty text.
QString TextToChapterTime(const QString& text, const QString& timeBase);

// A count of units as a chapter time text; a base without units per
// second gives 00:00:00.000, a negative count or one whose milliseconds no
// qint64 holds an empty text.
QString ChapterTimeToText(qint64 units, const QString& timeBase);

// One row of the chapter list: title, start, end (chapter time texts) and
// the time base in which the file gives start and end.
struct ChapterRow {
    QString title;
    QString start;
    QString end;
    QString timeBase;
    friend bool operator==(const ChapterRow&, const ChapterRow&) = default;
};

// The chapters of a metadata text, in order. Keys count only at the start
// of a line (letter case ignored), so a title holding "[CHAPTER]" or
// "END=" is read as a title; values are unescaped as ffmpeg escapes them.
// A section without TIMEBASE takes the base of the section before it (1/1
// for the first), and keeps it when it is written again. A chapter with a
// START or END whose count, time text or count in its own base no qint64
// holds exactly (a negative count among them) is left out; the chapters
// around it stay.
std::vector<ChapterRow> readChapterMetadata(const QString& text);

// The text written for the rows: ";FFMETADATA1", five lines per chapter,
// an empty line; CR LF after every line. A row whose start or end gives no
// count (TextToChapterTime's empty text) is left out. Titles are escaped (=, ;, #,
// backslashes and line breaks), so that ffmpeg reads them back unchanged.
QString chapterMetadataText(const std::vector<ChapterRow>& rows);

// Reads and writes the file (UTF-8). Reading a missing or unreadable file
// gives no rows; writing replaces the file as a whole or not at all and
// says whether it succeeded (with the reason in *error when it did not).
std::vector<ChapterRow> readChapterMetadataFile(const QString& path);
bool writeChapterMetadataFile(const QString& path, const std::vector<ChapterRow>& rows, QString* error = nullptr);

} // namespace kestrova
