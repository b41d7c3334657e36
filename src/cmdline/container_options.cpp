#include "cmdline/container_options.h"

#include "batch/text_compare.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/option_forms.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/metadata_options.h"
#include "ffmpeg/ffmpeg_args.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "rules/container_muxers.h"
#include "rules/video_encoder.h"

#include <cmath>

namespace kestrova {

using namespace cmdtext;

namespace {

// Whether the line encodes H.264 pictures with the encoder's own B-frames
// at a rate so slow that its look-ahead (40 pictures) holds its first
// packet back past the 10 s a muxer waits for a stream: the sound's packets
// go first, and FLV, which stamps every packet from the first it writes,
// cannot take a picture reordered to before them ("failed to avoid negative
// timestamp"; a podcast's chapter pictures at 0.1 fps). Without B-frames no
// picture is stamped before its own time.
bool reordersSlowPictures(const CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    const auto advanced = item.advanced();
    const auto video = item.video();
    if (build.VideoPassthru || !video || !advanced || advanced->EncodeOption_BFrames >= 2)
        return false;
    const QString encoder = videoEncoderName(*video, *advanced);
    if (encoder != QLatin1String("libx264") && !encoder.startsWith(QLatin1String("h264_")))
        return false;
    constexpr double kLookAheadPictures = 40;
    constexpr double kMuxerWaitSeconds = 10;
    const double rate = build.WrittenFrameRate > 0 ? build.WrittenFrameRate : number(item.VideoFPS);
    return rate > 0 && kLookAheadPictures / rate > kMuxerWaitSeconds;
}

} // namespace

QString BuildContainerOptions(CommandLineBuild& build)
{
    const BatchItem& item = build.item;
    const GeneralObject& general = requireObject(item.general(), "no general record");
    const QString& container = item.EncodeContainer;
    const QString& ext = item.EncodeFileExtension;
    QString piece;

    const auto advanced = item.advanced();
    QString muxer = plainContainerMuxer(container, ext);
    // A transport stream's muxer is named by its own options, beside its
    // flags, or the segment muxer writes the parts.
    if (sameText(container, QStringLiteral("AVCHD")) || sameText(container, QStringLiteral("MPEG TS")))
        muxer.clear();
    if (sameText(container, QStringLiteral("MXF"))) {
        const AdvancedObject& mxf = requireObject(advanced, "no advanced record");
        if (mxf.EncodeOption_DNXHDOPAtom && item.EncodeAudioStreamsObjects.empty())
            muxer = QStringLiteral("mxf_opatom");
        else if (mxf.EncodeOption_DNXHDNitrisCompatibility)
            muxer = QStringLiteral("mxf");
    }
    // An animated WEBP under a name with a number placeholder would go to
    // the image muxer, one numbered picture file per frame: the WEBP muxer
    // writes it under its name.
    const bool segments = advanced && advanced->EncodeOption_SegmentsUse;
    if (muxer.isEmpty() && !segments && sameText(ext, QStringLiteral(".webp")) && item.outputFile
        && ffmpeg::imageWriterTakesName(item.outputFile->path()))
        muxer = QStringLiteral("webp");
    if (!muxer.isEmpty())
        piece += QLatin1String(" -f ") + muxer;

    // AVI holds each picture in the slot of its time. Where negative times
    // are avoided, the sound encoder's priming (an MP3's or AAC's first
    // packet stamped before 0) moves every stream later by it, and the
    // first encoded picture into the slot after its own: a picture's length
    // later, 10 s at 0.1 fps. The pictures made here start at 0; the sound's
    // stamps are not what AVI plays it by. "Copy Timestamp" asked of AVI,
    // which keeps no sound start, is not written: its pictures start at 0
    // alike.
    if (sameText(container, QStringLiteral("AVI")) && !build.VideoPassthru && item.video()
        && !item.EncodeVideoStreamsObjects.empty() && advanced && !advanced->EncodeOption_Avoidnegativetimestamps
        && !itemKeepsSourceTimestamps(item))
        piece += QLatin1String(" -avoid_negative_ts disabled");

    if (sameText(container, QStringLiteral("FLV")) && reordersSlowPictures(build))
        piece += QLatin1String(" -bf:v 0");

    const QString& fourcc = general.EncodeOption_FOURCC;
    if (!fourcc.isEmpty() && !(build.VideoPassthru && contains(fourcc, QStringLiteral("hvc1"))))
        piece += QLatin1String(" -tag:v ")
            + argText(optionform::checked(fourcc, optionform::Form::Fourcc, "-tag:v", "FOURCC"));

    const QString& queue = general.EncodeOptionMaxMuxingQueueSize;
    if (!queue.isEmpty()) {
        const double size = std::trunc(number(queue));
        if (size > 0)
            piece += QLatin1String(" -max_muxing_queue_size ") + numText(size);
    }

    if (build.VideoPassthru && contains(item.VideoCodec, QStringLiteral("HEVC")))
        piece += QLatin1String(" -tag:v hvc1");

    if (!general.EncodeOption_Brand.isEmpty())
        piece += QLatin1String(" -brand ")
            + argText(optionform::checked(general.EncodeOption_Brand, optionform::Form::Brand, "-brand", "Brand"));

    if (item.EncodeMetadataObjects.empty())
        piece += creationTimeOption(item);
    return piece;
}

} // namespace kestrova
