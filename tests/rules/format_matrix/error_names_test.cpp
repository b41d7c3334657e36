// Sources named and titled like the error messages the engine looks for,
// encoded as a user does: a container's rules, an audio codec row of the
// audio window at its defaults, the builder's line and a job of the engine
// with real ffmpeg. ffmpeg repeats the paths and values it is given in its
// own messages; none of that may turn a good run into a failure, and real
// failures must stay failures.

#include "rules/format_matrix/matrix_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "engine/fake_engine_host.h"
#include "engine/main_engine.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/records.h"
#include "support/start_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace kestrova::test {
namespace {

// Where the audio window offers a codec: a container, the video codec row
// that offers it and the audio codec row.
struct Offer {
    QString container;
    QString videoCodec;
    int audioRow = 0;
};

// Every audio codec the audio window offers (stream copy aside), each with
// every place that offers it: the container's default video codec first.
std::map<QString, std::vector<Offer>> offeredAudioCodecs()
{
    std::map<QString, std::vector<Offer>> offers;
    for (const ContainerRules& c : videoContainers()) {
        if (!c.audio)
            continue;
        const QString container = ruleText(c.name);
        const QString defaultVideo = ruleText(c.audio->defaultCodec);
        for (const CodecBranch& branch : c.audio->branches) {
            const QString video = ruleText(branch.codec);
            for (const RuleStep& step : branch.steps) {
                if (std::string_view(step.control.name) != "Convert_AudioCodec")
                    continue;
                const QStringList rows = step.rows.toStringList();
                for (int row = 1; row < rows.size(); ++row) {
                    auto& list = offers[rows[row]];
                    const Offer offer{container, video, row};
                    if (video == defaultVideo)
                        list.insert(list.begin(), offer);
                    else
                        list.push_back(offer);
                }
            }
        }
    }
    return offers;
}

// A file name of the message's own words ("/" is the one character a name
// cannot hold).
QString nameFor(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return text + QStringLiteral(" - take 2");
}

class ErrorNames : public MatrixTest {
protected:
    void SetUp() override
    {
        MatrixTest::SetUp();
        prefs().PrefDeleteTargetFile = true;
        prefs().PrefDeleteTargetFileafterError = true;
        setEngineHost(&m_engineHost);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    }
    void TearDown() override
    {
        runEventsUntil([] { return false; }, 20);
        setEngineHost(nullptr);
        MatrixTest::TearDown();
    }

    // A 1 s clip named after `text` and titled with it, in a folder of its
    // own; outputs go to "out" beside it.
    QString makeSource(const QString& text, int serial, double seconds = 1.0)
    {
        const QString folder = m_dir.filePath(QString::number(serial));
        QDir().mkpath(folder + QStringLiteral("/out"));
        const QString source = folder + QLatin1Char('/') + nameFor(text) + QStringLiteral(".mp4");
        if (!makeTestClip(source, seconds, true,
                          {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                           QStringLiteral("-metadata"), QStringLiteral("title=") + text}))
            return QString();
        return source;
    }

    // The item of a source with a container's rules and an audio codec row
    // picked as in the windows, its audio stream titled with `text`.
    BatchItemPtr prepare(const QString& source, const QString& outFolder, const Offer& offer, const QString& text)
    {
        BatchItems.clear();
        BatchItemPtr item = makeItem(source, outFolder);
        if (const ContainerRules* rules = findVideoContainer(offer.container))
            item->EncodeFileExtension = rules->video->extensions.toStringList().first();
        item->EncodeContainer = offer.container;
        BatchItems.append(item);
        giveToRules(item);
        setRulesHost(&model);
        applyContainer(offer.container);
        model.pickVideoCodec(offer.videoCodec);
        model.pickAudioCodec(offer.audioRow);
        setRulesHost(nullptr);
        item->EncodeAudioStreamsObjects[0]->MetadataName = text;
        return item;
    }

