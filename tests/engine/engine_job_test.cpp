// Jobs driven by scripted processes: what is started, how the output is
// read, and how each ending treats the item, the windows and the files.

#include "engine_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/output_reservations.h"
#include "engine/batch_scheduler.h"
#include "engine/engine_text.h"
#include "engine/fake_scheduler_host.h"
#include "engine/progress_parse.h"
#include "engine/work_files.h"
#include "platform/command_text.h"
#include "platform/fake_process_runner.h"
#include "platform/null_device.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/filter_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace kestrova;
using namespace kestrova::test;
using platform::FakeRunnerFactory;
using platform::FakeScript;

namespace {

// Builds one status line as ffmpeg prints it, ended by a carriage return as the next status
// overwrites it. The frame count is seconds times 25, so progress(8, 2048) reads frame 200, size
// 2048kB and time 00:00:08.00. The seconds go into the last field unchanged, so they have to stay
// between 0 and 59.
QByteArray progress(int seconds, int kb = 512, int q = 28)
{
    return QStringLiteral(
               "frame=  %1 fps= 25 q=%2.0 size=    %3kB time=00:00:%4.00 bitrate= 419.4kbits/s speed=2x    \r")
        .arg(seconds * 25)
        .arg(q)
        .arg(kb)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

// A process the test drives by hand: each step() on its runner delivers the next chunk, and
// finish() ends it with the exit code. Without finish(), finishOnQuit or a kill, the job keeps
// waiting, so a test using this has to bring about the ending itself.
FakeScript manual(QList<QByteArray> chunks = {}, int exitCode = 0)
{
    FakeScript script;
    script.playback = FakeScript::Playback::Manual;
    script.chunks = std::move(chunks);
    script.exitCode = exitCode;
    return script;
}

// Keeps the script's default playback, which delivers the chunks and ends the process without
// step() or finish(). It suits tests that look just at the result, since the run may be over
// before the test can act on it.
FakeScript immediate(QList<QByteArray> chunks = {}, int exitCode = 0)
{
    FakeScript script;
    script.chunks = std::move(chunks);
    script.exitCode = exitCode;
    return script;
}

// Sets nothing but the type. Tests that need a mode write it into the object after adding it to
// the item's filter list.
std::shared_ptr<FilterObject> filter(const char* type)
{
    auto f = std::make_shared<FilterObject>();
    f->filterType = QString::fromLatin1(type);
    return f;
}

// Leaves a file of one byte, replacing what was there. The ASSERT returns from this helper alone:
// on a failure to open, the test is marked as failed but its body goes on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Gives the tests below an ffmpeg executable on top of the shared engine fixture, so that jobs get
// as far as starting a process. The one test about a missing executable takes it away again.
class EngineJob : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The folder name contains a space on purpose: the terminal header has to put the program
        // in quotes, while the started process gets the path without them.
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(QStringLiteral("/opt/ffmpeg build/ffmpeg"));
    }
};

} // namespace

// Follows one plain encode from schedule() to its ending. makeJobItem() gives the item a length of
// 10 seconds unless told otherwise, which is what the percentages here and in later tests count
// against.
TEST_F(EngineJob, OnePassRunsTheLineAndEndsOnATick)
{
    FakeRunnerFactory factory(manual({progress(2), progress(5, 1024), progress(8, 2048)}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("a b.mp4"));
    // The paths hold spaces inside quotes. In the arguments of the started process each has to
    // arrive as a single entry with its quotes removed.
    const QString line = QStringLiteral("-i \"/in/a b.mp4\" -c:v libx264 -f mp4 -y \"") + out + QStringLiteral("\"");
    auto item = makeJobItem(line);
    item->plan.needsFontconfigPath = true;
    item->outputFile = makeFile(out);
    BatchItems.append(item);
    auto engine = schedule(item);
    // Checked straight after schedule(), before the event loop runs: the item is marked as
    // converting, and its terminal title and row are set, ahead of the process itself.
    EXPECT_TRUE(item->IsConverting);
    EXPECT_FALSE(item->IsConverted);
    EXPECT_EQ(host.terminalTitles[item.get()], QStringLiteral("a b.mp4"));
    EXPECT_EQ(host.terminalRows[item.get()], 0);

    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    const auto& start = factory.log(0)->starts.at(0);
    EXPECT_EQ(start.program, QStringLiteral("/opt/ffmpeg build/ffmpeg"));
    // ffmpeg reports its status often enough to place an error, and closes
    // with its counts of what it encoded.
    EXPECT_EQ(start.arguments,
              (QStringList{"-v", "level+verbose", "-stats_period", "0.1", "-i", "/in/a b.mp4", "-c:v", "libx264", "-f",
                           "mp4", "-y", out}));
    // Both variables are present because the plan asked for the fontconfig path. They travel in
    // the environment of the process, which is why the header can leave them out.
    EXPECT_EQ(start.environment.value(QStringLiteral("FONTCONFIG_FILE")), engine::fontconfigFilePath());
    EXPECT_EQ(start.environment.value(QStringLiteral("FONTCONFIG_PATH")), engine::fontconfigFolder());
    EXPECT_EQ(item->status, StatusEncoding);
    EXPECT_EQ(item->status, StatusEncoding) << "the scheduler's start, whose host updates the counts";
    EXPECT_EQ(host.fileCountUpdates, 0);
    EXPECT_EQ(item->StatusText, QStringLiteral("Processing to MP4 Container [.mp4]"));
    // The header never shows the fontconfig settings.
    EXPECT_EQ(item->EncodeTerminalOutput,
              QStringLiteral("\"/opt/ffmpeg build/ffmpeg\" ") + engine::closingCountsOption() + " "
                  + engine::frequentStatusOption() + " " + line + "\n\n");

    auto* runner = factory.runner(0);
    double last = item->Encoding_Progress;
    // The three chunks stand for 2, 5 and 8 of 10 seconds, so the progress goes through 20, 50 and
    // 80 percent. Each step has to raise it strictly, without waiting for a timer.
    while (runner->step()) {
        EXPECT_GT(item->Encoding_Progress, last);
        last = item->Encoding_Progress;
    }
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 80.0);
    // ffmpeg's kB counts 1000 bytes, the display divides by 1024: 2048 kB are 2048000 bytes, or
    // 1.95 MB. The figure in brackets is the expected final size, 1.95 divided by the 80 percent
    // done, about 2.44 MB.
    EXPECT_EQ(item->EncodedFileSize, QStringLiteral("1.95 MB (2.44 MB)"));
    touch(out); // what the run wrote: the ending finds it whole
    runner->finish();

    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_TRUE(item->IsConverted);
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0);
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    // After a success the item gives up its log, while the terminal keeps the text it was shown.
    // After an error the log stays with the item, as ErrorEndingShowsBothHintsThenTheLog checks.
    EXPECT_TRUE(item->EncodeTerminalOutput.isEmpty());
    EXPECT_TRUE(host.terminalTexts[item.get()].startsWith(
        QStringLiteral("\"/opt/ffmpeg build/ffmpeg\" ") + engine::closingCountsOption() + " "
        + engine::frequentStatusOption() + " " + line + "\n\nframe="));
    EXPECT_TRUE(host.errorLogs.empty());
    EXPECT_EQ(host.fileCountUpdates, 1);
    EXPECT_EQ(host.pagesAfterJob, 1);
    EXPECT_TRUE(engine->hasEnded());
    // The worker is gone once the job has ended, so whatever a test wants from it has to be read
    // earlier, as the analysis test does through the ended signal.
    EXPECT_EQ(engine->worker(), nullptr);
}

