// What a settings control's change stores and sets on other controls, as
// the values host of the rules runs it; the settings windows run the same
// functions (tests/ui/settings give the same rows to the video window).

#include "rules_fixture.h"

#include "batch/flag_scope.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "rules/rule_values.h"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

class ControlEffectsTest : public RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        setRulesHost(&host);
    }

    // The user's choice of `row` among `rows` of a list, for the item.
    void pick(const BatchItemPtr& item, const RuleControl& list, const QStringList& rows, qint64 row)
    {
        ASSERT_TRUE(host.setTarget(item, 0));
        host.deleteAllRows(list);
        host.addRows(list, rows);
        host.selectRow(list, row);
    }

    RuleValuesHost host;
};

// The size rows the lists hold, and rows of other spellings (an upper-case
// "X", a label without its space or after two, spaces round the "x", no
// "x" at all): each gives the fields the numbers alone.
TEST_F(ControlEffectsTest, SizeRowsGiveTheirWidthAndHeight)
{
    struct Case {
        const char* row;
        const char* width;
        const char* height;
        bool editable;
    };
    const Case cases[] = {
        {"1280x720 (HD720)", "1280", "720", true},
        {"5120x2160 (5K UW)", "5120", "2160", true},
        {"720x576", "720", "576", true},
        {"1440x1080", "1440", "1080", true},
        {"1280X720 (HD720)", "1280", "720", true},
        {"1280x720(HD720)", "1280", "720", true},
        {"1280x720  (HD720)", "1280", "720", true},
        {"1280 x 720", "1280", "720", true},
        {"720", "", "720", true},
        {"Custom", "100", "100", true},
        {"custom", "100", "100", true},
        {"Original", "", "", false},
        {"Ignore", "", "", false},
        {"", "", "", true},
    };
    const BatchItemPtr item = selectNew();
    VideoObject& video = *item->video();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QString row = QString::fromLatin1(c.row);
        const FrameSizeEffect size = frameSizeOfRow(row);
        EXPECT_EQ(size.width, QString::fromLatin1(c.width));
        EXPECT_EQ(size.height, QString::fromLatin1(c.height));
        EXPECT_EQ(size.editable, c.editable);

        // The values host stores the same and shows it in its fields.
        video.aspectratio = 10;
        pick(item, ctl::VideoResolution, {QStringLiteral("Ignore"), row}, 1);
        EXPECT_EQ(video.resolution, row);
        EXPECT_EQ(video.resolutionX, size.width);
        EXPECT_EQ(video.resolutionY, size.height);
        EXPECT_EQ(video.aspectratio, 1);
        EXPECT_EQ(host.control(ctl::VideoResolutionX).text, size.width);
        EXPECT_EQ(host.control(ctl::VideoResolutionY).text, size.height);
        EXPECT_EQ(host.control(ctl::VideoResolutionY).enabled, c.editable);
        EXPECT_EQ(host.control(ctl::Convert_ASpectratio).selected, 1);
    }

    // While loading the fields follow the row and nothing is stored.
    video.resolutionX = QStringLiteral("640");
    {
        const LoadingSettingsScope loading;
        pick(item, ctl::VideoResolution, {QStringLiteral("Ignore"), QStringLiteral("Custom")}, 1);
    }
    EXPECT_EQ(host.control(ctl::VideoResolutionX).text, QStringLiteral("100"));
    EXPECT_EQ(video.resolutionX, QStringLiteral("640"));
}

