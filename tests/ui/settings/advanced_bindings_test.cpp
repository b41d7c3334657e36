// Every control of the advanced settings window and its panels stores
// into the field its control table gives it, and into nothing else; nothing is
// stored while a loader runs or when the item has left the batch.

#include "advanced_fixture.h"

#include "app/application.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "prefs/settings_file.h"
#include "records/general_record.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

using namespace kestrova;
using namespace kestrova::test;

namespace {

using P = WindowAdvancedSettings::Place;

// One row ties a control to the one record field it stores into. Two tests loop over the whole
// table, so a row added here is checked both for storing into its own field and for storing
// nothing while a loader runs or after its item is gone. The names are plain C strings, turned
// into QString with fromLatin1 at each use.
struct Binding {
    // Tells controlAt which widget to search from: Window means the window itself, the other
    // places one of its three codec panels.
    P place;
    // The control's Qt object name, matched exactly and with case by findChild, so irregular
    // spellings such as Convert_Advancedskipbitstream must stay as they are. alsoStored compares
    // against the same text.
    const char* control;
    // The key under which snapshot() lists the field. It can't be derived from the control's name:
    // VideoDecodeSeekAny stores into EncodeOption_DecodeSeekToAny, and several AV1 fields have no
    // underscore after EncodeOption.
    const char* field;
};

// The windows' control tables: each value control and its field.
// clang-format off
const Binding kBindings[] = {
    {P::Window, "Convert_AdvancedCoderType", "EncodeOption_CoderType"},
    {P::Window, "Convert_AdvancedTrellis", "EncodeOption_Trellis"},
    {P::Window, "Convert_AdvancedFieldDominance", "EncodeOption_FieldDominance"},
    {P::Window, "Convert_AdvancedDCTalgorithm", "EncodeOption_DCTalgorithm"},
    {P::Window, "Convert_AdvancedILDCT", "EncodeOption_ILDCT"},
    {P::Window, "Convert_AdvancedThreadType", "EncodeOption_ThreadType"},
    {P::Window, "Convert_AdvancedThreadSlides", "EncodeOption_ThreadSlides"},
    {P::Window, "Convert_AdvancedScaler", "EncodeOption_Scaler"},
    {P::Window, "Convert_AdvancedScalerDither", "EncodeOption_ScalerDither"},
    {P::Window, "Convert_AdvancedNonLinearQuantizer", "EncodeOption_NonLinearQuantizer"},
    {P::Window, "Convert_AdvancedNAQ", "EncodeOption_NAQ"},
    {P::Window, "Convert_AdvancedUseMPEGQuantizer", "EncodeOption_UseMPEGQuantizer"},
    {P::Window, "Convert_AdvancedLightMotionBlur", "EncodeOption_LightMotionBlur"},
    {P::Window, "Convert_AdvancedLoop", "EncodeOption_Loop"},
    {P::Window, "Convert_AdvancedAllowSpeedTricks", "EncodeOption_AllowSpeedTricks"},
    {P::Window, "Convert_Advancedskipbitstream", "EncodeOption_Skipbitstream"},
    {P::Window, "Convert_AdvancedAlwaysTryMB", "EncodeOption_AlwaysTryMB"},
    {P::Window, "Convert_AdvancedRateCBP", "EncodeOption_RateCBP"},
    {P::Window, "Convert_AdvancedRateQP", "EncodeOption_RateQP"},
    {P::Window, "Convert_AdvancedOptimalMB", "EncodeOption_OptimalMB"},
    {P::Window, "Convert_Advanced4Vector", "EncodeOption_4Vector"},
    {P::Window, "Convert_AdvancedIntraCoding", "EncodeOption_IntraCoding"},
    {P::Window, "Convert_AdvancedDataPart", "EncodeOption_DataPart"},
    {P::Window, "Convert_AdvancedAltscantable", "EncodeOption_Altscantable"},
    {P::Window, "Convert_AdvancedInterlacedMotion", "EncodeOption_InterlacedMotion"},
    {P::Window, "Convert_AdvancedIntraVLC", "EncodeOption_IntraVLC"},
    {P::Window, "Convert_AdvancedBitExact", "EncodeOption_BitExact"},
    {P::Window, "Convert_AdvancedUnlVector", "EncodeOption_UnlVector"},
    {P::Window, "Convert_AdvancedPlaceGlobalHeaders", "EncodeOption_PlaceGlobalHeaders"},
    {P::Window, "Convert_AdvancedSeqDispExt", "EncodeOption_MPEG2SeqDispExt"},
    {P::Window, "Convert_AdvancedScanoffset", "EncodeOption_Scanoffset"},
    {P::Window, "Convert_Advancedglobalheader", "EncodeOption_Globalheader"},
    {P::Window, "Convert_AdvancedClosedGOP", "EncodeOption_ClosedGOP"},
    {P::Window, "Convert_AdvancedEnforceGOP", "EncodeOption_EnforceGOP"},
    {P::Window, "Convert_AdvancedGOPAutoSet", "EncodeOption_GOPAutoSet"},
    {P::Window, "VideoGOPSize", "EncodeOption_GOPSize"},
    {P::Window, "VideoRCLookAhead", "EncodeOption_RCLookAhead"},
    {P::Window, "Convert_AdvancedGOPAutoMultiplier", "EncodeOption_AutoGOPMultiplier"},
    {P::Window, "Convert_AdvancedAvoidnegativetimestamps", "EncodeOption_Avoidnegativetimestamps"},
    {P::Window, "Convert_AdvancedCopynonkeyframes", "EncodeOption_Copynonkeyframes"},
    {P::Window, "Convert_AdvancedCopyTimestamp", "EncodeOption_CopyTimestamp"},
    {P::Window, "Convert_AdvancedWriteTimeCode", "EncodeOption_WriteTimeCode"},
    {P::Window, "Convert_AdvancedWriteGOPTimeCode", "EncodeOption_WriteGOPTimeCode"},
    {P::Window, "VideoTimecodeType", "EncodeOption_TimecodeType"},
    {P::Window, "VideoTimeCodeStart", "EncodeOption_TimeCodeStart"},
    {P::Window, "VideoCopyTimeBase", "EncodeOption_CopyTimeBase"},
    {P::Window, "Convert_AdvancedStartAtZero", "EncodeOption_StartAtZero"},
    {P::Window, "VideoTimeScale", "EncodeOption_VideoTrackTimescale"},
    {P::Window, "VideoMotionEstimation", "EncodeOption_MotionEstimation"},
    {P::Window, "VideoCMP", "EncodeOption_CMP"},
    {P::Window, "VideoSubCMP", "EncodeOption_SubCMP"},
    {P::Window, "VideoPreCMP", "EncodeOption_PreCMP"},
    {P::Window, "VideoMotionQuality", "EncodeOption_MotionQuality"},
    {P::Window, "VideoMBcmp", "EncodeOption_MBcmp"},
    {P::Window, "VideoILDCTcmp", "EncodeOption_ILDCTcmp"},
    {P::Window, "VideoPredictionMethode", "EncodeOption_PredictionMethode"},
    {P::Window, "Convert_AdvancedPelMotion", "EncodeOption_PelMotion"},
    {P::Window, "Convert_AdvancedGlobalMotionCompensation", "EncodeOption_GlobalMotionCompensation"},
    {P::Window, "VideoBFrames", "EncodeOption_BFrames"},
    {P::Window, "VideoStrategy", "EncodeOption_Strategy"},
    {P::Window, "VideoRefs", "EncodeOption_Refs"},
    {P::Window, "VideoMBD", "EncodeOption_MBD"},
    {P::Window, "VideoProresEncoder", "EncodeOption_ProresEncoder"},
    {P::Window, "VideoProresProfile", "EncodeOption_ProresProfile"},
    {P::Window, "VideoProresQuantizer", "EncodeOption_ProresQuantizer"},
    {P::Window, "VideoProresSlice", "EncodeOption_ProresSlice"},
    {P::Window, "VideoProresBitsMacro", "EncodeOption_ProresBitsMacro"},
    {P::Window, "VideoProressAlphaBits", "EncodeOption_ProressAlphaBits"},
    {P::Window, "VideoProresVendor", "EncodeOption_ProresVendor"},
    {P::Window, "VideoDNXHDNitrisCompatibility", "EncodeOption_DNXHDNitrisCompatibility"},
    {P::Window, "VideoDNxHRProfile", "EncodeOption_DNXHRProfile"},
    {P::Window, "VideoDNXHDopatom", "EncodeOption_DNXHDOPAtom"},
    {P::Window, "VideoFFVCoder", "EncodeOption_FFVCoder"},
    {P::Window, "VideoFFVContext", "EncodeOption_FFVContext"},
    {P::Window, "VideoFFVVersion", "EncodeOption_FFVVersion"},
    {P::Window, "VideoHAPQuality", "EncodeOption_HAPQuality"},
    {P::Window, "VideoHAPCompressor", "EncodeOption_HAPCompressor"},
    {P::Window, "VideoMpegTSPMTStart", "EncodeOption_MpegTSPMTStart"},
    {P::Window, "VideoMpegTSStart_pid", "EncodeOption_MpegTSStart_pid"},
    {P::Window, "VideoMpegTSPayloadSize", "EncodeOption_MpegTSPayloadSize"},
    {P::Window, "VideoMpegTSResendHeaders", "EncodeOption_MpegTSResendHeaders"},
    {P::Window, "Videompegtsmuxrate", "EncodeOption_MpegTSMuxrate"},
    {P::Window, "VideoMpegTSm2tsMode", "EncodeOption_MpegTSm2tsMode"},
    {P::Window, "VideoMpegTSReemitPATPMT", "EncodeOption_MpegTSReemitPATPMT"},
    {P::Window, "VideoMpegTSLATM", "EncodeOption_MpegTSLATM"},
    {P::Window, "VideoMpegTSDontoffset", "EncodeOption_MpegTSDontoffset"},
    {P::Window, "VideoVP8Quality", "EncodeOption_VP8Quality"},
    {P::Window, "VideoVP8Profile", "EncodeOption_VP8Profile"},
    {P::Window, "VideoVP8DeadLine", "EncodeOption_VP8DeadLine"},
    {P::Window, "VideoVP8ARNR", "EncodeOption_VP8ARNR"},
    {P::Window, "VideoVP8Errorresilience2", "EncodeOption_VP8Errorresilience2"},
    {P::Window, "VideoVP8autoaltref", "EncodeOption_VP8autoaltref"},
    {P::Window, "VideoVP8UseALTREF", "EncodeOption_VP8UseALTREF"},
    {P::Window, "VideoVP8Resilience", "EncodeOption_VP8Resilience"},
    {P::Window, "VideoVP8AlphaMode", "EncodeOption_VP8AlphaMode"},
    {P::Window, "VideoDecodeErrorConcealment", "EncodeOption_DecodeErrorConcealment"},
    {P::Window, "VideoDecodeErrorDetectionAgressivity", "EncodeOption_DecodeErrorDetectionAgressivity"},
    {P::Window, "VideoDecodeSkipLoopFilter", "EncodeOption_DecodeSkipLoopFilter"},
    {P::Window, "VideoDecodeIDCTFilter", "EncodeOption_DecodeIDCTFilter"},
    {P::Window, "VideoDecodeFrameFilter", "EncodeOption_DecodeFrameFilter"},
    {P::Window, "VideoDecodeRequestAudioChannels", "EncodeOption_DecodeRequestAudioChannels"},
    {P::Window, "VideoDecodeGenPTS", "EncodeOption_DecodeGenPTS"},
    {P::Window, "VideoDecodeIgnoreDTS", "EncodeOption_DecodeIgnoreDTS"},
    {P::Window, "VideoDecodeIgnidx", "EncodeOption_DecodeIgnidx"},
    {P::Window, "VideoDecodeDisableAVParser", "EncodeOption_DecodeDisableAVParser"},
    {P::Window, "VideoDecodeDoNotFillVal", "EncodeOption_DecodeDoNotFillVal"},
    {P::Window, "VideoDecodekeepside", "EncodeOption_Decodekeepside"},
    {P::Window, "VideoDecodesortdts", "EncodeOption_Decodesortdts"},
    {P::Window, "VideoDecodediscardcorrupt", "EncodeOption_Decodediscardcorrupt"},
    {P::Window, "VideoDecodeForceDecodeFPS", "EncodeOption_DecodeForceDecodeFPS"},
    {P::Window, "VideoDecodeSeekAny", "EncodeOption_DecodeSeekToAny"},
    {P::Window, "VideoDecodeExternaltracks", "EncodeOption_DecodeExternalTracks"},
    {P::Window, "VideoDecodeAbsolutePath", "EncodeOption_DecodeAbsolutePath"},
    {P::Window, "Convert_AudioAACEncoder", "EncodeOption_AudioAACEncoder"},
    {P::Window, "Convert_AudioAACProfile", "EncodeOption_AudioAACProfile"},
    {P::Window, "Convert_AudioAACStereoEncoding", "EncodeOption_AudioAACStereoEncoding"},
    {P::Window, "Convert_AudioAACEncoderMethod", "EncodeOption_AudioAACEncoderMethod"},
    {P::Window, "Convert_AudioAACImprovedEH", "EncodeOption_AudioAACImprovedEH"},
    {P::Window, "Convert_AudioAACCutoff", "EncodeOption_AudioAACCutoff"},
    {P::Window, "Convert_AudioVorbisLib", "EncodeOption_AudioVorbisEncoder"},
    {P::Window, "Convert_AudioAC3ChannelCoupling", "EncodeOption_AudioAC3ChannelCoupling"},
    {P::Window, "Convert_AudioAC3cplStartBand", "EncodeOption_AudioAC3cplStartBand"},
    {P::Window, "Convert_AudioMP3ABR", "EncodeOption_AudioMP3ABR"},
    {P::Window, "Convert_AudioMP3Bitreserovir", "EncodeOption_AudioMP3BitReservoir"},
    {P::Window, "Convert_AudioDTSProfile", "EncodeOption_AudioDTSProfile"},
    {P::Window, "Convert_VideoUseColorsFromSource", "EncodeOption_ColorUseSource"},
    {P::Window, "VideoColorPrimaries", "EncodeOption_ColorPrimaries"},
    {P::Window, "VideoColorTransfert", "EncodeOption_ColorTransfert"},
    {P::Window, "VideoColorSpace", "EncodeOption_ColorSpace"},
    {P::Window, "VideoColorRange", "EncodeOption_ColorRange"},
    {P::Window, "Convert_UseSegment", "EncodeOption_SegmentsUse"},
    {P::Window, "Convert_FileCountFormat", "EncodeOption_SegmentFileCountFormat"},
    {P::Window, "Convert_SegmentTime", "EncodeOption_SegmentTime"},
    {P::Window, "Convert_SegmentTimes", "EncodeOption_SegmentTimes"},
    {P::Window, "Convert_SegmentResetTS", "EncodeOption_SegmentResetTS"},
    {P::Window, "Convert_SegmentBreakNonKeyframes", "EncodeOption_SegmentBreakNonKeyframes"},
    {P::Window, "Convert_SegmentCache", "EncodeOption_SegmentCache"},
    {P::Window, "Convert_SegmentLive", "EncodeOption_SegmentLive"},
    {P::Window, "Convert_SegmentGenerateListFile", "EncodeOption_SegmentGenerateListFile"},
    {P::Window, "Convert_SegmentListType", "EncodeOption_SegmentListFileFormat"},
    {P::Window, "VideoHWDecodingDXVA2", "EncodeOption_HWDecodingDXVA2"},
    {P::Window, "VideoHWDecodingCUVID", "EncodeOption_HWDecodingCUVID"},
    {P::Window, "VideoHWAsyncDepth", "EncodeOption_HWAsyncDepth"},
    {P::Window, "VideoHWTier", "EncodeOption_HWTier"},
    {P::Window, "Convert_AACADTSBitstream", "EncodeOption_AACADTSBitstream"},
    {P::Window, "Convert_eac3coreBitstream", "EncodeOption_EAC3CoreBitstream"},
    {P::Window, "Convert_imxdumpBitstream", "EncodeOption_imxdumpBitstream"},
    {P::Window, "Convert_mpeg4_unpack_bframesBitstream", "EncodeOptionMpeg4_unpack_bframesBitstream"},
    {P::Window, "Convert_GIFpictureoffsetting", "EncodeOption_GIFpictureOffsetting"},
    {P::Window, "Convert_GIFtransparencydetection", "EncodeOption_GIFtransparencyDetection"},
    {P::Window, "Convert_GIFLoops", "EncodeOption_GIFLoops"},
    {P::Window, "Convert_GIFLoopDelay", "EncodeOption_GIFLoopDelay"},
    {P::Window, "Convert_GIFAlpha", "EncodeOption_GIFAlpha"},
    {P::Window, "Convert_AudioOpusLib", "EncodeOption_AudioOpusEncoder"},
    {P::Window, "VideoCineformQuality", "EncodeOption_CineformQuality"},
    {P::Window, "VideoHWNVENCPreset", "EncodeOption_NVENCPreset"},
    {P::Window, "VideoHWNVENCTune", "EncodeOption_NVENCTune"},
    {P::Window, "VideoHWNVENCProfile", "EncodeOption_NVENCProfile"},
    {P::Window, "VideoHWQSVPreset", "EncodeOption_QSVPreset"},
    {P::Window, "VideoHWQSVProfile", "EncodeOption_QSVProfile"},
    {P::Window, "Convert_AdvancedPsyTrellis", "EncodeOption_PsyTrellis"},
    {P::Window, "VideoPsyStrength", "EncodeOption_PsyStrength"},
    {P::Window, "Convert_AdvancedQmin", "EncodeOption_Qmin"},
    {P::Window, "Convert_AdvancedQmax", "EncodeOption_Qmax"},
    {P::Window, "Convert_AdvancedKeepQuantizerBetween", "EncodeOption_KeepQuantizerBetween"},
    {P::Window, "Convert_AdvancedQConstant", "EncodeOption_QConstant"},
    {P::Window, "Convert_AdvancedQcompress", "EncodeOption_Qcompress"},
    {P::Window, "Convert_AdvancedQBlur", "EncodeOption_QBlur"},
    {P::Window, "Convert_AdvancedQDiff", "EncodeOption_QDiff"},
    {P::Window, "Convert_AdvancedIntraDCprecision", "EncodeOption_IntraDCprecision"},
    {P::Window, "VideoKeyintMin", "EncodeOption_KeyintMin"},
    {P::Window, "VideoMERange", "EncodeOption_MERange"},
    {P::Window, "VideoPIQFactor", "EncodeOption_PIQFactor"},
    {P::Window, "VideoPIQOffset", "EncodeOption_PIQOffset"},
    {P::Window, "VideoSCThresholdSlider", "EncodeOption_SCThreshold"},
    {P::Window, "VideoHAPChunks", "EncodeOption_HAPChunks"},
    {P::Window, "VideoVP8CPUUsed", "EncodeOption_VP8CpuUsed"},
    {P::Window, "VideoVP8NoiseSensitivity", "EncodeOption_VP8NoiseSensitivity"},
    {P::Window, "VideoVP8strengthSlider", "EncodeOption_VP8strength"},
    {P::Window, "VideoVP8LagFramesSlider", "EncodeOption_VP8LagFrames"},
    {P::Window, "VideoVP8maxintrarate", "EncodeOption_VP8maxintrarate"},
    {P::Window, "VideoVP8ALTREFNRMaxFrames", "EncodeOption_VP8ALTREFNRMaxFrames"},
    {P::Window, "VideoVP8Undershoot", "EncodeOption_VP8UndershootPCT"},
    {P::Window, "VideoVP8Overshoot", "EncodeOption_VP8OvershootPCT"},
    {P::Window, "Convert_AudioFLACCompLvl", "EncodeOption_AudioFLACCompLvl"},
    {P::Window, "VideoHWAMFTier", "EncodeOption_HWAMFTier"},
    {P::Window, "VideoHWAMFUsage", "EncodeOption_HWAMFUsage"},
    {P::Window, "VideoDashEnable", "EncodeOption_CreateDash"},
    {P::Window, "VideoDashManifestFile", "EncodeOption_CreateDashManifest"},
    {P::Window, "VideoDashOneFile", "EncodeOption_DashOneFile"},
    {P::Window, "VideoDashMinTime", "EncodeOption_DashMinTime"},
    {P::Window, "VideoDashRemoveFiles", "EncodeOption_DashRemoveFiles"},
    {P::Window, "Convert_AdvancedCopyTimeCode", "EncodeOption_CopyTimeCode"},
    {P::Window, "VideoInputTSScale", "EncodeOption_InputTSScale"},
    {P::Window, "VideoHWIntelQEncoding", "EncodeOption_HWEncodingQuickIntel"},
    {P::Window, "VideoHWNVEncEncoding", "EncodeOption_HWEncodingNVEnc"},
    {P::Window, "VideoHWAMFEncoding", "EncodeOption_HWEncodingAMF"},
    {P::X264Panel, "VideoDirectPrediction", "EncodeOption_DirectPrediction"},
    {P::X264Panel, "Videox264AQMode", "EncodeOption_264AQMode"},
    {P::X264Panel, "Videox264DeblockAlpha", "EncodeOption_264DeblockAlpha"},
    {P::X264Panel, "Videox264DeblockBeta", "EncodeOption_264DeblockBeta"},
    {P::X264Panel, "Videox264Level", "EncodeOption_264Level"},
    {P::X264Panel, "Videox264Nalhrd", "EncodeOption_264Nalhrd"},
    {P::X264Panel, "Videox264Partitions", "EncodeOption_264Partitions"},
    {P::X264Panel, "Videox264Preset", "EncodeOption_264Preset"},
    {P::X264Panel, "Videox264Profile", "EncodeOption_264Profile"},
    {P::X264Panel, "Videox264Tune", "EncodeOption_264Tune"},
    {P::X264Panel, "Videox264WeightedP", "EncodeOption_264WeightedP"},
    {P::X264Panel, "Videox264PyramidBframes", "EncodeOption_264PyramidBframes"},
    {P::X264Panel, "Convert_AdvancedMacroblockTree", "EncodeOption_MacroblockTree"},
    {P::X264Panel, "Videox264ForceNoInterlaced", "EncodeOption_264ForceNoInterlaced"},
    {P::X264Panel, "Videox264FastFirstPass", "EncodeOption_264FastFirstPass"},
    {P::X264Panel, "Videox264PsyVisOptimazation", "EncodeOption_264PsyVisOptimazation"},
    {P::X264Panel, "Videox264IntraRefresh", "EncodeOption_264IntraRefresh"},
    {P::X264Panel, "Videox264SSim", "EncodeOption_264SSim"},
    {P::X264Panel, "Videox264WeightedBframes", "EncodeOption_264WeightedBframes"},
    {P::X264Panel, "Videox264HighTransform", "EncodeOption_264HighTransform"},
    {P::X264Panel, "Videox264MixedRefs", "EncodeOption_264MixedRefs"},
    {P::X264Panel, "Videox264FastPskip", "EncodeOption_264FastPskip"},
    {P::X264Panel, "Videox264AcessUnitDelimiters", "EncodeOption_264AcessUnitDelimiters"},
    {P::X264Panel, "Videox264ForceConstantFPS", "EncodeOption_264ForceConstantFPS"},
    {P::X264Panel, "Videox264nodctdecimate", "EncodeOption_264nodctdecimate"},
    {P::X264Panel, "Videox264A53CC", "EncodeOption_264a53cc"},
    {P::X264Panel, "Videox264FakeInterlaced", "EncodeOption_264FakeInterlaced"},
    {P::X264Panel, "Videox264ForceBluray", "EncodeOption_264ForceBluray"},
    {P::X264Panel, "Videox264ForceInterlaced", "EncodeOption_264ForceInterlaced"},
    {P::X264Panel, "Videox264AQStrengthSlider", "EncodeOption_264AQStrength"},
    {P::X264Panel, "Videox264DeadzoneInter", "EncodeOption_264DeadzoneInter"},
    {P::X264Panel, "Videox264DeadzoneIntra", "EncodeOption_264DeadzoneIntra"},
    {P::X264Panel, "Convert_Advancedchromaoffset", "EncodeOption_Chromaoffset"},
    {P::X265Panel, "Videox265Preset", "EncodeOption_265Preset"},
    {P::X265Panel, "Videox265Tune", "EncodeOption_265Tune"},
    {P::X265Panel, "Videox265CUSize", "EncodeOption_265CUSize"},
    {P::X265Panel, "Videox265intradepth", "EncodeOption_265intradepth"},
    {P::X265Panel, "Videox265interdepth", "EncodeOption_265interdepth"},
    {P::X265Panel, "VideoX265ME", "EncodeOption_265ME"},
    {P::X265Panel, "VideoX265SUBME", "EncodeOption_265SUBME"},
    {P::X265Panel, "VideoX265maxmerge", "EncodeOption_265maxmerge"},
    {P::X265Panel, "VideoX265maxref", "EncodeOption_265maxref"},
    {P::X265Panel, "Videox265Profile", "EncodeOption_265Profile"},
    {P::X265Panel, "Videox265Level", "EncodeOption_265Level"},
    {P::X265Panel, "Videox265MinCUSize", "EncodeOption_265MinCUSize"},
    {P::X265Panel, "Videox265badapt", "EncodeOption_265BframePlacement"},
    {P::X265Panel, "Videox265RDOQLevel", "EncodeOption_265rdoqlevel"},
    {P::X265Panel, "VideoX265aqmode", "EncodeOption_265AQMode"},
    {P::X265Panel, "VideoX265Interlaced", "EncodeOption_265Interlaced"},
    {P::X265Panel, "VideoX265bpyramid", "EncodeOption_265bpyramid"},
    {P::X265Panel, "VideoX265fastintra", "EncodeOption_265fastintra"},
    {P::X265Panel, "VideoX265earlyskip", "EncodeOption_265earlyskip"},
    {P::X265Panel, "VideoX265WaveFrontParallel", "EncodeOption_265WaveFrontParallel"},
    {P::X265Panel, "VideoX265MotionPartitions", "EncodeOption_265MotionPartitions"},
    {P::X265Panel, "VideoX265AsymmetricMotionPartitions", "EncodeOption_265AsymmetricMotionPartitions"},
    {P::X265Panel, "VideoX265noweightp", "EncodeOption_265noweightp"},
    {P::X265Panel, "VideoX265noweightb", "EncodeOption_265noweightb"},
    {P::X265Panel, "VideoX265tskip", "EncodeOption_265tskip"},
    {P::X265Panel, "VideoX265tskipfast", "EncodeOption_265tskipfast"},
    {P::X265Panel, "VideoX265noconstrainedintra", "EncodeOption_265noconstrainedintra"},
    {P::X265Panel, "VideoX265nostrongintrasmoothing", "EncodeOption_265nostrongintrasmoothing"},
    {P::X265Panel, "VideoX265bintra", "EncodeOption_265bintra"},
    {P::X265Panel, "VideoX265culossless", "EncodeOption_265culossless"},
    {P::X265Panel, "VideoX265rdrefine", "EncodeOption_265rdrefine"},
    {P::X265Panel, "VideoX265psnr", "EncodeOption_265psnr"},
    {P::X265Panel, "VideoX265nohightier", "EncodeOption_265nohightier"},
    {P::X265Panel, "VideoX265repeatheaders", "EncodeOption_265repeatheaders"},
    {P::X265Panel, "VideoX265Lossless", "EncodeOption_265lossless"},
    {P::X265Panel, "VideoX265uhdbd", "EncodeOption_265UHDBD"},
    {P::X265Panel, "VideoX265pmode", "EncodeOption_265pmode"},
    {P::X265Panel, "VideoX265NoSignhide", "EncodeOption_265NoSignhide"},
    {P::X265Panel, "VideoX265CUTree", "EncodeOption_265cutree"},
    {P::X265Panel, "VideoX265NoTemporalMVP", "EncodeOption_265NoTemporalMVP"},
    {P::X265Panel, "VideoX265NoSao", "EncodeOption_265NoSao"},
    {P::X265Panel, "VideoX265MaxTUSize", "EncodeOption_265MaxTUSize"},
    {P::X265Panel, "VideoX265rdpenalty", "EncodeOption_265rdpenalty"},
    {P::X265Panel, "VideoX265LimitRefs", "EncodeOption_265LimitRefs"},
    {P::X265Panel, "Videox265DeblocktC", "EncodeOption_265DeblocktC"},
    {P::X265Panel, "Videox265DeblockBeta", "EncodeOption_265DeblockBeta"},
    {P::X265Panel, "VideoX265SaoNonDeblock", "EncodeOption_265saonondeblock"},
    {P::X265Panel, "VideoX265RDO", "EncodeOption_265RDO"},
    {P::X265Panel, "VideoX265MasterBX", "EncodeOption_265MasterBX"},
    {P::X265Panel, "VideoX265MasterGX", "EncodeOption_265MasterGX"},
    {P::X265Panel, "VideoX265MasterLMax", "EncodeOption_265MasterLMax"},
    {P::X265Panel, "VideoX265MasterRX", "EncodeOption_265MasterRX"},
    {P::X265Panel, "VideoX265MasterWPX", "EncodeOption_265MasterWPX"},
    {P::X265Panel, "VideoX265MaxCLLValue", "EncodeOption_265MaxCLLValue"},
    {P::X265Panel, "VideoX265SEILimitsFrames", "EncodeOption_265SEILimitsFrames"},
    {P::X265Panel, "VideoX265MaxFALLvalue", "EncodeOption_265MaxFALLValue"},
    {P::X265Panel, "VideoX265MaxCLL", "EncodeOption_265MaxCLL"},
    {P::X265Panel, "VideoX265MasterWPY", "EncodeOption_265MasterWPY"},
    {P::X265Panel, "VideoX265MasterRY", "EncodeOption_265MasterRY"},
    {P::X265Panel, "VideoX265MasterLMin", "EncodeOption_265MasterLMin"},
    {P::X265Panel, "VideoX265MasterGY", "EncodeOption_265MasterGY"},
    {P::X265Panel, "VideoX265MasterDisplay", "EncodeOption_265MasterDisplay"},
    {P::X265Panel, "VideoX265MasterBY", "EncodeOption_265MasterBY"},
    {P::X265Panel, "VideoX265LumaHDR", "EncodeOption_265LumaHDR"},
    {P::X265Panel, "VideoX265ForceHDR", "EncodeOption_265ForceHDR"},
    {P::X265Panel, "VideoX265DolbyVisionProfile", "EncodeOption_265DolbyVisionProfile"},
    {P::X265Panel, "VideoX265dhdr10InfoFile", "EncodeOption_265ToneMappingFiledisplay"},
    {P::X265Panel, "VideoX265atcsei", "EncodeOption_265atcsei"},
    {P::X265Panel, "VideoX265EMRange", "EncodeOption_265EMRange"},
    {P::X265Panel, "VideoX265AQStrength", "EncodeOption_265AQStrength"},
    {P::X265Panel, "VideoX265NRIntra", "EncodeOption_265NRIntra"},
    {P::X265Panel, "VideoX265PSYRD", "EncodeOption_265psyrd"},
    {P::AV1Panel, "Convert_AV1Encoder", "EncodeOption_AV1Encoder"},
    {P::AV1Panel, "Convert_AV1_RowBasedMultiThreading", "EncodeOptionAV1RowBasedMultiThreading"},
    {P::AV1Panel, "Convert_AV1_CDEF", "EncodeOptionAV1CDEF"},
    {P::AV1Panel, "Convert_AV1_Intrabc", "EncodeOptionAV1Intrabc"},
    {P::AV1Panel, "Convert_AV1_globalmotion", "EncodeOptionAV1Globalmotion"},
    {P::AV1Panel, "Convert_AV1_frameparallel", "EncodeOptionAV1FrameParallel"},
    {P::AV1Panel, "Convert_AV1Usage", "EncodeOption_AV1Usage"},
    {P::AV1Panel, "Convert_AV1Tune", "EncodeOptionAV1Tune"},
    {P::AV1Panel, "Convert_AV1DenoiseBlockSize", "EncodeOptionAV1DenoiseBlockSize"},
    {P::AV1Panel, "Convert_AV1_Rectpartitions", "EncodeOptionAV1Rectpartitions"},
    {P::AV1Panel, "Convert_AV1_1441partitions", "EncodeOptionAV11441partitions"},
    {P::AV1Panel, "Convert_AV1_ABshapepartitions", "EncodeOptionAV1ABshapepartitions"},
    {P::AV1Panel, "Convert_AV1_Angledelta", "EncodeOptionAV1Angledelta"},
    {P::AV1Panel, "Convert_AV1_Chromapredicted", "EncodeOptionAV1Chromapredicted"},
    {P::AV1Panel, "Convert_AV1_Filterpredictor", "EncodeOptionAV1_Filterpredictor"},
    {P::AV1Panel, "Convert_AV1_Edgefilter", "EncodeOptionAV1Edgefilter"},
    {P::AV1Panel, "Convert_AV1_Smoothprediction", "EncodeOptionAV1Smoothprediction"},
    {P::AV1Panel, "Convert_AV1_Paethpredictor", "EncodeOptionAV1Paethpredictor"},
    {P::AV1Panel, "Convert_AV1_Paletteprediction", "EncodeOptionAV1Paletteprediction"},
    {P::AV1Panel, "Convert_AV1_64pttransform", "EncodeOptionAV164pttransform"},
    {P::AV1Panel, "Convert_AVHieLevel", "EncodeOptionAV1HieLevel"},
    {P::AV1Panel, "Convert_AV1Preset", "EncodeOptionAV1Preset"},
    {P::AV1Panel, "Convert_AV1Tier", "EncodeOptionAV1Tier"},
    {P::AV1Panel, "Convert_AV1Tilecolumns", "EncodeOptionAV1TileColumns"},
    {P::AV1Panel, "Convert_AV1TileRows", "EncodeOptionAV1TileRows"},
    {P::AV1Panel, "Convert_AV1SC_Detection", "EncodeOptionAV1SCDetection"},
    {P::AV1Panel, "Convert_AV1_denoiselevel", "EncodeOptionAV1DenoiseLevel"},
    {P::AV1Panel, "Convert_AV1_Datarateundershoot", "EncodeOptionAV1Datarateundershoot"},
    {P::AV1Panel, "Convert_AV1_Datarateovershoot", "EncodeOptionAV1Datarateovershoot"},
    {P::AV1Panel, "Convert_AV1_minsection", "EncodeOptionAV1minsection"},
    {P::AV1Panel, "Convert_AV1_maxsection", "EncodeOptionAV1maxsection"},
    {P::AV1Panel, "Convert_AV1_CPUUsed", "EncodeOptionAV1cpuused"},
    {P::AV1Panel, "Convert_AV1_Staticthres", "EncodeOptionAV1Statithresh"},
    {P::AV1Panel, "Convert_AV1_Dropthreshold", "EncodeOptionAV1Dropthreshold"},
    {P::AV1Panel, "Convert_AV1_LA_Depth", "EncodeOptionAV1LADepth"},
};
// clang-format on

// What a few handlers also store, beside their own field.
QStringList alsoStored(const QString& control)
{
    // The returned names are permitted side effects, not required ones: the caller strikes them
    // from the list of changed fields and doesn't mind if they weren't there. Here a new timecode
    // type may also rewrite the start timecode.
    if (control == QLatin1String("VideoTimecodeType"))
        return {QStringLiteral("EncodeOption_TimeCodeStart")};
    // Picking a profile may also move the encoder choice. The opposite direction has no entry, so
    // a change of VideoProresEncoder has to leave the profile field alone.
    if (control == QLatin1String("VideoProresProfile"))
        return {QStringLiteral("EncodeOption_ProresEncoder")};
    // Switching segments on or off may also touch the segment time, but none of the other segment
    // fields.
    if (control == QLatin1String("Convert_UseSegment"))
        return {QStringLiteral("EncodeOption_SegmentTime")};
    // The DASH box may touch three GOP fields at once. The other DASH controls get no such
    // allowance and must store into their own field alone.
    if (control == QLatin1String("VideoDashEnable"))
        return {QStringLiteral("EncodeOption_GOPSize"), QStringLiteral("EncodeOption_KeyintMin"),
                QStringLiteral("EncodeOption_GOPAutoSet")};
    // The prefix and suffix together match three rows of the table: VideoHWIntelQEncoding,
    // VideoHWNVEncEncoding and VideoHWAMFEncoding. VideoHWDecodingCUVID fails on the suffix, and
    // so does VideoHWNVENCPreset. One list serves all three, so it also names the control's own
    // field, which the caller has struck out already. A new control whose name fits this pattern
    // would get the same allowance without an entry of its own.
    if (control.startsWith(QLatin1String("VideoHW")) && control.endsWith(QLatin1String("Encoding")))
        return {QStringLiteral("EncodeOption_HWEncodingNVEnc"), QStringLiteral("EncodeOption_HWEncodingQuickIntel"),
                QStringLiteral("EncodeOption_HWEncodingAMF"), QStringLiteral("EncodeOption_HWAsyncDepth")};
    // An empty list is the strict case: any second field that changes makes the test fail.
    return {};
}

// Finds the widget for a table row, or returns null if there is no widget of that name below the
// chosen owner. Callers that can't rule this out have to check before they use the result.
QWidget* controlAt(WindowAdvancedSettings& w, P place, const char* name)
{
    // Rows with Place::Window keep this owner, since none of the branches below matches them.
    QWidget* owner = &w;
    // Starting the search at the panel also checks where the control sits: a row that names the
    // wrong panel yields null instead of a widget found elsewhere in the window.
    if (place == P::X264Panel)
        owner = w.X264Panel;
    else if (place == P::X265Panel)
        owner = w.X265Panel;
    else if (place == P::AV1Panel)
        owner = w.AV1Panel;
    // findChild looks through all descendants, not only direct children, so controls nested in
    // tabs or group boxes are found too. Asking for a plain QWidget lets one lookup serve every
    // control type; change() sorts out the real type later.
    return owner->findChild<QWidget*>(QString::fromLatin1(name));
}

// Changes a control from code, to a value other than the one it shows.
void change(QWidget* control)
{
    // Each cast gives null unless the control is of that class, so the first matching branch wins.
    // A null control would match no branch and be dereferenced in the last one, so the argument
    // must not be null.
    if (auto* popup = qobject_cast<PopupMenu*>(control)) {
        // Read at the time of the call, because the number of rows differs from popup to popup.
        const int last = popup->lastRowIndex();
        // Goes to the last row, or to row 0 if the last is already showing. With a last index of
        // 4, a popup on row 2 goes to 4 and one on row 4 goes to 0. The popup needs at least two
        // rows for this to be a change.
        popup->setSelectedRowIndex(popup->selectedRowIndex() == last ? 0 : last);
    } else if (auto* box = qobject_cast<CheckBox*>(control)) {
        // A negated value always differs from the one shown, so no spare value is needed as it is
        // for text.
        box->setValue(!box->value());
    } else if (auto* radio = qobject_cast<RadioButton*>(control)) {
        // Handled apart from the check box because the two are cast to different classes, though
        // the step is the same.
        radio->setValue(!radio->value());
    } else if (auto* field = qobject_cast<TextField*>(control)) {
        // Both texts are plain whole numbers, so they work for fields that store text as well as
        // for those that turn it into a number. The second one is for a field that already shows
        // 12, where setting 12 again would change nothing.
        field->setText(field->text() == QLatin1String("12") ? QStringLiteral("13") : QStringLiteral("12"));
    } else if (auto* combo = qobject_cast<ComboBox*>(control)) {
        // Sets the text directly rather than choosing a row, so the test doesn't depend on which
        // entries the list offers. As with text fields, the second value is only for a box that
        // already shows the first.
        combo->setText(combo->text() == QLatin1String("7") ? QStringLiteral("8") : QStringLiteral("7"));
    } else if (auto* slider = qobject_cast<HudSliderBase*>(control)) {
        // Uses the two ends of the range, which are valid whatever the slider's scale. On a range
        // of 0 to 32, a slider at 16 goes to 32 and one at 32 goes to 0. Minimum and maximum must
        // differ for the value to change.
        slider->setValue(slider->value() == slider->Maximum() ? slider->Minimum() : slider->Maximum());
    } else {
        // Reports the control by name but lets the test run on. A new kind of control needs a
        // branch above; otherwise its rows end up here and nothing is changed.
        ADD_FAILURE() << "no way to change " << control->objectName().toStdString();
    }
}

// Gives the expected text for fields that hold a double. The tests compare strings, so the digits
// must agree exactly with those in the snapshot.
QString number(double value)
{
    // Seventeen significant digits are enough to tell any two doubles apart. The g format drops
    // trailing zeros, so 4 becomes "4", but 0.1 becomes "0.10000000000000001". That is why the
    // examples call this helper for fractions instead of spelling out the text.
    return QString::number(value, 'g', 17);
}

} // namespace

