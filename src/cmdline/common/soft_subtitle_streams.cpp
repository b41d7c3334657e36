#include "cmdline/common/soft_subtitle_streams.h"

#include "batch/text_compare.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"

#include <QRegularExpression>

namespace kestrova {

QString probedSubtitleCodec(const QString& streamLine)
{
    static const QRegularExpression codec(QStringLiteral("\\bSubtitle: ([A-Za-z0-9_]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = codec.match(streamLine);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

std::optional<SourceSoftSubtitle> sourceSoftSubtitle(const BatchItem& item, const SubtitleObject& record)
{
    if (!sameText(record.Type, QStringLiteral("soft")) || record.SoftUseExternalFile || record.StreamCopy < 1)
        return std::nullopt;
    const QString line = cmdtext::lineAt(item.SubtitlesStreams, record.StreamCopy);
    static const QRegularExpression number(QStringLiteral("Stream #\\d+:(\\d+)"));
    const QRegularExpressionMatch m = number.match(line);
    const QString codec = probedSubtitleCodec(line);
    if (!m.hasMatch() || codec.isEmpty())
        return std::nullopt;
    SourceSoftSubtitle s;
    s.sourceStream = m.captured(1).toInt();
    s.subtitleStream = record.StreamCopy;
    s.sourceCodec = codec;
    s.writing = softSubtitleWriting(item.EncodeContainer, item.EncodeFileExtension, codec);
    return s;
}

} // namespace kestrova