// The ending follows the process's own signals: with only posted events
// delivered (no timer can fire), every kind of ending is reached, and the
// scheduler's next pass comes right after the ending's own steps.
TEST_F(EngineJob, EndingsFollowTheProcessWithoutATimerTick)
{
    // Makes the notification part of the success ending, so that this ending has a step of its own
    // to compare with the scheduler's pass.
    prefs().PrefShowNotification = true;
    // lastAction names the recorded event which has to come before the closing pass; each ending
    // is recognised by a different one.
    const struct {
        const char* what;
        FakeScript script;
        bool stop;
        bool converted;
        const char* lastAction;
    } cases[] = {
        {"success", immediate({progress(10)}), false, true, "notification"},
        {"error", immediate({"Conversion failed!\n"}, 1), false, false, "errorLog"},
        {"stop",
         [] {
             // With finishOnQuit the process ends on receiving "q". Without it the stop would have
             // to wait for the kill after the grace period, which needs a timer and so could not
             // happen in this test.
             FakeScript s = manual({progress(1)});
             s.finishOnQuit = true;
             return s;
         }(),
         true, false, "repaintBatchRows"},
    };
    FakeSchedulerHost passes;
    // Passes are written into the same event list as the ending's steps, so their order can be
    // compared. The lambda goes through this, so it still reaches the list after host is assigned
    // anew in the next round.
    passes.onPass = [this](bool) { host.events.push_back("batchPass"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host = RecordingHost();
        FakeRunnerFactory factory(c.script);
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
        item->outputFile = makeFile(QStringLiteral("/out/out.mp4"));
        BatchItems.append(item);
        auto engine = schedule(item);
        // The scheduler runs, so the ending's report brings a pass.
        batchScheduler().runPass();
        // Put in place after the first runPass(), so that pass is not recorded and the count of
        // two below belongs to the ending alone.
        setSchedulerHost(&passes);
        // Posted events only (no timer fires), for as long as the check of
        // the output takes on its worker thread.
        auto postedOnly = [&](const std::function<bool()>& done) {
            QElapsedTimer waited;
            waited.start();
            const auto spinFor = [&](qint64 limitMs) {
                while (!done() && waited.elapsed() < limitMs)
                    QCoreApplication::sendPostedEvents();
            };
            // The machine is read only when the quiet time is outlasted.
            spinFor(30000);
            // The elapsed timer is not restarted, so the second limit is measured from the same
            // start as the first and adds only the difference between the two.
            if (!done())
                spinFor(kestrova::test::patientMs(30000));
            return done();
        };
        if (c.stop) {
            // The stop is asked for once the process exists, so that "q" has a running process to
            // reach and the case does not turn into a job stopped before its start.
            ASSERT_TRUE(postedOnly([&] { return factory.createdCount() == 1; }));
            engine->requestStop();
        }
        // A pass when the run has ended (its place is free), and one after
        // the ending's own steps.
        ASSERT_TRUE(postedOnly([&] { return ended(item) && host.events.back() == "batchPass"; }));
        EXPECT_EQ(engine->counter(), 0) << "no timer has fired";
        EXPECT_EQ(item->IsConverted, c.converted);
        EXPECT_EQ(batchScheduler().runningJobs(), 0);
        EXPECT_EQ(host.count("batchPass"), 2);
        const auto action = std::find(host.events.begin(), host.events.end(), c.lastAction);
        // The last event is the closing pass, so the action has to stand before end() - 1. An
        // action that was not recorded makes find() return end(), which fails the same comparison.
        EXPECT_LT(action, host.events.end() - 1) << "the pass comes after the ending's own steps";
        // The next round calls schedule() and its own first pass without the recording host, so
        // its count starts from nothing again.
        setSchedulerHost(nullptr);
        batchScheduler().reset();
        BatchItems.clear();
    }
}

// Three ways to fail without an error text the engine recognises: a non-zero exit code, a process
// that does not start, and a crash. Each has to give its own message, in the error log as well as
// in the item's log.
TEST_F(EngineJob, FailuresWithoutAKnownErrorTextAreErrors)
{
    const struct {
        FakeScript script;
        const char* logged;
    } cases[] = {
        {immediate({"Invalid duration for option t: xyz\n"}, 1), "ffmpeg ended with exit code 1."},
        {[] {
             FakeScript s;
             s.failToStart = true;
             s.startFailureMessage = QStringLiteral("execve failed");
             return s;
         }(),
         "ffmpeg could not be started: execve failed"},
        {[] {
             FakeScript s = immediate({"frame=1\n"});
             // The exit code is set too, to show which one decides: the message speaks of an
             // abnormal end and not of exit code 11.
             s.crashed = true;
             s.exitCode = 11;
             return s;
         }(),
         "ffmpeg ended abnormally."},
    };
    for (const auto& c : cases) {
        FakeRunnerFactory factory(c.script);
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
        BatchItems.append(item);
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return ended(item); })) << c.logged;
        EXPECT_FALSE(item->IsConverted) << c.logged;
        EXPECT_EQ(item->status, StatusIdle);
        // Exactly one log for each failure. The list is emptied at the end of the round because
        // the same host serves all three cases.
        ASSERT_EQ(host.errorLogs.size(), 1u) << c.logged;
        EXPECT_TRUE(host.errorLogs[0].contains(QString::fromLatin1(c.logged))) << host.errorLogs[0].toStdString();
        EXPECT_TRUE(item->EncodeTerminalOutput.contains(QString::fromLatin1(c.logged)));
        host.errorLogs.clear();
        BatchItems.clear();
    }
}

TEST_F(EngineJob, NoExecutableIsAnError)
{
    // With no executable the job still has to reach its normal error ending. No runner is created,
    // so the ending cannot depend on a signal from a process.
    ffmpegCapabilities().CurrentFFmpegExecutable = nullptr;
    FakeRunnerFactory factory;
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_EQ(factory.createdCount(), 0);
    ASSERT_EQ(host.errorLogs.size(), 1u);
    EXPECT_TRUE(host.errorLogs[0].contains(QStringLiteral("No ffmpeg executable is set up.")));
}

