// The merge of the batch: the scan's verdicts, the source formats, and both
// merges run on real ffmpeg over tiny generated clips.

#include "tools_fixture.h"

#include "records/audio_record.h"
#include "records/batch_item.h"
#include "support/phone_clips.h"
#include "support/start_support.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"
#include "batch/paste_settings.h"
#include "batch/tool_settings.h"
#include "cmdline/codecs/audio_codec_options.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/cmdline_shared.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "engine/work_files.h"
#include "media/import_driver.h"
#include "platform/checked_save.h"
#include "platform/user_folders.h"
#include "tools/merge_job.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// One batch row as a scan case describes it. The texts and the number of audio records are set
// apart from each other, so a row can have no audio codec text and still carry three records to
// encode.
struct ScanItem {
    const char* resolution;
    const char* sar;
    const char* fps;
    const char* video;
    const char* audio;
    int audioRecords;
};

// The rows that go into a scan and what must come out. The expected texts are compared whole, and
// `row` is 0 where all the files agree and 1 where a difference was found.
struct ScanCase {
    const char* name;
    std::vector<ScanItem> items;
    const char* resolution;
    const char* fps;
    const char* videoCodec;
    const char* audioCodec;
    int row;
    size_t mergeAudioRecords; // what the merge's own settings keep of the first item's
};

// No clip is made for these cases: the rows are filled by hand, so the scan is judged on the texts
// and record counts alone.
class MergeScanTest : public ToolsTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(MergeScanTest, ComparesTheBatchFilesAndPresetsTheMode)
{
    const ScanCase& c = GetParam();
    for (const ScanItem& s : c.items) {
        auto item = std::make_shared<BatchItem>();
        item->VideoResolution = QLatin1String(s.resolution);
        item->VideoSARDAR = QLatin1String(s.sar);
        item->VideoFPS = QLatin1String(s.fps);
        item->VideoCodec = QLatin1String(s.video);
        item->AudioCodec = QLatin1String(s.audio);
        // Empty records are enough, because the test looks only at how many there are and whether
        // they are still the same objects.
        for (int i = 0; i < s.audioRecords; ++i)
            item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
        BatchItems.append(item);
    }
    batchListView().SelectedBatchIndex = 0;
    // This copies the vector of shared pointers, not the records. The comparison at the end is
    // therefore by pointer, and fails on a record that was replaced as well as on one that was
    // removed.
    const std::vector<std::shared_ptr<AudioObject>> firstAudio = BatchItems.at(0)->EncodeAudioStreamsObjects;
    // The scan may take audio records out of the settings it is given, so it gets a copy. With
    // three records in the first row and no sound in either file, the copy ends with two while the
    // row keeps its three.
    const std::shared_ptr<BatchItem> mergeSettings = copyOfItemSettings(*BatchItems.at(0));
    const merge::ScanResult r = merge::scanBatch(*mergeSettings);
    EXPECT_EQ(r.resolution, QLatin1String(c.resolution));
    EXPECT_EQ(r.fps, QLatin1String(c.fps));
    EXPECT_EQ(r.videoCodec, QLatin1String(c.videoCodec));
    EXPECT_EQ(r.audioCodec, QLatin1String(c.audioCodec));
    EXPECT_EQ(r.files, QString::number(c.items.size()));
    EXPECT_EQ(r.modeRow, c.row);
    // A silent file costs the merge an audio stream only when no file has
    // sound; the first item keeps every one of its own.
    EXPECT_EQ(mergeSettings->EncodeAudioStreamsObjects.size(), c.mergeAudioRecords);
    EXPECT_EQ(BatchItems.at(0)->EncodeAudioStreamsObjects, firstAudio);
}

// A codec text with profile and tag behind the name. The cases expect the bare "h264" from it, and
// expect it to agree with "H264 (Main)", so neither the case of the letters nor what follows the
// name may count as a difference.
const char* const h264 = "h264 (High) (avc1 / 0x31637661)";

