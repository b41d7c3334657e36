#pragma once

// The record fields that a preset does not carry, each group with the
// reason. The round-trip test compares every other field, and the table
// test checks that every field is either keyed or listed here.

#include <QStringList>

namespace kestrova::test {

// No preset key exists for these advanced options (AV1, animated GIF, DASH,
// a few x265, audio, bitstream-filter, format, decoding and segment
// options); a preset neither stores nor restores them.
inline QStringList advancedFieldsWithoutKey()
{
    QStringList f = {
        QStringLiteral("EncodeOption_AV1Encoder"),
        QStringLiteral("EncodeOption_AV1Usage"),
        QStringLiteral("EncodeOptionAV11441partitions"),
        QStringLiteral("EncodeOptionAV164pttransform"),
        QStringLiteral("EncodeOptionAV1ABshapepartitions"),
        QStringLiteral("EncodeOptionAV1Angledelta"),
        QStringLiteral("EncodeOptionAV1CDEF"),
        QStringLiteral("EncodeOptionAV1Chromapredicted"),
        QStringLiteral("EncodeOptionAV1cpuused"),
        QStringLiteral("EncodeOptionAV1Datarateovershoot"),
        QStringLiteral("EncodeOptionAV1Datarateundershoot"),
        QStringLiteral("EncodeOptionAV1DenoiseBlockSize"),
        QStringLiteral("EncodeOptionAV1DenoiseLevel"),
        QStringLiteral("EncodeOptionAV1Dropthreshold"),
        QStringLiteral("EncodeOptionAV1Edgefilter"),
        QStringLiteral("EncodeOptionAV1FrameParallel"),
        QStringLiteral("EncodeOptionAV1Globalmotion"),
        QStringLiteral("EncodeOptionAV1HieLevel"),
        QStringLiteral("EncodeOptionAV1Intrabc"),
        QStringLiteral("EncodeOptionAV1LADepth"),
        QStringLiteral("EncodeOptionAV1maxsection"),
        QStringLiteral("EncodeOptionAV1minsection"),
        QStringLiteral("EncodeOptionAV1Paethpredictor"),
        QStringLiteral("EncodeOptionAV1Paletteprediction"),
        QStringLiteral("EncodeOptionAV1Preset"),
        QStringLiteral("EncodeOptionAV1Rectpartitions"),
        QStringLiteral("EncodeOptionAV1RowBasedMultiThreading"),
        QStringLiteral("EncodeOptionAV1SCDetection"),
        QStringLiteral("EncodeOptionAV1Smoothprediction"),
        QStringLiteral("EncodeOptionAV1Statithresh"),
        QStringLiteral("EncodeOptionAV1Tier"),
        QStringLiteral("EncodeOptionAV1TileColumns"),
        QStringLiteral("EncodeOptionAV1TileRows"),
        QStringLiteral("EncodeOptionAV1Tune"),
        QStringLiteral("EncodeOptionAV1_Filterpredictor"),
        QStringLiteral("EncodeOption_GIFAlpha"),
        QStringLiteral("EncodeOption_GIFLoopDelay"),
        QStringLiteral("EncodeOption_GIFLoops"),
        QStringLiteral("EncodeOption_GIFpictureOffsetting"),
        QStringLiteral("EncodeOption_GIFtransparencyDetection"),
        QStringLiteral("EncodeOption_CreateDash"),
        QStringLiteral("EncodeOption_CreateDashManifest"),
        QStringLiteral("EncodeOption_DashMinTime"),
        QStringLiteral("EncodeOption_DashOneFile"),
        QStringLiteral("EncodeOption_DashOutputFiles"),
        QStringLiteral("EncodeOption_DashRemoveFiles"),
        QStringLiteral("EncodeOption_265atcsei"),
        QStringLiteral("EncodeOption_265bintra"),
        QStringLiteral("EncodeOption_265culossless"),
        QStringLiteral("EncodeOption_265fastcbf"),
        QStringLiteral("EncodeOption_265fastintra"),
        QStringLiteral("EncodeOption_265MinCUSize"),
        QStringLiteral("EncodeOption_264ForceInterlaced1"),
        QStringLiteral("EncodeOption_AudioAC3ChannelCoupling"),
        QStringLiteral("EncodeOption_AudioAC3cplStartBand"),
        QStringLiteral("EncodeOption_AudioDTSProfile"),
        QStringLiteral("EncodeOption_AudioFLACCompLvl"),
        QStringLiteral("EncodeOption_AACADTSBitstream"),
        QStringLiteral("EncodeOption_EAC3CoreBitstream"),
        QStringLiteral("EncodeOption_imxdumpBitstream"),
        QStringLiteral("EncodeOptionMpeg4_unpack_bframesBitstream"),
        QStringLiteral("EncodeOption_CineformQuality"),
        QStringLiteral("EncodeOption_HAPCompressor"),
        QStringLiteral("EncodeOption_DataPart1"),
        QStringLiteral("EncodeOption_UnlVector"),
        QStringLiteral("EncodeOption_DecodeSeekToAny"),
        QStringLiteral("EncodeOption_SegmentTimes"),
    };
    return f;
}

// No preset key exists for these filter parameters (filters whose settings
// presets never kept: channel mapping and merging, colour space, motion
// interpolation, deshake, deblock, loudness, declick, exciter, mpdecimate, bm3d,
// v360 and others, plus the display-only and scrolling fields).
inline QStringList filterFieldsWithoutKey()
{
    QStringList f = {
        QStringLiteral("CropAutoDetect"),
        QStringLiteral("CropKeepAspectRatio"),
        QStringLiteral("CropAutoDetectType"),
        QStringLiteral("PadBorderColor"),
        QStringLiteral("ScalePreset"),
        QStringLiteral("CurvesASVFileDisplay"),
        QStringLiteral("DrawTextScrolling"),
        QStringLiteral("DrawTextScrollSpeed"),
        QStringLiteral("watermarkXOffset"),
        QStringLiteral("watermarkYOffset"),
        QStringLiteral("WatermarkRescale"),
        QStringLiteral("WatermarkScaleX"),
        QStringLiteral("WatermarkScaleY"),
        QStringLiteral("watermarkTransparency"),
        QStringLiteral("FramePackFormat"),
        QStringLiteral("FramePackExternalFile"),
        QStringLiteral("Field"),
        QStringLiteral("DeShakeBlockSize"),
        QStringLiteral("DeShakeContrast"),
        QStringLiteral("DeShakeEdge"),
        QStringLiteral("DeShakeHeight"),
        QStringLiteral("DeShakeLeft"),
        QStringLiteral("DeShakeSearch"),
        QStringLiteral("DeShakeTop"),
        QStringLiteral("DeShakeWidth"),
        QStringLiteral("DeTelecineStartFrame"),
        QStringLiteral("DeTelecineFirstField"),
        QStringLiteral("DeTelecinePatern"),
        QStringLiteral("ChannelMappingLayout"),
        QStringLiteral("AmergeMode"),
        QStringLiteral("AmergeLayOut"),
        QStringLiteral("AmergeLayOut2"),
        QStringLiteral("AMerge0"),
        QStringLiteral("AMerge1"),
        QStringLiteral("AMerge2"),
        QStringLiteral("ColorSpaceDither"),
        QStringLiteral("ColorSpaceFast"),
        QStringLiteral("ColorSpaceInAll"),
        QStringLiteral("ColorSpaceInPrimaries"),
        QStringLiteral("ColorspaceInputColorSpace"),
        QStringLiteral("ColorSpaceInputtransfer"),
        QStringLiteral("ColorSpaceInRange"),
        QStringLiteral("ColorSpaceOutAll"),
        QStringLiteral("ColorSpaceOutFormat"),
        QStringLiteral("ColorSpaceOutPrimaries"),
        QStringLiteral("ColorspaceOutputColorSpace"),
        QStringLiteral("ColorSpaceoutputtransfer"),
        QStringLiteral("ColorSpaceOutRange"),
        QStringLiteral("ColorSpaceWPadapt"),
        QStringLiteral("minterpolateFPS"),
        QStringLiteral("minterpolatemimode"),
        QStringLiteral("minterpolatemcmode"),
        QStringLiteral("minterpolatememode"),
        QStringLiteral("minterpolatememe"),
        QStringLiteral("minterpolatembsize"),
        QStringLiteral("minterpolatesearchparam"),
        QStringLiteral("minterpolatevsmbc"),
        QStringLiteral("minterpolatescd"),
        QStringLiteral("minterpolatescdthreshold"),
        QStringLiteral("deblockfiltertype"),
        QStringLiteral("deblockBlockSize"),
        QStringLiteral("deblockAlphaThreshold"),
        QStringLiteral("deblockBetaThreshold"),
        QStringLiteral("deblockGammaThreshold"),
        QStringLiteral("deblockDeltaThreshold"),
        QStringLiteral("BlurBackgroundBlurStrength"),
        QStringLiteral("BlurBackgroundOrientation"),
        QStringLiteral("blackdetectMode"),
        QStringLiteral("NLMeansDenoising"),
        QStringLiteral("NLMeansPatchsize"),
        QStringLiteral("NLMeansResearchsize"),
        QStringLiteral("NormalizeStrength"),
        QStringLiteral("NormalizeRatio"),
        QStringLiteral("NormalizeSmoothing"),
        QStringLiteral("bwdifMode"),
        QStringLiteral("bwdifParity"),
        QStringLiteral("bwdifdeint"),
        QStringLiteral("vibranceIntencity"),
        QStringLiteral("vibrancerbal"),
        QStringLiteral("vibrancegbal"),
        QStringLiteral("vibrancebbal"),
        QStringLiteral("VibranceAlternate"),
        QStringLiteral("DeflickerSize"),
        QStringLiteral("DeflickerMode"),
        QStringLiteral("EBUR128"),
        QStringLiteral("LoudNormMode"),
        QStringLiteral("LoudNormI"),
        QStringLiteral("LoudNormTP"),
        QStringLiteral("LoudNormLRA"),
        QStringLiteral("LoudNormDualMono"),
        QStringLiteral("LoudNormLinear"),
        QStringLiteral("ADeclickWindow"),
        QStringLiteral("ADeclickOverlap"),
        QStringLiteral("ADeclickArorder"),
        QStringLiteral("ADeclickThreshold"),
        QStringLiteral("ADeclickBurst"),
        QStringLiteral("aExciterLevelin"),
        QStringLiteral("aExciterLevelOut"),
        QStringLiteral("aExciterAmount"),
        QStringLiteral("aExciterDrive"),
        QStringLiteral("aExciterBlend"),
        QStringLiteral("aExciterFreq"),
        QStringLiteral("aExciterCeil"),
        QStringLiteral("mpdecimateMax"),
        QStringLiteral("mpdecimateHi"),
        QStringLiteral("mpdecimateLo"),
        QStringLiteral("mpdecimateFrac"),
        QStringLiteral("mpdecimatePTS"),
        QStringLiteral("bm3dSigma"),
        QStringLiteral("bm3dBlock"),
        QStringLiteral("bm3dBstep"),
        QStringLiteral("bm3dGroup"),
        QStringLiteral("bm3dRange"),
        QStringLiteral("bm3dMstep"),
        QStringLiteral("bm3dThmse"),
        QStringLiteral("bm3dHdthr"),
        QStringLiteral("bm3dEstim"),
        QStringLiteral("bm3dRef"),
        QStringLiteral("v360Input"),
        QStringLiteral("v360Output"),
        QStringLiteral("v360Interp"),
        QStringLiteral("v360Yaw"),
        QStringLiteral("v360Pitch"),
        QStringLiteral("v360Roll"),
        QStringLiteral("v360RoOrder"),
        QStringLiteral("v360Instereo"),
        QStringLiteral("v360Outstereo"),
        QStringLiteral("v360Intrans"),
        QStringLiteral("v360Outtrans"),
        QStringLiteral("v360FlipH"),
        QStringLiteral("v360FlipV"),
        QStringLiteral("v360FlipD"),
        QStringLiteral("v360Alphamask"),
    };
    for (const char* n : {"FL", "FR", "FC", "ML", "MC", "MR", "BL", "BR"})
        f << QStringLiteral("ChannelMapping") + QLatin1String(n);
    for (int i = 0; i < 8; ++i) {
        if (i >= 3)
            f << QStringLiteral("Amerge%1").arg(i);
        f << QStringLiteral("AmergeStr%1").arg(i) << QStringLiteral("AMergeExtFile%1").arg(i);
    }
    for (int i = 1; i <= 4; ++i)
        f << QStringLiteral("removegrainMode%1").arg(i);
    return f;
}

// Filter fields that have a key but do not come back as themselves: the
// older crop entries only fix the crop mode (CropAutoto196 and CropAutoto43
// are read, never written; CropCustom is written, and reading it sets crop
// mode 4 and modulus 1 instead of itself).
inline QStringList filterFieldsReadIntoCropMode()
{
    return {QStringLiteral("CropAutoto196"), QStringLiteral("CropAutoto43"), QStringLiteral("CropCustom")};
}

// Other records: fields without a key.
inline QStringList generalFieldsWithoutKey()
{
    return {QStringLiteral("EncodeOption_NotCopyChapters")};
}
inline QStringList videoFieldsWithoutKey()
{
    return {QStringLiteral("bitrate"), QStringLiteral("streamID")};
}
// Audio records read from a preset are new records: these keep a new
// record's values.
inline QStringList audioFieldsWithoutKey()
{
    return {QStringLiteral("ChannelMapping"), QStringLiteral("MetadataName"),
            QStringLiteral("EncodeAudioSaveSeperateMapping"), QStringLiteral("ExternalaudioStreams"),
            QStringLiteral("AudioExternalFileFFmpegOutput")};
}
// Written with the other tags, never read: the item keeps its own comment.
inline QStringList metadataFieldsNotRead()
{
    return {QStringLiteral("Comment")};
}
// A subtitle record carries only its character set, language and hard-burn
// scaling; the record itself belongs to the item (type, streams, files...).
inline QStringList subtitleFieldsCarried()
{
    return {QStringLiteral("CharsetEncoding"), QStringLiteral("StreamLangauge"), QStringLiteral("HardburningScaler")};
}

} // namespace kestrova::test
