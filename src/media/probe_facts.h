#pragma once

// The facts of one source, read from ffmpeg's input report line by line.

#include "records/source_facts.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kestrova {

// The facts of one source file; every text starts empty, both flags false.
// The lists hold one entry per stream, each followed by CR LF.
struct ProbeFacts {
    QString fileSize;
    QString creationTime;
    QString duration;
    QString totalBitrate;
    // The input's own Duration line, as the report gives it (its clock's
    // start stands on it).
    QString durationLine;
    QString videoLine;
    QString videoStreamNumber;
    QString videoCodec;
    QString pixelFormat;
    QString resolution;
    QString sarDar;
    QString videoBitrate;
    QString frameRate;
    QString rotate; // the display matrix's clockwise turn: " 90"
    QString audioStreamList;
    QString audioCodec;
    QString sampleRate;
    QString audioChannels;
    QString audioBitrate;
    QString subtitleStreamList;
    QString subtitleLanguages; // "N/A" when there is none
    QString dataStreamList;
    // The streams the lists above leave out, their report lines: the video
    // streams after the first (cover pictures among them) and the
    // attachments (fonts, pictures).
    QString otherStreamList;
    QString chapterList; // "No Chapters" when there is none
    // The highest rate of a video whose rate varies, read from its
    // packets' times after the probe (media/frame_rate_scan.h); 0 unread.
    double highestFrameRate = 0;
    // The average rate of those times; 0 unread.
    double averageFrameRate = 0;
    // Those times step back where the pictures are shown in turn
    // (timesStepBack).
    bool timesStepBack = false;
    // Where those times put the first and the last picture on the source's
    // time line (pictureTimesSpan); nullopt unread.
    std::optional<double> firstPictureSeconds;
    std::optional<double> lastPictureSeconds;
    // The last picture's time there, from every listing of the packets (a
    // listing for an edit list's cut as well as one for the rate).
    std::optional<double> listedLastPicture;
    // Every picture's time there (pictureTimes); empty unread.
    std::vector<double> pictureTimes;
    // The edit list of an MP4 or QuickTime file leaves out a part of its
    // picture after its start (editListCuts); false unread.
    bool editListCuts = false;
    // The rates the first sound decodes at, in turn, where they change
    // (decodedSoundRates); empty unread or where it keeps one.
    std::vector<int> soundRates;
    // How long that sound plays, its samples each at its own rate
    // (decodedSoundSeconds); nullopt unread or where it keeps one rate.
    std::optional<double> soundPlays;
    // The source's streams and what their packets hold (made once every
    // run of the import has ended: media/source_facts_read.h).
    SourceFacts source;
    // The first video stream carries an alpha plane beside its pictures:
    // its tag "alpha_mode" is 1 (a VP8 or VP9 picture in Matroska or WebM,
    // whose alpha the file keeps apart from the picture).
    bool alphaPlane = false;
    // The data streams that are QuickTime timecode tracks ("Data: none
    // (tmcd / 0x64636D74)"), a camera's.
    int timecodeTracks = 0;
    bool videoFound = false;
    bool audioFound = false;

    // A media file has a video or an audio stream; anything else is refused.
    bool accepted() const { return videoFound || audioFound; }
};

// Walks the probe text into the facts. The report is outside input (titles,
// comments, any tag name and value, the file's name), so only the lines of
// ffmpeg's own report of the input count (ffmpeg::ConsoleLineKinds), never
// a line of a "Metadata:" block: "Stream #" and "Chapter #" at the start of
// a report line, "Duration:" only as the input's own line at the report's
// first level (the first one), and a tag ("creation_time") only in a
// metadata block, as the whole key before the line's first colon. The
// stream kind is the word after the stream number. Lines may end with LF,
// CR LF or CR; a last line without a line end is read too.
//
// Rotation: the turn ffmpeg gives the pictures as it decodes them, that of
// the first video stream's "displaymatrix: rotation of -90.00 degrees" side
// data, as a clockwise angle (" 90"); the last one in that stream's block
// counts. A "rotate" tag alone (a Matroska file's ROTATE) is a tag that
// ffmpeg does not apply: it turns nothing, so it is not read.
ProbeFacts ReadProbeFacts(const QString& probeText, qint64 fileLength);

// The message of a refused file: "FFmpeg could not read the file", the
// file's name in quotes and a full stop, two line ends, "This is not a media
// file or the file may be damaged.".
QString notAMediaFileMessage(const QString& fileName);

} // namespace kestrova
