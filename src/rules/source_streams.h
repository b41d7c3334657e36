#pragma once

// The streams of an item's source, and of an audio record's outside sound
// file, read from their typed facts (records/source_facts.h): those the
// import (or the audio settings, as the file was added) read, else those
// the stored listing gives. One reader for each kind of stream: the line's
// maps, the subtitle and channel choices and the plan take a stream's
// number, codec and layout from here, never from the listing's text.

#include "records/records_fwd.h"
#include "records/source_facts.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace kestrova {

// The facts of `item`'s source: those its import read, else those its
// listing gives (VideoStreams, AudioStreams, SubtitlesStreams, DataStreams,
// OtherStreams), its picture at the item's rate.
std::shared_ptr<const SourceFacts> sourceFactsOf(const BatchItem& item);

// The facts of an audio record's outside sound file: those read as the
// file was added, else those its listing gives (ExternalaudioStreams).
std::shared_ptr<const SourceFacts> externalFactsOf(const AudioObject& record);

// The stream of `kind` that the facts number `number`, counting that
// kind's streams from 0 in the order the file numbers them; none beyond
// them.
std::optional<SourceStream> streamOfKind(const SourceFacts& facts, SourceStream::Kind kind, qint64 number);

// The item's source's first picture stream; none where it has none.
std::optional<SourceStream> ownPicture(const BatchItem& item);
// The item's source's sound streams, counted from 0 (an audio record's
// streamID); none beyond them.
std::optional<SourceStream> ownSound(const BatchItem& item, qint64 number);
// How many sound streams the item's source has.
qsizetype ownSoundCount(const BatchItem& item);
// The item's source's subtitle streams, counted from 0 (a soft record's
// StreamCopy less one, a burnt one's StreamHardBurnStreamID); none beyond
// them.
std::optional<SourceStream> ownSubtitle(const BatchItem& item, qint64 number);

// The record's stream of its outside sound file; none where it has no
// such file or the file has no sound of that number.
std::optional<SourceStream> outsideSound(const AudioObject& record);

// The record's stream of the file it comes from: its outside sound file's,
// else the item's source's; none where that file has no sound of that
// number.
std::optional<SourceStream> recordSourceSound(const BatchItem& item, const AudioObject& record);

} // namespace kestrova
