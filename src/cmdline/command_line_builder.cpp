#include "cmdline/command_line_builder.h"

#include "batch/flag_scope.h"
#include "batch/output_reservations.h"
#include "batch/picture_turn.h"
#include "batch/record_copies.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "cmdline/audio_filters/audio_filters.h"
#include "cmdline/channel_split.h"
#include "cmdline/codecs/advanced_options.h"
#include "cmdline/codecs/audio_codec_options.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoded_picture.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/cmdline_host.h"
#include "cmdline/common/cmdline_shared.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/source_time.h"
#include "cmdline/common/stream_options.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/time_cutter.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/container_options.h"
#include "cmdline/general_options.h"
#include "cmdline/metadata_options.h"
#include "cmdline/planned_output.h"
#include "cmdline/stream_mapping.h"
#include "cmdline/subtitle_options.h"
#include "cmdline/trimming_options.h"
#include "cmdline/video_filters/video_filters.h"
#include "engine/dash_manifest.h"
#include "engine/markers.h"
#include "engine/pass_log.h"
#include "media/probe_parsers.h"
#include "platform/command_text.h"
#include "platform/native_names.h"
#include "platform/null_device.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/picture_size.h"
#include "rules/source_streams.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrova {

using namespace cmdtext;

namespace {

bool buildRunning = false;

void refuseWhileBuilding()
{
    if (buildRunning)
        throw CommandLineBuildError(QStringLiteral("Another command line is being built; try again."));
}

// The notes a row shows before Start of how its trim, its copies and its
// container write the span otherwise than stored, those that apply.
QStringList spanAndCopyNotes(const BatchItem& item)
{
    QStringList notes;
    for (const QString& note :
         {copiedTrimNote(item), copiedTrimEndNote(item), keptTimestampsNote(item), soundCutAtPictureNote(item)}) {
        if (!note.isEmpty())
            notes << note;
    }
    return notes;
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The output path of the line: a few cut extensions completed (.web gives
// .webM, .m2t .m2tS, .mpe .mpeG).
QString completedOutputPath(QString path)
{
    if (path.right(3).compare(QLatin1String("WEB"), Qt::CaseInsensitive) == 0)
        path += QLatin1Char('M');
    if (path.right(3).compare(QLatin1String("M2T"), Qt::CaseInsensitive) == 0)
        path += QLatin1Char('S');
    if (path.right(3).compare(QLatin1String("MPE"), Qt::CaseInsensitive) == 0)
        path += QLatin1Char('G');
    return path;
}

// The number of a source stream in its input ("Stream #0:1..." gives 1);
// empty for none.
QString streamNumber(const std::optional<SourceStream>& stream)
{
    return stream && stream->index >= 0 ? QString::number(stream->index) : QString();
}

// A DASH size cell as "WxH" of whole numbers; empty when it is none.
QString dashSize(const QString& cell)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+)\\s*[xX]\\s*(\\d+)\\s*$"));
    const auto match = form.match(cell);
    if (!match.hasMatch())
        return QString();
    return match.captured(1) + QLatin1Char('x') + match.captured(2);
}

// The value after the last of `options` that `args` holds, the one ffmpeg
// applies ("-b:v", "0", ..., "-b:v", "300k" gives "300k"); empty when none
// is there. *found, when given, is the option.
QString lastValue(const QStringList& args, std::initializer_list<const char*> options, QString* found = nullptr)
{
    for (qsizetype i = args.size() - 2; i >= 0; --i)
        for (const char* option : options)
            if (args.at(i) == QLatin1String(option)) {
                if (found)
                    *found = args.at(i);
                return args.at(i + 1);
            }
    return QString();
}

// A rate option's value in kbit/s ("300k" gives "300"); empty for another
// form.
QString kbitValue(const QString& value)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
    const auto match = form.match(value);
    if (!match.hasMatch())
        return QString();
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    return numText(unit == QLatin1String("m") ? number * 1000 : unit.isEmpty() ? number / 1000 : number);
}

// What the video and audio pieces of a build write of the first streams.
WrittenStreams writtenStreams(const BatchItem& item, const QString& videoPiece, const QString& audioPiece)
{
    WrittenStreams w;
    const QStringList video = platform::splitCommandLine(videoPiece);
    const auto videoRecord = item.video();
    const auto advanced = item.advanced();
    const QString encoder = videoRecord && advanced ? videoEncoderName(*videoRecord, *advanced) : QString();
    if (videoRecord)
        w.videoCodec = videoRecord->codec;
    w.video = videoRecord && !video.contains(QLatin1String("-vn"));
    if (keepsCoverPicture(item)) {
        const QString cover = coverPictureLine(item);
        w.cover =
            GetVideoCodec(cover).section(QLatin1Char(' '), 0, 0).toUpper() + QLatin1Char(' ') + GetResolution(cover);
    }
    w.videoSize = lastValue(video, {"-s"});
    w.videoRate = lastValue(video, {"-r"});
    // A quantiser scale the encoder does not read (x264's, libvpx's) is no
    // quality written. The piece writes the encoder's options for the
    // picture (" -crf:v"); the row names them without it.
    const QString quality = rangesOfEncoder(encoder).quantiserScale
        ? lastValue(video, {"-crf:v", "-qp:v", "-q:v", "-global_quality:v", "-qp_i:v"}, &w.qualityOption)
        : lastValue(video, {"-crf:v", "-qp:v", "-global_quality:v", "-qp_i:v"}, &w.qualityOption);
    bool whole = false;
    const qint64 value = quality.toLongLong(&whole);
    w.quality = whole ? value : -1;
    if (whole && w.qualityOption != QLatin1String("-q:v"))
        w.qualityOption.chop(2);
    else if (!whole)
        w.qualityOption.clear();
    if (videoEncoderTakesBitrate(encoder))
        w.videoBitrate = kbitValue(lastValue(video, {"-b:v"}));
    w.videoLossless = videoEncoderIsLossless(encoder);
    w.videoCopied = videoRecord && isPassThru(videoRecord->codec);
    w.videoPixelFormat = lastValue(video, {"-pix_fmt"});
    w.videoAspect = lastValue(video, {"-aspect"});
    const QStringList audio = platform::splitCommandLine(audioPiece);
    const auto first = item.EncodeAudioStreamsObjects.empty() ? nullptr : item.EncodeAudioStreamsObjects.front();
    // A stream of the source when the source has one, or of the record's
    // own file.
    w.audio = first && !audio.contains(QLatin1String("-an")) && (!item.AudioStreams.isEmpty() || first->ExternalFile);
    if (w.audio) {
        w.audioCodec = first->codec;
        w.audioChannels = lastValue(audio, {"-ac", "-ac:a:0"});
        // Without a channel count the sound keeps what the audio filters
        // leave of it: outside files merged give theirs, as the last look
        // at them found them.
        const QString filesLayout = mergedFilesLayout(item);
        const int filesChannels = filesLayout.isEmpty() ? 0 : audioLayoutChannels(filesLayout);
        const bool libopus = advanced && advanced->EncodeOption_AudioOpusEncoder == 1;
        const int count = writtenAudioChannels(*first, item, libopus, filesChannels);
        if (filesChannels > 0 && w.audioChannels.isEmpty())
            w.audioChannels = intText(count);
        if (const int filtered = audioFilterChannels(item); w.audioChannels.isEmpty() && filtered > 0)
            w.audioChannels = intText(filtered);
        // Channels without a layout taken in order: their count is the map's.
        if (w.audioChannels.isEmpty() && filesChannels == 0 && sourceChannelsWithoutLayout(item) && count > 0
            && count < audioLayoutChannels(item.AudioChannels))
            w.audioChannels = intText(count);
        w.audioLayout = writtenAudioLayout(*first, item, libopus, nullptr, filesLayout);
        w.audioSampleRate = lastValue(audio, {"-ar", "-ar:a:0"});
        w.audioBitrate = kbitValue(lastValue(audio, {"-ab", "-b:a:0", "-b:a"}));
        w.audioBitsCut = soundBitsCut(item, *first);
        // What the encoder codes at of the rate it is given (Speex's mode).
        if (bool number = false; w.audioBitrate.toDouble(&number) > 0 && number)
            w.audioBitrate = numText(audioCodecWrittenKbps(first->codec, w.audioBitrate.toDouble(), count,
                                                           writtenAudioRate(*first, item, libopus), libopus));
    }
    return w;
}

// Whether the picture the lines write keeps the transparency of the
// source's. A copy keeps what the source stores, but a VP8 or VP9 alpha
// plane stays only in a Matroska or WebM file, the one kind of file that
// holds it beside the picture. ffmpeg's own decoders of VP8 and VP9 leave
// that plane out, so any encode of such a source loses it; another source's
// alpha reaches an encoder that takes a pixel format with alpha (ffmpeg
// keeps the alpha where the encoder offers it, unless the line writes a
// format without).
bool keepsTransparency(const BatchItem& item, const WrittenStreams& written)
{
    if (!written.video || !sourceHasTransparency(item))
        return true;
    if (written.videoCopied)
        return !item.sourceAlphaPlane || sameText(item.EncodeContainer, QStringLiteral("MKV"))
            || sameText(item.EncodeContainer, QStringLiteral("WEBM"));
    if (item.sourceAlphaPlane)
        return false;
    if (!written.videoPixelFormat.isEmpty() && !pixelFormatHasAlpha(written.videoPixelFormat))
        return false;
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!video || !advanced)
        return true;
    const QString encoder = videoEncoderName(*video, *advanced);
    // HAP takes its pictures as RGBA and keeps the alpha in its alpha
    // texture format only: "-format hap" and "hap_q" code colour alone.
    if (encoder == QLatin1String("hap"))
        return advanced->EncodeOption_HAPQuality == 1;
    if (!written.videoPixelFormat.isEmpty())
        return true;
    // The GIF encoder's palette holds transparency only as the alpha
    // option builds it.
    if (sameText(item.EncodeContainer, QStringLiteral("GIF")))
        return advanced->EncodeOption_GIFAlpha;
    const QStringList* formats = encoderPixelFormats(encoder);
    return !formats || std::any_of(formats->begin(), formats->end(), pixelFormatHasAlpha);
}

