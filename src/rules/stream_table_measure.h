#pragma once

// The measurement of a stream table (stream_table.h) on one ffmpeg: a
// tiny clip of each codec a source may hold is made with that ffmpeg's own
// encoders, copied into each container preset as the builder writes a
// copy, and the file decoded back. Every run is bounded; nothing here
// touches the program's state, so a measurement may run on any thread (the
// program runs it beside the main thread; the tests run it in shards).

#include "platform/process_runner.h"
#include "platform/spawn_run.h"
#include "rules/stream_table.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kestrova {

// A container preset as the table measures it.
struct TablePreset {
    QString container;
    QString extension;
    bool audioOnly = false;
    // A broadcast container that takes pictures of the television
    // standards only (GXF): its pictures are measured on clips of PAL's
    // size and rate, as the sources it is written from come.
    bool standardPictures = false;
};

// Every container preset the windows offer: each video container under
// each of its extensions, then each audio-only format's that is not one of
// them already.
std::vector<TablePreset> tablePresets();

// An encoder a source clip is made with, and its options.
struct SourceEncoder {
    QString name;
    QStringList arguments;
};

// The length of the source clips, in seconds (the pictures of the codecs
// of the editing and capture programs: kTableShortClipSeconds), and their
// pictures' rate.
constexpr double kTableClipSeconds = 2.0;
constexpr double kTableShortClipSeconds = 0.4;
constexpr int kTableClipRate = 25;

// A source clip of the measurement: the codec it holds, made by the first
// of `encoders` that this ffmpeg has.
struct TableSource {
    TableStream stream = TableStream::Video;
    QString codec;
    int channels = 0;
    std::vector<SourceEncoder> encoders;
    QString file = QStringLiteral(".mkv"); // the extension of the clip's file
    int rate = 48000;                      // a sound's sample rate
    // A picture of PAL's size and rate (720x576 at 25 fps), for the
    // containers of the television standards; else a small one (320x240).
    bool pal = false;
    // A codec this ffmpeg decodes but has no encoder of (AMR): the clip is
    // copied from these bytes, a file of `rawExtension`'s kind.
    QByteArray rawFile;
    QString rawExtension;
    // The clip's length: the lossless and raw pictures are short, as a
    // whole second of them takes megabytes.
    double seconds = kTableClipSeconds;
};

std::vector<TableSource> tableSources();

// A video encoder the windows write, whose sizes the table measures, and
// the options it needs to code one small picture (its strict mode, its
// fastest settings). The checks read the same encoders' facts from the
// ffmpeg in use (encoder_facts.h); an encoder of a few sizes of its own
// (DNxHD, DV) has no size cell.
struct TableEncoder {
    QString name;
    QStringList arguments;
    // The file its pictures are measured in (an encoder that NUT has no tag
    // for, or whose pictures a container reads back its own way).
    QString file = QStringLiteral(".nut");
    // The formats measured where ffmpeg lists none for the encoder (raw
    // video takes every format; the container decides which it keeps).
    QStringList formats;
    // ffmpeg's encoder, where the cells' name stands for one of its
    // profiles ("dnxhd" for "dnxhr"); empty: the name.
    QString ffmpegEncoder;
    QString coder() const { return ffmpegEncoder.isEmpty() ? name : ffmpegEncoder; }
};

std::vector<TableEncoder> tableEncoders();

// A subtitle source of the measurement: a file holding one subtitle stream
// of `codec` alone, two events in the first two seconds
// (stream_table_subtitles.cpp).
struct TableSubtitleSource {
    QString codec;
    QString file; // the extension of its file: ".mkv", ".idx", ".sup"
};

std::vector<TableSubtitleSource> tableSubtitleSources();

// A sound the windows may write into a container preset, as the table
// measures it: the encoder a codec row goes to, and the layout and rate.
struct TableSound {
    QString encoder; // "libopus"
    QString row;     // the codec row: "OPUS"
    bool libopus = false;
    QString layout; // as ffmpeg names it: "6.1", "16 channels"
    int rate = 48000;
};

// The sounds measured in a preset: each encoder of the codec rows its
// lists offer (beside any video codec), in each layout it takes at its
// rate nearest 48 kHz, and at each lower rate it takes in two channels (one
// for a codec of one).
std::vector<TableSound> tableSounds(const TablePreset& preset);

// The length of a sound cell's clip.
constexpr double kTableSoundSeconds = 1.0;

// The events each subtitle source holds.
constexpr int kTableSubtitleEvents = 2;

class StreamTableMeasure {
public:
    // `workFolder` is kept for the clips and the copies; `timeoutMs`
    // bounds each run.
    StreamTableMeasure(QString ffmpeg, QString workFolder, int timeoutMs = 60000);

