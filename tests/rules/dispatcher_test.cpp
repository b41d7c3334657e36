// The dispatchers: which rules a container or format name runs, with which
// codec, and the reload of the settings windows that follows.

#include "rules_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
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
        // Sound alone: the audio rules of the container's own video codec,
        // so that the audio lists are the container's; nothing without
        // either record.
        {"MP4", true, "", 0, 2, {"ApplyMP4AudioRules(H264)"}},
        {"WEBM", false, "", 0, 1, {"ApplyWEBMAudioRules(VP8)"}},
        {"MP4", true, "", 0, 0, {}},
        // "OGG" is the video container for an item with video, else the
        // audio-only format.
        {"OGG", true, "DIRAC", 1, 1, {"ApplyOGGVideoRules(THEORA, true)", "ApplyOGGAudioRules(THEORA)"}},
        {"AVI", true, "PassThru", 1, 1, {"ApplyAVIVideoRules(PassThru, true)", "ApplyAVIAudioRules(PassThru)"}},
        {"MXF", false, "DNxHD", 1, 1, {"ApplyMXFVideoRules(DNxHD, true)", "ApplyMXFAudioRules(MPEG2VIDEO)"}},
        {"MPEG TS", true, "H264", 1, 1, {"ApplyMPEGTSVideoRules(MPEG2VIDEO, true)", "ApplyMPEGTSAudioRules(H264)"}},
        // The image formats have no audio rules.
        {"GIF", true, "GIF", 1, 1, {"ApplyGIFVideoRules(GIF, true)"}},
        {"WEBP", true, "WEBP", 1, 1, {"ApplyWEBPVideoRules(WEBP, true)"}},
        // No such name.
        {"Matroska", true, "H264", 1, 1, {}},
        {"", false, "H264", 1, 1, {}},
        {"MP4 ", false, "H264", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        initialiseModuleState();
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

TEST_F(DispatcherTest, AudioOnlyFormatsReloadTwiceAndNeedAnAudioStream)
{
    selectNew(0, 1);
    ApplyContainerRules(QStringLiteral("FLAC"), true);
    QStringList expected{QStringLiteral("ApplyContainerRules(FLAC, true)"),
                         QStringLiteral("ApplyAudioOnlyFormatRules(FLAC)"),
                         QStringLiteral("ApplyFLACAudioOnlyRules()")};
    expected << reload << reload;
    EXPECT_EQ(callsAndReloads(), expected);

    // Without an audio stream: no rules, one reload.
    initialiseModuleState();
    ruleRecorder().clear();
    selectNew(1, 0);
    ApplyContainerRules(QStringLiteral("FLAC"), true);
    EXPECT_EQ(callsAndReloads(), QStringList{QStringLiteral("ApplyContainerRules(FLAC, true)")} + reload);

    // "OGG" without a video stream is the audio-only format.
    initialiseModuleState();
    ruleRecorder().clear();
    selectNew(0, 1);
    ApplyContainerRules(QStringLiteral("ogg"), false);
    EXPECT_EQ(
        callsAndReloads(),
        QStringList({"ApplyContainerRules(ogg, false)", "ApplyAudioOnlyFormatRules(ogg)", "ApplyOGGAudioOnlyRules()"})
            + reload + reload);

    // The format dispatcher: whole names, any letter case; unknown names
    // only reload.
    for (const char* name : {"mp3", "MP3 ", "MOV", ""}) {
        initialiseModuleState();
        ruleRecorder().clear();
        selectNew(0, 1);
        ApplyAudioOnlyFormatRules(QLatin1String(name));
        QStringList calls{QStringLiteral("ApplyAudioOnlyFormatRules(%1)").arg(QLatin1String(name))};
        if (QLatin1String(name) == QLatin1String("mp3"))
            calls << QStringLiteral("ApplyMP3AudioOnlyRules()");
        EXPECT_EQ(callsAndReloads(), calls + reload) << name;
        EXPECT_FALSE(LoadingSettings);
    }
}

TEST_F(DispatcherTest, AnAudioOnlyRuleWithoutAudioChangesNothing)
{
    selectNew(1, 0);
    ApplyWAVAudioOnlyRules();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("ApplyWAVAudioOnlyRules()")});
}

