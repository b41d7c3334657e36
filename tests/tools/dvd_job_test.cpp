// The DVD job: its option texts and progress reading, and whole jobs on
// real ffmpeg, dvdauthor and genisoimage over tiny generated clips. The
// burner and the power-off are fakes.

#include "support/start_support.h"
#include "tools_fixture.h"

#include "batch/batch_list.h"
#include "batch/tool_settings.h"
#include "cmdline/command_line_builder.h"
#include "engine/disc_burner.h"
#include "engine/engine_host.h"
#include "media/import_driver.h"
#include "platform/command_text.h"
#include "platform/desktop_services.h"
#include "platform/file_manager.h"
#include "platform/process_runner.h"
#include "platform/user_folders.h"
#include "presets/preset_loader.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/video_record.h"
#include "rules/container_rules.h"
#include "tools/dvd_job.h"
#include "tools/dvd_setup.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The functions tested here take setting strings and give back argument lists, so no tool and no
// fixture is needed. A chapter setting leads to one of three results: a long list of marks, the
// single mark 0, or no chapter option at all.
TEST(DVDOptions, ChaptersVideoOptionAndNames)
{
    // The marks cover 18 hours: 18 * 60 / 5 = 216 marks and the one at 0 make 217 entries, all
    // joined by commas into the one argument after "-c".
    const QStringList five = dvd::chapterArguments(QStringLiteral("1"));
    ASSERT_EQ(five.size(), 2);
    EXPECT_EQ(five[0], QStringLiteral("-c"));
    EXPECT_EQ(five[1].split(QLatin1Char(',')).size(), 217);
    EXPECT_TRUE(five[1].startsWith(QLatin1String("0,0:05:00,0:10:00")));
    // With ten minutes between marks the same 18 hours give 1080 / 10 = 108 marks and the one at
    // 0, so 109 entries, the last at 18:00:00.
    const QStringList ten = dvd::chapterArguments(QStringLiteral("2"));
    ASSERT_EQ(ten.size(), 2);
    EXPECT_EQ(ten[1].split(QLatin1Char(',')).size(), 109);
    EXPECT_TRUE(ten[1].endsWith(QLatin1String("17:50:00,18:00:00")));
    EXPECT_EQ(dvd::chapterArguments(QStringLiteral("3")), (QStringList{QStringLiteral("-c"), QStringLiteral("0")}));
    // An empty setting must not leave a bare "-c" behind, since dvdauthor would take the file name
    // after it as the chapter list.
    EXPECT_TRUE(dvd::chapterArguments(QString()).isEmpty());

    // The title step of each aspect: the chapters before each file, the
    // video option last, after the DVD folder.
    struct Row {
        // The numbers are rows of choices, the strings are the expected results. Format 0 gives
        // pal, 1 and 2 give ntsc; aspects 0 and 3 both end as 16:9, 1 as 4:3, and 2 adds no aspect
        // to the standard.
        int format, aspect, chapters;
        const char* option;
        const char* chapterSetting;
        const char* line;
    };
    for (const Row& r : {Row{0, 0, 0, "pal+16:9", "", "-t /w/a.vob /w/b.vob -o /w/dvdfolder -v pal+16:9"},
                         Row{1, 1, 3, "ntsc+4:3", "3", "-t -c 0 /w/a.vob -c 0 /w/b.vob -o /w/dvdfolder -v ntsc+4:3"},
                         Row{2, 2, 3, "ntsc", "3", "-t -c 0 /w/a.vob -c 0 /w/b.vob -o /w/dvdfolder -v ntsc"},
                         Row{0, 2, 0, "pal", "", "-t /w/a.vob /w/b.vob -o /w/dvdfolder -v pal"},
                         Row{0, 3, 3, "pal+16:9", "3", "-t -c 0 /w/a.vob -c 0 /w/b.vob -o /w/dvdfolder -v pal+16:9"}}) {
        SCOPED_TRACE(r.line);
        const QString standard = dvd::videoStandard(r.format);
        const QString aspect = dvd::aspectSetting(r.aspect);
        EXPECT_EQ(dvd::videoOption(standard, aspect), QLatin1String(r.option));
        EXPECT_EQ(dvd::chaptersSetting(r.chapters), QLatin1String(r.chapterSetting));
        EXPECT_EQ(dvd::titleStepArguments({QStringLiteral("/w/a.vob"), QStringLiteral("/w/b.vob")},
                                          dvd::chaptersSetting(r.chapters), QStringLiteral("/w/dvdfolder"), standard,
                                          aspect)
                      .join(QLatin1Char(' ')),
                  QLatin1String(r.line));
    }
    // Index 0 holds "-t", so mid(1, 2) cuts out the "-c" and the mark list that stand before the
    // one file.
    EXPECT_EQ(dvd::titleStepArguments({QStringLiteral("/w/a.vob")}, QStringLiteral("1"), QStringLiteral("/w/d"),
                                      QStringLiteral("pal"), QStringLiteral("4:3"))
                  .mid(1, 2),
              dvd::chapterArguments(QStringLiteral("1")));
    // Just the last extension gives way to "-DVD", so "movie.final.mkv" keeps its ".final". A name
    // without an extension comes back unchanged, and slashes and spaces are dropped.
    EXPECT_EQ(dvd::suggestedSaveName(QStringLiteral("movie.final.mkv")), QStringLiteral("movie.final-DVD"));
    EXPECT_EQ(dvd::suggestedSaveName(QStringLiteral("clip")), QStringLiteral("clip"));
    EXPECT_EQ(dvd::suggestedSaveName(QStringLiteral("a/ b.mkv")), QStringLiteral("ab-DVD"));
}

