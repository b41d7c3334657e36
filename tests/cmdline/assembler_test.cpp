/*
 * Checks the ffmpeg command lines built from batch items, first as text and, in several tests, by
 * running them and probing the files they write. A test sets up an item, adds it to the shared
 * BatchItems list, calls BuildFFmpegCommandLine and reads the result from the item's plan and
 * outputFile. The EncodeStarterTest cases go one level higher: they start an item and look at its
 * status, the scheduler's queue and what the fake host was asked. BatchItems, the preferences, the
 * scheduler and the current host are program-wide, so SetUp resets the state before a test adds
 * anything.
 */
#include "cmdline_fixture.h"
#include "support/test_clip.h"

#include "batch/batch_list.h"
#include "cmdline/channel_split.h"
#include "cmdline/common/cmdline_shared.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/markers.h"
#include "engine/pass_log.h"
#include "platform/checked_save.h"
#include "platform/null_device.h"
#include "platform/user_folders.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "records/video_record.h"
#include "support/start_support.h"

#include <QFile>

namespace kestrova::test {
namespace {

using platform::quoteArg;

// A merge of the whole batch, as the merge window sets it up.
BuildRequest mergeOfTheBatch(const char* mode)
{
    // The items are taken from BatchItems at the time of the call, so a test has to add all its
    // items before it asks for this request.
    BuildRequest request{QLatin1String(mode)};
    request.MergeItems.assign(BatchItems.begin(), BatchItems.end());
    // The space and the apostrophe in the name make the merge line depend on correct quoting of
    // the list path.
    request.MergeListPath = platform::userDataFolder() + QStringLiteral("/list of Bob's merge.txt");
    return request;
}

std::vector<BatchItemPtr> theBatch()
{
    // Gives the batch in list order as a vector, the form in which the concat list functions are
    // called here.
    return {BatchItems.begin(), BatchItems.end()};
}

// Fixture that gives a test a temporary folder with src and out below it, a reset program state
// and a fake host in place of the windows.
class AssemblerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the host is installed and before a test adds items, so nothing
        // from an earlier test in the same process shows up in the batch, the queue or the
        // preferences.
        resetProgramState();
        setCmdlineHost(&host);
        ASSERT_TRUE(m_dir.isValid());
        // Both folders have to exist beforehand: clips are written straight into src, and a
        // destination folder that is missing makes a start fail, as a later test shows.
        QDir(m_dir.path()).mkpath(QStringLiteral("src"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }
    // The host is a member of the fixture, so the global pointer to it is cleared before the
    // fixture is destroyed and the pointer would dangle.
    void TearDown() override { setCmdlineHost(nullptr); }

    // What the start asks of the windows.
    FakeCmdlineHost host;

    // Full paths below the temporary folder. They only join text, so the named file need not
    // exist.
    QString src(const QString& name) const { return m_dir.filePath(QStringLiteral("src/") + name); }
    QString out(const QString& name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // An item for a source file (made as a 160x120 H.264 + AAC clip unless
    // `make` is false) with the built-in preset's settings.
    BatchItemPtr itemFor(const QString& name, bool make = false, double seconds = 1.0)
    {
        // With `make` false no file is written, which is enough for tests that compare texts or
        // that write the source themselves later.
        const QString path = src(name);
        if (make) {
            // EXPECT is used because ASSERT returns without a value and so cannot stand in a
            // function that returns an item. If the clip cannot be made, the test fails but goes
            // on.
            EXPECT_TRUE(makeTestClip(path, seconds, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
        }
        BatchItemPtr item = makeItem(path, m_dir.filePath(QStringLiteral("out")));
        // Items are appended in call order, so the first call in a test gives BatchItems.at(0),
        // the item many of these tests build or start.
        BatchItems.append(item);
        return item;
    }
    qint64 indexOf(const BatchItemPtr& item) const { return BatchItems.indexOf(item); }

    // Removes the folder and its contents when the fixture is destroyed, so outputs of one test
    // cannot cause numbered names in the next.
    QTemporaryDir m_dir;
};

// A stream copy with the preference defaults, its empty reserved output, the
// run, and the numbered output of a rebuild.
TEST_F(AssemblerTest, StreamCopyLineRunsAndARebuildNumbersTheOutput)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = src(QStringLiteral("clip one.mov"));
    ASSERT_TRUE(makeTestClip(
        source, {.size = QStringLiteral("320x240"), .sampleRate = 44100, .videoCodec = QStringLiteral("libx264")}));
    // The size is given with a capital X, while the expected line has it as the aspect 320:240, so
    // the parsing has to accept that spelling.
    BatchItemPtr item = makeItem(source, m_dir.filePath(QStringLiteral("out")), QStringLiteral("320X240"));
    // The two spellings, Passthru for video and PassThru for audio, both have to end up as a copy
    // in the line.
    item->video()->codec = QStringLiteral("Passthru");
    item->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PassThru");
    addItem(item);

    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString output = out(QStringLiteral("clip one.mov"));
    // The whole line is compared, so a changed order, a lost option or a doubled space fails here.
    // The order matters to ffmpeg too: options before -i apply to the input, later ones to the
    // output.
    EXPECT_EQ(item->plan.encodeLine,
              QStringLiteral(" -probesize 50M -analyzeduration 100M -i ") + quoteArg(source)
                  + QStringLiteral(" -map 0:0 -map 0:1 -c:a copy -c:v copy -aspect 320:240 -sn -y ")
                  + quoteArg(output));
    EXPECT_TRUE(item->plan.passLines.isEmpty());
    EXPECT_EQ(item->outputFile->path(), output);
    EXPECT_EQ(item->plan.status.output, output);
    ASSERT_TRUE(QFileInfo::exists(output)) << "the output is reserved before the run";
    EXPECT_EQ(QFileInfo(output).size(), 0);

    QString log;
    // The output already exists as an empty file at this point; the -y in the line is what lets
    // ffmpeg overwrite it without asking.
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    const QJsonObject description = probe(output);
    EXPECT_EQ(codecNames(description), (QStringList{"h264", "aac"}));
    EXPECT_NEAR(durationOf(description), 1.0, 0.1);

    // The finished clip now occupies the first name, so the second build has to move on to a free
    // one: "clip one.mov" becomes "clip one-0.mov", and numbering starts at 0.
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    EXPECT_EQ(item->outputFile->path(), out(QStringLiteral("clip one-0.mov")));
    EXPECT_TRUE(item->plan.encodeLine.endsWith(quoteArg(out(QStringLiteral("clip one-0.mov")))));
}

// Outside texts reach ffmpeg as one argument each and start nothing.
TEST_F(AssemblerTest, HostileNamesAndTagsStayOneArgument)
{
    SKIP_WITHOUT_FFMPEG();
    // One text with quotes, a command substitution, a semicolon and something that looks like the
    // -y option. A shell that saw it unquoted would create a file named pwned.
    const QString title = QStringLiteral("Holiday \"24\" $(touch pwned); -y x");
    // In turn: quotes that would close the argument early and slip in a -y, a command
    // substitution, a leading dash that could pass for an option, and an apostrophe.
    const QString names[] = {QStringLiteral("a\" -y \"b.mov"), QStringLiteral("$(id).mov"), QStringLiteral("-x.mov"),
                             QStringLiteral("Bob's clip.mov")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Keeps the current item as the sole one in the batch for each name.
        BatchItems.clear();
        BatchItemPtr item = itemFor(name, true);
        item->EncodeMetadataObjects.push_back(std::make_shared<MetadataObject>());
        item->metadata()->Title = title;
        ASSERT_TRUE(BuildFFmpegCommandLine(item));
        // Splitting the line back into arguments shows what ffmpeg would receive. The source must
        // be exactly the argument after -i and the output exactly the last one, whatever
        // characters they hold.
        const QStringList args = platform::splitCommandLine(item->plan.encodeLine);
        ASSERT_GE(args.indexOf(QStringLiteral("-i")), 0);
        EXPECT_EQ(args.at(args.indexOf(QStringLiteral("-i")) + 1), src(name));
        EXPECT_EQ(args.last(), item->outputFile->path());
        EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("-y"));
        EXPECT_TRUE(args.contains(QStringLiteral("title=") + title));

        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
        const QJsonObject description = probe(item->outputFile->path());
        EXPECT_EQ(codecNames(description), (QStringList{"h264", "aac"}));
        EXPECT_EQ(description.value(QStringLiteral("format"))
                      .toObject()
                      .value(QStringLiteral("tags"))
                      .toObject()
                      .value(QStringLiteral("title"))
                      .toString(),
                  title);
    }
    // Looks in the working directory, the temporary folder and the output folder, the places where
    // a started touch would most likely have left its file.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("pwned"))));
}

TEST_F(AssemblerTest, TwoPassLinesShareOnePrefixAndRun)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"), true);
    // The setting counts the passes that come before the encode: 1 gives one pass line plus the
    // encode, 2 gives two pass lines plus the encode.
    item->general()->EncodeOption_XPassEncoding = 1;
    // A two-pass encode with libx264 aims at a bitrate and does not combine with a CRF, so the
    // item gets a bitrate of 300 and a CRF of -1.
    item->video()->CRF = -1;
    item->video()->bitrateManual = QStringLiteral("300");
    ASSERT_TRUE(BuildFFmpegCommandLine(item));

    // The prefix is derived from the output file, which the build sets, so it can be asked for
    // only after the build. Both passes must name the same prefix, or the second would not find
    // the first one's statistics.
    const QString prefix = quoteArg(engine::passLogPrefix(item->outputFile));
    ASSERT_EQ(item->plan.passLines.size(), 1) << "two passes: one pass line before the encode";
    // This and pass2 refer into the item's plan, so they hold only until the rebuild further down
    // replaces its lines. They are not used after that.
    const QString& pass1 = item->plan.passLines.front();
    EXPECT_TRUE(
        pass1.contains(QStringLiteral(" -pass 1 -passlogfile ") + prefix + QStringLiteral(" -fastfirstpass:v 1 -an")))
        << pass1.toStdString();
    // The picture data of the analysis pass is thrown away; what counts is the log it writes
    // beside it.
    EXPECT_TRUE(pass1.endsWith(QStringLiteral(" -f rawvideo -y ") + quoteArg(platform::nullDevice())));
    EXPECT_FALSE(pass1.contains(QStringLiteral("-c:a"))) << "the analysis pass has no audio options";
    const QString& pass2 = item->plan.encodeLine;
    EXPECT_TRUE(pass2.contains(QStringLiteral(" -pass 2 -passlogfile ") + prefix + QStringLiteral(" -map 0:0")));
    EXPECT_TRUE(pass2.contains(QStringLiteral(" -c:a aac")));

    QString log;
    // The order is fixed: pass 2 reads the log that pass 1 writes.
    ASSERT_EQ(runLine(pass1, &log), 0) << log.right(1500).toStdString();
    ASSERT_EQ(runLine(pass2, &log), 0) << log.right(1500).toStdString();
    EXPECT_EQ(codecNames(probe(item->outputFile->path())), (QStringList{"h264", "aac"}));
    // A count above zero also proves that ffmpeg wrote its logs under the prefix that the engine
    // looks for.
    EXPECT_GT(engine::removePassLogFiles(item->outputFile), 0);

    item->general()->EncodeOption_XPassEncoding = 2;
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    ASSERT_EQ(item->plan.passLines.size(), 2);
    // The middle pass is numbered 3, which to ffmpeg means reading the statistics and writing them
    // again for the pass that follows.
    EXPECT_TRUE(item->plan.passLines.at(1).contains(QStringLiteral(" -pass 3 -passlogfile ")));
}

TEST_F(AssemblerTest, APassSettingOutsideTheRowsIsRefusedAndTheLinesStay)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    // A marker text: if it is still there after the throw, the refused build has not touched the
    // plan.
    item->plan.encodeLine = QStringLiteral("previous");
    // One above the highest setting the two-pass test builds with, so this checks the edge of the
    // range.
    item->general()->EncodeOption_XPassEncoding = 3;
    EXPECT_THROW(BuildFFmpegCommandLine(item), CommandLineBuildError);
    EXPECT_EQ(item->plan.encodeLine, QStringLiteral("previous"));
    EXPECT_FALSE(item->outputFile) << "nothing is reserved for a refused build";
    // The running mark has to be taken back when the build leaves by an exception too, not only on
    // a normal return.
    EXPECT_FALSE(commandLineBuildRunning());
}

TEST_F(AssemblerTest, TrimmedLineSeeksAndLasts)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"), true, 2.0);
    // The clip is 2 seconds long because the cut runs from 1.48 to 1.96 seconds and has to lie
    // inside it.
    item->PlayTime = QStringLiteral("00:00:02.00");
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:01");
    // Frames are turned into a fraction of a second at the clip's 25 frames per second: 12 / 25 =
    // 0.48, so the start of 1 second and 12 frames becomes 00:00:01.48.
    item->EncodeTrimmingStartFrame = QStringLiteral("12");
    item->EncodeTrimmingStop = QStringLiteral("00:00:01");
    item->EncodeTrimmingLength = QStringLiteral("00:00:00");
    // The stop frames are added to the length in the same way: 0 seconds and 12 frames give -t
    // 00:00:00.48.
    item->EncodeTrimmingStopFrame = QStringLiteral("12");
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString& line = item->plan.encodeLine;
    // The seek stands before -i, so ffmpeg seeks in the input instead of decoding and dropping
    // everything up to the start.
    EXPECT_TRUE(line.startsWith(QStringLiteral(" -probesize 50M -analyzeduration 100M -ss 00:00:01.48 -i ")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" -t 00:00:00.48 -y "))) << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
    EXPECT_NEAR(durationOf(probe(item->outputFile->path())), 0.48, 0.1);
}

