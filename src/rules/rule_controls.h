/*
 * Pairs each control's name with the window it stands in, as compile-time constants that rule
 * tables and the frames' refill lists name as their targets. The constant and its quoted text are
 * spelt alike; the compiler catches a misspelt constant but not a misspelt text. Being constexpr,
 * they can stand in constexpr tables such as RealMediaVideo.
 */
#pragma once

// The controls of the settings windows that the format rules set, by
// window and by the name the windows give them.

#include "rules/rules_host.h"

namespace kestrova::ctl {

// General settings window.
inline constexpr RuleControl Convert_FileExtension{RuleWindow::Settings, "Convert_FileExtension"};
// AVSVideo has a step for this control, RealMediaVideo has none.
inline constexpr RuleControl VideoFOURCC{RuleWindow::Settings, "VideoFOURCC"};
inline constexpr RuleControl VideoTargetsType{RuleWindow::Settings, "VideoTargetsType"};

// Video settings window.
inline constexpr RuleControl Convert_VideoCodec{RuleWindow::Video, "Convert_VideoCodec"};
inline constexpr RuleControl VideoResolution{RuleWindow::Video, "VideoResolution"};
// The same row number means another rate in another list: row 5 is "9128" in VideoBitrates but
// "7500" in VideoBitrates7500.
inline constexpr RuleControl VideoBitrateManual{RuleWindow::Video, "VideoBitrateManual"};
// Row 2 is "25fps PAL" in DVDFrameRates but "15fps" in FrameRates, so a default row has to be
// chosen anew when its list is changed.
inline constexpr RuleControl VideoFPS{RuleWindow::Video, "VideoFPS"};
inline constexpr RuleControl VideoCRF{RuleWindow::Video, "VideoCRF"};
inline constexpr RuleControl VideoQVideo{RuleWindow::Video, "VideoQVideo"};
// RealMediaVideo selects row 5 by number alone. Its step brings no row list, so the number rests
// on the rows the control already has.
inline constexpr RuleControl VideoBitRatePreset{RuleWindow::Video, "VideoBitRatePreset"};
inline constexpr RuleControl Convert_VideoPixFormat{RuleWindow::Video, "Convert_VideoPixFormat"};
inline constexpr RuleControl Convert_VideoForceCBR{RuleWindow::Video, "Convert_VideoForceCBR"};
// Set by the handlers of the controls above, not by the rules.
inline constexpr RuleControl VideoResolutionX{RuleWindow::Video, "VideoResolutionX"};
inline constexpr RuleControl VideoResolutionY{RuleWindow::Video, "VideoResolutionY"};
inline constexpr RuleControl Convert_ASpectratio{RuleWindow::Video, "Convert_ASpectratio"};
inline constexpr RuleControl VideoBufsize{RuleWindow::Video, "VideoBufsize"};
inline constexpr RuleControl VideoMaxrate{RuleWindow::Video, "VideoMaxrate"};

// Audio settings window.
inline constexpr RuleControl Convert_AudioSync{RuleWindow::Audio, "Convert_AudioSync"};
inline constexpr RuleControl Convert_AudioCodec{RuleWindow::Audio, "Convert_AudioCodec"};
inline constexpr RuleControl Convert_AudioSampleRate{RuleWindow::Audio, "Convert_AudioSampleRate"};
// These rows carry their unit ("128kbit/s"), while the manual video bitrates are bare numbers
// ("7500").
inline constexpr RuleControl Convert_AudioBitrate{RuleWindow::Audio, "Convert_AudioBitrate"};
// Channels and ChannelsToStereo begin with the same three rows, so row 2 is "Stereo" in both;
// higher rows exist in Channels alone.
inline constexpr RuleControl Convert_AudioChannels{RuleWindow::Audio, "Convert_AudioChannels"};

// Advanced settings window.
inline constexpr RuleControl Convert_AdvancedTrellis{RuleWindow::Advanced, "Convert_AdvancedTrellis"};
inline constexpr RuleControl VideoGOPSize{RuleWindow::Advanced, "VideoGOPSize"};
inline constexpr RuleControl Convert_AdvancedGOPAutoSet{RuleWindow::Advanced, "Convert_AdvancedGOPAutoSet"};
inline constexpr RuleControl Convert_AdvancedGOPAutoMultiplier{RuleWindow::Advanced,
                                                               "Convert_AdvancedGOPAutoMultiplier"};
inline constexpr RuleControl VideoRCLookAhead{RuleWindow::Advanced, "VideoRCLookAhead"};
inline constexpr RuleControl VideoMotionEstimation{RuleWindow::Advanced, "VideoMotionEstimation"};
inline constexpr RuleControl VideoBFrames{RuleWindow::Advanced, "VideoBFrames"};
inline constexpr RuleControl VideoMBD{RuleWindow::Advanced, "VideoMBD"};
// Set by a true or false through check(), not by a row number: RealMediaVideo clears this one and
// sets Convert_AdvancedCopyTimestamp.
inline constexpr RuleControl Convert_AdvancedLoop{RuleWindow::Advanced, "Convert_AdvancedLoop"};
inline constexpr RuleControl Convert_AdvancedCopyTimestamp{RuleWindow::Advanced, "Convert_AdvancedCopyTimestamp"};
inline constexpr RuleControl Convert_AdvancedILDCT{RuleWindow::Advanced, "Convert_AdvancedILDCT"};
inline constexpr RuleControl VideoKeyintMin{RuleWindow::Advanced, "VideoKeyintMin"};
inline constexpr RuleControl Convert_AdvancedQcompress{RuleWindow::Advanced, "Convert_AdvancedQcompress"};
inline constexpr RuleControl Convert_AdvancedQDiff{RuleWindow::Advanced, "Convert_AdvancedQDiff"};
inline constexpr RuleControl Convert_GIFLoops{RuleWindow::Advanced, "Convert_GIFLoops"};
inline constexpr RuleControl Convert_H264Bitstream{RuleWindow::Advanced, "Convert_H264Bitstream"};

// The x264 panel of the advanced window.
inline constexpr RuleControl VideoDirectPrediction{RuleWindow::X264Panel, "VideoDirectPrediction"};
// The panel has a RuleWindow value of its own, though it belongs to the advanced window; with
// RuleWindow::Advanced the pair would be a different one.
inline constexpr RuleControl Videox264ForceConstantFPS{RuleWindow::X264Panel, "Videox264ForceConstantFPS"};

// The x265 panel of the advanced window.
inline constexpr RuleControl VideoX265EMRange{RuleWindow::X265Panel, "VideoX265EMRange"};
inline constexpr RuleControl VideoX265ME{RuleWindow::X265Panel, "VideoX265ME"};
inline constexpr RuleControl VideoX265SUBME{RuleWindow::X265Panel, "VideoX265SUBME"};
// Small "x" here, capital "X" in the three names above: keep each as it is spelt.
inline constexpr RuleControl Videox265Preset{RuleWindow::X265Panel, "Videox265Preset"};

} // namespace kestrova::ctl
