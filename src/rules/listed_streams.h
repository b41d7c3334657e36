#pragma once

// The streams of ffmpeg's listing of a file (its "Stream #0:1(eng): Audio:
// aac (LC), 48000 Hz, stereo, fltp" lines) read into the typed facts of
// the file (records/source_facts.h): each stream's kind, number, codec,
// rates, channels, layout and bits. The import reads a source's once, the
// audio settings an outside sound file's as it is added.

#include "records/source_facts.h"

#include <QString>
#include <QStringList>

namespace kestrova {

// The streams of the listing's lines (in any order), in the order the file
// numbers them, each once; a line that names no stream gives none. Its
// Duration line, where it holds one, gives where the file's clock starts.
// No packet was read.
SourceFacts sourceFactsOfListing(const QStringList& streamLines);
// The same of a listing kept as one text, "\r\n" after each line.
SourceFacts sourceFactsOfListing(const QString& listing);

} // namespace kestrova
