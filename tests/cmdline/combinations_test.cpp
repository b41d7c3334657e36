// Settings that meet in one job, run through the builder and the engine on
// generated clips, checked on what ffmpeg writes: the analysis passes
// behind other filters and a trim, source times of burned subtitles and
// time texts on a trimmed item, two-pass encodes, output naming across
// runs and the no-upscale box.

#include "filter_fixture.h"

#include "batch/batch_list.h"
#include "batch/output_reservations.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/fake_cmdline_host.h"
#include "cmdline/common/source_time.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_host.h"
#include "engine/fake_engine_host.h"
#include "engine/main_engine.h"
#include "engine/work_files.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "support/start_support.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrova::test {
namespace {

class CombinationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setCmdlineHost(&m_host);
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    }
    void TearDown() override
    {
        runEventsUntil([] { return false; }, 20);
        setCmdlineHost(nullptr);
        resetProgramState();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString out(const QString& name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    // Builds the item's lines as Start does and runs its job to the end;
    // true when the output was written.
    bool startAndRun(const BatchItemPtr& item)
    {
        if (!startAndWait(item)) {
            QStringList said = m_host.messages;
            said += m_host.buildMessages;
            ADD_FAILURE() << "Start refused: " << said.join(QLatin1Char('\n')).toStdString();
            return false;
        }
        batchScheduler().start(item);
        if (!runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000)) {
            ADD_FAILURE() << "the job did not end";
            return false;
        }
        EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(2000).toStdString();
        return item->IsConverted;
    }

    FakeCmdlineHost m_host;
    FakeDesktopServices m_services;
    QTemporaryDir m_dir;
};

// A 4 s stereo clip whose tone is loud for the first second and 26 dB
// quieter after it, so that a measurement of the whole source and one of
// a trim from 1 s on differ by far more than the tolerance.
bool makeLoudThenQuietClip(const QString& path)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"),
                    QStringLiteral("error"),
                    QStringLiteral("-y"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=160x120:rate=25:duration=4"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4,"
                                   "volume='if(lt(t,1),1,0.05)':eval=frame"),
                    QStringLiteral("-ac"),
                    QStringLiteral("2"),
                    QStringLiteral("-c:v"),
                    QStringLiteral("libx264"),
                    QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"),
                    QStringLiteral("-c:a"),
                    QStringLiteral("aac"),
                    QStringLiteral("-shortest"),
                    path})
        == 0;
}

// ffmpeg's own integrated loudness of a file's audio (LUFS); NaN without one.
double integratedLoudness(const QString& file)
{
    QString log;
    runTool(ffmpegPath(),
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), file,
             QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("ebur128"), QStringLiteral("-f"),
             QStringLiteral("null"), QStringLiteral("-")},
            &log);
    const qsizetype summary = log.lastIndexOf(QStringLiteral("Summary:"));
    const auto match =
        QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).match(log, summary < 0 ? 0 : summary);
    return summary >= 0 && match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

QStringList streamTypes(const QString& file)
{
    QStringList types;
    for (const auto& stream : streamsOf(file))
        types << stream.toObject().value(QStringLiteral("codec_type")).toString();
    return types;
}

QJsonObject videoStreamOf(const QString& file)
{
    for (const auto& stream : streamsOf(file))
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            return stream.toObject();
    return {};
}

void trimToSecondsOneToThree(BatchItem& item)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QStringLiteral("00:00:01");
    item.EncodeTrimmingLength = QStringLiteral("00:00:02");
    item.EncodeTrimmingStop = QStringLiteral("00:00:03");
}

// The dual-pass loudness normalisation to -16 LUFS.
std::shared_ptr<FilterObject> dualPassLoudnorm()
{
    return filterRecord(QStringLiteral("Loudness Normalization"), [](FilterObject& f) {
        f.LoudNormI = 160;
        f.LoudNormTP = 15;
        f.LoudNormLRA = 110;
        f.LoudNormLinear = true;
        f.LoudNormMode = 1;
    });
}