TEST_F(AssemblerTest, ConcatMergeOfTwoItemsRuns)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr first = itemFor(QStringLiteral("Bob's clip.mov"), true);
    itemFor(QStringLiteral("second.mov"), true);
    // Taken after both items are in the batch; earlier, the merge would lack the second one.
    const BuildRequest merge = mergeOfTheBatch(ModeConcatMerge);
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), merge));
    // The line names the list file and not the sources, and the output takes its name from the
    // first item. -safe 0 is needed because the list holds absolute paths, which the concat
    // demuxer otherwise refuses.
    EXPECT_EQ(first->plan.encodeLine,
              QStringLiteral(" -probesize 50M -analyzeduration 100M -auto_convert 1 -safe 0 -f concat -i ")
                  + quoteArg(merge.MergeListPath) + QStringLiteral(" -c copy -c:s copy  -strict -2 -y ")
                  + quoteArg(out(QStringLiteral("Bob's clip.mov"))));
    QString error;
    // The build puts only the path of the list into the line. Its content comes from here and must
    // be on disk before ffmpeg runs.
    const std::optional<LineInputFile> list = concatListFile(theBatch(), merge.MergeListPath, &error);
    ASSERT_TRUE(list) << error.toStdString();
    ASSERT_TRUE(platform::ensureUserDataFolder());
    // The save gives a result that tests false when it succeeded.
    ASSERT_FALSE(platform::saveFile(list->path, list->bytes));
    QString log;
    ASSERT_EQ(runLine(first->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    // The list lies in the user data folder and not below m_dir, so it is removed by hand.
    QFile::remove(list->path);
    const QJsonObject description = probe(first->outputFile->path());
    EXPECT_EQ(codecNames(description), (QStringList{"h264", "aac"}));
    // Two clips of 1 second each; the tolerance is doubled along with the length.
    EXPECT_NEAR(durationOf(description), 2.0, 0.2);
}

TEST_F(AssemblerTest, ConcatListRefusesALineBreakInAName)
{
    // No files are made, since the list is built from the names alone. The concat list has one
    // entry per line, so a name with a line break would spill into a line of its own.
    itemFor(QStringLiteral("one.mov"));
    itemFor(QStringLiteral("two\nlines.mov"));
    QString error;
    // One bad name refuses the whole list: the text is empty and the list file has no value, so no
    // merge can run with an item silently left out.
    EXPECT_TRUE(concatListText(theBatch(), &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("line break")));
    EXPECT_FALSE(concatListFile(theBatch(), QStringLiteral("list.txt"), &error));
}

TEST_F(AssemblerTest, ChannelSplitOutputsAreEncodedAndRun)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    // The source is written here instead of by itemFor because it needs stereo AC-3 sound; the
    // sine source alone would be mono.
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=25:duration=1"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=duration=1,aformat=channel_layouts=stereo"), QStringLiteral("-c:v"),
                       QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("ac3"),
                       src(QStringLiteral("clip.mov"))}),
              0);
    // The split reads the stream number and the layout from this text, not from the file, so it
    // has to agree with the clip made above: stream 0:1, stereo.
    item->AudioStreams = QStringLiteral("Stream #0:1[0x2](und): Audio: ac3 (ac-3 / 0x332D6361), 44100 Hz, stereo, "
                                        "fltp, 192 kb/s (default)\r\n");
    item->AudioCodec = QStringLiteral("AC3 (AC-3 / 0X332D6361)");
    item->EncodeContainer = QStringLiteral("WAV");
    item->EncodeFileExtension = QStringLiteral(".wav");
    item->EncodeVideoStreamsObjects.clear();
    // Channels cannot be picked out of a stream that is merely copied, so pass-through here means
    // encoding again with the source's codec. That is why the files become .ac3 with -c:a ac3
    // although the item's extension is .wav.
    item->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PassThru");
    item->EncodeAudioSplitChannels = true;
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    const QString& line = item->plan.encodeLine;
    // The three numbers of -map_channel are input, stream and channel, counted from 0: 0.1.0 is
    // the left and 0.1.1 the right channel of stream 1. Each output repeats its own full set of
    // options, because ffmpeg applies them only to the next output.
    EXPECT_TRUE(line.endsWith(QStringLiteral(" -map 0:1 -map_channel 0.1.0 -c:a ac3 -ac 1 -vn -y ")
                              + quoteArg(out(QStringLiteral("clip_left.ac3")))
                              + QStringLiteral(" -map 0:1 -map_channel 0.1.1 -c:a ac3 -ac 1 -vn -y ")
                              + quoteArg(out(QStringLiteral("clip_right.ac3")))))
        << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
    for (const char* name : {"clip_left.ac3", "clip_right.ac3"}) {
        const QJsonArray streams = probe(out(QLatin1String(name))).value(QStringLiteral("streams")).toArray();
        ASSERT_EQ(streams.size(), 1) << name;
        EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("channels")).toInt(), 1) << name;
    }
}