TEST_F(EngineJob, ErrorEndingShowsBothHintsThenTheLog)
{
    // The two output lines contain one known error text each, and both hints are expected from a
    // single run, in the order checked below.
    FakeRunnerFactory factory(immediate({"[mp4 @ 0x1] Too many packets buffered for output stream 0:1.\n",
                                         "[srt @ 0x2] srt: Invalid data found when processing input\n"},
                                        1));
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
    BatchItems.append(item);
    batchListView().SelectedBatchIndex = 0;
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    ASSERT_EQ(host.hints.size(), 2u);
    EXPECT_TRUE(host.hints[0].startsWith(QStringLiteral("'Too many packets buffered for output' error detected!\n\n")));
    EXPECT_TRUE(host.hints[0].endsWith(QStringLiteral("may resolve the issue.")));
    EXPECT_TRUE(host.hints[1].startsWith(QStringLiteral("'FFmpeg found invalid data in SRT file.\n\n")));
    EXPECT_TRUE(host.hints[1].endsWith(QStringLiteral("00:00:14,000 --> 00:00:16,000\nThe first Subtitle.")));
    // Other events may lie between these, so the list is reduced to hints and error logs before
    // the order is compared. A hint after the log, or a missing one, changes the list.
    std::vector<std::string> shown;
    for (const auto& e : host.events)
        if (e == "hint" || e == "errorLog")
            shown.push_back(e);
    EXPECT_EQ(shown, (std::vector<std::string>{"hint", "hint", "errorLog"}));
    // The terminal, the item and the error log all hold the same text at the end, so a message
    // added by the ending must reach all three.
    EXPECT_EQ(host.terminalTexts[item.get()], host.errorLogs[0]);
    // After an error the log stays with the item.
    EXPECT_EQ(item->EncodeTerminalOutput, host.errorLogs[0]);
    EXPECT_EQ(host.pagesAfterJob, 1);
}

// A stop and an error each have a preference for deleting the output. In three of the four cases
// the two preferences differ, so an ending that read the other one's preference would give the
// wrong result.
TEST_F(EngineJob, OutputDeletionFollowsTheEndingsOwnPreference)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read the third row as: the user stops, deletion after a stop is off, deletion after an error
    // is on, so the files stay. The second row is the mirror of it for an error.
    const struct {
        bool stop;
        bool deleteAfterStop;
        bool deleteAfterError;
        bool deleted;
    } cases[] = {
        {false, true, true, true},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        prefs().PrefDeleteTargetFile = c.deleteAfterStop;
        prefs().PrefDeleteTargetFileafterError = c.deleteAfterError;
        const QString out = dir.filePath(QStringLiteral("out%1.mp4").arg(n));
        // The files of a channel split, made empty by ffmpeg before it gave up.
        const QStringList channels{dir.filePath(QStringLiteral("out%1_left.wav").arg(n)),
                                   dir.filePath(QStringLiteral("out%1_right.wav").arg(n))};
        ++n;
        // The output the build reserved for the run, which has written
        // into it (a file there before the run would be an earlier file
        // the run writes over, kept aside and put back).
        touch(out);
        noteOutputReservation(out);
        for (const QString& channel : channels) {
            // Opening for writing creates the file with no content, and the destructor closes it
            // at the end of the round of this loop, before the job starts.
            QFile empty(channel);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        FakeScript script = c.stop ? manual({"frame=1\n"}) : immediate({"Conversion failed!\n"}, 1);
        // This matters for the stop cases, where it lets "q" end the process. The error cases end
        // without being asked.
        script.finishOnQuit = true;
        FakeRunnerFactory factory(script);
        // The channel files are named nowhere but in this command line; outputFile holds the main
        // output alone. The paths are quoted so that a temporary folder with spaces still gives
        // one argument for each.
        auto item = makeJobItem(QStringLiteral("-i in.mp4 -y ") + platform::quoteArg(out) + QStringLiteral(" -vn -y ")
                                + platform::quoteArg(channels[0]) + QStringLiteral(" -vn -y ")
                                + platform::quoteArg(channels[1]));
        item->outputFile = makeFile(out);
        item->sourcePath = makeFile(dir.filePath(QStringLiteral("in.mp4")));
        auto engine = schedule(item);
        if (c.stop) {
            ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
            engine->requestStop();
        }
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
        // Compares the absence of the file with the expected deletion, so both directions are
        // checked: removed when it should be, and kept when it should not. The channel files have
        // to share the fate of the main output.
        EXPECT_EQ(!QFileInfo::exists(out), c.deleted) << n;
        for (const QString& channel : channels)
            EXPECT_EQ(!QFileInfo::exists(channel), c.deleted) << n;
        // A stop by the user is not an error and writes no error log; the failed run writes one.
        EXPECT_EQ(host.errorLogs.size(), c.stop ? 0u : 1u) << n;
        host.errorLogs.clear();
    }
}

// Source and output are the same path here. The failed run has to leave the file in place, since
// removing it as an unfinished output would destroy the user's source.
TEST_F(EngineJob, ASourceIsNeverDeletedAsTheOutput)
{
    QTemporaryDir dir;
    const QString same = dir.filePath(QStringLiteral("a.mp4"));
    touch(same);
    FakeRunnerFactory factory(immediate({"Output #0 same as Input #0 - exiting\n"}, 1));
    auto item = makeJobItem(QStringLiteral("-i a.mp4 a.mp4"));
    item->sourcePath = makeFile(same);
    item->outputFile = makeFile(same);
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(QFileInfo::exists(same));
}

TEST_F(EngineJob, AStopDuringAnAnalysisPassIsNotLost)
{
    // The black-frame measurement runs; the user stops the item meanwhile.
    FakeScript pass = manual({"frame=1\n"});
    pass.finishOnQuit = true;
    FakeRunnerFactory factory(pass);
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
    item->sourcePath = makeFile(QStringLiteral("/in/in.mp4"));
    item->EncodeFilterObjects.push_back(filter("Blackframe Detection"));
    // This filter mode makes the job run a measurement before the encode, so the first process
    // created is the analysis pass and not the encode.
    item->EncodeFilterObjects[0]->blackdetectMode = 1;
    host.watchEnabled = true;
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    EXPECT_EQ(item->StatusText, QStringLiteral("Detecting blackframes.."));
    // The stop arrives as a plain write to the status, not through requestStop(), so the engine
    // has to notice it by looking at the item and then pass "q" on to the running pass.
    item->status = StatusStopRequested; // what the batch list's Stop writes

    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_TRUE(factory.log(0)->stdinData().contains('q'));
    EXPECT_EQ(factory.createdCount(), 1); // the encode never started
    EXPECT_EQ(item->status, StatusIdle);
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(host.errorLogs.empty());
    // A cancelled job is entered in the watch log too, with the source path in the platform's
    // separators. The outer file name is not looked up, so the file need not exist.
    EXPECT_TRUE(host.watchLog.contains(QStringLiteral("  -  ") + QDir::toNativeSeparators("/in/in.mp4") + "\n"
                                       + "Encoding cancelled by user.\n\n"));
}

