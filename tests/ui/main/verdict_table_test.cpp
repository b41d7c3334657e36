// The verdict a user gets for sources as phones, recorders, editors and
// downloads make them: each added with Add Files, given a built-in preset
// and started with Start All, "Send Source File to the Trash" on. A whole
// source ends green and goes to the trash; a damaged one ends red, its
// output kept and its source in place, the row saying what came out of
// each stream. Check Integrity, run on the same source from its window,
// finds errors exactly where the job was red for damage.

#include "batch_list_fixture.h"

#include "cmdline/trimming_options.h"
#include "controls/canvas.h"
#include "media/chapter_metadata.h"
#include "media/import_driver.h"
#include "media/new_item.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "records/chapters_record.h"
#include "support/phone_clips.h"
#include "support/recorded_media.h"
#include "support/recorded_truths.h"
#include "support/sound_file_faults.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/presets/preset_apply.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrova::test {
namespace {

struct SourceCase {
    QString name;                                  // the source's file name
    std::function<bool(const QString& path)> make; // writes it
    const char* preset;
    bool whole;                                  // what the user should be told
    QString reason;                              // a red row's reason, as a pattern
    std::function<void(BatchItem&)> choose = {}; // the user's choices beside the preset
    // Where in the source's time the damage lies, where a red row's first
    // error should be placed: within a second of it.
    std::optional<double> damagedAt = {};
};

class VerdictTableTest : public TrashOnFixture {
protected:
    void SetUp() override
    {
        TrashOnFixture::SetUp();
        prefs().PrefMaxBatchThreads = 3;
        ASSERT_TRUE(sources.isValid());
    }

    // Makes every case's source, adds them all, gives each its preset and
    // choices, starts all and waits for every job to end.
    std::vector<BatchItemPtr> run(const std::vector<SourceCase>& cases)
    {
        QStringList files;
        for (const SourceCase& c : cases) {
            const QString path = sources.filePath(c.name);
            if (!c.make(path)) {
                ADD_FAILURE() << "could not make " << c.name.toStdString();
                return {};
            }
            files << path;
        }
        showList();
        window->CanvasLeftPaneSize_MouseDown(0, 0); // the wide pane, with its captions
        fakeDialogs.chosenFiles = files;
        clickLeftPane(20);
        fakeDialogs.chosenFiles.clear();
        if (!runEventsUntil([] { return !importIsRunning(); }, 120000) || BatchItems.count() != files.size()) {
            ADD_FAILURE() << "the import gave " << BatchItems.count() << " items";
            return {};
        }
        for (int row = 0; row < int(cases.size()); ++row) {
            batchListView().SelectedBatchIndex = row;
            PresetApplySteps steps;
            applyPresetChoice({QLatin1String(cases[size_t(row)].preset), QString()}, {}, steps);
            if (cases[size_t(row)].choose)
                cases[size_t(row)].choose(*BatchItems.at(row));
        }
        const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
        clickLeftPane(120);
        const bool ended = runEventsUntil([&] { return jobsEnded(items); }, 300000);
        if (!ended) {
            ADD_FAILURE() << "the jobs did not end";
            return {};
        }
        return items;
    }

    // What Check Integrity's window says of the item's source at its
    // first level: its closing line.
    QString integrityVerdict(const BatchItemPtr& item)
    {
        WindowCheckIntegrity& check = WindowCheckIntegrity::instance();
        check.setItem(item);
        check.CheckButton_Action();
        if (!runEventsUntil([&] { return !check.isChecking(); }, 60000))
            return QStringLiteral("the check did not end");
        const QStringList lines = check.TextAreaLog->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }

    static QString rowText(const std::vector<TextRecorder::Text>& texts)
    {
        QStringList all;
        for (const TextRecorder::Text& t : texts)
            all << t.text;
        return all.join(QStringLiteral(" | "));
    }

