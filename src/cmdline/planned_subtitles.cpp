#include "cmdline/planned_subtitles.h"

#include "batch/text_compare.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/soft_subtitle_streams.h"
#include "cmdline/subtitle_options.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/soft_subtitles.h"

namespace kestrova {

namespace {

// The codec an external subtitle file is held as, where its name tells:
// copied as it is, or written as the encoder the line names.
QString externalFileCodec(const FileItem& file, const QString& container, const QString& encoder)
{
    if (!sameText(encoder, QStringLiteral("copy")))
        return writtenSubtitleCodec(container, encoder, QString());
    return subtitleFileCodec(file.extension());
}

QString writtenAsText(const QString& written, const QString& codec)
{
    return sameText(written, QStringLiteral("copy")) ? QStringLiteral("PassThru of ") + codec.toUpper()
                                                     : codec.toUpper();
}

} // namespace

void planSubtitleStreams(const CommandLineBuild& build, PlannedOutput& planned)
{
    const BatchItem& item = build.item;
    // A burned picture subtitle's graph maps the streams and leaves the
    // subtitles out; an audio graph that maps the streams maps none.
    if (item.EncodeSubtitleObjects.empty() || !build.ImageSubtitleBurnPiece.isEmpty() || build.DropStreamMapping
        || build.AudioFilterDidMapping || planSoftSubtitleInputs(item).ignored)
        return;
    for (const auto& record : item.EncodeSubtitleObjects) {
        if (!record || !sameText(record->Type, QStringLiteral("soft")))
            continue;
        PlannedStream subtitle;
        subtitle.kind = PlannedStream::Kind::Subtitle;
        if (record->SoftUseExternalFile) {
            if (!record->ExternalSoftSubtitleFile)
                continue; // left out of the line
            const FileItem& file = *record->ExternalSoftSubtitleFile;
            const QString encoder = externalSoftSubtitleEncoder(file, item.EncodeContainer, item.EncodeFileExtension);
            subtitle.codec = externalFileCodec(file, item.EncodeContainer, encoder);
            subtitle.copied = sameText(encoder, QStringLiteral("copy"));
            subtitle.pictureSubtitle = isImageSubtitleFile(file);
            subtitle.writtenAs = writtenAsText(encoder, subtitle.codec.isEmpty() ? file.extension() : subtitle.codec);
            subtitle.sourceStream = -1;
        } else {
            const std::optional<SourceSoftSubtitle> stream = sourceSoftSubtitle(item, *record);
            if (!stream)
                continue; // no stream of the source is mapped
            subtitle.codec = stream->writing.codec;
            subtitle.copied = sameText(stream->writing.written, QStringLiteral("copy"));
            subtitle.pictureSubtitle = stream->writing.kind == SubtitleKind::Picture;
            subtitle.writtenAs =
                writtenAsText(stream->writing.written, subtitle.copied ? stream->sourceCodec : subtitle.codec);
            subtitle.sourceStream = stream->sourceStream;
        }
        planned.streams.push_back(subtitle);
    }
}

} // namespace kestrova