// Covers a process that does not react to being asked to quit: "q" goes out at once, is repeated
// on the ticks, and the kill follows when the grace period is over.
TEST_F(EngineJob, AStoppedEncodeIsKilledAfterTheGracePeriod)
{
    FakeRunnerFactory factory(manual({progress(1)}, 0)); // ignores "q"
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
    auto engine = schedule(item);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    // Shortened so that the test does not wait for the normal period. It has to be set while the
    // worker exists and before the stop is requested.
    engine->worker()->setStopGracePeriod(50);
    factory.runner(0)->step();
    engine->requestStop();
    // Checked without running the event loop in between: requestStop() itself sends the first "q"
    // and changes the status. More of them come with the ticks, which is why the later check
    // counts at least two.
    EXPECT_EQ(factory.log(0)->stdinData(), QByteArray("q"));
    EXPECT_EQ(item->status, StatusStopRequested);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_GE(factory.log(0)->killCalls, 1);
    EXPECT_GE(factory.log(0)->stdinData().count('q'), 2); // repeated on the ticks until it ends
    EXPECT_TRUE(host.errorLogs.empty());
    EXPECT_FALSE(item->IsConverted);
}

// A plain encode's job timer rests while its ticks have nothing to do (no
// terminal shown, no stop asked for): a running job does not wake the
// program twice a second for nothing. A terminal opened on the item gets
// the log at once and the ticks back; a stop written into the item's
// status is still seen (on the clock's next second) and ends the job.
TEST_F(EngineJob, TheJobTimerRestsUntilATerminalOrAStopNeedsItsTicks)
{
    // Both starting conditions end in the same sequence: terminal open, terminal closed, then a
    // stop written while the timer rests.
    for (const bool terminalAtStart : {false, true}) {
        SCOPED_TRACE(terminalAtStart ? "terminal shown from the start" : "no terminal");
        host = RecordingHost();
        host.terminalVisible = terminalAtStart;
        FakeScript script = manual({progress(1), progress(2)});
        script.finishOnQuit = true;
        FakeRunnerFactory factory(script);
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
        auto engine = schedule(item);
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
        factory.runner(0)->step();
        // Past the first tick: the terminal shown gets the log, the timer of
        // a job without one rests.
        ASSERT_TRUE(runUntil(
            [&] { return terminalAtStart ? host.terminalTexts.count(item.get()) == 1 : !engine->jobTimerActive(); }));
        // The wait above ended on a different condition for each case, so both facts are checked
        // again here: with a terminal the timer runs and the log has been sent, without one
        // neither is so.
        EXPECT_EQ(engine->jobTimerActive(), terminalAtStart);
        EXPECT_EQ(host.terminalTexts.count(item.get()), terminalAtStart ? 1u : 0u);

        // The host has to report the terminal as visible before the engine is told. A tick that
        // finds no visible terminal lets the timer rest again, as the later part of this test
        // shows.
        host.terminalVisible = true;
        engine->terminalShown();
        EXPECT_TRUE(engine->jobTimerActive());
        // No event loop runs between terminalShown() and this check, so the text has to be sent by
        // the call itself and not by the next tick.
        EXPECT_EQ(host.terminalTexts[item.get()], item->EncodeTerminalOutput);
        // The new chunk makes the item's log longer than the text the terminal holds, so the two
        // become equal again only through a refresh.
        factory.runner(0)->step();
        ASSERT_TRUE(runUntil([&] { return host.terminalTexts[item.get()] == item->EncodeTerminalOutput; }, 2000))
            << "the ticks refresh the terminal";

        host.terminalVisible = false;
        // The timer has to be at rest before the status is written. Otherwise one of its ticks
        // could see the stop and the check of the clock would prove nothing.
        ASSERT_TRUE(runUntil([&] { return !engine->jobTimerActive(); }, 2000));
        item->status = StatusStopRequested; // as the action pane's Stop All writes it
        ASSERT_TRUE(runUntil([&] { return ended(item); }, 3000));
        EXPECT_TRUE(factory.log(0)->stdinData().contains('q'));
        EXPECT_FALSE(item->IsConverted);
        EXPECT_TRUE(host.errorLogs.empty());
    }
}

TEST_F(EngineJob, OutputDuringAStopIsHeldBackAndLoggedAtTheEnd)
{
    // No finishOnQuit here, so the process goes on writing after "q" and the test can deliver two
    // more chunks between the stop and the ending.
    FakeScript script = manual({progress(1), progress(2), "[q] command received. Exiting.\n"});
    FakeRunnerFactory factory(script);
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"));
    auto engine = schedule(item);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    auto* runner = factory.runner(0);
    runner->step();
    const double before = item->Encoding_Progress;
    const QString logBefore = item->EncodeTerminalOutput;
    engine->requestStop();
    runner->step();
    runner->step();
    // Both chunks have been delivered by now, yet neither the progress nor the log has moved.
    EXPECT_EQ(item->Encoding_Progress, before);
    EXPECT_EQ(item->EncodeTerminalOutput, logBefore);
    runner->finish();
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    // The text held back is added when the process ends, so nothing ffmpeg said during the stop is
    // missing from the log.
    EXPECT_TRUE(item->EncodeTerminalOutput.endsWith(QStringLiteral("[q] command received. Exiting.\n")));
    EXPECT_TRUE(host.errorLogs.empty());
}

// The lines in passLines run first and the item's own line runs as the final pass, so one entry in
// passLines makes a two-pass encode and two entries make a three-pass one.
TEST_F(EngineJob, TwoPassLabelsAndAFailedFirstPassStopsTheRest)
{
    {
        FakeRunnerFactory factory(manual({progress(4)}));
        auto item = makeJobItem(QStringLiteral("-i in.mp4 -pass 2 out.mp4"));
        // The pass line names the null device in the Windows spelling. The check on the last
        // argument shows that it is replaced by the name the running platform uses.
        item->plan.passLines = {QStringLiteral("-i in.mp4 -pass 1 -an -f rawvideo -y NUL")};
        schedule(item);
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
        EXPECT_EQ(item->StatusText, QStringLiteral("Encoding Pass one.."));
        EXPECT_EQ(factory.log(0)->starts.at(0).arguments.last(), platform::nullDevice());
        factory.runner(0)->step();
        // 4 of 10 seconds. Each pass counts from zero to its own end, so the second pass sets the
        // progress back to 0 when it starts.
        EXPECT_DOUBLE_EQ(item->Encoding_Progress, 40.0);
        factory.runner(0)->finish();
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 2; }));
        EXPECT_EQ(item->StatusText, QStringLiteral("Encoding Pass two.."));
        EXPECT_EQ(item->Encoding_Progress, 0.0);
        EXPECT_EQ(factory.log(1)->starts.at(0).arguments.mid(0, 6),
                  (QStringList{"-v", "level+verbose", "-stats_period", "0.1", "-i", "in.mp4"}));
        // Four added arguments and "-i in.mp4" fill places 0 to 5, so "-pass" is at 6 and its
        // number at 7.
        EXPECT_EQ(factory.log(1)->starts.at(0).arguments.at(7), QStringLiteral("2"));
        factory.runner(1)->finish();
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
        EXPECT_TRUE(item->IsConverted);
    }
    // Three passes: a failed first pass runs neither the middle nor the final pass.
    FakeRunnerFactory factory(immediate({"Error while opening encoder for output stream #0:0\n"}, 1));
    auto item = makeJobItem(QStringLiteral("-i in.mp4 -pass 2 out.mp4"));
    // One script serves for as many runs as there are, so a pass started by mistake after the
    // failure would show up in the count of created processes.
    item->plan.passLines = {QStringLiteral("-i in.mp4 -pass 1 -f rawvideo -y nul"),
                            QStringLiteral("-i in.mp4 -pass 3 -f rawvideo -y nul")};
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_EQ(factory.createdCount(), 1);
    EXPECT_FALSE(item->IsConverted);
    EXPECT_EQ(host.errorLogs.size(), 1u);
}

