#include "cmdline/general_options.h"

#include "batch/text_compare.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/text_rules.h"
#include "prefs/preferences.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "records/video_record.h"
#include "rules/container_muxers.h"

#include <cmath>

namespace kestrova {

using namespace cmdtext;

namespace {

// " <option> <n>M" for a preference text that reads as a whole number other
// than 0.
QString megaOption(const char* option, const QString& text)
{
    const double n = std::trunc(number(text));
    if (n == 0 || n < 0)
        return QString();
    return QLatin1String(option) + numText(n) + QLatin1Char('M');
}

} // namespace

QString BuildGeneralOptions(CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    const GeneralObject& general = requireObject(item.general(), "no general record");
    QString piece;

    // The start-code conversion is for a copied stream only: an encoded
    // one leaves the encoder in that form already, and ffmpeg refuses the
    // filter on another codec. It is written where the check box asks for
    // it, and where the container holds start codes only while ffmpeg's
    // muxer leaves a copied stream as it comes: a stream of Matroska, MP4
    // or MOV carries its pictures length-prefixed, which AVI's muxer
    // refuses and MPEG's program stream writes as a stream no reader finds.
    // The filter passes a stream that has start codes already as it is.
    const auto video = item.video();
    if (video && isPassThru(video->codec)
        && (general.EncodeOption_H264Bitstream || copyNeedsStartCodes(item.EncodeContainer))) {
        if (contains(item.VideoCodec, QStringLiteral("264")))
            piece += QLatin1String(" -bsf:v h264_mp4toannexb");
        if (contains(item.VideoCodec, QStringLiteral("hevc")))
            piece += QLatin1String(" -bsf:v hevc_mp4toannexb");
    }

    QStringList flags;
    if (const auto metadata = item.metadata(); metadata && metadata->CopyMOVtags)
        flags << QStringLiteral("use_metadata_tags");
    if (general.EncodeOption_WriteMoovAtom)
        flags << QStringLiteral("faststart");
    if (general.EncodeOption_WriteSeparateMoov)
        flags << QStringLiteral("separate_moof");
    if (general.EncodeOption_AddRTP)
        flags << QStringLiteral("rtphint");
    if (const auto video = item.video(); video && sameText(video->codec, QStringLiteral("Prores"))) {
        const AdvancedObject& advanced = requireObject(item.advanced(), "no advanced record");
        if (advanced.EncodeOption_ColorPrimaries > 0 || advanced.EncodeOption_ColorTransfert > 0
            || advanced.EncodeOption_ColorSpace > 0)
            flags << QStringLiteral("write_colr");
    }
    if (!flags.isEmpty())
        piece += QLatin1String(" -movflags ") + flags.join(QLatin1Char('+'));

    if (general.EncodeOption_NotCopyChapters)
        piece += QLatin1String(" -map_chapters -1");
    if (general.EncodeOption_ForceKeyFramesChapter)
        piece += QLatin1String(" -force_key_frames chapters-0.1");
    if (general.EncodeOption_AllwayAllStream) {
        piece += QLatin1String(" -map 0 -c:s copy");
        build.DropStreamMapping = true;
    }
    if (general.EncodeOption_CopyAllDataStreams)
        piece += QLatin1String(" -c:d copy");
    if (general.EncodeOption_FinishShortestStream) {
        piece += QLatin1String(" -shortest");
        build.LengthOtherwise = true;
    }

    if (general.EncodeOption_MetadataRotate)
        build.InputOptionsPiece += QLatin1String(" -noautorotate");
    build.InputOptionsPiece += megaOption(" -probesize ", prefs().PrefProbeSize);
    build.InputOptionsPiece += megaOption(" -analyzeduration ", prefs().PrefAnalyzeduration);
    return piece;
}

} // namespace kestrova
