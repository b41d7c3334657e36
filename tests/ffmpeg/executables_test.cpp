/*
 * Checks how ffmpeg executables are registered, chosen, copied to the per-user folder and removed,
 * and what each step does to the batch. The tests call free functions and read the outcome back
 * from shared state: the executable list, the selected row, the capabilities with the executable
 * in use, and the batch. Row numbers follow the order of registration, so reordering the calls in
 * a test changes the rows it must check. Small shell scripts that echo a version line often stand
 * in for ffmpeg, and tests that need the real program skip themselves without it.
 */
#include "ffmpeg_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/fake_ffmpeg_host.h"
#include "ffmpeg/ffmpeg_check.h"
#include "ffmpeg/package_builds.h"
#include "platform/fake_process_runner.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/settings_file.h"
#include "records/batch_item.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Counts the calls; the emptied batch leaves nothing selected, as the
// main window's host has it.
class CountingHost : public FakeFFmpegHost {
public:
    // The counter `emptied` is inherited, so the call to the base has to stay for the tests that
    // check it.
    void batchEmptied() override
    {
        FakeFFmpegHost::batchEmptied();
        batchListView().SelectedBatchIndex = -1;
    }
};

// Appends to whatever the batch holds and selects the last item: n = 3 on an empty batch selects
// index 2, and n = 0 gives -1, no selection.
void fillBatch(int n)
{
    for (int i = 0; i < n; ++i)
        BatchItems.append(std::make_shared<BatchItem>());
    batchListView().SelectedBatchIndex = n - 1;
}

} // namespace

TEST_F(FFmpegTest, RegisteringDebianFFmpegMakesItTheOneInUseAndEmptiesTheBatch)
{
    REQUIRE_FFMPEG();
    CountingHost host;
    // The host is a local of the test body; the fixture's TearDown puts the pointer back to null.
    setFFmpegHost(&host);
    fillBatch(3);
    const RegistrationResult r = registerFFmpegExecutable(systemFFmpeg(), QStringLiteral("ffmpeg"));
    ASSERT_TRUE(r.registered);
    // On success the check text is what the executable printed, not a message of the program.
    EXPECT_TRUE(r.checkText.startsWith(QStringLiteral("ffmpeg version")));
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, systemFFmpeg());
    EXPECT_EQ(selectedExecutableRow(), 0);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), systemFFmpeg());
    // These flags depend on how the installed ffmpeg was built: one without any of the three
    // libraries fails here instead of being skipped.
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvidstab && ffmpegCapabilities().FFmpegHasLibvorbis
                && ffmpegCapabilities().FFmpegHasLibxvid);
    EXPECT_TRUE(BatchItems.isEmpty());
    // The index was 2 after filling; -1 is what CountingHost sets when it is told of the emptying.
    EXPECT_EQ(batchListView().SelectedBatchIndex, -1);
    EXPECT_EQ(host.emptied, 1);
}

TEST_F(FFmpegTest, TheChoiceSurvivesARestart)
{
    REQUIRE_FFMPEG();
    // Registered first so that the system's ffmpeg lands in row 1. A restored row of 1 then shows
    // that the choice was loaded, which a default of 0 could not.
    const QString copy = writeFile(path(QStringLiteral("other")), "#!/bin/sh\necho 'ffmpeg version 9'\n", true);
    ASSERT_TRUE(registerFFmpegExecutable(copy, QStringLiteral("other")).registered);
    ASSERT_TRUE(registerFFmpegExecutable(systemFFmpeg(), QStringLiteral("ffmpeg")).registered);
    SavePreferences();
    // Stands for the restart: module state and preferences are wiped in memory, so what is checked
    // below can come only from what was saved.
    initialiseModuleState();
    prefs() = Preferences{};
    LoadPreferences();
    ASSERT_EQ(ffmpegExecutableList().size(), 2u);
    EXPECT_EQ(ffmpegExecutableList()[0].path, copy);
    EXPECT_EQ(selectedExecutableRow(), 1);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), systemFFmpeg());
}