// For each table row, loads the window for a new item, changes one control and compares the record
// before and after. The row's field must be among the changes, and once it and the permitted
// extras are struck out nothing may remain.
TEST_F(AdvancedWindowTest, EveryControlStoresIntoItsFieldAndNoOther)
{
    // Rows are tested one at a time. Changing all the controls and comparing once would not show
    // which control had written which field, so two swapped fields would go unnoticed.
    for (const Binding& b : kBindings) {
        // Adds the control's name to any failure reported inside this pass; the assertions are the
        // same for every row and wouldn't identify it by themselves.
        SCOPED_TRACE(b.control);
        // A new item for each row keeps the values stored by earlier rows out of this one.
        // Otherwise a field could already hold the value about to be stored, and the comparison
        // would see no change.
        item = makeBuiltinMovPresetItem();
        // An item without audio can take the OP-Atom box.
        item->EncodeAudioStreamsObjects.clear();
        // Emptying the list first puts the new item at index 0. If the previous row's item stayed,
        // the new one would be appended behind it and index 0 would still mean the old item.
        BatchItems.clear();
        BatchItems.append(item);
        // Selects the only item in the list. This comes before the window is loaded, so that the
        // window is filled for this item.
        batchListView().SelectedBatchIndex = 0;
        // Called again in every pass, after item, list and selection are in place. The reference
        // and the control found through it are used only within the pass.
        WindowAdvancedSettings& w = loaded();
        // The lookup is repeated for each row because it has to run against the window just
        // loaded.
        QWidget* control = controlAt(w, b.place, b.control);
        // A fatal check, since change() needs a real widget. It leaves the whole test, so rows
        // after a misspelled control name are not run.
        ASSERT_NE(control, nullptr);
        // Taken after loading, so anything written while the window was being filled belongs to
        // the starting state and isn't blamed on the control.
        const auto before = snapshot(advanced());
        // Catches a misspelled field name in the table before anything is changed, so it can't be
        // mistaken for a control that fails to store. Being fatal, it ends the test at this row.
        ASSERT_TRUE(before.contains(QString::fromLatin1(b.field)));
        // Goes through the control's own setter, so the store under test is the one set off by a
        // change made from code, without mouse or keyboard.
        change(control);
        // The second snapshot follows at once, with no event loop run in between. The handler must
        // therefore have stored its value by the time the setter returns; a store put off to a
        // later event would count as missing.
        QStringList changed = changedFields(before, snapshot(advanced()));
        // The message lists all the fields that did change, which shows at once whether the value
        // went to a neighbouring field or nowhere.
        EXPECT_TRUE(changed.contains(QString::fromLatin1(b.field))) << changed.join(QLatin1Char(' ')).toStdString();
        // Strikes out the expected field, so that what is left after the next loop is exactly the
        // set of unwanted changes.
        changed.removeAll(QString::fromLatin1(b.field));
        // Removing a name that isn't in the list does nothing, so a side effect that happened to
        // store the value already present is fine. With VideoDashEnable, for example, the GOP size
        // may or may not be among the changes.
        for (const QString& extra : alsoStored(QString::fromLatin1(b.control)))
            changed.removeAll(extra);
        // Any name left over is a field this control has no business writing, and the message
        // names it.
        EXPECT_TRUE(changed.isEmpty()) << changed.join(QLatin1Char(' ')).toStdString();
    }
}

