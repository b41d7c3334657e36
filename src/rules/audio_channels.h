#pragma once

// The channels an item's sound is written with: the channel row picked,
// else what its audio filters leave, else the source's as the codec codes
// them. The builder writes them, the audio window offers the bitrates that
// fit them, and the row shows them.

#include "records/records_fwd.h"

#include <QString>

#include <initializer_list>
#include <span>

namespace kestrova {

// The layouts of the Channel Mapping filter by its layout row: ffmpeg's
// name and, for each channel of the layout in order, the position whose
// source channel it takes (0 front left, 1 front centre, 2 front right,
// 3 middle left, 4 middle centre, 5 middle right, 6 back left, 7 back
// right).
struct ChannelMappingLayout {
    const char* name;
    std::initializer_list<int> positions;
};
std::span<const ChannelMappingLayout> channelMappingLayouts();

// The channel count the item's audio filters leave (the last Channel
// Mapping's layout, an Audio Merge of the source's streams one channel
// each); 0 where they leave the source's.
int audioFilterChannels(const BatchItem& item);

// The channels the sound reaches the channel row with ("5.1", "12
// channels"): what the audio filters leave, else the source's.
QString channelsBeforeTheRow(const BatchItem& item);

// The layout the sound reaches the channel row with, as ffmpeg names it
// ("5.1(side)", "12 channels"): the last Channel Mapping's, an Audio
// Merge's count of channels, else the source's.
QString layoutBeforeTheRow(const BatchItem& item);

// The codec the record's sound is written in, as the codec limits
// (rules/audio_codec_limits.h) name it: 16-bit PCM in a DVD's VOB is DVD
// audio ("PCM_DVD", of its own counts and layouts); the record's codec
// elsewhere.
QString writtenAudioCodec(const AudioObject& record, const BatchItem& item);

// The channel count the line writes for the audio record: its channel
// row's, else the channels before the row (what the audio filters leave,
// else the source's; beside an outside file or in a source of several
// sound streams, those of the record's own stream) as the codec codes them (a codec of a few counts at the most it
// takes below); -1 when they are not
// known. `filtered`: the channels the sound's filters leave, as the line's
// graph tells them (0: as the item's records tell them).
int writtenAudioChannels(const AudioObject& record, const BatchItem& item, bool libopus, int filtered = 0);

// The layout the record's stream holds, as ffmpeg reads it back ("5.1",
// "5.1(side)", "7.1(wide)"): the layout that reaches the encoder (the one
// before the row at the count it has, else ffmpeg's of the count written,
// or the codec's own of it for channels without a layout taken in order),
// as the codec writes it (rules/audio_codec_limits.h). *named is set true
// where the line must name it for the encoder. Empty where the stream
// holds no named layout. `filtered`: the layout the sound's filters leave,
// as the line's graph tells it (empty: as the item's records tell it).
QString writtenAudioLayout(const AudioObject& record, const BatchItem& item, bool libopus, bool* named = nullptr,
                           const QString& filtered = QString());

// The layout the line names for the encoder of the record's sound
// ("-ch_layout"), as the encoder takes it (rules/audio_codec_limits.h):
// the one it writes, wherever that has more than two channels or
// writtenAudioLayout sets *named. A surround sound is named even where the
// source's file states the same layout: a source that states none (a
// camera's six-channel AAC, which ffmpeg shows as the 5.1 it guesses)
// reaches the encoder as bare channels, which AAC refuses and others write
// in a layout of their own choosing, and so does a count written alone (an
// AC-3 "4.0" would be quad(side)). Empty where the line names none (channels
// put in order by the line's channel map name their layout there).
QString namedAudioLayout(const AudioObject& record, const BatchItem& item, bool libopus,
                         const QString& filtered = QString());

// The sample rate (Hz) the line writes for the audio record: its rate
// row's, else the source's as the codec takes it; 0 when not known.
int writtenAudioRate(const AudioObject& record, const BatchItem& item, bool libopus);

// The source's channels carry no layout ffmpeg can mix them by (a plain
// multitrack WAV, PCM in Matroska: "12 channels"; ffmpeg names a layout
// for up to eight): a line that writes fewer of them takes the first ones
// in order.
bool sourceChannelsWithoutLayout(const BatchItem& item);

// The filter that takes the first `channels` of such a source in order,
// with `layout` (ffmpeg's layout of that count where it is empty):
// "channelmap=map=0|1:channel_layout=stereo".
QString firstChannelsFilter(int channels, const QString& layout = QString());

} // namespace kestrova
