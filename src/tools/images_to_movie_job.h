#pragma once

// The images-to-movie job: a numbered image sequence (the first and last
// image are batch items 0 and 1) encoded into a movie with the first item's
// settings. It runs as a job of the first item, queued by the window's
// start like every job.

#include "cmdline/common/build_request.h"
#include "cmdline/encode_starter.h"
#include "engine/ffmpeg_engine.h"
#include "engine/main_engine.h"

#include <QString>

#include <functional>

namespace kestrova {

namespace itm {

// What the sequence's two file names give.
struct Sequence {
    QString start;        // number of the first image ("1")
    QString end;          // number of the last image ("10")
    int counterWidth = 0; // digits the numbers are padded to (1: not padded)
    QString pattern;      // the input pattern, unquoted: "<folder>/frame-%05d.png"
    QString stem;         // the pattern before its counter format ("<folder>/frame-")
    QString extension;    // the pattern after it (".png")

    // The pattern with another counter format ("%03d").
    QString patternWith(const QString& counterFormat) const { return stem + counterFormat + extension; }
};
// From the first and last image; the extension keeps its letter case (the
// files are found by it), and a "%" of the folder or the name is written
// "%%" for the image reader. The numbers are padded to the first image's
// digits when it has a leading zero or as many digits as the last one;
// otherwise (img1 ... img20) they are not padded.
Sequence readSequence(const File& first, const File& last);
// The file an image reader's input pattern (a counter format such as
// "%05d", "%%" for a "%") names for `number`; empty where it has no
// counter format.
QString imageFileFor(const QString& pattern, qint64 number);
// The numbers from `start` to `end` that name no image between the first
// and the last image there: ffmpeg's image reader finds the first image
// from the start number on and stops at the first missing number after
// it. At most the first `limit` are given.
QList<qint64> missingImages(const QString& pattern, qint64 start, qint64 end, int limit = 20);
// What a start over a sequence with those numbers missing is told: which
// numbers, and what the movie would hold, from its `first` image.
QString missingImagesText(const QList<qint64>& missing, qint64 first, qint64 end);
// The frame count of a chunk ("frame=  12 fps=..."), -1 when none.
qint64 frameCount(const QString& chunk);
// The proposed movie name: the source name up to its last ".", then "-movie".
QString suggestedSaveName(const QString& sourceName);

} // namespace itm

class ImagesToMovieFFmpegEngine : public FFmpegEngine {
    Q_OBJECT
public:
    using FFmpegEngine::FFmpegEngine;

protected:
    void imageSequenceCode() override;
};

class ImagesToMovieMainEngine : public MainEngine {
    Q_OBJECT
public:
    using MainEngine::MainEngine;

signals:
    void progress(qint64 maximum, double value);
    // The job is over; `failed` after an ffmpeg error.
    void jobEnded(bool failed);

protected:
    void timerActionImagesToMovie() override;
};

// Starts the images-to-movie job on the first item with the image
// sequence window's settings: its line (the editor shown when the preferences ask), then
// the job, with the movie's settings as `lend` gives them (empty: the
// first item's own). `answered` is told the outcome once, on a later turn
// (within the call when nothing starts): Cancelled when the user quit the
// editor or the start was stopped; Refused (told) when the line cannot be
// made.
// A gap in the numbers is told before the start (the movie would end at
// it): what a look at the images found, "" where none is missing (or the
// movie loops one image), else what the start is refused with.
void startImagesToMovie(const StartRequest& first, const ImagesToMovieSettings& settings, const QString& imagesRefusal,
                        const std::function<void(StartOutcome)>& answered, SettingsLend lend = {});

// Looks for a gap in the images the movie reads, beside the window, which
// never waits for it: `then` gets the start's refusal ("" for none) on
// `context`'s thread, a word that their folder does not answer where the
// look has not answered within its bound (a later answer is dropped).
void lookAtMovieImages(QObject* context, const ImagesToMovieSettings& settings,
                       const std::function<void(const QString& imagesRefusal)>& then);

} // namespace kestrova