// readProgress says through its return value whether it changed anything. The outputs start at 0
// and "old", so a chunk that must be ignored can be told from one that writes the same kind of
// value.
TEST(DVDOptions, ProgressOfAVobEncode)
{
    struct Case {
        const char* chunk;
        qint64 max;
        qint64 baseline;
        bool changes;
        double progress;
        const char* size;
    };
    // Row one traced: 10 seconds against a max of 100 give 10; 2048 kB count as 2,048,000 bytes,
    // which over 1,048,576 is 1.95 MB, and 100 / 10 times that is the expected total of 19.53 MB.
    // Row two adds its baseline, 40 + 10 = 50, and reads the "Lsize=" of ffmpeg's last report. In
    // row three half a second counts as 0: progress becomes the baseline, but the size text stays.
    // The last three rows have a zero size, a zero max and no time, and change nothing.
    for (const Case& c : {Case{"frame=  250 fps=0.0 q=2.0 size=    2048kB time=00:00:10.00 bitrate=1677.7kbits/s", 100,
                               0, true, 10, "1.95 MB   (19.53 MB)"},
                          Case{"frame=  250 fps=0.0 q=2.0 Lsize=    2048kB time=00:00:10.00 bitrate=1677.7kbits/s", 100,
                               40, true, 50, "1.95 MB   (19.53 MB)"},
                          Case{"size=     256kB time=00:00:00.50 bitrate=", 100, 30, true, 30, "old"},
                          Case{"size=       0kB time=00:00:03.00 bitrate=", 100, 0, false, 0, "old"},
                          Case{"size=    2048kB time=00:00:10.00 bitrate=", 0, 0, false, 0, "old"},
                          Case{"frame=  250 fps=0.0", 100, 0, false, 0, "old"}}) {
        SCOPED_TRACE(c.chunk);
        double progress = 0;
        QString size = QStringLiteral("old");
        EXPECT_EQ(dvd::readProgress(QLatin1String(c.chunk), c.max, c.baseline, &progress, &size), c.changes);
        EXPECT_DOUBLE_EQ(progress, c.progress);
        EXPECT_EQ(size, QLatin1String(c.size));
    }
}

// Keeps the program, arguments and VIDEO_FORMAT of every start.
class LoggingRunner : public platform::QProcessRunner {
public:
    // The log is not owned and has to outlive the runner; in the fixture it is a member. The hook
    // is copied in here, so one that a test sets later reaches just the runners created after
    // that.
    explicit LoggingRunner(QList<QStringList>* log, std::function<void(const QStringList&)> onStart)
        : m_log(log), m_onStart(std::move(onStart))
    {}

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override
    {
        // An entry is the program's name without its folder, then its arguments, then VIDEO_FORMAT
        // as a last element if the environment has it. toolRuns() relies on the name being at
        // index 0.
        QStringList entry{QFileInfo(program).fileName()};
        entry << arguments;
        if (env.contains(QStringLiteral("VIDEO_FORMAT")))
            entry << QStringLiteral("VIDEO_FORMAT=") + env.value(QStringLiteral("VIDEO_FORMAT"));
        // Logging comes before the start, so a program that then fails to start is in the log as
        // well.
        m_log->append(entry);
        if (m_onStart)
            m_onStart(entry);
        // The hook has already returned when the process starts. One that wants to act on the
        // running process has to defer its work to the event loop.
        QProcessRunner::doStart(program, arguments, env, workingDirectory);
    }

private:
    QList<QStringList>* m_log;
    std::function<void(const QStringList&)> m_onStart;
};