// The loudness passes measure what their filter receives: the filters
// before it in the chain and the trim. Each output reaches its target.
TEST_F(CombinationRun, LoudnessPassesReachTheirTargetBehindFiltersAndTrims)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = path(QStringLiteral("tone.mp4"));
    ASSERT_TRUE(makeLoudThenQuietClip(clip));
    const auto volume = [](int db) {
        return filterRecord(QStringLiteral("Adjust Volume"), [db](FilterObject& f) {
            f.Volume = db;
            f.VolumeClipping = true;
        });
    };
    const auto loudnorm = dualPassLoudnorm();
    const auto ebu = filterRecord(QStringLiteral("EBU R128"), [](FilterObject& f) { f.EBUR128 = 0; });
    struct Case {
        const char* name;
        RecordArray<FilterObject> filters;
        bool trimmed;
        double target;
    } cases[] = {
        {"volume-then-loudnorm", {volume(-6), loudnorm}, false, -16.0},
        {"volume-then-ebur128", {volume(-10), ebu}, false, -14.0},
        {"trimmed-loudnorm", {loudnorm}, true, -16.0},
        {"trimmed-volume-then-ebur128", {volume(-10), ebu}, true, -14.0},
        // The EBU R128 gain measures what the loudnorm gives: the loudnorm
        // pass runs first though its kind comes later.
        {"loudnorm-then-ebur128", {loudnorm, ebu}, false, -14.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 4.0, c.filters);
        if (c.trimmed)
            trimToSecondsOneToThree(*item);
        ASSERT_TRUE(startAndRun(item));
        const QString written = item->outputFile->path();
        EXPECT_NEAR(integratedLoudness(written), c.target, 0.5) << item->EncodeTerminalOutput.left(3000).toStdString();
        if (c.trimmed) {
            EXPECT_NEAR(durationOf(probe(written)), 2.0, 0.1);
        }
        QFile::remove(written);
    }
}

// A 5 s clip of one grey picture: its frames differ only by what a filter
// draws on them.
bool makeStillClip(const QString& path)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"),
                    QStringLiteral("error"),
                    QStringLiteral("-y"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("color=c=gray:size=160x120:rate=25:duration=5"),
                    QStringLiteral("-f"),
                    QStringLiteral("lavfi"),
                    QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=5"),
                    QStringLiteral("-ac"),
                    QStringLiteral("2"),
                    QStringLiteral("-c:v"),
                    QStringLiteral("libx264"),
                    QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"),
                    QStringLiteral("-c:a"),
                    QStringLiteral("aac"),
                    QStringLiteral("-shortest"),
                    path})
        == 0;
}

// Frame `n` of a file's video as 8-bit grey values; empty when there is none.
QByteArray greyFrame(const QString& file, int n, const QString& scratch)
{
    QFile::remove(scratch);
    runTool(ffmpegPath(),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), file,
             QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n), QStringLiteral("-frames:v"),
             QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
             QStringLiteral("gray"), scratch});
    QFile f(scratch);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How many pixels of two grey frames of one size differ by more than the
// encoder's noise on a flat picture: a glyph drawn in one and not the other
// gives dozens.
int differingPixels(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty() || a.size() != b.size())
        return 1 << 30;
    int count = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        count += std::abs(int(uchar(a[i])) - int(uchar(b[i]))) > 64;
    return count;
}

