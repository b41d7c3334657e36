// Rows the lists offer that ffmpeg 5.1 refuses only in some company: an
// extension, a codec, a rate or a layout the user picks after the rules'
// defaults. Where the measured table knows the refusal, Start refuses the
// item with ffmpeg's cause in words, before ffmpeg runs; where it does not,
// the job fails with ffmpeg's own text, pinned here. A rate or layout that
// the audio codec itself does not take, or a codec the container does not
// take, is no longer offered for it: stored by a preset, it is written as
// the nearest one taken, and the job runs.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

namespace kestrova::test {
namespace {

struct Choice {
    const char* name;
    const char* container;
    const char* videoCodec; // picked after the container's defaults
    const char* extension;  // empty: the container's first
    // Rows picked in the audio lists afterwards (empty: the defaults).
    const char* audioCodec;
    const char* sampleRate;
    const char* channels;
    const char* frameRate; // picked in the video window
    const char* text;      // what ffmpeg's log holds (for a mended row: what the line holds)
    // The audio texts stored into the item as a preset stores them, not
    // picked (the lists do not offer them).
    bool stored = false;
    // Written as the nearest row the codec takes: the job runs.
    bool mended = false;
    // Refused at Start by the measured table: the cause its reason names.
    const char* refusedFor = nullptr;
};

void PrintTo(const Choice& c, std::ostream* os)
{
    *os << c.name;
}

const Choice choices[] = {
    // Raw stream extensions take one stream; the clip has audio.
    {"Mp4RawH264", "MP4", "H264", ".h264", "", "", "", "", "h264 files have exactly one stream", false, false,
     "h264 files have exactly one stream"},
    {"Mp4RawHevc", "MP4", "H265", ".hevc", "", "", "", "", "hevc files have exactly one stream", false, false,
     "hevc files have exactly one stream"},
    {"MpegRawM2v", "MPEG", "MPEG2VIDEO", ".m2v", "", "", "", "", "mpeg2video files have exactly one stream", false,
     false, "mpeg2video files have exactly one stream"},
    // DV files take DV video with 2-channel PCM only.
    {"MovDvWithoutDv", "MOV", "H264", ".dv", "", "", "", "", "Can't initialize DV format!", false, false,
     "Can't initialize DV format!"},
    // ffmpeg reads MTV files but writes none.
    {"AviMtv", "AVI", "MPEG4", ".mtv", "", "", "", "", "Unable to find a suitable output format", false, false,
     "ffmpeg has no writer for .mtv files"},
    // Codecs the container's muxer does not take ("Could not find tag for
    // codec pcm_s16le", "flac only supported in MP4.", "Unsupported audio
    // codec"): greyed, and a stored one is written as the nearest codec
    // the container holds.
    {"Mp4Pcm", "MP4", "MPEG2VIDEO", "", "PCM_S16LE", "", "", "", " -c:a alac", true, true},
    {"MovFlac", "MOV", "PRORES", "", "FLAC", "", "", "", " -c:a alac", true, true},
    {"ProgramStreamEac3", "MPEG PS", "H264", "", "EAC3", "", "", "", " -c:a ac3", true, true},
    {"Mxf44k", "MXF", "MPEG2VIDEO", "", "PCM_S16LE", "44100Hz", "", "", "only 48khz is implemented", false, false,
     "only 48khz is implemented"},
    {"Mxf12fps", "MXF", "JPEG2000", "", "", "", "", "12fps", "Unsupported frame rate 12/1"},
    // GXF lists no stereo row, but "Original" keeps a stereo source's two.
    {"GxfStereo", "GXF", "MPEG2VIDEO", "", "", "", "Stereo", "", "only mono tracks are allowed", true, false,
     "only mono tracks are allowed"},
    {"WebmOpus44k", "WEBM", "VP8", "", "OPUS", "44100Hz", "", "", " -ar 48000", true, true},
    // "Audio codec ac3 not compatible with flv", likewise E-AC-3 and DTS.
    {"FlvAc3", "FLV", "H264", "", "AC3", "", "", "", " -c:a aac", true, true},
    {"FlvEac3", "FLV", "H264", "", "EAC3", "", "", "", " -c:a aac", true, true},
    {"FlvDts", "FLV", "H264", "", "DTS", "", "", "", " -c:a aac", true, true},
    {"AsfWma96k", "ASF", "WMV2", "", "WMAV2", "96000Hz", "", "", " -ar 48000", true, true},
};

class RefusedChoices : public MatrixTest, public ::testing::WithParamInterface<Choice> {
protected:
    // The user picks the row of that text.
    void pick(const RuleControl& c, const char* text)
    {
        if (!*text)
            return;
        const int row = int(model.control(c).rows.indexOf(QLatin1String(text)));
        ASSERT_GE(row, 0) << text << " not offered";
        model.selectRow(c, row);
    }
};

TEST_P(RefusedChoices, FailWithFFmpegsText)
{
    SKIP_WITHOUT_FFMPEG();
    const Choice& c = GetParam();
    BatchItemPtr item = prepareItem(QLatin1String(c.container));
    ASSERT_TRUE(item);
    applyContainer(QLatin1String(c.container));
    model.pickVideoCodec(QLatin1String(c.videoCodec));
    ASSERT_EQ(item->video()->codec, QLatin1String(c.videoCodec));
    if (*c.extension) {
        ASSERT_GE(model.control(ctl::Convert_FileExtension).rows.indexOf(QLatin1String(c.extension)), 0);
        item->EncodeFileExtension = QLatin1String(c.extension);
    }
    if (c.stored) {
        AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
        for (auto [field, text] : {std::pair{&audio.codec, c.audioCodec}, std::pair{&audio.sampelrate, c.sampleRate},
                                   std::pair{&audio.channels, c.channels}}) {
            if (*text)
                *field = QLatin1String(text);
        }
    } else {
        pick(ctl::Convert_AudioCodec, c.audioCodec);
        pick(ctl::Convert_AudioSampleRate, c.sampleRate);
        pick(ctl::Convert_AudioChannels, c.channels);
    }
    pick(ctl::VideoFPS, c.frameRate);

    const QString refusal = build(item);
    if (c.refusedFor) {
        EXPECT_TRUE(refusal.contains(QLatin1String(c.refusedFor))) << refusal.toStdString();
        return;
    }
    ASSERT_EQ(refusal, QString());
    const QString& line = item->plan.encodeLine;
    QString log;
    if (c.mended) {
        EXPECT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(c.text))) << line.toStdString();
        return;
    }
    EXPECT_NE(runLine(line, &log), 0) << line.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String(c.text))) << log.right(1500).toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedChoices, ::testing::ValuesIn(choices),
                         [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