// A layout is matched whole ("12 channels" is no "2 channels"), and one
// without a row of the layout table is split into one file per channel.
TEST_F(AssemblerTest, EveryChannelOfAnyLayoutIsSplit)
{
    BatchItemPtr item = itemFor(QStringLiteral("many.wav"));
    item->EncodeContainer = QStringLiteral("WAV");
    item->EncodeFileExtension = QStringLiteral(".wav");
    // A WAV file: its one stream, 0:0, is its sound.
    item->VideoStreams.clear();
    item->EncodeVideoStreamsObjects.clear();
    item->EncodeAudioStreamsObjects.front()->codec = QStringLiteral("PCM_S16LE");
    item->EncodeAudioSplitChannels = true;
    // A layout as ffmpeg reports it, the number of files it must give, and the end of the last
    // file's name.
    struct Case {
        const char* layout;
        int files;
        const char* lastSuffix;
    };
    // The number of files comes from a count ("16 channels"), from the parts of a dotted name (6.1
    // is 6 + 1 = 7) or from the joined names (FL+FR+LFE is 3). Layouts with known speaker names
    // end in such a name, and "5.1(side)" must not be taken for "5.1": their last files are _SR
    // and _BR.
    const Case cases[] = {
        {"12 channels (FL+FR+FC+LFE+BL+BR+FLC+FRC+BC+SL+SR+TC)", 12, "_channel12"},
        {"16 channels", 16, "_channel16"},
        {"quad", 4, "_channel4"},
        {"6.1", 7, "_channel7"},
        {"FL+FR+LFE", 3, "_channel3"},
        {"5.1(side)", 6, "_SR"},
        {"5.1", 6, "_BR"},
        {"stereo", 2, "_right"},
        {"7.1(wide-side)", 8, "_SR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        item->AudioStreams = QStringLiteral("Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, ")
            + QLatin1String(c.layout) + QStringLiteral(", s16, 8467 kb/s\r\n");
        // Called directly, without a build or a run, so the source need not exist and the cases
        // are checked even where ffmpeg is absent.
        const QString outputs = BuildChannelSplitOutputs(*item, makeFile(out(QStringLiteral("many.wav"))));
        EXPECT_EQ(outputs.count(QStringLiteral(" -map_channel ")), c.files) << outputs.toStdString();
        // Channels count from 0, so 16 files end at 0.0.15. The space after the number keeps 0.0.1
        // from matching inside 0.0.15.
        EXPECT_TRUE(outputs.contains(QStringLiteral("0.0.%1 ").arg(c.files - 1)));
        EXPECT_TRUE(outputs.endsWith(quoteArg(out(QStringLiteral("many") + QLatin1String(c.lastSuffix) + ".wav"))))
            << outputs.toStdString();
    }

    // A real 12-channel file: twelve mono files.
    SKIP_WITHOUT_FFMPEG();
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    QString merge;
    // Twelve mono tones from 200 to 750 Hz, one input each, with the labels [0] to [11] joined in
    // front of the amerge filter that makes one 12-channel stream of them.
    for (int i = 0; i < 12; ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:duration=0.5").arg(200 + 50 * i);
        merge += QStringLiteral("[%1]").arg(i);
    }
    args << QStringLiteral("-filter_complex") << merge + QStringLiteral("amerge=inputs=12") << QStringLiteral("-c:a")
         << QStringLiteral("pcm_s16le") << src(QStringLiteral("many.wav"));
    ASSERT_EQ(runTool(ffmpegPath(), args), 0);
    QString report;
    // The exit code is left unchecked: ffmpeg reports an error when it gets no output file, but it
    // has printed the stream description by then.
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), src(QStringLiteral("many.wav"))},
            &report);
    const qsizetype stream = report.indexOf(QStringLiteral("Stream #0:0"));
    ASSERT_GE(stream, 0) << report.toStdString();
    // Cuts the report from the stream's start to the end of its line and closes it with the same
    // line ending as the texts above, so the split reads what ffmpeg really says about the file.
    item->AudioStreams =
        report.mid(stream, report.indexOf(QLatin1Char('\n'), stream) - stream).trimmed() + QStringLiteral("\r\n");
    ASSERT_TRUE(BuildFFmpegCommandLine(item));
    QString log;
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    // File names count from 1 while the channels in the line count from 0, so channel 0.0.11 is in
    // many_channel12.wav.
    for (int n = 1; n <= 12; ++n) {
        const QString file = out(QStringLiteral("many_channel%1.wav").arg(n));
        const QJsonArray streams = probe(file).value(QStringLiteral("streams")).toArray();
        ASSERT_EQ(streams.size(), 1) << file.toStdString();
        EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("channels")).toInt(), 1);
    }
}

