/*
 * Ties a soft subtitle record to a subtitle stream inside the source and asks the container rules
 * how that stream's codec is to be written.
 */
#include "cmdline/common/soft_subtitle_streams.h"

#include "batch/text_compare.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/source_streams.h"

#include <QRegularExpression>

namespace kestrova {

QString probedSubtitleCodec(const QString& streamLine)
{
    // The match ignores case and the name is lowered on return, so "Subtitle: SubRip" gives
    // "subrip".
    static const QRegularExpression codec(QStringLiteral("\\bSubtitle: ([A-Za-z0-9_]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = codec.match(streamLine);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

std::optional<SourceSoftSubtitle> sourceSoftSubtitle(const BatchItem& item, const SubtitleObject& record)
{
    if (!sameText(record.Type, QStringLiteral("soft")) || record.SoftUseExternalFile || record.StreamCopy < 1)
        return std::nullopt;
    // StreamCopy counts from 1 and this lookup from 0, so 3 asks for index 2; the test for values
    // below 1 above keeps the index from going negative.
    const std::optional<SourceStream> stream = ownSubtitle(item, record.StreamCopy - 1);
    if (!stream || stream->index < 0 || stream->codec.isEmpty())
        return std::nullopt;
    SourceSoftSubtitle s;
    s.sourceStream = stream->index;
    s.subtitleStream = record.StreamCopy;
    s.sourceCodec = stream->codec;
    s.writing = softSubtitleWriting(item.EncodeContainer, item.EncodeFileExtension, stream->codec);
    return s;
}

} // namespace kestrova
