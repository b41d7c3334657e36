// The window that registers an ffmpeg build chosen on disk reads the whole
// file for its checksum, and runs it for its check, beside the window: with
// the file's folder held (support/stalling_file_system.h), the window's
// thread makes no call there and keeps turning, the window says which
// folder does not answer, and once it answers it shows the file's checksum
// and registers the file, in place or as a copy. The manager's diagnosis
// of the build in use looks at it beside the window too, and so does the
// install window's local build.

#include "app/fake_dialogs.h"
#include "app/ui_services.h"
#include "batch/state_reset.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/diagnosis.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/package_builds.h"
#include "platform/path_look.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "support/main_thread_beat.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"
#include "ui/ffmpeg/window_add_ffmpeg.h"
#include "ui/ffmpeg/window_ffmpeg_manager.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

// A program at `path` that runs `text` (a shell script), its owner's alone.
bool writeScript(const QString& path, const char* text)
{
    // The script goes out as it stands, so its own first line, #!/bin/sh, names the shell that
    // runs it.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) < 0)
        return false;
    out.close();
    // Writing a new file gives it no right to execute. Without the owner's ExeOwner bit the system
    // would refuse to start the script by its path, and the tests would see a build that cannot
    // run.
    return out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The tests share state that lives longer than one of them: the preferences, the module state, the
// cache of executable info and the window behind WindowAddFFmpeg::instance(). It is reset both
// before and after each test, so that the expected list of exactly one executable does not depend
// on which tests ran earlier.
class FFmpegWindowFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        prefs() = Preferences{};
        clearExecutableInfoCache();
        // A failed assertion here keeps the test's body from running, though TearDown still runs.
        // The folder is where the copying case later looks for its registered file.
        ASSERT_TRUE(platform::ensureUserDataFolder());
        setDialogsForTesting(&dialogs);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its body with the folder still watched, so
        // the watch is ended here too, ahead of the other resets.
        stallingFileSystemWatch(nullptr);
        WindowAddFFmpeg::instance().hide();
        // The fake is a member of the fixture and goes with it. The pointer to it has to be taken
        // back before then, or later tests would reach a destroyed object.
        setDialogsForTesting(nullptr);
        initialiseModuleState();
        prefs() = Preferences{};
        clearExecutableInfoCache();
    }

    // Answers the choice of a file from chosenFiles and collects what the user is told in
    // messages. Each test has a fixture object of its own, so messages starts empty.
    FakeDialogs dialogs;
};

TEST_F(FFmpegWindowFilesTest, TheManagersDiagnosisLooksAtItsBuildBesideTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString file = folder + QStringLiteral("/ffmpeg");
    ASSERT_TRUE(writeScript(file, "#!/bin/sh\nexit 0\n"));
    // The listed build and the current one below are the same file, so the diagnosis has to go to
    // the folder that is about to hold.
    ffmpegExecutableList().push_back({QStringLiteral("ffmpeg"), file, true});
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(file);
    WindowFFmpegManager& m = WindowFFmpegManager::instance();
    m.reloadRows();
    bool finished = false;
    const QMetaObject::Connection done =
        QObject::connect(&m, &WindowFFmpegManager::diagnosisFinished, [&] { finished = true; });

    MainThreadBeat beat;
    // The watch starts only after this test has written its script. Those calls come from this
    // same thread and would otherwise turn up in takeMainThreadCalls() at the end.
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    m.DiagnosticButton_Action();
    // Checked before any event is run, so the waiting text has to be set within the button's
    // action itself.
    EXPECT_EQ(m.FFmpegInfoScreen->text(), diagnosisWaitText());
    // This screen is not checked for a notice naming the folder, so the wait is for a call waiting
    // in it. The hold is given 120000 against 30000 for this wait, so that it does not run out
    // first.
    ASSERT_TRUE(runEventsUntil([] { return stallingFileSystemWaitingCount() > 0; }, 30000));
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_FALSE(finished);

    stallingFileSystemHold(0, 0);
    EXPECT_TRUE(runEventsUntil([&] { return finished; }, 60000));
    // The slot writes to finished, a local of this test, while the window is reached through
    // instance() and can emit again later. Left connected, it would write to a variable that is
    // gone.
    QObject::disconnect(done);
    // Taken after the diagnosis has finished and before the watch ends, so calls made while its
    // result was being shown count as well.
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    m.hide();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(m.FFmpegInfoScreen->text().startsWith(
        QStringLiteral("Diagnostic results for the selected FFmpeg file (ffmpeg)")))
        << m.FFmpegInfoScreen->text().toStdString();
}

TEST_F(FFmpegWindowFilesTest, ALocalBuildOnAHeldFolderIsAddedOnceItAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString file = folder + QStringLiteral("/ffmpeg");
    ASSERT_TRUE(writeScript(file, "#!/bin/sh\necho 'ffmpeg version 9 local'\n"));
    WindowInstallFFmpeg window;
    window.show();
    // Kept because the notice takes the title's place while the folder holds; the end of the test
    // checks that this text is back.
    const QString title = window.TitleLabel->text();
    dialogs.chosenFiles = {file};

    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    window.LocalBuildButton->click();
    // No event has run since the click, so the adding is marked as under way, and the button
    // disabled, before click() returns.
    EXPECT_TRUE(window.addingBuild());
    EXPECT_FALSE(window.LocalBuildButton->isEnabled());
    ASSERT_TRUE(runEventsUntil([&] { return window.TitleLabel->text() == platform::notAnsweringText(file); }, 30000))
        << window.TitleLabel->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    EXPECT_TRUE(dialogs.messages.isEmpty());

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !window.addingBuild(); }, 60000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    // Comparing the whole list means exactly one message: a failure shown beside the success would
    // fail here too.
    EXPECT_EQ(dialogs.messages, QStringList{packageBuildTextsFor(PackageBuild::Local).success});
    EXPECT_EQ(window.TitleLabel->text(), title);
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, file);
}

