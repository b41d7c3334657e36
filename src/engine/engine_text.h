#pragma once

// Small text and number rules of the encoding engine: size and time texts,
// the decimal form of measured values, case-blind searches, and the check of
// ffmpeg's console output for known error messages.

#include "records/record_types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestrova::engine {

// The line end the engine writes into its texts (the terminal log header,
// the watch-folder log, the hint messages).
inline QString EOL()
{
    return QStringLiteral("\n");
}

// First occurrence of `needle` in `text` at or after `from`, letter case
// ignored; -1 when absent.
qsizetype findText(const QString& text, QStringView needle, qsizetype from = 0);
inline bool containsText(const QString& text, QStringView needle)
{
    return findText(text, needle) >= 0;
}

// The number at the start of a text after leading blanks, 0 when there is
// none ("   512kB" 512, "28.0 " 28, "N/A" 0).
double numericValue(const QString& text);

// A double cut toward zero to a whole number; 0 for a value that is not a
// number, clamped at the limits of the type.
qint64 truncToInteger(double value);

// A byte count as a size text: "0 Bytes", "1023.00 Bytes", "1.50 KB",
// "5.00 MB", "1.00 GB", "... TB".
QString ConvertToMB(quint64 bytes);

// A measured value as plain decimal text: at most seven significant digits,
// no exponent, no trailing zeros, "." as decimal point (-1.2, 17.1, 596).
QString decimalText(double value);

// At least two digits, zero-padded on the left (05, 59, 123).
QString twoDigits(qint64 value);

// The elapsed-time text of a job after `seconds` clock ticks: "mm:ss", or
// "h:mm:ss" from one hour on.
QString elapsedTimeText(qint64 seconds);

// The remaining-time text ("-mm:ss" or "-h:mm:ss") after `seconds` ticks at
// `progress` percent of a source lasting `playTime`; empty while the
// percentage (without its fraction) is outside 1..100 or the duration is
// under one second.
QString remainingTimeText(qint64 seconds, double progress, const QString& playTime);

// True when a text holds one of the known error messages (letter case
// ignored). The engine gives it ffmpeg's own messages of a run
// (ffmpeg::ConsoleLineKind::Message), never the names and tags ffmpeg
// echoes nor our command line.
bool FFmpegErrorChecking(const QString& text);
// The first line of `text` that FFmpegErrorChecking finds an error text
// in (the line of the first text of a pair), trimmed; empty for none.
QString ffmpegErrorLine(const QString& text);

// Each known error message as one text (the two parts of a two-part test
// joined by " x "), in the order they are tested.
QStringList ffmpegErrorTexts();

// True for a line of ffmpeg's own after which it ends at once, or makes no
// more progress: the words of its failure as it gives up ("Conversion
// failed!", "Error marking filters as finished", "Error opening output
// files: ..."), and a filter graph's refusal of a burnt-in subtitle
// picture, after which ffmpeg 5.1 spins without a word until it is
// stopped. An ffmpeg that said one and neither ends nor moves on is hung.
bool isFfmpegLastWordsLine(const QString& line);
// True for ffmpeg's status line ("frame=  25 fps=...", "size=  12kB ...").
bool isStatusLine(const QString& line);

// The texts a run hands to ffmpeg from outside it, which ffmpeg may repeat
// inside its own messages ("... specified for output file #0 (<path>) has
// not been used"): every argument that is not an option name, the value of
// a "key=value" argument, and of each path and of `files` the path, the file
// name and the name without its extension (or before a segment pattern's
// "%"); texts of at least four characters, the longest first.
QStringList outsideTextsOfRun(const QStringList& arguments, const QStringList& files);

// The text with every one of `outsideTexts` cut out (each leaves a mark
// that is in no message), for the error check.
QString withoutOutsideTexts(const QString& text, const QStringList& outsideTexts);

} // namespace kestrova::engine