    // The verdict of every case: the row, the source, the output and what
    // Check Integrity says of the source.
    void expectVerdicts(const std::vector<SourceCase>& cases, const std::vector<BatchItemPtr>& items)
    {
        ASSERT_EQ(items.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const SourceCase& c = cases[i];
            const BatchItemPtr& item = items[i];
            const auto texts = rowTexts(int(i));
            SCOPED_TRACE(c.name.toStdString() + " to " + c.preset + ": " + rowText(texts).toStdString());
            const QString source = sources.filePath(c.name);
            ASSERT_TRUE(item->outputFile);
            const QString output = item->outputFile->path();
            if (c.whole) {
                EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(1500).toStdString();
                EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
                EXPECT_TRUE(trash.moved().contains(source)) << "a whole source goes to the trash";
                EXPECT_GT(QFileInfo(output).size(), 0);
                EXPECT_FALSE(findExact(texts, QStringLiteral("Retry")));
            } else {
                EXPECT_FALSE(item->IsConverted);
                ASSERT_TRUE(item->failure.isSet());
                EXPECT_TRUE(QFileInfo::exists(source)) << "the source stays where it is";
                EXPECT_FALSE(trash.moved().contains(source)) << "a damaged source is never trashed";
                const QRegularExpression reason(c.reason);
                EXPECT_TRUE(reason.match(item->failure.reason()).hasMatch())
                    << item->failure.reason().toStdString() << "\n"
                    << item->EncodeTerminalOutput.right(2500).toStdString();
                EXPECT_TRUE(findText(texts, item->failure.reason().left(20))) << "no reason on the row";
                EXPECT_TRUE(findExact(texts, QStringLiteral("Retry")));
                if (!item->failure.keptOutput().isEmpty()) {
                    EXPECT_GT(QFileInfo(item->failure.keptOutput()).size(), 0) << "the output stays";
                }
                if (c.damagedAt) {
                    // A time, or the span between the status lines around
                    // the first error where a fast encode tells no nearer.
                    static const QRegularExpression at(QStringLiteral(
                        " (at|between) (\\d\\d):(\\d\\d):(\\d\\d)( and (\\d\\d):(\\d\\d):(\\d\\d))?[;,]"));
                    const QRegularExpressionMatch m = at.match(item->failure.reason());
                    EXPECT_TRUE(m.hasMatch()) << "no time for the first error";
                    if (m.hasMatch()) {
                        const auto secondsAt = [&m](int first) {
                            return m.captured(first).toInt() * 3600 + m.captured(first + 1).toInt() * 60
                                + m.captured(first + 2).toInt();
                        };
                        const int from = secondsAt(2);
                        const int to = m.captured(5).isEmpty() ? from : secondsAt(6);
                        EXPECT_GE(*c.damagedAt, from - 1.0) << "the damage lies at " << *c.damagedAt;
                        EXPECT_LE(*c.damagedAt, to + 1.0) << "the damage lies at " << *c.damagedAt;
                    }
                }
            }
            if (QFileInfo::exists(source)) {
                const QString integrity = integrityVerdict(item);
                EXPECT_EQ(integrity.endsWith(QLatin1String("No errors found.")), c.whole)
                    << "Check Integrity says: " << integrity.toStdString();
            }
        }
    }

    static int frameCount(const QString& path)
    {
        QString output;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &output);
        return output.trimmed().toInt();
    }

    // What the first sound stream of `path` lasts, as ffprobe gives it (a
    // Matroska file in its DURATION tag).
    static double soundSeconds(const QString& path)
    {
        QString output;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=duration:stream_tags=DURATION"), QStringLiteral("-of"),
                 QStringLiteral("default=nw=1:nk=1"), path},
                &output);
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (const QTime t = QTime::fromString(line.trimmed().left(12), QStringLiteral("HH:mm:ss.zzz")); t.isValid())
                return t.msecsSinceStartOfDay() / 1000.0;
            bool number = false;
            const double seconds = line.trimmed().toDouble(&number);
            if (number)
                return seconds;
        }
        return 0;
    }

    QTemporaryDir sources;
};

// A work file beside the sources, made by `make` and removed again.
QString workFile(const QString& path, const char* suffix)
{
    return path + QLatin1String(suffix);
}

bool cameraMp4TrimmedAt(const QString& path, double from)
{
    const QString whole = workFile(path, ".whole.mp4");
    const bool made = makeRecorderClip(whole, 10.0) && makeEditListedCopy(whole, path, from);
    QFile::remove(whole);
    return made;
}

bool transportStreamCutAt(const QString& path, double share)
{
    const QString whole = workFile(path, ".whole.ts");
    const bool made = makeRecorderClip(whole, 6.0) && makeCutMidPacketCopy(whole, path, share);
    QFile::remove(whole);
    return made;
}

bool noisyMkvAt(const QString& path, double share)
{
    const QString whole = workFile(path, ".whole.mkv");
    const bool made = makeRecorderClip(whole, 6.0) && makeNoisyCopyAt(whole, path, share, 6000);
    QFile::remove(whole);
    return made;
}

