#pragma once

// Where a trim of a transport or program stream is decoded from, and where
// a copy of a trimmed picture starts: the key frame before its span, found
// by the check's decoder reading the source's packets (kestrova-decode
// --key-frame-before, decoder/key_frames.h) as the item starts or its row
// is painted, on a process of its own, never on the main thread, bounded
// in time. What it found is kept for the source's file as it was then (its
// size and its time of change, looked at beside the window) and the span's
// start, so that each line built afterwards seeks to that key frame
// (cmdline/common/trimmed_span.h).

#include "records/records_fwd.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrova {

// A key frame of the source, in seconds on its time line from its start
// time: where ffmpeg's seek before the input lands on it, and where its
// picture is shown.
struct KeyFrameSeek {
    double decodedAt = 0;
    double shownAt = 0;
    // The file's start time, which its time line counts from: where a line
    // that keeps the source's timestamps (-copyts) has its 0.
    double fileStart = 0;
    // Where a copy of the picture trimmed to end at the span's end ends,
    // where the lookup asked (copiedTrimEnd in trimmed_span.h): the
    // decoding time its length runs to, so that every picture up to its
    // last is copied, and when that last picture is shown (past the span's
    // end where pictures are coded out of their order).
    std::optional<double> copyCutAt;
    std::optional<double> copyLastShown;
};

// Longest time a lookup may take before it is stopped; the line then takes
// its lead on a guess.
inline constexpr int kKeyFrameLookupLimitMs = 60000;

// A source's file as a look at it found it: its size and its time of
// change. What a lookup finds is kept for the file as it was then.
struct SourceIdentity {
    qint64 size = -1;
    qint64 changedMs = 0;
};
// The look, on any thread but the window's (the source's folder may not
// answer): nullopt where no file is there.
std::optional<SourceIdentity> lookAtSource(const QString& path);
// What such a look found, noted on the main thread (a start's first look,
// a lookup as it begins): the finds are read for the file as it was then,
// and the main thread never looks at the source itself.
void noteSourceAsLooked(const QString& path, const std::optional<SourceIdentity>& identity);

// What was found for the item's source and a span starting at `spanStart`
// (and the end of its copy, where the item copies a trimmed picture):
// nullopt when nothing was looked up for the file as the last look found
// it; a found nullopt where the lookup found no key frame or could not read
// the file.
std::optional<std::optional<KeyFrameSeek>> knownKeyFrameBefore(const BatchItem& item, double spanStart);

// Where the item's copy of a trimmed picture ends (copiedTrimEnd), where
// its source's packets were read for it: the finding, holding copyCutAt
// and copyLastShown; nullopt otherwise.
std::optional<KeyFrameSeek> knownCopyEnd(const BatchItem& item);

// Whether the item's start waits for a lookup: it trims a source whose
// seek lands on any packet, nothing is known for its span, and the last
// look did not find the source missing.
bool keyFrameLookupWanted(const BatchItem& item);

// Starts the lookup for the item's span: the source looked at beside the
// window, then its packets read; `done` runs on a later turn of the event
// loop once its answer is kept (or the lookup failed, which is kept as
// well), unless the item's lookup is already running (false, and `done` is
// dropped).
bool lookUpKeyFrame(const BatchItemPtr& item, std::function<void()> done);
// Has `done` run once the item's running lookup is answered, on a later
// turn of the event loop, beside what that lookup's own caller asked for
// (a start while the row's lookup runs); false, and `done` dropped, where
// none runs for the item.
bool waitForKeyFrameLookup(const BatchItemPtr& item, std::function<void()> done);
// Starts the lookup the row of a copy of a trimmed picture wants for its
// note of where the copy starts (copiedTrimStart in trimmed_span.h), on a
// later turn of the event loop, where nothing is known for its span and
// none runs; the row is repainted once it is answered. A paint asks for it.
void lookUpCopyStartSoon(const BatchItemPtr& item);
// A lookup runs for the item; any runs.
bool keyFrameLookupRunning(const BatchItemPtr& item);
bool anyKeyFrameLookupRunning();

// Forgets everything kept (the program's state reset also ends every
// lookup unanswered).
void forgetKeyFrames();

// The decoder's answer line read; nullopt for an answer without a key
// frame, one that cannot be read, or a file that did not open.
std::optional<KeyFrameSeek> keyFrameOfAnswer(const QString& answer);

} // namespace kestrova
