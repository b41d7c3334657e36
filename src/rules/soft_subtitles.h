#pragma once

// How a soft subtitle stream of the source goes into a container preset:
// copied where the container keeps it as it is, converted where it keeps
// only another codec of the same kind (text into Matroska as SubRip, ASS
// kept as ASS; into MP4, MOV and 3GP as mov_text; into WebM as WebVTT;
// DVD pictures into a transport stream as DVB pictures), and not offered
// where it keeps neither. ffmpeg converts text into text and pictures into
// pictures only. Which writing the container keeps is read from the stream
// table in use (rules/stream_table.h, its subtitle cells): the line, the
// plan of the output and the windows' offer all come from the one choice
// made here.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kestrova {

class StreamTable;

enum class SubtitleKind : std::uint8_t { Text, Picture };

// The kind of a subtitle codec by ffmpeg's name: the pictures of DVDs, DVB,
// Blu-ray (PGS) and DivX (XSUB); text for every other.
SubtitleKind subtitleKindOf(const QString& codec);
// "text" or "picture", as the messages say.
QString subtitleKindName(SubtitleKind kind);

// The ways the line may write a subtitle stream of `codec` into the
// container preset, in the order they are tried: "copy", or an encoder
// ("srt", "ass", "mov_text", "webvtt", "dvd_subtitle", "dvb_subtitle",
// "xsub"). The stream table's cells are measured for each of them.
QStringList softSubtitleWritings(const QString& container, const QString& extension, const QString& codec);

// The codec a stream of `codec` written as `written` is held as in
// `container`, by ffmpeg's name as the container stores it: the source's
// own for a copy, the encoder's for a conversion ("srt" gives "subrip").
QString writtenSubtitleCodec(const QString& container, const QString& written, const QString& codec);

// What the line writes of a source's subtitle stream of `codec` in the
// container preset: the first of its writings that the table keeps (or has
// not measured; a cell of the container under another extension stands for
// an extension the table has none of); where it keeps none, the first
// writing, and the reason the
// container does not carry the stream ("MPEG TS does not carry a copy of
// the source's subrip subtitles: ffmpeg writes it as a data stream that
// reads back as no subtitle").
struct SoftSubtitleWriting {
    QString written; // "copy" or the encoder, as -c:s writes it
    QString codec;   // what the output holds it as ("subrip", "mov_text")
    SubtitleKind kind = SubtitleKind::Text;
    QString refusal; // empty where the container carries it
    bool offered() const { return refusal.isEmpty(); }
};
SoftSubtitleWriting softSubtitleWriting(const StreamTable& table, const QString& container, const QString& extension,
                                        const QString& codec);
// The same by the table in use.
SoftSubtitleWriting softSubtitleWriting(const QString& container, const QString& extension, const QString& codec);

// Whether a subtitle file of `extension` (without its dot: "sub") holds
// pictures: DVD's VobSub (.sub, .idx) and Matroska's subtitle files.
bool isPictureSubtitleFile(const QString& extension);
// The codec of a subtitle file by its extension ("srt": "subrip", "idx":
// "dvd_subtitle"); empty for a kind whose codec its name does not tell.
QString subtitleFileCodec(const QString& extension);
// The encoder the line writes a subtitle file named `fileName` (of
// `extension`) with into the container preset: a text file as a text
// stream of its codec is written there (softSubtitleWriting), a picture
// file as DVD pictures where the container converts them; "copy" where it
// takes the file as it is.
QString subtitleFileWriting(const QString& fileName, const QString& extension, const QString& container,
                            const QString& outputExtension);

// The tag the line gives a soft subtitle stream in `container` ("tx3g" in
// MOV); empty for none.
QString softSubtitleTag(const QString& container);

} // namespace kestrova