TEST_F(VerdictTableTest, HealthySourcesEndGreenAndGoToTheTrash)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<SourceCase> cases{
        {QStringLiteral("phone trimmed.mp4"),
         [](const QString& p) { return cameraMp4TrimmedAt(p, 1.3); },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("editor trimmed.mp4"),
         [](const QString& p) { return cameraMp4TrimmedAt(p, 1.3); },
         "WEBM Container [.webm]",
         true,
         {}},
        {QStringLiteral("two recordings.ts"),
         [](const QString& p) { return makeJoinedTs(p, 5.0, 100.0); },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("short sound.mp4"),
         [](const QString& p) { return makeShortSoundClip(p, 4.0, 3.0); },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("long sound.mkv"),
         [](const QString& p) { return makeShortSoundClip(p, 3.0, 4.0); },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("late sound.mp4"),
         [](const QString& p) { return makeLateSoundClip(p, 6.0, 2.0); },
         "MATROSKA Container [.mkv]",
         true,
         {}},
        {QStringLiteral("late sound to mp4.mp4"),
         [](const QString& p) { return makeLateSoundClip(p, 6.0, 2.0); },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("timeline at 10 s.mkv"),
         [](const QString& p) {
             return makeRecorderClip(p, 5.0, {QStringLiteral("-output_ts_offset"), QStringLiteral("10")});
         },
         "MP4 Container [.mp4]",
         true,
         {}},
        {QStringLiteral("timeline at 10 s.ts"),
         [](const QString& p) {
             return makeRecorderClip(p, 5.0, {QStringLiteral("-output_ts_offset"), QStringLiteral("10")});
         },
         "MATROSKA Container [.mkv]",
         true,
         {}},
        {QStringLiteral("key frames only.mp4"),
         [](const QString& p) { return makeRecorderClip(p, 10.0); },
         "MP4 Container [.mp4]",
         true,
         {},
         [](BatchItem& item) { item.advanced()->EncodeOption_DecodeFrameFilter = 3; }},
        {QStringLiteral("slides with chapters.mp4"),
         [](const QString& p) { return makeRecorderClip(p, 120.0, {}, QStringLiteral("1")); },
         "MP4 Container [.mp4]",
         true,
         {},
         [](BatchItem& item) {
             if (!item.chapters())
                 item.EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
             item.chapters()->ChaptersCreateChapterMarkers = true;
             QFile file(chapterMetadataFilePath(item));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(chapterMetadataText({{QStringLiteral("Chapter 1"), QStringLiteral("00:00:00.000"),
                                              QStringLiteral("00:01:00.000"), QStringLiteral("1/1000")},
                                             {QStringLiteral("Chapter 2"), QStringLiteral("00:01:00.000"),
                                              QStringLiteral("00:02:00.000"), QStringLiteral("1/1000")}})
                            .toUtf8());
         }},
        // A camera that stamps each second's pictures alike: ffmpeg plays
        // them at their decoding times, 6 s of them.
        {QStringLiteral("second stamps.mp4"),
         [](const QString& p) { return makeSecondStampedMp4(p, 6.0); },
         "MP4 Container [.mp4]",
         true,
         {}},
        // DV writes a frame only with its share of sound, and its rate is
        // PAL's: the file is whole.
        {QStringLiteral("camera at 27.1 fps.mp4"),
         [](const QString& p) { return makeRecorderClip(p, 4.0, {}, QStringLiteral("271/10")); },
         "DV PAL [.dv]",
         true,
         {}},
    };
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
    ASSERT_EQ(items.size(), cases.size());
    // The trimmed MP4 shows 8.7 s, and the output holds them.
    EXPECT_EQ(items[0]->PlayTime, QStringLiteral("00:00:08.70"));
    EXPECT_EQ(frameCount(items[0]->outputFile->path()), 217);
    // The camera's 180 pictures are all written.
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].name == QLatin1String("second stamps.mp4")) {
            EXPECT_EQ(frameCount(items[i]->outputFile->path()), 180);
        }
    }
}