// Burned subtitles, Draw Text's time expansions and Render Timecode on an
// item trimmed to 1-4 s: each frame of the output is the frame the same
// settings give at its source time (one second later in the untrimmed
// output), not the frame at its output time. The cues lie before, across
// and after the cut.
TEST_F(CombinationRun, TimeOverlaysKeepSourceTimeOnATrimmedItem)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = path(QStringLiteral("still.mp4"));
    ASSERT_TRUE(makeStillClip(clip));
    const QString srt = path(QStringLiteral("cues.srt"));
    ASSERT_TRUE(writeFile(srt,
                          "1\n00:00:00,000 --> 00:00:00,800\n{\\an8}AAAA\n\n"
                          "2\n00:00:01,000 --> 00:00:02,500\n{\\an2}BBBB\n\n"
                          "3\n00:00:03,000 --> 00:00:04,500\n{\\an8}CCCC\n\n"));
    const auto drawText = [](int kind) {
        return filterRecord(QStringLiteral("Draw Text"), [kind](FilterObject& f) {
            f.DrawTextFont = QStringLiteral("Arial");
            f.DrawTextSize = QStringLiteral("24");
            f.DrawTextColor = Color::fromRgb(255, 255, 255);
            f.DrawTextAlpha = 100;
            f.DrawTextsetText = kind;
            f.DrawTextPosXSet = 1;
            f.DrawTextPosYSet = 2;
        });
    };
    const auto timecode = filterRecord(QStringLiteral("Render Timecode"), [](FilterObject& f) {
        f.RenderTimecodeFontSize = QStringLiteral("18");
        f.RenderTimecodeOpacity = 100;
        f.RenderTimeCodeStart = QStringLiteral("00:00:00:00");
        f.RenderTimecodeCustom = true;
        f.RenderTimecodeReal = true;
    });
    struct Case {
        const char* name;
        RecordArray<FilterObject> filters;
        bool burnSubtitles;
    } cases[] = {
        {"burned-srt", {}, true},
        {"draw-text-pts", {drawText(4)}, false},
        {"draw-text-hms", {drawText(5)}, false},
        {"render-timecode", {timecode}, false},
    };
    const QString scratch = path(QStringLiteral("frame.gray"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString outputs[2];
        for (const bool trimmed : {false, true}) {
            resetProgramState();
            ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
            const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 5.0, c.filters);
            if (c.burnSubtitles) {
                auto s = std::make_shared<SubtitleObject>();
                s->Type = QStringLiteral("Hard");
                s->HardburningUseExternalFile = true;
                s->ExternalHardburningSubtitleFile = makeFile(srt);
                item->EncodeSubtitleObjects.push_back(s);
            }
            if (trimmed) {
                item->EncodeTrimming = true;
                item->EncodeTrimmingStart = QStringLiteral("00:00:01");
                item->EncodeTrimmingLength = QStringLiteral("00:00:03");
                item->EncodeTrimmingStop = QStringLiteral("00:00:04");
            }
            ASSERT_TRUE(startAndRun(item));
            outputs[trimmed] = item->outputFile->path();
        }
        EXPECT_NEAR(durationOf(probe(outputs[1])), 3.0, 0.1);
        // Output times 0.2 s, 1.8 s and 2.2 s of the trim: the first cue
        // ended before the cut, the second runs, none, the third runs.
        for (const int n : {5, 45, 55}) {
            SCOPED_TRACE(n);
            const QByteArray trimmedFrame = greyFrame(outputs[1], n, scratch);
            const int atSourceTime = differingPixels(trimmedFrame, greyFrame(outputs[0], n + 25, scratch));
            const int atOutputTime = differingPixels(trimmedFrame, greyFrame(outputs[0], n, scratch));
            EXPECT_GT(atOutputTime, 10);
            EXPECT_LT(atSourceTime * 4, atOutputTime) << atSourceTime << " against " << atOutputTime;
        }
        QFile::remove(outputs[0]);
        QFile::remove(outputs[1]);
    }
}

