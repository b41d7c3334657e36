// The format rules on the real settings windows: every control a rule sets
// is there and of a kind its step fits; the rules' defaults reach the item
// through the windows' own handlers, and the stores agree with the model
// of those handlers that the format matrix runs without windows.

#include "ui/settings/settings_fixture.h"

#include "rules/format_matrix/handler_model.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "records/records.h"
#include "rules/bitrate_estimate.h"
#include "rules/container_rules.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/rule_sets.h"
#include "ui/settings/settings_rules_host.h"

#include <optional>
#include <set>

namespace kestrova::test {
namespace {

// Whether a control of that widget can take the step.
bool fits(StepKind kind, QWidget* w)
{
    const bool list = qobject_cast<PopupMenu*>(w) || qobject_cast<ComboBox*>(w);
    switch (kind) {
    case StepKind::Rows:
    case StepKind::Select:
    case StepKind::StoredCodec:
        return list;
    case StepKind::Value:
        return qobject_cast<HudSliderBase*>(w) != nullptr;
    case StepKind::Text:
        return qobject_cast<TextField*>(w) || qobject_cast<ComboBox*>(w);
    case StepKind::Check:
        return qobject_cast<CheckBox*>(w) != nullptr;
    case StepKind::Enable:
        return w != nullptr;
    }
    return false;
}

// Every field of a record as "name=value" (the kinds the rules reach).
template <class Record>
QStringList fieldsOf(const std::shared_ptr<Record>& record, const char* prefix)
{
    QStringList out;
    if (!record)
        return out;
    record->visitFields([&](const char* name, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        QString text;
        if constexpr (std::is_same_v<T, QString>)
            text = value;
        else if constexpr (std::is_same_v<T, bool>)
            text = value ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_arithmetic_v<T>)
            text = QString::number(value);
        else
            return;
        out << QLatin1String(prefix) + QLatin1String(name) + QLatin1Char('=') + text;
    });
    return out;
}

QStringList storedSettings(const BatchItemPtr& item)
{
    QStringList all = fieldsOf(item->video(), "video.");
    all << fieldsOf(item->EncodeAudioStreamsObjects.empty() ? nullptr : item->EncodeAudioStreamsObjects[0], "audio.");
    all << fieldsOf(item->advanced(), "advanced.") << fieldsOf(item->general(), "general.");
    return all;
}

// The lines of the first list that the second lacks, and the other way.
QString difference(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line))
            out << QStringLiteral("- ") + line;
    for (const QString& line : b)
        if (!a.contains(line))
            out << QStringLiteral("+ ") + line;
    return out.join(QLatin1Char('\n'));
}

class FormatRulesWindows : public SettingsFixture {
protected:
    void TearDown() override
    {
        m_given.reset();
        SettingsFixture::TearDown();
    }

    // An item of `container` (its first extension), appended and selected;
    // the rules the tests call act on it, as when the windows give it.
    BatchItemPtr addItemOf(const QString& container)
    {
        BatchItemPtr i = addItem();
        i->EncodeContainer = container;
        if (const ContainerRules* rules = findVideoContainer(container))
            i->EncodeFileExtension = rules->video->extensions.toStringList().first();
        giveToRules(i);
        return i;
    }

    // The rules act on `item` from here on.
    void giveToRules(const BatchItemPtr& item)
    {
        m_given.reset();
        m_given.emplace(item);
    }

    std::optional<RuleItemScope> m_given;

    // The user picks a row of the video window's codec list.
    static void pickVideoCodec(const QString& codec)
    {
        PopupMenu* list = WindowVideoSettings::instance().Convert_VideoCodec;
        const int row = list->indexOfRow(codec);
        ASSERT_GE(row, 0) << codec.toStdString();
        list->setSelectedRowIndex(row);
    }

    // The user picks a row of a list of the video window.
    static void pickRow(PopupMenu* list, const QString& text)
    {
        const int row = list->indexOfRow(text);
        ASSERT_GE(row, 0) << text.toStdString();
        list->setSelectedRowIndex(row);
    }

