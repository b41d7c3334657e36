// The rows the item's encoder does not take, in the windows: greyed in
// place with the reason as their tooltip, out of the keyboard's reach; a
// stored value shows what the builder writes instead; a choice that makes
// another setting invalid moves it and says so in its control.

#include "settings_fixture.h"

#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "cmdline/command_line_builder.h"
#include "records/filter_record.h"
#include "rules/container_rules.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/window_audio_settings.h"
#include "ui/settings/window_video_settings.h"

#include <QApplication>
#include <QKeyEvent>

#include <functional>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class ChoiceRowsTest : public SettingsFixture {
protected:
    // The video and advanced windows loaded for the selected item.
    void load()
    {
        const qint64 index = batchListView().SelectedBatchIndex;
        LoadVideoSettings(BatchItems.at(index));
        LoadAdvancedSettings(BatchItems.at(index));
        refreshChoicesNow();
    }
    static WindowVideoSettings& video() { return WindowVideoSettings::instance(); }
    static WindowAdvancedSettings& advanced() { return WindowAdvancedSettings::instance(); }
    static int rowOf(QComboBox* box, const char* text)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i) == QLatin1String(text))
                return i;
        return -1;
    }
    // The unavailable rows of a list with their reasons, in their order.
    static QStringList unavailable(QComboBox* box)
    {
        QStringList rows;
        for (int i = 0; i < box->count(); ++i)
            if (!rowAvailable(*box, i))
                rows << box->itemText(i) + QStringLiteral(" | ") + rowUnavailableReason(*box, i);
        return rows;
    }
};

} // namespace

TEST_F(ChoiceRowsTest, RowsTheEncoderDoesNotTakeAreGreyedInPlaceWithTheirReason)
{
    const BatchItemPtr i = addItem();
    i->video()->codec = QStringLiteral("Prores"); // a preset made for H.264, loaded for ProRes
    load();
    PopupMenu* formats = video().Convert_VideoPixFormat;
    // Every row keeps its place: 91 of them, "Default" first.
    ASSERT_EQ(formats->count(), 91);
    EXPECT_EQ(formats->itemText(0), QStringLiteral("Default"));
    // ProRes takes three: the others are greyed, each with its reason.
    QStringList open;
    for (int row = 0; row < formats->count(); ++row)
        if (rowAvailable(*formats, row))
            open << formats->itemText(row);
    EXPECT_EQ(open, (QStringList{"Default", "YUV422p10le", "YUV444p10le", "YUVA444p10le"}));
    EXPECT_EQ(rowUnavailableReason(*formats, rowOf(formats, "YUV420p")),
              QStringLiteral("ProRes does not take YUV420p"));
    // The stored YUV420p stays selected (the item keeps it) and shows what is written.
    EXPECT_EQ(formats->selectedText(), QStringLiteral("YUV420p"));
    EXPECT_EQ(i->video()->PixelFormat, QStringLiteral("YUV420p"));
    EXPECT_EQ(formats->note(), QStringLiteral("yuv422p10le: ProRes does not take YUV420p"));
    EXPECT_EQ(formats->toolTip(), formats->note());

    // The keyboard steps over the greyed rows.
    formats->setSelectedRowIndex(rowOf(formats, "YUV422p10le"));
    EXPECT_TRUE(formats->note().isEmpty());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(formats, &down);
    EXPECT_EQ(formats->selectedText(), QStringLiteral("YUV444p10le"));
    QCoreApplication::sendEvent(formats, &down);
    EXPECT_EQ(formats->selectedText(), QStringLiteral("YUVA444p10le"));
    EXPECT_EQ(i->video()->PixelFormat, QStringLiteral("YUVA444p10le"));
    EXPECT_EQ(advanced().Convert_AdvancedQmax->Maximum(), 69);

    // Under H.264 the same list greys other rows; the x264 coder list its
    // three coders without a value in libx264.
    video().Convert_VideoCodec->addRow(QStringLiteral("H264"));
    i->video()->codec = QStringLiteral("H264");
    i->video()->PixelFormat = QStringLiteral("YUV420p");
    load();
    EXPECT_TRUE(rowAvailable(*formats, rowOf(formats, "YUV420p10le")));
    EXPECT_FALSE(rowAvailable(*formats, rowOf(formats, "YUV411p")));
    EXPECT_TRUE(formats->note().isEmpty());
    // The sliders' ranges are the encoder's: x264's constant quality ends
    // at 51, ProRes's quantisers at 69, MPEG-4's at 31.
    EXPECT_EQ(video().VideoCRF->Maximum(), 51);
    EXPECT_EQ(video().VideoCRF->Minimum(), -1);
    EXPECT_EQ(unavailable(advanced().Convert_AdvancedCoderType),
              (QStringList{"Raw | libx264 does not take the entropy coder \"Raw\"",
                           "Run_lenght | libx264 does not take the entropy coder \"Run_lenght\"",
                           "Deflate-based | libx264 does not take the entropy coder \"Deflate-based\""}));
    i->video()->codec = QStringLiteral("MPEG4");
    load();
    EXPECT_EQ(advanced().Convert_AdvancedQmax->Maximum(), 31);
    EXPECT_EQ(video().VideoQVideo->Maximum(), 31);
}

