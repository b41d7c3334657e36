// The frames around the branch tables: the video guard and refill, the
// codec match, the audio bracket, the target item.

#include "rules_fixture.h"

#include "rules/stream_rules.h"

namespace kestrova::test {
namespace {

using RuleFrameTest = RulesTest;

TEST_F(RuleFrameTest, VideoRulesWithoutAVideoRecordTouchNothing)
{
    selectNew(0, 1);
    EXPECT_FALSE(ApplyMOVVideoRules(QStringLiteral("H264"), true));
    EXPECT_FALSE(ApplyMP4VideoRules(QStringLiteral("H264"), true));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("ApplyMOVVideoRules(H264, true)"),
                                    QStringLiteral("ApplyMP4VideoRules(H264, true)")}));
}

TEST_F(RuleFrameTest, RefillPutsTheListsInAndSelectsNoRow)
{
    selectNew();
    EXPECT_TRUE(ApplyMP4VideoRules(QStringLiteral("PassThru"), true));
    EXPECT_EQ(lines(), (QStringList{
                           QStringLiteral("ApplyMP4VideoRules(PassThru, true)"),
                           QStringLiteral("target(0, 0)"),
                           QStringLiteral("WindowSettings.Convert_FileExtension delete all rows"),
                           QStringLiteral("WindowSettings.Convert_FileExtension add .mp4 | .m4v | .h264 | .hevc"),
                           QStringLiteral("WindowVideoSettings.Convert_VideoCodec delete all rows"),
                           QStringLiteral("WindowVideoSettings.Convert_VideoCodec add PassThru | H264 | H264RGB | H265 "
                                          "| MPEG2VIDEO | MPEG4 | MJPEG | AV1"),
                       }));
    ruleRecorder().clear();
    // Without the refill a codec without branch sets nothing at all.
    EXPECT_TRUE(ApplyMOVVideoRules(QStringLiteral("AYUV"), false));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("ApplyMOVVideoRules(AYUV, false)"), QStringLiteral("target(0, 0)")}));
}

TEST_F(RuleFrameTest, CodecsMatchAsWholeTextsWithoutLetterCase)
{
    selectNew();
    struct Case {
        const char* codec;
        bool runs;
    };
    for (const Case c : {Case{"h264", true}, Case{"H264RGB", true}, Case{"DVVideo", true}, Case{"H264 ", false},
                         Case{"", false}, Case{"VP9", false}}) {
        SCOPED_TRACE(c.codec);
        ruleRecorder().clear();
        ApplyMOVVideoRules(QLatin1String(c.codec), false);
        EXPECT_EQ(lines().size() > 2, c.runs);
    }
    // The first step tells the branch apart.
    ruleRecorder().clear();
    ApplyMOVVideoRules(QStringLiteral("dvvideo"), false);
    EXPECT_EQ(stepsOn(QStringLiteral("WindowVideoSettings.VideoResolution")),
              (QStringList{QStringLiteral("WindowVideoSettings.VideoResolution delete all rows"),
                           QStringLiteral("WindowVideoSettings.VideoResolution add 720x480 (NTSC) | 720x576 (PAL)"),
                           QStringLiteral("WindowVideoSettings.VideoResolution row 1")}));
}

TEST_F(RuleFrameTest, AudioRulesForAnItemWithoutAudioFitTheListsUnderTheFlag)
{
    selectNew(1, 0);
    for (bool before : {false, true}) {
        LoadingSettings = before;
        ruleRecorder().clear();
        ApplyMOVAudioRules(QStringLiteral("H264"));
        // The default row: no stream to keep a codec of.
        EXPECT_TRUE(lines().contains(QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row 1 (default 1)")));
        EXPECT_FALSE(LoadingSettings) << "set False, not put back";
    }
    // With audio the flag stays as the caller has it.
    InitialiseModuleState();
    selectNew(1, 1);
    LoadingSettings = true;
    ApplyMP4AudioRules(QStringLiteral("nothing known"));
    EXPECT_TRUE(LoadingSettings);
}

TEST_F(RuleFrameTest, TheAudioRulesTargetTheSelectedStream)
{
    BatchItemPtr item = selectNew(1, 3);
    item->EncodeAudioStreamsObjects[2]->codec = QStringLiteral("MP2");
    SelectedAudioStreamIndex = 2;
    ApplyMP4AudioRules(QStringLiteral("H264"));
    EXPECT_EQ(lines().mid(0, 3),
              (QStringList{QStringLiteral("ApplyMP4AudioRules(H264)"), QStringLiteral("target(0, 2)"),
                           QStringLiteral("WindowAudioSettings.Convert_AudioSync row 1")}));
    EXPECT_TRUE(lines().contains(QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row 5 (default 1)")));
}

TEST_F(RuleFrameTest, AnOfferedCodecWithoutAudioBranchTakesTheDefaultCodecs)
{
    // MOV offers AYUV and JPEG-LS but has no audio rows of their own: they
    // get those of H.264, the container's default, not the lists the
    // previous codec left.
    selectNew();
    ApplyMOVAudioRules(QStringLiteral("H264"));
    const QStringList h264 = lines().mid(1);
    for (const char* codec : {"AYUV", "jpeg-ls"}) {
        ruleRecorder().clear();
        ApplyMOVAudioRules(QLatin1String(codec));
        EXPECT_EQ(lines().mid(1), h264) << codec;
    }
    // A codec MOV does not offer changes nothing.
    ruleRecorder().clear();
    ApplyMOVAudioRules(QStringLiteral("VP9"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("ApplyMOVAudioRules(VP9)"), QStringLiteral("target(0, 0)")}));
}

} // namespace
} // namespace kestrova::test