    static QStringList rowsOf(const PopupMenu* list)
    {
        QStringList rows;
        for (int i = 0; i < list->rowCount(); ++i)
            rows << list->rowText(i);
        return rows;
    }
    static QStringList rowsOf(const ComboBox* list)
    {
        QStringList rows;
        for (int i = 0; i < list->rowCount(); ++i)
            rows << list->rowText(i);
        return rows;
    }

    static QJsonObject firstStream(const QJsonObject& description, const char* type)
    {
        for (const auto& s : description.value(QStringLiteral("streams")).toArray())
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
                return s.toObject();
        return {};
    }
};

TEST_F(FormatRulesWindows, EveryControlARuleSetsIsThereWithItsKind)
{
    std::vector<std::pair<StepKind, RuleControl>> uses = {
        {StepKind::Rows, ctl::Convert_FileExtension},
        {StepKind::Rows, ctl::Convert_VideoCodec},
        // The DNxHD and DV rules' own controls.
        {StepKind::Check, ctl::Convert_AdvancedILDCT},
        {StepKind::Rows, ctl::VideoBitrateManual},
        {StepKind::Rows, ctl::VideoFPS},
    };
    const auto add = [&](Steps steps) {
        for (const RuleStep& s : steps)
            uses.emplace_back(s.kind, s.control);
    };
    for (const ContainerRules& c : videoContainers()) {
        for (const CodecBranch& b : c.video->branches)
            add(b.steps);
        if (c.audio)
            for (const CodecBranch& b : c.audio->branches)
                add(b.steps);
    }
    for (const AudioOnlyRuleSet* f : audioOnlyFormats())
        add(f->steps);

    std::set<std::string> checked;
    for (const auto& [kind, control] : uses) {
        const std::string key = std::to_string(int(kind)) + control.name + std::to_string(int(control.window));
        if (!checked.insert(key).second)
            continue;
        QWidget* w = settingsRuleControl(control);
        ASSERT_NE(w, nullptr) << control.name;
        EXPECT_TRUE(fits(kind, w)) << control.name << " of kind " << w->metaObject()->className() << " for step "
                                   << int(kind);
    }
    EXPECT_GT(checked.size(), 40u);
}

// The stored codec survives the refill of the codec list: the rows come in
// with none selected (no handler stores a passing codec), then the stored
// codec's row is selected. The windows answer the steps the recorder
// writes when no host is installed, in the same order.
TEST_F(FormatRulesWindows, AStoredPcmCodecKeepsThroughTheMovRules)
{
    class Watch : public RecordingRulesHost {
    public:
        using RecordingRulesHost::RecordingRulesHost;
        bool selectStoredCodecRow(const RuleControl& c, qint64 row, qint64 defaultRow) override
        {
            shownBefore = WindowAudioSettings::instance().Convert_AudioCodec->selectedRowIndex();
            rowsBefore = WindowAudioSettings::instance().Convert_AudioCodec->rowCount();
            codecBefore = BatchItems.at(batchListView().SelectedBatchIndex)->EncodeAudioStreamsObjects[0]->codec;
            return RecordingRulesHost::selectStoredCodecRow(c, row, defaultRow);
        }
        int shownBefore = -2, rowsBefore = 0;
        QString codecBefore;
    };

    const auto run = [&] {
        BatchItemPtr i = addItemOf(QStringLiteral("MOV"));
        i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PCM_S24LE");
        LoadingSettings = false;
        ApplyContainerRules(QStringLiteral("MOV"), false);
        return i;
    };

    Watch watch(&settingsWindowsRulesHost());
    setRulesHost(&watch);
    const BatchItemPtr i = run();
    EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("PCM_S24LE"));
    EXPECT_EQ(watch.shownBefore, -1);
    EXPECT_GT(watch.rowsBefore, 5);
    EXPECT_EQ(watch.codecBefore, QStringLiteral("PCM_S24LE"));
    EXPECT_EQ(WindowAudioSettings::instance().Convert_AudioCodec->selectedText(), QStringLiteral("PCM_S24LE"));
    EXPECT_EQ(WindowAdvancedSettings::instance().VideoGOPSize->text(), QStringLiteral("Auto"));
    EXPECT_EQ(i->advanced()->EncodeOption_GOPSize, QStringLiteral("Auto"));
    EXPECT_FALSE(LoadingSettings);
    const QStringList withWindows = watch.lines();

    resetAll();
    setRulesHost(nullptr);
    run();
    EXPECT_EQ(ruleRecorder().lines(), withWindows);
    EXPECT_GT(withWindows.size(), 30);
}