TEST_F(ChoiceRowsTest, AChoiceThatMakesAnotherInvalidMovesItAndSaysSo)
{
    const BatchItemPtr i = addItem();
    i->video()->codec = QStringLiteral("H264");
    load();
    PopupMenu* profile = advanced().X264Panel->Videox264Profile;
    profile->setSelectedRowIndex(1); // Baseline
    refreshChoicesNow();
    ASSERT_EQ(i->advanced()->EncodeOption_264Profile, 1);
    // A 10-bit format: x264 codes it in High 10.
    PopupMenu* formats = video().Convert_VideoPixFormat;
    formats->setSelectedRowIndex(rowOf(formats, "YUV420p10le"));
    refreshChoicesNow();
    EXPECT_EQ(i->video()->PixelFormat, QStringLiteral("YUV420p10le"));
    EXPECT_EQ(i->advanced()->EncodeOption_264Profile, 4);
    EXPECT_EQ(profile->selectedText(), QStringLiteral("High10"));
    EXPECT_EQ(profile->note(),
              QStringLiteral("High10: libx264 does not take the profile Baseline with the pixel format YUV420p10le"));
    // Baseline to High are greyed under it; the note stays until the profile changes.
    EXPECT_FALSE(rowAvailable(*profile, 1));
    EXPECT_TRUE(rowAvailable(*profile, 5));
    refreshChoicesNow();
    EXPECT_FALSE(profile->note().isEmpty());
    profile->setSelectedRowIndex(5);
    EXPECT_TRUE(profile->note().isEmpty());

    // ProRes 4444 takes a 4:4:4 format.
    video().Convert_VideoCodec->addRow(QStringLiteral("Prores"));
    i->video()->codec = QStringLiteral("Prores");
    i->video()->PixelFormat = QStringLiteral("YUV422p10le");
    load();
    advanced().VideoProresProfile->setSelectedRowIndex(5);
    refreshChoicesNow();
    EXPECT_EQ(i->advanced()->EncodeOption_ProresEncoder, 1);
    EXPECT_EQ(i->video()->PixelFormat, QStringLiteral("YUV444p10le"));
    EXPECT_TRUE(formats->note().startsWith(QStringLiteral("yuv444p10le: prores_ks does not take the 4444 profile")))
        << formats->note().toStdString();
    EXPECT_FALSE(rowAvailable(*formats, rowOf(formats, "YUV422p10le")));
}