// The tag that marks a VP8 or VP9 alpha plane: ffmpeg copies the source's
// stream tags into the output, where it would mark a plane the output has
// not. The line empties it, unless the output keeps the plane or the
// item's own alpha option writes it.
QString droppedAlphaTag(const BatchItem& item, const WrittenStreams& written)
{
    if (!item.sourceAlphaPlane || !written.video || keepsTransparency(item, written))
        return {};
    if (const auto advanced = item.advanced(); advanced && advanced->EncodeOption_VP8AlphaMode)
        return {};
    return QStringLiteral(" -metadata:s:v:0 alpha_mode=");
}

// The colour family of a pixel format, which ffmpeg converts within
// before it converts across: grey, RGB, or YUV.
enum class ColourFamily { Grey, Rgb, Yuv };

ColourFamily colourFamilyOf(const QString& format)
{
    const QString f = format.trimmed().toLower();
    if (f.startsWith(QLatin1String("gray")) || f.startsWith(QLatin1String("ya")) || f.startsWith(QLatin1String("mono")))
        return ColourFamily::Grey;
    static const char* const rgb[] = {"rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr", "x2rgb", "x2bgr", "pal8"};
    for (const char* prefix : rgb)
        if (f.startsWith(QLatin1String(prefix)))
            return ColourFamily::Rgb;
    return ColourFamily::Yuv;
}

// The bits of a sample of the picture the encoder gets: the format the line
// writes, else the deepest the encoder takes of the source's colour family
// (of any, where it takes none of it), no deeper than the source's: ffmpeg
// gives an encoder the format of its list that loses the least; 0 where
// that is not known (a copy, an encoder whose formats are not listed).
int writtenPictureBits(const BatchItem& item, const WrittenStreams& written)
{
    if (!written.video || written.videoCopied)
        return 0;
    if (!written.videoPixelFormat.isEmpty())
        return pixelFormatBits(written.videoPixelFormat);
    const auto video = item.video();
    const auto advanced = item.advanced();
    const int source = pixelFormatBits(item.VideoPixelFormat);
    if (!video || !advanced || source <= 0)
        return 0;
    const QStringList formats = encoderPixelFormatsOfThisFFmpeg(videoEncoderName(*video, *advanced));
    if (formats.isEmpty())
        return 0;
    const ColourFamily family = colourFamilyOf(item.VideoPixelFormat.section(QLatin1Char('('), 0, 0));
    int ofFamily = 0;
    int ofAny = 0;
    for (const QString& format : formats) {
        const int bits = pixelFormatBits(format);
        ofAny = std::max(ofAny, bits);
        if (colourFamilyOf(format) == family)
            ofFamily = std::max(ofFamily, bits);
    }
    return std::min(source, ofFamily > 0 ? ofFamily : ofAny);
}

// The colour sampling of the picture the encoder gets: the format the line
// writes, else the source's where the encoder takes it, else the one of the
// encoder's formats that loses the least colour, of the source's colour
// family first (ffmpeg converts within a family before across it); none
// where that is not known (a copy, a grey picture, an encoder whose formats
// are not listed).
std::optional<ColourSampling> writtenColourSampling(const BatchItem& item, const WrittenStreams& written)
{
    if (!written.video || written.videoCopied)
        return std::nullopt;
    if (!written.videoPixelFormat.isEmpty())
        return pixelFormatColourSampling(written.videoPixelFormat);
    const QString source = item.VideoPixelFormat.section(QLatin1Char('('), 0, 0).trimmed().toLower();
    const std::optional<ColourSampling> sourceSampling = pixelFormatColourSampling(source);
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!sourceSampling || !video || !advanced)
        return std::nullopt;
    const QStringList formats = encoderPixelFormatsOfThisFFmpeg(videoEncoderName(*video, *advanced));
    if (formats.isEmpty())
        return std::nullopt;
    if (formats.contains(source))
        return sourceSampling;
    const auto lost = [&](ColourSampling s) {
        return std::max(0, s.across - sourceSampling->across) + std::max(0, s.down - sourceSampling->down);
    };
    const ColourFamily family = colourFamilyOf(source);
    std::optional<ColourSampling> ofFamily;
    std::optional<ColourSampling> ofAny;
    for (const QString& format : formats) {
        const std::optional<ColourSampling> s = pixelFormatColourSampling(format);
        if (!s)
            continue;
        if (!ofAny || lost(*s) < lost(*ofAny))
            ofAny = s;
        if (colourFamilyOf(format) == family && (!ofFamily || lost(*s) < lost(*ofFamily)))
            ofFamily = s;
    }
    return ofFamily ? ofFamily : ofAny;
}

// The colour sampling an encoder that keeps every picture as it gets it is
// given where it holds less of the colour than the source's ("4:2:0" of a
// 4:4:4 source); empty where it holds as much, or where that is not known.
QString colourCut(const BatchItem& item, const WrittenStreams& written)
{
    const std::optional<ColourSampling> source = pixelFormatColourSampling(item.VideoPixelFormat);
    const std::optional<ColourSampling> given = writtenColourSampling(item, written);
    if (!source || !given || (given->across <= source->across && given->down <= source->down))
        return {};
    return colourSamplingText(*given);
}

// A ratio as the line writes it ("16:9", "320:180", "2.35"); 0 for none.
double aspectValue(const QString& ratio)
{
    const qsizetype colon = ratio.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return number(ratio);
    const double over = number(ratio.mid(colon + 1));
    return over > 0 ? number(ratio.left(colon)) / over : 0;
}

// Whether the tags that make the source's picture HDR (its PQ or HLG
// transfer, its primaries and matrix) reach the output: the Matroska, WebM,
// MP4, QuickTime and MXF muxers store them beside the picture (3GP's does
// not), the encoders of H.264, HEVC, MPEG-2, ProRes and AV1 code them in
// the picture itself; the others (MPEG-1 and MPEG-4 Part 2 outside those,
// Theora, WMV, RealVideo, Motion JPEG, GIF, DV) hold none, and the output
// plays as SDR.
bool keepsHdrTags(const BatchItem& item)
{
    static const char* const storing[] = {"MKV", "WEBM", "MP4", "MOV", "MXF"};
    // DV PAL and NTSC are QuickTime's muxer's kin by their container, but
    // the .dv extension writes a raw DV file.
    if (std::any_of(std::begin(storing), std::end(storing),
                    [&item](const char* c) { return sameText(item.EncodeContainer, QLatin1String(c)); })
        && !sameText(item.EncodeFileExtension, QStringLiteral(".dv")))
        return true;
    const auto video = item.video();
    const auto advanced = item.advanced();
    if (!video || !advanced)
        return true;
    const QString encoder = videoEncoderName(*video, *advanced);
    static const QRegularExpression coding(QStringLiteral(
        "^(libx264|libx264rgb|libx265|h264_.*|hevc_.*|mpeg2video|mpeg2_.*|prores.*|libaom-av1|libsvtav1|librav1e|av1_.*"
        ")$"));
    return encoder.isEmpty() || coding.match(encoder).hasMatch();
}

// A RealMedia file holds no shape of its own: a player shows its picture
// at the ratio of its size, square pixels, so that a picture of wide or
// narrow pixels (a PAL DVD's 720x576 of 16:9) shows as 5:4. The loss in
// the row's words where the picture's pixels are not square, `shape` the
// shape the line gives it ("the 16:9 shape (written 5:4)"); empty
// elsewhere.
QString shapeShownByRealMedia(const BatchItem& item, const WrittenStreams& written, const QString& shape)
{
    if (!sameText(item.EncodeContainer, QStringLiteral("RealMedia")) || written.videoSizeUntold)
        return {};
    const QString sizeText = written.videoSize.isEmpty() ? sourcePictureSize(item).text() : written.videoSize;
    const qint64 width = sizeText.section(QLatin1Char('x'), 0, 0).toLongLong();
    const qint64 height = sizeText.section(QLatin1Char('x'), 1, 1).toLongLong();
    const double intended = aspectValue(shape);
    if (width <= 0 || height <= 0 || !(intended > 0))
        return {};
    if (std::abs(intended / (double(width) / double(height)) - 1) <= 0.02)
        return {};
    const qint64 common = std::gcd(width, height);
    return QStringLiteral("the %1 shape (written %2:%3)").arg(shape).arg(width / common).arg(height / common);
}

// What of the source's picture the line loses beside what notKeptText
// finds of the item, for the row before the start: the bits of a sample
// where the encoder is given fewer than the source holds (a 10-bit picture
// written yuv420p, or given to an encoder of 8 bits); the colour where the
// encoder is given less of it than the source holds (a 4:4:4 picture
// written yuv420p); the shape where the line writes another display aspect
// than the source's (the built-in VOB preset's 4:3 of a 16:9 film), the
// filters not setting one; and the tags of an HDR picture where neither
// the container nor the encoder keeps them.
QStringList pictureLosses(const BatchItem& item, const WrittenStreams& written)
{
    QStringList losses;
    if (!written.video || written.videoCopied)
        return losses;
    const int source = pixelFormatBits(item.VideoPixelFormat);
    const bool hdr = sourceIsHdr(item);
    if (const int bits = writtenPictureBits(item, written); bits > 0 && source > bits)
        losses << QStringLiteral("%1 of the %2 bits of the %3picture")
                      .arg(source - bits)
                      .arg(source)
                      .arg(hdr ? QStringLiteral("HDR ") : QString());
    if (const QString cut = colourCut(item, written); !cut.isEmpty())
        if (const std::optional<ColourSampling> sampling = pixelFormatColourSampling(item.VideoPixelFormat))
            losses
                << QStringLiteral("the %1 colour of the picture (written %2)").arg(colourSamplingText(*sampling), cut);
    QString shape = GetDARFromStreamInfo(outputPictureSarDar(item));
    if (!(aspectValue(shape) > 0)) {
        const PictureSize size = sourcePictureSize(item);
        shape = size.whole() ? numText(size.width) + QLatin1Char(':') + numText(size.height) : QString();
    }
    const double from = aspectValue(shape);
    const double to = aspectValue(written.videoAspect);
    if (const QString shown = shapeShownByRealMedia(item, written, to > 0 ? written.videoAspect : shape);
        !shown.isEmpty())
        losses << shown;
    else if (from > 0 && to > 0 && std::abs(to / from - 1) > 0.02)
        losses << QStringLiteral("the %1 shape (written %2)").arg(shape, written.videoAspect);
    if (hdr && !keepsHdrTags(item))
        losses << QStringLiteral("the HDR tags of the picture");
    return losses;
}

