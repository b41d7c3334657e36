// The MPEG transport stream container's audio rules.

#include "rules/audio_steps.h"
#include "rules/rule_controls.h"
#include "rules/rule_lists.h"
#include "rules/rule_sets.h"

namespace kestrova {

namespace {

using namespace ctl;
using T = std::string_view;
using steps::AudioAdvanced;

// Also the list for copied video. Row 1, AC3, is the fixed start for MPEG-2 video.
constexpr T MPEG2Codecs[] = {"PassThru", "AC3", "AAC", "MP3", "MP2", "SMPTE 302M", "OPUS", "PCM_S16BE"};
constexpr T MPEG1Codecs[] = {"PassThru", "AAC", "MP3", "MP2", "SMPTE 302M", "OPUS"};
constexpr T H264Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "MP2", "MP3",
                            "PCM_S16BE", "PCM_S24BE", "PCM_S32BE", "DTS",  "OPUS"};
// Row 2 is MP3 here but AC3 in the H.264 and H.265 lists, so the same codecRow of 2 starts MPEG-4
// video on a different codec.
constexpr T MPEG4Codecs[] = {"PassThru", "AAC", "MP3", "SMPTE 302M", "OPUS", "DTS"};
constexpr T H265Codecs[] = {"PassThru",  "AAC",       "AC3",       "EAC3", "MP2", "MP3",
                            "PCM_S16LE", "PCM_S24BE", "PCM_S32BE", "DTS",  "OPUS"};
constexpr T MonoStereo[] = {"Mono", "Stereo"};

// 48 kHz and 384 kbit/s. Only the copied stream keeps its stored codec;
// the others start on a fixed row, the bitrate box enabled but for H.264.
constexpr steps::AudioOffer fixedRow(RowList codecs, int codecRow, AudioAdvanced advanced = AudioAdvanced::None,
                                     bool enableBitrate = true)
{
    // Designated initializers must follow the order in which AudioOffer declares its members, so a
    // new one has to go in at its proper place. The row numbers are positions in lists kept
    // elsewhere: a change to rows::SampleRates can move what row 4 selects.
    return {.codecs = codecs,
            .codecRow = codecRow,
            .sampleRates = rows::SampleRates,
            .sampleRateRow = 4,
            .bitrateRow = 8,
            .enableBitrate = enableBitrate,
            .keepStoredCodec = false,
            .advanced = advanced};
}
// Written out since fixedRow always sets keepStoredCodec to false, and this offer needs the
// default.
constexpr auto PassThru = steps::audio({.codecs = MPEG2Codecs,
                                        .sampleRates = rows::SampleRates,
                                        .sampleRateRow = 4,
                                        .bitrateRow = 8,
                                        .enableBitrate = true});
constexpr auto MPEG2VIDEO = steps::audio(fixedRow(MPEG2Codecs, 1));
// Written out since fixedRow takes neither another list of sample rates nor channels. Row 4 counts
// in rows::SampleRatesTo48k here. The codec starts on row 2, MP3, and the channels on row 1,
// "Stereo".
constexpr auto MPEG1VIDEO = steps::audio({.codecs = MPEG1Codecs,
                                          .codecRow = 2,
                                          .sampleRates = rows::SampleRatesTo48k,
                                          .sampleRateRow = 4,
                                          .bitrateRow = 8,
                                          .channels = MonoStereo,
                                          .channelRow = 1,
                                          .enableBitrate = true,
                                          .keepStoredCodec = false});
// The last argument, false, leaves the bitrate box off; H.265 below passes the same row and
// advanced choice but keeps it on.
constexpr auto H264 = steps::audio(fixedRow(H264Codecs, 2, AudioAdvanced::LoopOff, false));
constexpr auto MPEG4 = steps::audio(fixedRow(MPEG4Codecs, 2, AudioAdvanced::MotionEstimationEPZS));
constexpr auto H265 = steps::audio(fixedRow(H265Codecs, 2, AudioAdvanced::LoopOff));

// H264RGB shares the H.264 offer, so a change to that offer reaches both.
constexpr CodecBranch AudioBranches[] = {
    {"PassThru", PassThru}, {"MPEG2VIDEO", MPEG2VIDEO}, {"MPEG1VIDEO", MPEG1VIDEO},
    {"H264", H264},         {"H264RGB", H264},          {"MPEG4", MPEG4},
    {"H265", H265},
};

} // namespace

// The video rules are defined in another source file. Only their address is taken here, so the
// order in which the two files are initialized doesn't matter to this line.
const AudioRuleSet MPEGTSAudioRules{"ApplyMPEGTSAudioRules", AudioBranches, &MPEGTSVideoRules, "MPEG2VIDEO"};

} // namespace kestrova
