// The frames around the branch tables: the video guard and refill, the
// codec match, the audio bracket, the target item.

#include "rules_fixture.h"

#include "batch/editing_selection.h"
#include "batch/flag_scope.h"
#include "rules/container_rules.h"
#include "rules/stream_rules.h"

namespace kestrova::test {
namespace {

using RuleFrameTest = RulesTest;

TEST_F(RuleFrameTest, VideoRulesWithoutAVideoRecordTouchNothing)
{
    selectNew(0, 1);
    EXPECT_FALSE(ApplyMOVVideoRules(QStringLiteral("H264"), true));
    EXPECT_FALSE(ApplyMP4VideoRules(QStringLiteral("H264"), true));
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("ApplyMOVVideoRules(H264, true)"),
                           QStringLiteral("ApplyMP4VideoRules(H264, true)")}));
}

TEST_F(RuleFrameTest, RefillPutsTheListsInAndSelectsNoRow)
{
    selectNew();
    EXPECT_TRUE(ApplyMP4VideoRules(QStringLiteral("PassThru"), true));
    EXPECT_EQ(lines(),
              (QStringList{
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
    EXPECT_TRUE(ApplyMOVVideoRules(QStringLiteral("NOSUCHCODEC"), false));
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("ApplyMOVVideoRules(NOSUCHCODEC, false)"), QStringLiteral("target(0, 0)")}));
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
        EXPECT_TRUE(
            lines().contains(QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row 1 (default 1)")));
        EXPECT_FALSE(LoadingSettings) << "set False, not put back";
    }
    // With audio the flag stays as the caller has it.
    initialiseModuleState();
    selectNew(1, 1);
    LoadingSettings = true;
    ApplyMP4AudioRules(QStringLiteral("nothing known"));
    EXPECT_TRUE(LoadingSettings);
}

TEST_F(RuleFrameTest, TheAudioRulesTargetTheSelectedStream)
{
    BatchItemPtr item = selectNew(1, 3);
    item->EncodeAudioStreamsObjects[2]->codec = QStringLiteral("MP2");
    editingSelection().SelectedAudioStreamIndex = 2;
    ApplyMP4AudioRules(QStringLiteral("H264"));
    EXPECT_EQ(lines().mid(0, 3),
              (QStringList{QStringLiteral("ApplyMP4AudioRules(H264)"), QStringLiteral("target(0, 2)"),
                           QStringLiteral("WindowAudioSettings.Convert_AudioSync row 1")}));
    EXPECT_TRUE(
        lines().contains(QStringLiteral("WindowAudioSettings.Convert_AudioCodec stored codec row 5 (default 1)")));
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

// A host that fails every step on one control, after recording it.
class FailingHost : public RecordingRulesHost {
public:
    explicit FailingHost(const char* control) : m_control(control) {}
    bool selectRow(const RuleControl& c, qint64 row) override
    {
        return RecordingRulesHost::selectRow(c, row) && !failsOn(c);
    }
    bool selectStoredCodecRow(const RuleControl& c, qint64 row, qint64 defaultRow) override
    {
        return RecordingRulesHost::selectStoredCodecRow(c, row, defaultRow) && !failsOn(c);
    }
    bool setValue(const RuleControl& c, qint64 value) override
    {
        return RecordingRulesHost::setValue(c, value) && !failsOn(c);
    }

private:
    bool failsOn(const RuleControl& c) const { return qstrcmp(c.name, m_control) == 0; }
    const char* m_control;
};

// A failed step ends its rule at once and the dispatcher with it: no later
// step, no other rule, no reload, nothing undone. The flag stays as the
// caller raised it, but the audio bracket of an item without audio still
// lowers it.
TEST_F(RuleFrameTest, AFailedStepEndsTheRuleAndTheDispatcher)
{
    struct Case {
        const char* control;
        int audio;
        QStringList calls;
        const char* lastStep;
        bool loadingAfter;
    };
    const Case cases[] = {
        {"VideoCRF",
         1,
         {"ApplyContainerRules(MP4, false)", "ApplyMP4VideoRules(H264, true)"},
         "WindowVideoSettings.VideoCRF = 20",
         true},
        {"Convert_AudioCodec",
         1,
         {"ApplyContainerRules(MP4, false)", "ApplyMP4VideoRules(H264, true)", "ApplyMP4AudioRules(H264)"},
         "WindowAudioSettings.Convert_AudioCodec stored codec row 1 (default 1)",
         true},
        {"Convert_AudioCodec",
         0,
         {"ApplyContainerRules(MP4, false)", "ApplyMP4VideoRules(H264, true)", "ApplyMP4AudioRules(H264)"},
         "WindowAudioSettings.Convert_AudioCodec stored codec row 1 (default 1)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " audio " + std::to_string(c.audio));
        initialiseModuleState();
        selectNew(1, c.audio);
        FailingHost host(c.control);
        setRulesHost(&host);
        LoadingSettings = true;
        EXPECT_FALSE(ApplyContainerRules(QStringLiteral("MP4"), false));
        setRulesHost(nullptr);
        QStringList calls, reloads;
        for (const RuleTraceEntry& entry : host.trace()) {
            if (entry.kind == RuleTraceEntry::Kind::Call)
                calls << entry.line();
            else if (entry.kind == RuleTraceEntry::Kind::Reload)
                reloads << entry.line();
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(reloads.isEmpty()) << reloads.join(',').toStdString();
        EXPECT_EQ(host.lines().last(), QLatin1String(c.lastStep));
        EXPECT_EQ(LoadingSettings, c.loadingAfter);
    }
}

} // namespace
} // namespace kestrova::test
