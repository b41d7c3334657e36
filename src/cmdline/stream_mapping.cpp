#include "cmdline/stream_mapping.h"

#include "batch/text_compare.h"
#include "cmdline/common/cmdline_shared.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/source_sound.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/subtitle_options.h"
#include "engine/markers.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrova {

using namespace cmdtext;

QString GetStreamSpecifier(const QString& line)
{
    const qsizetype p = position(line, QStringLiteral(": "));
    QString head = line.left(p);
    qsizetype s = position(head, QStringLiteral("#")) + 1;
    qsizetype e = position(head, QStringLiteral("["));
    if (e == 0)
        e = position(head, QStringLiteral("("));
    if (e == 0) {
        head += QLatin1Char(' ');
        s = position(head, QStringLiteral("#")) + 1;
        e = position(head, QStringLiteral(": "));
    }
    if (e - s <= 0 || s < 1)
        return QString();
    // Only input and stream numbers reach a line: a damaged line gives none.
    static const QRegularExpression numbers(QStringLiteral("^\\d+:\\d+$"));
    const QString spec = head.mid(s - 1, e - s);
    return numbers.match(spec).hasMatch() ? spec : QString();
}

QString BuildStreamMapping(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    QString piece;
    qint64 nextInput = 1;
    const qint64 videoCount = qint64(item.EncodeVideoStreamsObjects.size());

    const std::optional<SourceStream> picture = ownPicture(item);
    for (size_t v = 0; v < item.EncodeVideoStreamsObjects.size(); ++v) {
        if (picture && !picture->specifier.isEmpty())
            piece += QLatin1String(" -map ") + picture->specifier;
    }

    // The output stream that the next audio record of the main output becomes.
    qint64 outputStream = videoCount;
    // Every title of a disc is encoded with this line: its first audio
    // record takes the title's own sound, or a silent track for a title
    // without sound (the DVD job puts either in), so that every title has
    // the same streams.
    bool discSound = build.request.mode == QLatin1String(ModeMakeISO);
    QString channelSource;
    for (const auto& recordPtr : item.EncodeAudioStreamsObjects) {
        AudioObject& audio = requireObject(recordPtr, "null audio record");
        bool mapped = false;
        if (audio.ExternalFile) {
            const std::optional<SourceStream> sound = outsideSound(audio);
            const QString input = intText(nextInput);
            ++nextInput;
            if (!sound || sound->index < 0)
                continue;
            const QString idx = intText(sound->index);
            piece += QLatin1String(" -map ") + input + QLatin1Char(':') + idx;
            channelSource = input + QLatin1Char('.') + idx;
            mapped = true;
        } else {
            const std::optional<SourceStream> sound = ownSound(item, audio.streamID);
            const QString spec = sound ? sound->specifier : QString();
            audio.EncodeAudioSaveSeperateMapping.clear();
            if (audio.EncodeAudioSaveSeperate) {
                if (spec.isEmpty())
                    continue;
                audio.EncodeAudioSaveSeperateMapping = QLatin1String(" -map ") + spec;
                if (audio.ChannelMapping >= 1) {
                    QString channel = spec + QLatin1Char('.') + intText(audio.ChannelMapping - 1);
                    channel.replace(QLatin1Char(':'), QLatin1Char('.'));
                    audio.EncodeAudioSaveSeperateMapping += QLatin1String(" -map_channel ") + channel;
                }
                continue;
            }
            if (discSound) {
                piece += QString::fromUtf16(engine::MarkerDiscAudioMap);
                channelSource = spec;
                discSound = false;
                mapped = true;
            } else if (!spec.isEmpty()) {
                piece += QLatin1String(" -map ") + spec;
                channelSource = spec;
                mapped = true;
            }
        }
        channelSource.replace(QLatin1Char(':'), QLatin1Char('.'));
        if (audio.ChannelMapping >= 1 && !channelSource.isEmpty()) {
            piece += QLatin1String(" -map_channel ") + channelSource + QLatin1Char('.')
                + intText(audio.ChannelMapping - 1) + QLatin1String(":0.") + intText(outputStream);
        }
        if (mapped)
            ++outputStream;
    }

    // The cover of an audio-only output goes after the audio streams, so that
    // their output numbers stay as counted above.
    if (keepsCoverPicture(item)) {
        if (const SourceStream* cover = sourceFactsOf(item)->cover(); cover && !cover->specifier.isEmpty())
            piece += QLatin1String(" -map ") + cover->specifier;
    }

    // A soft subtitle record takes either its external file, mapped only
    // when the subtitle piece adds that file as an input, or the source
    // stream it names.
    const SoftSubtitleInputs subtitleInputs = planSoftSubtitleInputs(item);
    for (size_t j = 0; j < item.EncodeSubtitleObjects.size() && !subtitleInputs.ignored; ++j) {
        const SubtitleObject& subtitle = requireObject(item.EncodeSubtitleObjects[j], "null subtitle record");
        if (!sameText(subtitle.Type, QStringLiteral("soft")))
            continue;
        if (subtitle.SoftUseExternalFile) {
            const auto& inputs = subtitleInputs.records;
            if (std::find(inputs.begin(), inputs.end(), qint64(j)) != inputs.end()) {
                piece += QLatin1String(" -map ") + intText(nextInput) + QLatin1String(":0");
                ++nextInput;
            }
        } else if (subtitle.StreamCopy >= 1) {
            const std::optional<SourceStream> stream = ownSubtitle(item, subtitle.StreamCopy - 1);
            if (stream && !stream->specifier.isEmpty())
                piece += QLatin1String(" -map ") + stream->specifier;
        }
    }

    for (const auto& recordPtr : item.EncodeChaptersObjects) {
        const ChaptersObject& chapters = requireObject(recordPtr, "null chapters record");
        if (chapters.ChaptersNotCopyChapters) {
            piece += QLatin1String(" -map_chapters -1");
            return piece;
        }
        if (usesChapterMetadataFile(item, chapters))
            piece += QLatin1String(" -map_chapters ") + intText(nextInput);
    }
    return piece;
}

} // namespace kestrova
