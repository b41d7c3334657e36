// The choices an item's encoders and container do not take: the rows the
// windows offer greyed (the verdicts), and a stored value written as its
// nearest mend instead of refusing the start, the item keeping its own.

#include "cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/common/output_naming.h"
#include "ffmpeg/encoder_facts.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/video_record.h"

#include <functional>

namespace kestrova::test {
namespace {

// The exit code is ignored on purpose: for an unknown encoder the text still goes to the parser,
// which has to turn it down.
QString helpOf(const char* encoder)
{
    QString text;
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QLatin1String("encoder=") + encoder},
            &text);
    return text;
}

TEST(EncoderFacts, AreReadFromTheHelpOfThisFfmpeg)
{
    SKIP_WITHOUT_FFMPEG();
    const std::optional<EncoderFacts> prores = parseEncoderHelp(helpOf("prores_ks"));
    ASSERT_TRUE(prores);
    // List equality includes the order, so the formats must come out in the sequence in which the
    // help names them.
    EXPECT_EQ(prores->pixelFormats, (QStringList{"yuv422p10le", "yuv444p10le", "yuva444p10le"}));
    // valuesOf gives a pointer that can be null, so it is asserted before being dereferenced.
    ASSERT_NE(prores->valuesOf(QStringLiteral("-profile")), nullptr);
    EXPECT_TRUE(prores->valuesOf(QStringLiteral("-profile"))->contains(QStringLiteral("4444")));
    const std::optional<EncoderFacts> aac = parseEncoderHelp(helpOf("aac"));
    ASSERT_TRUE(aac);
    EXPECT_TRUE(aac->sampleRates.contains(48000));
    ASSERT_NE(aac->valuesOf(QStringLiteral("-aac_coder")), nullptr);
    EXPECT_EQ(*aac->valuesOf(QStringLiteral("-aac_coder")), (QStringList{"anmr", "twoloop", "fast"}));
    const std::optional<EncoderFacts> x264 = parseEncoderHelp(helpOf("libx264"));
    ASSERT_TRUE(x264);
    EXPECT_FALSE(x264->valuesOf(QStringLiteral("-me_method"))->contains(QStringLiteral("full")));
    // A help text for an encoder that does not exist must give no facts at all, rather than an
    // empty set of them.
    EXPECT_FALSE(parseEncoderHelp(helpOf("nosuchencoder")));

    // The executable in use, read once: what the checks then hold to.
    resetProgramState();
    // What is known about encoders outlives a single test, so it is dropped before the executable
    // is set; otherwise the next check could be answered from an earlier reading.
    forgetEncoderFacts();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    // Nothing has been read yet, so even an encoder this ffmpeg has is not reported. The same
    // question after the reading must give true.
    EXPECT_FALSE(executableHasEncoder(QStringLiteral("libx264")));
    readEncoderFactsNow(encodersToRead());
    EXPECT_EQ(executableHasEncoder(QStringLiteral("libx264")), true);
    EXPECT_EQ(executableHasEncoder(QStringLiteral("libfaac")), false);
    ASSERT_NE(factsOfEncoder(QStringLiteral("libx265")), nullptr);
    EXPECT_EQ(encoderPixelFormatsOfThisFFmpeg(QStringLiteral("libx265")),
              factsOfEncoder(QStringLiteral("libx265"))->pixelFormats);
    // Forgotten again, so that tests running later in this process are not judged by what this
    // ffmpeg can do.
    forgetEncoderFacts();
    resetProgramState();
}

class ChoiceMends : public QuietBuildTest {
protected:
    // Puts a new item into the global BatchItems on each call, so a test that calls it in a loop
    // has to clear the list itself. The source clip is only named here, not made; a test that runs
    // the line must first create clip.mp4 in m_dir.
    BatchItemPtr item(const char* container = "MOV", const char* extension = ".mov")
    {
        BatchItemPtr i = makeItem(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.path());
        i->EncodeContainer = QLatin1String(container);
        i->EncodeFileExtension = QLatin1String(extension);
        BatchItems.append(i);
        return i;
    }
    // Turns the builder's exception into a value the tests can compare: an empty string means the
    // line was built, anything else is the refusal. The result itself is left in the item's plan.
    QString build(const BatchItemPtr& i)
    {
        try {
            BuildFFmpegCommandLine(i);
        } catch (const CommandLineBuildError& e) {
            return e.message();
        }
        return {};
    }
    // Keeps only the yes or no of each verdict, in the order of the values given, so an expected
    // vector reads like the rows of the window.
    static std::vector<bool> taken(const BatchItemPtr& i, ChoiceField field, const QList<QVariant>& values)
    {
        std::vector<bool> out;
        for (const RowVerdict& v : choiceRowVerdicts(*i, field, values))
            out.push_back(v.taken);
        return out;
    }
    // Stands for a field stored as a number: rows(3) offers the values 0, 1 and 2, so a position
    // in the verdicts is also the stored value.
    static QList<QVariant> rows(int count)
    {
        QList<QVariant> values;
        for (int i = 0; i < count; ++i)
            values << QVariant::fromValue(qint64(i));
        return values;
    }
};

