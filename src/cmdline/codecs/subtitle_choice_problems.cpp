#include "cmdline/codecs/choice_problems.h"

#include "batch/text_compare.h"
#include "cmdline/common/soft_subtitle_streams.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/container_muxers.h"
#include "rules/soft_subtitles.h"
#include "rules/stream_table.h"

namespace kestrova {

namespace {

// Why the container preset does not carry the record's soft subtitle file
// as the line writes it, by the stream table's cell of the file's codec so
// written ("MPEG TS does not carry the file's subrip subtitles: ffmpeg
// writes it as a data stream that reads back as no subtitle"); empty where
// it does, or where the table has no cell of it.
QString subtitleFileRefusal(const BatchItem& item, const SubtitleObject& record)
{
    if (!sameText(record.Type, QStringLiteral("soft")) || !record.ExternalSoftSubtitleFile)
        return {};
    const FileItem& file = *record.ExternalSoftSubtitleFile;
    const QString codec = subtitleFileCodec(file.extension());
    if (codec.isEmpty())
        return {};
    const QString written =
        subtitleFileWriting(file.name(), file.extension(), item.EncodeContainer, item.EncodeFileExtension);
    const StreamTable& table = streamTableInUse();
    const SubtitleCell* cell = table.subtitleCell(item.EncodeContainer, item.EncodeFileExtension, codec, written);
    for (const SubtitleCell& other : table.subtitleCells())
        if (!cell && sameText(other.container, item.EncodeContainer) && sameText(other.codec, codec)
            && sameText(other.written, written))
            cell = &other;
    if (!cell || cell->kept())
        return {};
    const QString as = sameText(written, QStringLiteral("copy"))
        ? QStringLiteral("the file's %1 subtitles").arg(codec)
        : QStringLiteral("the file's %1 subtitles written as %2").arg(codec, written);
    return QStringLiteral("%1 does not carry %2: %3")
        .arg(writtenContainerName(item.EncodeContainer, item.EncodeFileExtension), as, cell->reason());
}

} // namespace

void collectSubtitleChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto& records = item.EncodeSubtitleObjects;
    for (size_t j = 0; j < records.size(); ++j) {
        if (!records[j])
            continue;
        // A soft subtitle file, by its kind, written as the line writes it.
        const SubtitleObject& record = *records[j];
        if (record.SoftUseExternalFile) {
            if (const QString reason = subtitleFileRefusal(item, record); !reason.isEmpty())
                problems.push_back(
                    {ChoiceField{ChoiceRecord::Subtitle, "SoftUseExternalFile", int(j)}, reason,
                     QStringLiteral("The %1 container does not take the subtitle file %2: %3. Subtitle %4 cannot be "
                                    "written into it as a soft subtitle. Choose another file, burn the subtitles "
                                    "into the picture (Hard Subtitles) or choose another container.")
                         .arg(writtenContainerName(item.EncodeContainer, item.EncodeFileExtension),
                              record.ExternalSoftSubtitleFile->name(), reason.section(QStringLiteral(": "), 1, -1),
                              cmdtext::intText(qint64(j) + 1))});
            continue;
        }
        const std::optional<SourceSoftSubtitle> stream = sourceSoftSubtitle(item, *records[j]);
        if (!stream || stream->writing.offered())
            continue;
        problems.push_back(
            {ChoiceField{ChoiceRecord::Subtitle, "StreamCopy", int(j)}, stream->writing.refusal,
             QStringLiteral("The %1 container does not take the source's %2 subtitles (subtitle stream %3 of the "
                            "source): %4. Subtitle %5 cannot be written into it as a soft subtitle. Choose another "
                            "stream, burn the subtitles into the picture (Hard Subtitles) or choose another "
                            "container.")
                 .arg(writtenContainerName(item.EncodeContainer, item.EncodeFileExtension), stream->sourceCodec,
                      cmdtext::intText(stream->subtitleStream),
                      stream->writing.refusal.section(QStringLiteral(": "), 1, -1), cmdtext::intText(qint64(j) + 1))});
    }
}

} // namespace kestrova
