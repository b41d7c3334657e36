// One, two and three passes for every video codec the containers offer, at
// the rate control the container's rules give it and at a typed bitrate,
// from a constant-rate MP4 and from a phone's Matroska clip that starts at
// 24 fps and goes on at 30 (its header says 24): each codec in every
// container that carries it, at every pass count, rate control and source.
// Each item is imported as Add Files does and set
// as the windows set it (the passes as the general settings set them: a
// constant rate factor disabled, the medium estimate as the bitrate); Start
// and the scheduler run the job to its end, and every stream of the output
// decodes. A pass count the encoder does not take is not offered (its check
// names it) and a stored one is written as its note says; no row ends red.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_problems.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "support/decoded_length.h"
#include "support/phone_clips.h"
#include "support/start_support.h"

#include <algorithm>
#include <map>
#include <string>

namespace kestrova::test {
namespace {

struct Source {
    const char* name;
    const char* file;
    bool variable; // 24 then 30 fps, else one constant rate
};

const Source kSources[] = {
    {"Constant", "clip.mp4", false},
    {"Variable", "24 then 30.mkv", true},
};

enum class Rate { Own, Bitrate };

struct Case {
    std::string name;
    QString container;
    QString codec;
    const Source* source;
    qint64 passes; // the row: 0 one pass, 1 two, 2 three
    Rate rate;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Whether Start takes `codec` in `container` (its list may offer a codec
// the container cannot carry, which Start refuses with the reason).
bool carries(const QString& container, const QString& codec)
{
    BatchItem item;
    item.EncodeContainer = container;
    item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item.EncodeVideoStreamsObjects.front()->codec = codec;
    std::vector<ChoiceProblem> problems;
    collectStreamChoiceProblems(item, problems);
    return std::all_of(problems.begin(), problems.end(), [](const ChoiceProblem& p) { return p.mend.has_value(); });
}

// Each codec in every container that carries it, at every pass count, rate
// control and source (the variable-rate source's frames are given to the
// encoder at another rate than its header's).
std::vector<Case> allCases()
{
    struct Row {
        int source;
        qint64 passes;
        Rate rate;
    };
    std::vector<Row> rows;
    for (int source = 0; source < 2; ++source)
        for (qint64 passes = 0; passes < 3; ++passes)
            for (Rate rate : {Rate::Own, Rate::Bitrate})
                rows.push_back({source, passes, rate});
    std::vector<Case> cases;
    const auto add = [&](const QString& container, const QString& codec, const Row& row) {
        const Source& source = kSources[row.source];
        cases.push_back({caseName(container + "_" + codec + "_" + QString::number(row.passes + 1) + "Pass_"
                                  + (row.rate == Rate::Own ? "OwnRate_" : "Bitrate_") + QLatin1String(source.name)),
                         container, codec, &source, row.passes, row.rate});
    };
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        for (const QString& codec : c.video->codecs.toStringList()) {
            // A copy codes nothing to pass over.
            if (codec == QLatin1String("PassThru") || !carries(container, codec))
                continue;
            for (const Row& row : rows)
                add(container, codec, row);
        }
    }
    return cases;
}

class PassMatrix : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // One clip of each source for all the tests of the process.
    static QString sourceFile(const Source& source)
    {
        return clipMadeOnce(QLatin1String(source.file), [&](const QString& file) {
            if (source.variable)
                return makeVariableRateClip(file, {24, 30}, 0.6,
                                            {QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
                                            QStringLiteral("320x240"));
            return makeTestClip(file, 1.0, true,
                                {QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-c:v"),
                                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                 QStringLiteral("-c:a"), QStringLiteral("aac")});
        });
    }

    // A stream of a source, decoded once for the process.
    // The source's stream decoded once per program; a read that failed is
    // tried again by the next row rather than kept as a stream of nothing.
    static std::optional<DecodedStream> sourceStream(const Source& source, const char* selector)
    {
        static std::map<std::string, DecodedStream> decoded;
        const std::string key = std::string(source.name) + selector;
        if (const auto found = decoded.find(key); found != decoded.end())
            return found->second;
        const std::optional<DecodedStream> read = decodedStream(sourceFile(source), QLatin1String(selector));
        if (read)
            decoded[key] = *read;
        return read;
    }
};

TEST_P(PassMatrix, RunsToItsEndAndDecodes)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    m_folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    workingFolders().OutputPath = makeFile(m_folder);
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    ImportFilesToBatch({makeFile(source)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    giveToRules(item);
    setRulesHost(&model);
    item->EncodeContainer = c.container;
    if (const ContainerRules* rules = findVideoContainer(c.container))
        item->EncodeFileExtension = rules->video->extensions.toStringList().first();
    applyContainer(c.container);
    model.pickVideoCodec(c.codec);
    ASSERT_EQ(item->video()->codec, c.codec);
    // The picture formats take no sound.
    if (const ContainerRules* rules = findVideoContainer(c.container); rules && !rules->audio)
        item->EncodeAudioStreamsObjects.clear();

    VideoObject& video = *item->video();
    // GXF plays its PAL pictures at 25 a second whatever they are coded
    // at, and Start refuses another rate: the rate is chosen as its
    // refusal asks, as a user would.
    if (c.container == QLatin1String("GXF") && c.source->variable)
        video.fps = QStringLiteral("25");
    if (c.rate == Rate::Bitrate) {
        video.CRF = -1;
        video.QVideo = -1;
        video.bitratePreset = 0;
        video.bitrateManual = QStringLiteral("1000");
    }
    // As the general settings set the passes.
    if (c.passes >= 1 && video.CRF >= 0) {
        video.CRF = -1;
        video.QVideo = -1;
        if (!(video.bitratePreset >= 1 || video.bitrateManual.toDouble() > 0))
            video.bitratePreset = 4;
    }
    item->general()->EncodeOption_XPassEncoding = c.passes;

    // A pass count not offered: its row greyed with the reason; the stored
    // one is written as the note says.
    qint64 passes = c.passes;
    for (const ChoiceProblem& problem : encoderChoiceProblems(*item))
        if (problem.field && problem.field->is(ChoiceRecord::General, "EncodeOption_XPassEncoding")) {
            EXPECT_FALSE(problem.refused.isEmpty());
            ASSERT_TRUE(problem.mend) << problem.message.toStdString();
            passes = problem.mend->toLongLong();
        }
    if (!startAndWait(item)) {
        const QString said = m_host.messages.join('\n');
        // Debian's ffmpeg has no AVS encoder: Start says so and starts nothing.
        if (said.contains(QStringLiteral("which the ffmpeg in use does not have")))
            GTEST_SKIP() << said.toStdString();
        FAIL() << said.toStdString();
    }
    const QString line = item->plan.encodeLine;
    const QString notes = item->plan.mendNotes.join(QLatin1Char('|'));
    // Every pass before the last is a run of its own, unless the codec
    // written in the stead of one the container does not carry takes
    // fewer passes (OGG's Dirac is written as Theora, in two).
    if (!notes.contains(QStringLiteral("DIRAC")))
        EXPECT_EQ(item->plan.passLines.size(), passes) << line.toStdString() << "\n" << notes.toStdString();
    else
        EXPECT_LE(item->plan.passLines.size(), passes) << notes.toStdString();
    // The passes plan a bitrate, beside no quality.
    if (!item->plan.passLines.isEmpty()) {
        EXPECT_EQ(item->plan.written.quality, -1) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral(" -crf:v "))) << line.toStdString();
    }
    // libx264rgb's statistics go under the job's own prefix, not into the
    // working folder, which every job shares.
    if (c.codec == QLatin1String("H264RGB")) {
        for (const QString& pass : item->plan.passLines + QStringList{line})
            EXPECT_TRUE(pass.contains(QStringLiteral(" -x264opts:v stats=")) || item->plan.passLines.isEmpty())
                << pass.toStdString();
    }
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << (item->plan.passLines + QStringList{line}).join('\n').toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(streamCodecs(output, "video").size(), 1) << line.toStdString();
    // This ffmpeg reads no animated WebP's pictures (ffprobe names its
    // stream, above).
    if (c.codec == QLatin1String("WEBP"))
        return;
    EXPECT_EQ(decodeErrors(output), QString()) << line.toStdString();
    // The sound decoded to its end lasts what the source's does: the passes
    // plan the picture's bits and leave the sound as it is (the frame matrix
    // holds the picture's frames). GXF's muxer pads its sound to whole
    // packets of 32768 samples.
    if (!item->EncodeAudioStreamsObjects.empty() && c.container != QLatin1String("GXF")) {
        const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(sound) << "the sound is missing\n" << line.toStdString();
        const std::optional<DecodedStream> asked = sourceStream(*c.source, "a:0");
        ASSERT_TRUE(asked) << "the source's sound did not decode";
        EXPECT_NEAR(sound->seconds, asked->seconds, 0.1) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PassMatrix, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