// Checks what is stored rather than where: whether a control writes its row number, the row's text
// or a converted number, and what becomes of values out of range or text that is no number. A
// single loaded window serves all examples, so values stored by earlier ones remain in the record.
TEST_F(AdvancedWindowTest, StoredValuesAreTheRowsTextsAndNumbersOfTheDesigns)
{
    // Loaded once for the whole table. Several controls appear more than once, and each later
    // example starts from the value its predecessor left behind.
    WindowAdvancedSettings& w = loaded();
    // Unlike Binding, a row here carries the action itself, because the exact value put into the
    // control matters.
    struct Example {
        P place;
        const char* control;
        // Takes a plain QWidget so that one table can hold popups, sliders and text fields. The
        // function casts to its own class and uses the result unchecked, so row, slide and type
        // must each be paired with a control of the matching kind.
        std::function<void(QWidget*)> set;
        const char* field;
        // The expected value as text, whatever the field's own type, because snapshots are
        // compared as strings.
        QString stored;
    };
    // Returns a function that selects row r, holding the index by value so that it outlives this
    // call. What gets stored depends on the control: row 3 of the coder type stores "3", but row 4
    // of the thread slides stores the row's text, "8 slices".
    const auto row = [](int r) { return [r](QWidget* c) { qobject_cast<PopupMenu*>(c)->setSelectedRowIndex(r); }; };
    // Takes the slider's raw position, which need not be the stored number. For VideoVP8CPUUsed,
    // 16 is subtracted: positions 1, 16 and 32 store -15, 0 and 16. The chroma offset subtracts
    // 12, so 0, 12 and 24 store -12, 0 and 12. The psy trellis divides by 100, so 37 stores 0.37,
    // while VideoPsyStrength stores 37 unchanged.
    const auto slide = [](int v) { return [v](QWidget* c) { qobject_cast<HudSliderBase*>(c)->setValue(v); }; };
    // Keeps only the pointer to the text, which is fine for the string literals used below, as
    // they live as long as the program. A temporary buffer passed here would be gone by the time
    // the function runs.
    const auto type = [](const char* t) {
        return [t](QWidget* c) { qobject_cast<TextField*>(c)->setText(QString::fromLatin1(t)); };
    };
    // Edge cases worth knowing: a slider position past the end is held there, so 80 stores 69 for
    // Qmin and -5 stores -1 for the AV1 depth. Text fields keep their text, so "0120" keeps its
    // leading zero. For number fields a decimal comma or "NaN" gives 0, and whole numbers are cut
    // toward zero: "1000.9" gives 1000 and "-2.5" gives -2, where rounding down would give -3. The
    // comma example follows one that stored 0.3127, so its 0 shows that unreadable text overwrites
    // the old value.
    const Example examples[] = {
        {P::Window, "Convert_AdvancedCoderType", row(3), "EncodeOption_CoderType", QStringLiteral("3")},
        {P::Window, "VideoBFrames", row(18), "EncodeOption_BFrames", QStringLiteral("18")},
        {P::Window, "VideoRefs", row(2), "EncodeOption_Refs", QStringLiteral("2")},
        {P::Window, "Convert_AdvancedThreadSlides", row(4), "EncodeOption_ThreadSlides", QStringLiteral("8 slices")},
        {P::Window, "Convert_AdvancedThreadSlides", row(0), "EncodeOption_ThreadSlides", QStringLiteral("Disable")},
        {P::Window, "Convert_AdvancedScaler", row(16), "EncodeOption_Scaler", QStringLiteral("16")},
        {P::Window, "Convert_AdvancedPsyTrellis", slide(37), "EncodeOption_PsyTrellis", number(0.37)},
        {P::Window, "VideoPsyStrength", slide(37), "EncodeOption_PsyStrength", QStringLiteral("37")},
        {P::Window, "Convert_AdvancedQDiff", slide(4), "EncodeOption_QDiff", number(4)},
        {P::Window, "Convert_AdvancedQmin", slide(80), "EncodeOption_Qmin", QStringLiteral("69")},
        {P::Window, "VideoVP8CPUUsed", slide(1), "EncodeOption_VP8CpuUsed", QStringLiteral("-15")},
        {P::Window, "VideoVP8CPUUsed", slide(16), "EncodeOption_VP8CpuUsed", QStringLiteral("0")},
        {P::Window, "VideoVP8CPUUsed", slide(32), "EncodeOption_VP8CpuUsed", QStringLiteral("16")},
        {P::Window, "VideoProresBitsMacro", row(14), "EncodeOption_ProresBitsMacro", QStringLiteral("14")},
        {P::Window, "VideoFFVVersion", row(1), "EncodeOption_FFVVersion", QStringLiteral("1")},
        {P::Window, "VideoGOPSize", type("0120"), "EncodeOption_GOPSize", QStringLiteral("0120")},
        {P::Window, "Convert_SegmentListType", row(3), "EncodeOption_SegmentListFileFormat", QStringLiteral("3")},
        {P::X264Panel, "Convert_Advancedchromaoffset", slide(0), "EncodeOption_Chromaoffset", QStringLiteral("-12")},
        {P::X264Panel, "Convert_Advancedchromaoffset", slide(12), "EncodeOption_Chromaoffset", QStringLiteral("0")},
        {P::X264Panel, "Convert_Advancedchromaoffset", slide(24), "EncodeOption_Chromaoffset", QStringLiteral("12")},
        {P::X264Panel, "Videox264Level", row(12), "EncodeOption_264Level", QStringLiteral("4.1")},
        {P::X264Panel, "Videox264Partitions", row(0), "EncodeOption_264Partitions", QStringLiteral("Default")},
        {P::X264Panel, "Videox264DeblockAlpha", row(6), "EncodeOption_264DeblockAlpha", QStringLiteral("6")},
        {P::X265Panel, "VideoX265maxmerge", row(0), "EncodeOption_265maxmerge", QStringLiteral("0")},
        {P::X265Panel, "VideoX265MaxTUSize", row(3), "EncodeOption_265MaxTUSize", QStringLiteral("3")},
        {P::X265Panel, "VideoX265MasterWPX", type("0.3127"), "EncodeOption_265MasterWPX", number(0.3127)},
        {P::X265Panel, "VideoX265MasterWPX", type("0,3127"), "EncodeOption_265MasterWPX", number(0)},
        {P::X265Panel, "VideoX265MasterLMax", type("NaN"), "EncodeOption_265MasterLMax", number(0)},
        {P::X265Panel, "VideoX265MaxCLLValue", type("1000.9"), "EncodeOption_265MaxCLLValue", QStringLiteral("1000")},
        {P::X265Panel, "VideoX265MaxCLLValue", type("-2.5"), "EncodeOption_265MaxCLLValue", QStringLiteral("-2")},
        {P::AV1Panel, "Convert_AV1DenoiseBlockSize", row(5), "EncodeOptionAV1DenoiseBlockSize", QStringLiteral("5")},
        {P::AV1Panel, "Convert_AV1_LA_Depth", slide(-5), "EncodeOptionAV1LADepth", QStringLiteral("-1")},
    };
    // Order matters where a control repeats: the thread slides go to row 4 and then back to row 0,
    // so the second example has to replace "8 slices" with "Disable".
    for (const Example& e : examples) {
        // A control listed several times gives the same trace each time; the expected value in the
        // failure message tells its examples apart.
        SCOPED_TRACE(e.control);
        // Looked up by place and name as for the bindings, so panel controls are found in their
        // own panel here too.
        QWidget* control = controlAt(w, e.place, e.control);
        // The setters dereference the widget after their cast, so a missing control has to end the
        // test here.
        ASSERT_NE(control, nullptr);
        // Runs the stored action; the cast to the control's real class happens inside it.
        e.set(control);
        // A new snapshot is taken for each example, and only the named field is read; stray writes
        // are left to the bindings test. A misspelled field name fails as well, since value() then
        // returns an empty string and no example expects one.
        EXPECT_EQ(snapshot(advanced()).value(QString::fromLatin1(e.field)), e.stored);
    }
    // The slider shows hundredths and the others' captions from their
    // first change on.
    EXPECT_EQ(w.Convert_AdvancedPsyTrellis->valueText(), QStringLiteral("0.37"));
    // Set to -1 first, so that the caption is in place and the next step has to take it away
    // again.
    w.VideoSCThresholdSlider->setValue(-1);
    // At -1 the slider shows a word in place of a plain caption, which tells the user that the
    // threshold is disabled.
    EXPECT_EQ(w.VideoSCThresholdSlider->SliderName(), QStringLiteral("Off"));
    // Zero is an ordinary threshold, one step above the special value, so it marks the exact
    // border at which the caption has to go.
    w.VideoSCThresholdSlider->setValue(0);
    // Qt treats a null and an empty QString as equal, so either form of "no caption" passes.
    EXPECT_EQ(w.VideoSCThresholdSlider->SliderName(), QString());
}

