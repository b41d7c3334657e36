#pragma once

// What an ffmpeg writes, cell by cell: for each container preset (a
// container and the extension its output takes) and each stream a source
// may hold (its codec, for sound its channel count, and the kind of file it
// comes in: a stream of Matroska, or a song's own file), whether a copy of
// that stream into that container ("PassThru") reads back as the same
// codec, to its length and without errors, and if not, what it does
// instead. The cells are measured on an ffmpeg by copying a tiny clip of
// each codec into each container and decoding the file back
// (stream_table_measure.h); the table of Debian's ffmpeg, measured so by
// the tests, is built in (stream_table_debian.inc) and stands for the
// ffmpeg in use until that one has been measured.

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrova {

enum class TableStream : std::uint8_t { Video, Audio };

// What a copy into a container comes to.
enum class CopyOutcome : std::uint8_t {
    Kept,         // the stream reads back as the source's codec, whole, without errors
    Refused,      // ffmpeg stops before it writes the file (the detail: its message)
    Missing,      // the file holds no stream of that kind
    AsData,       // the stream reads back as data, not as picture or sound
    AsOtherCodec, // it reads back as another codec (the detail: the codec ffmpeg names)
    Unreadable,   // ffmpeg cannot open the file written (the detail: its message)
    DecodeErrors, // it decodes with errors (the detail: the first)
    Short,        // it decodes to less than its length (the detail: "0.00 s of 2.00 s")
    ExtraStream,  // the file holds another stream of the kind beside it (the detail: its codec)
    NotItsName,   // a file of one bare stream holds a codec its name does not say (the detail: the codecs it does)
};

// Why a stream written so is not offered, as a row's note ends; `refuser`
// says who refuses it ("ffmpeg's muxer"), `readsBackAs` what a data stream is
// not ("sound"), `kind` the stream's kind beside another ("video").
QString outcomeReason(CopyOutcome outcome, const QString& detail, const QString& extension, QLatin1String refuser,
                      QLatin1String readsBackAs, QLatin1String kind);

struct CopyCell {
    QString container; // the item's container: "MOV", "MPEG TS", "AAC"
    QString extension; // the output's extension: ".dv", ".m4v"
    TableStream stream = TableStream::Video;
    QString codec;    // ffmpeg's name of the source's codec: "vp9", "pcm_s16le"
    int channels = 0; // a sound's channel count (0 for a picture)
    int rate = 0;     // a sound's sample rate (0 for a picture)
    QString source;   // the extension of the file the source stream comes in: ".mkv", ".flac"
    CopyOutcome outcome = CopyOutcome::Kept;
    QString detail;

    bool kept() const { return outcome == CopyOutcome::Kept; }
    // Why the copy is not offered, as a row's note ends: "ffmpeg's muxer
    // refuses it (vp9 only supported in MP4.)", "it reads back as data".
    // Empty for a kept copy.
    QString reason() const;
    friend bool operator==(const CopyCell&, const CopyCell&) = default;
};

// What a soft subtitle stream of the source comes to in a container preset,
// written as the line writes it: copied, or converted by an encoder
// ("srt", "mov_text", "dvd_subtitle"). Measured by writing a subtitle
// stream of two events of each kind of source (text and picture) beside a
// picture the preset keeps, and decoding it back: kept when it reads back
// as a subtitle stream of the codec written (as the container stores it),
// with both events, without errors (stream_table_subtitles.cpp).
struct SubtitleCell {
    QString container; // the item's container: "MPEG TS"
    QString extension; // the output's extension: ".ts"
    QString codec;     // ffmpeg's name of the source's subtitle codec: "subrip", "hdmv_pgs_subtitle"
    QString written;   // "copy", or the encoder the line writes it with: "mov_text"
    CopyOutcome outcome = CopyOutcome::Kept;
    QString detail; // as a copy cell's; for Short: "1 of 2 events"

    bool kept() const { return outcome == CopyOutcome::Kept; }
    // Why the stream is not written so, as a row's note ends: "ffmpeg writes
    // it as a data stream that reads back as no subtitle". Empty for a kept
    // cell.
    QString reason() const;
    friend bool operator==(const SubtitleCell&, const SubtitleCell&) = default;
};

// What a sound encoded by one of the encoders the windows offer comes to in
// a container preset, for one channel layout and sample rate: kept when it
// reads back as a sound stream of the encoder's codec, whole, without
// errors (measured beside a picture the preset keeps, alone in a container
// of sound alone; stream_table_sounds.cpp).
struct SoundCell {
    QString container; // the item's container: "MPEG TS"
    QString extension; // the output's extension: ".ts"
    QString encoder;   // ffmpeg's name: "libopus", "pcm_s24le"
    QString layout;    // the layout written, as ffmpeg names it: "6.1", "16 channels"
    int rate = 48000;  // the sample rate written
    CopyOutcome outcome = CopyOutcome::Kept;
    QString detail; // as a copy cell's

    bool kept() const { return outcome == CopyOutcome::Kept; }
    // Why the sound is not written so, as a row's note ends. Empty for a
    // kept cell.
    QString reason() const;
    friend bool operator==(const SoundCell&, const SoundCell&) = default;
};

// The sizes a video encoder takes for pictures of one chroma subsampling:
// each side a multiple of its step (1: any; 0, in a cell of no chroma: only
// a few sizes of its own, none of the steps measured). Measured by encoding one
// picture of a side one pixel, then two, four, eight and sixteen past a
// size every encoder takes, and reading it back: the first that reads back
// at its own size gives the step; the message ffmpeg gave for the one
// before is kept ("frame width needs to be multiple of 2").
// The smallest and largest sides are measured beside the steps, each side
// with the other at a size the encoder takes: the smallest from the step
// up, the largest from kTableLargestSide down, each narrowed to the step
// between the last side refused and the first taken; the message ffmpeg
// gave for the side nearest past the edge is kept ("Image size is too
// small (6x256)"). 0 where they were not measured (a cell of steps of 0).
// A thin picture may be refused though both its sides are within them
// (x265 takes 16384x64 and 256x16, not 16384x16): the largest side is
// tried beside the other's smallest, and where it is refused, the widest
// (tallest) side taken beside the smallest other and the smallest other
// side taken beside the widest (tallest) are measured. A picture wider
// than the first and lower than the second is refused (each edge is
// monotone: an encoder that takes a thin picture takes a less thin one).
// 0 where the largest side is taken beside the smallest other.
// Two large sides together are not encoded here: one picture of SVT-AV1
// at 16384x8704 takes some 20 GB. ffmpeg's own bound on a frame holds for
// every encoder (ffmpegMakesFrameOf, picture_size.h), and the largest area
// of the encoders found to code less beside it (pictureAreaBound).
struct SizeCell {
    QString encoder;     // ffmpeg's name: "prores", "libx264"
    QString chroma;      // the subsampling of the formats it stands for: "420", "422", "444"
    QString pixelFormat; // the format it was measured with: "yuv444p10le"
    int widthStep = 1;
    int heightStep = 1;
    QString detail;
    int leastWidth = 0;
    int leastHeight = 0;
    int mostWidth = 0;
    int mostHeight = 0;
    QString leastDetail;    // why a side below the smallest is refused
    QString mostDetail;     // why a side above the largest is refused
    int thinWidest = 0;     // the widest side taken beside the smallest height
    int thinWideHeight = 0; // the smallest height taken beside the largest width
    int thinTallest = 0;    // the tallest side taken beside the smallest width
    int thinTallWidth = 0;  // the smallest width taken beside the largest height
    QString thinDetail;     // why a thin picture past them is refused
    // Whether a picture of these sides, each within the smallest and
    // largest, is refused as too thin.
    bool tooThin(double width, double height) const
    {
        return (thinWidest > 0 && width > thinWidest && height < thinWideHeight)
            || (thinTallest > 0 && height > thinTallest && width < thinTallWidth);
    }
    friend bool operator==(const SizeCell&, const SizeCell&) = default;
};

// The largest side the size cells are measured up to: an encoder that
// takes it is held to it too, as nothing larger was tried.
constexpr int kTableLargestSide = 16384;

// The subsampling a pixel format's chroma is sampled by, as the size cells
// name it: "420" (yuv420p, nv12, p010le), "422", "444" (and every format
// of full chroma: RGB, grey), "411", "410", "440"; empty for no format.
QString chromaOfPixelFormat(const QString& pixelFormat);

class StreamTable {
public:
    void add(CopyCell cell);
    void add(SizeCell cell);
    void add(SubtitleCell cell);
    void add(SoundCell cell);
    // Adds the cells of `under` that this table does not hold: a copy cell
    // of a preset, stream, codec, channel count, rate and source it has no
    // cell of, the size cells of an encoder it has none of, a subtitle
    // cell of a preset, codec and writing it has none of, and a sound cell
    // of a preset, encoder, layout and rate it has none of.
    void addWhatIsNotIn(const StreamTable& under);
    const std::vector<CopyCell>& copyCells() const { return m_copies; }
    const std::vector<SizeCell>& sizeCells() const { return m_sizes; }
    const std::vector<SubtitleCell>& subtitleCells() const { return m_subtitles; }
    const std::vector<SoundCell>& soundCells() const { return m_sounds; }
    // The sound cell of the encoder (any letter case) in the container
    // preset for the layout and rate; null where it was not measured.
    const SoundCell* soundCell(const QString& container, const QString& extension, const QString& encoder,
                               const QString& layout, int rate) const;
    // Every sound cell of the encoder (any letter case) in the container
    // preset, in the table's order; none where it was not measured there.
    std::vector<const SoundCell*> soundCellsOf(const QString& container, const QString& extension,
                                               const QString& encoder) const;
    // The cell of a subtitle stream of `codec` written as `written` ("copy"
    // or an encoder) into the container preset; null where it was not
    // measured.
    const SubtitleCell* subtitleCell(const QString& container, const QString& extension, const QString& codec,
                                     const QString& written) const;
    // The size cell of the encoder for pictures of `chroma` ("422"); null
    // where it was not measured.
    const SizeCell* sizeCell(const QString& encoder, const QString& chroma) const;

    // The cell of a copy of `codec` (ffmpeg's name, any letter case) from a
    // file of `source`'s kind into the container preset; a sound's cell of
    // its own channel count, else of the nearest count measured for the
    // codec above it, else below it, and of its own sample rate, else
    // 48000 Hz. A source of a kind not measured for
    // the codec is taken as a stream of Matroska, else as one of a kind
    // that was (ADPCM is measured from WAV files). Null for a codec or a
    // preset the table has not measured.
    const CopyCell* copyCell(const QString& container, const QString& extension, TableStream stream,
                             const QString& codec, int channels = 0, int rate = 0, const QString& source = {}) const;

    // Whether the table holds cells of the container preset at all.
    bool holdsPreset(const QString& container, const QString& extension) const;
    // Whether this ffmpeg writes no file of the container preset: the
    // table holds its copies and sounds, and ffmpeg refused to write every
    // one of them (no muxer of the extension, or one that takes none of the
    // container's streams: AVI's ".mtv" and ".amv" in Debian's ffmpeg).
    // The first of its cells, for the reason; null where it writes some.
    const CopyCell* writesNothing(const QString& container, const QString& extension) const;

    // The table as text, one cell a line, sealed (sealedText), and back;
    // nothing for a text that is not one: its seal missing or not that of
    // its lines (a table cut short, a cell changed), a line of another
    // form, or, for a `whole` table, no copy cell.
    QString text() const;
    static std::optional<StreamTable> fromText(const QString& text, bool whole = true);
    // The cells' lines of text() without the seal, for a text that seals
    // them with lines of its own (a kept table names its ffmpeg), and back.
    QString lines() const;
    static std::optional<StreamTable> fromLines(const QString& lines, bool whole = true);
    // The cells as the rows of stream_table_debian.inc, and the size cells
    // as those of stream_table_sizes_debian.inc.
    QString includeText() const;
    QString sizeIncludeText() const;
    // The subtitle cells as the rows of stream_table_subtitles_debian.inc.
    QString subtitleIncludeText() const;
    // The sound cells as the rows of stream_table_sounds_debian.inc.
    QString soundIncludeText() const;

private:
    std::vector<CopyCell> m_copies;
    std::vector<SizeCell> m_sizes;
    std::vector<SubtitleCell> m_subtitles;
    std::vector<SoundCell> m_sounds;
    QHash<QString, std::size_t> m_soundIndex;         // a sound cell by its preset, encoder, layout and rate
    QHash<QString, std::vector<std::size_t>> m_index; // the cells of a preset, stream and codec
    QSet<QString> m_presets;                          // the presets of the cells
    QSet<QString> m_writtenPresets;                   // the presets of a copy or sound ffmpeg wrote
    QSet<QString> m_soundPresets;                     // the presets of a sound cell
};

// The encoder a codec row of the audio window goes to in the container
// preset ("OPUS" to "opus", or "libopus" where the advanced settings pick
// it; "MP3" to "libmp3lame"), as the sound cells are measured by; empty
// for a copy.
QString tableSoundEncoder(const QString& codecRow, const QString& container, const QString& extension, bool libopus);
// ffmpeg's name of the codec a sound encoder writes ("libopus": "opus").
QString soundEncoderCodec(const QString& encoder);
// Lines of text (each ending in a line end) with a last line that seals
// them: "end", the count of the lines before it and the SHA-256 of their
// bytes (UTF-8), in hexadecimal, apart by tabs. A text kept in a file is
// whole and unchanged only when its seal is its lines'.
QString sealedText(const QString& lines);
// The lines of a sealed text without its seal; nothing where the seal is
// missing, is not the last line, or is not that of the lines before it.
std::optional<QString> unsealedText(const QString& text);

// The table measured on Debian 12's ffmpeg 5.1, built in.
const StreamTable& debianStreamTable();

// The table of the ffmpeg in use (main thread): the one measured on it once
// it is in, else Debian's.
const StreamTable& streamTableInUse();
// Makes `table` the one in use; null puts Debian's back.
void useStreamTable(std::shared_ptr<const StreamTable> table);

// The sides an encoder of the table in use takes for pictures of
// `pixelFormat` (ffmpeg's name; empty or "Default": the strictest of the
// encoder's cells, as the format ffmpeg picks is not known): steps of 1
// for an encoder not measured. `reason` tells a side that is not 1 by
// ffmpeg's message.
// An encoder of a few sizes of its own (DNxHD, DV: a cell of steps of 0)
// has `ownSizes`, its reason ffmpeg's refusal of another size, and steps of
// 1: the size it is given must be one of its own.
// The smallest and largest sides (0: not measured) are the narrowest of
// the cells it is made of, each with ffmpeg's refusal past it.
struct SizeRule {
    int widthStep = 1;
    int heightStep = 1;
    bool ownSizes = false;
    QString reason;
    int leastWidth = 0;
    int leastHeight = 0;
    int mostWidth = 0;
    int mostHeight = 0;
    QString leastReason;
    QString mostReason;
    // The cells whose thin pictures are refused (SizeCell::tooThin): a
    // picture any of them refuses so is refused.
    std::vector<SizeCell> thin;
    bool any() const { return widthStep <= 1 && heightStep <= 1 && !ownSizes; }
};
SizeRule encoderSizeRule(const QString& encoder, const QString& pixelFormat);

} // namespace kestrova
