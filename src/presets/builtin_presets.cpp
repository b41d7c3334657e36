/*
 * Turns rows of the built-in preset table into batch items and preset text, and supplies settings
 * for a new item whose preset could not be loaded. A row becomes an item through
 * makeBuiltinPresetItem, and buildPresetText turns that item into text. The fallback feeds the
 * same text to applyPresetText, so its settings take the route of a preset file. A separate check
 * names the encoder a video codec lacks, for menus and for a refusal at start. The set of
 * fallbacks already told is the one state kept here between calls.
 */
#include "presets/builtin_presets.h"

#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "presets/preset_loader.h"
#include "presets/preset_messages.h"
#include "presets/preset_saver.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <QSet>

namespace kestrova {

void setNeutralAdvancedValues(AdvancedObject& a)
{
// Type and Init are ignored. A row with arguments after Init assigns them to its field; a row
// without them expands to nothing, so that field keeps its value.
#define KESTROVA_FIELD_SET_NEUTRAL(Type, Name, Init, ...) __VA_OPT__(a.Name = __VA_ARGS__;)
    KESTROVA_ADVANCEDOBJECT_FIELDS(KESTROVA_FIELD_SET_NEUTRAL)
#undef KESTROVA_FIELD_SET_NEUTRAL
}

std::shared_ptr<AdvancedObject> newAdvancedObject()
{
    auto advanced = std::make_shared<AdvancedObject>();
    setNeutralAdvancedValues(*advanced);
    return advanced;
}

// The item holds one general and one advanced record whatever the row says, while its video and
// audio lists stay empty when the row names no codec.
BatchItemPtr makeBuiltinPresetItem(const BuiltinPreset& preset)
{
    const BuiltinPresetContent& c = preset.content;
    auto item = std::make_shared<BatchItem>();
    item->EncodePreset = preset.presetName;
    item->EncodePresetName = preset.presetName;
    item->EncodeContainer = preset.format;
    item->EncodeFileExtension = c.extension;
    auto general = std::make_shared<GeneralObject>();
    general->EncodeOption_FOURCC = c.fourcc;
    item->EncodeGeneralObject.push_back(general);

    auto advanced = newAdvancedObject();
    // Runs after the neutral values are set, so the row's own options win over them. The pointer
    // is null for a row that sets none.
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
        // The row's bitrate goes to bitrateManual because presets do not keep the record's bitrate
        // field (see videoFieldsNotKept).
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
        // The table has no language column, so the audio stream of a built-in preset gets this
        // fixed value.
        audio->language = QStringLiteral("Default");
        item->EncodeAudioStreamsObjects.push_back(audio);
    }
    return item;
}

QString builtinPresetText(const BuiltinPreset& preset)
{
    return buildPresetText(*makeBuiltinPresetItem(preset));
}

QString builtinPresetFileName(const BuiltinPreset& preset)
{
    return preset.presetName + QStringLiteral(".prf");
}

BatchItemPtr makeBuiltinMovPresetItem()
{
    // The lookup compares entry texts, not presetName, so the constant has to match the row's
    // entry.
    const BuiltinPreset* mov = findBuiltinPreset(QString::fromLatin1(BuiltinMovPresetName));
    if (!mov)
        throw NilObjectException("no built-in MOV preset");
    return makeBuiltinPresetItem(*mov);
}

QString builtinMovPresetText()
{
    return buildPresetText(*makeBuiltinMovPresetItem());
}

namespace {

// The fallbacks told in this run: the refusal's message, or the missing
// preset's source and name.
QSet<QString>& toldFallbacks()
{
    static QSet<QString> told;
    return told;
}

void tellOnce(const QString& key, const QString& message)
{
    if (toldFallbacks().contains(key))
        return;
    // Recorded before the message is shown, so a call with the same key made while it is showing
    // stays silent.
    toldFallbacks().insert(key);
    showPresetMessage(message);
}

} // namespace