// The pass statistics files of the private work folder.
QStringList passLogsInWorkFolder()
{
    return QDir(engine::privateWorkFolder())
        .entryList({QStringLiteral("kestrova_*.log*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The job of the item started by the scheduler and run to its end, every
// pass statistics file seen meanwhile noted in `seen`.
bool runNotingPassLogs(const BatchItemPtr& item, QStringList& seen)
{
    batchScheduler().start(item);
    return runEventsUntil(
        [&] {
            for (const QString& name : passLogsInWorkFolder())
                if (!seen.contains(name))
                    seen << name;
            return !item->Engine && !item->IsConverting;
        },
        120000);
}

// Two passes need a bitrate: without one Start refuses, naming the field;
// with one both passes run, their statistics lie in the private work folder
// (never beside the output) and go when the job ends, done or failed.
TEST_F(CombinationRun, TwoPassEncodesNeedABitrateAndKeepNoPassLogs)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeFilterClip(clip, 1.0));
    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 1.0, {});
    item->general()->EncodeOption_XPassEncoding = 1;
    item->video()->CRF = -1;
    item->video()->QVideo = -1;
    item->video()->bitratePreset = 0;
    item->video()->bitrateManual.clear();
    EXPECT_FALSE(startAndWait(BatchItems.at(0)));
    EXPECT_FALSE(item->Engine);
    QStringList said = m_host.messages;
    said += m_host.buildMessages;
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[0].contains(QLatin1String("\"Bitrate\""))) << said[0].toStdString();
    // The name it reserved goes beside the window.
    runEventsUntil([&] { return nothingLeftForTheNextStart() && QDir(path(QStringLiteral("out"))).isEmpty(); });
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), QStringList());

    // The estimate the pass question fills in.
    item->video()->bitratePreset = 4;
    const QStringList before = passLogsInWorkFolder();
    QStringList seen;
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String(" -b:v "))) << item->plan.encodeLine.toStdString();
    ASSERT_TRUE(runNotingPassLogs(item, seen));
    EXPECT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(2000).toStdString();
    EXPECT_FALSE(seen.isEmpty()) << "the first pass wrote its statistics into the work folder";
    // They go beside the window as the job ends.
    EXPECT_TRUE(runEventsUntil([&] { return passLogsInWorkFolder() == before; }, 10000));
    EXPECT_EQ(passLogsInWorkFolder(), before);
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QStringLiteral("clip.mov")});
    EXPECT_NEAR(durationOf(probe(item->outputFile->path())), 1.0, 0.1);

    // A second pass that fails (an option the editor put in) takes the
    // statistics of the first too.
    prefs().PrefEditCommandLine = true;
    m_host.editor = [](const BatchItemPtr& edited) {
        edited->plan.encodeLine.replace(QLatin1String(" -y "), QLatin1String(" -no_such_option 1 -y "));
    };
    ASSERT_TRUE(startAndWait(BatchItems.at(0)));
    seen.clear();
    ASSERT_TRUE(runNotingPassLogs(item, seen));
    EXPECT_FALSE(item->IsConverted);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(runEventsUntil([&] { return passLogsInWorkFolder() == before; }, 10000));
    EXPECT_EQ(passLogsInWorkFolder(), before);
    const QStringList left = QDir(path(QStringLiteral("out"))).entryList(QDir::Files);
    EXPECT_TRUE(left.filter(QStringLiteral(".log")).isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// Output names over several runs: "Always overwrite files" writes the same
// name again; without it the run is numbered, and the number is worked out
// afresh for the next run from the files there then.
TEST_F(CombinationRun, OutputNamesFollowTheOverwriteChoiceAndAreNumberedPerRun)
{
    SKIP_WITHOUT_FFMPEG();
    // As the program's start opens it: an earlier file is written over
    // only with a journal to give it back after a crash.
    ASSERT_TRUE(openReservationJournal(path(QStringLiteral("reservations.journal"))).noJournal.isEmpty());
    const QString clip = path(QStringLiteral("clipA.mp4"));
    ASSERT_TRUE(makeFilterClip(clip, 2.0));
    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 2.0, {});
    const QDir out(path(QStringLiteral("out")));
    const auto files = [&] { return out.entryList(QDir::Files, QDir::Name); };

    ASSERT_TRUE(startAndRun(item));
    EXPECT_EQ(files(), QStringList{QStringLiteral("clipA.mov")});

    prefs().PrefOverwriteFiles = true;
    trimToSecondsOneToThree(*item);
    item->EncodeTrimmingLength = QStringLiteral("00:00:01");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    ASSERT_TRUE(startAndRun(item));
    EXPECT_EQ(files(), QStringList{QStringLiteral("clipA.mov")});
    EXPECT_NEAR(durationOf(probe(out.filePath(QStringLiteral("clipA.mov")))), 1.0, 0.1) << "written again";

    prefs().PrefOverwriteFiles = false;
    ASSERT_TRUE(startAndRun(item));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("clipA-0.mov"), QStringLiteral("clipA.mov")}));

    // Another container: its name is free, so it takes no number.
    item->EncodeContainer = QStringLiteral("MKV");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    ASSERT_TRUE(startAndRun(item));
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("clipA-0.mov"), QStringLiteral("clipA.mkv"), QStringLiteral("clipA.mov")}));
    EXPECT_EQ(streamTypes(out.filePath(QStringLiteral("clipA.mkv"))), (QStringList{"video", "audio"}));
}

