// An output folder that stops answering (a share whose server went away, a
// mount that stalls) as a user meets it: a clip added through Add Files and
// started with Start All, while the look at its output's entry is held, once
// before the start and once as its encode ends. The window's event loop
// keeps turning all the while, the row says which folder does not answer,
// and once the folder answers the job runs to its end through the real
// scheduler and ffmpeg: the output holds every picture and the whole sound
// of its source.

#include "batch_list_fixture.h"

#include "media/import_driver.h"
#include "platform/path_look.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrova::test {
namespace {

// A file system that holds the look at some paths until it is released.
class StallingFolder {
public:
    explicit StallingFolder(std::function<bool(const QString&)> holds) : m_state(std::make_shared<State>())
    {
        m_state->holds = std::move(holds);
        const std::shared_ptr<State> state = m_state;
        const int bound = patientMs(300000);
        platform::setPathLookHookForTesting([state, bound](const QString& path) {
            if (!state->holds(path))
                return;
            std::unique_lock lock(state->mutex);
            if (state->released)
                return;
            ++state->held;
            // Bounded, so that a test that goes wrong still ends.
            state->answered.wait_for(lock, std::chrono::milliseconds(bound), [&] { return state->released; });
        });
    }
    ~StallingFolder()
    {
        release();
        platform::setPathLookHookForTesting(nullptr);
    }
    StallingFolder(const StallingFolder&) = delete;
    StallingFolder& operator=(const StallingFolder&) = delete;

    int held() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }
    void release()
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->answered.notify_all();
    }

private:
    struct State {
        std::function<bool(const QString&)> holds;
        mutable std::mutex mutex;
        std::condition_variable answered;
        bool released = false;
        int held = 0;
    };
    std::shared_ptr<State> m_state;
};

enum class HeldWhen { BeforeTheStart, AsTheEncodeEnds };

struct StallCase {
    const char* name;
    HeldWhen when;
};

class StalledFolderTest : public BatchListFixture, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StalledFolderTest, TheWindowAnswersTheRowSaysSoAndTheJobRunsOnceTheFolderAnswers)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    const QString source = folder.filePath(QStringLiteral("source.mp4"));
    ASSERT_TRUE(makeTestClip(source, 2.0));

    addThroughTheChooser({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);

    // Every path of the output folder but the source: the output's name
    // and its numbered neighbours; as the encode ends, the written output.
    const HeldWhen when = GetParam().when;
    const QString sourceName = QFileInfo(source).fileName();
    const QString outputFolder = folder.path();
    StallingFolder stall([=](const QString& path) {
        const QFileInfo info(path);
        if (info.absolutePath() != outputFolder || info.fileName() == sourceName || path.endsWith(QLatin1Char('/')))
            return false;
        return when == HeldWhen::BeforeTheStart || info.size() > 0;
    });

    // The main thread's own beat: it keeps coming while a look is held.
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
    beat.start(20);

    clickLeftPane(120); // Start All
    ASSERT_TRUE(runUntil([&] { return stall.held() > 0; }, 120000)) << "no look was held";
    const QString notice = QStringLiteral("The folder \"%1\" does not answer.").arg(outputFolder);
    // The row's stage says it, its start queued or its job running (a
    // start's notice leaves the failure of a red row's last run alone).
    const auto told = [&] { return item->StatusText == notice; };
    ASSERT_TRUE(runUntil(told, 60000)) << item->failure.reason().toStdString() << " / "
                                       << item->StatusText.toStdString();
    const int beatsWhenTold = beats;
    ASSERT_TRUE(runUntil([&] { return beats >= beatsWhenTold + 10; }, 60000)) << "the event loop stood still";
    EXPECT_TRUE(told()) << "the row no longer says why the job waits";
    EXPECT_NE(findText(rowTexts(0), notice), nullptr) << "the row does not draw the notice";
    EXPECT_FALSE(item->IsConverted);

    stall.release();
    ASSERT_TRUE(runUntil([&] { return item->IsConverted && jobsEnded(BatchItems); }, 300000))
        << item->failure.reason().toStdString() << "\n"
        << item->EncodeTerminalOutput.toStdString();
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_NE(item->StatusText, notice);

    // The output holds what the source gives, stream by stream.
    ASSERT_TRUE(item->outputFile);
    const QJsonObject written = probe(item->outputFile->path());
    const QJsonObject given = probe(source);
    const QJsonArray writtenStreams = written.value(QStringLiteral("streams")).toArray();
    const QJsonArray givenStreams = given.value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(writtenStreams.size(), givenStreams.size());
    for (qsizetype i = 0; i < givenStreams.size(); ++i) {
        const QJsonObject out = writtenStreams.at(i).toObject();
        const QJsonObject in = givenStreams.at(i).toObject();
        EXPECT_EQ(out.value(QStringLiteral("codec_type")), in.value(QStringLiteral("codec_type")));
        const double outSeconds = out.value(QStringLiteral("duration")).toString().toDouble();
        const double inSeconds = in.value(QStringLiteral("duration")).toString().toDouble();
        EXPECT_NEAR(outSeconds, inSeconds, 0.1) << "stream " << i;
        if (in.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video")) {
            EXPECT_EQ(out.value(QStringLiteral("nb_frames")), in.value(QStringLiteral("nb_frames")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeldLooks, StalledFolderTest,
                         ::testing::Values(StallCase{"BeforeTheStart", HeldWhen::BeforeTheStart},
                                           StallCase{"AsTheEncodeEnds", HeldWhen::AsTheEncodeEnds}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