// A preset made for one codec, loaded for another: the stored value stays
// the item's, the line holds what the encoder takes.
TEST_F(ChoiceMends, AStoredValueIsWrittenAsItsMendAndKept)
{
    // One stored value the encoder or container does not take. After the build, the line must hold
    // "written" and must not hold "absent". Where the mend simply leaves an option out, "written"
    // only shows that the right encoder is used, and "absent" carries the proof.
    struct Case {
        const char* codec;
        const char* container;
        const char* extension;
        std::function<void(BatchItem&)> store;
        const char* written;
        const char* absent;
    };
    const Case cases[] = {
        // The built-in MOV preset's YUV420p under ProRes.
        {"Prores", "MOV", ".mov", [](BatchItem&) {}, " -pix_fmt yuv422p10le", "yuv420p"},
        {"MPEG4", "MKV", ".mkv", [](BatchItem& i) { i.video()->PixelFormat = QStringLiteral("YUV444p"); },
         " -pix_fmt yuv420p", "yuv444p"},
        {"H264", "MKV", ".mkv", [](BatchItem& i) { i.video()->PixelFormat = QStringLiteral("RGB24"); },
         " -pix_fmt yuv444p", "rgb24"},
        // x264 codes no raw entropy coder; its motion search has no "full".
        {"H264", "MKV", ".mkv", [](BatchItem& i) { i.advanced()->EncodeOption_CoderType = 4; }, " -c:v libx264",
         "-coder raw"},
        {"H264", "MKV", ".mkv", [](BatchItem& i) { i.advanced()->EncodeOption_MotionEstimation = 1; }, " -c:v libx264",
         "-me_method full"},
        // A 10-bit format takes x264 to High 10.
        {"H264", "MKV", ".mkv",
         [](BatchItem& i) {
             // Format and profile clash here, as Baseline is 8-bit only. The format wins: the
             // profile is written as high10 and the 10-bit pixels stay.
             i.video()->PixelFormat = QStringLiteral("YUV420p10le");
             i.advanced()->EncodeOption_264Profile = 1;
         },
         " -profile:v high10", "baseline"},
        {"H265", "MKV", ".mkv", [](BatchItem& i) { i.advanced()->EncodeOption_265MinCUSize = 1; }, " -c:v libx265",
         "min-cu-size=64"},
        // ProRes 4444 codes 4:4:4 pixels.
        {"Prores", "MOV", ".mov",
         [](BatchItem& i) {
             // The clash goes the other way for ProRes: profile 5 is the 4444 one, and the format
             // gives way to it, from yuv422p10le to yuv444p10le.
             i.advanced()->EncodeOption_ProresEncoder = 1;
             i.advanced()->EncodeOption_ProresProfile = 5;
             i.video()->PixelFormat = QStringLiteral("YUV422p10le");
         },
         " -pix_fmt yuv444p10le", "yuv422p10le"},
        // Audio: the built-in AAC encoder has no HE profile, Opus no 44.1 kHz,
        // MOV carries no 64-bit PCM.
        {"H264", "MP4", ".mp4", [](BatchItem& i) { i.advanced()->EncodeOption_AudioAACProfile = 5; }, " -c:a aac",
         "aac_he"},
        {"VP9", "WEBM", ".webm",
         [](BatchItem& i) {
             // The rate is wrong only for this codec, so both are stored: Opus takes 48000 but not
             // 44100.
             i.EncodeAudioStreamsObjects[0]->codec = QStringLiteral("OPUS");
             i.EncodeAudioStreamsObjects[0]->sampelrate = QStringLiteral("44100Hz");
         },
         " -ar 48000", "44100"},
        {"H264", "MOV", ".mov",
         [](BatchItem& i) { i.EncodeAudioStreamsObjects[0]->codec = QStringLiteral("PCM_S64LE"); }, " -c:a pcm_s32le",
         "pcm_s64le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // item() appends, so without this the items of earlier cases would still be in the list.
        BatchItems.clear();
        const BatchItemPtr i = item(c.container, c.extension);
        i->video()->codec = QLatin1String(c.codec);
        c.store(*i);
        // The pointers are kept to show later that the item still holds the same records, and not
        // mended copies put in their place.
        const auto video = i->video();
        const auto advanced = i->advanced();
        // A copy by value, because a record changed in place would still pass the pointer
        // comparison.
        const AdvancedObject before = *advanced;
        const QString format = video->PixelFormat;
        // Asked before the build, to prove that the case has something to mend; a value the
        // encoder takes would make the checks below pass for nothing.
        EXPECT_FALSE(encoderChoiceProblems(*i).empty());
        ASSERT_EQ(build(i), QString());
        const QString& line = i->plan.encodeLine;
        EXPECT_TRUE(line.contains(QLatin1String(c.written))) << line.toStdString();
        // Case is ignored because records spell formats as "YUV420p" and the line as "yuv420p";
        // either spelling would mean that the stored value got through.
        EXPECT_FALSE(line.contains(QLatin1String(c.absent), Qt::CaseInsensitive)) << line.toStdString();
        // The item's own records, unchanged.
        EXPECT_EQ(i->video(), video);
        EXPECT_EQ(i->advanced(), advanced);
        EXPECT_EQ(video->PixelFormat, format);
        EXPECT_EQ(advanced->EncodeOption_CoderType, before.EncodeOption_CoderType);
        EXPECT_EQ(advanced->EncodeOption_264Profile, before.EncodeOption_264Profile);
    }
}

// The mended ProRes line runs and writes the format it names.
TEST_F(ChoiceMends, TheMendedLineWritesWhatTheRowSays)
{
    SKIP_WITHOUT_FFMPEG();
    // Must be the same path that item() gives its source, or the built line would find no input.
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(source, 1.0, true));
    const BatchItemPtr i = item();
    i->video()->codec = QStringLiteral("Prores");
    // The note expected below names this format, so the default is pinned first; if it changes,
    // the test stops here and not at a puzzling text.
    ASSERT_EQ(i->video()->PixelFormat.toLower(), QStringLiteral("yuv420p"));
    const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*i);
    ASSERT_EQ(problems.size(), 1u);
    // The note puts the mend first, then the encoder and the value it does not take.
    EXPECT_EQ(problems[0].note(), QStringLiteral("yuv422p10le: ProRes does not take YUV420p"));
    ASSERT_EQ(build(i), QString());
    QString log;
    ASSERT_EQ(runLine(i->plan.encodeLine, &log), 0) << log.toStdString();
    const QJsonArray streams = streamsOf(i->outputFile->path());
    ASSERT_FALSE(streams.isEmpty());
    // The line could name the right format and ffmpeg still write another, so the format is read
    // back from the file.
    EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv422p10le"));
}