// An earlier output written over on the users' path (the builder's line
// through the starter, the scheduler and ffmpeg, "Always overwrite files"
// on) is given back whatever its name or kind: a 245-byte name stopped
// mid-encode, a link to a file in another folder killed mid-encode (the
// next start puts it back). Without a journal, or with a source that is no
// longer a file, Start refuses the job with the reason and touches nothing.
TEST_F(CombinationRun, AnEarlierOutputIsGivenBackWhateverItsNameOrKind)
{
    SKIP_WITHOUT_FFMPEG();
    prefs().PrefOverwriteFiles = true;
    // The killed program runs no ending: what its ending would remove
    // stays for the next start.
    prefs().PrefDeleteTargetFileafterError = false;
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto slowItem = [&](const QString& source) {
        EXPECT_TRUE(makeFilterClip(source, 10.0));
        BatchItemPtr item = addFilterItem(source, path(QStringLiteral("out")), 10.0, {});
        // At the clip's own pace: the run is caught while it writes.
        item->general()->EncodeOption_Customdecodeoptions = QStringLiteral(" -re");
        return item;
    };
    const auto writing = [&](const BatchItemPtr& item, const QString& output, qint64 earlierSize) {
        return runEventsUntil([&] {
            const qint64 size = QFileInfo(output).size();
            return item->Encoding_Progress > 0 && size > 0 && size != earlierSize;
        });
    };
    const QString longName = QString(241, QLatin1Char('n'));
    const BatchItemPtr stopped = slowItem(path(longName + QStringLiteral(".mp4")));
    const QString longOutput = out(longName + QStringLiteral(".mov"));
    ASSERT_EQ(QFile::encodeName(QFileInfo(longOutput).fileName()).size(), 245);
    ASSERT_TRUE(makeFilterClip(longOutput, 1.0));
    const QByteArray longEarlier = bytesOf(longOutput);

    // No journal: refused at Start, the file untouched.
    EXPECT_FALSE(startAndWait(stopped));
    ASSERT_FALSE(m_host.messages.isEmpty());
    EXPECT_EQ(m_host.messages.back(),
              "The encoding could not be started.The output \"" + longOutput
                  + "\" was not written over: Kestrova keeps no journal in this run to give the earlier file back "
                    "after a crash.");
    EXPECT_EQ(bytesOf(longOutput), longEarlier);

    // With the journal the program keeps: the long name, stopped.
    const QString journal = path(QStringLiteral("reservations.journal"));
    ASSERT_TRUE(openReservationJournal(journal).noJournal.isEmpty());
    ASSERT_TRUE(startAndWait(stopped));
    EXPECT_EQ(stopped->outputFile->path(), longOutput);
    batchScheduler().start(stopped);
    ASSERT_TRUE(writing(stopped, longOutput, longEarlier.size()));
    stopped->Engine->requestStop(StopCause::User);
    ASSERT_TRUE(runEventsUntil([&] { return !stopped->Engine && !stopped->IsConverting; }));
    EXPECT_FALSE(stopped->failure.isSet()) << stopped->failure.reason().toStdString();
    // The earlier file takes its name back beside the window, as the job ends.
    EXPECT_TRUE(runEventsUntil([&] { return bytesOf(longOutput) == longEarlier; }));
    EXPECT_TRUE(bytesOf(longOutput) == longEarlier) << "the earlier file is changed";
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(longOutput).fileName()});

    // A link to a file in another folder, killed.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    const QString target = path(QStringLiteral("elsewhere/target.mov"));
    ASSERT_TRUE(makeFilterClip(target, 1.0));
    const QByteArray targetEarlier = bytesOf(target);
    const QString link = out(QStringLiteral("clipB.mov"));
    ASSERT_TRUE(QFile::link(target, link));
    const BatchItemPtr killed = slowItem(path(QStringLiteral("clipB.mp4")));
    ASSERT_TRUE(startAndWait(killed));
    EXPECT_EQ(killed->outputFile->path(), link);
    batchScheduler().start(killed);
    ASSERT_TRUE(writing(killed, target, targetEarlier.size()));
    forgetOutputReservations();
    const std::vector<ProcessInfo> children = ffmpegChildrenOf(QCoreApplication::applicationPid());
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(::kill(pid_t(children[0].pid), SIGKILL), 0);
    ASSERT_TRUE(runEventsUntil([&] { return !killed->Engine && !killed->IsConverting; }));
    const JournalOpening next = openReservationJournal(journal);
    EXPECT_EQ(next.putBack, QStringList{target});
    EXPECT_TRUE(bytesOf(target) == targetEarlier) << "the earlier file is changed";
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("target.mov")});

    // A source that became a named pipe since it was added.
    const BatchItemPtr piped = slowItem(path(QStringLiteral("clipC.mp4")));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("clipC.mp4"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("clipC.mp4"))).constData(), 0600), 0);
    const qsizetype messagesBefore = m_host.messages.size();
    EXPECT_FALSE(startAndWait(piped));
    // Told on its row, with nothing to answer: the batch goes on.
    EXPECT_EQ(m_host.messages.size(), messagesBefore);
    EXPECT_TRUE(piped->failure.isSet());
    EXPECT_EQ(piped->failure.reason(),
              QStringLiteral("The source \"clipC.mp4\" is a "
                             "named pipe (FIFO), not a file: the job was not started. "
                             "Kestrova reads regular files only."));
    EXPECT_TRUE(piped->EncodeTerminalOutput.contains(piped->failure.reason()));
    // Its reservation goes beside the calling thread.
    EXPECT_TRUE(runEventsUntil([&] { return !QFileInfo::exists(out(QStringLiteral("clipC.mov"))); }));
    closeReservationJournal();
}