TEST_F(VerdictTableTest, DamagedSourcesEndRedWithTheirOutputKeptAndSayWhatCameOut)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString lossOfEach = QStringLiteral("^Video \\d+\\.\\d s of 6\\.0 s, audio \\d+\\.\\d s of 6\\.0 s, "
                                              ".*errors?( at 00:00:0\\d| between 00:00:0\\d and 00:00:\\d\\d)?; "
                                              "the source seems damaged");
    const std::vector<SourceCase> cases{
        {QStringLiteral("noise at the start.mkv"), [](const QString& p) { return noisyMkvAt(p, 0.05); },
         "MATROSKA Container [.mkv]", false, QStringLiteral(".")},
        {QStringLiteral("noise at a quarter.mkv"), [](const QString& p) { return noisyMkvAt(p, 0.25); },
         "MATROSKA Container [.mkv]", false, lossOfEach},
        {QStringLiteral("noise in the middle.mkv"), [](const QString& p) { return noisyMkvAt(p, 0.5); },
         "MP4 Container [.mp4]", false, lossOfEach},
        {QStringLiteral("noise at three quarters.mkv"), [](const QString& p) { return noisyMkvAt(p, 0.75); },
         "MATROSKA Container [.mkv]", false, lossOfEach},
        // An AVI row says what came out of each stream as the others do.
        {QStringLiteral("noise in the middle to avi.mkv"), [](const QString& p) { return noisyMkvAt(p, 0.5); },
         "AVI Container [.avi]", false, lossOfEach},
        {QStringLiteral("zeroed tail.mp4"),
         [](const QString& p) {
             const QString whole = workFile(p, ".whole.mp4");
             const bool made = makeRecorderClip(whole, 6.0, {QStringLiteral("-movflags"), QStringLiteral("+faststart")})
                 && makeZeroedTailCopy(whole, p, 0.4);
             QFile::remove(whole);
             return made;
         },
         "MP4 Container [.mp4]", false, QStringLiteral("^Video \\d\\.\\d s of 6\\.0 s, audio \\d\\.\\d s of 6\\.0 s")},
        // The camera that stamps each second's pictures alike, the last
        // 40 % of its file zeroes: short of what it holds.
        {QStringLiteral("second stamps zeroed tail.mp4"),
         [](const QString& p) {
             const QString whole = workFile(p, ".whole.mp4");
             const bool made =
                 makeSecondStampedMp4(whole, 6.0, {QStringLiteral("-movflags"), QStringLiteral("+faststart")})
                 && makeZeroedTailCopy(whole, p, 0.4);
             QFile::remove(whole);
             return made;
         },
         "MP4 Container [.mp4]", false,
         QStringLiteral("^Video \\d\\.\\d s of \\d\\.\\d s, .*the source seems damaged")},
        {QStringLiteral("garbled sound.mp4"),
         [](const QString& p) {
             const QString whole = workFile(p, ".whole.mp4");
             const bool made = makeRecorderClip(whole, 6.0) && makeGarbledSoundCopy(whole, p);
             QFile::remove(whole);
             return made;
         },
         "MP4 Container [.mp4]", false, QStringLiteral("^Video 6\\.0 s of 6\\.0 s, audio .*decode errors? at ")},
    };
    expectVerdicts(cases, run(cases));
}

// A recording that stopped part way through a packet, cut at several
// places and each run several times: which of its messages ffmpeg prints
// for the broken last frame differs from run to run, the verdict may not.
TEST_F(VerdictTableTest, ATransportStreamCutPartWayThroughAPacketIsRedInEveryRun)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    std::vector<SourceCase> cases;
    for (const double share : {0.3, 0.45, 0.6, 0.72, 0.85}) {
        for (int copy = 0; copy < 3; ++copy) {
            cases.push_back({QStringLiteral("recording cut at %1 (%2).ts").arg(int(share * 100)).arg(copy + 1),
                             [share](const QString& p) { return transportStreamCutAt(p, share); },
                             copy == 1 ? "MATROSKA Container [.mkv]" : "MP4 Container [.mp4]", false,
                             QStringLiteral("(part way through a packet|errors?( at 00:00:0\\d| between 00:00:0\\d and "
                                            "00:00:\\d\\d)?).*; the source seems damaged")});
        }
    }
    expectVerdicts(cases, run(cases));
}

