#pragma once

// The small parsers that each take one fact out of one line of ffmpeg's
// input report (the probe). Every search ignores letter case; none raises
// an error: a missing marker gives the parser's sentinel or an empty text.

#include <QString>
#include <QtGlobal>

namespace kestrova {

// Sentinels of the probe results.
inline constexpr const char* NoCodecText = "No Codec";
inline constexpr const char* NoPixelFormatText = "No pixelformat";
inline constexpr const char* NoLanguageText = "(und)";
inline constexpr const char* NoChaptersText = "No Chapters";
inline constexpr const char* WrongFileNameText = "Wrong-File-Name";

// A size in bytes as text with its unit: "1.50 KB", "512.00 Bytes", "0 Bytes".
QString FormatFileSize(qint64 bytes);

QString GetStreamText(const QString& line);      // from "Stream #" on, trimmed; "No Codec"
QString GetStreamLine(const QString& line);      // the line itself, or "No Codec"
QString GetStreamNumber(const QString& line);    // "0:0[0x1](und)"; "No Codec"
QString GetDuration(const QString& line);        // "00:01:23.45", "N/A"; empty
QString GetTotalBitrate(const QString& line);    // " 1234 kb/s" (not trimmed); empty
QString GetVideoCodec(const QString& line);      // after "Video: " to the first ", "; "No Codec"
QString GetAudioCodec(const QString& line);      // the same with "Audio: "
QString GetPixelFormat(const QString& line);     // " yuv420p(tv, bt709)", "No pixelformat", or empty
QString GetResolution(const QString& line);      // "1920x1080"
QString GetSARDAR(const QString& line);          // "SAR 1:1 DAR 16:9" or empty
QString GetVideoBitrate(const QString& line);    // "8000 kb/s" or empty
QString GetFrameRate(const QString& line);       // "23.98 fps", "25 fps" (from tbr), or empty
QString GetAudioSampleRate(const QString& line); // "48000 HZ" or empty
QString GetAudioChannels(const QString& line);   // the text before the first ", ", trimmed
QString GetStreamBitrate(const QString& line);   // "128 kb/s (default)" or empty
QString GetLanguageTag(const QString& line);     // "(eng)", the first group, or "(und)"

// The stream index text of a probe line (the text between "Stream #" and
// the first ": ", with every pair of blanks removed): "0:2(eng)"; empty
// when the text holds no "Stream #". Also known as ParseStreamNumber.
QString GetStreamIndexText(const QString& text);
inline QString ParseStreamNumber(const QString& text)
{
    return GetStreamIndexText(text);
}

// A chapter line trimmed, or "No Chapters" when it is none.
QString TrimChapterLine(const QString& line);

// Cuts the tag group off a codec text: "h264 (High) (avc1 / 0x31637661)"
// gives "h264 (High) (avc1)", "pcm_s16le ([1][0][0][0] / 0x0001)" gives
// "pcm_s16le".
QString cutCodecTag(const QString& codec);

// Removes the first occurrence of `piece` (ignoring case); nothing for an
// empty piece.
void removeFirstInPlace(QString& text, const QString& piece);

} // namespace kestrova