// "Do not scale up" fits the source into the preset's box: both sides
// checked, the source's aspect kept, even sides; the row names the size
// the line writes.
TEST_F(CombinationRun, DoNotScaleUpFitsTheSourceIntoTheBox)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* source;
        const char* box;
        int width;
        int height;
    } cases[] = {
        {"640x360", "640x480", 640, 360},
        {"320x240", "1280x720", 320, 240},
        {"640x360", "320x240", 320, 180},
        {"200x150", "160x160", 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " in " + c.box);
        resetProgramState();
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        const QString source = QString::fromLatin1(c.source);
        const QString clip = path(source + QStringLiteral(".mp4"));
        if (!QFileInfo::exists(clip)) {
            ASSERT_EQ(
                runTool(ffmpegPath(),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=%1:rate=25:duration=0.4").arg(source), QStringLiteral("-c:v"),
                         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), clip}),
                0);
        }
        const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 0.4, {});
        item->VideoResolution = source;
        item->VideoSARDAR = QStringLiteral("SAR 1:1 DAR %1").arg(source).replace(QLatin1Char('x'), QLatin1Char(':'));
        item->EncodeAudioStreamsObjects.clear();
        item->AudioStreams.clear();
        const QString box = QString::fromLatin1(c.box);
        item->video()->resolution = box;
        item->video()->resolutionX = box.section(QLatin1Char('x'), 0, 0);
        item->video()->resolutionY = box.section(QLatin1Char('x'), 1, 1);
        item->video()->DoNotScaleUpResolution = true;
        const QString size = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        EXPECT_EQ(plannedVideoSizeText(*item), size);
        ASSERT_TRUE(startAndRun(item));
        const QJsonObject video = videoStreamOf(item->outputFile->path());
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), c.width);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), c.height);
        const QString dar = video.value(QStringLiteral("display_aspect_ratio")).toString();
        const QStringList darParts = dar.split(QLatin1Char(':'));
        ASSERT_EQ(darParts.size(), 2) << dar.toStdString();
        EXPECT_NEAR(darParts[0].toDouble() / darParts[1].toDouble(), double(c.width) / c.height, 0.02)
            << dar.toStdString();
        QFile::remove(item->outputFile->path());
    }
}