TEST_F(VerdictTableTest, AVariableRateSourceKeepsEveryFrameInAConstantRateOutput)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<SourceCase> cases{
        {QStringLiteral("phone 24 then 30.mkv"),
         [](const QString& p) {
             return makeVariableRateClip(p, {24, 30}, 3.0);
         },
         "AVI Container [.avi]",
         true,
         {}},
        {QStringLiteral("phone 24 then 30.mp4"),
         [](const QString& p) {
             return makeVariableRateClip(p, {24, 30}, 3.0);
         },
         "AVI Container [.avi]",
         true,
         {}},
        {QStringLiteral("phone 24 then 30 to mp4.mkv"),
         [](const QString& p) {
             return makeVariableRateClip(p, {24, 30}, 3.0);
         },
         "MP4 Container [.mp4]",
         true,
         {}},
    };
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
    ASSERT_EQ(items.size(), cases.size());
    // 72 frames at 24 fps and 90 at 30: every one is in the output; a
    // constant rate is the highest, frames repeated where the source was
    // slower.
    for (size_t row = 0; row < items.size(); ++row) {
        SCOPED_TRACE(cases[row].name.toStdString());
        EXPECT_GE(frameCount(items[row]->outputFile->path()), 162);
    }
    for (int row : {0, 1}) {
        const auto texts = rowTexts(row);
        EXPECT_TRUE(findText(texts, QStringLiteral("30FPS (constant, frames"))) << rowText(texts).toStdString();
    }
}

// Sound files as damage leaves them, each 20 s of a constant rate, so that
// the damage's share of the bytes is its share of the time: noise over
// 4,000 bytes at the middle of a FLAC (its decoder skips them without a
// word) and of an MP3, a WAV that stops at 70 % of what its header counts.
bool soundFileWith(const QString& path, const char* kind)
{
    const QString suffix = path.mid(path.lastIndexOf(QLatin1Char('.')));
    const QString whole = path + QStringLiteral(".whole") + suffix;
    bool made = makeToneFile(whole, 20.0);
    if (made && QLatin1String(kind) == QLatin1String("noise"))
        made = makeNoisyCopy(whole, path, 4000);
    else if (made)
        made = makeCutCopy(whole, path, 0.7);
    QFile::remove(whole);
    return made;
}

bool mkvWithNoisyStart(const QString& path)
{
    const QString whole = workFile(path, ".whole.mkv");
    const bool made = makeRecorderClip(whole, 10.0) && makeNoisyStartCopy(whole, path, 0.05);
    QFile::remove(whole);
    return made;
}

// A recording whose clock jumps 60 s at 5 s keeps its 250 pictures and its
// 10 s of sound, to a picture and a sound-only preset alike; sound files
// damaged in the ways that recorders and downloads damage them, and a
// Matroska file whose start is noise, are red to both, each run three
// times, and Check Integrity agrees.
TEST_F(VerdictTableTest, AClockJumpIsWholeAndDamagedSoundIsRedWithOrWithoutAPicture)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Source {
        const char* name;
        std::function<bool(const QString&)> make;
        bool whole;
        QString reason;
        std::optional<double> damagedAt;
        const char* soundPreset = "MP3 [.mp3]";
    };
    const QString shortSound = QStringLiteral("^Audio (1\\d|\\d)\\.\\d s of 20\\.0 s");
    const std::vector<Source> sources{
        {"clock jump.ts", [](const QString& p) { return makeClockJumpTs(p, 10.0, 5.0, 60.0); }, true, {}, {}},
        {"noise in the middle.flac",
         [](const QString& p) { return soundFileWith(p, "noise"); },
         false,
         shortSound + QStringLiteral(".*; the source seems damaged or cut$"),
         {}},
        {"noise in the middle.mp3", [](const QString& p) { return soundFileWith(p, "noise"); }, false,
         shortSound
             + QStringLiteral(
                 ", \\d+ decode errors? (at 00:00:\\d\\d|between 00:00:\\d\\d and 00:00:\\d\\d); the source "
                 "seems damaged"),
         10.0},
        {"cut at 70 %.wav", [](const QString& p) { return soundFileWith(p, "cut"); }, false,
         shortSound
             + QStringLiteral(", 1 read error (at 00:00:1\\d|between 00:00:\\d\\d and 00:00:[12]\\d); the source seems "
                              "damaged or cut$"),
         14.0, "WAV [.wav]"},
        {"noise over the start.mkv",
         mkvWithNoisyStart,
         false,
         // The damaged start shows streams the file does not hold: nothing
         // tells what came out of each.
         QStringLiteral(
             "^The output is \\d\\.\\d s of the source's 10\\.0 s, \\d+ read errors; the source seems damaged"),
         {}},
    };
    // A picture preset a copy, MP4, AVI and MOV in turn.
    const char* picturePresets[] = {"MP4 Container [.mp4]", "AVI Container [.avi]", "MOV Container [.mov]"};
    std::vector<SourceCase> cases;
    for (int copy = 0; copy < 3; ++copy) {
        for (const Source& source : sources) {
            for (const bool picture : {true, false}) {
                const QString name = QLatin1String(source.name);
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                cases.push_back({name.left(dot) + QStringLiteral(" %1 %2").arg(picture ? "picture" : "sound").arg(copy)
                                     + name.mid(dot),
                                 source.make,
                                 picture ? picturePresets[copy] : source.soundPreset,
                                 source.whole,
                                 source.reason,
                                 {},
                                 source.damagedAt});
            }
        }
    }
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
    ASSERT_EQ(items.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].name.startsWith(QLatin1String("clock jump")))
            continue;
        SCOPED_TRACE(cases[i].name.toStdString() + " to " + cases[i].preset);
        const QString output = items[i]->outputFile->path();
        if (cases[i].name.contains(QLatin1String("picture"))) {
            EXPECT_EQ(frameCount(output), 250);
        }
        EXPECT_NEAR(soundSeconds(output), 10.0, 0.2);
    }
}