// A rate as the line writes it ("25", "30000/1001"), in pictures a second.
double rateValue(const QString& rate)
{
    const double over = number(rate.section(QLatin1Char('/'), 1, 1));
    return number(rate.section(QLatin1Char('/'), 0, 0)) / (over > 0 ? over : 1.0);
}

// The rate the pictures come at where a filter took the source's rate out
// of the line: the one a filter makes (an interpolation to a new rate), or
// the source's, times what the graph makes of each picture (a picture for
// each field, one kept in every N) and of their times; empty where it does
// not tell.
QString filteredPictureRate(const CommandLineBuild& build, double sourceRate)
{
    const std::optional<double> rate = build.VideoGraph.pictureRate(sourceRate);
    if (!rate || !(*rate > 0))
        return {};
    return numText(RoundToDecimals(*rate, 1000));
}

// The pictures' size and rate of the written streams, and the size and
// rate in the video status text, as the filters leave them.
void takeFilteredPicture(const CommandLineBuild& build, WrittenStreams& written, QString& statusText)
{
    // A filter that sets the shape took the aspect out; a frame fitted
    // into its standard's shape keeps the picture's inside it.
    if ((!build.VideoAspectPart.isEmpty() && !build.VideoCodecPiece.contains(build.VideoAspectPart))
        || !build.PictureFitFilter.isEmpty())
        written.videoAspect.clear();
    // An encoder that keeps every picture as it gets it loses what the
    // line takes of the source's bits before it.
    if (written.videoLossless) {
        const int bits = writtenPictureBits(build.item, written);
        if (bits > 0 && pixelFormatBits(build.item.VideoPixelFormat) > bits)
            written.videoBitsCut = bits;
        written.videoColourCut = colourCut(build.item, written);
        if (written.videoBitsCut > 0 || !written.videoColourCut.isEmpty())
            written.videoLossless = false;
    }
    const QString before = written.videoSize;
    written.videoSize = writtenVideoSize(build, &written.videoSizeUntold);
    if (!before.isEmpty() && before != written.videoSize)
        statusText.replace(QLatin1String("  ") + before,
                           written.videoSize.isEmpty() ? QString() : QLatin1String("  ") + written.videoSize);
    // A filter that makes pictures of its own took the source's rate out.
    if (!build.VideoSourceRatePart.isEmpty() && build.VideoRateWritten.isEmpty() && !written.videoRate.isEmpty()) {
        const double source = rateValue(written.videoRate);
        const QString rate = filteredPictureRate(build, source);
        if (rate.isEmpty())
            return;
        statusText.replace(QLatin1String("  ") + numText(RoundToDecimals(source, 1000)) + QLatin1String("fps"),
                           QLatin1String("  ") + rate + QLatin1String("fps"));
        written.videoRate = rate;
        return;
    }
    // The frames keep their times: at the source's rate, unless the
    // filters make more or fewer of them or change their times.
    const auto video = build.item.video();
    if (!written.videoRate.isEmpty() || !video || !sameText(video->fps, QStringLiteral("Original")))
        return;
    const double source = number(build.item.VideoFPS);
    const QString rate = filteredPictureRate(build, source);
    if (!rate.isEmpty() && std::abs(number(rate) - source) >= 0.001)
        written.madeRate = rate;
}

// A DASH job's renditions as the row shows them: "1280x720 1500", the
// size and the bitrate in kbit/s; those that are no size and bitrate left
// out (the start refuses them).
QStringList dashRenditions(const std::vector<DashRepresentation>& rows)
{
    QStringList renditions;
    for (const DashRepresentation& row : rows) {
        const QString size = dashSize(row.size);
        const QString bitrate = kbitValue(rateToken(row.bitrate));
        if (!size.isEmpty() && !bitrate.isEmpty())
            renditions << size + QLatin1Char(' ') + bitrate;
    }
    return renditions;
}

class Assembler {
public:
    Assembler(const BatchItemPtr& item, BatchItem& work, const BuildRequest& request)
        : m_build(item, work, request), m_item(work)
    {}

    // The plan of the item's lines, made in the working copy.
    LinePlan run()
    {
        const GeneralObject& general = requireObject(m_item.general(), "no general record");
        const bool ownLines = isMode(ModeMakeISO) || isMode(ModeImagesToMovie) || isMode(ModeDASH);
        const qint64 passes = general.EncodeOption_XPassEncoding;
        if (!ownLines && (passes < 0 || passes > 2))
            throw CommandLineBuildError(
                QStringLiteral("The pass setting of this item (%1) is not one of 1, 2 or 3 passes.")
                    .arg(clampedAdd(passes, 1)));
        if (isMode(ModeDASH) && m_build.request.DashRepresentations.empty())
            throw CommandLineBuildError(QStringLiteral("The DASH list has no representation."));
        checkOutputStreams(m_item);
        if (choiceMendsOn())
            checkEncoderChoices(m_item);

        m_picksHeld = holdsOutputPicks(m_item);
        m_item.outputFile = MakeOutputFile(m_item.sourcePath, m_item);
        m_output = m_item.outputFile;
        m_reserved.push_back(m_output);
        if (isMode(ModePreview)) {
            m_item.outputPreviewFile = MakePreviewClipFile(m_item);
            m_output = m_item.outputPreviewFile;
            m_reserved.push_back(m_output);
        }
        for (const File& file : m_reserved)
            m_plan.reservedOutputs.append(file->path());
        m_item.checkCropDetectSize = false;
        m_sourceInput = inputArg(m_item.sourcePath);

        m_build.VideoCodecPiece = BuildVideoCodecOptions(m_build);
        m_mapping = BuildStreamMapping(m_build);
        m_audio = BuildAudioCodecOptions(m_build);
        m_plan.written = writtenStreams(m_item, m_build.VideoCodecPiece, m_audio);
        m_general = BuildGeneralOptions(m_build);
        m_advanced = BuildAdvancedOptions(m_build);
        if (m_build.CopiesTimestamps && dropsCopiedTimestamps(m_item)) {
            m_advanced =
                removeFirst(removeFirst(m_advanced, QStringLiteral(" -copyts")), QStringLiteral(" -start_at_zero"));
            m_build.CopiesTimestamps = false;
        }
        m_metadata = BuildMetadataOptions(m_build) + droppedAlphaTag(m_item, m_plan.written);
        m_container = BuildContainerOptions(m_build);
        m_subtitle = BuildSubtitleOptions(m_build);
        m_audioFilter = BuildAudioFilterChain(m_build);
        if (m_build.AudioFilterDidMapping)
            m_mapping.clear();
        if (m_build.ImageSubtitleBurnPiece.isEmpty())
            m_videoFilter = BuildVideoFilterChain(m_build);
        takeFilteredPicture(m_build, m_plan.written, m_item.StatusVideoText);
        m_customDecode = general.EncodeOption_Customdecodeoptions;
        // A reader the user names in the decode options reads the source
        // as they say.
        const QStringList decodeArgs = platform::splitCommandLine(m_customDecode);
        if (decodeArgs.contains(QLatin1String("-f")) || decodeArgs.contains(QLatin1String("-pattern_type")))
            m_sourceInput = QLatin1String(" -i ") + pathArg(m_item.sourcePath);
        m_customEncode = general.EncodeOption_CustomEncodeoptions;
        m_build.ExtraInputsPiece += BuildChaptersInput(m_item);
        BuildTrimmingOptions(m_build);
        runTheCopyToItsLastPicture();
        takeTrimmedSpanFromTheSource();
        seekAheadOfTheSpan();
        startTheCopyAtItsKeyFrame();

        if (isMode(ModePreview))
            previewSetUp();
        renderFilterGraphs();
        syncFromTheFirstKeptPicture();
        keepEveryPicture();
        if (isMode(ModeComplexFilterMerge))
            complexFilterMergeSetUp();
        else if (isMode(ModeConcatMerge))
            concatMergeSetUp();
        else if (isMode(ModeImagesToMovie))
            imageSequenceSetUp();

        finishingSteps();
        if (!ownLines)
            refuseAnOutputWithoutStreams();
        refuseOptionsForEveryStream();

        if (isMode(ModeMakeISO))
            discLine();
        else if (isMode(ModeImagesToMovie))
            imageSequenceLine();
        else if (isMode(ModeDASH))
            dashLines();
        else
            passLines(passes);

        m_item.StatusOutputText = m_output->nativePath();
        m_plan.crop = {m_item.checkCropDetectSize, m_item.checkSquareType,  m_item.checkMode,
                       m_item.checkCropAutoType,   m_item.checkCropModulus, m_item.checkCropThreshold,
                       m_item.checkCropReset};
        m_plan.mendNotes = m_build.WrittenOtherwiseNotes;
        m_plan.mendNotes << spanAndCopyNotes(m_item);
        m_plan.trimmingStart = m_item.EncodeTrimmingStart;
        m_plan.trimmingLength = m_item.EncodeTrimmingLength;
        m_plan.needsFontconfigPath = m_item.EncodeNeedsFONTCONFIGPATH;
        m_plan.status = {m_item.StatusVideoText, m_item.StatusAudioText, m_item.StatusSubtitlesText,
                         m_item.StatusOutputText, m_item.StatusOutputFileText};
        // The one output of the item's own source is held to the item.
        if (!ownLines && !isMode(ModePreview) && !isMode(ModeComplexFilterMerge) && !isMode(ModeConcatMerge))
            m_plan.planned = planOutput(m_build, m_plan.written, m_output->path());
        if (!isMode(ModeMakeISO) && !isMode(ModeImagesToMovie) && !isMode(ModePreview)
            && !isMode(ModeComplexFilterMerge) && !isMode(ModeConcatMerge))
            tellTheSpan(m_plan.planned);
        m_plan.planned.decodedFromKeyFrame = m_lead && m_lead->fromKeyFrame;
        // A copied picture that keeps the lead starts at the input's seek.
        if (m_lead && copiesThePicture() && m_plan.planned.judged())
            m_plan.planned.copyStart = m_lead->fromKeyFrame ? std::optional<double>(m_lead->inputSeek) : std::nullopt;
        nameTheCopysEnds(m_plan.planned);
        return m_plan;
    }

