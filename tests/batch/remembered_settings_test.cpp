#include "batch/remembered_settings.h"

#include "batch_fixture.h"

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
    RememberItemSettings(*remembered);
    ASSERT_NE(rememberedSettings().SettingsHolder, nullptr);
    EXPECT_TRUE(rememberedSettings().SettingsHolder->EncodeChaptersObjects.empty());

    // Editing the remembered item afterwards does not change the snapshot.
    remembered->video()->codec = QStringLiteral("VP9");
    remembered->EncodeFilterObjects[0]->Atempo = 1;

    auto fresh = makeItem(1, 1, 3, 0); // as its preset left it
    const auto presetThirdFilter = fresh->EncodeFilterObjects[2];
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
    ASSERT_EQ(fresh->EncodeFilterObjects.size(), 3u);
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->Atempo, 100);
    EXPECT_EQ(fresh->EncodeFilterObjects[2], presetThirdFilter);
    ASSERT_NE(fresh->metadata(), nullptr);
    EXPECT_EQ(fresh->metadata()->Title, QStringLiteral("T"));
    EXPECT_TRUE(fresh->EncodeChaptersObjects.empty());

    // Every application makes fresh copies.
    auto second = makeItem(1, 3, 0, 0);
    const auto secondThirdAudio = second->EncodeAudioStreamsObjects[2];
    ApplyRememberedSettings(*second);
    EXPECT_NE(second->EncodeFilterObjects[0], fresh->EncodeFilterObjects[0]);
    second->EncodeFilterObjects[0]->Atempo = 50;
    EXPECT_EQ(fresh->EncodeFilterObjects[0]->Atempo, 100);
    EXPECT_EQ(rememberedSettings().SettingsHolder->EncodeFilterObjects[0]->Atempo, 100);
    ASSERT_EQ(second->EncodeAudioStreamsObjects.size(), 3u);
    EXPECT_EQ(second->EncodeAudioStreamsObjects[2], secondThirdAudio);
}

TEST_F(RememberedSettings, VideoAndMetadataPresence)
{
    auto noVideo = makeItem(0, 1);
    RememberItemSettings(*noVideo);
    auto withVideo = makeItem(1, 1);
    withVideo->video()->codec = QStringLiteral("MPEG4");
    withVideo->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
    const auto ownMetadata = withVideo->metadata();
    ApplyRememberedSettings(*withVideo);
    EXPECT_EQ(withVideo->video()->codec, QStringLiteral("MPEG4"));
    EXPECT_EQ(withVideo->metadata(), ownMetadata);

    withVideo->video()->codec = QStringLiteral("H264");
    RememberItemSettings(*withVideo);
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
