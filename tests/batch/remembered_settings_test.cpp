#include "batch/remembered_settings.h"

#include "batch_fixture.h"
#include "records/chapters_record.h"
#include "records/metadata_record.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {
class RememberedSettings : public BatchTest {};
} // namespace

TEST_F(RememberedSettings, SnapshotTravelsByTheRules)
{
    auto remembered = makeItem(1, 2, 2, 0);
    remembered->EncodeContainer = QStringLiteral("MKV");
    remembered->EncodeAudioNormalisation = true;
    remembered->EncodeAudioNormalisationTreshold = 6;
    remembered->Prefix = QStringLiteral("p_");
    remembered->EncodeTrimming = true;
    remembered->EncodeTrimmingStart = QStringLiteral("00:00:10");
    remembered->checkCropDetectSize = true;
    remembered->checkCropThreshold = 10;
    remembered->video()->codec = QStringLiteral("H265");
    remembered->EncodeAudioStreamsObjects[1]->language = QStringLiteral("German [deu]");
    remembered->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    remembered->metadata()->Title = QStringLiteral("T");
    remembered->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    RememberItemSettings(remembered);
    ASSERT_NE(rememberedSettings().SettingsHolder, nullptr);
    EXPECT_TRUE(rememberedSettings().SettingsHolder->EncodeChaptersObjects.empty());

    // Editing the remembered item afterwards does not change the snapshot.
    remembered->video()->codec = QStringLiteral("VP9");
    remembered->EncodeFilterObjects[0]->Atempo = 1;

    auto fresh = makeItem(1, 1, 3, 0); // as its preset left it
    fresh->EncodeAudioNormalisationTreshold = 2;
    ApplyRememberedSettings(*fresh);

    EXPECT_EQ(fresh->EncodeContainer, QStringLiteral("MKV"));
    EXPECT_TRUE(fresh->EncodeAudioNormalisation);
    EXPECT_EQ(fresh->EncodeAudioNormalisationTreshold, 2);
    EXPECT_TRUE(fresh->Prefix.isEmpty());
    EXPECT_EQ(fresh->EncodeTrimmingStart, QStringLiteral("00:00:10"));
    EXPECT_TRUE(fresh->checkCropDetectSize);
    EXPECT_EQ(fresh->checkCropThreshold, 36);
    EXPECT_EQ(fresh->video()->codec, QStringLiteral("H265"));
    ASSERT_EQ(fresh->EncodeAudioStreamsObjects.size(), 2u);
    EXPECT_EQ(fresh->EncodeAudioStreamsObjects[1]->streamID, 1);
    EXPECT_EQ(fresh->EncodeAudioStreamsObjects[1]->language, QStringLiteral("German [deu]"));
    // The chain is the remembered one: no filter of the item's own preset
    // stays behind it.
    ASSERT_EQ(fresh->EncodeFilterObjects.size(), 2u);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->Atempo, 100);
    EXPECT_EQ(fresh->EncodeFilterObjects[1]->Atempo, 101);
    ASSERT_NE(fresh->metadata(), nullptr);
    EXPECT_EQ(fresh->metadata()->Title, QStringLiteral("T"));
    EXPECT_TRUE(fresh->EncodeChaptersObjects.empty());

    // Every application makes fresh copies; the audio settings are the
    // remembered ones as a whole, however many the item's preset gave.
    auto second = makeItem(1, 3, 0, 0);
    ApplyRememberedSettings(*second);
    EXPECT_NE(second->EncodeFilterObjects[0], fresh->EncodeFilterObjects[0]);
    second->EncodeFilterObjects[0]->Atempo = 50;
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->Atempo, 100);
    EXPECT_EQ(rememberedSettings().SettingsHolder->EncodeFilterObjects[0]->Atempo, 100);
    ASSERT_EQ(second->EncodeAudioStreamsObjects.size(), 2u);
    EXPECT_NE(second->EncodeAudioStreamsObjects[1], fresh->EncodeAudioStreamsObjects[1]);
    EXPECT_EQ(second->EncodeAudioStreamsObjects[1]->language, QStringLiteral("German [deu]"));
}

// The snapshot never gives one preset's container to another preset's
// streams: an item set to carry no audio (an animated GIF) or no video (an
// MP3) makes new items carry none either, whatever their own preset gave.
TEST_F(RememberedSettings, StreamsLeftOutStayLeftOut)
{
    auto gif = makeItem(1, 0);
    gif->VideoStreams = QStringLiteral("Stream #0:0: Video: h264");
    gif->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac\r\n");
    gif->EncodeContainer = QStringLiteral("GIF");
    gif->video()->codec = QStringLiteral("GIF");
    RememberItemSettings(gif);
    auto fresh = makeItem(1, 1); // the MP3 choice's audio record
    fresh->AudioStreams = gif->AudioStreams;
    fresh->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("MP3");
    ApplyRememberedSettings(*fresh);
    EXPECT_EQ(fresh->EncodeContainer, QStringLiteral("GIF"));
    EXPECT_EQ(fresh->video()->codec, QStringLiteral("GIF"));
    EXPECT_TRUE(fresh->EncodeAudioStreamsObjects.empty());

    auto mp3 = makeItem(0, 1);
    mp3->VideoStreams = gif->VideoStreams;
    mp3->AudioStreams = gif->AudioStreams;
    mp3->EncodeContainer = QStringLiteral("MP3");
    mp3->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("MP3");
    RememberItemSettings(mp3);
    auto movie = makeItem(1, 1);
    movie->AudioStreams = gif->AudioStreams;
    ApplyRememberedSettings(*movie);
    EXPECT_EQ(movie->EncodeContainer, QStringLiteral("MP3"));
    EXPECT_TRUE(movie->EncodeVideoStreamsObjects.empty());
    ASSERT_EQ(movie->EncodeAudioStreamsObjects.size(), 1u);
    EXPECT_EQ(movie->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("MP3"));

    // A source without audio gets no audio record from the snapshot.
    auto silent = makeItem(1, 0);
    ApplyRememberedSettings(*silent);
    EXPECT_TRUE(silent->EncodeAudioStreamsObjects.empty());
}