    // Start as the Start button does, then the job to its end; false when
    // Start refused the item.
    bool runJob(const BatchItemPtr& item)
    {
        if (!startAndWait(item))
            return false;
        batchScheduler().start(item);
        return runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000);
    }

    // ffmpeg's own verdict on the line, run outside the engine.
    static bool ffmpegSucceeds(const QString& line) { return runLine(line) == 0; }

    FakeEngineHost m_engineHost;
    FakeDesktopServices m_services;
};

const std::map<QString, std::vector<Offer>>& offers()
{
    static const auto all = offeredAudioCodecs();
    return all;
}

std::vector<QString> offeredCodecNames()
{
    std::vector<QString> names;
    for (const auto& [codec, where] : offers())
        names.push_back(codec);
    return names;
}

class ErrorNamesPerCodec : public ErrorNames, public ::testing::WithParamInterface<QString> {};

// Every audio codec the audio window offers, at its defaults, with the
// error texts the engine knows shared out among the codecs (each text once,
// each codec at least once) as the source's name, title and stream title:
// where ffmpeg itself succeeds, the job succeeds and keeps a file that
// decodes. A codec that every offer refuses at the start (PCM in a
// transport stream) has nothing to run.
TEST_P(ErrorNamesPerCodec, NamesLikeErrorsEncode)
{
    SKIP_WITHOUT_FFMPEG();
    const QString& codec = GetParam();
    const std::vector<QString> codecs = offeredCodecNames();
    const QStringList texts = engine::ffmpegErrorTexts();
    ASSERT_GT(texts.size(), 30);
    const size_t position = size_t(std::find(codecs.begin(), codecs.end(), codec) - codecs.begin());
    QStringList mine;
    for (size_t i = position; i < std::max(codecs.size(), size_t(texts.size())); i += codecs.size())
        mine << texts[int(i % size_t(texts.size()))];
    bool refusedEverywhere = true;
    for (int n = 0; n < mine.size(); ++n) {
        const QString& text = mine[n];
        SCOPED_TRACE(text.toStdString());
        const QString source = makeSource(text, n);
        ASSERT_FALSE(source.isEmpty());
        const QString outFolder = QFileInfo(source).absolutePath() + QStringLiteral("/out");
        bool ran = false;
        for (const Offer& offer : offers().at(codec)) {
            const BatchItemPtr item = prepare(source, outFolder, offer, text);
            try {
                BuildFFmpegCommandLine(item);
            } catch (const std::exception&) {
                continue; // refused before the start: not this row
            }
            refusedEverywhere = false;
            if (!ffmpegSucceeds(item->plan.encodeLine))
                continue;
            m_engineHost.errorLogs.clear();
            ASSERT_TRUE(runJob(item)) << offer.container.toStdString();
            const QString output = item->outputFile->path();
            EXPECT_TRUE(item->IsConverted)
                << offer.container.toStdString() << "\n"
                << item->plan.encodeLine.toStdString() << "\n"
                << (m_engineHost.errorLogs.empty() ? QString() : m_engineHost.errorLogs.front())
                       .right(3000)
                       .toStdString();
            EXPECT_TRUE(m_engineHost.errorLogs.empty());
            ASSERT_TRUE(QFileInfo::exists(output)) << output.toStdString();
            QString decode;
            EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-f", "null", "-"}, &decode), 0);
            EXPECT_TRUE(decode.trimmed().isEmpty()) << decode.toStdString();
            EXPECT_FALSE(streamCodecs(output, "audio").isEmpty()) << output.toStdString();
            ran = true;
            break;
        }
        if (refusedEverywhere) {
            GTEST_SKIP() << "every offer of " << codec.toStdString() << " is refused at the start";
        }
        EXPECT_TRUE(ran) << "no row of " << codec.toStdString() << " runs with ffmpeg at its defaults";
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, ErrorNamesPerCodec, ::testing::ValuesIn(offeredCodecNames()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             for (QChar& ch : name)
                                 if (!ch.isLetterOrNumber())
                                     ch = QLatin1Char('_');
                             return name.toStdString();
                         });

// The same names with runs that really fail: an encoder this ffmpeg lacks,
// a killed ffmpeg and a full disk end as failures with their reason.
TEST_F(ErrorNames, RealFailuresWithNamesLikeErrorsStayFailures)
{
    SKIP_WITHOUT_FFMPEG();
    const Offer mkv{QStringLiteral("MKV"), QStringLiteral("H264"), 1};

    // An encoder that this ffmpeg does not have, stored by an older preset.
    {
        const QString source = makeSource(QStringLiteral("Unknown encoder"), 100);
        ASSERT_FALSE(source.isEmpty());
        const BatchItemPtr item =
            prepare(source, QFileInfo(source).absolutePath() + "/out", mkv, QStringLiteral("Unknown encoder"));
        item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("NOSUCHENC");
        m_engineHost.errorLogs.clear();
        ASSERT_TRUE(runJob(item));
        EXPECT_FALSE(item->IsConverted);
        ASSERT_EQ(m_engineHost.errorLogs.size(), 1u);
        EXPECT_TRUE(m_engineHost.errorLogs[0].contains(QStringLiteral("Unknown encoder 'nosuchenc'")));
    }

    // ffmpeg killed outright while it works.
    {
        const QString source = makeSource(QStringLiteral("Conversion failed"), 101, 30.0);
        ASSERT_FALSE(source.isEmpty());
        const BatchItemPtr item =
            prepare(source, QFileInfo(source).absolutePath() + "/out", mkv, QStringLiteral("Conversion failed"));
        item->PlayTime = QStringLiteral("00:00:30.00");
        m_engineHost.errorLogs.clear();
        ASSERT_TRUE(startAndWait(item));
        batchScheduler().start(item);
        std::vector<ProcessInfo> children;
        ASSERT_TRUE(runEventsUntil(
            [&] {
                children = ffmpegChildrenOf(QCoreApplication::applicationPid());
                return !children.empty();
            },
            30000));
        ASSERT_EQ(::kill(pid_t(children[0].pid), SIGKILL), 0);
        ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 30000));
        EXPECT_FALSE(item->IsConverted);
        ASSERT_EQ(m_engineHost.errorLogs.size(), 1u);
        EXPECT_TRUE(m_engineHost.errorLogs[0].contains(QStringLiteral("ffmpeg ended abnormally.")));
    }
}