TEST_F(FFmpegTest, FilesThatAreNoFFmpegAreNotRegistered)
{
    CountingHost host;
    setFFmpegHost(&host);
    const QString inUse = writeFile(path(QStringLiteral("good")), "#!/bin/sh\necho 'ffmpeg version 5.1'\n", true);
    // Registered before the batch is filled, because a successful registration empties it and the
    // two items must still be there for the rejections.
    ASSERT_TRUE(registerFFmpegExecutable(inUse, QStringLiteral("good")).registered);
    fillBatch(2);
    // Set by hand, since the script in use prints nothing about the library. It stays true only if
    // a rejected file leaves the capabilities alone.
    ffmpegCapabilities().FFmpegHasLibvorbis = true;
    // Three ways to be rejected, each with its own text: no output gives the general message, a
    // file without the executable permission gives the permission message, and output that is not
    // a version line is handed back unchanged.
    struct Case {
        const char* name;
        QString file;
        QString message;
    } cases[] = {
        {"silent script", writeFile(path(QStringLiteral("silent")), "#!/bin/sh\n", true), notAnFFmpegFileText()},
        {"text file", writeFile(path(QStringLiteral("readme.txt")), "hello\n", false), noPermissionToRunText()},
        {"names ffmpeg but is not it", writeFile(path(QStringLiteral("liar")), "#!/bin/sh\necho ffmpeg\n", true),
         QStringLiteral("ffmpeg\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistrationResult r = registerFFmpegExecutable(c.file, QStringLiteral("x"));
        EXPECT_FALSE(r.registered);
        EXPECT_EQ(r.checkText, c.message);
        ASSERT_EQ(ffmpegExecutableList().size(), 1u);
        EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), inUse);
        EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibvorbis);
        EXPECT_EQ(BatchItems.count(), 2);
    }
    // The one call comes from registering the good script at the top, while the batch was still
    // empty; the three rejections add none.
    EXPECT_EQ(host.emptied, 1);
}

TEST_F(FFmpegTest, NothingChangesTheExecutableWhileAnImportHoldsTheLock)
{
    const QString first = writeFile(path(QStringLiteral("a")), "#!/bin/sh\necho 'ffmpeg version 1'\n", true);
    const QString second = writeFile(path(QStringLiteral("b")), "#!/bin/sh\necho 'ffmpeg version 2'\n", true);
    ASSERT_TRUE(registerFFmpegExecutable(first, QStringLiteral("a")).registered);
    ASSERT_TRUE(registerFFmpegExecutable(second, QStringLiteral("b")).registered);
    {
        // Holds only to the end of this block, so the same row choice that is refused here
        // succeeds right after it.
        ExecutableChangeLock lock;
        EXPECT_TRUE(registerFFmpegExecutable(first, QStringLiteral("a")).refusedWhileImporting);
        // No value means refused. An empty list gives an empty text instead, so callers can tell
        // the two apart.
        EXPECT_FALSE(useFFmpegRow(0, QStringLiteral("SHA256")).has_value());
        // A row is selected explicitly so that the removal fails because of the lock and not for
        // want of a selection.
        selectExecutableRow(1);
        EXPECT_FALSE(removeSelectedFFmpegExecutable(ExecutableRemoval::FromManager, QStringLiteral("SHA1")).removed);
        EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), second);
        EXPECT_EQ(ffmpegExecutableList().size(), 2u);
    }
    EXPECT_TRUE(useFFmpegRow(0, QStringLiteral("SHA256")).has_value());
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), first);
}

