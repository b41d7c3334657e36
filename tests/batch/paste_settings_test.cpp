/*
 * Checks what a paste carries from one batch item to another and what it leaves on the target.
 * Most tests build items with makeItem, append them to the global BatchItems list and paste by row
 * index, source first and target second; one hands two items straight to pasteItemSettings.
 * Records are then compared by pointer as well as by value, because pasted records must be new
 * objects while the target's own survivors must stay the very same ones. Since rows are addressed
 * by index, the list has to be empty when a test begins to fill it.
 */
#include "batch/paste_settings.h"

#include "batch/batch_list.h"
#include "batch_fixture.h"
#include "records/chapters_record.h"
#include "records/metadata_record.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

class PasteSettings : public BatchTest {};

} // namespace

TEST_F(PasteSettings, RecordCountsFollowTheRules)
{
    struct Case {
        int srcAudio, dstAudio, wantAudio;
        int srcFilters, dstFilters, wantFilters;
        int srcSubs, dstSubs, wantSubs;
    };
    // Audio ends at the source's count, while filters and subtitles end at the larger of the two
    // counts. In the first row audio goes from 3 to 1, and filters stay at 5 because max(2, 5) is
    // 5; in the second a source without audio leaves the target none.
    const Case cases[] = {
        {1, 3, 1, 2, 5, 5, 2, 5, 5},
        {0, 2, 0, 0, 3, 3, 0, 1, 1},
        {3, 1, 3, 4, 1, 4, 3, 0, 3},
        {2, 2, 2, 2, 2, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "audio " << c.srcAudio << "->" << c.dstAudio << " filters " << c.srcFilters
                                        << "->" << c.dstFilters);
        // Rows 0 and 1 must be this case's pair; without the reset the second case would paste
        // between the first case's items and then check an untouched dst.
        initialiseModuleState();
        auto src = makeItem(1, c.srcAudio, c.srcFilters, c.srcSubs);
        auto dst = makeItem(1, c.dstAudio, c.dstFilters, c.dstSubs);
        BatchItems.append(src);
        BatchItems.append(dst);
        // Copies of the vectors hold the old record pointers, so survivors can be checked by
        // identity after the paste has changed the target's lists.
        const auto dstFiltersBefore = dst->EncodeFilterObjects;
        const auto dstSubsBefore = dst->EncodeSubtitleObjects;

        PasteBatchItemSettings(0, 1);

        // Fatal on a mismatch, since the loop below indexes up to wantAudio and would read past
        // the end of a shorter list.
        ASSERT_EQ(int(dst->EncodeAudioStreamsObjects.size()), c.wantAudio);
        for (int i = 0; i < c.wantAudio; ++i) {
            EXPECT_NE(dst->EncodeAudioStreamsObjects[i], src->EncodeAudioStreamsObjects[i]);
            EXPECT_EQ(dst->EncodeAudioStreamsObjects[i]->streamID, src->EncodeAudioStreamsObjects[i]->streamID);
        }
        ASSERT_EQ(int(dst->EncodeFilterObjects.size()), c.wantFilters);
        for (int i = 0; i < c.wantFilters; ++i) {
            // With 2 source and 5 target filters, indexes 0 and 1 must be new copies and 2 to 4
            // the objects from before the paste.
            if (i < c.srcFilters) {
                EXPECT_NE(dst->EncodeFilterObjects[i], src->EncodeFilterObjects[i]);
                EXPECT_EQ(dst->EncodeFilterObjects[i]->Atempo, src->EncodeFilterObjects[i]->Atempo);
            } else {
                // the target's own further records stay, as the same objects
                EXPECT_EQ(dst->EncodeFilterObjects[i], dstFiltersBefore[i]);
            }
        }
        ASSERT_EQ(int(dst->EncodeSubtitleObjects.size()), c.wantSubs);
        // Starts at the source's count, so just the target's left-over subtitles are compared:
        // indexes 2 to 4 for 2 onto 5, and no pass at all for 3 onto 0.
        for (int i = c.srcSubs; i < c.wantSubs; ++i)
            EXPECT_EQ(dst->EncodeSubtitleObjects[i], dstSubsBefore[i]);
    }
}