// The codec rows a container's muxer does not take stay in their places,
// greyed with the reason; a stored one shows the codec written instead.
// A codec whose rate the container must mark moves an unmarked rate.
TEST_F(ChoiceRowsTest, CodecRowsTheContainerDoesNotHoldAreGreyedAndAStoredOneShowsItsMend)
{
    const BatchItemPtr i = addItem();
    i->EncodeContainer = QStringLiteral("MOV");
    i->EncodeFileExtension = QStringLiteral(".mov");
    i->video()->codec = QStringLiteral("PRORES");
    i->video()->PixelFormat = QStringLiteral("YUV422p10le");
    i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("FLAC"); // a preset's
    {
        const LoadingSettingsScope loading;
        ApplyContainerRules(i, i->EncodeContainer, true); // as selecting the item does
    }
    load();
    LoadAudioSettings(selectedItem(), 0);
    refreshChoicesNow();
    WindowAudioSettings& audio = WindowAudioSettings::instance();
    PopupMenu* codecs = audio.Convert_AudioCodec;
    QStringList rows;
    for (int r = 0; r < codecs->count(); ++r)
        rows << codecs->itemText(r);
    EXPECT_EQ(
        rows,
        (QStringList{"PassThru", "ALAC", "PCM_S16LE", "PCM_S24LE", "PCM_S32LE", "PCM_S64LE", "FLAC", "MP3", "VORBIS"}));
    EXPECT_EQ(unavailable(codecs),
              (QStringList{"PCM_S64LE | MOV does not carry PCM_S64LE", "FLAC | MOV does not carry FLAC"}));
    EXPECT_EQ(codecs->selectedText(), QStringLiteral("FLAC"));
    EXPECT_EQ(codecs->note(), QStringLiteral("ALAC: MOV does not carry FLAC"));
    EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("FLAC"));
    codecs->setSelectedRowIndex(1);
    refreshChoicesNow();
    EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("ALAC"));
    EXPECT_TRUE(codecs->note().isEmpty());

    // FLV marks 16-bit PCM at 44.1, 22.05 or 11.025 kHz only: picking it
    // moves a 48 kHz rate and says so; the other rates are greyed.
    i->EncodeContainer = QStringLiteral("FLV");
    i->EncodeFileExtension = QStringLiteral(".flv");
    i->video()->codec = QStringLiteral("H264");
    i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    i->EncodeAudioStreamsObjects[0]->sampelrate = QStringLiteral("48000Hz");
    {
        const LoadingSettingsScope loading;
        ApplyContainerRules(i, i->EncodeContainer, true);
    }
    load();
    LoadAudioSettings(selectedItem(), 0);
    refreshChoicesNow();
    EXPECT_EQ(unavailable(codecs),
              (QStringList{"AC3 | FLV does not carry AC3", "EAC3 | FLV does not carry EAC3",
                           "PCM_S24LE | FLV does not carry PCM_S24LE", "DTS | FLV does not carry DTS"}));
    codecs->setSelectedRowIndex(rowOf(codecs, "PCM_S16LE"));
    refreshChoicesNow();
    PopupMenu* rates = audio.Convert_AudioSampleRate;
    EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->sampelrate, QStringLiteral("44100Hz"));
    EXPECT_EQ(rates->selectedText(), QStringLiteral("44100Hz"));
    EXPECT_EQ(rates->note(), QStringLiteral("44100Hz: FLV takes PCM at 44100, 22050 or 11025 Hz"));
    EXPECT_FALSE(rowAvailable(*rates, rowOf(rates, "48000Hz")));
    EXPECT_TRUE(rowAvailable(*rates, rowOf(rates, "22050Hz")));
}

// A codec chosen in the video window while the advanced window shows the
// item: the intra DC precision slider offers the new encoder's bits at
// once and shows what is written: the precision the first choice made
// invalid moves to the one written; after that the stored value stays and
// shows as the one written.
TEST_F(ChoiceRowsTest, TheDcPrecisionSliderFollowsACodecChangedWithTheWindowOpen)
{
    const BatchItemPtr i = addItem();
    i->video()->codec = QStringLiteral("H264");
    i->advanced()->EncodeOption_IntraDCprecision = 12;
    load();
    HudSliderBase* dc = advanced().Convert_AdvancedIntraDCprecision;
    ASSERT_EQ(dc->Maximum(), 16);
    PopupMenu* codecs = video().Convert_VideoCodec;
    struct Step {
        const char* codec;
        qint64 maximum;
        qint64 shown; // and written
        qint64 stored;
    };
    for (const Step& step : {Step{"MPEG2VIDEO", 11, 11, 11}, Step{"MPEG4", 8, 8, 11}, Step{"H264", 16, 11, 11}}) {
        SCOPED_TRACE(step.codec);
        if (rowOf(codecs, step.codec) < 0)
            codecs->addRow(QLatin1String(step.codec));
        codecs->setSelectedRowIndex(rowOf(codecs, step.codec));
        refreshChoicesNow();
        ASSERT_EQ(i->video()->codec, QLatin1String(step.codec));
        EXPECT_EQ(dc->Maximum(), step.maximum);
        EXPECT_EQ(dc->value(), step.shown);
        EXPECT_EQ(i->advanced()->EncodeOption_IntraDCprecision, step.stored);
    }
}