// Runs whole DVD jobs with real tools while the burner, power, notifications and file manager are
// fakes that the tests read afterwards. Every process started through the factory goes into
// `runs`, which is how the tests check command lines and the order of the steps.
class DVDJobTest : public ToolJobTest {
protected:
    void SetUp() override
    {
        ToolJobTest::SetUp();
        for (const char* tool : {"dvdauthor", "genisoimage"}) {
            if (findTool(QLatin1String(tool)).isEmpty()) {
                // The skip leaves SetUp at once, but GoogleTest still calls TearDown. `previous`
                // is then an empty factory and the fakes were not installed, and the resets there
                // work for that state too.
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        engine::setDiscBurnerForTesting(&burner);
        platform::setPowerServiceForTesting(&power);
        platform::setNotificationServiceForTesting(&notifications);
        platform::setFileManagerForTesting(&fileManager);
        // The lambda reads onStart each time a runner is made, so a test may set its hook after
        // SetUp, as long as that is before its job starts. The old factory is kept for TearDown.
        previous = platform::ProcessRunner::setFactory(
            [this] { return std::unique_ptr<platform::ProcessRunner>(new LoggingRunner(&runs, onStart)); });
    }
    void TearDown() override
    {
        // The condition never holds, so this turns the event loop for the full time. Late events
        // of a job are handled while the fakes and the log still exist.
        runEventsUntil([] { return false; }, 20);
        // An empty one puts the default back: the next tests must not reach
        // this fixture's runners.
        platform::ProcessRunner::setFactory(previous);
        engine::setDiscBurnerForTesting(nullptr);
        platform::setPowerServiceForTesting(nullptr);
        platform::setNotificationServiceForTesting(nullptr);
        platform::setFileManagerForTesting(nullptr);
        // oldPath is filled just by tests that replace PATH. Restoring it here also covers a test
        // that left early through a failed ASSERT, which would otherwise spoil the tool lookup of
        // later tests.
        if (!oldPath.isEmpty())
            qputenv("PATH", oldPath);
        ToolJobTest::TearDown();
    }

    BatchItemPtr importClip(const QString& name, double seconds)
    {
        const QString path = dir.filePath(name);
        if (!makeTestClip(path, seconds, true, {QStringLiteral("-c:v"), QStringLiteral("mpeg2video")})) {
            // ASSERT macros return without a value and cannot be used in a function that returns
            // one, so the failure is added by hand and the null result stops the caller's
            // ASSERT_TRUE.
            ADD_FAILURE() << "could not make " << path.toStdString();
            return nullptr;
        }
        return importFile(path);
    }

    // The DVD window's opening: the first item gets the VOB preset.
    void prepareFirstItem()
    {
        useContainerPreset(0, QStringLiteral("VOB"), QStringLiteral("VOB Container [.vob]"));
        // The target type is set after the preset, so that it is the value the job finds on the
        // item.
        BatchItems.at(0)->general()->EncodeOption_TargetType = QStringLiteral("PAL-DVD");
    }

    // Starts the job on the first item and hands back the answer of the start, which comes through
    // a callback. The answer tells whether the job was queued, not how it ended.
    static std::optional<StartOutcome> discStart(const dvd::Choices& choices)
    {
        return toolStartAnswer([&choices](std::function<void(StartOutcome)> answered) {
            StartMakeISO(BatchItems.at(0), choices, std::move(answered));
        });
    }

    bool runJob(const dvd::Choices& choices)
    {
        // The item is held by its own pointer, so the wait below does not depend on the batch list
        // staying as it is.
        const BatchItemPtr first = BatchItems.at(0);
        // An empty optional differs from Queued as well, so a start that gave no answer also
        // counts as not run.
        if (discStart(choices) != StartOutcome::Queued)
            return false;
        // True means that the job is over, whether it succeeded, failed or was stopped. The tests
        // have to look at the logs and files for the result.
        return runEventsUntil([&] { return jobDone(first); }, 120000);
    }

    // Gives the logged runs of one tool in the order they started, without the program's name.
    // Joining by spaces loses the borders between arguments, which is enough for comparing texts
    // but not for showing how an argument was passed.
    QStringList toolRuns(const char* tool) const
    {
        QStringList found;
        for (const QStringList& run : runs) {
            if (run.value(0) == QLatin1String(tool))
                found << run.mid(1).join(QLatin1Char(' '));
        }
        return found;
    }
    // Looks directly in the test's folder and not below it, so a job whose image goes to a
    // subfolder has to be checked there.
    QStringList jobFolders() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("kestrova-dvd-*")}, QDir::Dirs);
    }

    engine::FakeDiscBurner burner;
    platform::FakePower power;
    platform::FakeNotifications notifications;
    platform::FakeFileManager fileManager;
    platform::ProcessRunner::Factory previous;
    QList<QStringList> runs;
    // Called with the log entry just before each logged process starts; empty unless a test sets
    // it.
    std::function<void(const QStringList&)> onStart;
    QByteArray oldPath;
};

