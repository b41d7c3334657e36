/*
 * Puts the stored values of one filter entry into the controls of the video and audio filter
 * windows. A single table, kRows, ties each control to a property of the entry and to the way its
 * value is converted. LoadFilterSettings checks the item and index, raises the loading flag, then
 * walks the table once: video rows go by name to the video window, audio rows go through loadRow.
 * The merge stream rows wait for loadMergeStreams, because their popups must first be filled from
 * the item's audio streams. The table's order is part of its meaning, since loading one control
 * can change others.
 */
#include "ui/filters/filter_loader.h"

#include "batch/batch_list.h"
#include "batch/flag_scope.h"
#include "controls/page_panel.h"
#include "media/probe_parsers.h"
#include "platform/line_reader.h"
#include "records/audio_record.h"
#include "ui/filters/filter_pages.h"
#include "ui/filters/filter_selection.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"

#include <vector>

namespace kestrova {

namespace {

// clang-format off
#define LR(Control, Property, Kind, ...) \
    FilterLoaderRow{#Control, &WindowAudioFilters::Control, FilterField(&FilterObject::Property), nullptr, \
                    LoadKind::Kind, __VA_ARGS__}
// A row for a field that shows a file's name. The File member goes into its own slot of the row
// and the property stays empty, which is why loadRow reads `row.file` for this kind. Like LR, it
// names no window, so that field keeps the default the row type gives it.
#define LF(Control, Property) \
    FilterLoaderRow{#Control, &WindowAudioFilters::Control, {}, &FilterObject::Property, LoadKind::FileName, 0}
// A row for a control of the video window. It has no member pointer, because those in this table
// belong to WindowAudioFilters; the video window is given the control's name instead, so the first
// argument must be spelt exactly as in that window's control table. LoadFilterSettings passes
// loadControl only this name and the entry, so the kind and offset written here do not steer that
// call.
#define LV(Control, Property, Kind, Offset) \
    FilterLoaderRow{#Control, {}, FilterField(&FilterObject::Property), nullptr, LoadKind::Kind, Offset, \
                    FilterWindowKind::Video}
// clang-format on

// Every row of both windows in the order they are loaded. Some orders
// matter: the crop mode enables the edge fields before they get their
// numbers, a scale preset and a time code type fill the fields after them,
// the bs2b profile moves both sliders before they get their own numbers,
// the channel-map layout rebuilds the position popups before their rows
// are selected, and the merge stream popups get their rows built before
// theirs (they are loaded last, once per audio stream record).
const FilterLoaderRow kRows[] = {
    LV(Convert_FilterSquarePixelMode, CropSquareType, Row, 0),
    LV(Convert_FilterCropModulus, CropModulus, FixedRow, 0),
    LV(Convert_FilterAutoCropTypes, CropMode, Row, 0),
    LV(Convert_FilterAutoCropThreshold, CropModeThreshold, Slider, 0),
    LV(Convert_FilterAutoCropReset, CropModeReset, Slider, 0),
    LV(Convert_FilterCropRescale, CropRescaleResolution, Check, 0),
    LV(Convert_FilterCropTop, CropTop, NumberText, 0),
    LV(Convert_FilterCropBottom, CropBottom, NumberText, 0),
    LV(Convert_FilterCropLeft, CropLeft, NumberText, 0),
    LV(Convert_FilterCropRight, CropRight, NumberText, 0),
    LV(Convert_FilterTelecineOrder, TelecineOrder, Row, 0),
    LV(Convert_FilterTelecineMode, TelecineMode, Row, 0),
    LV(Convert_FilterTelecineField, TelecineField, Row, 0),
    LV(Convert_FilterTelecineCombMatch, TelecineCombMatch, Row, 0),
    LV(Convert_FilterTelecineCombdbg, TelecineCombdbg, Row, 0),
    LV(Convert_FilterTelecineDecimate, TelecineDecimate, Check, 0),
    LV(Convert_FilterAutoPad169, PadAutoto196, Check, 0),
    LV(Convert_FilterAutoPad43, PadAutoto43, Check, 0),
    LV(Convert_FilterPadKeepAspectRatio, PadKeepAspectRatio, Check, 0),
    LV(Convert_FilterPadRescaleResolution, PadRescaleResolution, Check, 0),
    LV(Convert_FilterCustomPadding, PadCustom, Check, 0),
    LV(Convert_FilterPadTop, PadTop, NumberText, 0),
    LV(Convert_FilterPadBottom, PadBottom, NumberText, 0),
    LV(Convert_FilterPadLeft, PadLeft, NumberText, 0),
    LV(Convert_FilterPadRight, PadRight, NumberText, 0),
    LV(Convert_FiltertpaddingColor, PadBorderColor, Colour, 0),
    LV(Convert_FilterYadifMode, YadifMode, Row, 0),
    LV(Convert_FilterYadifparity, Yadifparity, Row, 0),
    LV(Convert_FilterYadifAuto, YadifAuto, Row, 0),
    LV(Convert_FilterKerndeintthres, Kerndeintthres, Slider, 0),
    LV(Convert_FilterKerndeintmap, Kerndeintmap, Check, 0),
    LV(Convert_FilterKerndeintorder, Kerndeintorder, Check, 0),
    LV(Convert_FilterKerndeintsharp, Kerndeintsharp, Check, 0),
    LV(Convert_FilterKerndeinttwosharp, Kerndeinttwosharp, Check, 0),
    LV(Convert_FilterTInterlacedMode, TInterlacedMode, Row, 0),
    LV(Convert_FilterTInterlacedLowPass, TInterlacedLowPass, Check, 0),
    LV(Convert_FilterILluma_mode, ILluma_mode, Row, 0),
    LV(Convert_FilterILChroma_mode, ILChroma_mode, Row, 0),
    LV(Convert_FilterILAlpha_mode, ILAlpha_mode, Row, 0),
    LV(Convert_FilterILluma_swap, ILluma_swap, Check, 0),
    LV(Convert_FilterILChroma_swap, ILChroma_swap, Check, 0),
    LV(Convert_FilterILAlpha_swap, ILAlpha_swap, Check, 0),
    LV(Convert_FilterdctdnoizSigma, dctdnoizSigma, Slider, 0),
    LV(Convert_FilterdctdnoizOverlap, dctdnoizOverlap, Row, 0),
    LV(Convert_FilterScalePreset, ScalePreset, Row, 0),
    LV(Convert_FilterScaleWidth, ScaleWidth, NumberText, 0),
    LV(Convert_FilterScaleHeight, ScaleHeight, NumberText, 0),
    LV(Convert_FilterScaleKeepAspectRatio, ScaleKeepAspectRatio, Check, 0),
    LV(Convert_FilterScaleInterlacingMode, ScaleInterlacingMode, Row, 0),
    LV(Convert_FilterScaleInColorMatrix, ScaleInColorMatrix, Row, 0),
    LV(Convert_FilterScaleOutColorMatrix, ScaleOutColorMatrix, Row, 0),
    LV(Convert_FilterScaleInRange, ScaleInRange, Row, 0),
    LV(Convert_FilterScaleOutRange, ScaleOutRange, Row, 0),
    LV(Convert_FilterScaleforceOriginalAspectRatio, ScaleforceOriginalAspectRatio, Row, 0),
    LV(Convert_FilterRenderTimecodeType, RenderTimecodeType, Row, 0),
    LV(Convert_FilterRenderTimeCodeStart, RenderTimeCodeStart, Text, 0),
    LV(Convert_FilterRenderTimecodePos, RenderTimecodePos, Row, 0),
    LV(Convert_FilterRenderTimecodeFontSize, RenderTimecodeFontSize, RowByText, 0),
    LV(Convert_FilterRenderTimecodeOpacity, RenderTimecodeOpacity, Slider, 0),
    LV(Convert_FilterRenderTimecodeReal, RenderTimecodeReal, Check, 0),
    LV(Convert_FilterRenderTimecodeCustom, RenderTimecodeCustom, Check, 0),
    LV(Convert_FilterRenderTimecodeFrameNumber, RenderTimecodeFrameNumber, Check, 0),
    LV(Convert_FilterRenderTimecodeFrameType, RenderTimecodeFrameType, Check, 0),
    LV(Convert_FilterColorBalanceRS, ColorBalanceRS, Slider, 100),
    LV(Convert_FilterColorBalanceGS, ColorBalanceGS, Slider, 100),
    LV(Convert_FilterColorBalanceBS, ColorBalanceBS, Slider, 100),
    LV(Convert_FilterColorBalanceRM, ColorBalanceRM, Slider, 100),
    LV(Convert_FilterColorBalanceGM, ColorBalanceGM, Slider, 100),
    LV(Convert_FilterColorBalanceBM, ColorBalanceBM, Slider, 100),
    LV(Convert_FilterColorBalanceRH, ColorBalanceRH, Slider, 100),
    LV(Convert_FilterColorBalanceGH, ColorBalanceGH, Slider, 100),
    LV(Convert_FilterColorBalanceBH, ColorBalanceBH, Slider, 100),
    LV(Convert_FilterColorMatrixSource, ColorMatrixSource, Row, 0),
    LV(Convert_FilterColorMatrixDestination, ColorMatrixDestination, Row, 0),
    LV(Convert_FilterDejudder, Dejudder, Row, 0),
    LR(Convert_FilterATempo, Atempo, Slider, 0),
    LR(Convert_FilterEarwax, Earwax, Check, 0),
    LV(Convert_FilterWatermarkFileDisplay, WatermarkFileDisplay, Text, 0),
    LV(Convert_FilterWatermarkPosition, WatermarkPosition, Row, 0),
    LV(Convert_FilterWatermarkXOffset, watermarkXOffset, Text, 0),
    LV(Convert_FilterWatermarkYOffset, watermarkYOffset, Text, 0),
    LV(Convert_FilterWatermarkRescale, WatermarkRescale, Check, 0),
    LV(Convert_FilterWatermarkScaleX, WatermarkScaleX, Text, 0),
    LV(Convert_FilterWatermarkScaleY, WatermarkScaleY, Text, 0),
    LV(Convert_FilterWatermarkTransparency, watermarkTransparency, Slider, 0),
    LV(Convert_FilterFadeIn, FadeIn, ComboNumber, 0),
    LV(Convert_FilterFadeOut, FadeOut, ComboNumber, 0),
    LV(VideoFilterFadeAlpha, FadeAlpha, Slider, 0),
    LR(Convert_FilterAudioFadeIn, AudioFadeIn, ComboNumber, 0),
    LR(Convert_FilterAudioFadeOut, AudioFadeOut, ComboNumber, 0),
    LV(Convert_FilterBoxBlurLumaRadius, BoxBlurLumaRadius, Slider, 0),
    LV(Convert_FilterBoxBlurLumaPower, BoxBlurLumaPower, Slider, 0),
    LV(Convert_FilterBoxBlurChromaRadius, BoxBlurChromaRadius, Slider, 0),
    LV(Convert_FilterBoxBlurChromaPower, BoxBlurChromaPower, Slider, 0),
    LV(Convert_FilterBoxBlurAlphaRadius, BoxBlurAlphaRadius, Slider, 0),
    LV(Convert_FilterBoxBlurAlphaPower, BoxBlurAlphaPower, Slider, 0),
    LV(Convert_FilterRotateAngle, RotateAngle, ComboNumber, 0),
    LV(Convert_FilterRotateFlipHorizontal, RotateFlipHorizontal, Check, 0),
    LV(Convert_FilterRotateFlipVertical, RotateFlipVertical, Check, 0),
    LV(Convert_FilterRotateBilinearInterpolation, RotateBilinearInterpolation, Check, 0),
    LV(Convert_FilterRotateTurn, RotateTurn, Row, 0),
    LR(Convert_FilterVolume, Volume, Slider, 100),
    LR(Convert_FilterVolumeClipping, VolumeClipping, Check, 0),
    LV(Convert_FilterMCDeintMode, MCDeintMode, Row, 0),
    LV(Convert_FilterMCDeintParity, MCDeintParity, Row, 0),
    LV(Convert_FilterMCDeintQP, MCDeintQP, Slider, 0),
    LR(Convert_Filterbs2bProfile, bs2bProfile, Row, 0),
    LR(Convert_Filterbs2bFcut, bs2bFcut, Slider, 0),
    LR(Convert_Filterbs2bFeed, bs2bFeed, Slider, 0),
    LV(Convert_FilterelbgLength, elbgLength, Slider, 0),
    LV(Convert_Filterelbgsteps, elbgSteps, Slider, 0),
    LV(Convert_FilterelbgSeed, elbgSeed, Slider, 0),
    LV(Convert_FilterEdgeDetectLow, EdgeDetectLow, Slider, 0),
    LV(Convert_FilterEdgeDetectHigh, EdgeDetectHigh, Slider, 0),
    LV(Convert_FilterEdgeDetectMode, EdgeDetectMode, Row, 0),
    LV(Convert_FilterDrawTextText, DrawTextText, Text, 0),
    LV(Convert_FilterDrawTextFont, DrawTextFont, RowByText, 0),
    LV(Convert_FilterDrawTextSize, DrawTextSize, RowByText, 0),
    LV(Convert_FilterDrawTextColor, DrawTextColor, Colour, 0),
    LV(Convert_FilterDrawTextPosX, DrawTextPosX, Text, 0),
    LV(Convert_FilterDrawTextPosY, DrawTextPosY, Text, 0),
    LV(Convert_FilterDrawTextAlpha, DrawTextAlpha, Slider, 0),
    LV(Convert_FilterDrawTextShadowX, DrawTextShadowX, Slider, 0),
    LV(Convert_FilterDrawTextShadowY, DrawTextShadowY, Slider, 0),
    LV(Convert_FilterDrawTextShadowColor, DrawTextShadowColor, Colour, 0),
    LV(Convert_FilterDrawTextBox, DrawTextBox, Check, 0),
    LV(Convert_FilterDrawTextScroll, DrawTextScrolling, Check, 0),
    LV(Convert_FilterDrawTextBoxScrollSpeed, DrawTextScrollSpeed, Slider, 0),
    LV(Convert_FilterDrawTextSetText, DrawTextsetText, Row, 0),
    LV(Convert_FilterDrawTextBoxColor, DrawTextBoxColor, Colour, 0),
    LV(Convert_FilterDrawTextBoxBorderW, DrawTextBoxBorderW, Slider, 0),
    LV(Convert_FilterDrawTextPosXSet, DrawTextPosXSet, Row, 0),
    LV(Convert_FilterDrawTextPosYSet, DrawTextPosYSet, Row, 0),
    LV(Convert_FilterCurvesPreset, CurvesPreset, Row, 0),
    LV(Convert_FilterCurvesASVFile, CurvesASVFileDisplay, Text, 0),
    LV(Convert_FilterHisteqStrength, HisteqStrength, Slider, 0),
    LV(Convert_FilterHisteqIntensity, HisteqIntensity, Slider, 0),
    LV(Convert_FilterHisteqAntibanding, HisteqAntibanding, Row, 0),
    LV(Convert_Filterw3fdifFilter, w3fdifFilter, Row, 0),
    LV(Convert_Filterw3fdifDeint, w3fdifDeint, Row, 0),
    LV(Convert_FilterVignetteAngle, VignetteAngle, Slider, 0),
    LV(Convert_FilterVignetteMode, VignetteMode, Row, 0),
    LV(Convert_FilterVignetteEval, VignetteEval, Row, 0),
    LV(Convert_FilterVignetteAspect, VignetteAspect, Row, 0),
    LV(Convert_FilterVignetteDither, VignetteDither, Check, 0),
    LV(Convert_FilterUnsharpenlumamsizex, Unsharpenlumamsizex, Slider, 0),
    LV(Convert_FilterUnsharpenlumamsizey, Unsharpenlumamsizey, Slider, 0),
    LV(Convert_FilterUnsharpenLumaAmount, UnsharpenLumaAmount, Slider, 0),
    LV(Convert_FilterUnsharpenChromamsizex, UnsharpenChromamsizex, Slider, 0),
    LV(Convert_FilterUnsharpenChromamsizey, UnsharpenChromamsizey, Slider, 0),
    LV(Convert_FilterUnsharpenChromaAmount, UnsharpenChromaAmount, Slider, 0),
    LV(Convert_Filterhqdn3dLumaSpatial, hqdn3dLumaSpatial, Slider, 0),
    LV(Convert_Filterhqdn3dChromaspatial, hqdn3dChromaSpatial, Slider, 0),
    LV(Convert_Filterhqdn3dLumatmp, hqdn3dLumatmp, Slider, 0),
    LV(Convert_Filterhqdn3dchromatmp, hqdn3dchromatmp, Slider, 0),
    LV(Convert_FilterOwDenoiseDepth, OwDenoiseDepth, Slider, 0),
    LV(Convert_FilterOwDenoiseLumaStrength, OwDenoiseLumaStrength, Slider, 0),
    LV(Convert_FilterOwDenoiseChromaStrength, OwDenoiseChromaStrength, Slider, 0),
    LV(Convert_FilterSetPTSValue, SetPTSValue, ComboText, 0),
    LV(Convert_FilterFieldOrder, FieldOrder, Row, 0),
    LV(Convert_FilterVideoFramePackFormat, FramePackFormat, Row, 0),
    LV(Convert_FramePackExternalFileDisplay, FramePackExternalFile, Text, 0),
    LV(Convert_Filterstereo3dInputFormat, Stereo3dInputFormat, Row, 0),
    LV(Convert_Filterstereo3dOutputFormat, Stereo3dOutputFormat, Row, 0),
    LV(Convert_FilterDelogoTop, DelogoTop, Text, 0),
    LV(Convert_FilterDelogoLeft, DelogoLeft, Text, 0),
    LV(Convert_FilterDelogoWidth, DelogoWidth, Text, 0),
    LV(Convert_FilterDelogoHeight, DelogoHeight, Text, 0),
    LV(Convert_FilterDelogoShow, DelogoShow, Check, 0),
    LR(Convert_FilterAResampleDitherMethod, AResampleDitherMethod, Row, 0),
    LR(Convert_FilterAResampleAsync, AResampleAsync, ComboText, 0),
    LR(Convert_FilterAResampleCutoff, AResampleCutoff, Slider, 0),
    LR(Convert_FilterAResampleDitherSamples, AResampleDitherSamples, Row, 0),
    LR(Convert_FilterAResampleDitherScale, AResampleDitherScale, Slider, 0),
    LR(Convert_FilterAResampleFilterScale, AResampleFilterScale, Slider, 0),
    LR(Convert_FilterAResampleFilterType, AResampleFilterType, Row, 0),
    LR(Convert_FilterAResamplePhaseShift, AResamplePhaseShift, Slider, 0),
    LR(Convert_FilterAResampleLinInterpolation, AResampleLinInterpolation, Check, 0),
    LR(Convert_FilterAResampleRematrixMaxval, AResamplerRematrixMaxval, Check, 0),
    LV(Convert_FilterEQContrast, EQContrast, Slider, 0),
    LV(Convert_FilterEQBrightness, EQBrightness, Slider, 0),
    LV(Convert_FilterEQSaturation, EQSaturation, Slider, 0),
    LV(Convert_FilterEQGamma, EQGamma, Slider, 0),
    LV(Convert_FilterSmartBlurLumaRadius, SmartblurLumaRadius, Slider, 100),
    LV(Convert_FilterSmartBlurLumaStrength, SmartblurLumaStrength, Slider, 100),
    LV(Convert_FilterSmartBlurLumaThreshold, SmartblurLumaThreshold, Slider, 100),
    LV(Convert_FilterSmartBlurChromaRadius, SmartblurChromaRadius, Slider, 100),
    LV(Convert_FilterSmartBlurChromaStrength, SmartblurChromaStrength, Slider, 100),
    LV(Convert_FilterSmartBlurChromaThreshold, SmartblurChromaThreshold, Slider, 100),
    LV(Convert_FilterhqxScale, hqxScale, Row, 0),
    LV(Convert_FilterTimeCutterStart, CutTimerStart, ComboText, 0),
    LV(Convert_FilterTimeCutterEnd, CutTimerEnd, ComboText, 0),
    LV(Convert_FilterDeshakeTop, DeShakeTop, Text, 0),
    LV(Convert_FilterDeshakeLeft, DeShakeLeft, Text, 0),
    LV(Convert_FilterDeshakeWidth, DeShakeWidth, Text, 0),
    LV(Convert_FilterDeshakeHeight, DeShakeHeight, Text, 0),
    LV(Convert_FilterDeshakeBlockSize, DeShakeBlockSize, Slider, 0),
    LV(Convert_FilterDeshakeContrast, DeShakeContrast, Slider, 0),
    LV(Convert_FilterDeshakeEdge, DeShakeEdge, Row, 0),
    LV(Convert_FilterDeshakeSearchStrategy, DeShakeSearch, Row, 0),
    LV(Convert_FilterVidStabAccuracy, VidStabAccuracy, Slider, 0),
    LV(Convert_FilterVidStabMincontrast, VidStabMincontrast, Slider, 0),
    LV(Convert_FilterVidStabShakiness, VidStabShakiness, Slider, 0),
    LV(Convert_FilterVidStabStepsize, VidStabStepsize, Slider, 0),
    LV(Convert_FilterVidStabTripod, VidStabTripod, Slider, 0),
    LV(Convert_FilterVidStabSmoothing, VidStabSmoothing, Slider, 0),
    LV(Convert_FilterVidStabMaxshift, VidStabMaxshift, Slider, 0),
    LV(Convert_FilterVidStabMaxangle, VidStabMaxangle, Slider, 0),
    LV(Convert_FilterVidStabOptalgo, VidStabOptalgo, Row, 0),
    LV(Convert_FilterVidStabCrop, VidStabCrop, Row, 0),
    LV(Convert_FilterVidStabZoom, VidStabZoom, Slider, 0),
    LV(Convert_FilterVidStabZoomspeed, VidStabZoomspeed, Slider, 0),
    LV(Convert_FilterVidStabOptZoom, VidStabOptZoom, Row, 0),
    LV(Convert_FilterVidStabInterpol, VidStabInterpol, Row, 0),
    LV(Convert_FilterVidStabInvert, VidStabInvert, Check, 0),
    LV(Convert_FilterVidStabRelative, VidStabRelative, Check, 0),
    LV(Convert_FilterVidStabVirtualTripod, VidStabVirtualTripod, Check, 0),
    LR(Convert_FilterdynaudnormF, DynaudnormF, Slider, 0),
    LR(Convert_FilterdynaudnormG, DynaudnormG, Slider, 0),
    LR(Convert_FilterdynaudnormP, DynaudnormP, Slider, 0),
    LR(Convert_FilterdynaudnormM, DynaudnormM, Slider, 0),
    LR(Convert_FilterdynaudnormR, DynaudnormR, Slider, 0),
    LR(Convert_FilterdynaudnormN, DynaudnormN, Check, 0),
    LR(Convert_FilterdynaudnormB, DynaudnormB, Check, 0),
    LR(Convert_FilterdynaudnormS, DynaudnormS, Slider, 0),
    LV(Convert_FilterFramerateFPS, FramerateFPS, ComboText, 0),
    LV(Convert_FilterFramerateInterpStart, FramerateInterpStart, Slider, 0),
    LV(Convert_FilterFramerateInterpEnd, FramerateInterpEnd, Slider, 0),
    LV(Convert_FilterFramerateScene, FramerateScene, Slider, 0),
    LV(Convert_FilterFramerateSceneDetect, FramerateSceneChange, Check, 0),
    LV(Convert_FilterFramestepStep, FramestepStep, ComboText, 0),
    LV(Convert_FilterLUT3DFIle, LUT3DFile, FilePath, 0),
    LV(Convert_FilterLUT3DMode, LUT3DMode, Row, 0),
    LV(Convert_FilterSetSAR, SetSAR, ComboText, 0),
    LV(Convert_FilterSetDAR, SetDAR, ComboText, 0),
    LV(Convert_FilterVideoReverse, VideoReverse, Check, 0),
    LR(Convert_FilterAudioReverse, AudioReverse, Check, 0),
    LR(Convert_FilterASetPTSValue, aSetPTSValue, ComboText, 0),
    LV(Convert_FilterFormat, FormatPixelFormat, RowByText, 0),
    LV(Convert_FilterGradfunStrength, GradfunStrength, Slider, 0),
    LV(Convert_FilterGradfunRadius, GradfunRadius, Slider, 0),
    LV(Convert_FilteratadenoiseA1, atadenoiseA1, Slider, 0),
    LV(Convert_FilteratadenoiseB1, atadenoiseB1, Slider, 0),
    LV(Convert_FilteratadenoiseA2, atadenoiseA2, Slider, 0),
    LV(Convert_FilteratadenoiseB2, atadenoiseB2, Slider, 0),
    LV(Convert_FilteratadenoiseA3, atadenoiseA3, Slider, 0),
    LV(Convert_FilteratadenoiseB3, atadenoiseB3, Slider, 0),
    LV(Convert_FilteratadenoiseS, atadenoiseS, Slider, 0),
    LR(Convert_FilterChannelMapLayout, ChannelMappingLayout, Row, 0),
    LR(ChannelMapFrontLeft, ChannelMappingFL, Row, 0),
    LR(ChannelMapFrontCenter, ChannelMappingFC, Row, 0),
    LR(ChannelMapFrontRight, ChannelMappingFR, Row, 0),
    LR(ChannelMapMidLeft, ChannelMappingML, Row, 0),
    LR(ChannelMapMidCenter, ChannelMappingMC, Row, 0),
    LR(ChannelMapMidRight, ChannelMappingMR, Row, 0),
    LR(ChannelMapBackLeft, ChannelMappingBL, Row, 0),
    LR(ChannelMapBackRight, ChannelMappingBR, Row, 0),
    LV(Convert_FilterDetelecineFirstField, DeTelecineFirstField, Row, 0),
    LV(Convert_FilterDetelecineStartField, DeTelecineStartFrame, Slider, 0),
    LV(Convert_FilterDetelecinePattern, DeTelecinePatern, ComboText, 0),
    LV(Convert_FilterMInterpolateFPS, minterpolateFPS, ComboText, 0),
    LV(Convert_FilterMInterpolatembsize, minterpolatembsize, Row, 0),
    LV(Convert_FilterMInterpolatemcmode, minterpolatemcmode, Row, 0),
    LV(Convert_FilterMInterpolatememode, minterpolatememode, Row, 0),
    LV(Convert_FilterMInterpolateme, minterpolatememe, Row, 0),
    LV(Convert_FilterMInterpolateMiMode, minterpolatemimode, Row, 0),
    LV(Convert_FilterMInterpolatescd, minterpolatescd, Row, 0),
    LV(Convert_FilterMInterpolatescdthreshold, minterpolatescdthreshold, Slider, 0),
    LV(Convert_FilterMInterpolatesearchparam, minterpolatesearchparam, Row, 0),
    LV(Convert_FilterMInterpolatevsmbc, minterpolatevsmbc, Check, 0),
    LV(Convert_FilterColorSpaceInAll, ColorSpaceInAll, Row, 0),
    LV(Convert_FilterColorSpaceOutAll, ColorSpaceOutAll, Row, 0),
    LV(Convert_FilterColorSpaceDither, ColorSpaceDither, Row, 0),
    LV(Convert_FilterColorSpaceFast, ColorSpaceFast, Check, 0),
    LV(Convert_FilterColorSpaceOutputFormat, ColorSpaceOutFormat, Row, 0),
    LV(Convert_FilterColorSpaceInPrimaries, ColorSpaceInPrimaries, Row, 0),
    LV(Convert_FilterColorSpaceOutputPrimaries, ColorSpaceOutPrimaries, Row, 0),
    LV(Convert_FilterColorspaceInputColorSpace, ColorspaceInputColorSpace, Row, 0),
    LV(Convert_FilterColorspaceOuputColorSpace, ColorspaceOutputColorSpace, Row, 0),
    LV(Convert_FilterColorSpaceInputtransfer, ColorSpaceInputtransfer, Row, 0),
    LV(Convert_FilterColorSpaceOutputtransfer, ColorSpaceoutputtransfer, Row, 0),
    LV(Convert_FilterColorSpaceOutputRange, ColorSpaceOutRange, Row, 0),
    LV(Convert_FilterColorSpaceInRange, ColorSpaceInRange, Row, 0),
    LV(Convert_FilterColorSpaceWPadapt, ColorSpaceWPadapt, Row, 0),
    LV(Convert_FilterField, Field, Row, 0),
    LV(Convert_FilterdeBlockFilterType, deblockfiltertype, Row, 0),
    LV(Convert_FilterdeBlockBlockSize, deblockBlockSize, Slider, 0),
    LV(Convert_FilterdeBlockAlphaThreshold, deblockAlphaThreshold, Slider, 0),
    LV(Convert_FilterdeBlockBetaThreshold, deblockBetaThreshold, Slider, 0),
    LV(Convert_FilterdeBlockGammaThreshold, deblockGammaThreshold, Slider, 0),
    LV(Convert_FilterdeBlockDeltaThreshold, deblockDeltaThreshold, Slider, 0),
    LV(Convert_FilterBlurredBackgroundOrientation, BlurBackgroundOrientation, Row, 0),
    LV(Convert_FilterBlurredBackgroundBlurStrength, BlurBackgroundBlurStrength, Slider, 0),
    LV(Convert_FilterBlackDetectMode, blackdetectMode, Row, 0),
    LV(Convert_FilterToneMapType, TonemapType, Row, 0),
    LV(Convert_FilterToneMapTune, TonemapTune, Slider, 0),
    LV(Convert_FilterToneMapDesaturation, TonemapDesaturation, Slider, 0),
    LV(Convert_FilterToneMapPeak, TonemapPeak, Slider, 0),
    LV(Convert_FilterToneMapWidth, ZscaleWidth, NumberText, 0),
    LV(Convert_FilterToneMapHeight, ZscaleHeight, NumberText, 0),
    LV(Convert_FilterToneMapDither, ZscaleDither, Row, 0),
    LV(Convert_FilterToneMapFilter, ZscaleFilter, Row, 0),
    LV(Convert_FilterToneMapRange, ZscaleRange, Row, 0),
    LV(Convert_FilterToneMapPrimaries, ZscalePrimaries, Row, 0),
    LV(Convert_FilterToneMapTransfer, ZscaleTransfer, Row, 0),
    LV(Convert_FilterToneMapMatrix, ZscaleMatrix, Row, 0),
    LV(Convert_FilterToneMapRangeIn, ZscaleRangeIn, Row, 0),
    LV(Convert_FilterToneMapPrimariesIn, ZscalePrimariesIn, Row, 0),
    LV(Convert_FilterToneMapTransferIn, ZscaleTransferIn, Row, 0),
    LV(Convert_FilterToneMapMatrixIn, ZscaleMatrixIn, Row, 0),
    LV(Convert_FilterToneMapChromal, ZscaleChromal, Row, 0),
    LV(Convert_FilterToneMapChromalin, ZscaleChromalin, Row, 0),
    LV(Convert_FilterDeflickerSize, DeflickerSize, Slider, 0),
    LV(Convert_FilterDeflickerMode, DeflickerMode, Row, 0),
    LV(Convert_FilterVibranceIntensity, vibranceIntencity, Slider, 0),
    LV(Convert_FilterVibrancerbal, vibrancerbal, Slider, 0),
    LV(Convert_FilterVibrancegbal, vibrancegbal, Slider, 0),
    LV(Convert_FilterVibrancebbal, vibrancebbal, Slider, 0),
    LV(Convert_FilterVibranceAlternate, VibranceAlternate, Check, 0),
    LV(Convert_FiltertPadStartFrames, tPadStartFrames, Slider, 0),
    LV(Convert_FiltertPadEndFrames, tPadEndFrames, Slider, 0),
    LV(Convert_FiltertPadKindFramesStart, tPadKindFramesStart, Row, 0),
    LV(Convert_FiltertPadKindFramesEnd, tPadKindFramesEnd, Row, 0),
    LV(Convert_FilterNLmeansDenoising, NLMeansDenoising, Slider, 0),
    LV(Convert_FilterNLmeansPatchsize, NLMeansPatchsize, Slider, 0),
    LV(Convert_FilterNLmeansResearchsize, NLMeansResearchsize, Slider, 0),
    LV(Convert_FilterNormalizeSmoothing, NormalizeSmoothing, Slider, 0),
    LV(Convert_FilterNormalizeStrength, NormalizeStrength, Slider, 0),
    LV(Convert_FilterNormalizeIndependence, NormalizeRatio, Slider, 0),
    LV(Convert_FiltertVaguedenoiserThreshold, VaguedenoiserThreshold, Slider, 0),
    LV(Convert_FiltertVaguedenoiserMethode, VaguedenoiserMethode, Row, 0),
    LV(Convert_FiltertVaguedenoiserNsteps, VaguedenoiserNsteps, Slider, 0),
    LV(Convert_FiltertVaguedenoiserPercent, VaguedenoiserPercent, Slider, 0),
    LV(Convert_FiltertVaguedenoiserPlanes, VaguedenoiserPlanes, Row, 0),
    LV(Convert_FilterbwdifMode, bwdifMode, Row, 0),
    LV(Convert_FilterbwdifParity, bwdifParity, Row, 0),
    LV(Convert_FilterbwdifDeint, bwdifdeint, Row, 0),
    LV(Convert_FilterRemovegrainMode1, removegrainMode1, Row, 0),
    LV(Convert_FilterRemovegrainMode2, removegrainMode2, Row, 0),
    LV(Convert_FilterRemovegrainMode3, removegrainMode3, Row, 0),
    LV(Convert_FilterRemovegrainMode4, removegrainMode4, Row, 0),
    LV(Convert_FilterNnediWeightsFileText, NnediWeightsFile, FileName, 0),
    LV(Convert_FilterNnediDeint, NnediDeint, Row, 0),
    LV(Convert_FilterNnediEtype, NnediEtype, Row, 0),
    LV(Convert_FilterNnediField, NnediField, Row, 0),
    LV(Convert_FilterNnediNNS, NnediNNS, Row, 0),
    LV(Convert_FilterNnediNSize, NnediNsize, Row, 0),
    LV(Convert_FilterNnediPscrn, NnediPscrn, Row, 0),
    LV(Convert_FilterNnediQual, NnediQual, Row, 0),
    LR(Convert_FilterAdelayCh1, ADelayCh1, Text, 0),
    LR(Convert_FilterAdelayCh2, ADelayCh2, Text, 0),
    LR(Convert_FilterAdelayCh3, ADelayCh3, Text, 0),
    LR(Convert_FilterAdelayCh4, ADelayCh4, Text, 0),
    LR(Convert_FilterAdelayCh5, ADelayCh5, Text, 0),
    LR(Convert_FilterAdelayCh6, ADelayCh6, Text, 0),
    LR(Convert_FilterAdelayCh7, ADelayCh7, Text, 0),
    LR(Convert_FilterAdelayAll, ADelayAll, Check, 0),
    LR(Convert_FilterEBUR128, EBUR128, Row, 0),
    LR(Convert_FilterLoudNormI, LoudNormI, Slider, 0),
    LR(Convert_FilterLoudNormLRA, LoudNormLRA, Slider, 0),
    LR(Convert_FilterLoudNormTP, LoudNormTP, Slider, 0),
    LR(Convert_FilterLoudNormMode, LoudNormMode, Row, 0),
    LR(Convert_FilterLoudnormLinear, LoudNormLinear, Check, 0),
    LR(Convert_FilterLoudnormDualMono, LoudNormDualMono, Check, 0),
    LR(Convert_FilteradeclickWindow, ADeclickWindow, Slider, 0),
    LR(Convert_FilteradeclickArorder, ADeclickArorder, Slider, 0),
    LR(Convert_FilteradeclickBurst, ADeclickBurst, Slider, 0),
    LR(Convert_FilteradeclickOverlap, ADeclickOverlap, Slider, 0),
    LR(Convert_FilteradeclickThreshold, ADeclickThreshold, Slider, 0),
    LR(Convert_FilteraexciterLevelin, aExciterLevelin, Slider, 0),
    LR(Convert_FilteraexciterLevelOut, aExciterLevelOut, Slider, 0),
    LR(Convert_FilteraexciterAmount, aExciterAmount, Slider, 0),
    LR(Convert_FilteraexciterDrive, aExciterDrive, Slider, 0),
    LR(Convert_FilteraexciterBlend, aExciterBlend, Slider, 10),
    LR(Convert_FilteraexciterFreq, aExciterFreq, Slider, 0),
    LR(Convert_FilteraexciterCeil, aExciterCeil, Slider, 0),
    LV(Convert_FiltermpdecimateMax, mpdecimateMax, Slider, 0),
    LV(Convert_FiltermpdecimateHi, mpdecimateHi, Slider, 0),
    LV(Convert_FiltermpdecimateLo, mpdecimateLo, Slider, 0),
    LV(Convert_FiltermpdecimateFrac, mpdecimateFrac, Slider, 0),
    LV(Convert_FilterMPDecimatePTS, mpdecimatePTS, Check, 0),
    LV(Convert_Filterbm3dSigma, bm3dSigma, Slider, 0),
    LV(Convert_Filterbm3dBlock, bm3dBlock, Slider, 0),
    LV(Convert_Filterbm3dBstep, bm3dBstep, Slider, 0),
    LV(Convert_Filterbm3dGroup, bm3dGroup, Slider, 0),
    LV(Convert_Filterbm3dRange, bm3dRange, Slider, 0),
    LV(Convert_Filterbm3dMstep, bm3dMstep, Slider, 0),
    LV(Convert_Filterbm3dThmse, bm3dThmse, Slider, 0),
    LV(Convert_Filterbm3dHdthr, bm3dHdthr, Slider, 0),
    LV(Convert_Filterbm3dEstim, bm3dEstim, Row, 0),
    LV(Convert_Filterbm3dRef, bm3dRef, Check, 0),
    LV(Convert_Filterv360Input, v360Input, Row, 0),
    LV(Convert_Filterv360Output, v360Output, Row, 0),
    LV(Convert_Filterv360Interp, v360Interp, Row, 0),
    LV(Convert_Filterv360Instereo, v360Instereo, Row, 0),
    LV(Convert_Filterv360Outstereo, v360Outstereo, Row, 0),
    LV(Convert_Filterv360Yaw, v360Yaw, Slider, 0),
    LV(Convert_Filterv360Pitch, v360Pitch, Slider, 0),
    LV(Convert_Filterv360Roll, v360Roll, Slider, 0),
    LV(Convert_Filterv360RoOrder, v360RoOrder, Row, 0),
    LV(Convert_Filterv360FlipH, v360FlipH, Check, 0),
    LV(Convert_Filterv360FlipV, v360FlipV, Check, 0),
    LV(Convert_Filterv360FlipD, v360FlipD, Check, 0),
    LV(Convert_Filterv360Intrans, v360Intrans, Check, 0),
    LV(Convert_Filterv360Outtrans, v360Outtrans, Check, 0),
    LV(Convert_Filterv360Alphamask, v360Alphamask, Check, 0),
    LV(Convert_FilterDecimateCycle, decimatecycle, Slider, 0),
    LV(Convert_FilterDecimateDupthresh, decimatedupthresh, Slider, 0),
    LV(Convert_FilterDecimateScthresh, decimatescthresh, Slider, 0),
    LV(Convert_FilterDecimateChroma, decimatechroma, Check, 0),
    LR(Convert_FilterAMergeMode, AmergeMode, Row, 0),
    LR(Convert_FilterAMergeLayout, AmergeLayOut, Row, 0),
    LR(Convert_FilterAMergeLayout2, AmergeLayOut2, Row, 0),
    LF(Convert_FilterAMergeExtAudioDisplay0, AMergeExtFile0),
    LF(Convert_FilterAMergeExtAudioDisplay1, AMergeExtFile1),
    LF(Convert_FilterAMergeExtAudioDisplay2, AMergeExtFile2),
    LF(Convert_FilterAMergeExtAudioDisplay3, AMergeExtFile3),
    LF(Convert_FilterAMergeExtAudioDisplay4, AMergeExtFile4),
    LF(Convert_FilterAMergeExtAudioDisplay5, AMergeExtFile5),
    LF(Convert_FilterAMergeExtAudioDisplay6, AMergeExtFile6),
    LF(Convert_FilterAMergeExtAudioDisplay7, AMergeExtFile7),
    LR(Convert_FilterAMerge0, AMerge0, MergeStream, 0),
    LR(Convert_FilterAMerge1, AMerge1, MergeStream, 0),
    LR(Convert_FilterAMerge2, AMerge2, MergeStream, 0),
    LR(Convert_FilterAMerge3, Amerge3, MergeStream, 0),
    LR(Convert_FilterAMerge4, Amerge4, MergeStream, 0),
    LR(Convert_FilterAMerge5, Amerge5, MergeStream, 0),
    LR(Convert_FilterAMerge6, Amerge6, MergeStream, 0),
    LR(Convert_FilterAMerge7, Amerge7, MergeStream, 0),
};

#undef LR
#undef LV
#undef LF

// Puts one property of `entry` into its control in the audio window. The row's kind picks the
// widget class, and memberWidget gives null when the row's member is of another class; the result
// is used without a test, so kind and member must agree in the table. Video rows carry no usable
// member and must not come here. LoadFilterSettings calls this for the plain audio rows and
// loadMergeStreams for the merge stream rows.
void loadRow(WindowAudioFilters& window, const FilterLoaderRow& row, const FilterObject& entry)
{
    // Reads the property as a whole number. `row.property` holds a pointer to a member, and get_if
    // a pointer to that, hence the two stars: one reaches the member pointer, the other applies it
    // to the entry. A property of another type reads as 0, so a Row line tied to a text property
    // would select by 0 rather than fail.
    const auto integer = [&]() -> qint64 {
        auto f = std::get_if<qint64 FilterObject::*>(&row.property);
        return f ? entry.**f : 0;
    };
    // The same for text: a property that is not a QString reads as an empty string, so a Text row
    // tied to a number would clear its field instead of showing the number.
    const auto string = [&]() -> QString {
        auto f = std::get_if<QString FilterObject::*>(&row.property);
        return f ? entry.**f : QString();
    };
    switch (row.kind) {
    // The stored number is the index of the popup's row, so the popup must already hold its final
    // rows. For ordinary popups the table's order sees to that, as with the channel-map layout
    // ahead of the positions; for the merge streams, loadMergeStreams adds rows before it calls
    // this.
    case LoadKind::Row:
    case LoadKind::MergeStream:
        selectStoredRow(*memberWidget<PopupMenu>(window, row.member), integer());
        break;
    // The offset turns the stored value into the slider's position. Convert_FilterVolume has 100,
    // so a stored 0 puts the slider at 100 and a stored -20 puts it at 80;
    // Convert_FilteraexciterBlend has 10, so a stored -10 lands on 0. Rows with offset 0 show the
    // stored value as it is. If a slider's scale changes, its offset here and the code that stores
    // its value have to change together.
    case LoadKind::Slider:
        memberWidget<HudSliderBase>(window, row.member)->setValue(clampedAdd(integer(), row.offset));
        break;
    case LoadKind::Check:
        // There is no fallback value here, unlike for numbers and texts: a row whose property is
        // not a bool leaves the check box as the last load left it.
        if (auto f = std::get_if<bool FilterObject::*>(&row.property))
            memberWidget<CheckBox>(window, row.member)->setValue(entry.**f);
        break;
    // The text is shown as stored, with no parsing, so a delay typed as "0500" would come back
    // with its leading zero. An empty property clears the field, which keeps the value of the
    // entry loaded before from showing through.
    case LoadKind::Text:
        memberWidget<TextField>(window, row.member)->setText(string());
        break;
    // Sets the combo box's text instead of selecting a row, so a stored value that matches none of
    // the offered rows can still be shown.
    case LoadKind::ComboText:
        memberWidget<ComboBox>(window, row.member)->setText(string());
        break;
    case LoadKind::ComboNumber:
        // The shortest form that reads back as the same double is used: 2.5 becomes "2.5", 3.0
        // becomes "3", and 0.1 stays "0.1" without a tail of rounding digits. QString::number
        // writes a decimal point in every locale, so the text does not vary with the user's
        // settings. A property that is not a double leaves the combo box untouched.
        if (auto f = std::get_if<double FilterObject::*>(&row.property))
            memberWidget<ComboBox>(window, row.member)
                ->setText(QString::number(entry.**f, 'g', QLocale::FloatingPointShortest));
        break;
    // An audio row given one of these kinds would compile and load nothing, with no message. To
    // use such a kind for an audio control, write its conversion here first.
    case LoadKind::RowByText:
    case LoadKind::NumberText:
    case LoadKind::Colour:
    case LoadKind::FilePath:
    case LoadKind::FixedRow:
        break; // video kinds only
    // Only LF fills `row.file`; the other two macros put null there. An audio row of this kind
    // therefore has to be written with LF, or the member access below would go through a null
    // member pointer.
    case LoadKind::FileName: {
        // A file-less entry shows no file, not the name the last entry had.
        const File& file = entry.*row.file;
        // The field gets the bare name, not the path, so two files of the same name in different
        // folders look alike here. It is for display only: the entry's File property stays the
        // source of the path.
        memberWidget<TextField>(window, row.member)->setText(file ? file->name() : QString());
        break;
    }
    }
}

// The rows that name the item's audio streams in the merge stream popups:
// for each audio stream record, the source's streams, or the audio streams
// of its external file.
QStringList mergeStreamRows(const BatchItem& item, size_t record)
{
    // `record` must be a valid index into EncodeAudioStreamsObjects; it is not tested here, and
    // the loop in loadMergeStreams keeps it in range.
    QStringList rows;
    const std::shared_ptr<AudioObject>& audio = item.EncodeAudioStreamsObjects[record];
    // A null record is treated like one without an external file: both fall back to the source's
    // own streams. These rows depend on the item alone, so every such record returns the same list
    // again.
    if (!audio || !audio->ExternalFile) {
        // One row is made for each line of AudioStreams, in the same order. No line is left out,
        // because the position of a row is what a merge popup's stored index refers to; filtering
        // or sorting here would make saved entries point at other streams.
        for (const QString& line : platform::splitLines(item.AudioStreams))
            rows << line.trimmed();
        return rows;
    }
    // The external file's streams are picked out of the FFmpeg output kept with the record. A line
    // such as "Stream #0:1: Audio: aac" contains "audio:" when case is ignored and becomes a row
    // through GetStreamText; video and subtitle stream lines do not match. An output with no
    // matching line gives no rows, so that record adds nothing to the popups.
    for (const QString& line : platform::splitLines(audio->AudioExternalFileFFmpegOutput)) {
        if (line.contains(QLatin1String("audio:"), Qt::CaseInsensitive))
            rows << GetStreamText(line);
    }
    return rows;
}

// Fills the merge stream popups record by record and selects the stored rows again after each
// round. An item without audio stream records never enters the loop: its popups keep the single
// "Disable" row and no stored index is applied. LoadFilterSettings must have reset the popups
// first, as this function only adds to them.
void loadMergeStreams(WindowAudioFilters& window, const BatchItem& item, const FilterObject& entry)
{
    const auto popups = window.mergePopups();
    for (size_t record = 0; record < item.EncodeAudioStreamsObjects.size(); ++record) {
        // Made once per record and given to all the popups, so that the same index names the same
        // stream in each of them. With three records that have no external file and an
        // AudioStreams text of two lines, each popup is handed six rows, two per round.
        const QStringList rows = mergeStreamRows(item, record);
        // The new rows go in before the selection below. Turned round, the last record's rows
        // would arrive after the last selection, and an index that points at one of them would
        // have been applied while its row did not exist.
        for (PopupMenuAdv* popup : popups)
            popup->addRows(rows);
        // Selecting in every round matters for indices that reach into later records. With
        // "Disable" at 0 and two rows per record, the first round brings rows 1 and 2 and the
        // second 3 and 4; a stored 3 has its row only from the second round on. The last round
        // works on the complete list, so its selection is the one that stands.
        for (const FilterLoaderRow& row : kRows) {
            if (row.kind == LoadKind::MergeStream)
                loadRow(window, row, entry);
        }
    }
}

} // namespace

// Gives the rows of both windows in load order. The span looks straight at the static table, so it
// stays valid for as long as the program runs and copies nothing.
std::span<const FilterLoaderRow> filterLoaderRows()
{
    return kRows;
}

// Gives only the audio window's rows, still in load order and with the merge stream rows among
// them. Audio and video rows are mixed in kRows, while a span needs its elements side by side, so
// the audio ones are copied into a vector. That happens once, on the first call; the vector is
// static and const, which keeps the returned span valid afterwards.
std::span<const FilterLoaderRow> audioFilterLoaderRows()
{
    static const std::vector<FilterLoaderRow> audio = [] {
        std::vector<FilterLoaderRow> rows;
        for (const FilterLoaderRow& row : kRows) {
            if (row.window == FilterWindowKind::Audio)
                rows.push_back(row);
        }
        return rows;
    }();
    return audio;
}

// Loads entry `filterIndex` of the item's filter chain into both windows and returns whether it
// did. The checks come before any change, so on false the current index and the controls are as
// they were. After them the order is fixed: current index, loading flag, record, video target,
// emptied merge popups, the table, the merge streams, and last the test whether the audio window
// may stay open.
bool LoadFilterSettings(const BatchItemPtr& item, qint64 filterIndex)
{
    // A caller can still hold a pointer to an item that has left the batch list. Such an item is
    // refused like a null one, so the windows are not tied to a record the list no longer
    // contains.
    if (!item || !BatchItems.contains(item))
        return false;
    // An index past the chain changes nothing, as an empty chain does.
    if (filterIndex < 0 || filterIndex >= qint64(item->EncodeFilterObjects.size()))
        return false;
    // The index is known to be in range from here on: a chain of three filters lets 0 to 2 through
    // and turns away -1 and 3. That also makes the cast to size_t below exact.
    filterSelection().CurrentFilterIndex = filterIndex;
    // Raises LoadingSettings for the rest of this function. Setting a control fires its change
    // event, and with the flag up that event skips the store step; without it, half-loaded
    // controls would write their values back into the record. It has to stand before the first
    // control is touched, and it needs its name: an unnamed temporary would be destroyed at the
    // end of this line and lower the flag at once.
    const LoadingSettingsUntilEnd loading;
    // A reference into the item's own vector, not a copy of the pointer. Nothing called during the
    // load may add or remove filters of this item, since a vector that reallocates would leave
    // `record` and `entry` dangling.
    const std::shared_ptr<FilterObject>& record = item->EncodeFilterObjects[size_t(filterIndex)];
    // Stands ahead of all work on the windows, so a slot in the chain that holds no record is
    // caught before a control has changed.
    const FilterObject& entry = requireObject(record, "null filter record");

    WindowFilters& filters = WindowFilters::instance();
    // The video window learns its item and record before any row is loaded. Its `before` steps run
    // during a load too, and by then the window already points at the same entry that loadControl
    // is given.
    filters.setTarget(item, record);

    WindowAudioFilters& audio = WindowAudioFilters::instance();
    // The merge stream popups start again from their "Disable" row.
    for (PopupMenuAdv* popup : audio.mergePopups()) {
        // Without this, the rows of the entry loaded before would stay and push the new ones down,
        // and the stored indices would select the wrong streams.
        popup->deleteAllRows();
        // Must be the first row added: it takes index 0, so a stored 0 means no stream, and the
        // streams of the first record start at 1.
        popup->addRow(QStringLiteral("Disable"));
    }
    // One pass serves both windows and does not look at the entry's filter type, so pages that
    // belong to other filters are loaded from this entry as well. Splitting the walk by window
    // would be possible only if the order within each window stayed as it is in the table.
    for (const FilterLoaderRow& row : kRows) {
        // Video rows are looked up by name in the video window; the remaining rows are set
        // directly through their member pointers. Merge stream rows are passed over here, because
        // at this point their popups hold nothing but "Disable" and any other index would have no
        // row.
        if (row.window == FilterWindowKind::Video)
            filters.loadControl(row.control, entry);
        else if (row.kind != LoadKind::MergeStream)
            loadRow(audio, row, entry);
    }
    // Comes after the whole table, so the merge mode, layouts and external file names are already
    // in place when the stream popups get their rows and selections.
    loadMergeStreams(audio, *item, entry);

    // A shown audio filter window now showing another entry's page would
    // store its next change into this entry: it hides.
    if (audio.isVisible()) {
        // The window stays open only if the entry's type has a route, the route leads to the audio
        // window, and its page is the one now selected. Going from one volume entry to another
        // keeps it open with the new values; going from volume to an audio filter on another page,
        // to a video filter, or to a type without a route hides it. The null test must come first,
        // since the other two read through `route`.
        const FilterRoute* route = filterRouteFor(entry.filterType);
        if (!route || !route->audio || route->page != audio.PagePanelAudioFilters->selectedPanelIndex())
            audio.hide();
    }
    // True means the controls now hold this entry, also when the audio window has just been
    // hidden. Showing a window or changing its page is left to the caller.
    return true;
}

} // namespace kestrova