// The other modes, as texts.
TEST_F(AssemblerTest, ModeLines)
{
    // Neither source exists; nothing in this test is run. The same first item is built again and
    // again, so settings made for one mode stay in force for the next.
    BatchItemPtr first = itemFor(QStringLiteral("a.mp4"));
    BatchItemPtr second = itemFor(QStringLiteral("b.mp4"));
    const QString a = quoteArg(src(QStringLiteral("a.mp4")));
    const QString b = quoteArg(src(QStringLiteral("b.mp4")));

    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), mergeOfTheBatch(ModeComplexFilterMerge)));
    EXPECT_TRUE(first->plan.encodeLine.contains(QStringLiteral(" -i ") + a + QStringLiteral(" -i ") + b
                                                + QStringLiteral(" -c:a aac -ab 69k -strict -2")))
        << first->plan.encodeLine.toStdString();
    // Every input gives its picture and its sound, in batch order: [0:0] [0:1] for the first item
    // and [1:0] [1:1] for the second, with n=2 for two inputs. The streams reach the output
    // through [v] and [a], so the plain -map 0:0 must be absent.
    EXPECT_TRUE(first->plan.encodeLine.contains(
        QStringLiteral(" -filter_complex \"[0:0] [0:1] [1:0] [1:1]  concat=n=2:v=1:a=1:unsafe=1 [v] [a]\" -map [v] "
                       "-map [a] -sn")));
    EXPECT_FALSE(first->plan.encodeLine.contains(QStringLiteral(" -map 0:0")));

    BuildRequest previewRequest{QLatin1String(ModePreview)};
    previewRequest.PreviewSettings.startHour = 1;
    previewRequest.PreviewSettings.startMinute = 2;
    previewRequest.PreviewSettings.startSecond = 3;
    previewRequest.PreviewSettings.lengthText = QStringLiteral("10");
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), previewRequest));
    // A copy, not a reference, because the next build overwrites the item's line.
    const QString preview = first->plan.encodeLine;
    EXPECT_TRUE(preview.startsWith(QStringLiteral(" -probesize 50M -analyzeduration 100M -ss 01:02:03 -i ") + a));
    EXPECT_TRUE(preview.contains(QStringLiteral(" -map 0:0 -map 0:1 -an -c:v libx264")));
    EXPECT_TRUE(preview.endsWith(QStringLiteral(" -t 10 -y ") + quoteArg(first->outputPreviewFile->path())));
    // The preview goes to a file of its own, so it cannot overwrite the real output, and the
    // status shows the preview's path.
    EXPECT_NE(first->outputPreviewFile->path(), first->outputFile->path());
    EXPECT_EQ(first->plan.status.output, first->outputPreviewFile->path());

    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), QLatin1String(ModeMakeISO)));
    const QString disc = first->plan.encodeLine;
    // The disc line keeps markers where the input, the silence and the audio map belong, and it
    // ends after -y without an output name, so it is a template and not yet a line to run.
    EXPECT_TRUE(disc.startsWith(QStringLiteral(" -probesize 50M -analyzeduration 100M")
                                + QString::fromUtf16(engine::MarkerInputFile)
                                + QString::fromUtf16(engine::MarkerDiscSilence) + QStringLiteral(" -map 0:0")
                                + QString::fromUtf16(engine::MarkerDiscAudioMap)))
        << disc.toStdString();
    EXPECT_TRUE(disc.endsWith(QStringLiteral(" -sn -y ")));

    BuildRequest movieRequest{QLatin1String(ModeImagesToMovie)};
    movieRequest.ImagesToMovie.inputPattern = src(QStringLiteral("img %05d.png"));
    movieRequest.ImagesToMovie.startText = QStringLiteral("1");
    // The range is end minus start: 250 - 1 = 249. Of the length text "10 seconds" only the number
    // goes into the line, as -t 10.
    movieRequest.ImagesToMovie.endText = QStringLiteral("250");
    movieRequest.ImagesToMovie.loop = true;
    movieRequest.ImagesToMovie.lengthText = QStringLiteral("10 seconds");
    // Set to show that an image sequence leaves out the item's custom decode options, which the
    // plain build further down puts at the very front.
    first->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-decode-option");
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), movieRequest));
    const QString movie = first->plan.encodeLine;
    EXPECT_TRUE(movie.startsWith(QStringLiteral(" -framerate 25 -start_number 1 -start_number_range 249 -loop 1 "
                                                " -probesize 50M -analyzeduration 100M -i ")
                                 + quoteArg(src(QStringLiteral("img %05d.png")))))
        << movie.toStdString();
    EXPECT_TRUE(movie.contains(QStringLiteral(" -vf fps=25 -sn")));
    EXPECT_TRUE(movie.contains(QStringLiteral(" -pix_fmt yuv420p -flags:v +loop -t 10 -y ")));
    EXPECT_FALSE(movie.contains(QStringLiteral("-decode-option")));

    first->general()->EncodeOption_Customdecodeoptions = QStringLiteral("-hwaccel auto");
    first->general()->EncodeOption_CustomEncodeoptions = QStringLiteral("-movflags +faststart");
    first->EncodeFileExtension = QStringLiteral(".m2t");
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0)));
    const QString custom = first->plan.encodeLine;
    EXPECT_TRUE(custom.startsWith(QStringLiteral("-hwaccel auto -probesize 50M")));
    EXPECT_TRUE(custom.contains(QStringLiteral(" -sn -movflags +faststart -y ")));
    EXPECT_TRUE(custom.endsWith(QStringLiteral(".m2tS\""))) << "the cut extension is completed in the line";
    EXPECT_TRUE(first->outputFile->path().endsWith(QStringLiteral(".m2t")));
}