    // A trim selects a span of the source; the output is that span at the
    // speed the filters give it. The length after the input counts the
    // output's time: beside a filter that changes the speed (Set PTS
    // 2.0*PTS, Audio Tempo) it would cut the output instead (half the span
    // at half speed, the rest of the source sped up four times), so the
    // span's length is the source's, written with the seek before it. The
    // output lasts that span changed by the filters where they tell by how
    // much, which holds the other inputs (an audio file of its own) to it.
    // Where the line keeps the source's timestamps (-copyts) they start at
    // the span's start, while a length after the input counts from 0: it
    // would cut the span short or write nothing, so the length is written
    // before the input alone.
    void takeTrimmedSpanFromTheSource()
    {
        const std::optional<double> length = m_build.SpanLength;
        if (!length)
            return;
        // A span decoded from ahead of it is cut by the graphs themselves:
        // their scales do not count then.
        const bool lead = spanLead(m_build).has_value();
        const std::optional<double> video = m_build.VideoGraph.timeScale();
        const std::optional<double> audio = m_build.SoundGraph.timeScale();
        const bool keptTimes = copiesTimestamps();
        if (!lead && video == 1.0 && audio == 1.0 && !keptTimes)
            return;
        m_build.SeekPiece += m_build.DurationPiece;
        m_build.DurationPiece.clear();
        m_lengthBeforeInput = true;
        if (!lead && video && audio && !keptTimes)
            m_build.DurationPiece = QLatin1String(" -t ") + numText(*length * std::max(*video, *audio));
    }

    // A copy of the picture ends at the first packet decoded at or after
    // its length's end. Where its pictures are coded out of their order, a
    // picture shown after the span's end may be decoded before it and come
    // along, while those shown between it and the span are decoded after
    // it and stay out. Where the source's packets were read for it, the
    // length runs on to the end that copies every picture up to the last
    // the copy shows: the file holds each one, and the row and the plan
    // name that last picture.
    void runTheCopyToItsLastPicture()
    {
        if (!m_build.request.mode.isEmpty() || !copiesThePicture() || !m_build.SpanLength)
            return;
        const std::optional<double> end = copiedTrimEnd(m_item);
        const std::optional<KeyFrameSeek> copy = knownCopyEnd(m_item);
        if (!end || !copy || !(*copy->copyCutAt > *end + 0.000001))
            return;
        m_build.SpanLength = RoundToDecimals(*m_build.SpanLength + (*copy->copyCutAt - *end), 1000000);
        m_build.DurationPiece = QLatin1String(" -t ") + numText(*m_build.SpanLength);
        if (*copy->copyLastShown > *end - 0.0005)
            m_build.CopyRunsTo = copy->copyLastShown;
    }

    // A source whose seek lands on any packet (trimmed_span.h): the input is
    // seeked to the lead's point ahead of the span, the length before the
    // input (beside a new speed) counts from there, and the output's seek
    // takes the lead off every stream (the filter chains gave it back to
    // their timestamps), the files of separate sound among them.
    void seekAheadOfTheSpan()
    {
        m_lead = spanLead(m_build);
        if (!m_lead)
            return;
        m_build.SeekPiece = m_lead->inputSeek > 0 ? QLatin1String(" -ss ") + numText(m_lead->inputSeek) : QString();
        if (m_lengthBeforeInput && m_build.SpanLength)
            m_build.SeekPiece +=
                QLatin1String(" -t ") + numText(RoundToDecimals(m_lead->lead + *m_build.SpanLength, 1000000));
        // A copied picture has no graph to cut it: the output's seek would
        // drop its key frame, and every picture after it up to the next.
        // It keeps the lead, the sound's graph placing the span's sound
        // that far after its start, and the length counts from the seek.
        if (copiesThePicture()) {
            m_build.DurationPiece = m_lengthBeforeInput || !m_build.SpanLength
                ? QString()
                : QLatin1String(" -t ") + numText(RoundToDecimals(m_lead->lead + *m_build.SpanLength, 1000000));
            return;
        }
        // The graphs cut the span at the source's own times where the line
        // keeps them: an output seek would count from 0 and shift them.
        if (!m_lead->keptStart)
            m_build.DurationPiece = QLatin1String(" -ss ") + numText(m_lead->lead) + m_build.DurationPiece;
    }

    // A copy that runs on past its span ends with the picture its packets'
    // order takes in last, which the plan names: from where it starts (its
    // key frame, or the span's start where an edit list cuts it there).
    void nameTheCopysEnds(PlannedOutput& planned) const
    {
        if (!m_build.CopyRunsTo)
            return;
        const bool fromKeyFrame = planned.copyFromKeyFrame || (m_lead && copiesThePicture());
        if (fromKeyFrame && !planned.copyStart)
            return;
        // A copy that keeps the lead starts at the input's seek, its key
        // frame's decoding time: it shows first that key frame's picture,
        // later where pictures are coded out of their order.
        double first = fromKeyFrame ? *planned.copyStart : planned.trimStart;
        if (m_lead && copiesThePicture() && m_lead->fromKeyFrame)
            first = copiedKeyFrameAt(m_item).value_or(m_lead->start);
        for (PlannedStream& stream : planned.streams) {
            if (stream.kind != PlannedStream::Kind::Picture || !stream.copied || stream.cover)
                continue;
            stream.endsNamed = true;
            // The copy's pictures are the source's own, decoded from its
            // packets: each end is held to its very picture.
            stream.endsCellForCell = true;
            stream.firstFromSource = first;
            stream.lastFromSource = *m_build.CopyRunsTo;
        }
    }

    bool copiesThePicture() const
    {
        const auto video = m_item.video();
        return video && isPassThru(video->codec) && !m_item.EncodeVideoStreamsObjects.empty();
    }

    // A copy of the picture starts at the key frame before the span, and a
    // file that keeps no start of a sound's own plays its sound from the
    // picture's start: a sound cut at the span's start would be heard that
    // far early. Where the key frame is known, every stream starts there:
    // the input is seeked to the time it is shown, landing on any packet
    // ahead of it (ffmpeg moves a seek a little back where pictures are
    // reordered, onto the key frame before this one else), so that the
    // copy's first key frame is this one and the sound is cut from its
    // time; the span runs from there to its end.
    void startTheCopyAtItsKeyFrame()
    {
        if (!m_build.request.mode.isEmpty() || m_lead || m_lengthBeforeInput || !m_build.SpanStart
            || !keepsNoSoundStart(m_item))
            return;
        const std::optional<double> key = copiedKeyFrameAt(m_item);
        if (!key)
            return;
        const double start = RoundToDecimals(*key, 1000000);
        m_build.SeekPiece = QLatin1String(" -seek2any 1 -ss ") + numText(start);
        if (m_build.SpanLength) {
            const double length = RoundToDecimals(*m_build.SpanStart + *m_build.SpanLength - start, 1000000);
            m_build.SpanLength = length;
            m_build.DurationPiece = QLatin1String(" -t ") + numText(length);
        }
        m_build.SpanStart = start;
        m_build.CopyCutAtKeyFrame = true;
    }

    // The extra outputs (a file of each channel, the sound saved apart)
    // start where the main one does.
    QString extraOutputsFromTheSpan(const QString& outputs) const
    {
        if (!m_lead || outputs.isEmpty())
            return outputs;
        QString text;
        for (const QString& arg : platform::splitCommandLine(outputs)) {
            if (arg == QLatin1String("-y"))
                text += QLatin1String(" -ss ") + numText(m_lead->lead);
            text += QLatin1Char(' ') + argText(arg);
        }
        return text;
    }

    // ffmpeg starts on an output without a stream and only then gives up
    // ("Output file #0 does not contain any stream"): a sound preset on a
    // source without sound is refused before it starts.
    void refuseAnOutputWithoutStreams() const
    {
        const GeneralObject& general = requireObject(m_item.general(), "no general record");
        if (m_build.VideoCodecPiece.trimmed() != QLatin1String("-vn") || m_plan.written.audio
            || !m_item.EncodeSubtitleObjects.empty() || !m_extraOutputs.isEmpty()
            || general.EncodeOption_AllwayAllStream)
            return;
        if (m_item.AudioStreams.isEmpty() && m_item.EncodeVideoStreamsObjects.empty())
            throw CommandLineBuildError(QStringLiteral("The source has no sound, and the preset \"%1\" writes sound "
                                                       "only: the output would hold no stream. Choose a preset "
                                                       "that writes video.")
                                            .arg(m_item.EncodePresetName));
        throw CommandLineBuildError(QStringLiteral("The output would hold no stream: this item writes no video, no "
                                                   "sound and no subtitles."));
    }

    // A build that stops after it reserved its output files (a setting
    // refused later on) leaves no empty file behind. Names a start picked
    // beside the window go beside it too, since its thread looks at no
    // output's folder; a build on its own gives back at once what it
    // reserved itself, so that its next build takes the same name.
    void dropReservedFiles()
    {
        for (const File& file : m_reserved) {
            if (m_picksHeld)
                releaseOutputReservationBeside(file->path());
            else
                releaseOutputReservation(file->path());
        }
    }

private:
    bool isMode(const char* mode) const { return sameText(m_build.request.mode, QLatin1String(mode)); }