// Changes every bound control twice, first with the loading flag set and then with the item
// removed from the batch, and expects the records to stay as they were. Since nothing at all may
// be stored, one comparison after each pass is enough.
TEST_F(AdvancedWindowTest, NothingIsStoredWhileLoadingOrForAnItemThatHasLeft)
{
    // The same window is kept for both passes, so the second one meets a window that was opened
    // for an item which then went away.
    WindowAdvancedSettings& w = loaded();
    // The starting state for both passes. It isn't taken again in between, because the first pass
    // must leave the record as it found it.
    const auto untouched = snapshot(advanced());
    // The general record is watched too, because the first pass also toggles
    // Convert_H264Bitstream, which is not in the table of advanced fields.
    const auto untouchedGeneral = snapshot(*item->general());
    // Stands in for a running loader: the handlers see the flag while every control is changed
    // under them. In real use, loading changes controls in the same way, and without this check it
    // would write half-loaded values back into the item.
    LoadingSettings = true;
    for (const Binding& b : kBindings)
        change(controlAt(w, b.place, b.control));
    // Changed by hand because kBindings has no row for it; it has to be inside the stretch where
    // the flag is set.
    w.Convert_H264Bitstream->setValue(!w.Convert_H264Bitstream->value());
    // Has to be cleared before the second pass. Left set, it would block every store by itself,
    // and the pass would say nothing about the removed item.
    LoadingSettings = false;
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // names of the fields that were written.
    EXPECT_EQ(changedFields(untouched, snapshot(advanced())), QStringList());
    // Covers the one control changed outside the table, whose effect the advanced snapshot alone
    // might not show.
    EXPECT_EQ(changedFields(untouchedGeneral, snapshot(*item->general())), QStringList());

    // The row is removed while the window is open: every change, by code or
    // by a click delivered as the program delivers events, stores nothing
    // and raises no error, so the settings file is still written.
    settingsGuards().UnhandledExceptionOccurred = false;
    // Only the batch lets go of the item. The fixture still refers to it, so its records can be
    // read and compared after the removal.
    BatchItems.clear();
    // Moved together with the list: an index of 0 would now point past the end of an empty list.
    // This is the state the handlers must cope with, a window still open and no selected item.
    batchListView().SelectedBatchIndex = -1;
    // change() goes by what each control shows now, so the controls move again: a popup that the
    // first pass left on its last row goes to row 0 here. The loading flag is clear this time, so
    // only the missing item can hold the stores back.
    for (const Binding& b : kBindings)
        change(controlAt(w, b.place, b.control));
    // Shown before the box is measured, since Qt brings a window's layout up to date when it is
    // shown and the click point depends on the box's height.
    w.show();
    // A plain check box stands for all controls here; the loop above has already changed each of
    // them from code.
    QWidget* box = w.Convert_AdvancedLoop;
    // A point in the box's own coordinates, five pixels from the left edge and halfway down. The
    // division drops any remainder, so a height of 17 gives 8, which is still inside.
    const QPoint inside(5, box->height() / 2);
    // Built as Qt reports a real press: the left button is both the cause of the event and among
    // the buttons held down. The position is given twice, relative to the box and on the screen.
    QMouseEvent press(QEvent::MouseButtonPress, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // On release the left button is still the cause but is no longer held, hence NoButton for the
    // state. Both events use the same point, so the release falls inside the box and completes the
    // click.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Sent directly, in the order press and then release, because only the pair makes a click. The
    // events live on the stack, so they must be delivered at once; Qt's event queue takes
    // ownership of what is posted to it and deletes it.
    notifyGuarded(qApp, box, &press);
    notifyGuarded(qApp, box, &release);
    // The flag was cleared just before the item was removed, so if it is set now, the cause lies
    // in the second pass or in the click.
    EXPECT_FALSE(settingsGuards().UnhandledExceptionOccurred);
    // Still compared with the snapshot from the start of the test, so it covers the second pass
    // and the click together.
    EXPECT_EQ(changedFields(untouched, snapshot(advanced())), QStringList());
    // Removes any file left by an earlier run, so that the one found at the end must have been
    // written by the save below. If there is none, remove() just returns false, which doesn't
    // matter here.
    QFile::remove(settingsFilePath());
    // Creates the settings folder along with any missing parents, and succeeds if it already
    // exists, so a missing folder can't be the reason for a missing file.
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    // Runs last, after all the changes without an item and the click, because the point is that
    // none of them keeps the settings from being saved.
    SavePreferences();
    // Looks only for the file's existence on disk; what was written into it is not examined here.
    EXPECT_TRUE(QFileInfo::exists(settingsFilePath()));
}