// Each case's name becomes part of the test's name through the lambda at the end, so it has to be
// unique and made of letters, digits and underscores. The last case shows how the resolution text
// is put together: the size, a space, and the aspect in brackets. Three rows with empty texts
// therefore give " ()", and as empty agrees with empty the mode row stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeScanTest,
    ::testing::Values(ScanCase{"AllAgree",
                               {{"160x120", "1:1", "25", h264, "aac (LC)", 1},
                                {"160x120", "1:1", "25", "H264 (Main)", "AAC", 1}},
                               "160x120 (1:1)",
                               "25",
                               "h264",
                               "aac",
                               0,
                               1},
                      ScanCase{"OnlyTheAspectDiffers",
                               {{"160x120", "1:1", "25", h264, "aac", 1}, {"160x120", "4:3", "25", h264, "aac", 1}},
                               "160x120 (Different Aspect Ratios)",
                               "25",
                               "h264",
                               "aac",
                               1,
                               1},
                      ScanCase{"ResolutionAndRate",
                               {{"160x120", "1:1", "25", h264, "aac", 1}, {"320x240", "4:3", "30", h264, "aac", 1}},
                               "Different Resolutions Found.",
                               "Different Framerates Found.",
                               "h264",
                               "aac",
                               1,
                               1},
                      ScanCase{"ASilentSecondFileKeepsTheMergesAudio",
                               {{"160x120", "1:1", "25", h264, "aac", 2}, {"160x120", "1:1", "25", h264, "", 0}},
                               "160x120 (1:1)",
                               "25",
                               "h264",
                               "Different Audio Codecs Found.",
                               1,
                               2},
                      ScanCase{"NoFileWithSoundCostsTheMergeAnAudioRecordForEach",
                               {{"160x120", "1:1", "25", h264, "", 3}, {"160x120", "1:1", "25", h264, "", 0}},
                               "160x120 (1:1)",
                               "25",
                               "h264",
                               "",
                               0,
                               2},
                      ScanCase{"ASilentFirstFileDiffersFromTheFilesWithSound",
                               {{"160x120", "1:1", "25", h264, "", 0}, {"160x120", "1:1", "25", h264, "mp3", 1}},
                               "160x120 (1:1)",
                               "25",
                               "h264",
                               "Different Audio Codecs Found.",
                               1,
                               1},
                      ScanCase{"NoVideoTextsAtAll",
                               {{"", "", "", "", "aac", 1}, {"", "", "", "", "aac", 1}, {"", "", "", "", "aac", 1}},
                               " ()",
                               "",
                               "",
                               "aac",
                               0,
                               1}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the lookup by extension and the two name helpers on plain strings, with no batch and no
// ffmpeg.
TEST(MergeNames, SourceFormatsAndSuggestedNames)
{
    // `fileExtension` is null where the preset alone settles the extension. The ASF family shares
    // one preset among three extensions, so each of those has to name its own.
    struct Row {
        const char* extension;
        const char* container;
        const char* preset;
        const char* fileExtension;
    };
    // "MP4" and "ASF" are in capitals on purpose: the lookup must not depend on the case of the
    // letters.
    for (const Row& row :
         {Row{"MP4", "MP4", "MP4 Container [.mp4]", nullptr}, Row{"m4v", "MP4", "MP4 Container [.mp4]", nullptr},
          Row{"mkv", "MKV", "Matroska Container [.mkv]", nullptr}, Row{"ASF", "ASF", "ASF Container [.asf]", ".asf"},
          Row{"wmv", "ASF", "ASF Container [.asf]", ".wmv"}, Row{"dvr-ms", "ASF", "ASF Container [.asf]", ".dvr-ms"}}) {
        SCOPED_TRACE(row.extension);
        const merge::SourceFormat* found = merge::sourceFormatFor(QLatin1String(row.extension));
        // This has to be an ASSERT, since the pointer is dereferenced in the lines after it.
        ASSERT_TRUE(found);
        EXPECT_STREQ(found->container, row.container);
        EXPECT_STREQ(found->preset, row.preset);
        // Wrapping both sides in QLatin1String makes a null pointer compare as an empty string, so
        // the rows with nullptr need no branch of their own.
        EXPECT_EQ(QLatin1String(found->fileExtension), QLatin1String(row.fileExtension));
    }
    // An extension without an entry gives a null pointer, so a caller has to check the result
    // before using it.
    EXPECT_FALSE(merge::sourceFormatFor(QStringLiteral("mts")));
    EXPECT_FALSE(merge::sourceFormatFor(QStringLiteral("ogv")));

    // Only the last extension is cut, so "holiday.final.mp4" keeps its inner dot. A name without
    // any extension comes back as it is, without the "-merged" ending.
    EXPECT_EQ(merge::suggestedSaveName(QStringLiteral("holiday.final.mp4")), QStringLiteral("holiday.final-merged"));
    EXPECT_EQ(merge::suggestedSaveName(QStringLiteral("notes")), QStringLiteral("notes"));
    // The leading spaces go, but a bracket at the very start does not end the name. Cutting at the
    // first bracket here would leave an empty codec name.
    EXPECT_EQ(merge::probedCodecName(QStringLiteral("  (odd) h264")), QStringLiteral("(odd) h264"));
}

// The fixture of the merges that really run. A test fills the batch with importClip, calls
// mergeTo, then reads the command line from the first item's plan and the result from the merged
// file. `mergeExtension` and `mergeSucceeded` are left behind by mergeTo for those checks.
class MergeJobTest : public ToolJobTest {
protected:
    // The loudest sample of `path` in the 0.8 s from `from`, in dB.
    static double loudestDb(const QString& path, double from)
    {
        QString output;
        // volumedetect reports its figures in ffmpeg's log, so the samples themselves go to the
        // null muxer and no file is written. -ss and -t stand before -i and so limit what is read
        // from the input.
        runTool(findTool(QStringLiteral("ffmpeg")),
                {QStringLiteral("-hide_banner"), QStringLiteral("-ss"), QString::number(from), QStringLiteral("-t"),
                 QStringLiteral("0.8"), QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-af"),
                 QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                &output);
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB")).match(output);
        // Without a reading the answer is 0 dB, which is full scale, so a check for silence cannot
        // pass on a file whose sound was not measured.
        if (!found.hasMatch())
            return 0;
        // Digital silence is reported as "-inf". It becomes a number far below the -80 dB that the
        // tests take as the limit for silence.
        return found.captured(1) == QLatin1String("-inf") ? -200 : found.captured(1).toDouble();
    }

    // Generates a clip (H.264, AAC unless silent) and imports it.
    BatchItemPtr importClip(const QString& relative, QStringList extra = {}, bool audio = true, double seconds = 1.0)
    {
        const QString path = dir.filePath(relative);
        // `relative` may name a folder that does not exist yet, as in "dir with space/a.mp4", and
        // ffmpeg does not create folders.
        QDir().mkpath(QFileInfo(path).path());
        // The codec options are appended behind the caller's own, so `extra` can carry a format, a
        // rate or a filter without naming the codecs.
        extra << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast");
        if (audio)
            extra << QStringLiteral("-c:a") << QStringLiteral("aac");
        if (!makeTestClip(path, seconds, audio, extra)) {
            // The ASSERT macros return without a value and cannot be used in a method that returns
            // something. The failure is recorded here, and callers that go on to use the clip put
            // the call in an ASSERT_TRUE to stop at the null pointer.
            ADD_FAILURE() << "could not make " << path.toStdString();
            return nullptr;
        }
        return importFile(path);
    }

    // The opening of the merge window (first item's format, the scan),
    // then the start and the scheduler's pass; true when the job ended.
    // The merge works on its own copy of the first item's settings, as the
    // window has it; `mergeExtension` is the extension of the merged file.
    // Without `reencode` the merge runs in the mode the scan proposes.
    bool mergeTo(const QString& output, std::optional<bool> reencode, merge::ScanResult* scan = nullptr)
    {
        batchListView().SelectedBatchIndex = 0;
        const BatchItemPtr first = BatchItems.at(0);
        ToolSettings settings;
        settings.take(first);
        // The source format is applied before the scan, and both run while the settings are lent.
        // The extension read further down is the one found in the settings after these two calls.
        settings.lend([](BatchItem&) { merge::applySourceFormat(); });
        merge::ScanResult found;
        settings.lend([&](BatchItem& lent) { found = merge::scanBatch(lent); });
        if (scan)
            *scan = found;
        // Kept in the fixture because the tests need it to find the merged file. It is set before
        // the start, so it also holds after a merge that was refused.
        mergeExtension = settings.settings()->EncodeFileExtension;
        settings.settings()->outputFile = makeFile(output + mergeExtension);
        // A mode given by the test wins over the scan's. Without one, mode row 1 means the complex
        // filter and row 0 the stream copy.
        const bool filter = reencode.value_or(found.modeRow == 1);
        const std::optional<StartOutcome> outcome =
            toolStartAnswer([&](const std::function<void(StartOutcome)>& answered) {
                if (filter)
                    merge::StartComplexFilterMerge(first, answered, settings.lender(first));
                else
                    merge::StartConcatMerge(first, MergeSettings, answered, settings.lender(first));
            });
        // A start that was refused, cancelled or never answered ends here, as an empty optional
        // also differs from Queued. The tests of refusals rely on this false and then look at
        // `messages`.
        if (outcome != StartOutcome::Queued)
            return false;
        // Queued is not yet running: the scheduler is told to start the job by hand in the next
        // step.
        EXPECT_EQ(first->status, StatusQueued);
        const auto job = batchScheduler().start(first);
        EXPECT_TRUE(job->job().is<jobs::Merge>());
        // Cleared before each run, so that a success from an earlier merge in the same test cannot
        // pass for this one.
        mergeSucceeded = false;
        // The job's own ending signal is the source for success or failure, because the row of the
        // first item records neither after a merge.
        QObject::connect(job.get(), &JobController::ending, [this](bool ok) { mergeSucceeded = ok; });
        // The return value says only that the job ended within the time allowed. A merge that
        // failed also returns true, so a test that cares has to check `mergeSucceeded` as well.
        const bool ended = runEventsUntil([&] { return jobDone(first); }, 60000);
        EXPECT_FALSE(holdsLentSettings(*first)) << "the first item has its own settings back";
        // The merge is no encode of the first item: its row is as it was.
        EXPECT_FALSE(first->IsConverted);
        EXPECT_FALSE(first->failure.isSet());
        return ended;
    }

    // Gives the first video stream of a probe, or an empty object when there is none. Reading a
    // value from the empty object gives an empty string, so a missing stream shows up as a failed
    // comparison and not as a crash.
    static QJsonObject videoStream(const QJsonObject& description)
    {
        for (const auto& s : description.value(QStringLiteral("streams")).toArray()) {
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
                return s.toObject();
        }
        return {};
    }
    static double duration(const QJsonObject& description)
    {
        return description.value(QStringLiteral("format"))
            .toObject()
            .value(QStringLiteral("duration"))
            .toString()
            .toDouble();
    }
    // Counts streams of every kind. The 2 that most merges expect is one video and one audio
    // stream, so an extra stream fails the check just as a lost one does.
    static int streamCount(const QJsonObject& description)
    {
        return int(description.value(QStringLiteral("streams")).toArray().size());
    }

    MergeModeSettings MergeSettings; // what the merge window hands to the stream copy
    QString mergeExtension;
    bool mergeSucceeded = false; // how the last merge's job ended
};

// The names hold what a shell, a command line or the concat list could misread: spaces, an
// apostrophe, a colon, a quote followed by a command, and a leading dash. The folder "x.tsdir"
// also has ".ts" in its name, yet its files are MP4 and must be joined through the list and not
// with the concat protocol used for transport streams.
TEST_F(MergeJobTest, StreamCopyJoinsHostileNamesThroughTheConcatList)
{
    struct Case {
        const char* first;
        const char* second;
    };
    // With this preference on, expectSourcesInPlace has something to prove: the parts of a merge
    // stay where they are even then.
    prefs().PrefSendtoTrash = true;
    for (const Case& c :
         {Case{"dir with space/a.mp4", "it's a:b.mp4"}, Case{"x.tsdir/a\" $(touch p);.mp4", "x.tsdir/-x.mp4"}}) {
        SCOPED_TRACE(c.first);
        // Without this the second round would merge four clips, the two of the first round
        // included.
        BatchItems.clear();
        host.messages.clear();
        ASSERT_TRUE(importClip(QLatin1String(c.first)));
        ASSERT_TRUE(importClip(QLatin1String(c.second)));
        MergeSettings = MergeModeSettings{};
        const QString output = dir.filePath(QStringLiteral("joined"));
        // Both rounds write to the same name. A "joined.mp4" left from the first would send the
        // second to "joined-0.mp4", and the probe would read the old file.
        QFile::remove(output + QStringLiteral(".mp4"));
        merge::ScanResult scan;
        const QString list = engine::mergeListPath();
        ASSERT_TRUE(mergeTo(output, false, &scan));
        EXPECT_EQ(scan.modeRow, 0);
        const QString line = BatchItems.at(0)->plan.encodeLine;
        // The concat demuxer refuses absolute paths and unusual characters in its list unless it
        // is given -safe 0, and these clips have both.
        EXPECT_TRUE(line.contains(QLatin1String(" -auto_convert 1 -safe 0 -f concat -i "))) << line.toStdString();
        // The two spaces before -strict belong to the line as it is built, so the comparison
        // depends on them.
        EXPECT_TRUE(line.contains(QLatin1String(" -c copy -c:s copy  -strict -2 -bsf:a aac_adtstoasc")))
            << line.toStdString();
        const QJsonObject out = probe(output + QStringLiteral(".mp4"));
        // Two clips of 1.0 s each. The margin is far smaller than a clip, so a part that was
        // dropped or joined twice cannot pass.
        EXPECT_NEAR(duration(out), 2.024, 0.03);
        EXPECT_EQ(streamCount(out), 2);
        // Had a shell run the "touch p" from the file name, a file "p" would now exist. The three
        // checks cover the clips' folder, the folder with the odd name and the working directory.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p"))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.tsdir/p"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("p")));
        EXPECT_EQ(batchScheduler().runningJobs(), 0) << "the ending lowered the scheduler's count";
        // `messages` collects what a start has to complain about, while `host.messages` holds what
        // the job says at its end. A good merge leaves the first empty and puts exactly one line
        // in the second.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        // The merge ends saying where the merged file is, and its list is
        // gone with it.
        EXPECT_EQ(host.messages,
                  QStringList{QStringLiteral("The batch files were merged into %1.")
                                  .arg(QDir::toNativeSeparators(output + QStringLiteral(".mp4")))});
        // The list is removed from the event loop and may outlive the end of the job by a moment,
        // so the test waits for it.
        EXPECT_TRUE(runEventsUntil([&list] { return !QFileInfo::exists(list); }));
        expectSourcesInPlace({BatchItems.begin(), BatchItems.end()});
    }
}

// Transport streams can be joined by putting their bytes one after the other, which the concat
// protocol does without a list file. The second clip's extension is in capitals and must be
// recognised all the same.
TEST_F(MergeJobTest, TransportStreamsJoinByteForByteUnlessANameHoldsABar)
{
    const QStringList ts{QStringLiteral("-f"), QStringLiteral("mpegts")};
    ASSERT_TRUE(importClip(QStringLiteral("a.ts"), ts));
    ASSERT_TRUE(importClip(QStringLiteral("b.TS"), ts));
    const QString output = dir.filePath(QStringLiteral("joined"));
    ASSERT_TRUE(mergeTo(output, false));
    const QString line = BatchItems.at(0)->plan.encodeLine;
    // The protocol takes all the names in one argument and separates them with a bar. A name that
    // holds a bar would be read as two files, which is why the last part of this test expects a
    // refusal.
    EXPECT_TRUE(line.contains(QStringLiteral(" -i \"concat:%1|%2\"")
                                  .arg(dir.filePath(QStringLiteral("a.ts")), dir.filePath(QStringLiteral("b.TS")))))
        << line.toStdString();
    EXPECT_NEAR(duration(probe(output + mergeExtension)), 2.0, 0.1);

    // The clip joins the two that are already in the batch, so a single name with a bar is enough
    // to refuse all three.
    ASSERT_TRUE(importClip(QStringLiteral("c|d.ts"), ts));
    EXPECT_FALSE(mergeTo(dir.filePath(QStringLiteral("barred")), false));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"|\""))) << messages[0].toStdString();
    // A refused start must not leave the first row queued, or it would look like a job still
    // waiting to run.
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
}

