// Video PassThru of an H.264 and an HEVC Matroska clip, as a camera's or a
// download's, into every container that offers PassThru: Matroska carries
// the pictures length-prefixed, which AVI's muxer refuses and MPEG's
// program streams write as a stream no reader finds, so the copy is written
// with its start codes there, whatever the bitstream check box holds. Each
// copy either runs green, its stream of the source's codec with every
// frame, every stream decoding, or is not offered (the PassThru row greyed
// with its reason, Start refusing); none ends red.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"

namespace kestrova::test {
namespace {

struct Source {
    const char* name;
    const char* encoder;
    const char* codec; // as ffprobe names it
};

const Source kSources[] = {{"H264", "libx264", "h264"}, {"Hevc", "libx265", "hevc"}};

// The containers whose muxer takes the copy; the others refuse it before
// the start.
struct Target {
    const char* container;
    bool h264;
    bool hevc;
};

const Target kTargets[] = {
    {"AVI", true, true},         {"MPEG", true, true},  {"MPEG PS", true, true}, {"VOB", true, true},
    {"MPEG TS", true, true},     {"AVCHD", true, true}, {"MP4", true, true},     {"MOV", true, true},
    {"MKV", true, true},         {"FLV", true, false},  {"ASF", true, false},    {"3GP", true, false},
    {"RealMedia", false, false}, {"MXF", false, false}, {"GXF", false, false},   {"WEBM", false, false},
};

struct Case {
    std::string name;
    const Source* source;
    const Target* target;
    bool carried;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Source& source : kSources)
        for (const Target& target : kTargets)
            cases.push_back({caseName(QLatin1String(source.name) + "_Into_" + QLatin1String(target.container)), &source,
                             &target, source.codec == std::string("h264") ? target.h264 : target.hevc});
    return cases;
}

class PassThruCopies : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // 50 frames at 25 fps with a tone, made once for all the tests.
    static QString sourceFile(const Source& source)
    {
        return clipMadeOnce(QLatin1String(source.name) + QStringLiteral(".mkv"), [&](const QString& file) {
            return makeTestClip(file, 2.0, true,
                                {QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-c:v"),
                                 QLatin1String(source.encoder), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                 QStringLiteral("-c:a"), QStringLiteral("aac")});
        });
    }

    static int decodedFrames(const QString& path)
    {
        QString out;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &out);
        // A transport stream lists its streams under its program too.
        return out.section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }
};

TEST_P(PassThruCopies, AreWrittenWholeOrNotOffered)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    if (!ffmpegHasEncoder(QLatin1String(c.source->encoder)))
        GTEST_SKIP() << "this ffmpeg has no " << c.source->encoder;
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder(QStringLiteral("libvorbis"));
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    m_folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    workingFolders().OutputPath = makeFile(m_folder);
    ImportFilesToBatch({makeFile(source)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    giveToRules(item);
    setRulesHost(&model);
    const QString container = QLatin1String(c.target->container);
    item->EncodeContainer = container;
    const ContainerRules* rules = findVideoContainer(container);
    ASSERT_TRUE(rules);
    item->EncodeFileExtension = rules->video->extensions.toStringList().first();
    applyContainer(container);
    ASSERT_TRUE(rules->video->codecs.toStringList().contains(QStringLiteral("PassThru")));
    model.pickVideoCodec(QStringLiteral("PassThru"));
    ASSERT_EQ(item->video()->codec, QStringLiteral("PassThru"));
    // As the check box stands where the container's rules leave it off.
    item->general()->EncodeOption_H264Bitstream = false;

    const ChoiceField codec{ChoiceRecord::Video, "codec"};
    const std::vector<RowVerdict> row = choiceRowVerdicts(*item, codec, {QStringLiteral("PassThru")}, true);
    if (!c.carried) {
        EXPECT_FALSE(row[0].taken);
        EXPECT_FALSE(row[0].reason.isEmpty());
        EXPECT_FALSE(StartItemEncoding(item));
        EXPECT_FALSE(item->Engine);
        EXPECT_FALSE(m_host.messages.join('\n').trimmed().isEmpty());
        return;
    }
    EXPECT_TRUE(row[0].taken) << row[0].reason.toStdString();
    ASSERT_TRUE(StartItemEncoding(item)) << m_host.messages.join('\n').toStdString();
    const QString line = item->plan.encodeLine;
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(streamCodecs(output, "video"), QStringList{QLatin1String(c.source->codec)}) << line.toStdString();
    EXPECT_EQ(decodedFrames(output), 50) << line.toStdString();
    QString errors;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"},
                      &errors),
              0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Copies, PassThruCopies, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
