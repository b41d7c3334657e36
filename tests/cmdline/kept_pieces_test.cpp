// The pieces of a command line belong to one build, shared by its part
// builders. Nothing of one item may reach another item's line: two
// different items built one after the other, in both orders, each get the
// line they get when built alone.

#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/command_line_builder.h"
#include "records/filter_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

struct KeptPiecesCase {
    const char* name;
    std::function<void(BatchItem&)> setUp;
};

// Each case sets one of the pieces that used to be kept from build to
// build, or reads one.
const KeptPiecesCase kCases[] = {
    {"resized to 1280x720, 16:9, a quality rate, padded to 16:9",
     [](BatchItem& i) {
         VideoObject& v = *i.video();
         v.resolution = QStringLiteral("1280x720");
         v.resolutionX = QStringLiteral("1280");
         v.resolutionY = QStringLiteral("720");
         v.aspectratio = 10; // "16:9"
         auto pad = std::make_shared<FilterObject>();
         pad->filterKind = QStringLiteral("Video");
         pad->filterType = QStringLiteral("Padding");
         pad->PadAutoto196 = true;
         i.EncodeFilterObjects.push_back(pad);
     }},
    {"video copied, quantiser values of its own",
     [](BatchItem& i) {
         i.video()->codec = QStringLiteral("PassThru");
         i.advanced()->EncodeOption_QDiff = 4;
         i.advanced()->EncodeOption_Qcompress = 0.7;
     }},
    {"a picture subtitle burned with its scaler, the size left as it is",
     [](BatchItem& i) {
         i.EncodeContainer = QStringLiteral("MKV");
         i.EncodeFileExtension = QStringLiteral(".mkv");
         i.video()->resolution = QStringLiteral("Ignore");
         i.SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: dvd_subtitle\r\n");
         auto hard = std::make_shared<SubtitleObject>();
         hard->Type = QStringLiteral("hard");
         hard->StreamHardBurnStreamID = 0;
         hard->HardburningScaler = true;
         i.EncodeSubtitleObjects.push_back(hard);
     }},
    {"no video stream", [](BatchItem& i) { i.EncodeVideoStreamsObjects.clear(); }},
};

class KeptPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { resetProgramState(); }

    // The lines of the case's item, built after whatever was built before.
    QStringList build(const KeptPiecesCase& c)
    {
        BatchItems.clear();
        BatchItemPtr item = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
        c.setUp(*item);
        addItem(item);
        EXPECT_TRUE(BuildFFmpegCommandLine(item, QString())) << c.name;
        // The next build may take the same name: its reservation is given
        // back beside the calling thread first.
        releaseOutputReservations(*item);
        EXPECT_TRUE(runEventsUntil(nothingLeftForTheNextStart));
        return {item->plan.encodeLine, item->plan.passLines.value(0), item->plan.passLines.value(1)};
    }

    // The lines of the case's item built in a fresh program.
    QStringList alone(const KeptPiecesCase& c)
    {
        resetProgramState();
        return build(c);
    }

    QTemporaryDir m_dir;
};

TEST_F(KeptPieces, TwoItemsInARowGetTheLinesTheyGetAlone)
{
    for (const KeptPiecesCase& first : kCases) {
        for (const KeptPiecesCase& second : kCases) {
            if (&first == &second)
                continue;
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            const QStringList expected = alone(second);
            alone(first);
            EXPECT_EQ(build(second), expected);
        }
    }
}

} // namespace
} // namespace kestrova::test
