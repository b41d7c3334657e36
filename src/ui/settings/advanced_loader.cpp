// LoadAdvancedSettings: fills the advanced settings window and its three
// panels from an item's advanced record, one step after the other. The
// order is behaviour: some controls' handlers act on others while the
// window is filled (the GOP switch enables the GOP fields, the time code
// type writes a start value, the DASH switch sets the GOP page, colours
// from the source replace the loaded colour rows), so a control loads after
// the ones whose handlers would change it.

#include "ui/settings/settings_loaders.h"

#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "ui/settings/advanced_loader.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "ui/settings/window_advanced_settings.h"

namespace kestrova {

namespace {

using Place = WindowAdvancedSettings::Place;

struct LoadStep {
    Place place;
    const char* control;
    // A combo box whose stored text is empty gets this text, in the record
    // too, before it is shown.
    const char* emptyText = nullptr;
    // A radio button that is selected whatever the record holds.
    bool select = false;
};

constexpr Place W = Place::Window;
constexpr Place P264 = Place::X264Panel;
constexpr Place P265 = Place::X265Panel;
constexpr Place PAV1 = Place::AV1Panel;

// clang-format off
const LoadStep kSteps[] = {
    // general, quantizer, MPEG and GOP switches, two x264 controls (steps 1 to 45)
    {W, "Convert_AdvancedCoderType"}, {W, "Convert_AdvancedTrellis"}, {W, "Convert_AdvancedPsyTrellis"},
    {W, "Convert_AdvancedFieldDominance"}, {W, "Convert_AdvancedDCTalgorithm"}, {W, "Convert_AdvancedILDCT"},
    {W, "Convert_AdvancedThreadType"}, {W, "Convert_AdvancedThreadSlides"}, {W, "Convert_AdvancedScaler"},
    {W, "Convert_AdvancedScalerDither"}, {W, "Convert_AdvancedQmin"}, {W, "Convert_AdvancedQmax"},
    {W, "Convert_AdvancedKeepQuantizerBetween"}, {W, "Convert_AdvancedQConstant"}, {W, "Convert_AdvancedQcompress"},
    {W, "Convert_AdvancedQBlur"}, {W, "Convert_AdvancedQDiff"}, {P264, "Convert_Advancedchromaoffset"},
    {W, "Convert_AdvancedNonLinearQuantizer"}, {W, "Convert_AdvancedNAQ"}, {W, "Convert_AdvancedLightMotionBlur"},
    {W, "Convert_AdvancedLoop"}, {W, "Convert_AdvancedGlobalMotionCompensation"},
    {W, "Convert_AdvancedAllowSpeedTricks"}, {W, "Convert_Advancedskipbitstream"},
    {W, "Convert_AdvancedPlaceGlobalHeaders"}, {W, "Convert_Advancedglobalheader"}, {W, "Convert_AdvancedAlwaysTryMB"},
    {W, "Convert_AdvancedUseMPEGQuantizer"}, {W, "Convert_AdvancedRateCBP"}, {W, "Convert_AdvancedRateQP"},
    {W, "Convert_AdvancedOptimalMB"}, {W, "Convert_AdvancedPelMotion"}, {P264, "Convert_AdvancedMacroblockTree"},
    {W, "Convert_Advanced4Vector"}, {W, "Convert_AdvancedIntraCoding"}, {W, "Convert_AdvancedDataPart"},
    {W, "Convert_AdvancedAltscantable"}, {W, "Convert_AdvancedInterlacedMotion"}, {W, "Convert_AdvancedScanoffset"},
    {W, "Convert_AdvancedIntraVLC"}, {W, "Convert_AdvancedBitExact"}, {W, "Convert_AdvancedUnlVector"},
    {W, "Convert_AdvancedClosedGOP"}, {W, "Convert_AdvancedEnforceGOP"},
    // the automatic GOP switch before the multiplier and the GOP length
    {W, "Convert_AdvancedGOPAutoSet"}, {W, "Convert_AdvancedGOPAutoMultiplier"},
    // GOP, timing, motion, generic and the x264 panel (steps 46 to 104)
    {W, "VideoGOPSize"}, {W, "VideoKeyintMin"}, {W, "VideoRCLookAhead"},
    {W, "Convert_AdvancedAvoidnegativetimestamps"}, {W, "Convert_AdvancedCopynonkeyframes"},
    {W, "Convert_AdvancedCopyTimestamp"}, {W, "Convert_AdvancedStartAtZero"}, {W, "Convert_AdvancedWriteTimeCode"},
    {W, "Convert_AdvancedCopyTimeCode"}, {W, "Convert_AdvancedWriteGOPTimeCode"},
    // the time code type writes a start value, which the stored one replaces
    {W, "VideoTimecodeType"}, {W, "VideoTimeCodeStart"},
    {W, "VideoCopyTimeBase"}, {W, "VideoMotionEstimation"}, {W, "VideoCMP"}, {W, "VideoSubCMP"}, {W, "VideoPreCMP"},
    {W, "VideoMotionQuality"}, {W, "VideoMERange"}, {W, "VideoMBcmp"}, {W, "VideoILDCTcmp"},
    {W, "VideoPredictionMethode"}, {P264, "VideoDirectPrediction"}, {W, "VideoPIQFactor"}, {W, "VideoBFrames"},
    {W, "VideoPIQOffset"}, {W, "VideoStrategy"}, {W, "VideoRefs"}, {W, "VideoSCThresholdSlider"},
    {W, "VideoPsyStrength"}, {W, "VideoMBD"},
    {P264, "Videox264Profile"}, {P264, "Videox264Preset"}, {P264, "Videox264Tune"}, {P264, "Videox264Level"},
    {P264, "Videox264WeightedP"}, {P264, "Videox264Partitions"}, {P264, "Videox264AQMode"},
    {P264, "Videox264AQStrengthSlider"}, {P264, "Videox264DeblockAlpha"}, {P264, "Videox264DeblockBeta"},
    {P264, "Videox264PyramidBframes"}, {P264, "Videox264Nalhrd"}, {P264, "Videox264ForceBluray"},
    {P264, "Videox264ForceInterlaced"}, {P264, "Videox264ForceNoInterlaced"}, {P264, "Videox264FakeInterlaced"},
    {P264, "Videox264FastFirstPass"}, {P264, "Videox264PsyVisOptimazation"}, {P264, "Videox264IntraRefresh"},
    {P264, "Videox264SSim"}, {P264, "Videox264WeightedBframes"}, {P264, "Videox264HighTransform"},
    {P264, "Videox264MixedRefs"}, {P264, "Videox264FastPskip"}, {P264, "Videox264AcessUnitDelimiters"},
    {P264, "Videox264ForceConstantFPS"}, {P264, "Videox264DeadzoneInter"}, {P264, "Videox264DeadzoneIntra"},
    {P264, "Videox264nodctdecimate"}, {P264, "Videox264A53CC"},
    // the x265 panel (steps 105 to 176)
    {P265, "Videox265Preset"}, {P265, "Videox265Tune"}, {P265, "Videox265CUSize"}, {P265, "Videox265MinCUSize"},
    {P265, "Videox265intradepth"}, {P265, "Videox265interdepth"}, {P265, "VideoX265ME"}, {P265, "VideoX265EMRange"},
    {P265, "VideoX265SUBME"}, {P265, "VideoX265maxmerge"}, {P265, "VideoX265maxref"}, {P265, "VideoX265rdpenalty"},
    {P265, "VideoX265bpyramid"}, {P265, "VideoX265pmode"}, {P265, "VideoX265earlyskip"},
    {P265, "VideoX265WaveFrontParallel"}, {P265, "VideoX265MotionPartitions"},
    {P265, "VideoX265AsymmetricMotionPartitions"}, {P265, "VideoX265noweightp"}, {P265, "VideoX265noweightb"},
    {P265, "VideoX265tskip"}, {P265, "VideoX265tskipfast"}, {P265, "VideoX265noconstrainedintra"},
    {P265, "VideoX265nostrongintrasmoothing"}, {P265, "VideoX265fastintra"}, {P265, "VideoX265bintra"},
    {P265, "VideoX265culossless"}, {P265, "VideoX265aqmode"}, {P265, "Videox265Level"}, {P265, "VideoX265psnr"},
    {P265, "Videox265badapt"}, {P265, "VideoX265Interlaced"}, {P265, "Videox265Profile"}, {P265, "VideoX265RDO"},
    {P265, "VideoX265rdrefine"}, {P265, "VideoX265NRIntra"}, {P265, "VideoX265MaxTUSize"},
    {P265, "VideoX265NoTemporalMVP"}, {P265, "VideoX265LimitRefs"}, {P265, "VideoX265AQStrength"},
    {P265, "VideoX265CUTree"}, {P265, "VideoX265PSYRD"}, {P265, "Videox265DeblocktC"},
    {P265, "Videox265DeblockBeta"}, {P265, "VideoX265NoSignhide"}, {P265, "VideoX265NoSao"},
    {P265, "VideoX265SaoNonDeblock"}, {P265, "Videox265RDOQLevel"}, {P265, "VideoX265uhdbd"},
    {P265, "VideoX265nohightier"},
    // the mastering display switch before its fields, the light level one before its two
    {P265, "VideoX265MasterDisplay"}, {P265, "VideoX265ForceHDR"}, {P265, "VideoX265LumaHDR"},
    {P265, "VideoX265SEILimitsFrames"}, {P265, "VideoX265MasterRX"}, {P265, "VideoX265MasterRY"},
    {P265, "VideoX265MasterGX"}, {P265, "VideoX265MasterGY"}, {P265, "VideoX265MasterBX"},
    {P265, "VideoX265MasterBY"}, {P265, "VideoX265MasterWPX"}, {P265, "VideoX265MasterWPY"},
    {P265, "VideoX265MasterLMax"}, {P265, "VideoX265MasterLMin"}, {P265, "VideoX265MaxCLL"},
    {P265, "VideoX265MaxCLLValue"}, {P265, "VideoX265MaxFALLvalue"}, {P265, "VideoX265repeatheaders"},
    {P265, "VideoX265Lossless"}, {P265, "VideoX265DolbyVisionProfile"}, {P265, "VideoX265dhdr10InfoFile"},
    {P265, "VideoX265atcsei"},
    // ProRes, DNxHD, MPEG-TS, WebM, decoding, colour and audio (steps 177 to 247);
    // the ProRes encoder before the profile, which may move it
    {W, "VideoProresEncoder"}, {W, "VideoProresProfile"}, {W, "VideoProresQuantizer"}, {W, "VideoProresSlice"},
    {W, "VideoProresBitsMacro"}, {W, "VideoProressAlphaBits"}, {W, "VideoProresVendor"},
    {W, "VideoDNXHDNitrisCompatibility"}, {W, "VideoDNXHDopatom"}, {W, "VideoMpegTSm2tsMode"},
    {W, "VideoMpegTSPMTStart"}, {W, "VideoMpegTSStart_pid"}, {W, "VideoMpegTSPayloadSize"},
    {W, "VideoMpegTSResendHeaders"}, {W, "Videompegtsmuxrate"}, {W, "VideoMpegTSReemitPATPMT"},
    {W, "VideoMpegTSLATM"}, {W, "VideoMpegTSDontoffset"}, {W, "VideoVP8Quality"}, {W, "VideoVP8Profile"},
    {W, "VideoVP8DeadLine"}, {W, "VideoVP8NoiseSensitivity"}, {W, "VideoVP8strengthSlider"},
    {W, "VideoVP8LagFramesSlider"}, {W, "VideoVP8maxintrarate"}, {W, "VideoVP8ALTREFNRMaxFrames"},
    {W, "VideoVP8ARNR"}, {W, "VideoVP8Errorresilience2"}, {W, "VideoVP8autoaltref"}, {W, "VideoVP8UseALTREF"},
    {W, "VideoVP8Resilience"}, {W, "VideoVP8CPUUsed"}, {W, "VideoVP8Undershoot"}, {W, "VideoVP8Overshoot"},
    {W, "VideoVP8AlphaMode"}, {W, "VideoDecodeErrorConcealment"}, {W, "VideoDecodeErrorDetectionAgressivity"},
    {W, "VideoDecodeSkipLoopFilter"}, {W, "VideoDecodeIDCTFilter"}, {W, "VideoDecodeFrameFilter"},
    {W, "VideoDecodeRequestAudioChannels"}, {W, "VideoDecodeGenPTS"}, {W, "VideoDecodeIgnoreDTS"},
    {W, "VideoDecodeIgnidx"}, {W, "VideoDecodeDisableAVParser"}, {W, "VideoDecodeDoNotFillVal"},
    {W, "VideoDecodekeepside"}, {W, "VideoDecodesortdts"}, {W, "VideoDecodediscardcorrupt"},
    {W, "VideoDecodeForceDecodeFPS"}, {W, "VideoDecodeSeekAny"}, {W, "VideoDecodeExternaltracks"},
    {W, "VideoDecodeAbsolutePath"},
    // the colour rows, then the box that may take the source's colours over them
    {W, "VideoColorPrimaries"}, {W, "VideoColorTransfert"}, {W, "VideoColorSpace"}, {W, "VideoColorRange"},
    {W, "Convert_VideoUseColorsFromSource"},
    {W, "Convert_AdvancedSeqDispExt"}, {W, "Convert_AudioAACEncoder"}, {W, "Convert_AudioAACProfile"},
    {W, "Convert_AudioAACStereoEncoding"}, {W, "Convert_AudioAACImprovedEH"}, {W, "Convert_AudioAACCutoff"},
    {W, "Convert_AudioVorbisLib"}, {W, "Convert_AudioOpusLib"}, {W, "Convert_AdvancedIntraDCprecision"},
    {W, "Convert_AudioAACEncoderMethod"}, {W, "Convert_AudioAC3ChannelCoupling"},
    {W, "Convert_AudioAC3cplStartBand"}, {W, "Convert_AudioMP3ABR"}, {W, "Convert_AudioMP3Bitreserovir"},
    {W, "Convert_AudioFLACCompLvl"},
    // hardware, segments, FFV1, HAP, CineForm, DNxHR, DASH, time scales,
    // DTS and bitstream filters (steps 248 to 292); "no hardware encoder"
    // first, then the families, then their rows
    {W, "VideoNoHW", nullptr, true}, {W, "VideoHWNVEncEncoding"}, {W, "VideoHWIntelQEncoding"}, {W, "VideoHWAMFEncoding"},
    {W, "VideoHWDecodingDXVA2"}, {W, "VideoHWDecodingCUVID"}, {W, "VideoHWAsyncDepth"}, {W, "VideoHWTier"},
    {W, "VideoHWNVENCPreset"}, {W, "VideoHWNVENCTune"}, {W, "VideoHWNVENCProfile"}, {W, "VideoHWQSVPreset"},
    {W, "VideoHWQSVProfile"}, {W, "VideoHWAMFTier"}, {W, "VideoHWAMFUsage"},
    // the segment switch resets the duration, which loads after it
    {W, "Convert_UseSegment"}, {W, "Convert_FileCountFormat"}, {W, "Convert_SegmentTime", "2"},
    {W, "Convert_SegmentTimes"}, {W, "Convert_SegmentResetTS"}, {W, "Convert_SegmentCache"},
    {W, "Convert_SegmentLive"}, {W, "Convert_SegmentBreakNonKeyframes"}, {W, "Convert_SegmentGenerateListFile"},
    {W, "Convert_SegmentListType"}, {W, "VideoFFVCoder"}, {W, "VideoFFVContext"}, {W, "VideoFFVVersion"},
    {W, "VideoHAPQuality"}, {W, "VideoHAPChunks"}, {W, "VideoHAPCompressor"}, {W, "VideoCineformQuality"},
    {W, "VideoDNxHRProfile"},
    // the DASH switch after the GOP page, whose controls it sets
    {W, "VideoDashEnable"}, {W, "VideoDashManifestFile"}, {W, "VideoDashOneFile"}, {W, "VideoDashMinTime"},
    {W, "VideoDashRemoveFiles"}, {W, "VideoTimeScale"}, {W, "VideoInputTSScale"}, {W, "Convert_AudioDTSProfile"},
    {W, "Convert_AACADTSBitstream"}, {W, "Convert_eac3coreBitstream"}, {W, "Convert_imxdumpBitstream"},
    {W, "Convert_mpeg4_unpack_bframesBitstream"},
    // the AV1 panel and the GIF page (steps 293 to 332)
    {PAV1, "Convert_AV1Encoder"}, {PAV1, "Convert_AV1_RowBasedMultiThreading"}, {PAV1, "Convert_AV1_CDEF"},
    {PAV1, "Convert_AV1_Intrabc"}, {PAV1, "Convert_AV1_globalmotion"}, {PAV1, "Convert_AV1Usage"},
    {PAV1, "Convert_AV1_denoiselevel"}, {PAV1, "Convert_AV1DenoiseBlockSize"},
    {PAV1, "Convert_AV1_Datarateundershoot"}, {PAV1, "Convert_AV1_Datarateovershoot"},
    {PAV1, "Convert_AV1_minsection"}, {PAV1, "Convert_AV1_maxsection"}, {PAV1, "Convert_AV1_frameparallel"},
    {PAV1, "Convert_AV1_CPUUsed"}, {PAV1, "Convert_AV1_Staticthres"}, {PAV1, "Convert_AV1_Dropthreshold"},
    {PAV1, "Convert_AV1Tune"}, {PAV1, "Convert_AV1_Rectpartitions"}, {PAV1, "Convert_AV1_1441partitions"},
    {PAV1, "Convert_AV1_ABshapepartitions"}, {PAV1, "Convert_AV1_Angledelta"}, {PAV1, "Convert_AV1_Chromapredicted"},
    {PAV1, "Convert_AV1_Filterpredictor"}, {PAV1, "Convert_AV1_Edgefilter"}, {PAV1, "Convert_AV1_Smoothprediction"},
    {PAV1, "Convert_AV1_Paethpredictor"}, {PAV1, "Convert_AV1_Paletteprediction"}, {PAV1, "Convert_AV1_64pttransform"},
    {PAV1, "Convert_AVHieLevel"}, {PAV1, "Convert_AV1_LA_Depth"}, {PAV1, "Convert_AV1Preset"},
    {PAV1, "Convert_AV1Tier"}, {PAV1, "Convert_AV1Tilecolumns"}, {PAV1, "Convert_AV1TileRows"},
    {PAV1, "Convert_AV1SC_Detection"}, {W, "Convert_GIFpictureoffsetting"}, {W, "Convert_GIFtransparencydetection"},
    {W, "Convert_GIFAlpha"}, {W, "Convert_GIFLoops", "Indefinitely"}, {W, "Convert_GIFLoopDelay", "No delay"},
};
// clang-format on

// The empty-text defaults stand in the shown copy of the record: an empty
// text writes what they say (ffmpeg's own defaults), and showing an item
// changes nothing of it.
void fillEmptyText(const LoadStep& step, AdvancedObject& record)
{
    if (!step.emptyText)
        return;
    QString* text = nullptr;
    const QLatin1String name(step.control);
    if (name == QLatin1String("Convert_SegmentTime"))
        text = &record.EncodeOption_SegmentTime;
    else if (name == QLatin1String("Convert_GIFLoops"))
        text = &record.EncodeOption_GIFLoops;
    else if (name == QLatin1String("Convert_GIFLoopDelay"))
        text = &record.EncodeOption_GIFLoopDelay;
    if (text && text->isEmpty())
        *text = QString::fromLatin1(step.emptyText);
}

} // namespace

std::span<const AdvancedLoadStep> advancedLoadSteps()
{
    static const std::vector<AdvancedLoadStep> steps = [] {
        std::vector<AdvancedLoadStep> list;
        for (const LoadStep& step : kSteps)
            list.push_back({int(step.place), QString::fromLatin1(step.control)});
        return list;
    }();
    return steps;
}

bool LoadAdvancedSettings(const BatchItemPtr& item)
{
    // Raised before the window is made, so that its making stores nothing.
    const LoadingSettingsUntilEnd loading;
    if (!item || !BatchItems.contains(item))
        return false;
    const std::shared_ptr<AdvancedObject> record = item->advanced();
    if (!record)
        return false;
    WindowAdvancedSettings& window = WindowAdvancedSettings::instance();
    window.setTarget(item);
    // The intra DC precision slider offers what the item's encoder codes:
    // 8 bits for the MPEG encoders, MPEG-2 also 9 to 11 (and 1 to 3 for
    // them); a stored other value shows as the one written.
    const auto video = item->video();
    const qint64 dcBits = video ? rangesOfEncoder(videoEncoderName(*video, *record)).intraDcBits.high : 16;
    window.Convert_AdvancedIntraDCprecision->setStep(dcBits == 8 ? 8 : 1);
    window.Convert_AdvancedIntraDCprecision->setRange(0, dcBits);
    AdvancedObject shown = *record;
    for (const LoadStep& step : kSteps) {
        fillEmptyText(step, shown);
        if (step.select) {
            window.VideoNoHW->setValue(true);
            continue;
        }
        if (!window.loadControl(step.place, QString::fromLatin1(step.control), shown))
            throw std::logic_error("the advanced settings window has no control of a load step");
    }
    return true;
}

} // namespace kestrova