// A 4 s clip whose bars are 30 lines high for its first 2 s and 10 lines
// after.
bool makeBarsClip(const QString& clip)
{
    return runTool(ffmpegPath(),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=160x120:rate=25:duration=4"), QStringLiteral("-vf"),
                    QStringLiteral("drawbox=y=0:h=30:c=black:t=fill:enable='lt(t,2)',"
                                   "drawbox=y=90:h=30:c=black:t=fill:enable='lt(t,2)',"
                                   "drawbox=y=0:h=10:c=black:t=fill,drawbox=y=110:h=10:c=black:t=fill"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("10"), clip})
        == 0;
}

// The automatic crop of the Cropping filter.
std::shared_ptr<FilterObject> autoCrop()
{
    return filterRecord(QStringLiteral("Cropping"), [](FilterObject& f) {
        f.CropMode = 0;
        f.CropSquareType = 1;
        f.CropModulus = 1;
        f.CropModeThreshold = 24;
        f.CropModeReset = 0;
    });
}

// The stabilisation filter with the detection settings of a small clip.
std::shared_ptr<FilterObject> stabilisation()
{
    return filterRecord(QStringLiteral("Video Stabilization"), [](FilterObject& f) {
        f.VidStabSmoothing = 10;
        f.VidStabMaxshift = f.VidStabMaxangle = -1;
        f.VidStabZoomspeed = 25;
        f.VidStabInterpol = 2;
        f.VidStabShakiness = 5;
        f.VidStabAccuracy = 15;
        f.VidStabStepsize = 6;
        f.VidStabMincontrast = 30;
    });
}

// The filters of this ffmpeg ("ffmpeg -filters").
QString filterNames()
{
    QString text;
    runTool(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-filters")}, &text);
    return text;
}

// The automatic crop measures what the output holds: on a clip whose bars
// are 30 lines high for its first 2 s and 10 lines after, the crop of an
// item trimmed to those 2 s takes the high bars.
TEST_F(CombinationRun, CropDetectionMeasuresTheTrim)
{
    SKIP_WITHOUT_FFMPEG();
    const QString clip = path(QStringLiteral("bars.mp4"));
    ASSERT_TRUE(makeBarsClip(clip));
    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 4.0, {autoCrop()});
    item->EncodeAudioStreamsObjects.clear();
    item->AudioStreams.clear();
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:00");
    item->EncodeTrimmingLength = QStringLiteral("00:00:02");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    ASSERT_TRUE(startAndRun(item));
    const QJsonObject video = videoStreamOf(item->outputFile->path());
    // 60 lines between the high bars (the whole clip gives 100).
    EXPECT_NEAR(video.value(QStringLiteral("height")).toInt(), 60, 4) << item->plan.encodeLine.toStdString();
}

// The automatic crop behind the stabilisation measures what the
// stabilised chain gives on the trim (the stabilisation pass runs first),
// not the whole source: the high bars of the trimmed 2 s.
TEST_F(CombinationRun, CropDetectionBehindStabilisationMeasuresTheChain)
{
    SKIP_WITHOUT_FFMPEG();
    if (!filterNames().contains(QStringLiteral("vidstabdetect")))
        GTEST_SKIP() << "this ffmpeg has no vidstab";
    const QString clip = path(QStringLiteral("bars.mp4"));
    ASSERT_TRUE(makeBarsClip(clip));
    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 4.0, {stabilisation(), autoCrop()});
    item->EncodeAudioStreamsObjects.clear();
    item->AudioStreams.clear();
    item->EncodeTrimming = true;
    item->EncodeTrimmingStart = QStringLiteral("00:00:00");
    item->EncodeTrimmingLength = QStringLiteral("00:00:02");
    item->EncodeTrimmingStop = QStringLiteral("00:00:02");
    ASSERT_TRUE(startAndRun(item));
    const QJsonObject video = videoStreamOf(item->outputFile->path());
    EXPECT_NEAR(video.value(QStringLiteral("height")).toInt(), 60, 4) << item->plan.encodeLine.toStdString();
}

