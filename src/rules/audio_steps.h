#pragma once

// The one shape of every audio step list: the sync row, for some video
// codecs an advanced setting the audio rules also make, the codec list with
// its row (the stream's stored codec kept where the list offers it), then
// the sample rates, the bitrates (enabled again for some) and the channels.

#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_steps.h"

namespace kestrova::steps {

// The advanced setting made between the sync and the codec list.
enum class AudioAdvanced : std::uint8_t { None, LoopOff, MotionEstimationEPZS };

// What a container's audio rules offer beside one video codec (or an
// audio-only format). The rows are selected as given.
struct AudioOffer {
    RowList codecs;
    int codecRow = 1;
    RowList sampleRates;
    int sampleRateRow = 0;
    RowList bitrates = rows::AudioBitrates;
    int bitrateRow = 0;
    RowList channels = rows::Channels;
    int channelRow = 0;
    bool enableBitrate = false;
    // The codec row a stream's stored codec takes; else the codec row as
    // given (the audio-only formats, the MPEG TS video codecs).
    bool keepStoredCodec = true;
    AudioAdvanced advanced = AudioAdvanced::None;
};

constexpr StepList<7> audio(const AudioOffer& offer)
{
    using namespace ctl;
    StepList<7> s;
    s.add(select(Convert_AudioSync, 1));
    if (offer.advanced == AudioAdvanced::LoopOff)
        s.add(check(Convert_AdvancedLoop, false));
    if (offer.advanced == AudioAdvanced::MotionEstimationEPZS)
        s.add(select(VideoMotionEstimation, 0));
    s.add(offer.keepStoredCodec ? storedCodec(Convert_AudioCodec, offer.codecs, offer.codecRow)
                                : fill(Convert_AudioCodec, offer.codecs, offer.codecRow));
    s.add(fill(Convert_AudioSampleRate, offer.sampleRates, offer.sampleRateRow));
    s.add(fill(Convert_AudioBitrate, offer.bitrates, offer.bitrateRow));
    if (offer.enableBitrate)
        s.add(enable(Convert_AudioBitrate, true));
    s.add(fill(Convert_AudioChannels, offer.channels, offer.channelRow));
    return s;
}

} // namespace kestrova::steps