// DNxHD's bitrates follow the size and the rate, DV's frame rates the size
// only; other codecs run no rule of their own.
TEST_F(ControlEffectsTest, DnxhdAndDvRunTheirRulesAfterASizeOrRate)
{
    struct Case {
        const char* codec;
        bool dnxhdAfterSize;
        bool dvAfterSize;
        bool dnxhdAfterRate;
    };
    const Case cases[] = {
        {"DNxHD", true, false, true},  {"dnxhd", true, false, true}, {"DVVIDEO", false, true, false},
        {"H264", false, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        VideoObject video;
        video.codec = QString::fromLatin1(c.codec);
        EXPECT_EQ(codecRulesAfterSize(&video).dnxhdBitrates, c.dnxhdAfterSize);
        EXPECT_EQ(codecRulesAfterSize(&video).dvFrameRates, c.dvAfterSize);
        EXPECT_EQ(codecRulesAfterFrameRate(&video).dnxhdBitrates, c.dnxhdAfterRate);
        EXPECT_FALSE(codecRulesAfterFrameRate(&video).dvFrameRates);
    }
    EXPECT_FALSE(codecRulesAfterSize(nullptr).dnxhdBitrates);
    EXPECT_FALSE(codecRulesAfterSize(nullptr).dvFrameRates);
}

// A frame rate of a VOB output brings its DVD standard as the target type,
// and a picked size of the other standard the size of its own; another
// output's, and any rate while loading, only the rate or nothing.
TEST_F(ControlEffectsTest, AVobRateBringsItsDvdStandard)
{
    struct Case {
        const char* container;
        const char* rate;
        std::optional<qint64> targetRow;
        const char* target;  // stored by the values host
        const char* sizeRow; // the size row the rate brings for 720x576; "" for none
    };
    const Case cases[] = {
        {"VOB", "25fps PAL", 1, "PAL-DVD", ""},
        {"VOB", "29.97fps NTSC", 2, "NTSC-DVD", "720x480 (NTSC)"},
        {"VOB", "23.97fps ntsc", 2, "NTSC-DVD", "720x480 (NTSC)"},
        {"VOB", "50fps", std::nullopt, "Disable", ""},
        {"MKV", "25fps PAL", std::nullopt, "Disable", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.rate);
        const BatchItemPtr item = selectNew();
        item->EncodeContainer = QString::fromLatin1(c.container);
        item->general()->EncodeOption_TargetType = QStringLiteral("Disable");
        VideoObject& stored = *item->video();
        stored.resolution = QStringLiteral("720x576 (PAL)");
        stored.resolutionX = QStringLiteral("720");
        stored.resolutionY = QStringLiteral("576");
        const QString rate = QString::fromLatin1(c.rate);
        VideoObject copy = stored;
        const FrameRateEffect effect = changeVideoFrameRate(*item, &copy, rate);
        EXPECT_EQ(effect.targetTypeRow, c.targetRow);
        EXPECT_EQ(effect.sizeRow, QString::fromLatin1(c.sizeRow));
        EXPECT_EQ(copy.fps, rate);
        {
            const LoadingSettingsScope loading;
            const FrameRateEffect loaded = changeVideoFrameRate(*item, &copy, QStringLiteral("12fps"));
            EXPECT_EQ(loaded.targetTypeRow, std::nullopt);
            EXPECT_EQ(loaded.sizeRow, QString());
        }
        EXPECT_EQ(copy.fps, rate);

        pick(item, ctl::VideoFPS, {QStringLiteral("Original"), rate}, 1);
        EXPECT_EQ(item->video()->fps, rate);
        EXPECT_EQ(item->general()->EncodeOption_TargetType, QString::fromLatin1(c.target));
        EXPECT_EQ(item->video()->resolution,
                  *c.sizeRow ? QString::fromLatin1(c.sizeRow) : QStringLiteral("720x576 (PAL)"));
    }
}

// The quality sliders exclude each other and the bitrate controls; the
// bitrate preset opens the typed bitrate for its manual row only.
TEST_F(ControlEffectsTest, QualityAndBitratePresetOpenWhatTheyLeave)
{
    const BatchItemPtr item = selectNew();
    VideoObject& video = *item->video();
    ASSERT_TRUE(host.setTarget(item, 0));
    host.setValue(ctl::VideoQVideo, 5);
    host.setValue(ctl::VideoCRF, 23);
    EXPECT_EQ(video.CRF, 23);
    EXPECT_EQ(video.QVideo, -1);
    EXPECT_EQ(host.control(ctl::VideoQVideo).value, -1);
    EXPECT_FALSE(host.control(ctl::VideoBitRatePreset).enabled);
    EXPECT_FALSE(host.control(ctl::VideoBitrateManual).enabled);
    EXPECT_TRUE(host.control(ctl::VideoMaxrate).enabled);

    // Both off: the preset opens, the typed bitrate with the manual row.
    for (const qint64 preset : {0, 2}) {
        SCOPED_TRACE(preset);
        host.control(ctl::VideoBitRatePreset).selected = preset;
        host.setValue(ctl::VideoCRF, 23);
        host.setValue(ctl::VideoCRF, -1);
        EXPECT_EQ(video.CRF, -1);
        EXPECT_TRUE(host.control(ctl::VideoBitRatePreset).enabled);
        EXPECT_EQ(host.control(ctl::VideoBitrateManual).enabled, preset == 0);
    }

    // One off while the other is on changes no other control.
    VideoObject copy;
    const QualityEffect stays = videoQualityChange(&VideoObject::QVideo, -1, 23, 0);
    copy.QVideo = 7;
    stays.store(&copy);
    EXPECT_FALSE(stays.otherOff);
    EXPECT_FALSE(stays.presetOpen.has_value());
    EXPECT_FALSE(stays.bitrateOpen.has_value());
    EXPECT_EQ(copy.QVideo, -1);

    for (const qint64 row : {0, 3}) {
        SCOPED_TRACE(row);
        host.selectRow(ctl::VideoBitRatePreset, row);
        EXPECT_EQ(video.bitratePreset, row);
        EXPECT_EQ(host.control(ctl::VideoBitrateManual).enabled, row == 0);
        EXPECT_TRUE(host.control(ctl::VideoBufsize).enabled);
    }
}

// The typed bitrate follows the preset for codecs without lists of their
// own, stored also while loading; the manual row keeps what was typed.
TEST_F(ControlEffectsTest, TheTypedBitrateFollowsThePreset)
{
    const BatchItemPtr item = selectNew();
    item->VideoResolution = QStringLiteral("640x360");
    item->VideoFPS = QStringLiteral("25");
    VideoObject& video = *item->video();
    ShownVideoRate shown;
    shown.codec = QStringLiteral("H264");
    shown.rateRow = 0;
    shown.bitrate = QStringLiteral("900");
    const LoadingSettingsScope loading;
    EXPECT_EQ(followBitratePreset(*item, &video, shown), QStringLiteral("900"));
    EXPECT_EQ(video.bitrateManual, QStringLiteral("900"));

    // An estimate grows with the size the record writes over the source's,
    // a height alone with the source's shape.
    shown.presetRow = 3;
    video.resolution = QStringLiteral("Original");
    const std::optional<QString> source = followBitratePreset(*item, &video, shown);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(video.bitrateManual, *source);
    video.resolution = QStringLiteral("1920x1080 (HD1080)");
    video.resolutionX = QStringLiteral("1920");
    video.resolutionY = QStringLiteral("1080");
    const std::optional<QString> bigger = followBitratePreset(*item, &video, shown);
    ASSERT_TRUE(bigger.has_value());
    EXPECT_DOUBLE_EQ(bigger->toDouble(), source->toDouble() * 9);
    video.resolution = QStringLiteral("1080");
    video.resolutionX.clear();
    EXPECT_EQ(followBitratePreset(*item, &video, shown), bigger);

    for (const char* own : {"DNxHD", "DVVIDEO"}) {
        SCOPED_TRACE(own);
        shown.codec = QString::fromLatin1(own);
        video.bitrateManual = QStringLiteral("36000");
        EXPECT_EQ(followBitratePreset(*item, &video, shown), std::nullopt);
        EXPECT_EQ(video.bitrateManual, QStringLiteral("36000"));
    }
}

// MP2 brings its bitrate row, DTS its channels unless rows 1 to 3 are
// picked; other codecs leave both.
TEST_F(ControlEffectsTest, Mp2AndDtsBringTheirRows)
{
    struct Case {
        const char* codec;
        qint64 channels;
        std::optional<qint64> bitrateRow;
        std::optional<qint64> channelsRow;
    };
    const Case cases[] = {
        {"MP2", 0, 3, std::nullopt},
        {"mp2", 5, 3, std::nullopt},
        {"DTS", 0, std::nullopt, 2},
        {"DTS", 4, std::nullopt, 2},
        {"dts", 1, std::nullopt, std::nullopt},
        {"DTS", 3, std::nullopt, std::nullopt},
        {"AC3", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.channels));
        const AudioCodecEffect effect = audioCodecFollowUps(QString::fromLatin1(c.codec), c.channels);
        EXPECT_EQ(effect.bitrateRow, c.bitrateRow);
        EXPECT_EQ(effect.channelsRow, c.channelsRow);
    }
}