// Matroska, WebM and Ogg outputs count no sound of their own, and their
// time line runs over what a damaged FLAC lost: the encode's own count of
// the sound it wrote tells. A whole sound file stays green in each.
TEST_F(VerdictTableTest, SoundLostInAMatroskaWebmOrOggOutputIsRedAndWholeSoundGreen)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto tone = [](const QString& p) { return makeToneFile(p, 20.0); };
    const QString lost = QStringLiteral("^Audio (1\\d|\\d)\\.\\d s of 20\\.0 s.*; the source seems damaged or cut$");
    std::vector<SourceCase> cases;
    for (const char* preset : {"Matroska Container [.mkv]", "WEBM Container [.webm]", "OGG Container [.ogg]"}) {
        const QString tag = QString::fromLatin1(preset).section(QLatin1Char(' '), 0, 0);
        cases.push_back({QStringLiteral("noise in the middle %1.flac").arg(tag),
                         [](const QString& p) { return soundFileWith(p, "noise"); }, preset, false, lost});
        cases.push_back({QStringLiteral("whole %1.flac").arg(tag), tone, preset, true, {}});
    }
    cases.push_back({QStringLiteral("whole.mp3"), tone, "Matroska Container [.mkv]", true, {}});
    cases.push_back({QStringLiteral("whole.wav"), tone, "WEBM Container [.webm]", true, {}});
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
}

// Sound files as they come, each of 20 s: whole, and with what their own
// header says of them out of step with what they hold. An Ogg file with
// pages lost in its middle decodes to 17 s of the 20 s its header gives,
// without a word from ffmpeg: red through every kind of output, its source
// kept. A WAV written to a pipe or never closed (no sizes in its header)
// and two MP3 files joined are whole; a WAV whose header counts 5 s of the
// 20 s it holds is red, its source kept.
bool soundFileMadeAs(const QString& path, const char* kind)
{
    const QString suffix = path.mid(path.lastIndexOf(QLatin1Char('.')));
    const QString whole = path + QStringLiteral(".whole") + suffix;
    const QLatin1String how(kind);
    bool made = false;
    if (how == QLatin1String("opus"))
        made = makeToneFile(whole, 20.0, {QStringLiteral("-c:a"), QStringLiteral("libopus")})
            && makeOggWithPagesMissing(whole, path, 3);
    else if (how == QLatin1String("pages"))
        made = makeToneFile(whole, 20.0) && makeOggWithPagesMissing(whole, path, 3);
    else if (how == QLatin1String("piped"))
        made = makeToneFile(whole, 20.0) && makeWavWithSizes(whole, path, 0xFFFFFFFFu);
    else if (how == QLatin1String("unclosed"))
        made = makeToneFile(whole, 20.0) && makeWavWithSizes(whole, path, 0);
    else if (how == QLatin1String("beyond"))
        made = makeToneFile(whole, 20.0) && makeWavCountingLess(whole, path, 0.25);
    else if (how == QLatin1String("joined"))
        made = makeToneFile(whole, 3.0) && makeJoinedFile(whole, whole, path);
    else
        made = makeToneFile(path, 20.0);
    QFile::remove(whole);
    return made;
}

