// The muxer and timing options of the advanced piece: the MPEG-TS muxer,
// codec switches, timestamp handling, time codes and the video track time
// scale, and segmenting.

#include "cmdline/codecs/advanced_options.h"

#include "batch/text_compare.h"
#include "cmdline/codecs/advanced_rows.h"
#include "cmdline/common/option_forms.h"
#include "cmdline/common/text_rules.h"
#include "platform/command_text.h"
#include "records/batch_item.h"

namespace kestrova {

using namespace cmdtext;
using namespace advanced;

namespace {

// A typed muxer number of at least two characters, written as the number it
// is; any other text writes nothing.
void appendTypedNumber(QString& piece, const char* option, const QString& text, const char* unit = "")
{
    qint64 value = 0;
    if (text.size() >= 2 && plainInteger(text, &value))
        piece += QLatin1String(option) + intText(value) + QLatin1String(unit);
}

// The index of the first data stream: the digits after "0:" of its id.
QString firstDataStreamIndex(const QString& dataStreams)
{
    const qsizetype colon = dataStreams.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    qsizetype end = colon + 1;
    while (end < dataStreams.size() && dataStreams[end] >= u'0' && dataStreams[end] <= u'9')
        ++end;
    return dataStreams.mid(colon + 1, end - colon - 1);
}

} // namespace

void appendMpegTsMuxerOptions(AdvancedContext& c)
{
    const QString& container = c.item.EncodeContainer;
    if (!contains(container, QStringLiteral("AVCHD")) && !contains(container, QStringLiteral("MPEG TS")))
        return;
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    if (!a.EncodeOption_SegmentsUse)
        p += QLatin1String(" -f mpegts");
    if (a.EncodeOption_MpegTSm2tsMode)
        p += QLatin1String(" -mpegts_m2ts_mode 1");
    QString flags;
    if (a.EncodeOption_MpegTSReemitPATPMT)
        flags += QLatin1String("resend_headers");
    if (a.EncodeOption_MpegTSLATM)
        flags += QLatin1String("+latm");
    if (!flags.isEmpty())
        p += QLatin1String(" -mpegts_flags ") + flags;
    if (a.EncodeOption_MpegTSDontoffset)
        p += QLatin1String(" -mpegts_copyts 1");
    // The PIDs are kept as decimal numbers, which is what ffmpeg reads.
    appendTypedNumber(p, " -mpegts_pmt_start_pid ", a.EncodeOption_MpegTSPMTStart);
    appendTypedNumber(p, " -mpegts_start_pid ", a.EncodeOption_MpegTSStart_pid);
    appendTypedNumber(p, " -pes_payload_size ", a.EncodeOption_MpegTSPayloadSize);
    // ffmpeg 5.1 has no -resend_headers (the flag above does the same);
    // the option would fail the run, so the typed count writes nothing.
    appendTypedNumber(p, " -muxrate ", a.EncodeOption_MpegTSMuxrate, "k");
}

void appendSwitchesAndTimestamps(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    QString& p = c.piece;
    append(p, row(a.EncodeOption_MPEG2SeqDispExt, {" -seq_disp_ext 0", " -seq_disp_ext 1"}));
    if (a.EncodeOption_DNXHDNitrisCompatibility)
        p += QLatin1String(" -nitris_compat 1");
    if (a.EncodeOption_CopyTimestamp) {
        p += QLatin1String("  -copyts");
        c.build.CopiesTimestamps = true;
        if (a.EncodeOption_StartAtZero)
            p += QLatin1String("  -start_at_zero");
    }
    append(p, row(a.EncodeOption_CopyTimeBase, {"  -copytb 0", "  -copytb 1"}));
    if (a.EncodeOption_Copynonkeyframes)
        p += QLatin1String("  -copyinkf");
    if (a.EncodeOption_Avoidnegativetimestamps)
        p += QLatin1String("  -avoid_negative_ts 1");
    if (a.EncodeOption_CopyTimeCode) {
        const QString stream = firstDataStreamIndex(c.item.DataStreams);
        if (!stream.isEmpty())
            p += QLatin1String(" -map_metadata 0:s:") + stream;
    }
    if (a.EncodeOption_WriteTimeCode)
        p += (a.EncodeOption_WriteGOPTimeCode ? QLatin1String(" -gop_timecode ") : QLatin1String(" -timecode "))
            + platform::quoteArg(a.EncodeOption_TimeCodeStart);
    if (!a.EncodeOption_VideoTrackTimescale.isEmpty())
        p += QLatin1String("  -video_track_timescale ")
            + argText(optionform::checked(a.EncodeOption_VideoTrackTimescale, optionform::Form::WholeNumber,
                                          "-video_track_timescale", "Video Track Timescale"));
}

void appendSegmenting(AdvancedContext& c)
{
    const AdvancedObject& a = c.advanced;
    if (!a.EncodeOption_SegmentsUse)
        return;
    QString& p = c.piece;
    p += QLatin1String("  -f segment");
    if (a.EncodeOption_SegmentTimes.isEmpty()) {
        // Only a time length is a segment length.
        const QString length = durationText(a.EncodeOption_SegmentTime);
        if (!length.isEmpty())
            p += QLatin1String(" -segment_time ") + length;
    } else {
        p += QLatin1String(" -segment_times ") + argText(a.EncodeOption_SegmentTimes);
    }
    if (a.EncodeOption_SegmentResetTS)
        p += QLatin1String(" -reset_timestamps 1");
    if (a.EncodeOption_SegmentBreakNonKeyframes)
        p += QLatin1String(" -break_non_keyframes 1");
    static const char* const listNames[] = {"/listfile.list", "/listfile.csv", "/listfile.ffconcat", "/listfile.m3u8"};
    const qint64 format = a.EncodeOption_SegmentListFileFormat;
    if (a.EncodeOption_SegmentGenerateListFile && format >= 0 && format <= 3) {
        const File folder = requireObject(c.item.outputFile, "no output file").parent();
        p += QLatin1String(" -segment_list ")
            + pathArg(requireObject(folder, "no output folder").path() + QLatin1String(listNames[format]));
    }
    QString flags;
    if (a.EncodeOption_SegmentCache)
        flags += QLatin1String("+cache");
    if (a.EncodeOption_SegmentLive)
        flags += QLatin1String("+live");
    if (!flags.isEmpty())
        p += QLatin1String(" -segment_list_flags ") + flags;
}

} // namespace kestrova
