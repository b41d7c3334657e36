// Every option of every line the codec rows give is written for the streams
// it is meant for, as this system's ffmpeg reads it: every video codec row
// of every container, and every audio codec row beside the container's
// default video codec (and of each audio-only format), at the defaults the
// format rules give, for a Matroska source whose picture counts time in
// thousandths of a second and whose rate varies (where the frame mend
// writes the encoder's ticks), at constant quality, at a bitrate in two
// passes, at a constant bitrate, in constant sync and at a variable rate,
// and with two sound tracks. An option that reaches every stream of the
// output unasked (" -enc_time_base -1" reaching the sound's encoder) fails
// the row, as does a file's option written for a stream.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"
#include "support/ffmpeg_option_reach.h"

#include <functional>

namespace kestrova::test {
namespace {

struct Row {
    std::string name;
    QString container;
    QString videoCodec; // empty for an audio-only format
    int audioRow = -1;  // the audio codec row picked; -1 the rules' default
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.name;
}

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        for (const QString& codec : c.video->codecs.toStringList())
            rows.push_back({caseName(container + "_Video_" + codec), container, codec});
        if (!c.audio)
            continue;
        const QString video = ruleText(c.audio->defaultCodec);
        const CodecBranch* branch = findBranch(c.audio->branches, video);
        for (const RuleStep& step : branch->steps) {
            if (std::string_view(step.control.name) != "Convert_AudioCodec")
                continue;
            const QStringList names = step.rows.toStringList();
            for (int row = 0; row < names.size(); ++row)
                rows.push_back({caseName(container + "_Audio_" + names[row]), container, video, row});
        }
    }
    for (const AudioOnlyRuleSet* f : audioOnlyFormats()) {
        for (const RuleStep& step : f->steps) {
            if (std::string_view(step.control.name) != "Convert_AudioCodec")
                continue;
            const QStringList names = step.rows.toStringList();
            for (int row = 0; row < names.size(); ++row)
                rows.push_back(
                    {caseName(ruleText(f->format) + "_AudioOnly_" + names[row]), ruleText(f->format), {}, row});
        }
    }
    return rows;
}

// The ways of writing the rate and the sound the rows are built in.
struct Variant {
    const char* name;
    std::function<void(BatchItem&)> setUp;
};

const Variant kVariants[] = {
    {"the row's defaults", [](BatchItem&) {}},
    {"two passes at a bitrate",
     [](BatchItem& i) {
         i.general()->EncodeOption_XPassEncoding = 1;
         if (auto v = i.video()) {
             v->CRF = -1;
             v->QVideo = -1;
             v->bitrateManual = QStringLiteral("800");
         }
     }},
    {"a constant bitrate",
     [](BatchItem& i) {
         if (auto v = i.video()) {
             v->CRF = -1;
             v->QVideo = -1;
             v->bitrateManual = QStringLiteral("800");
             v->CBRMode = true;
         }
     }},
    {"constant sync",
     [](BatchItem& i) {
         if (auto v = i.video())
             v->VSync = 2;
     }},
    {"a variable rate",
     [](BatchItem& i) {
         if (auto v = i.video())
             v->FPSMode = 1;
     }},
    {"two sound tracks",
     [](BatchItem& i) {
         if (!i.EncodeAudioStreamsObjects.empty())
             i.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>(*i.EncodeAudioStreamsObjects.front()));
         i.AudioStreams +=
             QString(kAudioLine).replace(QStringLiteral("#0:1"), QStringLiteral("#0:2")) + QStringLiteral("\r\n");
     }},
};

class StreamSpecifiers : public MatrixTest, public ::testing::WithParamInterface<Row> {};

TEST_P(StreamSpecifiers, EveryOptionReachesOnlyItsStreams)
{
    SKIP_WITHOUT_FFMPEG();
    const FfmpegOptionReach& ffmpeg = FfmpegOptionReach::instance();
    ASSERT_FALSE(ffmpeg.isEmpty());
    const Row& row = GetParam();
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        BatchItems.clear();
        BatchItemPtr item = prepareItem(row.container);
        ASSERT_TRUE(item);
        // A Matroska source's picture, its rate varying up to 50 fps.
        item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p(progressive), 160x120, 25 fps, "
                                            "25 tbr, 1k tbn (default)");
        item->sourceHighestFrameRate = 50;
        if (row.videoCodec.isEmpty())
            item->EncodeVideoStreamsObjects.clear();
        applyContainer(row.container);
        if (!row.videoCodec.isEmpty())
            model.pickVideoCodec(row.videoCodec);
        if (row.audioRow >= 0)
            model.pickAudioCodec(row.audioRow);
        variant.setUp(*item);
        const QString refusal = build(item);
        // Only a refusal of the row itself (ffmpeg could not write it) is
        // no line to judge; a line that would give an option to every
        // stream is the fault.
        EXPECT_FALSE(refusal.contains(QLatin1String("to every stream"))) << refusal.toStdString();
        if (!refusal.isEmpty())
            continue;
        for (const QString& line : item->plan.runs())
            EXPECT_EQ(ffmpeg.outputOptionFaults(line, {QStringLiteral("max_muxing_queue_size")}), QStringList())
                << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamSpecifiers, ::testing::ValuesIn(allRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