TEST_F(ChoiceMends, RowsTheEncoderDoesNotTakeAreNotTaken)
{
    const BatchItemPtr i = item("MKV", ".mkv");
    i->video()->codec = QStringLiteral("H264");
    const ChoiceField coder{ChoiceRecord::Advanced, "EncodeOption_CoderType"};
    // Values 4 to 6 are the ones greyed. Value 4 is "Raw", the same one stored in the mend cases
    // above.
    EXPECT_EQ(taken(i, coder, rows(7)), (std::vector<bool>{true, true, true, true, false, false, false}));
    const std::vector<RowVerdict> verdicts = choiceRowVerdicts(*i, coder, rows(7));
    EXPECT_EQ(verdicts[4].reason, QStringLiteral("libx264 does not take the entropy coder \"Raw\""));

    const ChoiceField format{ChoiceRecord::Video, "PixelFormat"};
    const QList<QVariant> formats{QStringLiteral("YUV410p"), QStringLiteral("YUV420p"), QStringLiteral("YUV420p10le"),
                                  QStringLiteral("YUV444p12le"), QStringLiteral("NV12")};
    // x264 codes 8 and 10 bits, so YUV420p, YUV420p10le and NV12 are open, while the 12-bit
    // YUV444p12le is greyed along with YUV410p.
    EXPECT_EQ(taken(i, format, formats), (std::vector<bool>{false, true, true, false, true}));
    EXPECT_EQ(choiceRowVerdicts(*i, format, formats)[0].reason, QStringLiteral("libx264 does not take YUV410p"));

    // The profiles under a 10-bit format: High 10 and above; the format
    // rows stay open under any profile (choosing one moves the profile).
    i->video()->PixelFormat = QStringLiteral("YUV420p10le");
    const ChoiceField profile{ChoiceRecord::Advanced, "EncodeOption_264Profile"};
    // Values 1 to 3 are closed by the 10-bit format, among them 1, which is Baseline; value 0
    // stays open.
    EXPECT_EQ(taken(i, profile, rows(7)), (std::vector<bool>{true, false, false, false, true, true, true}));
    i->video()->PixelFormat = QStringLiteral("YUV420p");
    i->advanced()->EncodeOption_264Profile = 1;
    // The same answer as before, although Baseline is now stored: YUV420p10le stays open. For x264
    // the format limits the profile and not the reverse, so a user can always get out of an 8-bit
    // profile by choosing a format.
    EXPECT_EQ(taken(i, format, formats), (std::vector<bool>{false, true, true, false, true}));

    // ProRes: the 4444 row is open on 4:2:2 pixels (it takes a 4:4:4
    // format), and then the 4:2:2 rows are the ones not taken.
    i->video()->codec = QStringLiteral("Prores");
    i->advanced()->EncodeOption_ProresEncoder = 1;
    i->video()->PixelFormat = QStringLiteral("YUV422p10le");
    const ChoiceField proresProfile{ChoiceRecord::Advanced, "EncodeOption_ProresProfile"};
    // With 4:2:2 pixels stored all six profiles are open, 4444 included, since choosing it moves
    // the format.
    EXPECT_EQ(taken(i, proresProfile, rows(6)), (std::vector<bool>(6, true)));
    i->advanced()->EncodeOption_ProresProfile = 5;
    // Once profile 5 is stored, the limit falls on the formats: the 4:2:2 row closes and the 4:4:4
    // one opens.
    EXPECT_EQ(taken(i, format, {QStringLiteral("YUV422p10le"), QStringLiteral("YUV444p10le")}),
              (std::vector<bool>{false, true}));
}