TEST_F(AssemblerTest, DashLinesAndFileList)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mp4"));
    item->advanced()->EncodeOption_CreateDash = true;
    // A pass setting that would normally add a pass line; DASH has to ignore it, as the empty
    // passLines below shows.
    item->general()->EncodeOption_XPassEncoding = 1;
    BuildRequest request{QLatin1String(ModeDASH)};
    EXPECT_THROW(BuildFFmpegCommandLine(BatchItems.at(0), request), CommandLineBuildError) << "an empty list";
    // The second size has a trailing space, which must be gone both from the -s option and from
    // the file name clip1024x700.mov.
    request.DashRepresentations = {{QStringLiteral("640x360"), QStringLiteral("750k")},
                                   {QStringLiteral("1024x700 "), QStringLiteral("512k")}};
    ASSERT_TRUE(BuildFFmpegCommandLine(BatchItems.at(0), request));
    const QString& line = item->plan.encodeLine;
    EXPECT_TRUE(item->plan.passLines.isEmpty());
    // Two picture outputs and one for the sound make three.
    EXPECT_EQ(line.count(QStringLiteral(" -dash 1")), 3);
    EXPECT_TRUE(line.contains(QStringLiteral(" -map_metadata -1 -an -c:v libx264 -r 25 -vsync cfr -aspect 160:120 "
                                             "-pix_fmt yuv420p -s 640x360 -b:v 750k -dash 1")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" -s 1024x700 -b:v 512k -dash 1")));
    EXPECT_TRUE(line.contains(QStringLiteral(" -c:a aac -ab 69k -strict -2 -map_metadata -1 -vn  -dash 1 -y ")));
    const QStringList files = item->plan.dashOutputFiles;
    // The files are listed in the order of the representations with the sound last, and the status
    // shows that last one.
    EXPECT_EQ(files,
              (QStringList{out(QStringLiteral("clip640x360.mov")), out(QStringLiteral("clip1024x700.mov")),
                           out(QStringLiteral("clipaudio.mov"))}));
    EXPECT_EQ(item->plan.status.output, out(QStringLiteral("clipaudio.mov")));
}