// MPEG-2 codes a precision of 8 to 11 bits (1 to 3 standing for 9 to 11):
// a stored 4 to 7 shows as the 8 written and stays stored, with its note
// on the row; one the user moves to shows and stores as the 8 written.
TEST_F(ChoiceRowsTest, TheDcPrecisionShownIsTheOneWritten)
{
    const BatchItemPtr i = addItem();
    i->EncodeContainer = QStringLiteral("MPEG");
    i->EncodeFileExtension = QStringLiteral(".mpg");
    i->video()->codec = QStringLiteral("MPEG2VIDEO");
    i->advanced()->EncodeOption_IntraDCprecision = 5;
    load();
    HudSliderBase* dc = advanced().Convert_AdvancedIntraDCprecision;
    EXPECT_EQ(dc->Maximum(), 11);
    EXPECT_EQ(dc->value(), 8);
    EXPECT_EQ(i->advanced()->EncodeOption_IntraDCprecision, 5);
    const LinePlan plan = buildLinePlan(i, {});
    EXPECT_TRUE(plan.encodeLine.contains(QStringLiteral(" -dc:v 8"))) << plan.encodeLine.toStdString();
    EXPECT_TRUE(plan.mendNotes.join(u'|').contains(QStringLiteral("intra DC precision of 5")))
        << plan.mendNotes.join(u'|').toStdString();
    for (const qint64 moved : {4, 7}) {
        dc->setValue(moved);
        EXPECT_EQ(dc->value(), 8);
        EXPECT_EQ(i->advanced()->EncodeOption_IntraDCprecision, 8);
    }
    for (const qint64 kept : {0, 2, 9, 11}) {
        dc->setValue(kept);
        EXPECT_EQ(dc->value(), kept);
        EXPECT_EQ(i->advanced()->EncodeOption_IntraDCprecision, kept);
    }
}

// A codec that the line gives its bitrate whatever quality is stored shows
// the bitrate as the choice in force, its quality sliders greyed; a codec
// coded at its quality shows the quality in force, and the quantiser
// slider wherever the encoder reads it (MJPEG, MPEG-1, MS-MPEG4, Xvid,
// Theora), not where it codes at its own (x264, x265, libvpx).
TEST_F(ChoiceRowsTest, TheVideoWindowShowsTheRateControlTheLineWrites)
{
    const BatchItemPtr i = addItem();
    i->video()->CRF = 20;
    i->video()->QVideo = -1;
    i->video()->bitratePreset = 0; // "Manual"
    struct Step {
        const char* codec;
        bool quality; // the quality is in force, the bitrate greyed
        bool scale;   // the encoder reads the quantiser scale (Q)
    };
    for (const Step& step : {Step{"H264RGB", false, false}, Step{"H264", true, false}, Step{"MJPEG", false, true},
                             Step{"VP9", true, false}, Step{"MPEG4", true, true}, Step{"MPEG1VIDEO", false, true},
                             Step{"MSMPEG4", false, true}, Step{"XVID", false, true}, Step{"THEORA", false, true}}) {
        SCOPED_TRACE(step.codec);
        if (rowOf(video().Convert_VideoCodec, step.codec) < 0)
            video().Convert_VideoCodec->addRow(QLatin1String(step.codec));
        i->video()->codec = QLatin1String(step.codec);
        load();
        EXPECT_EQ(video().VideoCRF->isEnabled(), step.quality);
        EXPECT_EQ(video().VideoQVideo->isEnabled(), step.scale);
        EXPECT_EQ(video().VideoBitRatePreset->isEnabled(), !step.quality);
        EXPECT_EQ(video().VideoBitrateManual->isEnabled(), !step.quality);
        // Nothing stored: the record keeps its quality.
        EXPECT_EQ(i->video()->CRF, 20);
    }
}

