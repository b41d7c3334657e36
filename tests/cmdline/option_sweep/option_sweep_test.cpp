// Every number of the rate-control and encoder panels at the ends of its
// control's range, one change at a time from the defaults the format rules
// give a codec picked for an item of the built-in preset (whose advanced
// values were made for x264): the built line runs on a generated clip, the
// output decodes to its end and holds the codec the row names. An encoder
// this ffmpeg lacks is skipped by its name.

#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/encoder_ranges.h"

#include <functional>

namespace kestrova::test {
namespace {

using Change = std::function<void(VideoObject&, AdvancedObject&)>;

struct Setting {
    const char* name;
    Change change;
    const char* only = nullptr; // the codec the control belongs to, if one
    bool anyContainer = true;   // false: an encoder's own value, run in MKV only
};

struct Case {
    std::string name;
    QString container;
    QString codec;
    qint64 av1Encoder = -1;
    Change change;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The controls' ends: the quantiser sliders 1-69, the constant quality
// -1-64, the quality slider -1-100, the constant quantiser 0-125, the VP8
// and VP9 speed -15-16, their lag 0-25 and the AV1 speed 0-8.
const std::vector<Setting>& settings()
{
    static const std::vector<Setting> list = {
        {"Defaults", [](VideoObject&, AdvancedObject&) {}},
        {"QminLowest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_Qmin = 1; }},
        {"QminHighest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_Qmin = 69; }},
        {"QmaxLowest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_Qmax = 1; }},
        {"CrfLowest",
         [](VideoObject& v, AdvancedObject&) {
             v.CRF = 0;
             v.QVideo = -1;
         }},
        {"CrfHighest",
         [](VideoObject& v, AdvancedObject&) {
             v.CRF = 64;
             v.QVideo = -1;
         }},
        {"QualityLowest",
         [](VideoObject& v, AdvancedObject&) {
             v.QVideo = 0;
             v.CRF = -1;
         }},
        {"QualityHighest",
         [](VideoObject& v, AdvancedObject&) {
             v.QVideo = 100;
             v.CRF = -1;
         }},
        {"QConstantHighest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_QConstant = 125; }},
        {"CpuUsedLowest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_VP8CpuUsed = -15; }, "VP", false},
        {"CpuUsedHighest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_VP8CpuUsed = 16; }, "VP", false},
        {"LagHighest", [](VideoObject&, AdvancedObject& a) { a.EncodeOption_VP8LagFrames = 25; }, "VP", false},
        {"Av1CpuUsedLowest", [](VideoObject&, AdvancedObject& a) { a.EncodeOptionAV1cpuused = 0; }, "AV1", false},
        {"Av1CpuUsedHighest", [](VideoObject&, AdvancedObject& a) { a.EncodeOptionAV1cpuused = 8; }, "AV1", false},
    };
    return list;
}

// The codecs whose encoders read these numbers, in the containers that
// offer them.
std::vector<Case> allCases()
{
    static const QStringList codecs = {"H264", "H265",       "VP8",        "VP9",    "AV1",  "MPEG4",
                                       "XVID", "MPEG2VIDEO", "MPEG1VIDEO", "THEORA", "MJPEG"};
    static const QStringList containers = {"MKV", "MP4", "MOV", "AVI", "WEBM", "OGG", "MPEG"};
    std::vector<Case> cases;
    for (const QString& container : containers) {
        const ContainerRules* rules = findVideoContainer(container);
        if (!rules)
            continue;
        for (const QString& codec : rules->video->codecs.toStringList()) {
            if (!codecs.contains(codec))
                continue;
            const std::vector<qint64> encoders =
                codec == QLatin1String("AV1") ? std::vector<qint64>{0, 1} : std::vector<qint64>{-1};
            for (const qint64 encoder : encoders) {
                const QString label = container + "_" + codec + (encoder == 0 ? "_Aom" : encoder == 1 ? "_Svt" : "");
                for (const Setting& s : settings()) {
                    if (s.only && !codec.startsWith(QLatin1String(s.only)))
                        continue;
                    if (!s.anyContainer && container != QLatin1String("MKV"))
                        continue;
                    cases.push_back({caseName(label + "_" + s.name), container, codec, encoder, s.change});
                }
            }
        }
    }
    return cases;
}

QString probedName(const QString& codec)
{
    static const std::map<QString, QString> names = {
        {"H264", "h264"},
        {"H265", "hevc"},
        {"VP8", "vp8"},
        {"VP9", "vp9"},
        {"AV1", "av1"},
        {"MPEG4", "mpeg4"},
        {"XVID", "mpeg4"},
        {"MPEG2VIDEO", "mpeg2video"},
        {"MPEG1VIDEO", "mpeg1video"},
        {"THEORA", "theora"},
        {"MJPEG", "mjpeg"},
    };
    return names.at(codec);
}

// The whole output decoded: ffmpeg's exit code and its messages.
int decodeToEnd(const QString& path, QString* messages)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-f"),
                    QStringLiteral("null"), QStringLiteral("-")},
                   messages);
}

class OptionSweep : public MatrixTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OptionSweep, RowEncodesAndDecodes)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    BatchItemPtr item = prepareItem(c.container);
    ASSERT_TRUE(item);
    item->EncodeAudioStreamsObjects.clear();
    applyContainer(c.container);
    model.pickVideoCodec(c.codec);
    AdvancedObject& a = *item->advanced();
    if (c.av1Encoder >= 0)
        a.EncodeOption_AV1Encoder = c.av1Encoder;
    const QString encoder = videoEncoderName(*item->video(), a);
    if (!ffmpegHasEncoder(encoder)) {
        GTEST_SKIP() << "no encoder " << encoder.toStdString();
    }
    c.change(*item->video(), a);

    const QString refusal = build(item);
    ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QString output = item->outputFile->path();
    QString messages;
    EXPECT_EQ(decodeToEnd(output, &messages), 0);
    EXPECT_TRUE(messages.trimmed().isEmpty()) << messages.left(1500).toStdString() << "\n" << line.toStdString();
    EXPECT_EQ(streamCodecs(output, "video"), QStringList{probedName(c.codec)}) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionSweep, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