// A full disk: a small file system of its own as the output folder (root
// only: mounting needs it).
TEST_F(ErrorNames, AFullDiskWithANameLikeAnErrorStaysAFailure)
{
    SKIP_WITHOUT_FFMPEG();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const QString source = makeSource(QStringLiteral("No space left on device"), 200, 3.0);
    ASSERT_FALSE(source.isEmpty());
    const QString full = QFileInfo(source).absolutePath() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(full));
    if (::mount("tmpfs", full.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs could be mounted";
    }
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{full.toLocal8Bit()};
    // 16-bit PCM: 3 s of 48 kHz audio alone fill more than the 64 KiB.
    const BatchItemPtr item = prepare(source, full, Offer{QStringLiteral("MKV"), QStringLiteral("H264"), 4},
                                      QStringLiteral("No space left on device"));
    ASSERT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("PCM_S16LE"));
    item->PlayTime = QStringLiteral("00:00:03.00");
    m_engineHost.errorLogs.clear();
    ASSERT_TRUE(runJob(item));
    EXPECT_FALSE(item->IsConverted) << item->plan.encodeLine.toStdString() << "\n"
                                    << item->EncodeTerminalOutput.right(3000).toStdString();
    ASSERT_EQ(m_engineHost.errorLogs.size(), 1u);
    EXPECT_TRUE(m_engineHost.errorLogs[0].contains(QStringLiteral("No space left on device")))
        << m_engineHost.errorLogs[0].right(1500).toStdString();
}

} // namespace
} // namespace kestrova::test