TEST_F(EngineJob, ThreePassRunsThePassLinesInOrder)
{
    FakeRunnerFactory factory(immediate({progress(5)}));
    auto item = makeJobItem(QStringLiteral("-pass 2"));
    // The lines contain nothing but the pass number, so the number identifies each run. It is
    // argument 1 in the first two runs and argument 5 in the final one, after the four added
    // arguments. The expected order is 1, 3, 2.
    item->plan.passLines = {QStringLiteral("-pass 1"), QStringLiteral("-pass 3")};
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    ASSERT_EQ(factory.createdCount(), 3);
    // The final pass runs with the verbose close and the frequent status in front.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(factory.log(i)->starts.at(0).arguments.at(i == 2 ? 5 : 1), QString::number(QList<int>{1, 3, 2}[i]));
    EXPECT_TRUE(item->IsConverted);
}

// Two jobs run while the rows around them are removed, inserted and moved. Their output and
// endings have to reach the items they began with, not whatever stands at their old rows.
TEST_F(EngineJob, JobsFollowTheirItemsWhenRowsMove)
{
    FakeRunnerFactory factory(manual());
    // Queued scripts are handed out before the factory's own one, in the order of the runs. The
    // wait for the first process before schedule(b) makes sure that a gets this script and b the
    // next.
    factory.enqueueScript(manual({progress(3)}));
    // The exit code 1 lets b fail while a succeeds, so a mix-up of the two would show in the
    // results as well as in the progress.
    factory.enqueueScript(manual({progress(6)}, 1));
    auto idle = makeJobItem(QString());
    idle->status = StatusIdle;
    auto a = makeJobItem(QStringLiteral("-i a.mp4 a-out.mp4"));
    auto b = makeJobItem(QStringLiteral("-i b.mp4 b-out.mp4"));
    BatchItems.append(idle);
    BatchItems.append(a);
    BatchItems.append(b);
    schedule(a);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    schedule(b);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 2; }));
    EXPECT_EQ(host.terminalRows[a.get()], 1);
    EXPECT_EQ(host.terminalRows[b.get()], 2);
    EXPECT_EQ(a->Engine->batchNumber(), 1);

    // The idle row above both goes; a new one comes in at the top; b moves up.
    BatchItems.removeAt(0);
    BatchItems.insert(0, makeJobItem(QString()));
    // The list goes from idle, a, b to a, b, then to new, a, b, and the move makes it b, new, a.
    // So a is now at row 2, although it started at row 1.
    BatchItems.move(2, 0);
    EXPECT_EQ(a->Engine->batchNumber(), 2);

    // Stepped in the opposite order of their start, to show that the progress depends on the
    // runner and not on which job spoke first.
    factory.runner(1)->step();
    factory.runner(0)->step();
    EXPECT_DOUBLE_EQ(a->Encoding_Progress, 30.0);
    EXPECT_DOUBLE_EQ(b->Encoding_Progress, 60.0);
    factory.runner(1)->finish();
    factory.runner(0)->finish();
    ASSERT_TRUE(runUntil([&] { return ended(a) && ended(b); }));
    EXPECT_TRUE(a->IsConverted);
    EXPECT_FALSE(b->IsConverted);
    ASSERT_EQ(host.errorLogs.size(), 1u);
    EXPECT_TRUE(host.errorLogs[0].contains(QStringLiteral("b-out.mp4")));
    // The row inserted during the run belongs to neither job and has to be untouched by both.
    for (const auto& item : BatchItems)
        if (item != a && item != b) {
            EXPECT_EQ(item->Encoding_Progress, 0.0);
        }
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
}

TEST_F(EngineJob, AJobOfUnknownLengthShowsNoInfiniteProgress)
{
    FakeRunnerFactory factory(immediate({progress(3), progress(6)}));
    // The item has no length, so a percentage worked out as seconds divided by length would be a
    // division by zero.
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"), QString());
    auto engine = schedule(item);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    EXPECT_TRUE(std::isfinite(item->Encoding_Progress));
    EXPECT_TRUE(item->IsConverted);
    // 512 kB of 1000 bytes are 512000 bytes, or 500.00 KB. No expected final size follows in
    // brackets, because that needs a known share of the work done.
    EXPECT_EQ(item->EncodedFileSize, QStringLiteral("500.00 KB"));
}

