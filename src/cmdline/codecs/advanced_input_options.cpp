// The advanced options that act on the source input (decoder options and
// demuxer flags, before " -i "), and the bitstream filters.

#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/option_forms.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/common/trimmed_span.h"
#include "records/batch_item.h"

namespace kestrova {

using namespace cmdtext;
using namespace advanced;

namespace {

// Sources that the QuickTime demuxer reads: only it knows external data
// references and absolute alias paths.
bool quickTimeFamilySource(const BatchItem& item)
{
    if (!item.sourcePath)
        return false;
    const QString extension = item.sourcePath->extension();
    for (const char* known : {"mov", "qt", "mp4", "m4a", "m4v", "m4b", "3gp", "3g2", "mj2"})
        if (sameText(extension, QLatin1String(known)))
            return true;
    return false;
}

} // namespace

void appendDecoderOptions(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& in = c.build.InputOptionsPiece;
    const double fps = number(c.video.fps);
    const QString rate = numText(fps > 0 ? fps : number(c.item.VideoFPS));

    if (a.EncodeOption_HWDecodingDXVA2)
        in += QLatin1String(" -hwaccel_output_format dxva2");
    if (a.EncodeOption_HWDecodingCUVID)
        in += QLatin1String(" -hwaccel_output_format cuvid");
    if (a.EncodeOption_DecodeSeekToAny)
        in += QLatin1String(" -seek2any 1");
    if (a.EncodeOption_DecodeForceDecodeFPS) {
        in += QLatin1String(" -r ") + rate;
        c.build.SourceRateForced = true;
    }
    // ffmpeg names the error recognition levels as flags of -err_detect;
    // its most aggressive level is "aggressive".
    append(
        in,
        row(a.EncodeOption_DecodeErrorDetectionAgressivity,
            {" -err_detect careful", " -err_detect compliant", " -err_detect aggressive", " -err_detect aggressive"}));
    append(in, row(a.EncodeOption_DecodeErrorConcealment, {" -ec guess_mvs", " -ec deblock"}));
    append(in,
           row(a.EncodeOption_DecodeSkipLoopFilter,
               {" -skip_loop_filter none", " -skip_loop_filter noref", " -skip_loop_filter bidir",
                " -skip_loop_filter nokey", " -skip_loop_filter all"}));
    append(in,
           row(a.EncodeOption_DecodeIDCTFilter,
               {" -skip_idct none", " -skip_idct noref", " -skip_idct bidir", " -skip_idct nokey", " -skip_idct all"}));
    append(in,
           row(a.EncodeOption_DecodeFrameFilter,
               {" -skip_frame none", " -skip_frame noref", " -skip_frame bidir", " -skip_frame nokey",
                " -skip_frame all"}));
    // "nokey" and "all" leave the decoder its key frames only.
    if (a.EncodeOption_DecodeFrameFilter == 4 || a.EncodeOption_DecodeFrameFilter == 5)
        c.build.KeyFramesOnlyDecoded = true;
    // The decoder is asked for the default layout of that many channels.
    append(in,
           row(a.EncodeOption_DecodeRequestAudioChannels,
               {" -request_channel_layout 1c", " -request_channel_layout 2c", " -request_channel_layout 2c",
                " -request_channel_layout 2c", " -request_channel_layout 4c", " -request_channel_layout 5c",
                " -request_channel_layout 6c", " -request_channel_layout 7c", " -request_channel_layout 8c"}));
    if (quickTimeFamilySource(c.item)) {
        if (a.EncodeOption_DecodeExternalTracks)
            in += QLatin1String(" -enable_drefs 1");
        if (a.EncodeOption_DecodeAbsolutePath)
            in += QLatin1String(" -use_absolute_path 1");
    }
    if (!a.EncodeOption_InputTSScale.isEmpty()) {
        in += QLatin1String("  -itsscale ")
            + argText(optionform::checked(a.EncodeOption_InputTSScale, optionform::Form::Number, "-itsscale",
                                          "Input TS Scale"));
        c.build.LengthOtherwise = true;
    }
}

void appendBitstreamFilters(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QStringList audio;
    if (a.EncodeOption_AACADTSBitstream)
        audio << QStringLiteral("aac_adtstoasc");
    if (a.EncodeOption_EAC3CoreBitstream)
        audio << QStringLiteral("eac3_core");
    if (!audio.isEmpty())
        c.piece += QLatin1String(" -bsf:a ") + audio.join(QLatin1Char(','));
    QStringList video;
    if (a.EncodeOption_imxdumpBitstream)
        video << QStringLiteral("imxdump");
    if (a.EncodeOptionMpeg4_unpack_bframesBitstream)
        video << QStringLiteral("mpeg4_unpack_bframes");
    if (!video.isEmpty())
        c.piece += QLatin1String(" -bsf:v ") + video.join(QLatin1Char(','));
}

void appendDemuxerFlags(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString flags;
    if (a.EncodeOption_DecodeIgnidx)
        flags += QLatin1String("+ignidx");
    // A transport stream source always gets generated timestamps, and so
    // does a picture copied from a program stream into Matroska or WebM: a
    // DVD's or a recorder's stream stamps only the pictures that open a
    // pack, and those muxers refuse a packet without its time.
    const bool copiedIntoStampedPackets = isPassThru(c.video.codec) && seeksOnlyToPackets(c.item)
        && (sameText(c.item.EncodeContainer, QStringLiteral("MKV"))
            || sameText(c.item.EncodeContainer, QStringLiteral("WEBM")));
    if (a.EncodeOption_DecodeGenPTS
        || sameText(requireObject(c.item.sourcePath, "no source file").extension(), QStringLiteral("ts"))
        || copiedIntoStampedPackets)
        flags += QLatin1String("+genpts");
    if (a.EncodeOption_DecodeDoNotFillVal)
        flags += QLatin1String("+nofillin");
    if (a.EncodeOption_DecodeDisableAVParser)
        flags += QLatin1String("+noparse");
    if (a.EncodeOption_DecodeIgnoreDTS || readsProgramStreamWithoutItsDecodingTimes(c.item))
        flags += QLatin1String("+igndts");
    // "+keepside" is not a flag of ffmpeg 5.1 (it keeps side data itself)
    // and would fail the run: it writes nothing.
    if (a.EncodeOption_Decodesortdts)
        flags += QLatin1String("+sortdts");
    if (a.EncodeOption_Decodediscardcorrupt)
        flags += QLatin1String("+discardcorrupt");
    if (!flags.isEmpty())
        c.build.InputOptionsPiece += QLatin1String(" -fflags ") + flags;
}

} // namespace kestrova