// A stored audio copy meets an audio filter while the rules select the
// stored codec: the refusal is told once the rule has ended, not between
// its steps.
TEST_F(FormatRulesWindows, AStreamCopyRefusalWaitsForTheRulesEnd)
{
    const BatchItemPtr i = addItemOf(QStringLiteral("MOV"));
    i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PassThru");
    auto filter = std::make_shared<FilterObject>();
    filter->filterKind = QStringLiteral("Audio");
    i->EncodeFilterObjects.push_back(filter);
    std::size_t stepsAtMessage = 0;
    onMessage = [&] { stepsAtMessage = rules.trace().size(); };
    LoadingSettings = false;
    ApplyContainerRules(QStringLiteral("MOV"), false);
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("You cannot set the audio codec to 'Passthru'")));
    EXPECT_EQ(stepsAtMessage, rules.trace().size()) << "told after the last step";
    EXPECT_EQ(WindowAudioSettings::instance().Convert_AudioCodec->selectedText(), QStringLiteral("PassThru"));

    // Outside a rule the refusal is told at once.
    messages.clear();
    WindowAudioSettings::instance().Convert_AudioCodec->setSelectedRowIndex(0);
    EXPECT_EQ(messages.size(), 1);
}

// A video codec picked for an MPEG TS or PS item runs the MPEG rules before
// the item's own: the MPEG audio default is stored first, and the item's own
// rules keep it for a copied video stream.
TEST_F(FormatRulesWindows, ACodecPickedForAnMpegStreamItemRunsTheMpegRulesFirst)
{
    for (const char* container : {"MPEG TS", "MPEG PS"}) {
        SCOPED_TRACE(container);
        resetAll();
        const BatchItemPtr i = addItemOf(QLatin1String(container));
        LoadingSettings = false;
        ApplyContainerRules(QLatin1String(container), false);
        i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
        pickVideoCodec(QStringLiteral("PassThru"));
        EXPECT_EQ(i->video()->codec, QStringLiteral("PassThru"));
        EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("AC3"));
        EXPECT_EQ(WindowAudioSettings::instance().Convert_AudioCodec->selectedText(), QStringLiteral("AC3"));
    }
}