TEST_F(FFmpegTest, RowInformationIsGatheredOnceAndKeptUntilTheChecksumChoiceIsPressed)
{
    const QString exe = writeFile(path(QStringLiteral("fake-ffmpeg")), "#!/bin/sh\n", true);
    // Put straight into the list, as registering would run a check of its own and this script
    // prints nothing.
    ffmpegExecutableList().push_back({QStringLiteral("fake-ffmpeg"), exe, true});
    platform::FakeScript codecs;
    codecs.chunks = {QByteArray("ffmpeg version 5 --enable-libxvid\n DEV.LS h264  H.264 (encoders: libx264 )\n")};
    // From here the runs are answered by the fake with the text above, and it counts the runners
    // created. The checksum is still taken from the real file on disk.
    platform::FakeRunnerFactory fakes(codecs);

    const std::optional<QString> info = useFFmpegRow(0, QStringLiteral("SHA256"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info,
              QStringLiteral("HASH SHA256") + GetFileChecksum(QStringLiteral("SHA256"), makeFile(exe))
                  + QStringLiteral("\r\n\r\n") + QString::fromLatin1(codecs.chunks[0]));
    // The text above joins the checksum directly to "HASH SHA256", so the line break after the
    // name has to come from the checksum's own text.
    EXPECT_TRUE(info->startsWith(QStringLiteral("HASH SHA256\n")));
    EXPECT_EQ(fakes.log(0)->starts.at(0).arguments, QStringList{QStringLiteral("-codecs")});
    // Read from `--enable-libxvid` in the faked output.
    EXPECT_TRUE(ffmpegCapabilities().FFmpegHasLibxvid);

    // Cleared by hand: if the output were read again, the flag would come back as true.
    ffmpegCapabilities().FFmpegHasLibxvid = false;
    // Asking for MD5 still returns the SHA256 text, as the kept entry does not depend on the
    // checksum asked for.
    EXPECT_EQ(useFFmpegRow(0, QStringLiteral("MD5")), info); // kept: nothing runs
    EXPECT_EQ(fakes.createdCount(), 1);
    EXPECT_FALSE(ffmpegCapabilities().FFmpegHasLibxvid);

    // Without this the MD5 request would go on returning the kept SHA256 text. The second runner
    // created shows that the information is gathered afresh.
    clearExecutableInfoCache();
    const std::optional<QString> md5 = useFFmpegRow(0, QStringLiteral("MD5"));
    EXPECT_TRUE(md5->startsWith(QStringLiteral("HASH MD5\n")));
    EXPECT_EQ(fakes.createdCount(), 2);
}

TEST_F(FFmpegTest, AnEmptyListShowsNothingAndChangesNothing)
{
    // Only a marker to compare with; no file is written at this path.
    const File before = makeFile(path(QStringLiteral("x")));
    ffmpegCapabilities().CurrentFFmpegExecutable = before;
    EXPECT_EQ(useFFmpegRow(0, QStringLiteral("SHA256")), QString());
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable, before);
    EXPECT_FALSE(removeSelectedFFmpegExecutable(ExecutableRemoval::DeleteFile, QStringLiteral("SHA256")).removed);
}

TEST_F(FFmpegTest, RemovingDeletesOnlyCopiesInTheUserFolder)
{
    const QString outside =
        writeFile(path(QStringLiteral("ffmpeg-outside")), "#!/bin/sh\necho 'ffmpeg version 1'\n", true);
    const std::optional<QString> copy = copyExecutableToUserFolder(outside);
    ASSERT_TRUE(copy.has_value());
    // The copy keeps the file name of its source, here `ffmpeg-outside`.
    EXPECT_EQ(*copy, platform::userDataFolder() + QStringLiteral("/ffmpeg-outside"));
    EXPECT_TRUE(QFileInfo(*copy).isExecutable());
    // The outside file takes row 0 and the copy row 1; the selections below rely on this order.
    ASSERT_TRUE(registerFFmpegExecutable(outside, QStringLiteral("outside")).registered);
    ASSERT_TRUE(registerFFmpegExecutable(*copy, QStringLiteral("copy")).registered);
    EXPECT_TRUE(isInUserFolder(*copy));
    EXPECT_FALSE(isInUserFolder(outside));

    // The copy: deleted with its row. The row in use falls back to row 0, none selected.
    selectExecutableRow(1);
    RemovalResult r = removeSelectedFFmpegExecutable(ExecutableRemoval::DeleteFile, QStringLiteral("SHA1"));
    EXPECT_TRUE(r.removed);
    EXPECT_TRUE(r.fileDeleted);
    EXPECT_FALSE(QFileInfo::exists(*copy));
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), outside);
    // The row in use and the selected row are separate: row 0 is in use here, yet a further
    // removal needs a new selection first.
    EXPECT_EQ(selectedExecutableRow(), -1);
    // This describes the executable fallen back to, which is why a removal is given a checksum
    // name.
    EXPECT_TRUE(r.infoText.startsWith(QStringLiteral("HASH SHA1\n")));

    // No row selected: nothing is removed.
    EXPECT_FALSE(removeSelectedFFmpegExecutable(ExecutableRemoval::DeleteFile, QStringLiteral("SHA1")).removed);

    // A file elsewhere is only taken off the list.
    selectExecutableRow(0);
    r = removeSelectedFFmpegExecutable(ExecutableRemoval::DeleteFile, QStringLiteral("SHA1"));
    EXPECT_TRUE(r.removed);
    EXPECT_FALSE(r.fileDeleted);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(ffmpegExecutableList().empty());
    EXPECT_FALSE(ffmpegCapabilities().CurrentFFmpegExecutable);
    // With the last row gone there is no executable left to describe.
    EXPECT_EQ(r.infoText, QString());
}

