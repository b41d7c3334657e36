#include "cmdline/subtitle_options.h"

#include "batch/text_compare.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/soft_subtitle_streams.h"
#include "cmdline/common/text_rules.h"
#include "engine/work_files.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/soft_subtitles.h"
#include "rules/source_streams.h"

namespace kestrova {

using namespace cmdtext;

namespace {

// The encoder of a soft record that names no stream of the source: by the
// container; the last rule that holds wins. (A source stream is written as
// its container preset takes it: soft_subtitle_streams.h.) `sourceCodec`:
// the codec of the source stream the record names, where the facts hold one.
QString embeddedSubtitleCodec(const BatchItem& item, const QString& sourceCodec, qint64 softCounter)
{
    const QString& container = item.EncodeContainer;
    QString codec;
    if (contains(container, QStringLiteral("MKV")))
        codec = softCounter == 0 ? QStringLiteral("copy") : QStringLiteral("srt");
    if (contains(container, QStringLiteral("MOV")))
        codec = QStringLiteral("mov_text");
    if (contains(container, QStringLiteral("MP4")))
        codec = QStringLiteral("mov_text");
    const bool ts = contains(container, QStringLiteral("MPEG TS"));
    if (contains(sourceCodec, QStringLiteral("dvd_sub")))
        codec = ts ? QStringLiteral("dvb_subtitle") : QStringLiteral("dvd_subtitle");
    if (contains(sourceCodec, QStringLiteral("dvb_sub")))
        codec = ts ? QStringLiteral("dvb_subtitle") : QStringLiteral("dvd_subtitle");
    if (contains(sourceCodec, QStringLiteral("pgs"))) {
        codec = QStringLiteral("dvd_subtitle");
        if (contains(container, QStringLiteral("MKV")))
            codec = QStringLiteral("copy");
    }
    if (codec.isEmpty())
        codec = QStringLiteral("copy");
    return codec;
}

void softFromSource(SubtitleRecordContext& c)
{
    if (const std::optional<SourceSoftSubtitle> stream = sourceSoftSubtitle(c.item, c.record)) {
        c.codec = stream->writing.written;
    } else {
        const std::optional<SourceStream> named =
            c.record.StreamCopy >= 1 ? ownSubtitle(c.item, c.record.StreamCopy - 1) : std::nullopt;
        c.codec = embeddedSubtitleCodec(c.item, named ? named->codec : QString(), c.softCounter);
    }
    c.piece += QLatin1String(" -map_metadata 0");
    if (c.softCounter == 0)
        c.piece += QLatin1String(" -c:s ") + c.codec;
    else
        c.piece += QLatin1String(" -c:s:") + intText(c.softCounter) + QLatin1Char(' ') + c.codec;
    appendSoftSubtitleTags(c);
    const bool first = c.softCounter == 0;
    ++c.softCounter;
    if (first)
        appendDvdPalette(c);
    c.item.StatusSubtitlesText += QLatin1String("Copy Subtitles");
}

} // namespace

bool isImageSubtitleFile(const FileItem& file)
{
    return isPictureSubtitleFile(file.extension());
}

SoftSubtitleInputs planSoftSubtitleInputs(const BatchItem& item)
{
    SoftSubtitleInputs plan;
    for (size_t j = 0; j < item.EncodeSubtitleObjects.size(); ++j) {
        const SubtitleObject& record = requireObject(item.EncodeSubtitleObjects[j], "null subtitle record");
        if (!sameText(record.Type, QStringLiteral("soft")) || !record.SoftUseExternalFile
            || !record.ExternalSoftSubtitleFile)
            continue;
        if (isImageSubtitleFile(*record.ExternalSoftSubtitleFile)
            && contains(item.EncodeContainer, QStringLiteral("MOV")))
            return SoftSubtitleInputs{{}, true};
        plan.records.push_back(qint64(j));
    }
    return plan;
}

QString BuildSubtitleOptions(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    item.EncodeNeedsFONTCONFIGPATH = false;
    item.StatusSubtitlesText.clear();
    // The subtitle files taken out for an earlier line of this item, unless
    // a queued or running job of it may still read them.
    if (item.status == StatusIdle && !item.Engine)
        engine::removeItemWorkFiles(build.handle ? *build.handle : item);
    const qsizetype inputsBefore = build.ExtraInputsPiece.size();
    QString piece;
    qint64 softCounter = 0;
    for (size_t j = 0; j < item.EncodeSubtitleObjects.size(); ++j) {
        SubtitleObject& record = requireObject(item.EncodeSubtitleObjects[j], "null subtitle record");
        SubtitleRecordContext context{build, item, record, qint64(j), softCounter, piece, QString(), false};
        if (sameText(record.Type, QStringLiteral("soft"))) {
            if (record.ForcedSubsOnly)
                build.InputOptionsPiece += QLatin1String(" -forced_subs_only 1");
            if (record.SoftUseExternalFile)
                appendExternalSoftSubtitle(context);
            else
                softFromSource(context);
        } else if (sameText(record.Type, QStringLiteral("hard"))) {
            buildBurnedInSubtitle(context);
        }
        if (context.stop) {
            // The soft subtitles are left out as a whole: none of their
            // inputs stays on the line.
            build.ExtraInputsPiece.truncate(inputsBefore);
            return QString();
        }
    }
    return piece;
}

} // namespace kestrova