// MP4's H.264 defaults, stored by the windows' handlers with the flag down,
// then the H.265 branch picked in the codec list; both lines encode.
TEST_F(FormatRulesWindows, Mp4DefaultsForH264AndH265Encode)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source, 1.0, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    const BatchItemPtr i = importFile(source);
    ASSERT_TRUE(i);
    giveToRules(i);
    i->EncodeContainer = QStringLiteral("MP4");
    i->EncodeFileExtension = QStringLiteral(".mp4");
    LoadingSettings = false;
    ApplyContainerRules(QStringLiteral("MP4"), false);
    ASSERT_EQ(i->video()->codec, QStringLiteral("H264"));

    const auto& v = *i->video();
    EXPECT_EQ(v.resolution, QStringLiteral("Original"));
    EXPECT_EQ(v.fps, QStringLiteral("Original"));
    EXPECT_EQ(v.CRF, 20);
    EXPECT_EQ(v.QVideo, -1);
    EXPECT_EQ(v.PixelFormat, QStringLiteral("YUV420p"));
    EXPECT_EQ(v.bitratePreset, 5);
    EXPECT_EQ(v.bitrateManual, QString::number(EstimateVideoBitrate(i->VideoResolution, i->VideoFPS, 5, *i), 'g', 15));
    const auto& a = *i->advanced();
    EXPECT_EQ(a.EncodeOption_Trellis, 1);
    EXPECT_EQ(a.EncodeOption_GOPSize, QStringLiteral("Auto"));
    EXPECT_DOUBLE_EQ(a.EncodeOption_Qcompress, 0.5);
    EXPECT_EQ(a.EncodeOption_MotionEstimation, 7);
    EXPECT_EQ(a.EncodeOption_BFrames, 5);
    EXPECT_EQ(i->general()->EncodeOption_FOURCC, QString());
    EXPECT_EQ(WindowAdvancedSettings::instance().Convert_AdvancedQcompress->DisplayDeler, 100);
    ASSERT_TRUE(encode(i)) << i->plan.encodeLine.toStdString();
    QJsonObject description = probe(outputOf(i));
    EXPECT_EQ(firstStream(description, "video").value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(firstStream(description, "audio").value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));

    pickVideoCodec(QStringLiteral("H265"));
    EXPECT_EQ(i->video()->codec, QStringLiteral("H265"));
    EXPECT_DOUBLE_EQ(a.EncodeOption_Qcompress, 0.6);
    EXPECT_EQ(a.EncodeOption_BFrames, 6);
    EXPECT_EQ(a.EncodeOption_265EMRange, 57);
    EXPECT_EQ(a.EncodeOption_265ME, 1);
    EXPECT_EQ(a.EncodeOption_265SUBME, 2);
    EXPECT_EQ(a.EncodeOption_265Preset, 4);
    EXPECT_EQ(i->general()->EncodeOption_FOURCC, QStringLiteral("hvc1"));
    i->IsConverted = false;
    ASSERT_TRUE(encode(i)) << i->plan.encodeLine.toStdString();
    description = probe(outputOf(i));
    const QJsonObject video = firstStream(description, "video");
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("hevc"));
    EXPECT_EQ(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("hvc1"));
}