    // Makes the clips of the sources this ffmpeg can encode (those of them
    // `wanted` takes, when it is given); the number made.
    int makeSources(const std::function<bool(const TableSource&)>& wanted = {});
    // Makes the clip of one source with the first of its encoders this
    // ffmpeg has (any thread); whether it was made.
    bool makeSource(const TableSource& source) const;
    // The sources made (after makeSources).
    std::vector<TableSource> madeSources() const;
    // Makes the subtitle sources (those `wanted` takes, when it is given;
    // makeSources makes them all); the number made.
    int makeSubtitleSources(const std::function<bool(const TableSubtitleSource&)>& wanted = {});
    // Makes the file of one subtitle source (any thread); whether it was
    // made.
    bool makeSubtitleSource(const TableSubtitleSource& source) const;

    // The subtitle cells of one preset: each subtitle source made, written
    // each way the line may write it there (soft_subtitles.h), beside
    // `base`'s picture (a picture source the preset keeps), alone where it
    // is null.
    std::vector<SubtitleCell> measureSubtitles(const TablePreset& preset, const TableSource* base) const;
    SubtitleCell measureSubtitle(const TablePreset& preset, const TableSubtitleSource& source, const QString& written,
                                 const TableSource* base) const;
    // The picture source a preset's subtitles are measured beside: the
    // first made of those its pictures are measured on (PAL's for a
    // preset of standard pictures) whose copy `cells` keep, as its sounds
    // go beside; null for none.
    const TableSource* subtitleBase(const TablePreset& preset, const std::vector<CopyCell>& cells) const;

    // The sound cells of one preset, beside `base`'s picture (alone where
    // it is null), and one of them.
    std::vector<SoundCell> measureSounds(const TablePreset& preset, const TableSource* base) const;
    SoundCell measureSound(const TablePreset& preset, const TableSound& sound, const TableSource* base) const;

    // The sound cells of `sounds` in one preset, in their order, beside
    // `base`'s picture (alone where it is null): those an ffmpeg like
    // Debian's writes go into a few runs of ffmpeg together.
    std::vector<SoundCell> measureSounds(const TablePreset& preset, const std::vector<TableSound>& sounds,
                                         const TableSource* base) const;

    // The cells of one preset: a copy of each source made.
    std::vector<CopyCell> measurePreset(const TablePreset& preset) const;
    // One cell (a sound beside `base`, a picture source the preset keeps,
    // or alone when it is null).
    CopyCell measureCopy(const TablePreset& preset, const TableSource& source, const TableSource* base) const;
    // The copy cells of `sources` in one preset, in their order, each as
    // measureCopy measures it: those an ffmpeg like Debian's writes are
    // written a few to a run of ffmpeg and read back so; a run that fails
    // (one refusal fails them all) is made again one cell to a run.
    std::vector<CopyCell> measureCopies(const TablePreset& preset, const std::vector<const TableSource*>& sources,
                                        const TableSource* base) const;

    // The size cells of one encoder: one for each chroma subsampling of
    // the formats this ffmpeg says it takes, measured with the first of
    // them; for an encoder that takes no picture of the base size in any of
    // them (a few sizes of its own: DNxHD, DV) one cell of no chroma and
    // steps of 0, its detail ffmpeg's refusal; none for an encoder this
    // ffmpeg does not have.
    std::vector<SizeCell> measureSizes(const TableEncoder& encoder) const;

    // Every preset and encoder, on `threads` threads at once; `progress`
    // (called on the measuring threads) is told each preset or encoder
    // measured, of how many.
    using Progress = std::function<void(int done, int total)>;
    StreamTable measureAll(int threads, const Progress& progress = {}) const;

    // Makes the measurement end early once `flag` is raised: no run starts
    // after it, and what is measured then is not the whole table.
    void stopWhen(const std::atomic<bool>* flag) { m_stop = flag; }
    // The runs the calling thread makes from now on end (killed), and no
    // more start, once `flag` is raised (null: the measurement's own stop
    // alone): the step it runs is then to be run again. The flag is raised
    // with the measurement's own stop by whoever raises that.
    static void stopThisThreadsRunsWhen(const std::atomic<bool>* flag);
    // The priority every run of every measurement in this process starts
    // at: the lowest, beside whatever the user runs. A program that waits
    // on its measurements (the tests) may let them run at its own.
    static void setRunPriority(platform::RunPriority priority);

    // The runs of ffmpeg the measurement has made so far.
    int runs() const { return m_runs.load(); }