TEST_F(VerdictTableTest, SoundFilesAreJudgedByWhatTheyDecodeTo)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString lost = QStringLiteral("^Audio 1[6-8]\\.\\d s of 20\\.0 s; the source seems damaged or cut$");
    std::vector<SourceCase> cases;
    for (const char* preset :
         {"MOV Container [.mov]", "MP3 [.mp3]", "FLAC [.flac]", "WAV [.wav]", "OGG Container [.ogg]"}) {
        const QString tag = QString::fromLatin1(preset).section(QLatin1Char(' '), 0, 0);
        cases.push_back({QStringLiteral("pages missing %1.ogg").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "pages"); }, preset, false, lost});
    }
    cases.push_back({QStringLiteral("opus pages missing.ogg"),
                     [](const QString& p) { return soundFileMadeAs(p, "opus"); }, "MP3 [.mp3]", false, lost});
    cases.push_back({QStringLiteral("opus pages missing to mov.ogg"),
                     [](const QString& p) { return soundFileMadeAs(p, "opus"); }, "MOV Container [.mov]", false, lost});
    cases.push_back({QStringLiteral("whole.ogg"),
                     [](const QString& p) { return soundFileMadeAs(p, "whole"); },
                     "MOV Container [.mov]",
                     true,
                     {}});
    for (const char* preset : {"MP3 [.mp3]", "MP4 Container [.mp4]"}) {
        const QString tag = QString::fromLatin1(preset).section(QLatin1Char(' '), 0, 0);
        cases.push_back({QStringLiteral("piped %1.wav").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "piped"); },
                         preset,
                         true,
                         {}});
        cases.push_back({QStringLiteral("unclosed %1.wav").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "unclosed"); },
                         preset,
                         true,
                         {}});
        cases.push_back({QStringLiteral("joined %1.mp3").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "joined"); },
                         preset,
                         true,
                         {}});
        cases.push_back({QStringLiteral("sound beyond its header %1.wav").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "beyond"); }, preset, false,
                         QStringLiteral("15\\.0 s of sound beyond the 5\\.0 s its header gives")});
    }
    expectVerdicts(cases, run(cases));
}

// The trim of a row at 25 fps from `start` s and `startFrames` frames on,
// for `length` s and `lengthFrames` frames, as the trim window stores it.
std::function<void(BatchItem&)> trimmedTo(int start, int startFrames, int length, int lengthFrames)
{
    const auto frames = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return [=](BatchItem& item) {
        item.EncodeTrimming = true;
        item.EncodeTrimmingStart = SecondsToTimeText(start);
        item.EncodeTrimmingStartFrame = frames(startFrames);
        item.EncodeTrimmingLength = SecondsToTimeText(length);
        item.EncodeTrimmingStop = SecondsToTimeText(start + length);
        item.EncodeTrimmingStopFrame = frames(lengthFrames);
    };
}

// A recording of 6 s in the kind `codecs` write (a key frame every 2 s).
bool recordedAs(const QString& path, std::initializer_list<const char*> codecs)
{
    QStringList extra;
    for (const char* c : codecs)
        extra << QLatin1String(c);
    return makeRecorderClip(path, 6.0, extra);
}