// Adds nothing to the fixture; the name of its own puts the start tests into a separate suite with
// the same setup.
class EncodeStarterTest : public AssemblerTest {};

TEST_F(EncodeStarterTest, QueuesTheItemsJobWithTheScheduler)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    // Left-over text that a new start has to clear.
    item->EncodeTerminalOutput = QStringLiteral("old run");
    EXPECT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_EQ(item->status, StatusQueued);
    EXPECT_TRUE(item->EncodeTerminalOutput.isEmpty());
    EXPECT_FALSE(item->plan.encodeLine.isEmpty());
    // The job holds its own copy of the plan as built; a pass is due.
    ASSERT_EQ(batchScheduler().queuedJobs().size(), 1u);
    // Refers into the scheduler's queue, so it is good only as long as the queue does not change.
    const Job& job = batchScheduler().queuedJobs().front();
    EXPECT_EQ(job.item, item);
    EXPECT_TRUE(job.is<jobs::Encode>());
    EXPECT_EQ(job.plan.encodeLine, item->plan.encodeLine);
    EXPECT_TRUE(batchScheduler().passIsDue());
    EXPECT_EQ(host.settingsWindowsClosed, 1);
    EXPECT_EQ(host.repainted, std::vector<BatchItemPtr>{item});
}

TEST_F(EncodeStarterTest, TheEditorCanChangeOrCancelTheLine)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    prefs().PrefEditCommandLine = true;
    // The editor changes the plan in place, before the item is queued, and the changed line has to
    // survive the rest of the start.
    host.editor = [](const BatchItemPtr& edited) { edited->plan.encodeLine = QStringLiteral(" -i x -y y"); };
    EXPECT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_EQ(item->plan.encodeLine, QStringLiteral(" -i x -y y"));

    // The first start left the item queued. Without this step the check for StatusIdle at the end
    // would fail whatever the cancel did.
    item->status = StatusIdle;
    prefs().PrefEditCommandLine = false;
    host.editor = nullptr;
    host.editorQuits = true;
    // Alt held at the click opens the editor.
    EXPECT_FALSE(startAndWait(StartRequest(BatchItems.at(0), true)));
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_FALSE(item->plan.encodeLine.isEmpty()) << "the built lines stay";
}