TEST_F(DVDJobTest, TwoHostileNamesBecomeOneBurnedImage)
{
    // The first name starts with a dash and holds a quote, a shell command and a semicolon, the
    // second a line break. They would break a command line that is joined and split again, or be
    // taken for options.
    ASSERT_TRUE(importClip(QStringLiteral("-a\" $(touch p);b.mp4"), 3));
    ASSERT_TRUE(importClip(QStringLiteral("two\nlines.mp4"), 3));
    prepareFirstItem();
    host.burn = true;
    prefs().PrefAfterFinished = 4; // power off afterwards
    // With the trash switched on, the check of the sources at the end shows that a DVD job leaves
    // them where they are.
    prefs().PrefSendtoTrash = true;
    dvd::Choices choices;
    // Row 3 becomes "-c 0" before each file, so the expected title line stays short enough to
    // write out.
    choices.chaptersRow = 3;
    choices.isoFile = makeFile(dir.filePath(QStringLiteral("disc.iso")));
    ASSERT_TRUE(runJob(choices));
    ASSERT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
    // The drives are looked for beside the job's ending; the burn's word
    // comes once they are known.
    ASSERT_TRUE(runEventsUntil([&] { return !host.messages.isEmpty(); }));
    EXPECT_EQ(burner.listings, 1);

    const QStringList authoring = toolRuns("dvdauthor");
    // Two runs are expected: the title step, then the step with "-T" that writes the disc's table
    // of contents.
    ASSERT_EQ(authoring.size(), 2);
    const QString title = authoring[0];
    const qsizetype at = title.indexOf(QLatin1String("/makeisotemp0.vob"));
    // The position is the end of the job folder's path and is needed for the cut below; -1 would
    // make its length negative.
    ASSERT_GT(at, 0) << title.toStdString();
    const QString job = title.mid(8, at - 8); // after "-t -c 0 "
    EXPECT_TRUE(job.startsWith(dir.path() + QStringLiteral("/kestrova-dvd-"))) << job.toStdString();
    EXPECT_EQ(
        title,
        QStringLiteral("-t -c 0 %1/makeisotemp0.vob -c 0 %1/makeisotemp1.vob -o %1/dvdfolder -v pal+16:9").arg(job));
    // This step has no "-v" option, so the standard reaches dvdauthor through the VIDEO_FORMAT
    // variable, which the runner logged as the last element.
    EXPECT_EQ(authoring[1], QStringLiteral("-T -o %1/dvdfolder VIDEO_FORMAT=pal").arg(job));
    EXPECT_EQ(toolRuns("genisoimage"),
              QStringList{QStringLiteral("-dvd-video -o %1 -V video %2/dvdfolder").arg(choices.isoFile->path(), job)});

    QString info;
    // The image is read back with a separate tool, so the test checks the disc itself and not just
    // the arguments that were meant to make it.
    ASSERT_EQ(runTool(findTool(QStringLiteral("isoinfo")),
                      {QStringLiteral("-d"), QStringLiteral("-i"), choices.isoFile->path()}, &info),
              0);
    EXPECT_TRUE(info.contains(QLatin1String("Volume id: video"))) << info.toStdString();
    QString listing;
    runTool(findTool(QStringLiteral("isoinfo")), {QStringLiteral("-f"), QStringLiteral("-i"), choices.isoFile->path()},
            &listing);
    // ";1" is the version number that ISO 9660 puts after a file name.
    EXPECT_TRUE(listing.contains(QLatin1String("/VIDEO_TS/VTS_01_1.VOB;1"))) << listing.toStdString();

    EXPECT_TRUE(jobFolders().isEmpty()) << "the job folder goes";
    // The file "p" would be here if the command inside the first clip's name had been run in this
    // folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("p"))));
    EXPECT_EQ(host.isoResets, 1);
    ASSERT_EQ(burner.burned.size(), 1u);
    EXPECT_EQ(burner.burned[0].image, choices.isoFile->path());
    EXPECT_EQ(burner.burned[0].drive, QStringLiteral("/dev/sr0"));
    // The single request together with the one burned image shows that the power-off was asked for
    // once for the whole job, not once for each clip.
    EXPECT_EQ(power.requests, 1) << "after the burn";
    EXPECT_EQ(batchScheduler().runningJobs(), 0);
    expectSourcesInPlace({BatchItems.begin(), BatchItems.end()});
}

