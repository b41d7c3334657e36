// The rule entry points so far: the codec change's table of containers, the
// DV frame rates and the DNxHD rule's first step through the rules host,
// and the container rules pointing the windows at the selected item.

#include "rules/container_rules.h"
#include "rules/fake_rules_host.h"
#include "rules/stream_rules.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Rules are free functions that reach the host through a global pointer. Two records are checked:
// `host.calls` holds the steps sent to the fake host, and streamRulesCalls() holds the rule entry
// points called, with their arguments.
class StreamRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setRulesHost(&host);
        // This record outlives a test, whereas `host` is new with each fixture object and starts
        // with its own.
        streamRulesCalls().clear();
    }
    // The fixture, and `host` with it, is destroyed after this, so the global pointer must let go
    // of it first.
    void TearDown() override { setRulesHost(nullptr); }

    // One line for each step: what, control and value, then the rows joined by commas if there are
    // any. An empty control name leaves two spaces in a row, as in "aim  0".
    QStringList what() const
    {
        QStringList calls;
        for (const auto& call : host.calls)
            calls << call.what + QLatin1Char(' ') + call.control + QLatin1Char(' ') + QString::number(call.value)
                         + (call.rows.isEmpty() ? QString() : QLatin1Char(' ') + call.rows.join(QLatin1Char(',')));
        return calls;
    }

    FakeRulesHost host;
};

} // namespace

// Case is ignored but the name must match whole: "mpeg" finds MPEG's rules and not those of MPEG
// TS, and "MPEG-TS" with a hyphen finds none.
TEST_F(StreamRulesTest, CodecChangeRulesByWholeContainerName)
{
    EXPECT_EQ(CodecChangeRules().size(), 18u);
    struct Case {
        const char* container;
        const char* video; // null: no rules
    };
    const Case cases[] = {{"MOV", "ApplyMOVVideoRules"},     {"mpeg", "ApplyMPEGVideoRules"},
                          {"MPEG TS", "ApplyMPEGTSVideoRules"}, {"mpeg ps", "ApplyMPEGPSVideoRules"},
                          {"3GP", "Apply3GPVideoRules"},     {"realmedia", "ApplyRealMediaVideoRules"},
                          {"GIF", nullptr},                  {"MP3", nullptr},
                          {"MPEG-TS", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        streamRulesCalls().clear();
        const ContainerCodecRules* rules = FindCodecChangeRules(QString::fromLatin1(c.container));
        // A mismatch ends the test here, so past the `continue` c.video is not null and can be
        // read as a string.
        ASSERT_EQ(rules != nullptr, c.video != nullptr);
        if (!rules)
            continue;
        rules->video(QStringLiteral("H264"), false);
        rules->audio(QStringLiteral("H264"));
        ASSERT_EQ(streamRulesCalls().size(), 2u);
        EXPECT_EQ(streamRulesCalls()[0].rule, QLatin1String(c.video));
        // The audio rule's name is derived from the video one, ApplyMOVVideoRules giving
        // ApplyMOVAudioRules, so an entry that pairs two containers' rules fails.
        EXPECT_EQ(streamRulesCalls()[1].rule, QString::fromLatin1(c.video).replace(QLatin1String("Video"), QLatin1String("Audio")));
        EXPECT_EQ(streamRulesCalls()[1].argument, QStringLiteral("H264"));
    }
}

TEST_F(StreamRulesTest, DVFrameRatesBySize)
{
    // The rule chooses by this text: the PAL size leaves a single rate and selects row 0, while
    // the NTSC size offers two and selects row 1, 29.97fps.
    host.texts[QStringLiteral("WindowVideoSettings.VideoResolution")] = QStringLiteral("720x576 (PAL)");
    ApplyDVFrameRateRules();
    EXPECT_EQ(what(), (QStringList{QStringLiteral("setRows WindowVideoSettings.VideoFPS 0 25fps PAL"),
                                   QStringLiteral("setValue WindowVideoSettings.VideoFPS 0"),
                                   QStringLiteral("setValue WindowVideoSettings.Convert_VideoPixFormat 3")}));
    host.calls.clear();
    host.texts[QStringLiteral("WindowVideoSettings.VideoResolution")] = QStringLiteral("720x480 (NTSC)");
    ApplyDVFrameRateRules();
    EXPECT_EQ(what(), (QStringList{QStringLiteral("setRows WindowVideoSettings.VideoFPS 0 23.976fps NTSC,29.97fps NTSC"),
                                   QStringLiteral("setValue WindowVideoSettings.VideoFPS 1"),
                                   QStringLiteral("setValue WindowVideoSettings.Convert_VideoPixFormat 2")}));
    host.calls.clear();
    // A size that is neither of the two sends no step at all, so the rates and pixel format stay
    // as they were.
    host.texts[QStringLiteral("WindowVideoSettings.VideoResolution")] = QStringLiteral("1280x720 (HD720)");
    ApplyDVFrameRateRules();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(StreamRulesTest, DNxHDFirstStepAndContainerRules)
{
    // The whole list is compared, so the order of the three steps counts and a further step would
    // fail.
    ApplyDNxHDBitrateRules();
    EXPECT_EQ(what(), (QStringList{QStringLiteral("setValue WindowVideoSettings.VideoCRF -1"),
                                   QStringLiteral("setValue WindowVideoSettings.VideoQVideo -1"),
                                   QStringLiteral("setValue WindowVideoSettings.VideoBitRatePreset 0")}));
    host.calls.clear();
    ApplyContainerRules(QStringLiteral("VOB"), false);
    ApplyAudioOnlyFormatRules(QStringLiteral("MP3"));
    // Each of the two calls leaves one `aim` without a control name; the container or format
    // passed in does not show in the record.
    EXPECT_EQ(what(), (QStringList{QStringLiteral("aim  0"), QStringLiteral("aim  0")}));
}