// The concat list holds one file to a line, so a line break in a name would cut its entry in two.
// The merge has to be refused before the list is written.
TEST_F(MergeJobTest, ANewlineInANameIsRefusedAndTheFirstSourceIsNeverOverwritten)
{
    ASSERT_TRUE(importClip(QStringLiteral("first.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("two\nlines.mp4")));
    const QString list = engine::mergeListPath();
    // A list left by an earlier merge would fail the check below, which is meant to show that this
    // refusal wrote none.
    QFile::remove(list);
    EXPECT_FALSE(mergeTo(dir.filePath(QStringLiteral("joined")), false));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("holds a line break"))) << messages[0].toStdString();
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
    EXPECT_FALSE(QFileInfo::exists(list));

    // Named after the first source: that file stays, "<name>-0" is written.
    BatchItems.removeAt(1);
    ASSERT_TRUE(importClip(QStringLiteral("second.mp4")));
    const QString first = dir.filePath(QStringLiteral("first.mp4"));
    // Taken before the merge, because the requested name "first" plus the extension ".mp4" is
    // exactly the first source. An unchanged size afterwards shows that it was not written over.
    const qint64 size = QFileInfo(first).size();
    ASSERT_TRUE(mergeTo(dir.filePath(QStringLiteral("first")), false));
    EXPECT_EQ(QFileInfo(first).size(), size);
    // The length of both parts together proves that the numbered file holds the whole merge and
    // not a copy of the first clip.
    EXPECT_NEAR(duration(probe(dir.filePath(QStringLiteral("first-0.mp4")))), 2.024, 0.03);
}

TEST_F(MergeJobTest, AListThatCannotBeWrittenRefusesTheMergeAndWritesNothing)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("b.mp4")));
    // A folder stands where the list goes.
    const QString list = engine::mergeListPath();
    // A file left at this path would keep mkpath from creating the folder, and the test would stop
    // before it reached the merge.
    QFile::remove(list);
    ASSERT_TRUE(QDir().mkpath(list));
    EXPECT_FALSE(mergeTo(dir.filePath(QStringLiteral("joined")), false));
    // The folder goes before any ASSERT can leave the test; left in place, it would block the list
    // of every later merge.
    QDir(list).removeRecursively();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(
        QStringLiteral("The merge list \"%1\" could not be written").arg(QDir::toNativeSeparators(list))))
        << messages[0].toStdString();
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
    // No engine was set up either, so the refusal came before anything could be run for the first
    // item.
    EXPECT_FALSE(BatchItems.at(0)->Engine);
    // The refused start's reservation of the output goes beside the window.
    const auto joined = [this] { return QDir(dir.path()).entryList({QStringLiteral("joined*")}); };
    // The pattern "joined*" covers whatever extension or number the reserved name was given. The
    // removal needs the event loop, so it is waited for and not checked at once.
    EXPECT_TRUE(runEventsUntil([&] { return joined().isEmpty(); })) << joined().join(u' ').toStdString();
}