void resetPresetFallbackNotices()
{
    toldFallbacks().clear();
}

QString missingVideoEncoder(const QString& videoCodec)
{
    // AVS is the one codec tested: "avs" without libxavs gives "libxavs", while any other codec
    // gives an empty string without asking for the capabilities.
    if (videoCodec.compare(QLatin1String("AVS"), Qt::CaseInsensitive) == 0 && !ffmpegCapabilities().FFmpegHasLibxavs)
        return QStringLiteral("libxavs");
    return QString();
}

QString missingEncoderOfPresetEntry(const QString& entry)
{
    const BuiltinPreset* preset = findBuiltinPreset(entry);
    // An entry with no row also gives an empty string, the same answer as for an encoder that is
    // present.
    return preset ? missingVideoEncoder(preset->content.video.codec) : QString();
}

// Stops at the first stream whose encoder is lacking. Null streams are skipped, and an item
// without video streams gives nullopt.
std::optional<QString> missingEncoderRefusal(const BatchItem& item)
{
    for (const auto& video : item.EncodeVideoStreamsObjects) {
        if (!video)
            continue;
        const QString encoder = missingVideoEncoder(video->codec);
        if (encoder.isEmpty())
            continue;
        // One arg call fills all three places in a single pass. With chained calls, a preset named
        // "50%3" would have its "%3" replaced by the encoder.
        return QStringLiteral("The video codec %1 of the preset \"%2\" needs the encoder %3, which the ffmpeg in use "
                              "does not have (the preset menu offers this preset only with it). Choose another "
                              "preset or video codec for this item.")
            .arg(video->codec, item.EncodePresetName, encoder);
    }
    return std::nullopt;
}

QString defaultPresetFallbackMessage(const QString& refusal)
{
    // arg applies to the literal alone, so a percent sign in the refusal is left as it stands.
    return refusal
        + QStringLiteral("\n\nNew files take the built-in preset \"%1\" instead.")
              .arg(QLatin1String(DefaultEncodePreset));
}

QString missingPresetFallbackMessage(const QString& presetName, qint64 source)
{
    // Has to make the same choice as applyPresetFallback does for an empty refusal, or the message
    // would name settings the item did not get.
    if (source == 1 && findBuiltinPreset(presetName))
        return QStringLiteral("The built-in preset \"%1\" is missing or cannot be read. New files take Kestrova's own "
                              "copy of its settings.")
            .arg(presetName);
    return QStringLiteral("The preset \"%1\" is missing or cannot be read. New files take the built-in preset "
                          "\"%2\" instead.")
        .arg(presetName, QLatin1String(DefaultEncodePreset));
}

void applyPresetFallback(BatchItem& item, const QString& presetName, qint64 source, const QString& refusal)
{
    // The whole && expression is the condition. Source 1 with an empty refusal looks up the
    // preset's own row; source 1 with a refusal gives null and so leads to the default preset.
    const BuiltinPreset* own = source == 1 && refusal.isEmpty() ? findBuiltinPreset(presetName) : nullptr;
    if (!own)
        own = findBuiltinPreset(QString::fromLatin1(DefaultEncodePreset));
    // Thrown before the item is touched, so it keeps its earlier settings.
    if (!own)
        throw NilObjectException("no built-in default preset");
    // The program's own text of the preset, read as a file of it would be.
    applyPresetText(builtinPresetText(*own), item);
    // Both possible rows are built-in ones, so the item is marked with source 1 even when the
    // preset that failed came from another source.
    item.EncodePresetLoadMethode = 1;
    // The source is part of the key: "1:Name" and "2:Name" are told separately.
    if (refusal.isEmpty())
        tellOnce(QString::number(source) + QLatin1Char(':') + presetName,
                 missingPresetFallbackMessage(presetName, source));
    else
        tellOnce(refusal, defaultPresetFallbackMessage(refusal));
}

} // namespace kestrova