// A Vorbis bitrate takes a window that depends on the channels and the
// rate picked ("Original" the source's): the row stays while it fits and
// gives way to "Original" when the channels picked later leave it outside.
TEST_F(ControlEffectsTest, AVorbisBitrateFitsTheChannelsAndRatePicked)
{
    const BatchItemPtr item = selectNew();
    item->AudioChannels = QStringLiteral("stereo");
    item->AudioSampleRate = QStringLiteral("44100");
    struct Case {
        const char* bitrate;
        const char* channels;
        const char* rate;
        bool taken;
    };
    const Case cases[] = {
        {"320kbit/s", "Original", "Original", true}, // stereo at 44.1 kHz: 45 to 500
        {"320kbit/s", "Mono", "Original", false},    // mono at 44.1 kHz: 32 to 240
        {"220kbit/s", "Mono", "Original", true},
        {"220kbit/s", "Mono", "32000Hz", false}, // mono at 32 kHz: 30 to 190
        {"420kbit/s", "Original", "Original", true},
        {"420kbit/s", "Stereo", "32000Hz", false}, // stereo at 32 kHz: 36 to 380
        {"Original", "Mono", "32000Hz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bitrate) + " " + c.channels + " " + c.rate);
        const AudioPicks picked{.sampleRate = QString::fromLatin1(c.rate),
                                .bitrate = QString::fromLatin1(c.bitrate),
                                .channels = QString::fromLatin1(c.channels)};
        EXPECT_EQ(audioRowTaken(item.get(), QStringLiteral("VORBIS"), AudioList::Bitrate,
                                QString::fromLatin1(c.bitrate), picked),
                  c.taken);
    }

    // Through the values host, as a rule's picks come: 320 kbit/s stays
    // for the stereo source, then mono leaves it outside.
    pick(item, ctl::Convert_AudioCodec, {QStringLiteral("Stream Copy"), QStringLiteral("VORBIS")}, 1);
    pick(item, ctl::Convert_AudioChannels,
         {QStringLiteral("Original"), QStringLiteral("Mono"), QStringLiteral("Stereo")}, 0);
    pick(item, ctl::Convert_AudioBitrate,
         {QStringLiteral("Original"), QStringLiteral("128kbit/s"), QStringLiteral("320kbit/s")}, 2);
    EXPECT_EQ(host.selectedRow(ctl::Convert_AudioBitrate), 2);
    host.selectRow(ctl::Convert_AudioChannels, 1);
    EXPECT_EQ(host.selectedRow(ctl::Convert_AudioBitrate), 0);
}

// The bitrates offered are those the encoder writes with the channels and
// the rate written: a channel mapping's layout stands for "Original", the
// codec's channels and rate for the source's, the channel row picked for
// both.
TEST_F(ControlEffectsTest, ABitrateFitsTheChannelsAndRateTheLineWrites)
{
    struct Case {
        const char* name;
        const char* codec;
        const char* channels; // the source's
        const char* rate;
        qint64 mapping; // the Channel Mapping's layout row; -1 none
        const char* pickedChannels;
        const char* bitrate;
        bool taken;
    };
    const Case cases[] = {
        // libvorbis: 84 to 1440 for 5.1, 32 to 240 for mono at 48 kHz.
        {"vorbis stereo", "OGG", "stereo", "48000 Hz", -1, "Original", "64kbit/s", true},
        {"vorbis mapped to 5.1", "OGG", "stereo", "48000 Hz", 12, "Original", "64kbit/s", false},
        {"vorbis mapped to 5.1, more", "OGG", "stereo", "48000 Hz", 12, "Original", "96kbit/s", true},
        {"vorbis mapped to mono", "OGG", "stereo", "48000 Hz", 0, "Original", "448kbit/s", false},
        {"vorbis mapped, stereo picked", "OGG", "stereo", "48000 Hz", 0, "Stereo", "448kbit/s", true},
        // libopus: at most 256 a channel.
        {"opus mapped to mono", "OPUS", "stereo", "48000 Hz", 0, "Original", "320kbit/s", false},
        {"opus stereo", "OPUS", "stereo", "48000 Hz", -1, "Original", "320kbit/s", true},
        // AAC: about 4 bits a sample and channel at most.
        {"aac 8 kHz mono", "AAC", "mono", "8000 Hz", -1, "Original", "64kbit/s", false},
        {"aac 8 kHz stereo picked", "AAC", "mono", "8000 Hz", -1, "Stereo", "64kbit/s", true},
        {"aac 16 kHz mono", "AAC", "mono", "16000 Hz", -1, "Original", "64kbit/s", true},
        {"aac 16 kHz mono, more", "AAC", "mono", "16000 Hz", -1, "Original", "96kbit/s", false},
        {"aac 48 kHz stereo", "AAC", "stereo", "48000 Hz", -1, "Original", "320kbit/s", true},
        // Twelve channels are written as 5.1.
        {"aac twelve channels", "AAC", "12 channels", "48000 Hz", -1, "Original", "320kbit/s", true},
        // libmp3lame: 64 at most below 16 kHz, 160 below 32 kHz.
        {"mp3 11 kHz", "MP3", "stereo", "11025 Hz", -1, "Original", "96kbit/s", false},
        {"mp3 22 kHz", "MP3", "stereo", "22050 Hz", -1, "Original", "160kbit/s", true},
        {"mp3 22 kHz, more", "MP3", "stereo", "22050 Hz", -1, "Original", "192kbit/s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchItemPtr item = selectNew();
        item->AudioChannels = QString::fromLatin1(c.channels);
        item->AudioSampleRate = QString::fromLatin1(c.rate);
        item->advanced()->EncodeOption_AudioOpusEncoder = 1;
        if (c.mapping >= 0) {
            auto filter = std::make_shared<FilterObject>();
            filter->filterType = QStringLiteral("Channel Mapping");
            filter->filterKind = QStringLiteral("Audio");
            filter->ChannelMappingLayout = c.mapping;
            item->EncodeFilterObjects.push_back(filter);
        }
        const AudioPicks picked{.sampleRate = QStringLiteral("Original"),
                                .bitrate = QString::fromLatin1(c.bitrate),
                                .channels = QString::fromLatin1(c.pickedChannels)};
        EXPECT_EQ(audioRowTaken(item.get(), QLatin1String(c.codec), AudioList::Bitrate, QString::fromLatin1(c.bitrate),
                                picked),
                  c.taken);
    }
}

// Stream copy is refused while the item has audio filters, and only then;
// any other codec is stored.
TEST_F(ControlEffectsTest, StreamCopyOfAudioWaitsForTheAudioFilters)
{
    struct Case {
        const char* filterKind; // none: no filter
        qint64 row;
        const char* codec;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, 0, "PassThru", false}, {"Audio", 0, "PassThru", true}, {"audio", 0, "PassThru", true},
        {"Video", 0, "PassThru", false}, {"Audio", 2, "AAC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filterKind ? c.filterKind : "no filter") + " " + c.codec);
        const BatchItemPtr item = makeItem(1, 1, c.filterKind ? 1 : 0);
        if (c.filterKind)
            item->EncodeFilterObjects.front()->filterKind = QString::fromLatin1(c.filterKind);
        AudioObject& audio = *item->EncodeAudioStreamsObjects.front();
        audio.codec = QStringLiteral("MP3");
        {
            const LoadingSettingsScope loading;
            EXPECT_FALSE(changeAudioCodec(*item, &audio, c.row, QString::fromLatin1(c.codec)));
            EXPECT_EQ(audio.codec, QStringLiteral("MP3"));
        }
        EXPECT_EQ(changeAudioCodec(*item, &audio, c.row, QString::fromLatin1(c.codec)), c.refused);
        EXPECT_EQ(audio.codec, c.refused ? QStringLiteral("MP3") : QString::fromLatin1(c.codec));
    }
}

// A plain control stores its value into its one field, nothing while
// loading or without the record; another control is none of them.
TEST_F(ControlEffectsTest, PlainControlsStoreTheirOneField)
{
    const BatchItemPtr item = selectNew();
    AdvancedObject& advanced = *item->advanced();
    const ControlRecords records{.item = item.get(), .advanced = &advanced};
    ControlValue value;
    value.value = 80;
    EXPECT_TRUE(storeControlValue(records, ctl::Convert_AdvancedQcompress, value));
    EXPECT_DOUBLE_EQ(advanced.EncodeOption_Qcompress, 0.8);
    {
        const LoadingSettingsScope loading;
        value.value = 20;
        EXPECT_TRUE(storeControlValue(records, ctl::Convert_AdvancedQcompress, value));
    }
    EXPECT_DOUBLE_EQ(advanced.EncodeOption_Qcompress, 0.8);
    // The general record is not given: the FOURCC goes nowhere.
    item->general()->EncodeOption_FOURCC = QStringLiteral("XVID");
    value.text = QStringLiteral("DIVX");
    EXPECT_TRUE(storeControlValue(records, ctl::VideoFOURCC, value));
    EXPECT_EQ(item->general()->EncodeOption_FOURCC, QStringLiteral("XVID"));
    // Rows stored as their text and as their index.
    value.row = 2;
    value.rowText = QStringLiteral("2");
    EXPECT_TRUE(storeControlValue(records, ctl::Convert_GIFLoops, value));
    EXPECT_TRUE(storeControlValue(records, ctl::VideoBFrames, value));
    EXPECT_EQ(advanced.EncodeOption_GIFLoops, QStringLiteral("2"));
    EXPECT_EQ(advanced.EncodeOption_BFrames, 2);
    // A control with more to do is not among them.
    EXPECT_FALSE(storeControlValue(records, ctl::VideoResolution, value));
    EXPECT_FALSE(storeControlValue(records, ctl::Convert_AudioCodec, value));
}

// A stored audio codec the offered list lacks becomes its second entry,
// letter case aside; a list of one entry or none leaves every codec.
TEST_F(ControlEffectsTest, AudioCodecsFitTheOfferedList)
{
    const BatchItemPtr item = makeItem(1, 3);
    const auto codecs = [&] {
        QStringList out;
        for (const auto& audio : item->EncodeAudioStreamsObjects)
            out << audio->codec;
        return out;
    };
    const auto store = [&](const QStringList& list) {
        for (size_t i = 0; i < item->EncodeAudioStreamsObjects.size(); ++i)
            item->EncodeAudioStreamsObjects[i]->codec = list.at(qsizetype(i));
    };
    const QStringList stored{QStringLiteral("aac"), QStringLiteral("XYZ"), QStringLiteral("PassThru")};
    const QStringList offered{QStringLiteral("PassThru"), QStringLiteral("MP3"), QStringLiteral("AAC")};
    store(stored);
    EXPECT_TRUE(fitAudioCodecsToOffered(*item, offered));
    EXPECT_EQ(codecs(), (QStringList{QStringLiteral("aac"), QStringLiteral("MP3"), QStringLiteral("PassThru")}));
    EXPECT_FALSE(fitAudioCodecsToOffered(*item, offered));
    for (const QStringList& few : {QStringList{QStringLiteral("PassThru")}, QStringList{}}) {
        store(stored);
        EXPECT_FALSE(fitAudioCodecsToOffered(*item, few));
        EXPECT_EQ(codecs(), stored);
    }
    // Also while loading: the summary runs it before it lists the codecs.
    const LoadingSettingsScope loading;
    EXPECT_TRUE(fitAudioCodecsToOffered(*item, offered));
}

} // namespace
} // namespace kestrova::test