// The second clip is made at 30 fps and the first keeps the generator's own rate, so the scan
// reports different frame rates and proposes mode row 1.
TEST_F(MergeJobTest, ReencodingJoinsDifferentRatesAtTheFirstFilesRate)
{
    ASSERT_TRUE(importClip(QStringLiteral("a25.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("b30.mp4"), {QStringLiteral("-r"), QStringLiteral("30")}));
    merge::ScanResult scan;
    const QString output = dir.filePath(QStringLiteral("joined"));
    ASSERT_TRUE(mergeTo(output, true, &scan));
    EXPECT_EQ(scan.fps, QStringLiteral("Different Framerates Found."));
    EXPECT_EQ(scan.modeRow, 1);
    const QString line = BatchItems.at(0)->plan.encodeLine;
    // The filter wants its inputs part by part, the picture before the sound: [0:0] [0:1] from the
    // first file, then [1:0] [1:1] from the second. n=2 counts the parts, v=1 and a=1 the streams
    // that come out, and unsafe=1 lets parts of different formats be joined.
    EXPECT_TRUE(line.contains(QLatin1String("[0:0] [0:1] [1:0] [1:1]  concat=n=2:v=1:a=1:unsafe=1 [v] [a]")))
        << line.toStdString();
    const QJsonObject out = probe(output + mergeExtension);
    const QJsonObject video = videoStream(out);
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("25/1"));
    // At 25 fps, 51 frames last 2.04 s, the length checked next. Had the second clip kept its 30
    // frames there would be about 55.
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("51"));
    EXPECT_NEAR(duration(out), 2.04, 0.05);
}

// A phone's portrait clip, then a landscape 29.97 fps one: the merged
// frame is the first clip's, and the landscape picture keeps its shape
// inside it, scaled to the frame's width between black bars.
TEST_F(MergeJobTest, ReencodingKeepsEachPartsShapeInsideTheFrame)
{
    const QString portrait = dir.filePath(QStringLiteral("portrait.mp4"));
    // Made as a turned clip that has to be shown 90 wide and 160 high, so the merge must go by the
    // picture as it is seen and not by the size as it is stored.
    ASSERT_TRUE(makeRotatedClip(portrait, 90, 90, 160, 1.0));
    const QString landscape = dir.filePath(QStringLiteral("landscape.mp4"));
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       markedPictureSource(320, 180, 1.0) + QStringLiteral(",fps=30000/1001"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"), QStringLiteral("-c:v"),
                       QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), landscape}),
              0);
    ASSERT_TRUE(importFile(portrait));
    ASSERT_TRUE(importFile(landscape));
    const QString output = dir.filePath(QStringLiteral("joined"));
    ASSERT_TRUE(mergeTo(output, true));
    const QString line = BatchItems.at(0)->plan.encodeLine;
    const QString merged = output + mergeExtension;
    ASSERT_TRUE(mergeSucceeded) << line.toStdString();

    // Each part lasts one second, so 0.5 s and 1.5 s fall in the middle of the first and the
    // second part, well away from the join.
    const QImage first = shownPictureAt(merged, 0.5);
    EXPECT_EQ(first.size(), QSize(90, 160)) << line.toStdString();
    // The first clip sets the frame, so its picture fills it without bars. The marker in the top
    // left corner shows that it was turned the right way, and only once.
    EXPECT_EQ(pictureBox(first), QRect(0, 0, 90, 160)) << line.toStdString();
    EXPECT_EQ(markerCorner(first), QStringLiteral("top-left")) << line.toStdString();

    const QImage second = shownPictureAt(merged, 1.5);
    EXPECT_EQ(second.size(), QSize(90, 160)) << line.toStdString();
    // The 320x180 picture scaled to a width of 90 is 90 * 180 / 320 = 50.6 high, so about 50 rows.
    // Centred in 160 rows it has some 55 black rows above and below, and its middle is at row 80.
    const QRect box = pictureBox(second);
    EXPECT_NEAR(box.width(), 90, 1) << line.toStdString();
    EXPECT_NEAR(box.height(), 50, 2) << line.toStdString();
    EXPECT_NEAR(box.center().y(), 80, 2) << line.toStdString();
    // The marker is looked for inside the picture's own box, because the corner of the whole frame
    // is black bar here.
    EXPECT_EQ(markerCorner(second.copy(box)), QStringLiteral("top-left")) << line.toStdString();
}