// The length that progress is measured against depends on the job: the trimmed part for a trimmed
// encode, the whole item otherwise, and the sum of the items for a merge.
TEST_F(EngineJob, ProgressLengthOfTrimmedAndMergeJobs)
{
    const struct {
        bool trimming;
        const char* start;
        const char* length;
        qint64 expected;
    } cases[] = {{true, "00:00:10.00", "00:00:20.00", 20},
                 {true, "00:00:10.00", "00:00:00.00", 50},
                 {true, "00:00:00.00", "00:00:00.00", 60},
                 {false, "00:00:10.00", "00:00:20.00", 60}};
    for (const auto& c : cases) {
        FakeRunnerFactory factory(manual());
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mp4"), QStringLiteral("00:01:00.00"));
        item->EncodeTrimming = c.trimming;
        item->plan.trimmingStart = QString::fromLatin1(c.start);
        item->plan.trimmingLength = QString::fromLatin1(c.length);
        auto engine = schedule(item);
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
        EXPECT_EQ(engine->worker()->progressmax, c.expected) << c.length;
        // An encode leaves the shared progress maximum alone. The merge further down does set it.
        EXPECT_EQ(runningJobState().ProgressMaximum, 0);
        factory.runner(0)->finish();
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
    }

    // A merge over items of 10, 20 and 30 seconds, hosted by the first.
    FakeRunnerFactory factory(manual({progress(30)}));
    for (const char* t : {"00:00:10.00", "00:00:20.00", "00:00:30.00"})
        BatchItems.append(makeJobItem(QStringLiteral("-i x out.mp4"), QString::fromLatin1(t)));
    // The first item's own trimming must not shorten the merge: the total stays 10 + 20 + 30 = 60,
    // not 55.
    BatchItems.at(0)->EncodeTrimming = true;
    BatchItems.at(0)->EncodeTrimmingLength = QStringLiteral("00:00:05.00");
    // Set as a running merge would have it, so that the check at the end can see the ending clear
    // it.
    runningJobState().LeftPaneBusy = true;
    // One other job runs beside the merge.
    batchScheduler().setRunningJobsForTesting(1);
    auto host0 = BatchItems.at(0);
    auto merge = schedule(host0, jobs::Merge{{BatchItems.begin(), BatchItems.end()}});
    EXPECT_EQ(batchScheduler().runningJobs(), 2);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    EXPECT_EQ(merge->worker()->progressmax, 60);
    EXPECT_EQ(runningJobState().ProgressMaximum, 100);
    factory.runner(0)->step();
    ASSERT_TRUE(runUntil([&] { return host.mergeUpdates > 0; }));
    EXPECT_EQ(host.lastMergeMaximum, 100);
    // 30 of 60 seconds make 50, on the scale of 100 that the merge uses in place of seconds.
    EXPECT_DOUBLE_EQ(host.lastMergeValue, 50.0);
    factory.runner(0)->finish();
    ASSERT_TRUE(runUntil([&] { return ended(host0); }));
    EXPECT_EQ(host.mergeResets, 1);
    EXPECT_FALSE(runningJobState().LeftPaneBusy);
    EXPECT_EQ(batchScheduler().runningJobs(), 1) << "the ending lowers the merge's own count only";
}

TEST_F(EngineJob, SuccessActionsInOrder)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.mp4"));
    const QString out = dir.filePath(QStringLiteral("out.mov"));
    touch(in);
    touch(out);
    // Three days back, so that the date kept from the source cannot be mistaken for the time at
    // which the output was written.
    const QDateTime sourceTime = QDateTime::currentDateTime().addDays(-3);
    {
        // setFileTime() works on an open file. The block closes it again before the job starts.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(sourceTime, QFileDevice::FileModificationTime));
    }
    prefs().PrefKeepDate = true;
    prefs().PrefShowNotification = true;
    prefs().PrefSendtoTrash = true;
    prefs().PrefAfterFinished = AfterFinishedShowFile;
    host.watchEnabled = true;
    FakeRunnerFactory factory(immediate({progress(10)}));
    auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mov"));
    item->sourcePath = makeFile(in);
    item->outputFile = makeFile(out);
    BatchItems.append(item);
    schedule(item);
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    // Keeps just the four actions whose order matters here. Revealing the output comes last, after
    // the source has gone to the trash.
    std::vector<std::string> actions;
    for (const auto& e : host.events)
        if (e == "notification" || e == "watchLog" || e == "trash" || e == "reveal")
            actions.push_back(e);
    EXPECT_EQ(actions, (std::vector<std::string>{"notification", "watchLog", "trash", "reveal"}));
    // Compared in whole seconds, since a file system may store modification times less exactly
    // than QDateTime holds them.
    EXPECT_EQ(QFileInfo(out).lastModified().toSecsSinceEpoch(), sourceTime.toSecsSinceEpoch());
    EXPECT_EQ(host.trashed, std::vector<QString>{in});
    EXPECT_EQ(host.revealed, std::vector<QString>{out});
    EXPECT_EQ(host.notified, std::vector<QString>{out});
    const QStringList lines = host.watchLog.split(QLatin1Char('\n'));
    // An entry is two lines followed by a blank one. Splitting at the line breaks gives four
    // parts, the last being what follows the final break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  -  ") + QDir::toNativeSeparators(in)));
    EXPECT_EQ(lines[1], QStringLiteral("Encoded to ") + QDir::toNativeSeparators(out));
    EXPECT_EQ(lines[2], QString());
}

// Switches on the same preferences as the success test, so that the absence of the actions comes
// from the ending and not from a setting that is off.
TEST_F(EngineJob, ErrorsAndStopsRunNoSuccessActions)
{
    prefs().PrefKeepDate = true;
    prefs().PrefShowNotification = true;
    prefs().PrefSendtoTrash = true;
    prefs().PrefAfterFinished = AfterFinishedShowFile;
    for (const bool stop : {false, true}) {
        FakeScript script = stop ? manual({progress(1)}) : immediate({"Conversion failed!\n"}, 1);
        script.finishOnQuit = true;
        FakeRunnerFactory factory(script);
        auto item = makeJobItem(QStringLiteral("-i in.mp4 out.mov"));
        item->sourcePath = makeFile(QStringLiteral("/in/in.mp4"));
        auto engine = schedule(item);
        if (stop) {
            ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
            engine->requestStop();
        }
        ASSERT_TRUE(runUntil([&] { return ended(item); }));
        EXPECT_EQ(host.count("notification") + host.count("trash") + host.count("reveal"), 0) << stop;
    }
}