    void previewSetUp()
    {
        const PreviewModeSettings& p = m_build.request.PreviewSettings;
        m_build.SeekPiece = QLatin1String(" -ss ") + twoDigits(p.startHour) + QLatin1Char(':')
            + twoDigits(p.startMinute) + QLatin1Char(':') + twoDigits(p.startSecond);
        // The length is whole seconds; anything else becomes the seconds it
        // reads as.
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        const QString length = digits.match(p.lengthText).hasMatch()
            ? p.lengthText
            : numText(std::max(0.0, std::trunc(number(p.lengthText))));
        m_build.DurationPiece = QLatin1String(" -t ") + length;
        m_build.SpanStart = double(p.startHour) * 3600 + double(p.startMinute) * 60 + double(p.startSecond);
        m_build.SpanLength = number(length);
        m_advanced = removeFirst(m_advanced, QStringLiteral(" -copyts"));
        m_build.CopiesTimestamps = false;
    }

    // A merge joins the picture of every file: a batch that holds video
    // beside files with sound only cannot be merged (the concat filter has
    // no picture to take from them, and a stream copy would interleave
    // their sound with the others' video).
    // The items merged, as the merge was set up.
    const std::vector<BatchItemPtr>& mergeItems() const { return m_build.request.MergeItems; }

    // The first merged file whose probe lists none of the streams
    // `streams` lists (video, audio), where another file has some; null
    // when every file has some, or none has.
    BatchItemPtr firstFileWithout(QString BatchItem::*streams) const
    {
        const auto has = [streams](const BatchItemPtr& other) {
            return !(requireObject(other, "null batch item").*streams).trimmed().isEmpty();
        };
        const std::vector<BatchItemPtr>& items = mergeItems();
        if (std::none_of(items.begin(), items.end(), has))
            return nullptr;
        const auto without = std::find_if_not(items.begin(), items.end(), has);
        return without == items.end() ? nullptr : *without;
    }

    void refuseFilesWithoutVideo() const
    {
        if (const BatchItemPtr other = firstFileWithout(&BatchItem::VideoStreams))
            throw CommandLineBuildError(
                QStringLiteral("The batch file \"%1\" has no video stream; a merge joins video files only. "
                               "Remove it from the batch to merge the others.")
                    .arg(requireObject(other->sourcePath, "no source").nativePath()));
    }

    // No file of the batch has a picture.
    bool soundOnlyBatch() const
    {
        const std::vector<BatchItemPtr>& items = mergeItems();
        return std::all_of(items.begin(), items.end(), [](const BatchItemPtr& other) {
            return requireObject(other, "null batch item").VideoStreams.trimmed().isEmpty();
        });
    }

    void complexFilterMergeSetUp()
    {
        refuseFilesWithoutVideo();
        m_build.DropStreamMapping = true;
        const qint64 count = qint64(mergeItems().size());
        const bool withVideo = !m_item.EncodeVideoStreamsObjects.empty();
        const bool withAudio = !m_item.EncodeAudioStreamsObjects.empty();
        // An item without an audio record of its own, or without an audio
        // stream, gives no audio label; the concat filter then takes the
        // video of every file alone (mixed labels are refused by ffmpeg).
        const auto audioLabel = [](const BatchItem& other) {
            return other.EncodeAudioStreamsObjects.empty()
                ? QString()
                : streamNumber(ownSound(other, other.EncodeAudioStreamsObjects.front()->streamID));
        };
        if (soundOnlyBatch()) {
            // Files with sound only: the concat joins their sound alone, each
            // file's first audio record's stream (its first stream without one).
            QString labels;
            qint64 i = 0;
            for (const BatchItemPtr& handle : mergeItems()) {
                const BatchItem& other = requireObject(handle, "null batch item");
                if (i >= 1)
                    m_build.ExtraInputsPiece += inputArg(other.sourcePath);
                const QString a = audioLabel(other);
                labels += QLatin1Char('[') + intText(i) + QLatin1Char(':')
                    + (a.isEmpty() ? streamNumber(ownSound(other, 0)) : a) + QLatin1String("] ");
                ++i;
            }
            m_videoFilter = QLatin1String(" -filter_complex ")
                + platform::quoteArg(labels + QLatin1String(" concat=n=") + intText(count)
                                     + QLatin1String(":v=0:a=1:unsafe=1 [a]"))
                + QLatin1String(" -map [a]");
            return;
        }
        // One file with sound gives the merge its sound: a file without
        // sound gives its part a silent stretch as long as the file.
        bool anyAudio = false;
        for (const BatchItemPtr& other : mergeItems())
            anyAudio = anyAudio || !audioLabel(requireObject(other, "null batch item")).isEmpty();
        const bool everyAudio = withAudio && anyAudio;
        QString fitted; // the parts fitted into the merged frame, each ahead of the concat
        QString labels;
        QString v;
        QString a;
        qint64 i = 0; // the input's number: its place in the batch
        for (const BatchItemPtr& handle : mergeItems()) {
            const BatchItem& other = requireObject(handle, "null batch item");
            if (i >= 1)
                m_build.ExtraInputsPiece += inputArg(other.sourcePath);
            if (withVideo)
                v = streamNumber(ownPicture(other));
            const QString n = intText(i);
            QString sound;
            if (everyAudio) {
                a = audioLabel(other);
                sound = QLatin1Char('[') + n + QLatin1Char(':') + a + QLatin1Char(']');
                if (a.isEmpty()) {
                    fitted += QLatin1String("aevalsrc=0:c=stereo:s=48000:d=")
                        + QString::number(timeTextSeconds(other.PlayTime), 'f', 3) + QLatin1String(" [silence") + n
                        + QLatin1String("]; ");
                    a = QLatin1String("silence");
                    sound = QLatin1String("[silence") + n + QLatin1Char(']');
                }
            }
            QString video = QLatin1Char('[') + n + QLatin1Char(':') + v + QLatin1Char(']');
            // A part of another shape keeps it inside the frame.
            if (const QString fit = withVideo ? mergePartFitFilter(m_build, other) : QString(); !fit.isEmpty()) {
                fitted += video + QLatin1Char(' ') + fit + QLatin1String(" [fit") + n + QLatin1String("]; ");
                video = QLatin1String("[fit") + n + QLatin1Char(']');
            }
            if (!a.isEmpty()) {
                labels += video + QLatin1Char(' ') + sound + QLatin1Char(' ');
                m_videoFilter = QLatin1String(" -filter_complex ")
                    + platform::quoteArg(fitted + labels + QLatin1String(" concat=n=") + intText(count)
                                         + QLatin1String(":v=1:a=1:unsafe=1 [v] [a]"))
                    + QLatin1String(" -map [v] -map [a]");
            } else {
                labels += video + QLatin1Char(' ');
                m_videoFilter = QLatin1String(" -filter_complex ")
                    + platform::quoteArg(fitted + labels + QLatin1String(" concat=n=") + intText(count)
                                         + QLatin1String(":v=1:a=0:unsafe=1 [v]"))
                    + QLatin1String(" -map [v]");
            }
            ++i;
        }
        if (sameText(m_item.EncodeContainer, QStringLiteral("MP4")) && m_item.sourcePath
            && sameText(m_item.sourcePath->extension(), QStringLiteral("VOB")))
            m_customDecode = QStringLiteral(" -fflags +genpts");
    }

    // The stream copy takes its streams from the first file: a file without
    // sound among files with it would lose the sound of the files after
    // it, or leave a hole in the sound where it stands.
    void refuseMixedSound() const
    {
        if (const BatchItemPtr other = firstFileWithout(&BatchItem::AudioStreams))
            throw CommandLineBuildError(
                QStringLiteral("The batch file \"%1\" has no sound, and other files of the batch have; merged "
                               "without re-encoding, the sound of the files would be lost. Choose "
                               "\"Re-encode (Complex Filter)\", which gives it a silent stretch.")
                    .arg(requireObject(other->sourcePath, "no source").nativePath()));
    }

    void concatMergeSetUp()
    {
        refuseFilesWithoutVideo();
        refuseMixedSound();
        m_mapping.clear();
        m_audio.clear();
        m_subtitle.clear();
        m_general.clear();
        m_advanced.clear();
        m_audioFilter.clear();
        m_videoFilter.clear();
        m_customEncode.clear();
        m_build.DurationPiece.clear();
        m_sourceInput.clear();

        // Transport streams join byte for byte (the concat protocol) when
        // every batch file is one, judged by its own extension.
        bool transportStreams = !mergeItems().empty();
        for (const auto& other : mergeItems()) {
            const QString extension = requireObject(other->sourcePath, "no source").extension();
            transportStreams = transportStreams
                && (sameText(extension, QStringLiteral("ts")) || sameText(extension, QStringLiteral("mts")));
        }
        if (transportStreams) {
            QStringList paths;
            for (const auto& other : mergeItems()) {
                const QString path = requireObject(other->sourcePath, "no source").nativePath();
                // "|" separates the files of the protocol's one argument.
                if (path.contains(QLatin1Char('|')))
                    throw CommandLineBuildError(
                        QStringLiteral("The file name \"%1\" holds a \"|\"; these files cannot be merged without "
                                       "re-encoding. Rename the file or choose \"Re-encode (Complex Filter)\".")
                            .arg(path));
                paths << path;
            }
            m_build.ExtraInputsPiece =
                QLatin1String(" -i ") + platform::quoteArg(QLatin1String("concat:") + paths.join(QLatin1Char('|')));
        } else {
            m_build.ExtraInputsPiece =
                QLatin1String(" -auto_convert 1 -safe 0 -f concat -i ") + pathArg(m_build.request.MergeListPath);
        }
        QString strict = QStringLiteral(" -strict -2");
        if (contains(m_item.EncodeContainer, QStringLiteral("MP4"))
            && contains(m_item.AudioCodec, QStringLiteral("AAC")))
            strict = QStringLiteral(" -strict -2 -bsf:a aac_adtstoasc");
        const MergeModeSettings& merge = m_build.request.MergeSettings;
        QString copy;
        if (!merge.copySubtitles && !merge.copyAllStreams)
            copy = QStringLiteral(" -c copy");
        else if (!merge.copySubtitles)
            copy = QStringLiteral(" -c copy -ignore_unknown -map 0 ");
        else if (!merge.copyAllStreams)
            copy = QStringLiteral(" -c copy -c:s copy ");
        else
            copy = QStringLiteral(" -c copy -c:s copy -ignore_unknown -map 0 ");
        m_build.VideoCodecPiece = copy + strict;
        m_build.TargetPiece.clear();
    }