TEST_F(DVDJobTest, FullResolutionAndAFailingAuthoringTool)
{
    ASSERT_TRUE(importClip(QStringLiteral("a.mp4"), 1));
    prepareFirstItem();
    dvd::Choices choices;
    // Row 2 stands for no aspect, so the title step has to end in a plain "-v pal". The check on
    // the line's end would fail for "pal+16:9".
    choices.aspectRow = 2;
    choices.isoFile = makeFile(dir.filePath(QStringLiteral("full.iso")));
    ASSERT_TRUE(runJob(choices));
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(toolRuns("dvdauthor").isEmpty());
    EXPECT_TRUE(toolRuns("dvdauthor")[0].endsWith(QLatin1String("/dvdfolder -v pal")))
        << toolRuns("dvdauthor")[0].toStdString();
    EXPECT_GT(QFileInfo(choices.isoFile->path()).size(), 0);
    // The disc's title holds the full PAL frame, and its title table says
    // so: the resolution bits of its video attributes are 0, 720 pixels.
    const QString disc = dir.filePath(QStringLiteral("disc"));
    QString extracted;
    // xorriso copies VIDEO_TS out of the image, so that the checks below read the video and its
    // table as they are on the disc.
    ASSERT_EQ(runTool(findTool(QStringLiteral("xorriso")),
                      {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                       choices.isoFile->path(), QStringLiteral("-extract"), QStringLiteral("/VIDEO_TS"), disc},
                      &extracted),
              0)
        << extracted.toStdString();
    QJsonObject video;
    for (const auto& s : probe(disc + QStringLiteral("/VTS_01_1.VOB")).value(QStringLiteral("streams")).toArray()) {
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            video = s.toObject();
    }
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 720);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 576);
    QFile table(disc + QStringLiteral("/VTS_01_0.IFO"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray ifo = table.readAll();
    // Both attribute bytes are read below, so the file must be at least 0x202 bytes long.
    ASSERT_GT(ifo.size(), 0x201);
    EXPECT_EQ((quint8(ifo[0x201]) >> 3) & 7, 0) << "720 pixels wide";
    // The standard is in bits 4 and 5 of the first attribute byte, where 0 is NTSC and 1 is PAL. A
    // byte of 0x50, for example, gives 5 after the shift and 1 after the mask.
    EXPECT_EQ((quint8(ifo[0x200]) >> 4) & 3, 1) << "PAL";
    // It ends saying where the image is.
    EXPECT_EQ(host.messages,
              QStringList{QStringLiteral("The DVD image was written to %1.").arg(choices.isoFile->nativePath())});

    // A dvdauthor that fails: the log shows, the VOB files stay, no burn
    // and no power-off.
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("dvdauthor")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'ERR: no good' >&2\nexit 1\n");
    // Closing writes out the buffered text, so the script is complete before anything runs it. A
    // new file is not executable, hence the permissions after it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    oldPath = qgetenv("PATH");
    // The folder goes in front of the old PATH: the failing dvdauthor is found first, while ffmpeg
    // and genisoimage are still found in their usual places.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
    // The first job's runs are dropped, or its genisoimage would spoil the check that the failed
    // job never came that far.
    runs.clear();
    host.burn = true;
    prefs().PrefAfterFinished = 4;
    choices.isoFile = makeFile(dir.filePath(QStringLiteral("failed.iso")));
    ASSERT_TRUE(runJob(choices));
    ASSERT_EQ(host.errorLogs.size(), 1);
    EXPECT_TRUE(host.errorLogs[0].contains(QLatin1String("ERR: no good"))) << host.errorLogs[0].toStdString();
    EXPECT_TRUE(toolRuns("genisoimage").isEmpty());
    const QStringList folders = jobFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(folders[0] + QStringLiteral("/makeisotemp0.vob"))));
    EXPECT_TRUE(burner.burned.empty());
    EXPECT_EQ(power.requests, 0);
    // The count covers both jobs, one reset for the good one and one for the failed one. A failure
    // has to reset the window's state too.
    EXPECT_EQ(host.isoResets, 2);
    EXPECT_EQ(host.messages.size(), 1) << "a failed job claims no image";
}