TEST_F(EngineJob, AfterFinishedRowsActOnceAfterTheLastItem)
{
    // The counts are for a batch of two items. ShowFile acts for each item (2), ShowAll once after
    // the last, and the quit and shutdown rows once, unless the last item fails.
    const struct {
        qint64 row;
        bool lastFails;
        int reveals, quits, powerOffs;
    } cases[] = {
        {AfterFinishedDoNothing, false, 0, 0, 0},   {AfterFinishedShowFile, false, 2, 0, 0},
        {AfterFinishedShowAll, false, 1, 0, 0},     {AfterFinishedQuit, false, 0, 1, 0},
        {AfterFinishedShutdown, false, 0, 0, 1},    {AfterFinishedShutdownOnce, false, 0, 0, 1},
        {AfterFinishedQuit, true, 0, 0, 0},         {AfterFinishedShutdown, true, 0, 0, 0},
        {AfterFinishedShutdownOnce, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A new host for each row, so that the counts below start at zero and the previous row's
        // events do not take part.
        host = RecordingHost();
        BatchItems.clear();
        prefs().PrefAfterFinished = c.row;
        FakeRunnerFactory factory(manual());
        factory.enqueueScript(manual({progress(10)}));
        factory.enqueueScript(manual({progress(10)}, c.lastFails ? 1 : 0));
        auto first = makeJobItem(QStringLiteral("-i a out-a.mp4"));
        auto last = makeJobItem(QStringLiteral("-i b out-b.mp4"));
        first->outputFile = makeFile(QStringLiteral("/out/out-a.mp4"));
        last->outputFile = makeFile(QStringLiteral("/out/out-b.mp4"));
        BatchItems.append(first);
        BatchItems.append(last);
        // A job's first run comes once its look at its files has answered:
        // the first's run is made before the last's job begins, so that
        // each takes its own script.
        schedule(first);
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
        schedule(last);
        ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 2; }));
        // The first item ends while the second is still running, which is the moment a quit or
        // shutdown taken too early would show.
        factory.runner(0)->finish();
        ASSERT_TRUE(runUntil([&] { return ended(first); }));
        // Nothing that waits for the end of the batch has happened yet.
        EXPECT_EQ(host.quits + host.powerOffs, 0) << c.row;
        factory.runner(1)->finish();
        ASSERT_TRUE(runUntil([&] { return ended(last); }));
        EXPECT_EQ(int(host.revealed.size()), c.reveals) << c.row << c.lastFails;
        EXPECT_EQ(host.quits, c.quits) << c.row << c.lastFails;
        EXPECT_EQ(host.powerOffs, c.powerOffs) << c.row << c.lastFails;
        if (c.row == AfterFinishedShowAll) {
            // The one reveal for the whole batch uses the output of the item that ended last.
            EXPECT_EQ(host.revealed.at(0), QStringLiteral("/out/out-b.mp4"));
        }
        // The one-time shutdown resets itself to doing nothing once it has been carried out. When
        // the last item fails there is no shutdown, and the choice stays for later.
        EXPECT_EQ(prefs().PrefAfterFinished,
                  c.row == AfterFinishedShutdownOnce && !c.lastFails ? AfterFinishedDoNothing : c.row);
        if (c.powerOffs) {
            // The settings are written first, for the one-time row with the choice already reset.
            ASSERT_EQ(host.afterFinishedWhenSaved.size(), 1u);
            EXPECT_EQ(host.afterFinishedWhenSaved[0], c.row == AfterFinishedShutdownOnce ? 0 : c.row);
            const auto save = std::find(host.events.begin(), host.events.end(), "saveSettings");
            const auto off = std::find(host.events.begin(), host.events.end(), "powerOff");
            // A shutdown may end the program, so settings written after it, including the reset of
            // the one-time choice, could be lost.
            EXPECT_LT(save, off);
        } else {
            EXPECT_TRUE(host.afterFinishedWhenSaved.empty());
        }
    }
    // Shutdowns are asked for through the recording host, so nothing must have arrived at the
    // fixture's power object.
    EXPECT_EQ(power.requests, 0);
}

// The second run, which should write the manifest, reports success without producing a file. The
// job has to check for the file itself, fail, and keep the renditions the first run made.
TEST_F(EngineJob, DashKeepsTheRenditionsWhenNoManifestWasWritten)
{
    QTemporaryDir dir;
    const QStringList files{dir.filePath("A.mp4"), dir.filePath("B.mp4"), dir.filePath("C.m4a")};
    for (const QString& f : files)
        touch(f);
    FakeRunnerFactory factory(immediate({progress(10)}));
    // Two scripts for two runs: the encode of the renditions, then the manifest.
    factory.enqueueScript(immediate({progress(10)}));
    factory.enqueueScript(immediate({"frame=1\n"}, 0)); // exits cleanly, writes nothing
    auto item = makeJobItem(QStringLiteral("-i in.mp4 A.mp4 B.mp4 C.m4a"));
    item->sourcePath = makeFile(dir.filePath("in.mp4"));
    item->destinationPath = makeFile(dir.path());
    item->advanced()->EncodeOption_CreateDash = true;
    item->plan.dashOutputFiles = files;
    auto engine = schedule(item);
    // Shortens the wait between the encode and the manifest run. It is set right after schedule(),
    // while the worker exists and before the first run can be over.
    engine->worker()->setDashSettleTime(10);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 2; }));
    EXPECT_EQ(item->StatusText, QStringLiteral("Creating DASH Manifest file.."));
    // The manifest goes to the destination folder and is named after the source, so in.mp4 gives
    // in_manifest.mpd.
    EXPECT_EQ(factory.log(1)->starts.at(0).arguments.last(), dir.filePath("in_manifest.mpd"));
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    for (const QString& f : files)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    // The manifest asked for is missing: the job failed.
    EXPECT_FALSE(item->IsConverted);
    EXPECT_TRUE(item->EncodeTerminalOutput.contains(QStringLiteral("could not be written")));
}