TEST_F(FFmpegTest, ALinkInTheUserFolderIsRemovedWithoutItsTarget)
{
    const QString target = writeFile(path(QStringLiteral("real-ffmpeg")), "#!/bin/sh\necho 'ffmpeg version 1'\n", true);
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString link = platform::userDataFolder() + QStringLiteral("/linked-ffmpeg");
    // A link left by an earlier run would make QFile::link fail, as it does not overwrite. Finding
    // nothing to remove is the normal case, so the result is ignored.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(registerFFmpegExecutable(link, QStringLiteral("linked")).registered);
    // No row is selected by hand, because registering has already selected the new one.
    const RemovalResult r = removeSelectedFFmpegExecutable(ExecutableRemoval::DeleteFile, QStringLiteral("SHA1"));
    EXPECT_TRUE(r.fileDeleted);
    // Asks about the link itself; QFileInfo::exists would follow it and answer for the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(FFmpegTest, CopyReplacesAnOlderCopyOfTheSameName)
{
    const QString v1 = writeFile(path(QStringLiteral("ffmpeg-same")), "#!/bin/sh\necho 1\n", true);
    ASSERT_TRUE(copyExecutableToUserFolder(v1).has_value());
    // Rewrites the source in place, so the second copy has the same name and meets the first one
    // in the per-user folder.
    writeFile(v1, "#!/bin/sh\necho 2\n", true);
    const std::optional<QString> copy = copyExecutableToUserFolder(v1);
    ASSERT_TRUE(copy.has_value());
    QFile f(*copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("#!/bin/sh\necho 2\n"));
    // No `.partial` file may be left beside the finished copy.
    EXPECT_FALSE(QFileInfo::exists(*copy + QStringLiteral(".partial")));
    EXPECT_FALSE(copyExecutableToUserFolder(path(QStringLiteral("missing"))).has_value());
}

TEST_F(FFmpegTest, PackageBuildsOfThisSystem)
{
    REQUIRE_FFMPEG();
    fillBatch(1);
    const PackageBuildResult missing = addPackageBuild(PackageBuild::Local, path(QStringLiteral("none")));
    EXPECT_FALSE(missing.added);
    EXPECT_EQ(missing.message, QStringLiteral("No Local FFmpeg version found."));

    // It has the right name and may be run, but prints no version line, so the output decides and
    // not the file name.
    const QString script = writeFile(path(QStringLiteral("ffmpeg")), "#!/bin/sh\necho hello\n", true);
    const PackageBuildResult rejected = addPackageBuild(PackageBuild::Local, script);
    EXPECT_FALSE(rejected.added);
    EXPECT_EQ(rejected.message, QStringLiteral("This does not seems to be a FFmpeg file."));
    EXPECT_TRUE(ffmpegExecutableList().empty());
    // A rejected build leaves the batch as it was; only the successful one further down empties
    // it.
    EXPECT_EQ(BatchItems.count(), 1);

    // The two rejections above need no distribution build and have been checked by now; the skip
    // leaves out only the rest.
    if (!QFileInfo::exists(distributionFFmpegPath())) {
        GTEST_SKIP() << "no distribution ffmpeg";
    }
    const PackageBuildResult debian =
        addPackageBuild(PackageBuild::Distribution, packageBuildPath(PackageBuild::Distribution));
    EXPECT_TRUE(debian.added);
    EXPECT_EQ(debian.message, QStringLiteral("Successfully added a Debian build FFmpeg file."));
    ASSERT_EQ(ffmpegExecutableList().size(), 1u);
    EXPECT_EQ(ffmpegExecutableList()[0].name, QStringLiteral("ffmpeg"));
    EXPECT_EQ(ffmpegExecutableList()[0].path, QStringLiteral("/usr/bin/ffmpeg"));
    EXPECT_TRUE(BatchItems.isEmpty());
    // Used where it is: nothing was copied into the per-user folder.
    EXPECT_FALSE(QFileInfo::exists(platform::userDataFolder() + QStringLiteral("/ffmpeg")));
    // The same build twice is listed once, and chosen again.
    ffmpegExecutableList().push_back({QStringLiteral("other"), path(QStringLiteral("other")), true});
    // Moves the selection off row 0, so that finding it there again shows the repeated build was
    // chosen and not merely left selected.
    selectExecutableRow(1);
    EXPECT_TRUE(addPackageBuild(PackageBuild::Distribution, distributionFFmpegPath()).added);
    EXPECT_EQ(ffmpegExecutableList().size(), 2u);
    EXPECT_EQ(selectedExecutableRow(), 0);
}
