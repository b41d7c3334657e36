// A tool's own settings: lent to the item only for a step or a job, and the
// item's own records back on every way out.

#include "batch_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "batch/tool_settings.h"

#include <stdexcept>

namespace kestrova::test {
namespace {

class ToolSettingsTest : public BatchTest {};

TEST_F(ToolSettingsTest, AStepChangesOnlyTheToolsCopyAndTheItemKeepsItsOwnRecords)
{
    const BatchItemPtr item = makeItem(1, 2);
    item->EncodeContainer = QStringLiteral("MP4");
    BatchItems.append(item);
    const auto ownAudio = item->EncodeAudioStreamsObjects;
    const auto ownVideo = item->video();

    ToolSettings tool;
    tool.take(item);
    tool.lend([&](BatchItem& lent) {
        EXPECT_EQ(&lent, item.get());
        EXPECT_TRUE(tool.lending());
        lent.EncodeContainer = QStringLiteral("VOB");
        lent.EncodeAudioStreamsObjects.erase(lent.EncodeAudioStreamsObjects.begin());
        // A lend inside the step works on what the item holds now.
        tool.lend([](BatchItem& inner) { inner.video()->codec = QStringLiteral("MPEG2"); });
    });
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects, ownAudio);
    EXPECT_EQ(item->video(), ownVideo);
    EXPECT_EQ(ownVideo->codec, QString());
    ASSERT_TRUE(tool.settings());
    EXPECT_EQ(tool.settings()->EncodeContainer, QStringLiteral("VOB"));
    EXPECT_EQ(tool.settings()->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(tool.settings()->video()->codec, QStringLiteral("MPEG2"));

    // A step that throws gives the item its own back too.
    EXPECT_THROW(tool.lend([](BatchItem& lent) {
        lent.EncodeContainer = QStringLiteral("AVI");
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
}

TEST_F(ToolSettingsTest, AJobKeepsTheLentSettingsUntilItEndsOrLeavesTheQueue)
{
    const BatchItemPtr item = makeItem();
    item->EncodeContainer = QStringLiteral("MP4");
    item->outputFile = makeFile(QStringLiteral("/out/own.mp4"));
    BatchItems.append(item);

    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued);
        ToolSettings tool;
        tool.take(item);
        tool.settings()->EncodeContainer = QStringLiteral("MOV");
        tool.settings()->outputFile = makeFile(QStringLiteral("/out/merged.mov"));
        // A start that is refused keeps nothing on the item.
        EXPECT_FALSE(tool.lendForJob([](BatchItem&) { return false; }));
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
        EXPECT_FALSE(holdsLentSettings(*item));

        EXPECT_TRUE(tool.lendForJob([&](BatchItem&) {
            item->status = StatusQueued;
            return true;
        }));
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("MOV"));
        EXPECT_EQ(item->outputFile->name(), QStringLiteral("merged.mov"));
        EXPECT_TRUE(holdsLentSettings(*item));
        EXPECT_EQ(tool.settings(), nullptr) << "the copy is the job's now";
        if (queued)
            releaseUnstartedJob(*item);
        else
            returnLentSettings(*item);
        EXPECT_FALSE(holdsLentSettings(*item));
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
        EXPECT_EQ(item->outputFile->name(), QStringLiteral("own.mp4"));
        // Once back, a second return changes nothing.
        returnLentSettings(*item);
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
    }
}

} // namespace
} // namespace kestrova::test
