#include "cmdline/codecs/choice_problems.h"

#include "cmdline/common/soft_subtitle_streams.h"
#include "cmdline/common/text_rules.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"

namespace kestrova {

void collectSubtitleChoiceProblems(const BatchItem& item, std::vector<ChoiceProblem>& problems)
{
    const auto& records = item.EncodeSubtitleObjects;
    for (size_t j = 0; j < records.size(); ++j) {
        if (!records[j])
            continue;
        const std::optional<SourceSoftSubtitle> stream = sourceSoftSubtitle(item, *records[j]);
        if (!stream || stream->writing.offered())
            continue;
        problems.push_back(
            {ChoiceField{ChoiceRecord::Subtitle, "StreamCopy", int(j)}, stream->writing.refusal,
             QStringLiteral("The %1 container does not take the source's %2 subtitles (subtitle stream %3 of the "
                            "source): %4. Subtitle %5 cannot be written into it as a soft subtitle. Choose another "
                            "stream, burn the subtitles into the picture (Hard Subtitles) or choose another "
                            "container.")
                 .arg(item.EncodeContainer, stream->sourceCodec, cmdtext::intText(stream->subtitleStream),
                      stream->writing.refusal.section(QStringLiteral(": "), 1, -1), cmdtext::intText(qint64(j) + 1))});
    }
}

} // namespace kestrova