TEST_F(EngineJob, AnalysisPassesInTheirOrder)
{
    // Black frames and the peak normalisation first; then the passes that
    // measure through the line's chains in the order their filters stand
    // there (the loudnorm in front of the EBU R128 gain, the stabilisation
    // in front of the crop), whatever the order of their kinds.
    FakeRunnerFactory factory(immediate());
    // Eight scripts in the order the runs are expected: two searches for black frames, the peak,
    // the loudnorm, the EBU R128 loudness, the stabilisation, the crop and the encode. A pass in
    // the wrong place would read output it cannot use.
    factory.enqueueScript(immediate({"[blackdetect @ 0x1] black_start:0 black_end:2 black_duration:2\n"}));
    factory.enqueueScript(immediate({"[blackdetect @ 0x1] black_start:3 black_end:4.96 black_duration:1.96\n"}));
    factory.enqueueScript(
        immediate({"size=N/A time=00:00:04.00 ", "[Parsed_volumedetect_0 @ 0x1] max_volume: -3.5 dB\n"}));
    factory.enqueueScript(immediate({"Input Integrated:    -27.0 LUFS\nInput True Peak:     -18.1 dBTP\n"
                                     "Input LRA:             0.0 LU\nInput Threshold:     -37.2 LUFS\n"
                                     "Target Offset:        +0.6 LU\n"}));
    factory.enqueueScript(
        immediate({"[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n", "    I:         -30.5 LUFS\n"}));
    factory.enqueueScript(immediate({"frame= 100 time=00:00:04.00 "}));
    factory.enqueueScript(
        immediate({"x1:0 x2:639 y1:60 y2:419 w:640 h:360 x:0 y:60 pts:1 crop=640:360:0:60\nframe=1"}));
    factory.enqueueScript(immediate({progress(4)}));

    // The marks between asterisks stand where measured values belong. Each is filled in once its
    // pass has run, so a later pass already sees the results of the earlier ones. The peak gain's
    // mark lies outside the -af value, yet the gain ends up at the front of that chain.
    auto item = makeJobItem(QStringLiteral(" -i in.mp4 -vf vidstabtransform=input=***vidstabdatafile***,"
                                           "***detectedcropsize*** -af loudnorm=I=-16***LOUDNORM***,***LUFS*** "
                                           "-c:a aac ***detectedaudionormalisation*** out.mp4"),
                            QStringLiteral("00:00:08.00"));
    item->sourcePath = makeFile(QStringLiteral("/in/in.mp4"));
    item->VideoFPS = QStringLiteral("25");
    item->VideoResolution = QStringLiteral("640x480");
    item->VideoSARDAR = QStringLiteral("SAR 1:1 DAR 4:3");
    item->plan.crop.detect = true;
    item->plan.crop.squareType = 1;
    item->plan.crop.modulus = 1;
    item->EncodeAudioNormalisation = true;
    // The peak is to end 1 dB below full scale. The measured maximum of -3.5 dB therefore gives a
    // gain of 3.5 - 1 = 2.5 dB.
    item->EncodeAudioNormalisationTreshold = 1;
    // Both loudness filters are listed twice, with different settings and, for EBU R128, different
    // capitals. Even so, one measuring pass for each of the two kinds is expected.
    for (const char* type : {"Video Stabilization", "Loudness Normalization", "EBU R128", "Blackframe Detection",
                             "Loudness Normalization", "ebu r128"})
        item->EncodeFilterObjects.push_back(filter(type));
    item->EncodeFilterObjects[1]->LoudNormMode = 0;
    item->EncodeFilterObjects[2]->EBUR128 = 3;
    item->EncodeFilterObjects[4]->LoudNormMode = 1;
    item->EncodeFilterObjects[5]->EBUR128 = 0;
    auto engine = schedule(item);
    // The job ends as soon as its body does: the worker is asked at that moment.
    QString vidStabFile;
    FFmpegEngine* worker = engine->worker();
    // The file name is copied when the signal arrives, because the engine no longer has its worker
    // once the job has ended.
    QObject::connect(worker, &FFmpegEngine::ended, [&] { vidStabFile = worker->vidStabDataFile(); });
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
    ASSERT_EQ(factory.createdCount(), 8);
    // Each value of the loudnorm summary moves into its own option: integrated loudness, range,
    // true peak, threshold and offset, without units and with the sign of the offset kept.
    const QString measuredLoudnorm = QStringLiteral(
        "loudnorm=I=-16:measured_I=-27.0:measured_LRA=0.0:measured_TP=-18.1:measured_thresh=-37.2:offset=+0.6");
    // Each measurement runs through the line's chain as it stands in front
    // of its filter: the peak gain, then the measured loudnorm.
    const std::pair<const char*, QString> measured[] = {
        {"-vframes", "1500"},
        {"-ss", "3"},
        {"-af", "volumedetect"},
        {"-af", "volume=2.5dB,loudnorm=I=-16:print_format=summary"},
        {"-af", "volume=2.5dB," + measuredLoudnorm + ",ebur128"},
        {"-vf", QString()},
        {"-vf", QString()},
    };
    // Checks the runs before the encode. For those with an expected value, the argument after the
    // named option is compared; for the two with no value it is enough that the option is there.
    for (int i = 0; i < 7; ++i) {
        const QStringList args = factory.log(i)->starts.at(0).arguments;
        const qsizetype at = args.indexOf(QLatin1String(measured[i].first));
        // Has to stop the test: with -1 for a missing option, at + 1 would read argument 0 and
        // report a misleading difference.
        ASSERT_GE(at, 0) << i;
        if (!measured[i].second.isEmpty()) {
            EXPECT_EQ(args.value(at + 1), measured[i].second) << i;
        }
    }
    EXPECT_TRUE(factory.log(5)->starts.at(0).arguments.join(' ').contains("vidstabdetect"));
    const QStringList crop = factory.log(6)->starts.at(0).arguments;
    EXPECT_TRUE(
        crop.value(crop.indexOf("-vf") + 1).startsWith("vidstabtransform=input=" + vidStabFile + ",cropdetect="))
        << crop.join(' ').toStdString();
    const QStringList encode = factory.log(7)->starts.at(0).arguments;
    // The first search finds black from 0 to 2, so the encode starts at 2. The second search
    // starts at 3 and its times count from there: black from 3 + 3 = 6 to about 8, the end. What
    // remains is 6 - 2 = 4 seconds.
    EXPECT_EQ(encode.mid(0, 8), (QStringList{"-v", "level+verbose", "-stats_period", "0.1", "-t", "4", "-ss", "2"}));
    EXPECT_TRUE(vidStabFile.startsWith(engine::privateWorkFolder() + "/vidstab-"));
    // Places 8 to 10 hold "-i in.mp4 -vf", so this is the video chain. The crop comes from the
    // detected rows 60 to 419, which are 360 lines starting at 60.
    EXPECT_EQ(encode.at(11), "vidstabtransform=input=" + vidStabFile + ",crop=640:360:0:60");
    EXPECT_EQ(encode.at(12), QStringLiteral("-af"));
    // The last gain lifts the measured -30.5 LUFS to the EBU R128 level of -23: 30.5 - 23 = 7.5
    // dB. It stands behind the loudnorm because it was measured after it.
    EXPECT_EQ(encode.at(13), "volume=2.5dB," + measuredLoudnorm + ",volume=7.5dB");
    // Removed by the ending, beside the window.
    EXPECT_TRUE(runUntil([&] { return !QFileInfo::exists(vidStabFile); }));
    EXPECT_TRUE(item->IsConverted);
}

// The kind of job decides how often its timer ticks and whether it has a clock for elapsed and
// remaining time. Both are read right after schedule(), while the job is still at its start.
TEST_F(EngineJob, TimersByJobKindAndTheClock)
{
    const struct {
        const char* kind;
        JobKind job;
        int interval;
        bool clock;
        bool converted;
    } kinds[] = {
        {"encode", jobs::Encode{}, 500, true, true},
        // A preview gives its row back as it was before it.
        {"preview", jobs::Preview{}, 500, false, false},
        {"images to movie", jobs::ImagesToMovie{}, 250, true, false},
        {"dvd", jobs::Disc{}, 500, true, false},
    };
    for (const auto& k : kinds) {
        FakeRunnerFactory factory(immediate({progress(10)}));
        auto item = makeJobItem(QStringLiteral(" -i in.mp4 out.mp4"));
        BatchItems.append(item);
        auto engine = schedule(item, k.job);
        EXPECT_EQ(engine->jobTimerInterval(), k.interval) << k.kind;
        EXPECT_EQ(engine->hasClock(), k.clock) << k.kind;
        ASSERT_TRUE(runUntil([&] { return ended(item); })) << k.kind;
        // The roads of the other kinds are not part of the engine itself.
        EXPECT_EQ(item->IsConverted, k.converted) << k.kind;
        BatchItems.clear();
    }

    // The clock counts ticks while the job runs.
    FakeRunnerFactory factory(manual({progress(3)}));
    auto item = makeJobItem(QStringLiteral(" -i in.mp4 out.mp4"));
    auto engine = schedule(item);
    ASSERT_TRUE(runUntil([&] { return factory.createdCount() == 1; }));
    factory.runner(0)->step();
    // Stops at the first tick of the clock, so the times below belong to one second of running.
    ASSERT_TRUE(runUntil([&] { return engine->counter() >= 1; }));
    EXPECT_EQ(item->EncodeElapsedTime, QStringLiteral("00:01"));
    // 3 of 10 seconds were done in one second, which leaves 7 seconds at a rate of 3: about 2.3,
    // shown as 2 with a minus sign in front.
    EXPECT_EQ(item->EncodeRemainingTime, QStringLiteral("-00:02"));
    factory.runner(0)->finish();
    ASSERT_TRUE(runUntil([&] { return ended(item); }));
}