    // The clip of a source (made by makeSources or makeSource).
    QString sourceFile(const TableSource& source) const;

private:
    // One cell's file written by ffmpeg, alone or beside others in one run:
    // its inputs, the streams it takes of them (by their place among its
    // own inputs), and the rest of its output's options, its file last.
    struct CellWrite {
        QStringList inputs;
        int inputCount = 0;
        std::vector<std::pair<int, QString>> maps;
        QStringList options;
    };
    CellWrite copyWrite(const TablePreset& preset, const TableSource& source, const TableSource* base,
                        const QString& output) const;
    CellWrite soundWrite(const TablePreset& preset, const TableSound& sound, const TableSource* base,
                         const QString& output) const;
    // How each write of `which` (by its place in `writes`) ended: all in
    // one run where `together` and that run writes them all, else each in
    // its own.
    std::vector<platform::RunResult> writeCells(const std::vector<CellWrite>& writes,
                                                const std::vector<std::size_t>& which, bool together) const;
    // The cells as the read backs of `outputs` tell them (readBack): all
    // in one run where `together` and that run reads them all without an
    // error, else each in its own.
    std::vector<CopyCell> readBacks(std::vector<CopyCell> cells, const QStringList& outputs,
                                    const std::vector<double>& seconds, bool together) const;
    // Whether the encoder codes one picture of width x height in the
    // format and it reads back at that size; `message` gets ffmpeg's error.
    // The picture is scaled from one of `sourceWidth` x `sourceHeight`
    // (ffmpeg's scale makes no picture of 4x16383 of a 256x256 one: a thin
    // picture is scaled from a thin one).
    bool takesSize(const TableEncoder& encoder, const QString& format, int width, int height, QString* message,
                   int sourceWidth = 256, int sourceHeight = 256) const;
    // The smallest and largest sides of a cell of measured steps, each with
    // the other side at `other` (see SizeCell); the edges of `before` (the
    // encoder's cell measured before, or null) are tried first.
    void measureSides(const TableEncoder& encoder, SizeCell& cell, int base, const SizeCell* before) const;
    // The thin pictures refused though both sides are within them (see
    // SizeCell), measured from the base the smallest sides were beside.
    void measureThinSides(const TableEncoder& encoder, SizeCell& cell, int base, const SizeCell* before) const;
    // Stops every run of the measurement still to come (from any thread).
    bool stopped() const;
    // One bounded run of the ffmpeg (a raised stop flag ends it), of
    // `cells` cells' work.
    platform::RunResult run(const QStringList& arguments, int cells = 1) const;
    // The cell as the read back of `output` tells it (judgeReadBack), for
    // a stream `seconds` long.
    CopyCell readBack(CopyCell cell, const QString& output, double seconds) const;
    // Why a write that did not end well was refused, as the table keeps it.
    static QString writeRefusal(const platform::RunResult& write, const QString& output);

    QString m_ffmpeg;
    QString m_folder;
    int m_timeoutMs;
    const std::atomic<bool>* m_stop = nullptr;
    std::vector<TableSource> m_made;
    mutable std::atomic<int> m_runs{0};
    std::vector<TableSubtitleSource> m_subtitlesMade;
    QString subtitleSourceFile(const TableSubtitleSource& source) const;
};

// What the built-in table (Debian's ffmpeg) holds of a cell: whether it
// was written, and kept. The cells it holds written are measured together
// in a few runs of ffmpeg, as an ffmpeg like it writes them all; the rest
// one to a run, as each is refused with its own reason.
enum class CellExpected : std::uint8_t { Refused, Written, Kept };
CellExpected expectedCopy(const TablePreset& preset, const TableSource& source);
CellExpected expectedSound(const TablePreset& preset, const TableSound& sound);

// The most cells written or read back in one run of ffmpeg.
constexpr int kTableCellsARun = 16;

// Hands `measure` the cells (by their place) in the runs of ffmpeg they
// are measured in: those expected written up to kTableCellsARun to a run,
// together, in their order; each of the rest alone.
void inTableRuns(const std::vector<CellExpected>& expected,
                 const std::function<void(const std::vector<std::size_t>& cells, bool together)>& measure);

// What one read back of a copy tells: the outcome of the cell from ffmpeg's
// console text (at "-loglevel level+info") and the frames of its framecrc
// file (pictures read with "-vsync 0"), for a stream of `stream` that was
// `codec`, `seconds` long. The length is what decodes: a picture's count
// at the clip's rate, a sound's samples, never the packets' stamps (AVI's
// stamp E-AC-3 frames as if each were a block). A file that holds a second
// stream of the kind where one was copied, or, for a preset of one bare
// stream (".ac3"), a stream of a codec its name does not say, is not kept.
CopyCell judgeReadBack(CopyCell cell, const QString& console, const QString& frames, double seconds);

// What the read back of a subtitle stream tells: the outcome of the cell
// from ffmpeg's console text (at "-loglevel level+info") and the packets of
// its framecrc file, each an event decoded and written again.
SubtitleCell judgeSubtitleReadBack(SubtitleCell cell, const QString& console, const QString& frames);

// The first error ffmpeg's console text (at a "level+" log level) names, its
// "[muxer @ 0x...]" and level marks taken off; empty when none.
QString firstConsoleError(const QString& console);

// A message of ffmpeg's about a file the measurement wrote (`output`), as
// the table keeps it for the user to read: the cause in words, never the
// file, which is the measurement's own ("Unable to find a suitable output
// format for 'copy-x.mtv'" is "ffmpeg has no writer for .mtv files",
// "x.yuv: Invalid data found when processing input" is "Invalid data found
// when processing input"), and without the numbers of the measurement's
// own streams and outputs, which a copy in the user's line would not share
// ("Could not find tag for codec pcm_s16le, codec not currently supported
// in container").
QString tableDetail(QString message, const QString& output);

} // namespace kestrova
