// The audio codec row that keeps a stream's stored codec.

#include "rules_fixture.h"

#include "batch/batch_list.h"
#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "rules/stream_rules.h"

namespace kestrova::test {
namespace {

using StoredCodecTest = RulesTest;

// The codec stored at the stream index is looked up among the row texts, and its position comes
// back: stream 1 of `item` holds AC3, the third row, so 2. The last argument is returned when
// there is nothing to find.
TEST_F(StoredCodecTest, TheStreamAtTheIndexOrTheDefault)
{
    const QStringList rows = {"PassThru", "AAC", "AC3"};
    BatchItemPtr item = selectNew(1, 2);
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    item->EncodeAudioStreamsObjects[1]->codec = QStringLiteral("AC3");
    const BatchItemPtr silent = makeItem(1, 0);
    BatchItems.append(silent);
    struct Case {
        BatchItemPtr item;
        qint64 stream, expected;
    };
    // The default 7 lies outside the three rows, so it can only be the fallback: index 2 is past
    // the two streams, -1 is before them, `silent` has no audio stream and the last item is null.
    for (const Case& c : {Case{item, 0, 1}, Case{item, 1, 2}, Case{item, 2, 7}, Case{item, -1, 7}, Case{silent, 0, 7},
                          Case{nullptr, 0, 7}}) {
        EXPECT_EQ(FindStoredAudioCodecRow(rows, c.item, c.stream, 7), c.expected)
            << BatchItems.indexOf(c.item) << "/" << c.stream;
    }
    // The first of equal rows; case ignored; whole texts only.
    EXPECT_EQ(FindStoredAudioCodecRow({"PassThru", "AC3", "ac3"}, item, 1, 0), 1);
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("passthru");
    EXPECT_EQ(FindStoredAudioCodecRow(rows, item, 0, 1), 0);
    // The trailing space keeps this from matching AAC in row 1, so the default 2 comes back.
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC ");
    EXPECT_EQ(FindStoredAudioCodecRow(rows, item, 0, 2), 2);
}

// The MP4 audio rows of a stream's stored codec beside each video codec.
TEST_F(StoredCodecTest, MP4RowsKeepTheStoredCodec)
{
    struct Case {
        const char* stored;
        int rows[4]; // MPEG2VIDEO, MPEG4, MJPEG, AV1
    };
    // A row number means nothing without the video codec it was found under: FLAC is row 9 beside
    // MPEG2VIDEO and row 8 beside the other three, while PassThru stays at row 0.
    const Case cases[] = {
        {"MP3", {2, 4, 2, 2}},       {"MP2", {3, 5, 5, 5}},      {"FLAC", {9, 8, 8, 8}},
        {"PCM_S16LE", {6, 1, 1, 1}}, {"PassThru", {0, 0, 0, 0}},
    };
    const char* videos[] = {"MPEG2VIDEO", "MPEG4", "MJPEG", "AV1"};
    BatchItemPtr item = selectNew(1, 1);
    for (const Case& c : cases) {
        item->EncodeAudioStreamsObjects[0]->codec = QLatin1String(c.stored);
        for (int v = 0; v < 4; ++v) {
            // Without this, last() below could read a step left by the previous video codec.
            ruleRecorder().clear();
            ApplyMP4AudioRules(QLatin1String(videos[v]));
            // The stored codec's row has to be the final step on this control, so that no later
            // step of the rules replaces it.
            EXPECT_EQ(
                stepsOn(QStringLiteral("WindowAudioSettings.Convert_AudioCodec")).last(),
                QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row %1 (default 1)").arg(c.rows[v]))
                << c.stored << " under " << videos[v];
        }
    }
}

TEST_F(StoredCodecTest, TheSecondStreamShownGivesItsOwnRow)
{
    BatchItemPtr item = selectNew(1, 2);
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    item->EncodeAudioStreamsObjects[1]->codec = QStringLiteral("AC3");
    // Indexes count from 0, so this is the AC3 stream. Its row 2 differs from the default 1, which
    // shows that the codec was found.
    editingSelection().SelectedAudioStreamIndex = 1;
    ApplyMP4AudioRules(QStringLiteral("H264"));
    EXPECT_TRUE(
        lines().contains(QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row 2 (default 1)")));
}

TEST_F(StoredCodecTest, AnItemWithoutAudioEndsUnchangedWithTheFlagDown)
{
    BatchItemPtr item = selectNew(1, 0);
    // A copy by value, because `item` points at the very object the rules act on.
    const auto before = *item;
    // Raised by hand first, so that finding it down after the loop shows that the calls lowered
    // it.
    LoadingSettings = true;
    for (const char* video : {"MPEG2VIDEO", "MPEG4", "MJPEG", "AV1"})
        ApplyMP4AudioRules(QLatin1String(video));
    EXPECT_FALSE(LoadingSettings);
    EXPECT_TRUE(item->EncodeAudioStreamsObjects.empty());
    EXPECT_EQ(item->EncodeAudioSyncType, before.EncodeAudioSyncType);
}

} // namespace
} // namespace kestrova::test