TEST_F(EncodeStarterTest, AnOutputThatCannotBeMadeIsToldAndTheItemStaysIdle)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    // SetUp does not create this folder, so no output can be reserved in it, and the message must
    // name it.
    item->destinationPath = makeFile(m_dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    EXPECT_EQ(item->status, StatusIdle);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages.back().contains(QStringLiteral("missing"))) << host.messages.back().toStdString();

    // The destination is valid again, so the pass setting is the one reason left for the refusal.
    // The messages pile up in the host over the whole test, hence the counts 1, 2 and 3.
    item->destinationPath = makeFile(m_dir.filePath(QStringLiteral("out")));
    item->general()->EncodeOption_XPassEncoding = 5;
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_TRUE(host.messages.back().contains(QStringLiteral("pass")));
    EXPECT_EQ(item->status, StatusIdle);

    // A number at the end of the range is told as it is, not wrapped round.
    item->general()->EncodeOption_XPassEncoding = std::numeric_limits<qint64>::max();
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    ASSERT_EQ(host.messages.size(), 3);
    // This is the largest 64-bit number; adding 1 to it on the way to the message would overflow.
    EXPECT_TRUE(host.messages.back().contains(QStringLiteral("(9223372036854775807)")))
        << host.messages.back().toStdString();
}