// The snapshot goes with the item it was taken from.
TEST_F(RememberedSettings, RemovingTheSourceItemDropsTheSnapshot)
{
    auto kept = makeItem();
    auto source = makeItem();
    source->EncodeContainer = QStringLiteral("GIF");
    BatchItems.append(kept);
    BatchItems.append(source);
    RememberItemSettings(source);
    removeBatchItem(0, RemovedBy::User);
    ASSERT_NE(rememberedSettings().SettingsHolder, nullptr) << "another item went";
    removeBatchItem(BatchItems.indexOf(source), RemovedBy::User);
    EXPECT_EQ(rememberedSettings().SettingsHolder, nullptr);
    auto fresh = makeItem();
    fresh->EncodeContainer = QStringLiteral("MOV");
    ApplyRememberedSettings(*fresh);
    EXPECT_EQ(fresh->EncodeContainer, QStringLiteral("MOV"));
}

TEST_F(RememberedSettings, VideoAndMetadataPresence)
{
    auto noVideo = makeItem(0, 1);
    RememberItemSettings(noVideo);
    auto withVideo = makeItem(1, 1);
    withVideo->video()->codec = QStringLiteral("MPEG4");
    withVideo->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    const auto ownMetadata = withVideo->metadata();
    ApplyRememberedSettings(*withVideo);
    EXPECT_EQ(withVideo->video()->codec, QStringLiteral("MPEG4"));
    EXPECT_EQ(withVideo->metadata(), ownMetadata);

    withVideo->video()->codec = QStringLiteral("H264");
    RememberItemSettings(withVideo);
    auto target = makeItem(0, 1);
    ApplyRememberedSettings(*target);
    EXPECT_TRUE(target->EncodeVideoStreamsObjects.empty());
    ASSERT_NE(target->metadata(), nullptr);
    EXPECT_NE(target->metadata(), withVideo->metadata());
}

TEST_F(RememberedSettings, NoSnapshotChangesNothing)
{
    auto item = makeItem();
    item->EncodeContainer = QStringLiteral("MP4");
    ApplyRememberedSettings(*item);
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
}

// A row on MP4 (H.264 and AAC) selected while an audio-only preset is the
// choice for new items: a video added takes the row's settings whole, its
// video among them; a sound file added takes them without video. The row's
// subtitles (its own stream, its own file) reach neither.
TEST_F(RememberedSettings, NewItemsTakeTheRowsSettingsWholeAndNoneOfItsSubtitles)
{
    auto row = makeItem(1, 1, 0, 2);
    row->VideoStreams = QStringLiteral("  Stream #0:0: Video: h264\r\n");
    row->AudioStreams = QStringLiteral("  Stream #0:1: Audio: aac\r\n");
    row->EncodeContainer = QStringLiteral("MP4");
    row->video()->codec = QStringLiteral("H264");
    row->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    row->EncodeSubtitleObjects[1]->SoftUseExternalFile = true;
    row->EncodeSubtitleObjects[1]->ExternalSoftSubtitleFile = makeFile(QStringLiteral("/media/row.srt"));
    RememberItemSettings(row);

    // What the MP3 choice left the new items: no video record, MP3 audio.
    for (bool video : {true, false}) {
        SCOPED_TRACE(video);
        auto added = makeItem(0, 1);
        added->VideoStreams = video ? row->VideoStreams : QString();
        added->AudioStreams = QStringLiteral("  Stream #0:1: Audio: mp3\r\n");
        added->EncodeContainer = QStringLiteral("MP3");
        added->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("MP3");
        ApplyRememberedSettings(*added);
        EXPECT_EQ(added->EncodeContainer, QStringLiteral("MP4"));
        ASSERT_EQ(added->EncodeVideoStreamsObjects.size(), video ? 1u : 0u);
        if (video) {
            EXPECT_EQ(added->video()->codec, QStringLiteral("H264"));
        }
        ASSERT_EQ(added->EncodeAudioStreamsObjects.size(), 1u);
        EXPECT_EQ(added->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AAC"));
        EXPECT_TRUE(added->EncodeSubtitleObjects.empty());
    }

    // A sound file's settings cannot speak for a video: the video added
    // keeps the choice it was given, whole.
    auto wav = makeItem(0, 1);
    wav->AudioStreams = QStringLiteral("  Stream #0:0: Audio: pcm_s16le\r\n");
    wav->EncodeContainer = QStringLiteral("WAV");
    RememberItemSettings(wav);
    auto movie = makeItem(1, 1);
    movie->VideoStreams = row->VideoStreams;
    movie->AudioStreams = row->AudioStreams;
    movie->EncodeContainer = QStringLiteral("MOV");
    ApplyRememberedSettings(*movie);
    EXPECT_EQ(movie->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(movie->EncodeVideoStreamsObjects.size(), 1u);
}
