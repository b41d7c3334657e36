#include "cmdline/trimming_options.h"

#include "cmdline/common/cmdline_shared.h"
#include "cmdline/common/text_rules.h"
#include "media/new_item.h"
#include "platform/command_text.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"

namespace kestrova {

bool BuildTrimmingOptions(CommandLineBuild& build)
{
    BatchItem& item = build.item;
    const TrimmingTexts texts = trimmingTexts(item);
    if (!texts.trims)
        return true;
    if (texts.fromChapter) {
        item.EncodeTrimmingStart = texts.chapterStart;
        item.EncodeTrimmingLength = texts.chapterLength;
    }
    // A span from the source's start takes no seek: a seek moves every
    // stream to where the picture's key frame before it lies (an MP4's
    // does), and a sound that starts before its picture would lose its
    // first part.
    const bool seeks = !(texts.start && *texts.start <= 0);
    build.SeekPiece = seeks ? texts.seekPiece : QString();
    build.SpanStart = seeks ? texts.start : std::nullopt;
    if (!texts.durationPiece.isEmpty() || texts.fromChapter) {
        build.DurationPiece = texts.durationPiece;
        build.SpanLength = texts.length;
    }
    return true;
}

QString BuildChaptersInput(const BatchItem& item)
{
    QString text;
    for (const auto& recordPtr : item.EncodeChaptersObjects) {
        const ChaptersObject& chapters = requireObject(recordPtr, "null chapters record");
        if (chapters.ChaptersNotCopyChapters)
            return QString();
        if (usesChapterMetadataFile(item, chapters))
            text += QLatin1String(" -i ") + platform::quoteArg(chapterMetadataFilePath(item));
    }
    return text;
}

} // namespace kestrova