// A silent clip, first or second, gets a silent stretch as long as its
// picture: the sound of the other stays where its picture is.
TEST_F(MergeJobTest, ASilentClipKeepsTheOthersSoundInPlace)
{
    // The label carries the index of the silent part: [silence1] when the second clip has no
    // sound, [silence0] when the first has none. It takes the place of that part's audio input, so
    // the filter still gets one picture and one sound for each part. The length d=1.000 is that of
    // the clip's picture, and the quotes belong to the command line.
    const struct {
        const char* name;
        bool firstSilent;
        const char* graph;
    } cases[] = {{"second", false,
                  "\"aevalsrc=0:c=stereo:s=48000:d=1.000 [silence1]; [0:0] [0:1] [1:0] [silence1]  "
                  "concat=n=2:v=1:a=1:unsafe=1 [v] [a]\""},
                 {"first", true,
                  "\"aevalsrc=0:c=stereo:s=48000:d=1.000 [silence0]; [0:0] [silence0] [1:0] [1:1]  "
                  "concat=n=2:v=1:a=1:unsafe=1 [v] [a]\""}};
    prefs().PrefSendtoTrash = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        // Exactly one of the two clips is silent in each round, and the round's name is part of
        // the file names, so the rounds do not share files.
        ASSERT_TRUE(importClip(QStringLiteral("a %1.mp4").arg(QLatin1String(c.name)), {}, !c.firstSilent));
        ASSERT_TRUE(importClip(QStringLiteral("b %1.mp4").arg(QLatin1String(c.name)), {}, c.firstSilent));
        const QString output = dir.filePath(QStringLiteral("joined %1").arg(QLatin1String(c.name)));
        ASSERT_TRUE(mergeTo(output, true));
        const QString line = BatchItems.at(0)->plan.encodeLine;
        EXPECT_TRUE(line.contains(QLatin1String(c.graph))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(" -map [v] -map [a]"))) << line.toStdString();
        const QJsonObject out = probe(output + mergeExtension);
        ASSERT_EQ(streamCount(out), 2);
        EXPECT_NEAR(duration(out), 2.0, 0.1);
        // The tone plays with its own picture, the silent clip's second is
        // silent.
        const QString merged = output + mergeExtension;
        // loudestDb listens for 0.8 s, so starting at 0.1 and 1.1 covers 0.1 to 0.9 and 1.1 to 1.9
        // and keeps clear of the join. With the first clip silent, the silence is expected at 0.1
        // and the tone at 1.1; otherwise the other way round.
        EXPECT_LT(loudestDb(merged, c.firstSilent ? 0.1 : 1.1), -80) << "silent";
        EXPECT_GT(loudestDb(merged, c.firstSilent ? 1.1 : 0.1), -40) << "the tone";
        expectSourcesInPlace({BatchItems.begin(), BatchItems.end()});
    }
}