TEST_F(EncodeStarterTest, SaveAsChoiceIsTheStartOfTheName)
{
    BatchItemPtr item = itemFor(QStringLiteral("clip.mov"));
    prefs().PrefAskForFileName = true;
    // The part after the last dot is replaced by the item's own extension: chosen.name becomes
    // chosen.mov. The dialog is offered the source's name without its extension.
    host.savedFileName = out(QStringLiteral("chosen.name"));
    EXPECT_TRUE(startAndWait(BatchItems.at(0)));
    ASSERT_EQ(host.saveDialogs.size(), 1u);
    EXPECT_EQ(host.saveDialogs[0].suggestedName, QStringLiteral("clip"));
    EXPECT_EQ(item->outputFile->path(), out(QStringLiteral("chosen.mov")));

    item->advanced()->EncodeOption_CreateDash = true;
    // The start asks the host for the representations; a list with at least one is needed, since
    // the build throws on an empty one.
    host.dashList = [] { return std::vector<DashRepresentation>{{QStringLiteral("320x180"), QStringLiteral("500k")}}; };
    // The host no longer holds a chosen name, and the DASH start has to succeed all the same.
    host.savedFileName.reset();
    EXPECT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_TRUE(item->plan.encodeLine.contains(QStringLiteral(" -dash 1"))) << "the item asks for DASH";
}

} // namespace
} // namespace kestrova::test