    void imageSequenceSetUp()
    {
        const ImagesToMovieSettings& s = m_build.request.ImagesToMovie;
        const bool looped = s.loop;
        if (looped && sameText(s.lengthText, QStringLiteral("disabled")))
            throw CommandLineBuildError(
                QStringLiteral("Looped images need a movie length: choose one under \"Movie Length\"."));
        m_sourceInput = QLatin1String(" -i ") + pathArg(s.inputPattern);
        const double fps = number(s.fpsText);
        double inputRate = fps;
        if (sameText(s.frameDurationText, QStringLiteral("disabled"))) {
            m_customDecode = QLatin1String(" -framerate ") + numText(fps);
        } else {
            // The tool's own rate: the item's records are not the tool's.
            const double seconds = number(s.frameDurationText) * std::trunc(fps);
            m_customDecode = QLatin1String(" -framerate 1/") + numText(seconds);
            inputRate = seconds > 0 ? 1.0 / seconds : 0;
        }
        // The output rate joins the item's own video filters: a second -vf
        // would replace them.
        const QStringList filterArgs = platform::splitCommandLine(m_videoFilter);
        const bool chainForm =
            m_videoFilter.isEmpty() || (filterArgs.size() == 2 && filterArgs.front() == QLatin1String("-vf"));
        const QString rate = QLatin1String("fps=") + numText(fps);
        // The movie's rate is the tool's: the first item's own video rate
        // (its -r) would make frames again at that rate.
        static const QRegularExpression itemRate(QStringLiteral(" -r [^ ]+"));
        m_build.VideoCodecPiece.remove(itemRate);
        m_build.VideoRateWritten.clear();
        if (chainForm) {
            const QString chain = m_videoFilter.isEmpty() ? rate : filterArgs.back() + QLatin1Char(',') + rate;
            m_videoFilter = QLatin1String(" -vf ") + argText(chain);
        } else {
            m_imageEncode += QLatin1String(" -r ") + numText(fps);
        }
        m_imageEncode += s.transparency
            ? QLatin1String(" -pix_fmt yuva420p -flags:v +loop -metadata:s:v:0 alpha_mode='1'")
            : QLatin1String(" -pix_fmt yuv420p -flags:v +loop");
        // A start field without a number writes no start option: the option
        // would take the next one as its value.
        const double start = std::trunc(number(s.startText));
        const double end = std::trunc(number(s.endText));
        if (rateToken(s.startText, QString()).size() > 0)
            m_customDecode += QLatin1String(" -start_number ") + numText(start);
        // ffmpeg wants a range of at least 1 for the search of the first image.
        m_customDecode += QLatin1String(" -start_number_range ") + numText(std::max(1.0, end - start));
        if (looped) {
            m_customDecode += QLatin1String(" -loop 1 ");
            m_imageEncode += QLatin1String(" -t ") + numText(number(s.lengthText));
        } else if (end >= start && inputRate > 0) {
            // The images from the start to the end number, no more: the
            // sequence is read for as long as they last.
            m_customDecode += QLatin1String(" -t ") + numText((end - start + 1) / inputRate);
        }
    }

    void finishingSteps()
    {
        joinFilterGraphs();
        if (!m_build.ImageSubtitleBurnPiece.isEmpty()) {
            m_build.DropStreamMapping = true;
            // An audio graph that maps its own output gives the sound: the
            // source's streams beside it would be a second copy of it.
            if (m_build.AudioFilterDidMapping
                && m_build.ImageSubtitleBurnPiece.endsWith(m_build.ImageSubtitleAudioMaps))
                m_build.ImageSubtitleBurnPiece.chop(m_build.ImageSubtitleAudioMaps.size());
            m_videoFilter += m_build.ImageSubtitleBurnPiece + QLatin1String(" -sn");
        }
        const GeneralObject& general = requireObject(m_item.general(), "no general record");
        if (m_item.EncodeSubtitleObjects.empty() && !general.EncodeOption_AllwayAllStream && !isMode(ModeConcatMerge))
            m_videoFilter += QLatin1String(" -sn");
        m_videoFilter += m_build.AspectOverridePiece;

        if (m_item.EncodeAudioSplitChannels)
            m_extraOutputs = BuildChannelSplitOutputs(m_item, m_output);
        if (!m_build.SeparateAudioOutputsPiece.isEmpty())
            m_extraOutputs = m_build.SeparateAudioOutputsPiece;
        m_extraOutputs = extraOutputsFromTheSpan(m_extraOutputs);
        if (!m_build.FramePackSecondInput.isEmpty())
            m_build.ExtraInputsPiece = inputArg(m_build.FramePackSecondInput);
        if (isMode(ModePreview) && m_build.request.PreviewSettings.muteAudio)
            m_audio = QStringLiteral(" -an");
        m_item.StatusOutputFileText = m_output->path();
        if (m_build.DropStreamMapping)
            m_mapping.clear();
        if (!m_customEncode.isEmpty())
            m_customEncode = QLatin1Char(' ') + m_customEncode;
        m_outputPath = completedOutputPath(m_output->nativePath());
        if (const auto advanced = m_item.advanced(); advanced && advanced->EncodeOption_SegmentsUse)
            m_outputPath = segmentMuxerPath(m_outputPath);
    }

    // The line keeps the source's timestamps: -copyts in the advanced
    // options, or in one of the user's own options.
    bool copiesTimestamps() const
    {
        const auto asked = [](const QString& options) {
            return platform::splitCommandLine(options).contains(QLatin1String("-copyts"));
        };
        return m_build.CopiesTimestamps || asked(m_customDecode) || asked(m_customEncode);
    }

    // What the plan holds of the span the lines cut and of how they write
    // it, for the check of its output (a DASH job's every file, which has
    // no planned streams, among them).
    void tellTheSpan(PlannedOutput& planned) const
    {
        planned.spanTold = true;
        if (!planned.judged()) {
            planned.trimStart = std::max(0.0, m_build.SpanStart.value_or(0.0));
            planned.trimLength = m_build.SpanLength;
            planned.pictureTimeScale =
                m_build.VideoGraph.lengthUntold() ? std::nullopt : m_build.VideoGraph.timeScale();
            planned.soundTimeScale = m_build.SoundGraph.timeScale();
            planned.soundSampleScale = m_build.SoundGraph.sampleScale();
        }
        planned.lengthOtherwise = m_build.LengthOtherwise;
        planned.copiesTimestamps = copiesTimestamps();
        planned.keyFramesOnly = m_build.KeyFramesOnlyDecoded;
        // Each picture written is one the decoder gave: no rate the filters
        // make, no frame selection or field doubling, the source read at its
        // own rate.
        const std::optional<FilterGraph::PictureCount> count = m_build.VideoGraph.pictureCount();
        planned.framesCounted = !m_build.SourceRateForced && m_build.FrameRateFilter.isEmpty() && count && !count->rate
            && count->oneIn == 1 && count->each == 1;
    }

    // Where the filters' times stand in the source, once the seek is known.
    // With -copyts (the advanced options', or one of the user's own
    // options) the timestamps keep the source's time already, and the
    // graph still gets the span's pictures only (the seek drops those
    // before it); after a lead the span's cut moves them to its start.
    SourceClock sourceClock() const
    {
        const bool copiedTimes = copiesTimestamps();
        SourceClock clock;
        clock.spanStart = m_lead ? m_lead->start : std::max(0.0, m_build.SpanStart.value_or(0.0));
        clock.seek = copiedTimes ? 0.0 : m_lead ? m_lead->inputSeek : clock.spanStart;
        clock.seconds = m_build.SpanLength;
        if (const double whole = timeTextSeconds(m_item.PlayTime); !clock.seconds && whole > 0)
            clock.seconds = std::max(0.0, whole - clock.spanStart);
        if (const double rate = number(m_item.VideoFPS); rate > 0)
            clock.pictureSeconds = 1.0 / rate;
        clock.timecodes = m_build.SourceTimecodes;
        return clock;
    }

    // A constant rate the line writes counts its ticks from 0, repeating
    // the first picture up to it: where the line keeps the source's
    // timestamps and they start past 0 (a trim's span, a transport or
    // program stream's start time), that fills the time before them (125
    // pictures for a 2 s span from 0:03). ffmpeg's own sync keeps a
    // constant rate from the first picture where it keeps the timestamps,
    // and where the muxer takes a variable one passes the pictures on at
    // their own ticks of the rate: the sync the line chose itself is left
    // to it there. One the user chose stays.
    //
    // A rate step that counts its ticks from the span's first kept time
    // has made every picture at its tick already, which need not be a
    // whole tick of the rate from 0 (0:03 at 0.5 a second): the sync
    // passes them on as they come, and the encoder counts in ticks fine
    // enough to hold them (its own, one of the rate, would move each to
    // the nearest).
    void syncFromTheFirstKeptPicture()
    {
        if (!copiesTimestamps() || !m_item.video() || m_item.video()->VSync != 0
            || !(m_build.SpanStart.value_or(0.0) > 0 || seeksOnlyToPackets(m_item)))
            return;
        QString& piece = m_build.VideoCodecPiece;
        piece.replace(QLatin1String(" -vsync cfr"), QString());
        const QString rate = QLatin1String(" -r ") + m_build.VideoRateWritten;
        qsizetype at = piece.indexOf(rate);
        while (at >= 0 && at + rate.size() < piece.size() && piece.at(at + rate.size()) != QLatin1Char(' '))
            at = piece.indexOf(rate, at + 1);
        if (at >= 0 && m_build.FrameRateOrigin && !m_build.FrameRateStep.isEmpty()) {
            m_build.VideoTimeBase = keptTimesEncoderTicks(m_build.VideoEncoder);
            piece.insert(at + rate.size(),
                         QLatin1String(" -vsync vfr")
                             + (m_build.VideoTimeBase.isEmpty()
                                    ? QString()
                                    : QLatin1String(" -enc_time_base:v ") + m_build.VideoTimeBase));
        }
    }