// The size rows past the sides the encoder codes are greyed with ffmpeg's
// cause, the others open; a source of a few pixels kept at its own size
// ("Original") is greyed for an encoder of a larger least size, and the
// stored row says Start refuses it.
TEST_F(ChoiceRowsTest, SizeRowsPastTheEncodersSidesAreGreyedWithTheCause)
{
    const BatchItemPtr i = addItem();
    const QStringList rows = {"Original", "1920x1080 (HD1080)", "4096x2160 (4K DCI)", "8192x4320 (True 8K)"};
    video().VideoResolution->deleteAllRows();
    video().VideoResolution->addRows(rows);
    video().Convert_VideoCodec->addRow(QStringLiteral("MPEG1VIDEO"));
    i->video()->codec = QStringLiteral("MPEG1VIDEO");
    i->video()->resolution = QStringLiteral("Original");
    load();
    const QString mpeg1 = QStringLiteral(
        " | mpeg1video codes pictures no larger than 4095x4095 (MPEG-1 video does not support resolutions above "
        "4095x4095)");
    EXPECT_EQ(unavailable(video().VideoResolution),
              (QStringList{"4096x2160 (4K DCI)" + mpeg1, "8192x4320 (True 8K)" + mpeg1}));

    // H.265 of a 6x4 source: its own size is below x265's least.
    i->video()->codec = QStringLiteral("H265");
    i->VideoResolution = QStringLiteral("6X4");
    video().Convert_VideoCodec->addRow(QStringLiteral("H265"));
    load();
    const QStringList greyed = unavailable(video().VideoResolution);
    ASSERT_EQ(greyed.size(), 1) << greyed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(greyed.front().startsWith(QStringLiteral("Original | libx265 codes pictures no smaller than 16x16")))
        << greyed.front().toStdString();
    EXPECT_TRUE(video().VideoResolution->note().endsWith(QStringLiteral("(Start refuses it)")))
        << video().VideoResolution->note().toStdString();
}

