#include "rules/control_effects.h"

#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/video_record.h"

namespace kestrova {

namespace {

// Whether a change stores into `record`.
template <class Record>
bool stores(const Record* record)
{
    return record && !LoadingSettings;
}

} // namespace

FrameSizeEffect frameSizeOfRow(const QString& row)
{
    FrameSizeEffect size;
    if (sameText(row, QStringLiteral("Original")) || sameText(row, QStringLiteral("Ignore"))) {
        size.editable = false;
    } else if (sameText(row, QStringLiteral("Custom"))) {
        size.width = size.height = QStringLiteral("100");
    } else {
        // "1280x720 (HD720)": the width before the "x", the height after it
        // up to its label. A row without an "x" is all height.
        const qsizetype x = row.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
        const QString height = x < 0 ? row : row.mid(x + 1);
        size.width = x < 0 ? QString() : row.left(x).trimmed();
        size.height = height.left(height.indexOf(QLatin1Char('('))).trimmed();
    }
    return size;
}

FrameSizeEffect changeVideoResolution(VideoObject* video, const QString& row)
{
    FrameSizeEffect size = frameSizeOfRow(row);
    if (stores(video)) {
        video->resolutionX = size.width;
        video->resolutionY = size.height;
        video->aspectratio = size.aspectRow;
        video->resolution = row;
    }
    return size;
}

FrameRateEffect changeVideoFrameRate(const BatchItem& item, VideoObject* video, const QString& rate)
{
    FrameRateEffect effect;
    if (LoadingSettings)
        return effect;
    if (item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)) {
        if (rate.contains(QLatin1String("PAL"), Qt::CaseInsensitive))
            effect.targetTypeRow = 1;
        if (rate.contains(QLatin1String("NTSC"), Qt::CaseInsensitive))
            effect.targetTypeRow = 2;
    }
    if (stores(video))
        video->fps = rate;
    return effect;
}

QualityEffect videoQualityChange(qint64 VideoObject::*field, qint64 value, qint64 otherValue, qint64 presetRow)
{
    QualityEffect effect;
    effect.field = field;
    effect.value = value;
    if (value != -1) {
        effect.otherOff = true;
        effect.presetOpen = false;
        effect.bitrateOpen = false;
        effect.rateLimitsOpen = true;
    } else if (otherValue == -1) {
        effect.presetOpen = true;
        effect.bitrateOpen = presetRow == 0;
        effect.rateLimitsOpen = true;
    }
    return effect;
}

void QualityEffect::store(VideoObject* video) const
{
    if (stores(video) && field)
        (*video).*field = value;
}

BitratePresetEffect changeBitratePreset(VideoObject* video, qint64 row)
{
    BitratePresetEffect effect;
    effect.bitrateOpen = row == 0;
    if (stores(video))
        video->bitratePreset = row;
    return effect;
}

AudioCodecEffect audioCodecFollowUps(const QString& codec, qint64 channelsRow)
{
    AudioCodecEffect effect;
    if (sameText(codec, QStringLiteral("mp2")))
        effect.bitrateRow = 3;
    if (sameText(codec, QStringLiteral("DTS")) && (channelsRow > 3 || channelsRow < 1))
        effect.channelsRow = 2;
    return effect;
}

bool fitAudioCodecsToOffered(BatchItem& item, const QStringList& offered)
{
    if (offered.size() < 2)
        return false;
    bool changed = false;
    for (const auto& audio : item.EncodeAudioStreamsObjects) {
        if (!audio || offered.contains(audio->codec, Qt::CaseInsensitive))
            continue;
        audio->codec = offered.at(1);
        changed = true;
    }
    return changed;
}

} // namespace kestrova