// Two-pass MJPEG below the bits its rate control needs at the largest
// quantiser is written as one pass, with the note; the rows of two and
// three passes are greyed there and taken above.
TEST_F(ChoiceMends, MjpegPassesBelowWhatTheEncoderReachesAreWrittenAsOnePass)
{
    const BatchItemPtr i = item("AVI", ".avi");
    i->video()->codec = QStringLiteral("MJPEG");
    i->video()->CRF = -1;
    // Value 1 asks for two passes; 0 is a single pass.
    i->general()->EncodeOption_XPassEncoding = 1;
    i->video()->bitratePreset = 0;
    // The figure everything here turns on. At 200 the extra passes are closed and at 1000 they are
    // open, with no other setting changed in between.
    i->video()->bitrateManual = QStringLiteral("200");
    EXPECT_EQ(build(i), QString());
    // Both places must be free of passes: no separate pass line, and no -pass option left in the
    // final one, which would look for statistics that no first pass wrote.
    EXPECT_TRUE(i->plan.passLines.isEmpty()) << i->plan.passLines.join('\n').toStdString();
    EXPECT_FALSE(i->plan.encodeLine.contains(QStringLiteral("-pass"))) << i->plan.encodeLine.toStdString();
    ASSERT_EQ(i->plan.mendNotes.size(), 1);
    EXPECT_TRUE(i->plan.mendNotes.front().contains(QStringLiteral("written in one pass")))
        << i->plan.mendNotes.front().toStdString();
    EXPECT_EQ(i->general()->EncodeOption_XPassEncoding, 1) << "the item keeps what it stored";
    const ChoiceField passes{ChoiceRecord::General, "EncodeOption_XPassEncoding"};
    // The single pass stays open even at this bitrate, so there is a row left to choose.
    EXPECT_EQ(taken(i, passes, rows(3)), (std::vector<bool>{true, false, false}));
    i->video()->bitrateManual = QStringLiteral("1000");
    EXPECT_EQ(taken(i, passes, rows(3)), (std::vector<bool>{true, true, true}));
    // Two passes are not asked for again: the value kept through the first build takes effect as
    // soon as the bitrate allows it.
    EXPECT_EQ(build(i), QString());
    // One entry for two passes: passLines holds the first, and the last one is encodeLine itself.
    EXPECT_EQ(i->plan.passLines.size(), 1);
}

} // namespace
} // namespace kestrova::test