// A silent clip, then a clip with sound, merged in the mode the window
// proposes: the re-encoding merge, the sound kept after two silent
// seconds. The stream copy picked by hand is refused with the reason (it
// would take its streams from the silent clip and drop the sound).
TEST_F(MergeJobTest, ASilentClipFirstProposesTheMergeThatKeepsTheSound)
{
    ASSERT_TRUE(importClip(QStringLiteral("silent.mp4"), {}, false, 2.0));
    ASSERT_TRUE(importClip(QStringLiteral("tone.mp4"), {}, true, 2.0));
    const QString output = dir.filePath(QStringLiteral("joined"));
    merge::ScanResult scan;
    // No mode is given, so the one the scan proposes decides. The scan finds one file without an
    // audio codec and one with it, which counts as a difference and gives row 1.
    ASSERT_TRUE(mergeTo(output, std::nullopt, &scan));
    EXPECT_EQ(scan.audioCodec, QStringLiteral("Different Audio Codecs Found."));
    EXPECT_EQ(scan.modeRow, 1);
    const QString merged = output + mergeExtension;
    ASSERT_TRUE(mergeSucceeded) << BatchItems.at(0)->plan.encodeLine.toStdString();
    const QJsonObject out = probe(merged);
    ASSERT_EQ(streamCount(out), 2);
    double audioSeconds = 0;
    // The audio stream's own length is read here, because the length of the whole file would be 4
    // s even if the sound stopped early.
    for (const auto& s : out.value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            audioSeconds = s.toObject().value(QStringLiteral("duration")).toString().toDouble();
    }
    EXPECT_NEAR(audioSeconds, 4.0, 0.1);
    // Second by second: two silent, then the tone.
    for (int second = 0; second < 4; ++second) {
        SCOPED_TRACE(second);
        // Listens from 0.1 to 0.9 of each second. A tone that began too early, at second 0 instead
        // of 2, would be caught by the first reading.
        const double level = loudestDb(merged, second + 0.1);
        if (second < 2)
            EXPECT_LT(level, -80);
        else
            EXPECT_GT(level, -40);
    }
    EXPECT_EQ(
        host.messages,
        QStringList{QStringLiteral("The batch files were merged into %1.").arg(QDir::toNativeSeparators(merged))});

    // The refusal below is counted, so anything the successful merge may have left here has to go
    // first.
    messages.clear();
    EXPECT_FALSE(mergeTo(dir.filePath(QStringLiteral("copied")), false));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"%1\" has no sound")
                                         .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("silent.mp4"))))))
        << messages[0].toStdString();
    // The refusal also has to name the mode that would work for this batch.
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"Re-encode (Complex Filter)\""))) << messages[0].toStdString();
    // The name it reserved goes beside the window.
    EXPECT_TRUE(runEventsUntil([&] {
        // `mergeExtension` was set by the refused call before it tried to start, so it fits the
        // name that was reserved.
        return nothingLeftForTheNextStart()
            && !QFileInfo::exists(dir.filePath(QStringLiteral("copied")) + mergeExtension);
    }));
}

