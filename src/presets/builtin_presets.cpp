#include "presets/builtin_presets.h"

#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "presets/preset_loader.h"
#include "presets/preset_messages.h"
#include "presets/preset_saver.h"

#include <QSet>

namespace kestrova {

void SetNeutralAdvancedValues(AdvancedObject& a)
{
#define KESTROVA_FIELD_SET_NEUTRAL(Type, Name, Init, ...) __VA_OPT__(a.Name = __VA_ARGS__;)
    KESTROVA_ADVANCEDOBJECT_FIELDS(KESTROVA_FIELD_SET_NEUTRAL)
#undef KESTROVA_FIELD_SET_NEUTRAL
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
