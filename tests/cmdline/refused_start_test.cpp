// A start the builder refuses (a row the table knows this ffmpeg cannot
// write) leaves nothing behind: no empty file under the output's name and
// no name held, so the next start of the same item, once mended, writes
// under the plain name and not under a numbered one.

#include "filter_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/encode_starter.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "support/sound_layout_media.h"
#include "support/start_support.h"

#include <QDir>

#include <functional>

namespace kestrova::test {
namespace {

struct RefusedRow {
    const char* name;
    const char* sourceName;
    std::function<bool(const QString& path)> makeSource;
    // The refused row set on the item, then the row that mends it.
    std::function<void(BatchItem&)> refused;
    std::function<void(BatchItem&)> mended;
    const char* plainOutput; // the output's name once mended
    const char* reason;      // a part of the refusal's words
};

void PrintTo(const RefusedRow& row, std::ostream* os)
{
    *os << row.name;
}

// A surround WAV's item: its probe line and channels as the window reads
// them, into MPEG TS.
void asSixPointOneWav(BatchItem& item)
{
    item.VideoStreams.clear();
    item.VideoCodec.clear();
    item.AudioStreams = QStringLiteral("Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, 6.1, s16, "
                                       "5376 kb/s\r\n");
    item.AudioCodec = QStringLiteral("PCM_S16LE");
    item.AudioChannels = QStringLiteral("6.1");
    item.EncodeContainer = QStringLiteral("MPEG TS");
    item.EncodeFileExtension = QStringLiteral(".ts");
}

const RefusedRow kRows[] = {
    {"AviUnderMtv", "clip.mp4", [](const QString& path) { return makeFilterClip(path); },
     [](BatchItem& item) {
         item.EncodeContainer = QStringLiteral("AVI");
         item.EncodeFileExtension = QStringLiteral(".mtv");
         item.video()->codec = QStringLiteral("MPEG4");
     },
     [](BatchItem& item) { item.EncodeFileExtension = QStringLiteral(".avi"); }, "clip.avi",
     "ffmpeg has no writer for .mtv files"},
    {"OpusSixPointOneIntoTs", "surround.wav",
     [](const QString& path) { return makeSurroundSound(path, QStringLiteral("6.1"), 1.0); },
     [](BatchItem& item) {
         asSixPointOneWav(item);
         item.EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("OPUS");
     },
     [](BatchItem& item) { item.EncodeAudioStreamsObjects.at(0)->codec = QStringLiteral("AC3"); }, "surround.ts",
     "OPUS"},
};

class RefusedStart : public ::testing::TestWithParam<RefusedRow> {
protected:
    void SetUp() override
    {
        resetProgramState();
        setCmdlineHost(&m_host);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    }
    void TearDown() override
    {
        runEventsUntil([] { return false; }, 20);
        setCmdlineHost(nullptr);
        resetProgramState();
    }

    QString outFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    QStringList outputs() const { return QDir(outFolder()).entryList(QDir::Files | QDir::Hidden); }

    FakeCmdlineHost m_host;
    FakeDesktopServices m_services;
    QTemporaryDir m_dir;
};

TEST_P(RefusedStart, LeavesNoFileAndNoNameHeld)
{
    SKIP_WITHOUT_FFMPEG();
    const RefusedRow& row = GetParam();
    const QString source = m_dir.filePath(QLatin1String(row.sourceName));
    ASSERT_TRUE(row.makeSource(source));
    const BatchItemPtr item = makeItem(source, outFolder());
    BatchItems.append(item);
    row.refused(*item);

    EXPECT_FALSE(startAndWait(item));
    ASSERT_FALSE(m_host.messages.isEmpty());
    EXPECT_TRUE(m_host.messages.back().contains(QLatin1String(row.reason))) << m_host.messages.back().toStdString();
    // Names are given back beside the window: waited for, then looked at.
    runEventsUntil([&] { return nothingLeftForTheNextStart() && outputs().isEmpty(); });
    EXPECT_TRUE(nothingLeftForTheNextStart());
    EXPECT_EQ(outputs(), QStringList());

    row.mended(*item);
    m_host.messages.clear();
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(item->outputFile);
    EXPECT_EQ(QFileInfo(item->outputFile->path()).fileName(), QString::fromLatin1(row.plainOutput));
    releaseOutputReservations(*item);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedStart, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RefusedRow>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