// A merged file that lacks a part's stream, or the length of the parts'
// streams together (lines edited before the start), is a failure with
// what came out, the file kept, the sources in place. The merged file is
// decoded: a Matroska file whose sound has a gap states the sound's full
// length in its header, and decodes to a fifth of it.
TEST_F(MergeJobTest, AMergedFileThatLacksWhatItsPartsHoldFails)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("b.mp4")));
    // With this preference on, the start hands the command line to `starts.editor`, which is how
    // the test gets to change it before the job runs.
    prefs().PrefEditCommandLine = true;
    prefs().PrefSendtoTrash = true;
    // `reason` is a regular expression that must match at the start of the reported text. In the
    // last case the filter keeps the sound before 0.2 s and after 1.8 s, so 0.4 s of 2.0 s remain,
    // and the pattern leaves the tenths open. The commas are escaped because a bare comma would
    // end the filter.
    const struct {
        const char* name;
        const char* copy;
        const char* reason;
        const char* extension = nullptr; // the merged file's, where the edit changes it
    } cases[] = {{"no sound", " -c copy -an", "No audio, where parts 1 and 2 have sound"},
                 {"one second", " -c copy -t 1", "Video 1.0 s of 2.0 s, audio 1.0 s of 2.0 s"},
                 {"a gap in the sound", " -c:v copy -c:a aac -af aselect=lt(t\\,0.2)+gt(t\\,1.8)",
                  "Audio 0.\\d s of 2.0 s", ".mkv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        host.errorReasons.clear();
        const QString output = dir.filePath(QLatin1String(c.name));
        const QString extension = c.extension ? QLatin1String(c.extension) : QString();
        // The editor holds references to variables of this round. That works because it is called
        // during this round's mergeTo, and the next round sets a new one before it merges.
        starts.editor = [&](const BatchItemPtr& item) {
            // Only " -c copy" is replaced. The " -c:s copy" behind it does not contain that text
            // and stays.
            item->plan.encodeLine.replace(QStringLiteral(" -c copy"), QLatin1String(c.copy));
            // The output name in the line has to change as well, as ffmpeg picks the container by
            // the extension. mergeTo has already set `mergeExtension` when the editor is called.
            if (!extension.isEmpty())
                item->plan.encodeLine.replace(output + mergeExtension, output + extension);
        };
        const QString list = engine::mergeListPath();
        // True only means that the job ended; the failure itself is checked through
        // `mergeSucceeded` below.
        ASSERT_TRUE(mergeTo(output, false));
        // mergeTo sets the extension anew on each call, so the edited one can be put in its place
        // only afterwards. The check that the file was kept depends on it.
        if (!extension.isEmpty())
            mergeExtension = extension;
        const BatchItem& first = *BatchItems.at(0);
        // Shows that the edit reached the line that was run. Otherwise a failure for some other
        // reason could pass for the one wanted.
        EXPECT_TRUE(first.plan.encodeLine.contains(QLatin1String(c.copy))) << first.plan.encodeLine.toStdString();
        EXPECT_FALSE(mergeSucceeded);
        // The row stays as it was: the merge's error log names the failure.
        ASSERT_EQ(host.errorReasons.size(), 1);
        const QString reason = host.errorReasons.front();
        EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + QLatin1String(c.reason)).match(reason).hasMatch())
            << reason.toStdString() << "\n"
            << host.errorLogs.back().right(1500).toStdString();
        EXPECT_TRUE(reason.endsWith(QLatin1String("; the merged file lacks what its parts hold")))
            << reason.toStdString();
        EXPECT_TRUE(QFileInfo::exists(output + mergeExtension)) << "the merged file is kept";
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(QLatin1Char('\n')).toStdString();
        expectSourcesInPlace({BatchItems.begin(), BatchItems.end()});
        EXPECT_TRUE(runEventsUntil([&list] { return !QFileInfo::exists(list); })) << "a failed merge keeps its list";
    }
}

// The stop is asked for from the scheduler's start signal, so the job is stopped at its very
// beginning. The same moment is used to see that the list was already there.
TEST_F(MergeJobTest, AMergeStoppedAsItRunsTakesItsListWithIt)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("b.mp4")));
    const QString list = engine::mergeListPath();
    bool listRead = false;
    const QMetaObject::Connection atStart = QObject::connect(&batchScheduler().events(), &SchedulerEvents::jobStarted,
                                                             [&list, &listRead](JobController* controller) {
                                                                 listRead = QFileInfo::exists(list);
                                                                 controller->requestStop();
                                                             });
    // The answer is not used: what counts is what the start signal saw and what is left
    // afterwards.
    mergeTo(dir.filePath(QStringLiteral("stopped")), false);
    // The connection has no receiver that would end it, and its lambda refers to two local
    // variables, so it has to be cut before they go.
    QObject::disconnect(atStart);
    EXPECT_TRUE(listRead) << "the job started without its list";
    EXPECT_FALSE(mergeSucceeded);
    EXPECT_TRUE(runEventsUntil([&list] { return !QFileInfo::exists(list); })) << "a stopped merge keeps its list";
}

// "Original" writes the source's measured average, and a merge writes
// one rate for the sound of every file: the highest of the files', never
// the first file's alone. A quiet clip's few kb/s ahead of a loud clip
// would otherwise starve the loud one; whichever comes first, the merged
// sound gets the loud one's rate.
TEST_F(MergeJobTest, ReencodingWritesTheSoundAtTheHighestRateOfTheFiles)
{
    // Silenced sound needs hardly any bits, so this clip's measured rate stays far below the 128k
    // it asks for.
    const QStringList quiet{QStringLiteral("-af"), QStringLiteral("volume=0"), QStringLiteral("-b:a"),
                            QStringLiteral("128k")};
    const QStringList loud{QStringLiteral("-b:a"), QStringLiteral("128k")};
    for (const bool quietFirst : {true, false}) {
        SCOPED_TRACE(quietFirst ? "the quiet clip first" : "the loud clip first");
        BatchItems.clear();
        const QString tag = quietFirst ? QStringLiteral("1") : QStringLiteral("2");
        const BatchItemPtr a = importClip(QStringLiteral("a%1.mp4").arg(tag), quietFirst ? quiet : loud);
        const BatchItemPtr b = importClip(QStringLiteral("b%1.mp4").arg(tag), quietFirst ? loud : quiet);
        ASSERT_TRUE(a && b);
        const BatchItem& loudItem = quietFirst ? *b : *a;
        const BatchItem& quietItem = quietFirst ? *a : *b;
        // The measured rate is read from the source and used in the expectation below, since the
        // encoder need not hit 128 exactly.
        const int loudRate = GetSourceAudioStreamBitrate(loudItem, 0).toInt();
        // These two limits make the test mean something: unless the rates lie far apart, the
        // merged file could not show which of them was used.
        ASSERT_GT(loudRate, 96);
        ASSERT_LT(GetSourceAudioStreamBitrate(quietItem, 0).toInt(), 16);
        // The merge takes the highest rate only under "Original", so the test makes sure that an
        // imported clip starts with it.
        ASSERT_EQ(a->EncodeAudioStreamsObjects.front()->bitrate, QStringLiteral("Original"));

        const QString output = dir.filePath(QStringLiteral("joined%1").arg(tag));
        ASSERT_TRUE(mergeTo(output, true));
        const QString line = BatchItems.at(0)->plan.encodeLine;
        EXPECT_TRUE(line.contains(QStringLiteral(" -ab %1k ").arg(loudRate))) << line.toStdString();
        const QJsonObject out = probe(output + mergeExtension);
        ASSERT_EQ(streamCount(out), 2);
        EXPECT_NEAR(duration(out), 2.0, 0.1);
        // The loud part keeps its sound: the merged average is well above
        // what the quiet file alone would have given.
        double written = 0;
        // The probe gives bits per second, and dividing by 1000 makes them kb/s like the other
        // rates here.
        for (const auto& s : out.value(QStringLiteral("streams")).toArray())
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
                written = s.toObject().value(QStringLiteral("bit_rate")).toString().toDouble() / 1000;
        // The loud clip fills about half of the merged sound and has more than 96 kb/s, so the
        // average should be above 48. The quiet clip's rate is below 16.
        EXPECT_GT(written, 48) << line.toStdString();
        EXPECT_GT(loudestDb(output + mergeExtension, quietFirst ? 1.1 : 0.1), -40) << "the loud clip";
    }
}