// The authoring tools are asked for at Start, before any VOB is encoded;
// with them the job's work folder lies in the image's folder, not beside
// the sources.
TEST_F(DVDJobTest, TheToolsAreCheckedFirstAndTheWorkFolderIsInTheOutputFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sources")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    ASSERT_TRUE(importClip(QStringLiteral("sources/a.mp4"), 1));
    prepareFirstItem();
    dvd::Choices choices;
    choices.isoFile = makeFile(dir.filePath(QStringLiteral("out/disc.iso")));

    QTemporaryDir emptyBin;
    oldPath = qgetenv("PATH");
    // PATH now names just an empty folder, so neither authoring tool can be found and the message
    // has to name both.
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    runs.clear();
    EXPECT_EQ(discStart(choices), StartOutcome::Refused);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("dvdauthor and genisoimage are not installed.")))
        << messages[0].toStdString();
    EXPECT_TRUE(runs.isEmpty()) << "no encode started";
    // No engine on the item means that the refused start left nothing behind, so the same item can
    // be started again below.
    EXPECT_FALSE(BatchItems.at(0)->Engine);
    qputenv("PATH", oldPath);

    QStringList workFolders;
    // Collects the parent folder of each argument inside a work folder. Both "makeisotemp0.vob"
    // and "dvdfolder" lie directly in it, so either one gives the work folder itself.
    onStart = [&](const QStringList& run) {
        for (const QString& arg : run)
            if (arg.contains(QLatin1String("/kestrova-dvd-")))
                workFolders << QFileInfo(arg).path();
    };
    ASSERT_TRUE(runJob(choices));
    EXPECT_TRUE(host.errorLogs.isEmpty()) << host.errorLogs.join(QLatin1Char('\n')).toStdString();
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(workFolders.isEmpty());
    for (const QString& folder : workFolders)
        EXPECT_TRUE(folder.startsWith(dir.filePath(QStringLiteral("out/kestrova-dvd-")))) << folder.toStdString();
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("sources")))
                    .entryList({QStringLiteral("kestrova-dvd-*")}, QDir::Dirs)
                    .isEmpty());
    EXPECT_GT(QFileInfo(choices.isoFile->path()).size(), 0);
}