// How the file is taken once its folder answers.
enum class Take { InPlace, AsACopy };

// The name becomes the end of the generated test's name, so it has to be unique and made of
// letters, digits or underscores.
struct TakeCase {
    const char* name;
    Take take;
};

// WithParamInterface adds only the parameter, since the fixture already derives from
// ::testing::Test; the resets of FFmpegWindowFilesTest run for both cases.
class HeldRegistrationTest : public FFmpegWindowFilesTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(HeldRegistrationTest, AFileOnAHeldFolderIsCheckedBesideTheWindowAndRegisteredOnceItAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    // A build that answers its check as ffmpeg does.
    const QString file = folder + QStringLiteral("/ffmpeg-held");
    ASSERT_TRUE(writeScript(file, "#!/bin/sh\necho 'ffmpeg version 9 held'\n"));
    WindowAddFFmpeg& add = WindowAddFFmpeg::instance();
    add.prepareFor(file);
    // The checksum has to be done before the folder is held. Otherwise the hold would catch its
    // reading instead of the registration, and the text saved next would not be the finished one.
    ASSERT_TRUE(runEventsUntil([&] { return !add.workingOutChecksum(); }, 30000));
    const QString checksumText = add.LabelChecksum->text();

    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    const Take take = GetParam().take;
    if (take == Take::AsACopy)
        add.UseAndCopyButton->click();
    else
        add.UseButton->click();
    EXPECT_TRUE(add.registering());
    EXPECT_FALSE(add.UseButton->isEnabled());
    // The notice is added under the finished checksum, which stays readable: the saved text, a
    // line break, then the words about the folder.
    const QString notice = checksumText + QLatin1Char('\n') + platform::notAnsweringText(file);
    ASSERT_TRUE(runEventsUntil([&] { return add.LabelChecksum->text() == notice; }, 30000))
        << add.LabelChecksum->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    // Nothing is listed until the check has run, and the check cannot run while the folder holds.
    EXPECT_TRUE(ffmpegExecutableList().empty());

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !add.registering(); }, 60000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    // For a build at folder/ffmpeg-held, the copy is registered under the same file name in the
    // user data folder, while the in-place case keeps the path that was chosen.
    const QString registered =
        take == Take::AsACopy ? platform::userDataFolder() + QStringLiteral("/ffmpeg-held") : file;
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, registered);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), registered);
    if (take == Take::AsACopy) {
        // A matching path alone would not show that the bytes arrived, so the copy is opened and
        // searched for the script's own text.
        QFile copy(registered);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll().contains("ffmpeg version 9 held"));
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, HeldRegistrationTest,
                         ::testing::Values(TakeCase{"InPlace", Take::InPlace}, TakeCase{"AsACopy", Take::AsACopy}),
                         [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

TEST_F(FFmpegWindowFilesTest, TheChecksumOfAFileOnAHeldFolderIsReadBesideTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).absolutePath();
    const QString file = folder + QStringLiteral("/ffmpeg-build");
    {
        // The inner block closes the file, which writes out what is still buffered, before its
        // checksum is read below.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(1 << 20, 'k'));
    }
    const QString algorithm = chosenChecksumAlgorithm();
    // Worked out directly on this thread while the folder is not yet watched, so it neither waits
    // nor counts as a call of the window's.
    const QString expected = GetFileChecksum(algorithm, makeFile(file));
    ASSERT_TRUE(expected.startsWith(QLatin1Char('\n'))) << expected.toStdString();
    const QString head = file + QStringLiteral("\r\n\r\n") + algorithm + QStringLiteral(" Checksum: ");

    WindowAddFFmpeg& add = WindowAddFFmpeg::instance();
    MainThreadBeat beat;
    stallingFileSystemWatch(folder.toUtf8().constData());
    stallingFileSystemHold(1, patientMs(120000));
    beat.startMeasuring();
    add.prepareFor(file);
    EXPECT_TRUE(add.workingOutChecksum());
    // Until the sum is known the notice stands in its place. Both texts begin with the same head,
    // path, blank line and algorithm, and go on after a line break: here the notice, at the end
    // the checksum, whose own text starts with that break.
    const QString notice = head + QLatin1Char('\n') + platform::notAnsweringText(file);
    ASSERT_TRUE(runEventsUntil([&] { return add.LabelChecksum->text() == notice; }, 30000))
        << add.LabelChecksum->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the folder held";
    // Shows that the quiet thread was measured while a call really was held, and not after the
    // reading had already ended.
    EXPECT_GT(stallingFileSystemHeldCount(), 0);
    EXPECT_TRUE(add.workingOutChecksum());

    stallingFileSystemHold(0, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !add.workingOutChecksum(); }, 30000));
    const QStringList calls = takeMainThreadCalls();
    stallingFileSystemWatch(nullptr);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
    EXPECT_EQ(add.LabelChecksum->text(), head + expected);
    EXPECT_EQ(add.addFFmpegPath, file);
}

} // namespace
} // namespace kestrova::test