// A file with sound only has no picture to join: both merges refuse the
// batch before they start, and say which file it is.
TEST_F(MergeJobTest, AFileWithoutVideoIsRefusedBeforeEitherMergeStarts)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4")));
    const QString talk = dir.filePath(QStringLiteral("talk.m4a"));
    QStringList args = audioSource(1.0);
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-y") << talk;
    ASSERT_EQ(runTool(ffmpeg(), args), 0);
    ASSERT_TRUE(importFile(talk));
    ASSERT_TRUE(importClip(QStringLiteral("b.mp4")));
    // Both merges have to refuse the same batch, in which the file without a picture stands
    // between two complete clips.
    for (const bool reencode : {false, true}) {
        SCOPED_TRACE(reencode);
        messages.clear();
        const QString output = dir.filePath(reencode ? QStringLiteral("again") : QStringLiteral("joined"));
        EXPECT_FALSE(mergeTo(output, reencode));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("\"%1\" has no video stream").arg(talk)))
            << messages[0].toStdString();
        EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
        EXPECT_FALSE(BatchItems.at(0)->Engine);
        // The refused start may still hold its reserved output for a moment. Waiting here also
        // keeps the first round from reaching into the second.
        EXPECT_TRUE(runEventsUntil(
            [&] { return nothingLeftForTheNextStart() && !QFileInfo::exists(output + mergeExtension); }));
    }
}

// A batch of sound files (a talk in two parts, the second in stereo at
// another rate): the re-encoding merge joins their sound, one after the
// other, into one audio stream.
TEST_F(MergeJobTest, ReencodingJoinsABatchOfSoundFiles)
{
    const QString first = dir.filePath(QStringLiteral("talk 1.m4a"));
    const QString second = dir.filePath(QStringLiteral("talk 2.m4a"));
    QStringList args = audioSource(1.0);
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-y") << first;
    ASSERT_EQ(runTool(ffmpeg(), args), 0);
    // Two channels at 44100 Hz and 1.5 s long. The differing length shows that both files are in
    // the result: 1.0 s and 1.5 s must give 2.5 s.
    ASSERT_EQ(runTool(ffmpeg(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                       QStringLiteral("-i"), QStringLiteral("sine=frequency=660:sample_rate=44100:duration=1.5"),
                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                       QStringLiteral("-y"), second}),
              0);
    ASSERT_TRUE(importFile(first));
    ASSERT_TRUE(importFile(second));
    const QString output = dir.filePath(QStringLiteral("joined"));
    ASSERT_TRUE(mergeTo(output, true));
    const QString line = BatchItems.at(0)->plan.encodeLine;
    ASSERT_TRUE(mergeSucceeded) << line.toStdString();
    // With no picture in any part the filter runs with v=0, and the sound is stream 0 of each
    // file. Only [a] is mapped, as there is no [v] to map.
    EXPECT_TRUE(line.contains(QLatin1String("\"[0:0] [1:0]  concat=n=2:v=0:a=1:unsafe=1 [a]\" -map [a]")))
        << line.toStdString();
    const QJsonObject out = probe(output + mergeExtension);
    ASSERT_EQ(streamCount(out), 1);
    EXPECT_EQ(out.value(QStringLiteral("streams")).toArray().at(0).toObject().value(QStringLiteral("codec_type")),
              QStringLiteral("audio"));
    EXPECT_NEAR(duration(out), 2.5, 0.1);
}

// The list may be written only after the editor has been accepted, so quitting it must leave the
// list on disk byte for byte as it was.
TEST_F(MergeJobTest, QuittingTheEditorStartsNothingAndKeepsTheOldList)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4")));
    ASSERT_TRUE(importClip(QStringLiteral("b.mp4")));
    // The list an earlier merge left.
    QString error;
    const QString earlier = concatListText({BatchItems.begin(), BatchItems.end()}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(platform::ensureUserDataFolder());
    // saveFile gives back something that counts as false when the file was written, hence the
    // ASSERT_FALSE.
    ASSERT_FALSE(platform::saveFile(engine::mergeListPath(), earlier.toUtf8()));
    QFile list(engine::mergeListPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray before = list.readAll();
    list.close();
    // The batch now differs from the saved list. Without this change a list written again would
    // have the same bytes, and the comparison at the end could not tell.
    BatchItems.at(1)->sourcePath = makeFile(dir.filePath(QStringLiteral("other.mp4")));

    prefs().PrefEditCommandLine = true;
    int edits = 0;
    starts.editor = [&](const BatchItemPtr&) { ++edits; };
    starts.editorQuits = true;
    BatchItems.at(0)->outputFile = makeFile(dir.filePath(QStringLiteral("joined.mp4")));
    // The start is called directly and not through mergeTo, which would turn every outcome other
    // than Queued into the same false.
    EXPECT_EQ(toolStartAnswer([this](const std::function<void(StartOutcome)>& answered) {
                  merge::StartConcatMerge(BatchItems.at(0), MergeSettings, answered);
              }),
              StartOutcome::Cancelled);
    // One call shows that the start got as far as the editor, so the cancelling came from there
    // and not from an earlier refusal.
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
    // The file was closed after the first reading, and opening it again starts from its beginning.
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), before);
}

} // namespace