// What the first sound stream of `path` decodes to, in seconds.
double decodedSoundSeconds(const QString& path)
{
    QString output;
    runTool(findTool(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
             QStringLiteral("verbose"), QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            &output);
    static const QRegularExpression rate(QStringLiteral("Stream #0:\\d+.*: Audio: .*, (\\d+) Hz"));
    static const QRegularExpression samples(QStringLiteral("Input stream #0:\\d+ \\(audio\\):.*\\((\\d+) samples\\)"));
    const QRegularExpressionMatch r = rate.match(output);
    const QRegularExpressionMatch n = samples.match(output);
    return r.hasMatch() && n.hasMatch() ? n.captured(1).toDouble() / r.captured(1).toDouble() : 0;
}

// A trim seeks into the source: in a program stream the seek lands inside
// a sound frame split over two packets, whose decoder finds no header in
// the first packets it is given; the output is whole, and the row is
// green. Transport streams and AVI files seeked into likewise. Damage
// past the seek is still red: noise over a program stream in the middle of
// the trim, and just past its start.
TEST_F(VerdictTableTest, ASeekIntoAProgramStreamIsWholeAndDamageBeyondItRed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto disc = [](const QString& p) {
        return recordedAs(p, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
    };
    const auto noisyDisc = [disc](const QString& p, double share) {
        const QString whole = workFile(p, ".whole.mpg");
        const bool made = disc(whole) && makeNoisyCopyAt(whole, p, share, 6000);
        QFile::remove(whole);
        return made;
    };
    struct Seek {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* preset;
        // The trim: from `start` s and `startFrames` frames, for `length` s
        // and `lengthFrames` frames.
        int start, startFrames, length, lengthFrames;
        const char* damage = nullptr; // a red row's reason, as a pattern
    };
    const std::vector<Seek> seeks{
        {"disc.mpg", disc, "MP4 Container [.mp4]", 1, 0, 4, 0},
        {"disc to vob.mpg", disc, "VOB Container [.vob]", 1, 19, 2, 6},
        {"disc to mkv.mpg", disc, "MATROSKA Container [.mkv]", 2, 3, 2, 22},
        {"mpeg-1.mpg",
         [](const QString& p) {
             return recordedAs(p, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"});
         },
         "MP4 Container [.mp4]", 1, 0, 4, 0},
        {"disc with ac-3.mpg",
         [](const QString& p) {
             return recordedAs(p, {"-c:v", "mpeg2video", "-c:a", "ac3", "-f", "vob"});
         },
         "MP4 Container [.mp4]", 1, 8, 3, 17},
        {"broadcast.ts",
         [](const QString& p) {
             return recordedAs(p, {"-c:v", "mpeg2video", "-c:a", "mp2"});
         },
         "MP4 Container [.mp4]", 1, 0, 4, 0},
        {"broadcast with ac-3.ts",
         [](const QString& p) {
             return recordedAs(p, {"-c:a", "ac3"});
         },
         "MATROSKA Container [.mkv]", 1, 19, 3, 6},
        {"old film.avi",
         [](const QString& p) {
             return recordedAs(p, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
         },
         "MP4 Container [.mp4]", 1, 8, 3, 17},
        {"noise in the middle.mpg", [noisyDisc](const QString& p) { return noisyDisc(p, 0.5); }, "MP4 Container [.mp4]",
         1, 0, 4, 0,
         "decode errors? (at 00:00:0[1-3]|between 00:00:0[0-3] and 00:00:0[1-5]); the source seems damaged"},
        {"noise just past the start.mpg", [noisyDisc](const QString& p) { return noisyDisc(p, 0.3); },
         "MP4 Container [.mp4]", 1, 0, 4, 0,
         "decode errors? (at 00:00:0[0-2]|between 00:00:0[0-2] and 00:00:0[0-4]); the source seems damaged"},
    };
    std::vector<SourceCase> cases;
    for (const Seek& seek : seeks)
        cases.push_back({QLatin1String(seek.name), seek.make, seek.preset, !seek.damage,
                         seek.damage ? QLatin1String(seek.damage) : QString(),
                         trimmedTo(seek.start, seek.startFrames, seek.length, seek.lengthFrames)});
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
    ASSERT_EQ(items.size(), cases.size());
    // A green row's output holds the trim's span of sound.
    for (size_t i = 0; i < seeks.size(); ++i) {
        if (!cases[i].whole)
            continue;
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_NEAR(decodedSoundSeconds(items[i]->outputFile->path()), seeks[i].length + seeks[i].lengthFrames / 25.0,
                    0.1);
    }
}

// A sound file slowed to half speed by Audio Tempo, to a sound-only
// preset: its output is measured at the new speed, so that an Ogg file
// with pages lost in its middle, which decodes to 17 of its 20 s, is red
// at 34 s of the 40 s asked, and a whole one green at 40 s.
TEST_F(VerdictTableTest, ASlowedSoundIsMeasuredAtItsNewSpeed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto halfSpeed = [](BatchItem& item) {
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Audio Tempo")));
        item.EncodeFilterObjects.back()->Atempo = 50;
    };
    std::vector<SourceCase> cases;
    for (const char* preset : {"MP3 [.mp3]", "FLAC [.flac]"}) {
        const QString tag = QString::fromLatin1(preset).section(QLatin1Char(' '), 0, 0);
        cases.push_back({QStringLiteral("pages missing slowed %1.ogg").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "pages"); }, preset, false,
                         QStringLiteral("^Audio 3[2-6]\\.\\d s of 40\\.0 s; the source seems damaged or cut$"),
                         halfSpeed});
        cases.push_back({QStringLiteral("whole slowed %1.ogg").arg(tag),
                         [](const QString& p) { return soundFileMadeAs(p, "whole"); },
                         preset,
                         true,
                         {},
                         halfSpeed});
    }
    const std::vector<BatchItemPtr> items = run(cases);
    expectVerdicts(cases, items);
    ASSERT_EQ(items.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        const QString output = cases[i].whole ? items[i]->outputFile->path() : items[i]->failure.keptOutput();
        EXPECT_NEAR(decodedSoundSeconds(output), cases[i].whole ? 40.0 : 34.0, 1.0);
    }
}

} // namespace
} // namespace kestrova::test