// A picked codec runs the rules of every container whose name the item's
// container holds, in the dispatcher's order.
TEST_F(DispatcherTest, TheCodecListRunsTheRulesOfEveryContainerItsNameHolds)
{
    selectNew();
    struct Case {
        const char* container;
        QStringList rules;
    };
    const QStringList mpeg = {"ApplyMPEGVideoRules(H264, false)", "ApplyMPEGAudioRules(H264)"};
    const Case cases[] = {
        {"mpeg ts", mpeg + QStringList{"ApplyMPEGTSVideoRules(H264, false)", "ApplyMPEGTSAudioRules(H264)"}},
        {"MPEG PS", mpeg + QStringList{"ApplyMPEGPSVideoRules(H264, false)", "ApplyMPEGPSAudioRules(H264)"}},
        {"MPEG", mpeg},
        {"MPEG-TS", mpeg},
        {"MOV", {"ApplyMOVVideoRules(H264, false)", "ApplyMOVAudioRules(H264)"}},
        {"GIF", {}},
        {"WEBP", {}},
        {"MP3", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ruleRecorder().clear();
        applyVideoCodecRules(QLatin1String(c.container), QStringLiteral("H264"));
        EXPECT_EQ(calls(), c.rules) << c.container;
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

// Rules given no item act on none, not on the selected row.
TEST_F(DispatcherTest, NoItemGivenNothingRuns)
{
    BatchItems.append(makeItem());
    batchListView().SelectedBatchIndex = 0;
    EXPECT_FALSE(ApplyContainerRules(QStringLiteral("MP4"), true));
    EXPECT_EQ(calls(), QStringList{QStringLiteral("ApplyContainerRules(MP4, true)")});
    EXPECT_TRUE(lines(RuleTraceEntry::Kind::Reload).isEmpty());
}

// The rules given an item act on it, whichever row is selected: their
// windows' target and reloads are that item's, and the selection stays.
TEST_F(DispatcherTest, TheRulesGivenAnItemActOnItNotOnTheSelection)
{
    BatchItems.append(makeItem());
    const BatchItemPtr given = makeItem();
    BatchItems.append(given);
    batchListView().SelectedBatchIndex = 0;
    EXPECT_TRUE(ApplyContainerRules(given, QStringLiteral("MP4"), true));
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    const QStringList reloads = lines(RuleTraceEntry::Kind::Reload);
    ASSERT_FALSE(reloads.isEmpty());
    EXPECT_TRUE(reloads.contains(QStringLiteral("LoadVideoSettings(1)"))) << reloads.join(u' ').toStdString();
    const QStringList targets = lines(RuleTraceEntry::Kind::Target);
    ASSERT_FALSE(targets.isEmpty());
    for (const QString& target : targets)
        EXPECT_TRUE(target.startsWith(QLatin1String("target(1,"))) << target.toStdString();
    // Afterwards they have no item again, the selected one included.
    ruleRecorder().clear();
    EXPECT_FALSE(ApplyContainerRules(QStringLiteral("MP4"), true));
    EXPECT_TRUE(lines(RuleTraceEntry::Kind::Reload).isEmpty());
    EXPECT_TRUE(lines(RuleTraceEntry::Kind::Target).isEmpty());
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
        {"MOV", false, "H265", 0, {"ApplyMOVAudioRules(H264)"}},
        {"MOV", true, "H265", 0, {"ApplyMOVAudioRules(H264)"}},
        {"MP3", false, "H265", 1, {}},
        {"GIF", false, "GIF", 1, {}},
        {"", false, "H264", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        initialiseModuleState();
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
