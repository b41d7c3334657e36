#pragma once

// The entry functions of the fuzz targets: one per reader of outside input.
// Each takes the raw bytes of one input and runs the reader (and what uses
// its result) the way the program does; it must never crash, hang or hit
// undefined behaviour, and it aborts where a rule of the reader is broken.
// The libFuzzer targets in fuzz/targets call them, and the test suite
// replays the seed and regression corpora through them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrova::fuzz {

// The settings file: read and written again; once the program has
// written it, reading and writing it must give the same bytes.
void settingsFile(const QByteArray& input);

// A preset file from elsewhere (its own options accepted) applied to an
// item, the preset text written from that item, and the item's ffmpeg line
// built, which must split and keep the output in the destination folder.
void presetFile(const QByteArray& input);

// ffmpeg's input report: the facts of a file, a new item made from them and
// the per-line parsers.
void probeOutput(const QByteArray& input);

// MediaInfo's report: the facts, the colour facts and a new item from them.
void mediaInfoReport(const QByteArray& input);

// ffmpeg's console output during an encode, in chunks cut at NUL bytes:
// the status lines go through the one-pass and multi-pass progress readers
// and the pass timer, and progress must stay within 0-100 %; the whole of
// it, line by line, through the check's reading of the encode's report,
// whose error counts never fall below zero.
void progressOutput(const QByteArray& input);

// The analysis passes' output (black frames, loudness, crop detection,
// volume); its first lines are the source's resolution, aspect and frame
// rate, which the crop filter and the pass arguments take.
void analysisOutput(const QByteArray& input);

// Command texts: NUL-separated values must come back from quoteArg and
// joinCommandLine through splitCommandLine, and any text must split into
// arguments that join and split to themselves.
void commandText(const QByteArray& input);

// The watch-folder data files ("watchFolders.dat", "watchData.dat"): what
// a reader makes of the bytes, written and read again, must come back as
// the same rows.
void watchFolderFiles(const QByteArray& input);

// A chapter metadata file: the chapters read from it, written and read
// again, must come back as the same chapters.
void chapterFile(const QByteArray& input);

// The update check's reply: its first line is the status code, the rest the
// body; the version read from it compares without overflow.
void updateReply(const QByteArray& input);

// The list of checksums of the presets the program saved: read as it
// stands, then a preset recorded in it must be known afterwards.
void savedPresetList(const QByteArray& input);

// A preset's filter records through the filter-graph builder: the filters
// of the item's graphs are only those its records (or the line without any
// filter) bring.
void presetFilters(const QByteArray& input);

// A file the check's decoder reads as an animated WebP picture (its RIFF
// chunks, each frame handed to FFmpeg's decoder): it sizes nothing beyond
// what the file holds, and counts no more pictures than its frame chunks.
void animatedWebp(const QByteArray& input);

// The requests of the check to its decoder, NUL-separated: each one read
// must be read the same from the request the program writes for it.
void decoderRequests(const QByteArray& input);

// One entry by its target's name ("settings_file", "preset_file", ...);
// nullptr for an unknown name.
using Entry = void (*)(const QByteArray&);
Entry entryNamed(const QString& name);
QStringList entryNames();

// Sets up what the entries need once per process: a private home folder
// and per-user folder, the standard paths' test mode. The fuzz targets call
// it before the application object exists; the tests have their own.
void preparePrivateHome();

} // namespace kestrova::fuzz