// A two-pass encode gives each of its lines the measured values its
// markers stand for: the crop and the stabilisation's data file in the
// first pass as well (it must see the frames the second pass codes), the
// loudness gains in the main line only; no line runs with a marker left.
TEST_F(CombinationRun, TwoPassEncodesGetTheMeasuredValuesInEachLine)
{
    SKIP_WITHOUT_FFMPEG();
    const QString bars = path(QStringLiteral("bars.mp4"));
    const QString clip = path(QStringLiteral("bars-tone.mp4"));
    ASSERT_TRUE(makeBarsClip(bars));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), bars,
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4"), QStringLiteral("-ac"),
                       QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"),
                       QStringLiteral("aac"), QStringLiteral("-shortest"), clip}),
              0);
    RecordArray<FilterObject> filters;
    if (filterNames().contains(QStringLiteral("vidstabdetect")))
        filters.push_back(stabilisation());
    filters.push_back(autoCrop());
    filters.push_back(dualPassLoudnorm());
    filters.push_back(filterRecord(QStringLiteral("EBU R128"), [](FilterObject& f) { f.EBUR128 = 0; }));
    const BatchItemPtr item = addFilterItem(clip, path(QStringLiteral("out")), 4.0, filters);
    item->general()->EncodeOption_XPassEncoding = 1;
    item->video()->CRF = -1;
    item->video()->QVideo = -1;
    item->video()->bitratePreset = 4;
    // The host keeps the job's log (the lines it ran) at its end.
    FakeEngineHost host;
    setEngineHost(&host);
    const struct HostReset {
        ~HostReset() { setEngineHost(nullptr); }
    } hostReset;
    ASSERT_TRUE(startAndRun(item));
    const QString log = host.terminalTexts[item.get()];
    EXPECT_TRUE(log.contains(QLatin1String(" -pass 1 "))) << log.left(3000).toStdString();
    EXPECT_FALSE(log.contains(QLatin1String("***"))) << log.left(3000).toStdString();
    // Both passes cropped to the measured size (the second pass reads the
    // first one's statistics of the same frames).
    const auto crop = QRegularExpression(QStringLiteral("crop=(\\d+):(\\d+):\\d+:\\d+")).match(log);
    ASSERT_TRUE(crop.hasMatch()) << log.left(3000).toStdString();
    EXPECT_EQ(log.count(crop.captured(0)), 2) << log.left(3000).toStdString();
    const QString written = item->outputFile->path();
    EXPECT_LT(crop.captured(2).toInt(), 120);
    EXPECT_EQ(videoStreamOf(written).value(QStringLiteral("height")).toInt(), crop.captured(2).toInt());
    EXPECT_NEAR(integratedLoudness(written), -14.0, 0.5);
}

// The burned timecode starts where the seek lands, drop-frame counting
// included; no seek leaves the start as typed.
TEST(SourceTime, TimecodesMoveOnByTheSeek)
{
    struct Case {
        const char* start;
        double rate;
        double seconds;
        const char* shifted;
    } cases[] = {
        {"00:00:00:00", 25, 1.0, "00:00:01:00"},          {"09:57:00:00", 25, 0, "09:57:00:00"},
        {"23:59:59:24", 25, 0.04, "00:00:00:00"},         {"00:00:10:12", 24, 2.5, "00:00:13:00"},
        {"00:00:59;29", 29.97, 1 / 29.97, "00:01:00;02"}, {"00:09:59;29", 29.97, 1 / 29.97, "00:10:00;00"},
        {"00:00:59:29", 30, 1 / 30.0, "00:01:00:00"},     {"not a timecode", 25, 1.0, "not a timecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(shiftedTimecode(QLatin1String(c.start), c.rate, c.seconds), QLatin1String(c.shifted));
    }
}

} // namespace
} // namespace kestrova::test