    // The ticks an encoder counts the kept pictures in: the clock of
    // MPEG's streams, a millisecond of the span's start 90 of them, or as
    // many as the encoder counts in. An MPEG-1 or MPEG-2 encoder counts in
    // its rate's own only, which it is left with (each picture moves to the
    // nearest, less than half a picture away).
    static QString keptTimesEncoderTicks(const QString& encoder)
    {
        if (codesStandardRatesOnly(encoder))
            return {};
        return QLatin1String("1/") + numText(encoderTicksPerSecond(encoder, 90000));
    }

    // The seek is known now: the filter pieces are written from their
    // graphs, the nodes that show the source's time showing it.
    void renderFilterGraphs()
    {
        const SourceClock clock = sourceClock();
        m_build.FilterClock = clock;
        if (!m_build.ImageSubtitleBurnPiece.isEmpty()) {
            m_build.ImageSubtitleBurnPiece = imageSubtitleBurnPiece(m_build, clock);
        } else if (!m_videoFilter.isEmpty()) {
            const QString text = m_build.VideoGraph.text(clock);
            m_videoFilter = (m_build.VideoGraph.isGraph() ? QLatin1String(" -filter_complex ") : QLatin1String(" -vf "))
                + argText(text);
        }
    }

    // Where the pictures keep their own times, the encoder's ticks hold
    // each one the filters make. A graph's output has no input stream whose
    // ticks " -enc_time_base -1" would take (ffmpeg then counts in the
    // graph's own rate, and drops every picture a new speed put between
    // two of its ticks): the source's ticks are written. A source whose
    // ticks are its frames (AVI) is counted at the new rate of its pictures
    // where the filters speed them up.
    void keepEveryPicture()
    {
        QString& piece = m_build.VideoCodecPiece;
        if (!m_item.video() || m_build.VideoPassthru || m_build.VideoEncoder.isEmpty()
            || m_build.VideoEncoder == QLatin1String("copy"))
            return;
        const bool graph = !m_build.ImageSubtitleBurnPiece.isEmpty() || m_build.VideoGraph.isGraph();
        if (m_build.VideoTimeBase == QLatin1String("-1")) {
            if (const double ticks = sourceTicksPerSecond(m_item); graph && ticks > 0) {
                const QString timeBase = QLatin1String("1/") + numText(std::round(ticks));
                piece.replace(QLatin1String(" -enc_time_base:v -1"), QLatin1String(" -enc_time_base:v ") + timeBase);
                m_build.VideoTimeBase = timeBase;
            }
            return;
        }
        if (!m_build.VideoTimeBase.isEmpty() || m_build.WrittenFrameRate > 0 || !m_build.VideoRateWritten.isEmpty())
            return;
        const std::optional<double> scale = m_build.VideoGraph.timeScale();
        const double rate = number(m_item.VideoFPS);
        if (!(rate > 0) || (scale && *scale >= 1))
            return;
        const double perSecond = m_build.VideoGraph.pictureRate(rate).value_or(scale ? rate / *scale : 1000.0);
        m_build.VideoTimeBase = QLatin1String("1/") + numText(std::min(65535.0, std::ceil(perSecond - 1e-6)));
        piece += QLatin1String(" -enc_time_base:v ") + m_build.VideoTimeBase;
    }

    // The burn filter takes the place the video filter chain keeps for it
    // (its last filter, ahead of those that retime the pictures), and the
    // GIF palette graph (written by the advanced options) takes the chain at
    // its head: one stream can have only one filter graph.
    void joinFilterGraphs()
    {
        const QString& textBurn = m_build.HardburnSubtitleFilter;
        QString chain;
        const QStringList args = platform::splitCommandLine(m_videoFilter);
        const bool chainForm = m_videoFilter.isEmpty() || (args.size() == 2 && args.front() == QLatin1String("-vf"));
        if (chainForm && !m_videoFilter.isEmpty())
            chain = args.back();
        QString tail;
        if (!textBurn.isEmpty()) {
            // A graph of the mode's own (a merge's) has no place kept.
            if (chainForm && m_build.ImageSubtitleBurnPiece.isEmpty() && !chain.contains(textBurn)) {
                const QString timed = sourceTimeSubtitleFilter(textBurn, sourceClock().seek);
                chain = chain.isEmpty() ? timed : chain + QLatin1Char(',') + timed;
            }
            tail = QStringLiteral(" -sn");
        }
        if (chainForm) {
            const QString palette = gifPaletteGraphOption();
            if (!chain.isEmpty() && m_advanced.contains(palette)) {
                m_advanced.remove(m_advanced.indexOf(palette), palette.size());
                m_videoFilter = QLatin1String(" -filter_complex ")
                    + platform::quoteArg(QLatin1String("[0:v] ") + chain + QLatin1Char(',')
                                         + QLatin1String(GifPaletteFilters));
            } else {
                m_videoFilter = chain.isEmpty() ? QString() : QLatin1String(" -vf ") + argText(chain);
                m_build.PictureChain = chain;
            }
        } else if (args.size() == 2 && args.front() == QLatin1String("-filter_complex")
                   && m_build.ImageSubtitleBurnPiece.isEmpty() && m_build.FramePackSecondInput.isEmpty()
                   && !m_advanced.contains(gifPaletteGraphOption()) && m_build.VideoGraph.isGraph()
                   && args.back() == m_build.VideoGraph.text(m_build.FilterClock)) {
            // The picture's own graph, not a merge's.
            m_build.PictureGraph = args.back();
        }
        m_videoFilter += tail;
    }

    // The pieces every line shares after the inputs, from the video codec
    // piece to the custom encode options.
    QString outputOptions(bool withAudio) const
    {
        QString text = m_build.TargetPiece;
        if (withAudio)
            text += m_audio;
        text += m_build.VideoCodecPiece + m_subtitle + m_general + m_advanced + m_container + m_audioFilter
            + m_videoFilter + m_metadata + m_customEncode + m_imageEncode;
        return text;
    }

    // Every option the program writes reaches the streams it is meant for:
    // a line whose pieces would give an option to every stream of the
    // output unasked (an encoder's option meant for the picture reaching
    // the sound) is refused before it runs. The user's own options are
    // theirs.
    void refuseOptionsForEveryStream() const
    {
        QStringList found;
        for (const QString* piece : {&m_build.TargetPiece, &m_audio, &m_build.VideoCodecPiece, &m_subtitle, &m_general,
                                     &m_advanced, &m_container, &m_audioFilter, &m_videoFilter, &m_metadata, &m_mapping,
                                     &m_imageEncode, &m_build.DurationPiece, &m_extraOutputs})
            found << optionsForEveryStream(*piece);
        // The pass pieces bind theirs to the picture as they are made.
        found.removeDuplicates();
        if (!found.isEmpty())
            throw CommandLineBuildError(
                QStringLiteral("The line would give %1 to every stream of the output, the sound's as well as the "
                               "picture's, without naming the stream it is meant for; it is not started.")
                    .arg(found.join(QStringLiteral(", "))));
    }

    QString passPiece(int pass) const
    {
        const std::optional<QString>& work = m_build.request.workFolder;
        const QString logPrefix = work ? engine::passLogPrefix(m_output, *work) : engine::passLogPrefix(m_output);
        const QString prefix = pathArg(logPrefix);
        // ffmpeg names libx264's statistics file after -passlogfile but not
        // libx264rgb's, which would write x264's default name into the
        // program's working folder, one file for every such job at once. It
        // is given one under the job's prefix (x264's own option list splits
        // at every colon, so a prefix holding one keeps the default).
        QString stats;
        if (m_build.VideoEncoder == QLatin1String("libx264rgb") && !logPrefix.contains(QLatin1Char(':')))
            stats = QLatin1String(" -x264opts ") + argText(QLatin1String("stats=") + engine::x264StatsFile(logPrefix));
        switch (pass) {
        case 1:
            return boundToStreams(QLatin1String(" -pass 1 -passlogfile ") + prefix + stats
                                      + QLatin1String(" -fastfirstpass 1 -an"),
                                  u"v");
        case 3:
            return boundToStreams(QLatin1String(" -pass 3 -passlogfile ") + prefix + stats + QLatin1String(" -an"),
                                  u"v");
        default:
            return boundToStreams(QLatin1String(" -pass 2 -passlogfile ") + prefix + stats, u"v");
        }
    }

    QString inputs() const
    {
        return m_customDecode + m_build.InputOptionsPiece + m_build.SeekPiece + m_sourceInput
            + m_build.ExtraInputsPiece;
    }

    QString finalEnd() const
    {
        return m_build.DurationPiece + QLatin1String(" -y ") + pathArg(m_outputPath) + m_extraOutputs;
    }

    QString analysisLine(int pass) const
    {
        return inputs() + passPiece(pass) + m_mapping + outputOptions(false) + m_build.DurationPiece
            + QLatin1String(" -f rawvideo -y ") + pathArg(platform::nullDevice());
    }

    // A split of the channels whose main output would hold no stream: a
    // sound file given a movie's container, whose sound goes to the channel
    // files and which has no video (ffmpeg refuses an output without
    // streams). The channel files are then the line's outputs.
    bool onlyChannelFiles() const
    {
        return m_item.EncodeAudioSplitChannels && !m_extraOutputs.isEmpty() && m_item.EncodeVideoStreamsObjects.empty()
            && m_item.EncodeSubtitleObjects.empty() && m_audio.trimmed() == QLatin1String("-an");
    }

    void passLines(qint64 passes)
    {
        if (passes == 0 && onlyChannelFiles()) {
            m_plan.encodeLine = inputs() + m_extraOutputs;
            return;
        }
        if (passes == 0) {
            m_plan.encodeLine = inputs() + m_mapping + outputOptions(true) + finalEnd();
            return;
        }
        m_plan.passLines.append(analysisLine(1));
        if (passes == 2)
            m_plan.passLines.append(analysisLine(3));
        m_plan.encodeLine = inputs() + passPiece(2) + m_mapping + outputOptions(true) + finalEnd();
    }

