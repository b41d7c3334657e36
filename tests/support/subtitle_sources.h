#pragma once

// Clips with a subtitle stream of each kind users bring, beside a picture
// and a sound (makeUserClip's): SubRip, ASS and WebVTT in Matroska, mov_text
// in MP4, DVD pictures (a VobSub pair made byte by byte, as ffmpeg makes no
// pictures from text) and Blu-ray pictures (a PGS stream made so) in
// Matroska, DVB pictures in a transport stream. Each holds two events, at
// 0.3 to 0.8 s and 1.1 to 1.6 s.

#include "support/cut_and_multitrack_media.h"
#include "support/user_sources.h"

#include "rules/subtitle_clips.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ostream>
#include <vector>

namespace kestrova::test {

struct SubtitleSourceKind {
    const char* name;  // in the test's name
    const char* file;  // the clip's file name
    const char* codec; // ffmpeg's name of its subtitle codec
    bool picture;      // a subtitle of pictures
};

inline void PrintTo(const SubtitleSourceKind& kind, std::ostream* os)
{
    *os << kind.name;
}

inline const std::vector<SubtitleSourceKind>& subtitleSourceKinds()
{
    static const std::vector<SubtitleSourceKind> kinds{
        {"SubRip", "film with subrip.mkv", "subrip", false},
        {"Ass", "anime with ass.mkv", "ass", false},
        {"MovText", "phone with mov_text.mp4", "mov_text", false},
        {"WebVtt", "download with webvtt.mkv", "webvtt", false},
        {"DvdSubtitle", "dvd rip.mkv", "dvd_subtitle", true},
        {"Pgs", "blu-ray rip.mkv", "hdmv_pgs_subtitle", true},
        {"Dvb", "broadcast with dvb.ts", "dvb_subtitle", true},
    };
    return kinds;
}

namespace subtitle_detail {

inline constexpr double kStarts[] = {0.3, 1.1};
inline constexpr double kEventSeconds = 0.5;

inline const SubtitleEvents& events()
{
    static const SubtitleEvents made{{kStarts[0], kStarts[1]}, kEventSeconds};
    return made;
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace subtitle_detail

// A clip of `seconds` with a subtitle stream of `kind` beside its picture
// and sound, in the file `path` names.
inline bool makeSubtitledUserClip(const QString& path, const SubtitleSourceKind& kind, double seconds = 2.0)
{
    namespace d = subtitle_detail;
    const QString stem = path + QStringLiteral(".subtitles");
    QString input;
    QString encoder = QStringLiteral("copy");
    const QString codec = QLatin1String(kind.codec);
    if (codec == QLatin1String("webvtt")) {
        input = stem + QStringLiteral(".vtt");
        encoder = QStringLiteral("webvtt");
        if (!d::write(input, webVttText(d::events())))
            return false;
    } else if (!kind.picture) {
        input = stem + QStringLiteral(".srt");
        encoder = codec == QLatin1String("subrip") ? QStringLiteral("srt") : codec;
        if (!d::write(input, subRipText(d::events())))
            return false;
    } else if (codec == QLatin1String("hdmv_pgs_subtitle")) {
        input = stem + QStringLiteral(".sup");
        if (!d::write(input, pgsStream(d::events())))
            return false;
    } else {
        input = stem + QStringLiteral(".idx");
        if (codec == QLatin1String("dvb_subtitle"))
            encoder = QStringLiteral("dvbsub");
        if (!writeVobSub(stem, d::events()))
            return false;
    }
    const bool ts = path.endsWith(QLatin1String(".ts"));
    return media_detail::ffmpegRun(userClipInputs(seconds)
                                   + QStringList{QStringLiteral("-i"),
                                                 input,
                                                 QStringLiteral("-map"),
                                                 QStringLiteral("0:v"),
                                                 QStringLiteral("-map"),
                                                 QStringLiteral("1:a"),
                                                 QStringLiteral("-map"),
                                                 QStringLiteral("2:s"),
                                                 QStringLiteral("-ac"),
                                                 QStringLiteral("2"),
                                                 QStringLiteral("-g"),
                                                 QString::number(kUserClipRate),
                                                 QStringLiteral("-c:v"),
                                                 QStringLiteral("libx264"),
                                                 QStringLiteral("-preset"),
                                                 QStringLiteral("ultrafast"),
                                                 QStringLiteral("-pix_fmt"),
                                                 QStringLiteral("yuv420p"),
                                                 QStringLiteral("-c:a"),
                                                 ts ? QStringLiteral("ac3") : QStringLiteral("aac"),
                                                 QStringLiteral("-c:s"),
                                                 encoder,
                                                 path});
}

// A DVD's title file as a disc holds it: an MPEG program stream (.VOB) of
// an MPEG-2 picture, MP2 sound and a DVD subtitle stream without a palette
// of its own (a decoder draws its pictures in the palette the title's .IFO
// gives, or guesses one), the events' pictures drawn in palette entry 1.
inline bool makeDvdTitle(const QString& path, double seconds = 2.0)
{
    const QString stem = path + QStringLiteral(".subtitles");
    if (!writeVobSub(stem, subtitle_detail::events()))
        return false;
    return media_detail::ffmpegRun(
        userClipInputs(seconds)
        + QStringList{QStringLiteral("-i"), stem + QStringLiteral(".idx"), QStringLiteral("-map"),
                      QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                      QStringLiteral("2:s"), QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-g"),
                      QString::number(kUserClipRate / 2), QStringLiteral("-c:a"), QStringLiteral("mp2"),
                      QStringLiteral("-c:s"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("vob"),
                      path});
}

// The palette colour of entry 1 in a title's .IFO: luma and the two
// differences, as a DVD stores them.
struct DvdColour {
    int y = 0;
    int cr = 128;
    int cb = 128;
};

// The title's .IFO as far as a DVD subtitle decoder reads it: its mark, the
// sector of its program chain table, the offset of the first program chain
// in it, and that chain's 16 subtitle colours (entry 1 `entryOne`, the rest
// black).
inline bool writeDvdTitleIfo(const QString& path, DvdColour entryOne)
{
    QByteArray ifo(3 * 2048, '\0');
    ifo.replace(0, 12, "DVDVIDEO-VTS");
    const auto put32 = [&ifo](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            ifo[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    const qsizetype tableAt = 2048;
    const qsizetype chainAt = tableAt + 0x10;
    put32(0xCC, quint32(tableAt / 2048));
    put32(tableAt + 0x0C, quint32(chainAt - tableAt));
    for (int entry = 0; entry < 16; ++entry) {
        const DvdColour colour = entry == 1 ? entryOne : DvdColour{16, 128, 128};
        const qsizetype at = chainAt + 0xA4 + 4 * entry;
        ifo[at + 1] = char(colour.y);
        ifo[at + 2] = char(colour.cr);
        ifo[at + 3] = char(colour.cb);
    }
    return subtitle_detail::write(path, ifo);
}

} // namespace kestrova::test
