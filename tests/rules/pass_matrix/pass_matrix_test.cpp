// Two and three passes for every video codec the containers offer, each in
// the first container that offers it at the defaults its rules give: an MP4
// and an MKV source imported as Add Files does, the passes set as the
// general settings set them (the rate factor off, the medium estimate as the
// bitrate), the frame rate at "Original" and at a rate of its own; Start
// and the scheduler run the job to its end, and the output decodes. A pass
// count the encoder does not take is not offered: its check names it.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"

#include <set>

namespace kestrova::test {
namespace {

struct Source {
    const char* name;
    const char* file;
    QStringList codecs; // how ffmpeg writes it
};

const Source kSources[] = {
    {"Mp4",
     "clip.mp4",
     {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
      QStringLiteral("-c:a"), QStringLiteral("aac")}},
    {"Mkv",
     "clip.mkv",
     {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
};

struct Case {
    std::string name;
    QString container;
    QString codec;
    const Source* source;
    qint64 passes; // the row: 1 two passes, 2 three
    QString fps;   // "Original" or a rate
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    std::set<QString> seen;
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        for (const QString& codec : c.video->codecs.toStringList()) {
            // A copy codes nothing to pass over.
            if (codec == QLatin1String("PassThru") || !seen.insert(codec).second)
                continue;
            for (const Source& source : kSources)
                for (const qint64 passes : {1, 2})
                    for (const QString& fps : {QStringLiteral("Original"), QStringLiteral("30")})
                        cases.push_back({caseName(container + "_" + codec + "_" + QString::number(passes + 1) + "Pass_"
                                                  + QLatin1String(source.name) + "_Fps" + fps),
                                         container, codec, &source, passes, fps});
        }
    }
    return cases;
}

// The rows that ffmpeg does not run, with its text. AMV's rate control gives
// up on the third pass at 30 fps at the medium estimate (which the second
// pass and 25 fps reach), and ffmpeg 5.1 then ends on a heap fault.
const char* knownFailure(const Case& c)
{
    if (c.codec == QLatin1String("AMV") && c.passes == 2 && c.fps == QLatin1String("30"))
        return "bitrate too low for this video with these parameters";
    return nullptr;
}

class PassMatrix : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // One clip of each source for all the tests of the process.
    static QString sourceFile(const Source& source)
    {
        return clipMadeOnce(QLatin1String(source.file), [&](const QString& file) {
            return makeTestClip(file, 1.0, true,
                                QStringList{QStringLiteral("-s"), QStringLiteral("320x240")} + source.codecs);
        });
    }
};

TEST_P(PassMatrix, RunsToItsEndAndDecodes)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    if (c.codec == QLatin1String("THEORA") || c.codec == QLatin1String("VORBIS")) {
        ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    }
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

    // As the general settings set the passes.
    item->general()->EncodeOption_XPassEncoding = c.passes;
    VideoObject& video = *item->video();
    if (video.CRF >= 0) {
        video.CRF = -1;
        video.QVideo = -1;
        if (!(video.bitratePreset >= 1 || video.bitrateManual.toDouble() > 0))
            video.bitratePreset = 4;
    }
    video.fps = c.fps;

    for (const ChoiceProblem& problem : encoderChoiceProblems(*item)) {
        if (problem.field && problem.field->is(ChoiceRecord::General, "EncodeOption_XPassEncoding")) {
            // Not offered for this encoder: the check says why.
            EXPECT_FALSE(problem.refused.isEmpty());
            GTEST_SKIP() << problem.refused.toStdString();
        }
    }
    if (!StartItemEncoding(item)) {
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
    if (!notes.contains(QStringLiteral("passes")))
        EXPECT_EQ(item->plan.passLines.size(), c.passes) << line.toStdString();
    else
        EXPECT_LT(item->plan.passLines.size(), c.passes) << notes.toStdString();
    // libx264rgb's statistics go under the job's own prefix, not into the
    // working folder, which every job shares.
    if (c.codec == QLatin1String("H264RGB")) {
        for (const QString& pass : item->plan.passLines + QStringList{line})
            EXPECT_TRUE(pass.contains(QStringLiteral(" -x264opts:v stats="))) << pass.toStdString();
    }
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << line.toStdString();
    if (const char* known = knownFailure(c)) {
        EXPECT_FALSE(item->IsConverted) << line.toStdString();
        EXPECT_TRUE(item->EncodeTerminalOutput.contains(QLatin1String(known)))
            << item->EncodeTerminalOutput.right(1500).toStdString();
        return;
    }
    ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(streamCodecs(output, "video").size(), 1) << line.toStdString();
    // This ffmpeg reads no animated WebP's pictures (ffprobe names its
    // stream, above).
    if (c.codec == QLatin1String("WEBP"))
        return;
    QString errors;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-f", "null", "-"}, &errors), 0);
    EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, PassMatrix, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
