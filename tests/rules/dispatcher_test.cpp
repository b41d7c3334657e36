// The dispatchers: which rules a container or format name runs, with which
// codec, and the reload of the settings windows that follows.

#include "rules_fixture.h"

#include "rules/container_rules.h"
#include "rules/stream_rules.h"

namespace kestrova::test {
namespace {

const QStringList reload = {
    QStringLiteral("BuildSettingsList"),
    QStringLiteral("LoadGeneralOptions(0)"),
    QStringLiteral("LoadAdvancedSettings(0)"),
    QStringLiteral("LoadMetadataSettings(0)"),
    QStringLiteral("LoadVideoSettings(0)"),
    QStringLiteral("LoadAudioSettings(0, 0)"),
    QStringLiteral("LoadSoftSubtitleSettings(0, 0)"),
    QStringLiteral("LoadHardburnSubtitleSettings(0, 0)"),
    QStringLiteral("LoadFilterSettings(0, 0)"),
    QStringLiteral("LoadChapterMetadataFile(0)"),
};

// Rule calls and reload steps, in order.
QStringList callsAndReloads()
{
    QStringList out;
    for (const RuleTraceEntry& entry : ruleRecorder().trace()) {
        if (entry.kind == RuleTraceEntry::Kind::Call || entry.kind == RuleTraceEntry::Kind::Reload)
            out << entry.line();
    }
    return out;
}

using DispatcherTest = RulesTest;

TEST_F(DispatcherTest, ContainerRulesThenTheSummaryAndTheNineLoaders)
{
    struct Case {
        const char* container;
        bool restore;
        const char* storedCodec;
        int video, audio;
        QStringList rules; // after ApplyContainerRules(...)
    };
    const Case cases[] = {
        // The video rules get the container's codec, the audio rules the
        // item's own when restoring.
        {"mp4", true, "H265", 1, 1, {"ApplyMP4VideoRules(H264, true)", "ApplyMP4AudioRules(H265)"}},
        {"MP4", false, "H265", 1, 1, {"ApplyMP4VideoRules(H264, true)", "ApplyMP4AudioRules(H264)"}},
        // MOV gives its video rules the item's codec either way.
        {"MOV", false, "H265", 1, 1, {"ApplyMOVVideoRules(H265, true)", "ApplyMOVAudioRules(H264)"}},
        {"MOV", true, "DNxHD", 1, 0, {"ApplyMOVVideoRules(DNxHD, true)", "ApplyMOVAudioRules(DNxHD)"}},
        // No video record: neither rule, audio records or not.
        {"MP4", true, "", 0, 2, {}},
        // No such name.
        {"Matroska", true, "H264", 1, 1, {}},
        {"", false, "H264", 1, 1, {}},
        {"MP4 ", false, "H264", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        InitialiseModuleState();
        ruleRecorder().clear();
        BatchItemPtr item = selectNew(c.video, c.audio);
        if (item->video())
            item->video()->codec = QLatin1String(c.storedCodec);
        LoadingSettings = true;
        ApplyContainerRules(QLatin1String(c.container), c.restore);
        QStringList expected{QStringLiteral("ApplyContainerRules(%1, %2)")
                                 .arg(QLatin1String(c.container), c.restore ? "true" : "false")};
        expected << c.rules << reload;
        EXPECT_EQ(callsAndReloads(), expected);
        EXPECT_FALSE(LoadingSettings) << "down afterwards, though the caller raised it";
    }
}

TEST_F(DispatcherTest, TheRulesStoreNothingThemselves)
{
    BatchItemPtr item = selectNew();
    item->video()->codec = QStringLiteral("H265");
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AC3");
    const auto video = *item->video();
    ApplyContainerRules(QStringLiteral("MP4"), false);
    EXPECT_EQ(item->video()->codec, video.codec);
    EXPECT_EQ(item->video()->CRF, video.CRF);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AC3"));
    EXPECT_EQ(item->EncodeFileExtension, QString());
}

TEST_F(DispatcherTest, NothingSelectedNothingRuns)
{
    BatchItems.append(makeItem());
    SelectedBatchIndex = -1;
    EXPECT_FALSE(ApplyContainerRules(QStringLiteral("MP4"), true));
    EXPECT_EQ(calls(), QStringList{QStringLiteral("ApplyContainerRules(MP4, true)")});
    EXPECT_TRUE(lines(RuleTraceEntry::Kind::Reload).isEmpty());
}

TEST_F(DispatcherTest, ContainerAudioRulesRenewOnlyTheAudioWindow)
{
    struct Case {
        const char* container;
        bool restore;
        const char* storedCodec;
        int video;
        QStringList rules;
    };
    const Case cases[] = {
        {"MP4", false, "H265", 1, {"ApplyMP4AudioRules(H264)"}},
        {"MP4", true, "H265", 1, {"ApplyMP4AudioRules(H265)"}},
        {"mov", true, "PRORES", 1, {"ApplyMOVAudioRules(PRORES)"}},
        {"MOV", false, "H265", 0, {}},
        {"MP3", false, "H265", 1, {}},
        {"GIF", false, "GIF", 1, {}},
        {"", false, "H264", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        InitialiseModuleState();
        ruleRecorder().clear();
        BatchItemPtr item = selectNew(c.video, 1);
        if (item->video())
            item->video()->codec = QLatin1String(c.storedCodec);
        ApplyContainerAudioRules(QLatin1String(c.container), c.restore);
        QStringList expected{QStringLiteral("ApplyContainerAudioRules(%1, %2)")
                                 .arg(QLatin1String(c.container), c.restore ? "true" : "false")};
        expected << c.rules << QStringLiteral("BuildSettingsList") << QStringLiteral("LoadAudioSettings(0, 0)");
        EXPECT_EQ(callsAndReloads(), expected);
        EXPECT_FALSE(LoadingSettings);
    }
}

} // namespace
} // namespace kestrova::test
