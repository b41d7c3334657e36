#include "cmdline/codecs/encoded_picture.h"

#include "batch/record_copies.h"
#include "batch/text_compare.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/video_filters/video_filters.h"
#include "platform/command_text.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <exception>

namespace kestrova {

namespace {

// "1280x720" as a size; nullopt for another text.
std::optional<PictureSize> sizeOfText(const QString& text)
{
    const qsizetype x = text.indexOf(QLatin1Char('x'));
    if (x <= 0)
        return std::nullopt;
    bool wide = false;
    bool high = false;
    const PictureSize size{text.left(x).toDouble(&wide), text.mid(x + 1).toDouble(&high)};
    if (!wide || !high || !size.whole())
        return std::nullopt;
    return size;
}

} // namespace

QString writtenVideoSize(const CommandLineBuild& build, bool* untold)
{
    *untold = false;
    if (build.VideoSize && build.VideoSizeStands)
        return build.VideoSize->text();
    const auto general = build.item.general();
    const auto video = build.item.video();
    // A copied picture keeps its own size under a disc target.
    const bool copied = video && isPassThru(video->codec);
    if (!build.TargetPiece.isEmpty() && general && !copied)
        if (const std::optional<PictureSize> own = targetPictureSize(general->EncodeOption_TargetType))
            return own->text();
    if (!build.FiltersChangePictureSize)
        return QString();
    if (!build.FilteredPicture) {
        *untold = true;
        return QString();
    }
    return build.FilteredPicture->text();
}

std::optional<EncodedPicture> encodedPicture(const BatchItem& item)
{
    const auto video = item.video();
    if (!video || isPassThru(video->codec) || item.VideoStreams.trimmed().isEmpty())
        return std::nullopt;
    BatchItem work = workingCopyOf(item);
    // A text drawn of the output's name draws that of the source here,
    // as no name is picked before the start: the size is the same.
    if (!work.outputFile)
        work.outputFile = work.sourcePath;
    CommandLineBuild build(nullptr, work, BuildRequest());
    try {
        build.VideoCodecPiece = BuildVideoCodecOptions(build);
        // A crop found as the job starts is not looked for here.
        work.checkCropDetectSize = false;
        if (build.VideoPassthru)
            return std::nullopt;
        BuildVideoFilterChain(build);
    } catch (const std::exception&) {
        // The build refuses the item (a filter's value out of its range,
        // a record missing): the Start says why, the sides wait for it.
        return std::nullopt;
    }
    bool untold = false;
    const QString written = writtenVideoSize(build, &untold);
    if (untold)
        return std::nullopt;
    if (written.isEmpty()) {
        const PictureSize source = sourcePictureSize(work);
        if (!source.whole())
            return std::nullopt;
        return EncodedPicture{source, PictureSizeFrom::Source};
    }
    const std::optional<PictureSize> size = sizeOfText(written);
    if (!size)
        return std::nullopt;
    const bool filtered = build.FiltersChangePictureSize && !build.VideoSizeStands && build.TargetPiece.isEmpty();
    return EncodedPicture{*size, filtered ? PictureSizeFrom::Filters : PictureSizeFrom::SizeRow};
}

} // namespace kestrova