// Both sides large, each within the encoder's own: the size rows past the
// largest picture the encoder codes are greyed with its bound in words,
// those within it open. MPEG-2 counts macroblocks, HuffYUV pixels, Motion
// JPEG macroblocks in 4:4:4 alone, JPEG-LS pixels in colour alone,
// CineForm HD pixels and columns; a source of 16383x16000 kept at its
// size is past each (HuffYUV codes it 16384 wide), and Start refuses it.
TEST_F(ChoiceRowsTest, SizeRowsPastTheEncodersLargestAreaAreGreyed)
{
    const BatchItemPtr i = addItem();
    video().VideoResolution->deleteAllRows();
    video().VideoResolution->addRows({"Original", "16382x10816", "16382x10818", "16384x10922", "16384x10924"});
    i->video()->resolution = QStringLiteral("Original");
    i->VideoResolution = QStringLiteral("16383X16000");
    const QString mpeg2 = QStringLiteral(" | mpeg2video codes pictures of at most 692,733 macroblocks of 16x16 "
                                         "(ffmpeg gives the coded picture at most 2 GB, 3100 bytes for each "
                                         "macroblock); %1 is past it (%2 macroblocks of 16x16)");
    const QString mpeg2Wide = QStringLiteral(" | mpeg2video codes pictures no larger than 16383x16383 (MPEG-2 video "
                                             "does not support resolutions above 16383x16383)");
    const QString huffyuv = QStringLiteral(" | huffyuv codes pictures of at most 178,955,599 pixels (ffmpeg gives "
                                           "the coded picture at most 2 GB, 12 bytes for each pixel); %1 is past it "
                                           "(%2 pixels)");
    const QString mjpeg = QStringLiteral(" | mjpeg codes pictures of at most 699,050 macroblocks of 16x16 (ffmpeg "
                                         "gives the coded picture at most 2 GB, 3072 bytes for each macroblock); %1 "
                                         "is past it (%2 macroblocks of 16x16)");
    const QString cfhd = QStringLiteral(" | cfhd codes pictures of at most 178,710,671 pixels at a width of %1 "
                                        "(ffmpeg gives the coded picture at most 2 GB, 12 bytes for each pixel and "
                                        "180 for each column); %2 is past it (%3 pixels)");
    const struct {
        const char* codec;
        const char* format;
        QStringList greyed;
    } cases[] = {
        {"MPEG2VIDEO",
         "Default",
         {"Original" + mpeg2.arg("16383x16000", "1,024,000"), "16382x10818" + mpeg2.arg("16382x10818", "693,248"),
          "16384x10922" + mpeg2Wide, "16384x10924" + mpeg2Wide}},
        {"HUFFYUV",
         "Default",
         {"Original" + huffyuv.arg("16384x16000", "262,144,000"), // HuffYUV codes even widths
          "16384x10924" + huffyuv.arg("16384x10924", "178,978,816")}},
        // Motion JPEG is bound so in 4:4:4 only.
        {"MJPEG",
         "yuvj444p",
         {"Original" + mjpeg.arg("16383x16000", "1,024,000"), "16384x10922" + mjpeg.arg("16384x10922", "699,392"),
          "16384x10924" + mjpeg.arg("16384x10924", "699,392")}},
        {"MJPEG", "yuvj420p", {}},
        // JPEG-LS is bound so in colour, not in grey.
        {"JPEG-LS",
         "Default",
         {"Original" + huffyuv.arg("16383x16000", "262,128,000").replace("huffyuv", "jpegls"),
          "16384x10924" + huffyuv.arg("16384x10924", "178,978,816").replace("huffyuv", "jpegls")}},
        {"JPEG-LS", "gray", {}},
        // CineForm HD asks room for each column too, and codes heights of
        // multiples of 16 (16384x10922 and 16384x10924 are coded 10928 high).
        {"CINEFORM HD",
         "yuv422p10le",
         {"Original" + cfhd.arg("16384", "16384x16000", "262,144,000"),
          "16384x10922" + cfhd.arg("16384", "16384x10928", "179,044,352"),
          "16384x10924" + cfhd.arg("16384", "16384x10928", "179,044,352")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.format);
        if (rowOf(video().Convert_VideoCodec, c.codec) < 0)
            video().Convert_VideoCodec->addRow(QLatin1String(c.codec));
        i->video()->codec = QLatin1String(c.codec);
        i->video()->PixelFormat = QLatin1String(c.format);
        load();
        EXPECT_EQ(unavailable(video().VideoResolution), c.greyed);
        if (!c.greyed.isEmpty()) {
            EXPECT_TRUE(video().VideoResolution->note().endsWith(QStringLiteral("(Start refuses it)")))
                << video().VideoResolution->note().toStdString();
        }
    }
}

// A size the video filters make is judged as the encoder gets it: a crop
// to 8x8 for x265 greys every size row (the crop sets the size), and a
// quarter turn of a 2000x4096 picture into MPEG-1 greys the rows the turn
// puts past 4095, while the source's own height is no longer in the way.
TEST_F(ChoiceRowsTest, SizeRowsAreGreyedForTheSizeTheFiltersLeave)
{
    const BatchItemPtr i = addItem();
    const QStringList rows = {"Original", "1920x1080 (HD1080)"};
    video().VideoResolution->deleteAllRows();
    video().VideoResolution->addRows(rows);
    video().Convert_VideoCodec->addRow(QStringLiteral("H265"));
    i->video()->codec = QStringLiteral("H265");
    i->video()->resolution = QStringLiteral("Original");
    i->VideoResolution = QStringLiteral("64X64");
    auto crop = std::make_shared<FilterObject>();
    crop->filterType = QStringLiteral("Cropping");
    crop->filterKind = QStringLiteral("Video");
    crop->CropMode = 4;
    crop->CropLeft = crop->CropRight = crop->CropTop = crop->CropBottom = 28;
    i->EncodeFilterObjects.push_back(crop);
    load();
    const QString x265 = QStringLiteral(" | libx265 codes pictures no smaller than 16x16 (Image size is too "
                                        "small), and the video filters leave 8x8 pictures");
    EXPECT_EQ(unavailable(video().VideoResolution), (QStringList{"Original" + x265, "1920x1080 (HD1080)" + x265}));
    EXPECT_TRUE(video().VideoResolution->note().endsWith(QStringLiteral("(Start refuses it)")))
        << video().VideoResolution->note().toStdString();

    // The crop taken out, a quarter turn put in, into MPEG-1.
    i->EncodeFilterObjects.clear();
    auto turn = std::make_shared<FilterObject>();
    turn->filterType = QStringLiteral("Rotate");
    turn->filterKind = QStringLiteral("Video");
    turn->RotateTurn = 1;
    video().Convert_VideoCodec->addRow(QStringLiteral("MPEG1VIDEO"));
    i->video()->codec = QStringLiteral("MPEG1VIDEO");
    i->VideoResolution = QStringLiteral("2000X4096");
    load();
    EXPECT_EQ(unavailable(video().VideoResolution).size(), 1) << "the source alone is past MPEG-1's height";
    i->EncodeFilterObjects.push_back(turn);
    load();
    const QString mpeg1 = QStringLiteral(
        " | mpeg1video codes pictures no larger than 4095x4095 (MPEG-1 video does not support resolutions above "
        "4095x4095), and the video filters leave 4096x2000 pictures");
    EXPECT_EQ(unavailable(video().VideoResolution), (QStringList{"Original" + mpeg1, "1920x1080 (HD1080)" + mpeg1}));
}

namespace {

// Types `text` into a field as the keyboard does, where its cursor is.
void typeKeys(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// The same over what the field holds.
void typeInto(QWidget* field, const QString& text)
{
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(field, &all);
    typeKeys(field, text);
}

} // namespace

// A rate typed past what ffmpeg holds says so in its field before Start,
// and the field keeps what was typed; at the bound it says nothing.
TEST_F(ChoiceRowsTest, RatesTypedPastWhatFfmpegHoldsSaySoInTheirField)
{
    const BatchItemPtr i = addItem();
    i->EncodeContainer = QStringLiteral("MPEG TS");
    i->EncodeFileExtension = QStringLiteral(".ts");
    i->video()->codec = QStringLiteral("MPEG2VIDEO");
    i->video()->bitratePreset = 0; // "Manual", at a bitrate
    i->video()->CRF = -1;
    i->video()->QVideo = -1;
    i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("TRUEHD");
    load();
    LoadAudioSettings(selectedItem(), 0);
    refreshChoicesNow();
    WindowAudioSettings& audio = WindowAudioSettings::instance();
    const QString reason = QStringLiteral("ffmpeg takes bit rates of at most 2,147,483 kb/s (Start refuses it)");
    const struct {
        const char* name;
        QWidget* field; // where the keys go
        QWidget* shown; // where the note is
        std::function<QString()> stored;
        const char* past;
    } fields[] = {
        {"bitrate", video().VideoBitrateManual->lineEdit(), video().VideoBitrateManual,
         [&] { return i->video()->bitrateManual; }, "3000000"},
        {"maximum rate", video().VideoMaxrate, video().VideoMaxrate, [&] { return i->video()->Maxrate; }, "2147484"},
        {"buffer size", video().VideoBufsize, video().VideoBufsize, [&] { return i->video()->bufsize; }, "2147484"},
        {"audio bitrate", audio.Convert_AudioBitrate->lineEdit(), audio.Convert_AudioBitrate,
         [&] { return i->EncodeAudioStreamsObjects[0]->bitrate; }, "2147484"},
        {"muxrate", advanced().Videompegtsmuxrate, advanced().Videompegtsmuxrate,
         [&] { return i->advanced()->EncodeOption_MpegTSMuxrate; }, "2147484"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        typeInto(f.field, QLatin1String(f.past));
        refreshChoicesNow();
        EXPECT_EQ(f.stored(), QLatin1String(f.past));
        EXPECT_TRUE(f.shown->toolTip().startsWith(reason)) << f.shown->toolTip().toStdString();
        typeInto(f.field, QStringLiteral("2147483"));
        refreshChoicesNow();
        EXPECT_EQ(f.stored(), QStringLiteral("2147483"));
        EXPECT_FALSE(f.shown->toolTip().contains(reason)) << f.shown->toolTip().toStdString();
    }
}

// A bitrate the codec does not take, typed key by key with each key's
// refresh, stays as typed: the field says what is written, and nothing
// lands between the keys.
TEST_F(ChoiceRowsTest, ABitrateBeingTypedIsNotMovedUnderTheKeys)
{
    const BatchItemPtr i = addItem();
    i->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("AAC");
    load();
    LoadAudioSettings(selectedItem(), 0);
    WindowAudioSettings& audio = WindowAudioSettings::instance();
    audio.show();
    QApplication::setActiveWindow(&audio);
    ComboBox* bitrate = audio.Convert_AudioBitrate;
    bitrate->setFocus();
    ASSERT_TRUE(bitrate->hasFocus());
    typeInto(bitrate->lineEdit(), QStringLiteral("3"));
    for (const QChar c : QStringLiteral("000")) {
        refreshChoicesNow();
        typeKeys(bitrate->lineEdit(), c);
    }
    refreshChoicesNow();
    EXPECT_EQ(bitrate->text(), QStringLiteral("3000"));
    EXPECT_EQ(i->EncodeAudioStreamsObjects[0]->bitrate, QStringLiteral("3000"));
    EXPECT_TRUE(bitrate->toolTip().contains(QStringLiteral("AAC"))) << bitrate->toolTip().toStdString();
    audio.close();
}