TEST_F(PasteSettings, TargetKeepsItsOwnFileFactsAndJob)
{
    auto src = makeItem();
    auto dst = makeItem();
    src->EncodeContainer = QStringLiteral("MKV");
    src->EncodeFileExtension = QStringLiteral("mkv");
    src->EncodePresetLoadMethode = 1;
    src->EncodeTrimming = true;
    src->EncodeTrimmingStart = QStringLiteral("00:00:05");
    src->checkCropDetectSize = true;
    src->EncodeAudioNormalisationTreshold = 4;
    src->general()->EncodeOption_XPassEncoding = 2;
    src->advanced()->EncodeOption_GOPSize = QStringLiteral("48");
    src->video()->codec = QStringLiteral("H265");
    src->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    src->metadata()->Title = QStringLiteral("Holiday");
    src->sourcePath = makeFile(QStringLiteral("/src/a.mov"));
    // Differs from the target's 16, so a crop value that travelled would show in the check below.
    src->VideoCropTop = 8;

    dst->sourcePath = makeFile(QStringLiteral("/src/b.mov"));
    dst->destinationPath = makeFile(QStringLiteral("/out"));
    dst->Prefix = QStringLiteral("pre_");
    dst->PlayTime = QStringLiteral("00:01:00.00");
    dst->VideoCropTop = 16;
    // The threshold belongs to the target, although the checkCropDetectSize flag beside it
    // travels.
    dst->checkCropThreshold = 20;
    // A queued target can be pasted onto; the paste must neither take it out of the queue nor
    // clear its encodeLine.
    dst->status = StatusQueued;
    dst->plan.encodeLine = QStringLiteral("-i in out");
    dst->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    // Kept as a pointer, because the check at the end asks for the same chapters object and not
    // for an equal one.
    const auto chapters = dst->EncodeChaptersObjects[0];
    const auto ownSource = dst->sourcePath;

    BatchItems.append(src);
    BatchItems.append(dst);
    PasteBatchItemSettings(0, 1);

    EXPECT_EQ(dst->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(dst->EncodeFileExtension, QStringLiteral("mkv"));
    EXPECT_EQ(dst->EncodePresetLoadMethode, 1);
    EXPECT_TRUE(dst->EncodeTrimming);
    EXPECT_EQ(dst->EncodeTrimmingStart, QStringLiteral("00:00:05"));
    EXPECT_TRUE(dst->checkCropDetectSize);
    EXPECT_EQ(dst->EncodeAudioNormalisationTreshold, 4);
    EXPECT_EQ(dst->general()->EncodeOption_XPassEncoding, 2);
    // Equal values in a different object: with a shared record, a later edit of one item would
    // change the other.
    EXPECT_NE(dst->general(), src->general());
    EXPECT_EQ(dst->advanced()->EncodeOption_GOPSize, QStringLiteral("48"));
    EXPECT_NE(dst->advanced(), src->advanced());
    EXPECT_EQ(dst->video()->codec, QStringLiteral("H265"));
    // This test gave dst no metadata record, so the paste has to supply one; the check is fatal
    // because the next line dereferences it.
    ASSERT_NE(dst->metadata(), nullptr);
    EXPECT_EQ(dst->metadata()->Title, QStringLiteral("Holiday"));
    EXPECT_NE(dst->metadata(), src->metadata());

    EXPECT_EQ(dst->sourcePath, ownSource);
    EXPECT_EQ(dst->destinationPath->path(), QStringLiteral("/out"));
    EXPECT_EQ(dst->Prefix, QStringLiteral("pre_"));
    EXPECT_EQ(dst->PlayTime, QStringLiteral("00:01:00.00"));
    EXPECT_EQ(dst->VideoCropTop, 16);
    EXPECT_EQ(dst->checkCropThreshold, 20);
    EXPECT_EQ(dst->status, StatusQueued);
    EXPECT_EQ(dst->plan.encodeLine, QStringLiteral("-i in out"));
    // The source was given no chapters, yet the target's list is not emptied. Metadata differs
    // here: it follows the source even when the source has none.
    ASSERT_EQ(dst->EncodeChaptersObjects.size(), 1u);
    EXPECT_EQ(dst->EncodeChaptersObjects[0], chapters);

    // Independent afterwards.
    dst->video()->codec = QStringLiteral("VP9");
    dst->metadata()->Title = QStringLiteral("Other");
    EXPECT_EQ(src->video()->codec, QStringLiteral("H265"));
    EXPECT_EQ(src->metadata()->Title, QStringLiteral("Holiday"));
}

TEST_F(PasteSettings, VideoAndMetadataPresence)
{
    // Source that carries no video (an audio output): the target carries
    // none either.
    auto noVideo = makeItem(0);
    auto withVideo = makeItem(1);
    withVideo->video()->codec = QStringLiteral("H264");
    BatchItems.append(noVideo);
    BatchItems.append(withVideo);
    // Row 0 has no video and row 1 has a record, so the paste must remove that record and not
    // merely skip the copying.
    PasteBatchItemSettings(0, 1);
    EXPECT_TRUE(withVideo->EncodeVideoStreamsObjects.empty());
    // Target without video gets none.
    withVideo->EncodeVideoStreamsObjects = {std::make_shared<VideoObject>()};
    // The roles are swapped: row 1 is now the source and row 0 the target. This test sets no
    // VideoStreams text on noVideo; in the next test, items without a video record do get one when
    // their text names a video stream.
    PasteBatchItemSettings(1, 0);
    EXPECT_TRUE(noVideo->EncodeVideoStreamsObjects.empty());

    // Metadata follows the source: none there removes the target's one.
    withVideo->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    PasteBatchItemSettings(0, 1);
    EXPECT_TRUE(withVideo->EncodeMetadataObjects.empty());
}

// A video's MP4 settings pasted onto items an audio-only choice left
// without video records: the ones whose sources have video get the video,
// on their own stream, and every target gets the audio on its own audio
// streams; nothing of the source's own files travels.
TEST_F(PasteSettings, TheTargetCarriesWhatTheSourceCarriesOnItsOwnStreams)
{
    auto mp4 = makeItem(1, 2, 0, 2);
    mp4->VideoStreams = QStringLiteral("  Stream #0:0: Video: h264\r\n");
    mp4->AudioStreams = QStringLiteral("  Stream #0:1: Audio: aac\r\n  Stream #0:2: Audio: ac3\r\n");
    mp4->EncodeContainer = QStringLiteral("MP4");
    mp4->video()->codec = QStringLiteral("H264");
    mp4->video()->streamID = QStringLiteral("0:0");
    for (const auto& audio : mp4->EncodeAudioStreamsObjects)
        audio->codec = QStringLiteral("AAC");
    // Added after the codec loop as a third audio record, tied to a file and not to a stream. It
    // must reach no target, so a target with two audio streams ends with two records, not three.
    auto external = std::make_shared<AudioObject>();
    external->ExternalFile = makeFile(QStringLiteral("/media/commentary.wav"));
    mp4->EncodeAudioStreamsObjects.push_back(external);
    mp4->EncodeSubtitleObjects[1]->Type = QStringLiteral("Soft");
    // Turns the second subtitle into one read from a file, which leaves the first as the one that
    // may travel.
    mp4->EncodeSubtitleObjects[1]->SoftUseExternalFile = true;
    mp4->EncodeSubtitleObjects[1]->ExternalSoftSubtitleFile = makeFile(QStringLiteral("/media/a.srt"));
    BatchItems.append(mp4);

    struct Case {
        const char* name;
        const char* video; // the target's probed video streams
        const char* audio; // its probed audio streams
        bool wantVideo;
        // Zero-based positions among the audio streams, not the numbers in the probe text: with
        // video at #0:0, streams #0:1 and #0:2 are 0 and 1.
        std::vector<qint64> wantAudioStreams;
    };
    const Case cases[] = {
        {"a video with one sound track", "  Stream #0:0: Video: h264\r\n", "  Stream #0:1: Audio: ac3\r\n", true, {0}},
        {"a video with two",
         "  Stream #0:0: Video: h264\r\n",
         "  Stream #0:1: Audio: ac3\r\n  Stream #0:2: Audio: ac3\r\n",
         true,
         {0, 1}},
        {"a sound file", "", "  Stream #0:0: Audio: pcm_s16le\r\n", false, {0}},
        {"a silent video", "  Stream #0:0: Video: h264\r\n", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts without a video record and with at most one audio record, so in the
        // case with two tracks the record for stream 1 has to come from the paste.
        auto target = makeItem(0, QLatin1String(c.audio).isEmpty() ? 0 : 1); // an audio-only choice
        target->VideoStreams = QLatin1String(c.video);
        target->AudioStreams = QLatin1String(c.audio);
        BatchItems.append(target);
        pasteItemSettings(*mp4, *target);
        EXPECT_EQ(target->EncodeContainer, QStringLiteral("MP4"));
        // Compares presence, not a count, and is fatal so that video() below is not dereferenced
        // on a target that lacks a record.
        ASSERT_EQ(!target->EncodeVideoStreamsObjects.empty(), c.wantVideo);
        if (c.wantVideo) {
            EXPECT_EQ(target->video()->codec, QStringLiteral("H264"));
            EXPECT_NE(target->video(), mp4->video());
        }
        std::vector<qint64> streams;
        for (const auto& audio : target->EncodeAudioStreamsObjects) {
            EXPECT_EQ(audio->codec, QStringLiteral("AAC"));
            EXPECT_FALSE(audio->ExternalFile);
            streams.push_back(audio->streamID);
        }
        // Comparing the whole vector checks count, order and stream numbers at once; the silent
        // video must give an empty one.
        EXPECT_EQ(streams, c.wantAudioStreams);
        // The source's stream subtitle travels, its subtitle file does not.
        ASSERT_EQ(target->EncodeSubtitleObjects.size(), 1u);
        EXPECT_FALSE(target->EncodeSubtitleObjects[0]->ExternalSoftSubtitleFile);
    }
}

TEST_F(PasteSettings, SameIndexGivesEqualNewRecords)
{
    auto item = makeItem(1, 2, 2, 1);
    item->video()->CRF = 23;
    BatchItems.append(item);
    const auto video = item->video();
    const auto audio = item->EncodeAudioStreamsObjects;
    // Source and target are the same item, so emptying the target's lists before reading the
    // source would lose the records. The pointers saved above show that the records were replaced,
    // while counts and values stay.
    PasteBatchItemSettings(0, 0);
    EXPECT_NE(item->video(), video);
    EXPECT_EQ(item->video()->CRF, 23);
    ASSERT_EQ(item->EncodeAudioStreamsObjects.size(), 2u);
    EXPECT_NE(item->EncodeAudioStreamsObjects[1], audio[1]);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[1]->streamID, 1);
    EXPECT_EQ(item->EncodeFilterObjects.size(), 2u);
}

TEST_F(PasteSettings, OutOfRangeIndexChangesNothing)
{
    auto item = makeItem();
    item->EncodeContainer = QStringLiteral("MP4");
    BatchItems.append(item);
    // With one row in the list, index 1 is already past the end. The three calls cover a bad
    // target, a negative source and a source beyond the end.
    EXPECT_THROW(PasteBatchItemSettings(0, 1), OutOfBoundsException);
    EXPECT_THROW(PasteBatchItemSettings(-1, 0), OutOfBoundsException);
    EXPECT_THROW(PasteBatchItemSettings(5, 0), OutOfBoundsException);
    // The item was the valid side of each failed call, so its unchanged values show that nothing
    // was written before the exception.
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
    EXPECT_EQ(item->EncodeAudioStreamsObjects.size(), 1u);
}

TEST_F(PasteSettings, PassThruVideoNeverKeepsVideoFilters)
{
    // Source copies its video unchanged and has one audio filter; the target
    // has three filters, two of them video filters beyond the source's count.
    auto src = makeItem(1, 1, 1);
    src->video()->codec = QStringLiteral("Passthru");
    auto dst = makeItem(1, 1, 0);
    for (const char* kind : {"Video", "Audio", "video"}) {
        auto f = std::make_shared<FilterObject>();
        f->filterKind = QString::fromLatin1(kind);
        // The audio filter gets the type Scale as well, so it can survive by its filterKind alone;
        // the lower-case "video" checks that case does not matter.
        f->filterType = QStringLiteral("Scale");
        dst->EncodeFilterObjects.push_back(f);
    }
    const auto keptAudio = dst->EncodeFilterObjects[1];
    BatchItems.append(src);
    BatchItems.append(dst);
    PasteBatchItemSettings(0, 1);
    EXPECT_EQ(dst->video()->codec, QStringLiteral("Passthru"));
    // The source's one filter takes index 0 in place of "Video". Of the target's filters at 1 and
    // 2, the "video" one goes, which leaves the copied audio filter and keptAudio, still at index
    // 1.
    ASSERT_EQ(dst->EncodeFilterObjects.size(), 2u);
    EXPECT_EQ(dst->EncodeFilterObjects[0]->filterKind, QStringLiteral("Audio"));
    EXPECT_EQ(dst->EncodeFilterObjects[1], keptAudio);

    // An encoded video keeps its filters.
    auto encoded = makeItem();
    encoded->video()->codec = QStringLiteral("H264");
    auto vf = std::make_shared<FilterObject>();
    vf->filterKind = QStringLiteral("Video");
    encoded->EncodeFilterObjects.push_back(vf);
    // Gives 0 when nothing was removed: the filter's kind is Video, but the codec is H264 and not
    // Passthru.
    EXPECT_EQ(removeVideoFiltersFromPassThruItem(*encoded), 0);
    EXPECT_EQ(encoded->EncodeFilterObjects.size(), 1u);
}