// DNxHD after H.264 in MOV offers its own sizes, bitrates and rates; a size
// picked afterwards narrows the bitrates (the DNxHD rules run from the size
// list's handler). DV's NTSC size narrows its frame rates.
TEST_F(FormatRulesWindows, MovDnxhdAndDvFollowTheSizePicked)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = dir.filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(makeTestClip(source, 0.4, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    const BatchItemPtr i = importFile(source);
    ASSERT_TRUE(i);
    giveToRules(i);
    ASSERT_EQ(i->EncodeContainer, QStringLiteral("MOV"));
    LoadingSettings = false;
    ApplyContainerRules(QStringLiteral("MOV"), false);
    ASSERT_EQ(i->video()->codec, QStringLiteral("H264"));
    WindowVideoSettings& w = WindowVideoSettings::instance();

    pickVideoCodec(QStringLiteral("DNxHD"));
    EXPECT_EQ(rowsOf(w.VideoResolution), (QStringList{"1280x720 (HD720)", "1920x1080 (HD1080)", "1440x1080"}));
    EXPECT_EQ(w.VideoResolution->selectedText(), QStringLiteral("1920x1080 (HD1080)"));
    EXPECT_EQ(rowsOf(w.VideoBitrateManual), (QStringList{"36000", "60000", "90000", "120000", "185000"}));
    EXPECT_TRUE(w.VideoBitrateManual->isEnabled());
    EXPECT_EQ(w.VideoBitrateManual->text(), QStringLiteral("120000"));
    EXPECT_EQ(w.VideoFPS->text(), QStringLiteral("23.976fps NTSC"));
    EXPECT_EQ(w.VideoBitRatePreset->selectedText(), QStringLiteral("Manual"));
    EXPECT_EQ(w.Convert_VideoPixFormat->selectedText(), QStringLiteral("YUV422p"));
    EXPECT_EQ(i->video()->bitrateManual, QStringLiteral("120000"));
    EXPECT_EQ(i->video()->PixelFormat, QStringLiteral("YUV422p"));
    ASSERT_TRUE(encode(i)) << i->plan.encodeLine.toStdString();
    EXPECT_EQ(firstStream(probe(outputOf(i)), "video").value(QStringLiteral("codec_name")).toString(),
              QStringLiteral("dnxhd"));

    pickRow(w.VideoResolution, QStringLiteral("1280x720 (HD720)"));
    EXPECT_EQ(rowsOf(w.VideoBitrateManual), (QStringList{"60000", "90000"}));
    EXPECT_FALSE(WindowAdvancedSettings::instance().Convert_AdvancedILDCT->value());
    EXPECT_FALSE(i->advanced()->EncodeOption_ILDCT);
    i->IsConverted = false;
    ASSERT_TRUE(encode(i)) << i->plan.encodeLine.toStdString();
    const QJsonObject hd720 = firstStream(probe(outputOf(i)), "video");
    EXPECT_EQ(hd720.value(QStringLiteral("codec_name")).toString(), QStringLiteral("dnxhd"));
    EXPECT_EQ(hd720.value(QStringLiteral("width")).toInt(), 1280);

    pickVideoCodec(QStringLiteral("DVVIDEO"));
    pickRow(w.VideoResolution, QStringLiteral("720x480 (NTSC)"));
    EXPECT_EQ(w.VideoFPS->rowCount(), 2);
    EXPECT_EQ(w.VideoFPS->text(), QStringLiteral("29.97fps NTSC"));
    EXPECT_EQ(w.Convert_VideoPixFormat->selectedText(), QStringLiteral("YUV411p"));
    i->IsConverted = false;
    ASSERT_TRUE(encode(i)) << i->plan.encodeLine.toStdString();
    const QJsonObject dv = firstStream(probe(outputOf(i)), "video");
    EXPECT_EQ(dv.value(QStringLiteral("codec_name")).toString(), QStringLiteral("dvvideo"));
    EXPECT_EQ(dv.value(QStringLiteral("width")).toInt(), 720);
    EXPECT_EQ(dv.value(QStringLiteral("height")).toInt(), 480);
    EXPECT_EQ(dv.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv411p"));
    EXPECT_EQ(dv.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30000/1001"));
}

// The format matrix gives items their defaults through a model of the
// windows' handlers; what it stores is what the windows store, for every
// video codec of every container.
TEST_F(FormatRulesWindows, TheMatrixModelStoresWhatTheWindowsStore)
{
    int compared = 0;
    for (const ContainerRules& c : videoContainers()) {
        for (const QString& codec : c.video->codecs.toStringList()) {
            const QString container = ruleText(c.name);
            const std::string name = container.toStdString() + " " + codec.toStdString();

            resetAll();
            HandlerModel model;
            setRulesHost(&model);
            BatchItemPtr modelled = addItemOf(container);
            LoadingSettings = false;
            ApplyContainerRules(container, false);
            model.pickVideoCodec(codec);
            const QStringList byModel = storedSettings(modelled);

            resetAll();
            setRulesHost(&settingsWindowsRulesHost());
            BatchItemPtr shown = addItemOf(container);
            LoadingSettings = false;
            ApplyContainerRules(container, false);
            pickVideoCodec(codec);
            const QStringList byWindows = storedSettings(shown);

            const QString differs = difference(byModel, byWindows);
            EXPECT_TRUE(differs.isEmpty()) << name << "\n" << differs.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

// The rules applied to an item that the windows do not show read nothing
// of the item they show: they store what they store when the item is the
// one shown, the item shown keeps its records and the windows stay on it.
TEST_F(FormatRulesWindows, RulesForAnItemTheWindowsDoNotShowStoreAsForTheShownOne)
{
    const auto run = [&](bool shown) {
        resetAll();
        WindowVideoSettings& w = WindowVideoSettings::instance();
        const BatchItemPtr item = addItemOf(QStringLiteral("MP4"));
        // Another item, shown with its own size, rate and bitrate preset.
        const BatchItemPtr other = addItemOf(QStringLiteral("FLV"));
        LoadingSettings = false;
        ApplyContainerRules(other, QStringLiteral("FLV"), false);
        pickRow(w.VideoResolution, QStringLiteral("320x240 (QVGA)"));
        w.VideoBitRatePreset->setSelectedRowIndex(4);
        w.VideoFPS->setSelectedRowIndex(3);
        if (shown) {
            batchListView().SelectedBatchIndex = BatchItems.indexOf(item);
            const LoadingSettingsScope loading;
            ApplyContainerRules(item, item->EncodeContainer, true);
        }
        const QStringList otherBefore = storedSettings(other);
        const BatchItemPtr showing = w.targetItem();
        const QString sizeShown = w.VideoResolution->selectedText();
        LoadingSettings = false;
        ApplyContainerRules(item, QStringLiteral("VOB"), false);
        EXPECT_EQ(storedSettings(other), otherBefore);
        EXPECT_EQ(w.targetItem(), showing);
        if (!shown) {
            EXPECT_EQ(w.VideoResolution->selectedText(), sizeShown);
        }
        return storedSettings(item);
    };
    const QStringList notShown = run(false);
    const QStringList shown = run(true);
    EXPECT_TRUE(notShown.contains(QStringLiteral("video.resolution=720x576 (PAL)")));
    const QString differs = difference(notShown, shown);
    EXPECT_TRUE(differs.isEmpty()) << differs.toStdString();
}

// The same for every audio codec row beside each container's default video
// codec.
TEST_F(FormatRulesWindows, TheMatrixModelStoresTheAudioRowsAsTheWindowsDo)
{
    int compared = 0;
    for (const ContainerRules& c : videoContainers()) {
        if (!c.audio)
            continue;
        const QString container = ruleText(c.name);
        resetAll();
        setRulesHost(&settingsWindowsRulesHost());
        addItemOf(container);
        LoadingSettings = false;
        ApplyContainerRules(container, false);
        const int rows = WindowAudioSettings::instance().Convert_AudioCodec->rowCount();
        ASSERT_GT(rows, 0) << container.toStdString();
        for (int row = 0; row < rows; ++row) {
            resetAll();
            HandlerModel model;
            setRulesHost(&model);
            BatchItemPtr modelled = addItemOf(container);
            LoadingSettings = false;
            ApplyContainerRules(container, false);
            model.pickAudioCodec(row);
            const QStringList byModel = storedSettings(modelled);

            resetAll();
            setRulesHost(&settingsWindowsRulesHost());
            BatchItemPtr shown = addItemOf(container);
            LoadingSettings = false;
            ApplyContainerRules(container, false);
            WindowAudioSettings::instance().Convert_AudioCodec->setSelectedRowIndex(row);
            const QStringList byWindows = storedSettings(shown);

            const QString differs = difference(byModel, byWindows);
            EXPECT_TRUE(differs.isEmpty()) << container.toStdString() << " audio row " << row << "\n"
                                           << differs.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

// Each audio codec shows the sample rates, bitrates and channels it takes:
// a row the new codec does not take gives way to "Original", stored so;
// picking a codec back brings the container's rows back.
TEST_F(FormatRulesWindows, TheAudioListsShowWhatTheCodecTakes)
{
    setRulesHost(&settingsRulesHost());
    BatchItemPtr item = addItemOf(QStringLiteral("MKV"));
    LoadingSettings = false;
    ApplyContainerRules(QStringLiteral("MKV"), false);
    WindowAudioSettings& w = WindowAudioSettings::instance();
    const auto rows = [](PopupMenu* list) {
        QStringList out;
        for (int i = 0; i < list->rowCount(); ++i)
            out << list->rowText(i);
        return out;
    };
    const auto pick = [&](const char* codec) {
        const int row = w.Convert_AudioCodec->indexOfRow(QLatin1String(codec));
        ASSERT_GE(row, 0) << codec;
        w.Convert_AudioCodec->setSelectedRowIndex(row);
    };
    pick("AAC");
    const QStringList allRates = rows(w.Convert_AudioSampleRate);
    ASSERT_TRUE(allRates.contains(QStringLiteral("44100Hz")));
    w.Convert_AudioSampleRate->setSelectedRowIndex(int(allRates.indexOf(QStringLiteral("44100Hz"))));
    w.Convert_AudioChannels->setSelectedRowIndex(w.Convert_AudioChannels->indexOfRow(QStringLiteral("7.1")));
    w.Convert_AudioBitrate->setText(QStringLiteral("256kbit/s"));
    AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
    EXPECT_EQ(audio.sampelrate, QStringLiteral("44100Hz"));
    EXPECT_EQ(audio.channels, QStringLiteral("7.1"));

    pick("OPUS");
    EXPECT_EQ(rows(w.Convert_AudioSampleRate), (QStringList{"Original", "48000Hz"}));
    EXPECT_EQ(audio.sampelrate, QStringLiteral("Original"));
    pick("MP3");
    EXPECT_FALSE(rows(w.Convert_AudioChannels).contains(QStringLiteral("5.1")));
    EXPECT_EQ(audio.channels, QStringLiteral("Original"));
    EXPECT_EQ(audio.bitrate, QStringLiteral("256kbit/s"));
    pick("MP2");
    // MP2's own default bitrate row, among the rows it takes.
    EXPECT_EQ(w.Convert_AudioBitrate->text(), QStringLiteral("128kbit/s"));
    EXPECT_FALSE(w.Convert_AudioBitrate->findText(QStringLiteral("448kbit/s")) >= 0);
    pick("AAC");
    EXPECT_EQ(rows(w.Convert_AudioSampleRate), allRates);
    EXPECT_TRUE(rows(w.Convert_AudioChannels).contains(QStringLiteral("7.1")));
    setRulesHost(nullptr);
}

// Vorbis's bitrates depend on its channels: the window offers the rows the
// chosen channels take (the source's for "Original"), and a chosen row the
// new channels do not take gives way to "Original".
TEST_F(FormatRulesWindows, TheVorbisBitratesFollowTheChannels)
{
    setRulesHost(&settingsRulesHost());
    BatchItemPtr item = addItemOf(QStringLiteral("WEBM"));
    item->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s\r\n");
    item->AudioChannels = QStringLiteral("STEREO");
    item->AudioSampleRate = QStringLiteral("48000 HZ");
    LoadingSettings = false;
    ApplyContainerRules(QStringLiteral("WEBM"), false);
    WindowAudioSettings& w = WindowAudioSettings::instance();
    const int ogg = w.Convert_AudioCodec->indexOfRow(QStringLiteral("OGG"));
    ASSERT_GE(ogg, 0);
    w.Convert_AudioCodec->setSelectedRowIndex(ogg);
    const auto bitrates = [&] {
        QStringList out;
        for (int i = 0; i < w.Convert_AudioBitrate->count(); ++i)
            out << w.Convert_AudioBitrate->itemText(i);
        return out;
    };
    const auto pickChannels = [&](const char* row) {
        const int at = w.Convert_AudioChannels->indexOfRow(QLatin1String(row));
        ASSERT_GE(at, 0) << row;
        w.Convert_AudioChannels->setSelectedRowIndex(at);
    };
    const QStringList stereo = bitrates();
    EXPECT_TRUE(stereo.contains(QStringLiteral("64kbit/s")) && stereo.contains(QStringLiteral("448kbit/s")))
        << stereo.join(' ').toStdString();
    w.Convert_AudioBitrate->setText(QStringLiteral("128kbit/s"));
    AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
    EXPECT_EQ(audio.bitrate, QStringLiteral("128kbit/s"));

    pickChannels("5.0");
    EXPECT_EQ(bitrates(),
              (QStringList{"Original", "160kbit/s", "192kbit/s", "256kbit/s", "320kbit/s", "384kbit/s", "448kbit/s"}));
    EXPECT_EQ(audio.bitrate, QStringLiteral("Original"));
    pickChannels("Mono");
    EXPECT_EQ(bitrates(), (QStringList{"Original", "64kbit/s", "96kbit/s", "128kbit/s", "160kbit/s", "192kbit/s"}));
    pickChannels("Original");
    EXPECT_EQ(bitrates(), stereo);
    setRulesHost(nullptr);
}

} // namespace
} // namespace kestrova::test