TEST_F(DVDJobTest, AStopDuringTheSecondOfThreeLeavesNothing)
{
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        ASSERT_TRUE(importClip(QLatin1String(name), 3));
    prepareFirstItem();
    // The first item's own output of an earlier encode, with "Always
    // overwrite" on: the DVD never writes it, and its stop leaves it.
    prefs().PrefOverwriteFiles = true;
    prefs().PrefDeleteTargetFile = true;
    const QString ownOutput = QFileInfo(BatchItems.at(0)->sourcePath->path()).absolutePath() + QStringLiteral("/a.vob");
    {
        QFile own(ownOutput);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the first item's earlier encode");
    }
    // Temporary files count from 0, so makeisotemp1.vob belongs to the second clip. The hook runs
    // before the process starts; the zero timer puts the stop off until the event loop runs again,
    // when the encode has been started.
    onStart = [](const QStringList& run) {
        if (run.join(QLatin1Char(' ')).contains(QLatin1String("makeisotemp1.vob")))
            QTimer::singleShot(0, [] { BatchItems.at(0)->Engine->requestStop(); });
    };
    dvd::Choices choices;
    choices.isoFile = makeFile(dir.filePath(QStringLiteral("stopped.iso")));
    ASSERT_TRUE(runJob(choices));
    EXPECT_TRUE(toolRuns("dvdauthor").isEmpty());
    // The two are the finished encode to makeisotemp0.vob and the stopped one to makeisotemp1.vob.
    EXPECT_EQ(toolRuns("ffmpeg").filter(QStringLiteral("/makeisotemp")).size(), 2) << "no third encode after the stop";
    EXPECT_TRUE(jobFolders().isEmpty()) << "the VOB files went with their folder";
    EXPECT_FALSE(QFileInfo::exists(choices.isoFile->path()));
    EXPECT_EQ(fileBytes(ownOutput), QByteArray("the first item's earlier encode"));
    // A stop by the user is not a failure, so no log is shown, but the reset below still has to
    // come.
    EXPECT_TRUE(host.errorLogs.isEmpty());
    EXPECT_EQ(host.isoResets, 1);
}

} // namespace

// Without any window the DVD's set-up stores the VOB rules' values into
// the DVD's own settings as the program's windows do: the format row's
// standard, size and frame rate reach its line, which runs; the first item
// keeps its own settings.
TEST_F(DVDJobTest, WithoutWindowsTheFormatRowReachesTheDVDsSettings)
{
    const BatchItemPtr first = importClip(QStringLiteral("first.mp4"), 1);
    ASSERT_TRUE(first);
    const QString ownResolution = first->video()->resolution;
    struct Case {
        int row;
        const char* text;
        const char* resolution;
        const char* fps;
        const char* target;
        const char* inLine;
    };
    const Case cases[] = {
        {2, "29.97fps NTSC", "720x480 (NTSC)", "29.97fps NTSC", "NTSC-DVD", "-target ntsc-dvd"},
        {1, "23.97fps NTSC", "720x480 (NTSC)", "23.97fps NTSC", "NTSC-DVD", "-s 720x480"},
        {0, "25fps PAL", "720x576 (PAL)", "25fps PAL", "PAL-DVD", "-target pal-dvd"},
    };
    for (const Case& c : cases) {
        // The DVD works on settings of its own, taken from the item. While they are lent,
        // functions that write to `first` change the DVD's values; after each loan the item has
        // its own back, as the check of ownResolution shows.
        ToolSettings settings;
        settings.take(first);
        settings.lend([&](BatchItem&) { dvd::applyVOBFormat(first); });
        // The row comes after the VOB format, so its size, rate and target are the values left in
        // the settings.
        settings.lend([&](BatchItem&) { dvd::applyFormatRow(first, c.row, QLatin1String(c.text)); });
        const BatchItem& dvd = *settings.settings();
        EXPECT_EQ(dvd.video()->resolution, QLatin1String(c.resolution)) << c.text;
        EXPECT_EQ(dvd.video()->fps, QLatin1String(c.fps)) << c.text;
        EXPECT_EQ(dvd.general()->EncodeOption_TargetType, QLatin1String(c.target)) << c.text;
        EXPECT_EQ(first->video()->resolution, ownResolution);
        QString line;
        // The line has to be built and copied during the loan. Outside it, `first` carries its own
        // settings and the line would describe the item, not the DVD.
        settings.lend([&](BatchItem&) {
            BuildFFmpegCommandLine(first);
            line = first->plan.encodeLine;
        });
        EXPECT_TRUE(line.contains(QLatin1String(c.inLine))) << line.toStdString();
        // Just the 29.97 row is encoded for real; the other two are checked by the text of their
        // line.
        if (c.row == 2) {
            const auto run = platform::runToEnd(ffmpeg(), platform::splitCommandLine(line), patientMs(60000));
            EXPECT_EQ(run.exitCode, 0) << line.toStdString();
        }
    }
}