    void discLine()
    {
        m_plan.encodeLine = m_customDecode + m_build.InputOptionsPiece + m_build.SeekPiece
            + QString::fromUtf16(engine::MarkerInputFile) + m_build.ExtraInputsPiece
            + QString::fromUtf16(engine::MarkerDiscSilence) + m_mapping + outputOptions(true) + m_build.DurationPiece
            + QLatin1String(" -y ");
    }

    void imageSequenceLine()
    {
        m_plan.encodeLine = inputs() + m_mapping + outputOptions(true) + m_build.DurationPiece + QLatin1String(" -y ")
            + pathArg(m_outputPath);
    }

    void dashLines()
    {
        QString line;
        QStringList files;
        // The WebM manifest finds its segments in each file's cues: the
        // renditions' keyframes (where video cues go) and the audio
        // clusters come at the segment duration, 1 s unless one is given.
        QString videoCues;
        QString audioCues;
        QString keyframeInterval;
        if (contains(m_item.EncodeContainer, QStringLiteral("WEBM"))) {
            QString seconds = engine::dashSegmentSeconds(m_item);
            if (seconds.isEmpty())
                seconds = QStringLiteral("1");
            // The manifest reads two cues of each file at least: an output
            // no longer than one segment is cut in two.
            const double length = outputSecondsForFades(m_item);
            if (length > 0 && seconds.toDouble() >= length)
                seconds = numText(std::floor(length / 2 * 1000) / 1000);
            videoCues = QLatin1String(" -force_key_frames expr:gte(t,n_forced*") + seconds + QLatin1Char(')');
            audioCues = QLatin1String(" -cluster_time_limit ") + QString::number(qint64(seconds.toDouble() * 1000));
            // SVT-AV1 codes a forced keyframe as an intra picture that starts
            // no cue: its own interval is the segment's frames, written after
            // the GOP of the advanced settings.
            const auto video = m_item.video();
            if (video && m_item.advanced()
                && videoEncoderName(*video, *m_item.advanced()) == QLatin1String("libsvtav1")) {
                const double chosen = number(video->fps);
                const double rate = chosen > 0 ? chosen : number(m_item.VideoFPS);
                if (rate > 0)
                    keyframeInterval = QLatin1String(" -g:v ")
                        + intText(std::max<qint64>(1, std::llround(std::min(rate * seconds.toDouble(), 1.0e6))));
            }
        }
        const std::vector<DashRepresentation>& rows = m_build.request.DashRepresentations;
        for (size_t r = 0; r < rows.size(); ++r) {
            const DashRepresentation& row = rows[r];
            const QString size = dashSize(row.size);
            const QString bitrate = rateToken(row.bitrate);
            if (size.isEmpty() || bitrate.isEmpty())
                throw CommandLineBuildError(QStringLiteral("The DASH representation \"%1\" with \"%2\" is not a size "
                                                           "and a bitrate.")
                                                .arg(row.size, row.bitrate));
            const QString representation = QLatin1String(" -s ") + size + QLatin1String(" -b:v ") + bitrate
                + QLatin1String(" -dash 1") + videoCues;
            const File side = MakeSideOutputFile(m_item.sourcePath, m_item, size);
            m_output = side;
            files << side->nativePath();
            if (r == 0)
                line += m_customDecode + m_build.InputOptionsPiece;
            line += m_build.SeekPiece + m_sourceInput + m_build.ExtraInputsPiece + m_mapping
                + QLatin1String(" -map_metadata -1 -an") + m_build.VideoCodecPiece + representation + m_subtitle
                + m_general + m_advanced + keyframeInterval + m_container + m_videoFilter + m_metadata + m_customEncode
                + m_build.DurationPiece + QLatin1String(" -y ") + pathArg(side);
        }
        const File audio = MakeSideOutputFile(m_item.sourcePath, m_item, QStringLiteral("audio"));
        m_output = audio;
        files << audio->nativePath();
        line += m_build.SeekPiece + m_sourceInput + m_build.ExtraInputsPiece + m_mapping + m_audio
            + QLatin1String(" -map_metadata -1 -vn ") + QLatin1String(" -dash 1") + audioCues + m_audioFilter
            + m_metadata + m_customEncode + m_build.DurationPiece + QLatin1String(" -y ") + pathArg(audio);
        m_plan.encodeLine = line;
        m_plan.dashOutputFiles = files;
        m_plan.written.dashRenditions = dashRenditions(rows);
    }

    CommandLineBuild m_build; // the item, the mode and the pieces of this build
    BatchItem& m_item;        // m_build.item: the working copy of the item
    LinePlan m_plan;          // what the build made
    File m_output;
    QString m_sourceInput;
    QString m_mapping;
    QString m_audio;
    QString m_general;
    QString m_advanced;
    QString m_metadata;
    QString m_container;
    QString m_subtitle;
    QString m_audioFilter;
    QString m_videoFilter;
    QString m_customDecode;
    QString m_customEncode;
    QString m_imageEncode; // the images-to-movie tool's own output options, after the user's
    QString m_extraOutputs;
    QString m_outputPath;
    std::vector<File> m_reserved;     // the output files this build created
    bool m_picksHeld = false;         // their names were picked by the start, beside the window
    std::optional<SpanLead> m_lead;   // the trim's decode from ahead of its span
    bool m_lengthBeforeInput = false; // the span's length is cut before the input (beside a new speed)
};

// A song's cover is no picture to encode: a video preset writes the
// sound, and the cover as the cover where the container keeps one (left
// out elsewhere, which the row tells), never as a film of one frame.
// What the output's container has no room for goes before the pieces are
// built: a song's cover under a video preset (kept as a cover where the
// container keeps one), and the sound of a container of one picture stream.
// The row tells both (notKeptText).
void leaveOutCoverOnlyVideo(BatchItem& work)
{
    if (pictureIsOnlyACover(work) && !coverIsThePicture(work))
        work.EncodeVideoStreamsObjects.clear();
    if (containerHoldsNoSound(work))
        work.EncodeAudioStreamsObjects.clear();
}

} // namespace

LinePlan buildLinePlan(const BatchItemPtr& item, const BuildRequest& request)
{
    refuseWhileBuilding();
    const FlagScope building(buildRunning);
    BatchItem& live = requireObject(item, "null batch item");
    BatchItem work = workingCopyOf(live);
    // The output its last run failed with and left in place is the item's
    // own file: the output naming takes it again (its failure is not
    // copied with the item).
    if (const QString& kept = live.failure.keptOutput(); !kept.isEmpty())
        work.failure.set(live.failure.reason(), kept);
    leaveOutCoverOnlyVideo(work);
    // The choices its encoders do not take are written as their mends.
    const MendedChoices mended(work);
    Assembler assembler(item, work, request);
    LinePlan plan;
    try {
        plan = assembler.run();
    } catch (...) {
        assembler.dropReservedFiles();
        throw;
    }
    for (const ChoiceProblem& problem : mended.mended())
        plan.mendNotes.append(problem.note());
    plan.notKept = notKeptText(work, keepsTransparency(work, plan.written), pictureLosses(work, plan.written));
    // What names the item's output stays with it: the next build numbers
    // from it, the job and its ending find the output by it.
    live.outputFile = work.outputFile;
    live.outputPreviewFile = work.outputPreviewFile;
    live.numberedFrom.name = work.numberedFrom.name;
    live.Suffix = work.Suffix;
    live.Prefix = work.Prefix;
    return plan;
}

LinePlan codecLinePlan(const BatchItem& item)
{
    BatchItem work = workingCopyOf(item);
    leaveOutCoverOnlyVideo(work);
    const MendedChoices mended(work);
    const auto advanced = work.advanced();
    // The mode the item's start builds in, which chooses the frame rate;
    // a DASH job writes the renditions of the advanced settings' list.
    const bool dash = advanced && advanced->EncodeOption_CreateDash;
    CommandLineBuild build(nullptr, work, dash ? BuildRequest(cmdlineHost().dashRepresentations()) : BuildRequest());
    build.VideoCodecPiece = BuildVideoCodecOptions(build);
    const QString audio = BuildAudioCodecOptions(build);
    LinePlan plan;
    plan.written = writtenStreams(work, build.VideoCodecPiece, audio);
    // The filters that set the pictures' size take it from the size row.
    work.checkCropDetectSize = false;
    BuildVideoFilterChain(build);
    takeFilteredPicture(build, plan.written, work.StatusVideoText);
    plan.crop.detect = work.checkCropDetectSize;
    if (dash)
        plan.written.dashRenditions = dashRenditions(build.request.DashRepresentations);
    plan.status.video = work.StatusVideoText;
    plan.status.audio = work.StatusAudioText;
    plan.mendNotes = build.WrittenOtherwiseNotes;
    plan.mendNotes << spanAndCopyNotes(work);
    for (const ChoiceProblem& problem : mended.mended())
        plan.mendNotes.append(problem.note());
    plan.notKept = notKeptText(work, keepsTransparency(work, plan.written), pictureLosses(work, plan.written));
    return plan;
}

bool BuildFFmpegCommandLine(const BatchItemPtr& item, const BuildRequest& request)
{
    LinePlan plan = buildLinePlan(item, request);
    item->plan.set(std::move(plan));
    return true;
}

bool commandLineBuildRunning()
{
    return buildRunning;
}

QString concatListText(const std::vector<BatchItemPtr>& items, QString* error)
{
    QString text;
    for (const auto& item : items) {
        const QString path = requireObject(item->sourcePath, "no source").nativePath();
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            if (error)
                *error = QStringLiteral("The file name \"%1\" holds a line break; it cannot be merged.")
                             .arg(QString(path)
                                      .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                      .replace(QLatin1Char('\r'), QLatin1Char(' ')));
            return QString();
        }
        QString quoted = path;
        quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
        text += QLatin1String("file '") + quoted + QLatin1String("'\n");
    }
    return text;
}

std::optional<LineInputFile> concatListFile(const std::vector<BatchItemPtr>& items, const QString& path, QString* error)
{
    QString message;
    const QString text = concatListText(items, &message);
    if (!message.isEmpty()) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    return LineInputFile{path, platform::nativeName(text), QStringLiteral("merge list")};
}

} // namespace kestrova
