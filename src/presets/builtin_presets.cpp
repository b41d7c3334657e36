#include "presets/builtin_presets.h"

#include "batch/module_state.h"
#include "prefs/ffmpeg_capabilities.h"
#include "presets/preset_loader.h"
#include "presets/preset_messages.h"
#include "presets/preset_saver.h"

#include <QSet>

namespace kestrova {

void SetNeutralAdvancedValues(AdvancedObject& a)
{
    // Codec basics: x264's own trellis, no scaler flags, quantiser limits
    // that neither encoder narrows, and the values that write nothing.
    a.EncodeOption_CoderType = 0;
    a.EncodeOption_Trellis = 1;
    a.EncodeOption_PsyTrellis = 0.0;
    a.EncodeOption_FieldDominance = 0;
    a.EncodeOption_DCTalgorithm = 0;
    a.EncodeOption_ILDCT = false;
    a.EncodeOption_ThreadType = 0;
    a.EncodeOption_ThreadSlides = QStringLiteral("Disable");
    a.EncodeOption_Scaler = 16;
    a.EncodeOption_ScalerDither = 0;
    a.EncodeOption_Qmin = 1;
    a.EncodeOption_Qmax = 69;
    a.EncodeOption_KeepQuantizerBetween = 0.5;
    a.EncodeOption_QConstant = 0;
    a.EncodeOption_Qcompress = 0.5;
    a.EncodeOption_QBlur = 0.0;
    a.EncodeOption_QDiff = 3.0;
    a.EncodeOption_Chromaoffset = 0;

    // Codec flags, GOP and timing: all off, the GOP left to the encoder.
    a.EncodeOption_NonLinearQuantizer = false;
    a.EncodeOption_NAQ = false;
    a.EncodeOption_LightMotionBlur = false;
    a.EncodeOption_Loop = false;
    a.EncodeOption_GlobalMotionCompensation = false;
    a.EncodeOption_AllowSpeedTricks = false;
    a.EncodeOption_Skipbitstream = false;
    a.EncodeOption_Globalheader = false;
    a.EncodeOption_PlaceGlobalHeaders = false;
    a.EncodeOption_AlwaysTryMB = false;
    a.EncodeOption_UseMPEGQuantizer = false;
    a.EncodeOption_RateCBP = false;
    a.EncodeOption_RateQP = false;
    a.EncodeOption_PelMotion = false;
    a.EncodeOption_OptimalMB = false;
    a.EncodeOption_MacroblockTree = false;
    a.EncodeOption_4Vector = false;
    a.EncodeOption_IntraCoding = false;
    a.EncodeOption_DataPart = false;
    a.EncodeOption_Altscantable = false;
    a.EncodeOption_InterlacedMotion = false;
    a.EncodeOption_Scanoffset = false;
    a.EncodeOption_IntraVLC = false;
    a.EncodeOption_BitExact = false;
    a.EncodeOption_ClosedGOP = false;
    a.EncodeOption_EnforceGOP = false;
    a.EncodeOption_GOPAutoSet = false;
    a.EncodeOption_AutoGOPMultiplier = 1;
    a.EncodeOption_GOPSize = QStringLiteral("Auto");
    a.EncodeOption_KeyintMin = 0;
    a.EncodeOption_RCLookAhead = QStringLiteral("Auto");
    a.EncodeOption_Avoidnegativetimestamps = false;
    a.EncodeOption_Copynonkeyframes = false;
    a.EncodeOption_CopyTimestamp = false;
    a.EncodeOption_StartAtZero = false;
    a.EncodeOption_WriteTimeCode = false;
    a.EncodeOption_CopyTimeCode = false;
    a.EncodeOption_WriteGOPTimeCode = false;
    a.EncodeOption_TimecodeType = 0;
    a.EncodeOption_TimeCodeStart = QStringLiteral("09:57:00:00");
    a.EncodeOption_CopyTimeBase = 0;

    // Motion estimation: the encoder's own choices.
    a.EncodeOption_MotionEstimation = 0;
    a.EncodeOption_CMP = 0;
    a.EncodeOption_SubCMP = 0;
    a.EncodeOption_PreCMP = 0;
    a.EncodeOption_MotionQuality = 0;
    a.EncodeOption_MERange = 0;
    a.EncodeOption_MBcmp = 0;
    a.EncodeOption_ILDCTcmp = 0;
    a.EncodeOption_PredictionMethode = 0;
    a.EncodeOption_DirectPrediction = 0;
    a.EncodeOption_PIQFactor = 80;
    a.EncodeOption_BFrames = 0;
    a.EncodeOption_PIQOffset = 0;
    a.EncodeOption_Strategy = 0;
    a.EncodeOption_Refs = 0;
    a.EncodeOption_SCThreshold = -1;
    a.EncodeOption_PsyStrength = 100;
    a.EncodeOption_MBD = 0;

    // x264: no profile, preset or tune; the switches that are always written
    // at x264's own values (weighted B-frames, 8x8 transform, fast P-skip on).
    a.EncodeOption_264Profile = 0;
    a.EncodeOption_264Preset = 0;
    a.EncodeOption_264Tune = 0;
    a.EncodeOption_264Level = QStringLiteral("Disable");
    a.EncodeOption_264WeightedP = 0;
    a.EncodeOption_264Partitions = QStringLiteral("Default");
    a.EncodeOption_264AQMode = 0;
    a.EncodeOption_264AQStrength = 100;
    a.EncodeOption_264DeblockAlpha = 6;
    a.EncodeOption_264DeblockBeta = 6;
    a.EncodeOption_264PyramidBframes = 0;
    a.EncodeOption_264Nalhrd = 0;
    a.EncodeOption_264ForceBluray = false;
    a.EncodeOption_264ForceInterlaced = false;
    a.EncodeOption_264ForceNoInterlaced = false;
    a.EncodeOption_264FakeInterlaced = false;
    a.EncodeOption_264FastFirstPass = false;
    a.EncodeOption_264PsyVisOptimazation = false;
    a.EncodeOption_264IntraRefresh = false;
    a.EncodeOption_264SSim = false;
    a.EncodeOption_264WeightedBframes = true;
    a.EncodeOption_264HighTransform = true;
    a.EncodeOption_264MixedRefs = false;
    a.EncodeOption_264FastPskip = true;
    a.EncodeOption_264a53cc = false;
    a.EncodeOption_264AcessUnitDelimiters = false;
    a.EncodeOption_264ForceConstantFPS = false;
    a.EncodeOption_264DeadzoneInter = 21;
    a.EncodeOption_264DeadzoneIntra = 11;
    a.EncodeOption_264nodctdecimate = false;

    // x265: the rows and values that write no parameter, and x265's own
    // motion search (hex), which is always written.
    a.EncodeOption_265Preset = 0;
    a.EncodeOption_265Tune = 0;
    a.EncodeOption_265CUSize = 0;
    a.EncodeOption_265intradepth = 0;
    a.EncodeOption_265interdepth = 0;
    a.EncodeOption_265ME = 1;
    a.EncodeOption_265EMRange = 57;
    a.EncodeOption_265SUBME = 2;
    a.EncodeOption_265maxmerge = 1;
    a.EncodeOption_265maxref = 2;
    a.EncodeOption_265rdpenalty = 0;
    a.EncodeOption_265bpyramid = false;
    a.EncodeOption_265pmode = false;
    a.EncodeOption_265earlyskip = false;
    a.EncodeOption_265WaveFrontParallel = false;
    a.EncodeOption_265MotionPartitions = false;
    a.EncodeOption_265AsymmetricMotionPartitions = false;
    a.EncodeOption_265noweightp = false;
    a.EncodeOption_265noweightb = false;
    a.EncodeOption_265tskip = false;
    a.EncodeOption_265tskipfast = false;
    a.EncodeOption_265noconstrainedintra = false;
    a.EncodeOption_265nostrongintrasmoothing = false;
    a.EncodeOption_265AQMode = 2;
    a.EncodeOption_265Level = 0;
    a.EncodeOption_265psnr = false;
    a.EncodeOption_265BframePlacement = 2;
    a.EncodeOption_265Interlaced = 0;
    a.EncodeOption_265Profile = 0;
    a.EncodeOption_265RDO = 3;
    a.EncodeOption_265rdrefine = false;
    a.EncodeOption_265NRIntra = 0;
    a.EncodeOption_265MaxTUSize = 0;
    a.EncodeOption_265NoTemporalMVP = false;
    a.EncodeOption_265LimitRefs = 3;
    a.EncodeOption_265AQStrength = 100;
    a.EncodeOption_265cutree = false;
    a.EncodeOption_265psyrd = 200;
    a.EncodeOption_265DeblocktC = 6;
    a.EncodeOption_265DeblockBeta = 6;
    a.EncodeOption_265NoSignhide = false;
    a.EncodeOption_265NoSao = false;
    a.EncodeOption_265saonondeblock = false;
    a.EncodeOption_265UHDBD = false;
    a.EncodeOption_265nohightier = false;
    a.EncodeOption_265repeatheaders = false;

    // HDR: off, with the panel's usual mastering values and light levels.
    a.EncodeOption_265MasterDisplay = false;
    a.EncodeOption_265MasterRX = 0.68;
    a.EncodeOption_265MasterRY = 0.32;
    a.EncodeOption_265MasterGX = 0.265;
    a.EncodeOption_265MasterGY = 0.69;
    a.EncodeOption_265MasterBX = 0.15;
    a.EncodeOption_265MasterBY = 0.06;
    a.EncodeOption_265MasterWPX = 0.3127;
    a.EncodeOption_265MasterWPY = 0.329;
    a.EncodeOption_265MasterLMax = 1000.0;
    a.EncodeOption_265MasterLMin = 0.0001;
    a.EncodeOption_265MaxCLL = false;
    a.EncodeOption_265MaxCLLValue = 1000;
    a.EncodeOption_265MaxFALLValue = 400;
    a.EncodeOption_265ForceHDR = false;
    a.EncodeOption_265LumaHDR = false;
    a.EncodeOption_265SEILimitsFrames = false;
    a.EncodeOption_265lossless = false;
    a.EncodeOption_265DolbyVisionProfile = 0;
    a.EncodeOption_265ToneMappingFiledisplay.clear();
    a.EncodeOption_265ToneMappingFile = nullptr;
    a.EncodeOption_265rdoqlevel = 0;

    // ProRes, DNxHD and MPEG-TS: the first rows and empty texts.
    a.EncodeOption_ProresEncoder = 0;
    a.EncodeOption_ProresProfile = 0;
    a.EncodeOption_ProresQuantizer = 0;
    a.EncodeOption_ProresSlice = 0;
    a.EncodeOption_ProresBitsMacro = 0;
    a.EncodeOption_ProressAlphaBits = 0;
    a.EncodeOption_ProresVendor.clear();
    a.EncodeOption_DNXHDNitrisCompatibility = false;
    a.EncodeOption_DNXHDOPAtom = false;
    a.EncodeOption_MpegTSm2tsMode = false;
    a.EncodeOption_MpegTSPMTStart.clear();
    a.EncodeOption_MpegTSStart_pid.clear();
    a.EncodeOption_MpegTSPayloadSize.clear();
    a.EncodeOption_MpegTSResendHeaders.clear();
    a.EncodeOption_MpegTSMuxrate.clear();
    a.EncodeOption_MpegTSReemitPATPMT = false;
    a.EncodeOption_MpegTSLATM = false;
    a.EncodeOption_MpegTSDontoffset = false;

    // VP8/VP9: the values that write nothing.
    a.EncodeOption_VP8Quality = 0;
    a.EncodeOption_VP8Profile = 0;
    a.EncodeOption_VP8DeadLine = 0;
    a.EncodeOption_VP8CpuUsed = 1;
    a.EncodeOption_VP8NoiseSensitivity = 0;
    a.EncodeOption_VP8strength = 3;
    a.EncodeOption_VP8LagFrames = 0;
    a.EncodeOption_VP8maxintrarate = 0;
    a.EncodeOption_VP8ALTREFNRMaxFrames = 0;
    a.EncodeOption_VP8ARNR = 0;
    a.EncodeOption_VP8Errorresilience2 = 0;
    a.EncodeOption_VP8autoaltref = false;
    a.EncodeOption_VP8UseALTREF = false;
    a.EncodeOption_VP8Resilience = false;
    a.EncodeOption_VP8UndershootPCT = 0;
    a.EncodeOption_VP8OvershootPCT = 0;
    a.EncodeOption_VP8AlphaMode = false;

    // Decoding and colour: nothing added; the colour description is left to
    // the source.
    a.EncodeOption_DecodeErrorConcealment = 0;
    a.EncodeOption_DecodeErrorDetectionAgressivity = 0;
    a.EncodeOption_DecodeSkipLoopFilter = 0;
    a.EncodeOption_DecodeIDCTFilter = 0;
    a.EncodeOption_DecodeFrameFilter = 0;
    a.EncodeOption_DecodeRequestAudioChannels = 0;
    a.EncodeOption_DecodeGenPTS = false;
    a.EncodeOption_DecodeIgnoreDTS = false;
    a.EncodeOption_DecodeIgnidx = false;
    a.EncodeOption_DecodeDisableAVParser = false;
    a.EncodeOption_DecodeDoNotFillVal = false;
    a.EncodeOption_Decodekeepside = false;
    a.EncodeOption_Decodesortdts = false;
    a.EncodeOption_Decodediscardcorrupt = false;
    a.EncodeOption_DecodeForceDecodeFPS = false;
    a.EncodeOption_DecodeExternalTracks = false;
    a.EncodeOption_DecodeAbsolutePath = false;
    a.EncodeOption_ColorPrimaries = 0;
    a.EncodeOption_ColorTransfert = 0;
    a.EncodeOption_ColorSpace = 0;
    a.EncodeOption_ColorRange = 0;
    a.EncodeOption_ColorUseSource = false;
    a.EncodeOption_MPEG2SeqDispExt = 0;

    // Audio encoders, hardware, segments and formats: the automatic and
    // first choices, hardware encoding off, the usual queue depth and tiers.
    a.EncodeOption_AudioAACEncoder = 0;
    a.EncodeOption_AudioAACEncoderMethod = 0;
    a.EncodeOption_AudioAACProfile = 0;
    a.EncodeOption_AudioAACStereoEncoding = 0;
    a.EncodeOption_AudioAACImprovedEH = false;
    a.EncodeOption_AudioVorbisEncoder = 0;
    a.EncodeOption_AudioOpusEncoder = 1;
    a.EncodeOption_HWEncodingQuickIntel = false;
    a.EncodeOption_QSVPreset = 3;
    a.EncodeOption_QSVProfile = 0;
    a.EncodeOption_NVENCPreset = 0;
    a.EncodeOption_NVENCTune = 0;
    a.EncodeOption_NVENCProfile = 0;
    a.EncodeOption_HWAMFTier = 1;
    a.EncodeOption_HWAMFUsage = 0;
    a.EncodeOption_HWEncodingAMF = false;
    a.EncodeOption_HWEncodingNVEnc = false;
    a.EncodeOption_HWAsyncDepth = 3;
    a.EncodeOption_HWTier = 3;
    a.EncodeOption_HWDecodingDXVA2 = false;
    a.EncodeOption_HWDecodingCUVID = false;
    a.EncodeOption_IntraDCprecision = 0;
    a.EncodeOption_SegmentsUse = false;
    a.EncodeOption_SegmentFileCountFormat = 0;
    a.EncodeOption_SegmentTime = QStringLiteral("5");
    a.EncodeOption_SegmentResetTS = false;
    a.EncodeOption_SegmentBreakNonKeyframes = false;
    a.EncodeOption_SegmentGenerateListFile = false;
    a.EncodeOption_SegmentCache = false;
    a.EncodeOption_SegmentLive = false;
    a.EncodeOption_SegmentListFileFormat = 0;
    a.EncodeOption_FFVCoder = 0;
    a.EncodeOption_FFVContext = 0;
    a.EncodeOption_FFVVersion = 0;
    a.EncodeOption_AudioAACCutoff = false;
    a.EncodeOption_AudioMP3ABR = false;
    a.EncodeOption_AudioMP3BitReservoir = true;
    a.EncodeOption_DNXHRProfile = 0;
    a.EncodeOption_VideoTrackTimescale.clear();
    a.EncodeOption_InputTSScale.clear();
    a.EncodeOption_HAPQuality = 0;
    a.EncodeOption_HAPChunks = 1;
}

std::shared_ptr<AdvancedObject> NewAdvancedObject()
{
    auto advanced = std::make_shared<AdvancedObject>();
    SetNeutralAdvancedValues(*advanced);
    return advanced;
}

BatchItemPtr MakeBuiltinPresetItem(const BuiltinPreset& preset)
{
    const BuiltinPresetContent& c = preset.content;
    auto item = std::make_shared<batchObject>();
    item->EncodePreset = preset.presetName;
    item->EncodePresetName = preset.presetName;
    item->EncodeContainer = preset.format;
    item->EncodeFileExtension = c.extension;
    auto general = std::make_shared<GeneralObject>();
    general->EncodeOption_FOURCC = c.fourcc;
    item->EncodeGeneralObject.push_back(general);

    auto advanced = NewAdvancedObject();
    if (c.advanced)
        c.advanced(*advanced);
    item->EncodeAdvancedObject.push_back(advanced);

    if (!c.video.codec.isEmpty()) {
        auto video = std::make_shared<VideoObject>();
        video->codec = c.video.codec;
        video->resolution = c.video.resolution;
        video->resolutionX = c.video.width;
        video->resolutionY = c.video.height;
        video->DoNotScaleUpResolution = c.video.noUpscale;
        video->fps = c.video.fps;
        video->PixelFormat = c.video.pixelFormat;
        video->CRF = c.video.crf;
        video->QVideo = c.video.quality;
        video->bitrateManual = c.video.bitrate;
        video->aspectratio = c.video.aspect;
        item->EncodeVideoStreamsObjects.push_back(video);
    }
    if (!c.audio.codec.isEmpty()) {
        auto audio = std::make_shared<AudioObject>();
        audio->codec = c.audio.codec;
        audio->sampelrate = c.audio.sampleRate;
        audio->bitrate = c.audio.bitrate;
        audio->channels = c.audio.channels;
        audio->language = QStringLiteral("Default");
        item->EncodeAudioStreamsObjects.push_back(audio);
    }
    return item;
}

QString BuiltinPresetText(const BuiltinPreset& preset)
{
    return BuildPresetText(*MakeBuiltinPresetItem(preset));
}

QString BuiltinPresetFileName(const BuiltinPreset& preset)
{
    return preset.presetName + QStringLiteral(".prf");
}

BatchItemPtr MakeBuiltinMovPresetItem()
{
    const BuiltinPreset* mov = FindBuiltinPreset(QString::fromLatin1(BuiltinMovPresetName));
    if (!mov)
        throw NilObjectException("no built-in MOV preset");
    return MakeBuiltinPresetItem(*mov);
}

QString BuiltinMovPresetText()
{
    return BuildPresetText(*MakeBuiltinMovPresetItem());
}

namespace {

bool& fallbackNoticeGiven()
{
    static bool given = false;
    return given;
}

// The refusals told by the default-preset fallback in this run.
QSet<QString>& toldRefusals()
{
    static QSet<QString> told;
    return told;
}

} // namespace

QString neutralFallbackMessage(const QString& presetName)
{
    return QStringLiteral("The preset \"%1\" could not be read. New files get neutral advanced settings "
                          "instead.")
        .arg(presetName);
}

void resetNeutralFallbackNotice()
{
    fallbackNoticeGiven() = false;
    toldRefusals().clear();
}

QString MissingVideoEncoder(const QString& videoCodec)
{
    if (videoCodec.compare(QLatin1String("AVS"), Qt::CaseInsensitive) == 0 && !ffmpegCapabilities().FFmpegHasLibxavs)
        return QStringLiteral("libxavs");
    return QString();
}

std::optional<QString> MissingEncoderRefusal(const batchObject& item)
{
    for (const auto& video : item.EncodeVideoStreamsObjects) {
        if (!video)
            continue;
        const QString encoder = MissingVideoEncoder(video->codec);
        if (encoder.isEmpty())
            continue;
        return QStringLiteral("The video codec %1 of the preset \"%2\" needs the encoder %3, which the ffmpeg in use "
                              "does not have (the preset menu offers this preset only with it). Choose another "
                              "preset or video codec for this item.")
            .arg(video->codec, item.EncodePresetName, encoder);
    }
    return std::nullopt;
}

QString defaultPresetFallbackMessage(const QString& refusal)
{
    return refusal
        + QStringLiteral("\n\nNew files take the built-in preset \"%1\" instead.")
              .arg(QLatin1String(DefaultEncodePreset));
}

bool ApplyDefaultPresetFallback(batchObject& item, const QString& refusal)
{
    item.EncodeContainer = QString::fromLatin1(DefaultEncodeContainer);
    item.EncodePreset = QString::fromLatin1(DefaultEncodePreset);
    item.EncodePresetName = QString::fromLatin1(DefaultEncodePreset);
    item.EncodePresetLoadMethode = 1;
    if (!LoadPreset(QString::fromLatin1(DefaultEncodePreset), 1, false))
        return false;
    if (!toldRefusals().contains(refusal)) {
        toldRefusals().insert(refusal);
        showPresetMessage(defaultPresetFallbackMessage(refusal));
    }
    return true;
}

void ApplyNeutralAdvancedFallback(batchObject& item)
{
    if (item.EncodeAdvancedObject.empty() || !item.EncodeAdvancedObject.front())
        item.EncodeAdvancedObject.assign(1, std::make_shared<AdvancedObject>());
    SetNeutralAdvancedValues(*item.EncodeAdvancedObject.front());
    if (!fallbackNoticeGiven()) {
        fallbackNoticeGiven() = true;
        showPresetMessage(neutralFallbackMessage(item.EncodePresetName));
    }
}

} // namespace kestrova
