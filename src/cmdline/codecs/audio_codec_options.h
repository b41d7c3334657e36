#pragma once

#include "cmdline/common/command_line_build.h"
#include "records/records_fwd.h"

namespace kestrova {

// The audio piece of the build's item: for every audio record its encoder,
// bitrate, sample rate, channels and stream tags, then the strict flag, the
// audio sync and the normalisation marker; " -an" for an output without
// audio. Appends external audio files to ExtraInputsPiece and records saved
// separately to SeparateAudioOutputsPiece; writes StatusAudioText.
//
// Streams of the main output are addressed with audio stream specifiers
// (" -c:a:N", " -b:a:N", " -ar:a:N", " -ac:a:N", N counting the main
// output's audio streams), so that each record's options reach its own
// stream whatever other streams the output has.
QString BuildAudioCodecOptions(CommandLineBuild& build);

// The bitrate in kbit/s of the source's audio stream streamIndex as a number
// text ("128"), "0" when its line states none, empty when there is no line.
QString GetSourceAudioStreamBitrate(const BatchItem& item, qint64 streamIndex);

// What the per-record option steps share while one audio record is built.
struct AudioRecordContext {
    BatchItem& item;
    AudioObject& record;
    qint64 recordIndex;        // position in EncodeAudioStreamsObjects
    QString encoderName;       // the encoder text, "copy" for a stream copy
    bool single;               // the item has exactly one audio record: plain forms
    qint64 mainIndex;          // audio stream number in the main output
    qint64 defaultStreamIndex; // the record marked default, -1 for none
    QString& piece;            // the record's options
    QString& status;           // the item's audio status lines
    bool& needsStrict;         // " -strict -2" after all records
};

// An option of the record's own stream: the plain form for the only record
// and for a record saved to a file of its own (its stream is the only one
// there), otherwise the indexed prefix, the record's number among the main
// output's audio streams and a blank (" -c:a:" gives " -c:a:1 ").
QString audioStreamOption(const AudioRecordContext& context, const char* plain, const char* indexedPrefix);

// The stream specifier of the record's own stream, by the same rule: "a"
// for the only record and for one saved to a file of its own, "a:N"
// otherwise. Every option of the record is written with it.
QString recordStreamSpecifier(const AudioRecordContext& context);

// Language, title, disposition and, for a copy, the bitstream filter of one
// record. Built by the stream-tag step of the audio options.
void appendAudioStreamTags(AudioRecordContext& context);

// The encoder profiles and tuning of one record from the advanced options,
// each only for the encoders that have it. CommandLineBuildError for a
// profile row that the record's encoder does not write.
void appendAudioEncoderTuning(AudioRecordContext& context);

// Refuses the build for a row of an audio field of the advanced settings
// (CommandLineBuildError naming the field, the reason and the record).
[[noreturn]] void refuseAudioRow(const AudioRecordContext& context, const QString& field, const QString& reason);

} // namespace kestrova
