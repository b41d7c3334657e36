// Adding, refusing and removing watched folders, switching watching on and
// off, and what each folder's check lists.

#include "watch_folders_fixture.h"

#include "batch/batch_list.h"
#include "prefs/preferences.h"
#include "records/batch_item.h"

namespace kestrova::test {
namespace {

// Compared whole with the message shown, so the wording and the blank line between the sentences
// are part of the test.
const QString NotEmpty = QStringLiteral(
    "There are already files in the selected directory.\n\nPlease make sure it is empty before adding a watch folder.");

// Adding a folder stores its path, gives it the default preset, starts its own timer and writes
// the list file, with no further call needed to save.
TEST_F(WatchFoldersTest, AnEmptyFolderIsAddedWithTheMovPresetAndSavedAtOnce)
{
    const QString in = folder(QStringLiteral("in"));
    // Given with a slash at the end, kept and saved without it.
    EXPECT_TRUE(addFolder(in + QStringLiteral("/")));
    ASSERT_EQ(controller->WatchFolder.size(), 1u);
    const WatchFolderItem& item = *controller->WatchFolder[0];
    EXPECT_EQ(item.volumetoWatch, in);
    EXPECT_EQ(item.WatchFolderPreset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_TRUE(item.WatchFolderisEnable);
    ASSERT_TRUE(item.WFTimer());
    // This timer checks the one folder and runs although watching has not been switched on.
    // Handing files over hangs on another timer, TimerCheckFilesToSend, which setEnabled() starts.
    EXPECT_EQ(item.WFTimer()->period(), 2000);
    EXPECT_EQ(item.WFTimer()->mode(), WatchTimer::Multiple);
    EXPECT_EQ(watchFile(WatchFoldersFileName), (in + QStringLiteral("+++MOV Container [.mov]+++\r\n")).toUtf8());
    EXPECT_TRUE(messages.isEmpty());
}

// Two tests stand in the way of a new folder: it must be empty, and it must be neither watched
// already nor inside a watched folder. The first one that fails gives the message, so the order
// decides what the user reads.
TEST_F(WatchFoldersTest, FoldersThatAreNotEmptyOrAlreadyWatchedAreRefused)
{
    const QString hidden = folder(QStringLiteral("hidden"));
    // A hidden file makes a folder not empty, and so does a bare subfolder in the next case.
    write(hidden + QStringLiteral("/.hidden"), "x");
    const QString withFolder = folder(QStringLiteral("withfolder"));
    folder(QStringLiteral("withfolder/sub"));
    const QString in = folder(QStringLiteral("w"));
    ASSERT_TRUE(addFolder(in));
    messages.clear();
    // The folder is watched but still empty here, so it passes the emptiness test and is refused
    // for being watched.
    EXPECT_FALSE(addFolder(in));
    EXPECT_EQ(messages, QStringList{in + QStringLiteral(" is already being watched.")});
    // The emptiness test comes first.
    const QString inner = folder(QStringLiteral("w/in"));

    struct Case {
        QString folder;
        QString message;
    };
    const std::vector<Case> cases = {
        {hidden, NotEmpty},
        {withFolder, NotEmpty},
        {in, NotEmpty},
        // Its files would be listed by both folders and imported twice.
        {inner, inner + QStringLiteral(" is already being watched.")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also shows that a refusal gives exactly one
        // message.
        messages.clear();
        EXPECT_FALSE(addFolder(c.folder)) << c.folder.toStdString();
        EXPECT_EQ(messages, QStringList{c.message});
    }
    EXPECT_EQ(controller->WatchFolder.size(), 1u);
    // A refusal leaves the saved list as it was, not only the one in memory.
    EXPECT_EQ(watchFile(WatchFoldersFileName), (in + QStringLiteral("+++MOV Container [.mov]+++\r\n")).toUtf8());

    // A path the list file cannot hold.
    const QString broken = folder(QStringLiteral("a+++b"));
    messages.clear();
    EXPECT_FALSE(addFolder(broken));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(broken + QStringLiteral(" cannot be watched")));
}

TEST_F(WatchFoldersTest, RemovingAFolderStopsItsCheckAndSavesTheList)
{
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    ASSERT_TRUE(addFolder(a));
    ASSERT_TRUE(addFolder(b));
    // An index of -1 takes nothing out of the list.
    controller->removeFolder(-1);
    EXPECT_EQ(controller->WatchFolder.size(), 2u);
    // The folders after the removed one move up, so b now has index 0 and the next removeFolder(0)
    // takes it.
    controller->removeFolder(0);
    ASSERT_EQ(controller->WatchFolder.size(), 1u);
    EXPECT_EQ(controller->WatchFolder[0]->volumetoWatch, b);
    EXPECT_EQ(watchFile(WatchFoldersFileName), (b + QStringLiteral("+++MOV Container [.mov]+++\r\n")).toUtf8());
    controller->removeFolder(0);
    // The closing "\r\n" is written for an empty list too, so the file is never left with the
    // folder that was removed last.
    EXPECT_EQ(watchFile(WatchFoldersFileName), QByteArray("\r\n"));
    // With no folder left, watching cannot be switched on.
    EXPECT_FALSE(controller->setEnabled(true));
    EXPECT_EQ(messages, QStringList{QStringLiteral("There are no watchfolders yet.")});
}

// Turning watching on or off moves only the hand-over timer. The preferences are set to known
// values first and read again after each switch, so that a value changed, or put back, on the way
// would show.
TEST_F(WatchFoldersTest, SwitchingWatchingLeavesEveryPreferenceAsTheUserSetIt)
{
    // With no folder: the message, and nothing else at all.
    prefs().PrefOutputFolderSameAsSource = true;
    prefs().PrefEditCommandLine = true;
    // setEnabled() returns the state watching is in afterwards: false here means refused, and
    // false further down means switched off as asked.
    EXPECT_FALSE(controller->setEnabled(true));
    EXPECT_EQ(messages, QStringList{QStringLiteral("There are no watchfolders yet.")});
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Off);
    EXPECT_TRUE(prefs().PrefOutputFolderSameAsSource);
    EXPECT_EQ(preferenceNotices, 0);

    ASSERT_TRUE(addFolder(folder(QStringLiteral("in"))));
    EXPECT_TRUE(controller->setEnabled(true));
    EXPECT_TRUE(controller->enabled());
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Multiple);
    // The hand-over timer has a period of 4000, twice that of a folder's own check.
    EXPECT_EQ(controller->TimerCheckFilesToSend().period(), 4000);
    EXPECT_TRUE(prefs().PrefOutputFolderSameAsSource);
    EXPECT_TRUE(prefs().PrefEditCommandLine);
    EXPECT_FALSE(prefs().PrefStartEncodingAfterAddingFiles);

    // Changed while watching is on: switching off must leave this value too, not put back the one
    // from before.
    prefs().PrefStartEncodingAfterAddingFiles = true;
    EXPECT_FALSE(controller->setEnabled(false));
    EXPECT_EQ(controller->TimerCheckFilesToSend().mode(), WatchTimer::Off);
    EXPECT_TRUE(prefs().PrefStartEncodingAfterAddingFiles);
    EXPECT_TRUE(prefs().PrefOutputFolderSameAsSource);
    EXPECT_TRUE(prefs().PrefEditCommandLine);
    EXPECT_EQ(preferenceNotices, 0);
}

// One check walks the folder and its subfolders in order of path, adds a row for each media file
// and writes a log entry for every file it meets. Rows are a history: a removal or a return adds a
// new one and leaves the older ones alone.
TEST_F(WatchFoldersTest, ACheckListsEveryMediaFileAndPassesOverTheOthers)
{
    const QString in = folder(QStringLiteral("in"));
    ASSERT_TRUE(addFolder(in));
    // Watching on: the log holds the check's entries alone.
    ASSERT_TRUE(controller->setEnabled(true));
    write(in + QStringLiteral("/a.MOV"), "a");
    // Sorted between the two media files, so a check that stopped at the first unknown kind would
    // miss z.mp4.
    write(in + QStringLiteral("/m.txt"), "m");
    write(in + QStringLiteral("/z.mp4"), "z");
    folder(QStringLiteral("in/sub"));
    // Files in subfolders are listed too, and "mp" passes as an extension since it is a piece of
    // "mp4".
    write(in + QStringLiteral("/sub/x.mp"), "x");

    // The files after the text file are taken in the same check.
    scanFolders();
    ASSERT_EQ(controller->pendingFiles().size(), 3u) << statuses().join(u',').toStdString();
    const PendingFile& a = controller->pendingFiles()[0];
    EXPECT_EQ(a.status, QStringLiteral("Added"));
    EXPECT_EQ(a.path, in + QStringLiteral("/a.MOV"));
    // The file holds one byte, but a fresh row starts at "0": the check that lists a file does not
    // fill in its size.
    EXPECT_EQ(a.size, QStringLiteral("0"));
    EXPECT_EQ(a.preset, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(controller->pendingFiles()[1].path, in + QStringLiteral("/sub/x.mp"));
    EXPECT_EQ(controller->pendingFiles()[2].path, in + QStringLiteral("/z.mp4"));
    const auto added = [&](const QString& name) {
        return logTime() + QStringLiteral(" - Added to Watch Folder.\nFile: \"") + in + name + QStringLiteral("\"\n\n");
    };
    // The whole log is compared, so the order of the entries counts as well: a.MOV, m.txt,
    // sub/x.mp, z.mp4.
    EXPECT_EQ(controller->log(),
              added(QStringLiteral("/a.MOV")) + logTime() + QStringLiteral(" - Not a media type: m.txt\nFile: \"") + in
                  + QStringLiteral("/m.txt\"\n\n") + added(QStringLiteral("/sub/x.mp"))
                  + added(QStringLiteral("/z.mp4")));
    // Nothing waits for the next check.
    checkFolders();
    EXPECT_EQ(controller->pendingFiles().size(), 3u);

    // A removal of a listed file is a row of its own; of another, nothing.
    ASSERT_TRUE(QFile::remove(in + QStringLiteral("/a.MOV")));
    ASSERT_TRUE(QFile::remove(in + QStringLiteral("/m.txt")));
    scanFolders();
    ASSERT_EQ(controller->pendingFiles().size(), 4u);
    const PendingFile& removed = controller->pendingFiles()[3];
    EXPECT_EQ(removed.status, QStringLiteral("Removed"));
    EXPECT_EQ(removed.path, in + QStringLiteral("/a.MOV"));
    // A removal has no file left to measure and no preset to use, so its row holds "-1" and an
    // empty preset.
    EXPECT_EQ(removed.size, QStringLiteral("-1"));
    EXPECT_EQ(removed.preset, QString());
    EXPECT_TRUE(controller->log().endsWith(logTime() + QStringLiteral(" - Removed from the Watch Folder.\nFile: \"")
                                           + in + QStringLiteral("/a.MOV\"\n\n")));
    EXPECT_EQ(controller->pendingFiles()[0].status, QStringLiteral("Added")) << "the earlier row stays";

    // Back again: listed again.
    write(in + QStringLiteral("/a.MOV"), "a");
    scanFolders();
    EXPECT_EQ(statuses(), (QStringList{"Added", "Added", "Added", "Removed", "Added"}));
}

// The extension is what follows the last dot, and it passes when it is found anywhere in one long
// text of extensions. So "tif" and even "m" pass, while "clip.mp4.part" is judged by "part" alone
// and fails.
TEST_F(WatchFoldersTest, TheExtensionIsAnyPieceOfTheListLetterCaseIgnored)
{
    // Pins the length of that text: an extension added or taken out changes it, and this number
    // has to follow.
    EXPECT_EQ(watchedExtensionText().size(), 876);
    struct Case {
        const char* name;
        bool listed;
    };
    // "dot." is a case of its own: its extension is empty, and an empty string is found in any
    // text, so the search alone would let it through.
    const Case cases[] = {
        {"CLIP.MOV", true},
        {"clip.mp", true},
        {"pic.tif", true},
        {"x.m", true},
        {"preset.prf", true},
        {"subs.ass", true},
        {"a.b.mkv", true},
        {".prf", true},
        {"notes.txt", false},
        {"subs.srt", false},
        {"archive.zip", false},
        {"noextension", false},
        {"dot.", false},
        {"clip.mp4.part", false},
        // What Add Files encodes, a watched folder takes.
        {"album.dsf", true},
        {"album.dff", true},
        {"take.wv", true},
        {"song.tak", true},
        {"clip.y4m", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasWatchedExtension(QLatin1String(c.name)), c.listed) << c.name;
}

// The saved rows are split at "+++" and at line ends, so a name holding either would spoil the
// file for the rows around it. Such a file gets a log entry in place of a row.
TEST_F(WatchFoldersTest, NamesTheFilesCannotHoldAreLeftOutAndNotedOnce)
{
    const QString in = folder(QStringLiteral("in"));
    ASSERT_TRUE(addFolder(in));
    write(in + QStringLiteral("/a+++b.mp4"), "x");
    write(in + QStringLiteral("/new\nline.mp4"), "x");
    write(in + QStringLiteral("/ok.mp4"), "x");
    scanFolders();
    ASSERT_EQ(controller->pendingFiles().size(), 1u);
    EXPECT_EQ(controller->pendingFiles()[0].path, in + QStringLiteral("/ok.mp4"));
    // One entry for each of the two names.
    EXPECT_EQ(controller->log().count(QStringLiteral("Not added to Watch Folder")), 2);
    // A later check notes nothing more.
    scanFolders();
    EXPECT_EQ(controller->log().count(QStringLiteral("Not added to Watch Folder")), 2);
}

// A folder can be both watched and encoded into. Without this rule each finished output would be
// listed as new input and encoded in its turn. The files to pass over come from the batch: an
// item's output file and the paths its encode line writes.
TEST_F(WatchFoldersTest, ABatchItemsOutputInAWatchedFolderIsNotListed)
{
    const QString in = folder(QStringLiteral("in"));
    ASSERT_TRUE(addFolder(in));
    // The list and the test share this one item, so the fields set after it was appended are seen
    // by the check as well.
    auto item = std::make_shared<BatchItem>();
    item->outputFile = makeFile(in + QStringLiteral("/clip_converted.mov"));
    BatchItems.append(item);
    // A second output its line names (a separate audio track).
    item->sourcePath = makeFile(in + QStringLiteral("/clip.mov"));
    item->plan.encodeLine = QStringLiteral("-i \"") + in + QStringLiteral("/clip.mov\" -y \"") + in
        + QStringLiteral("/clip_converted.mov\" -map 0:a \"") + in + QStringLiteral("/clip_track1.wav\"");
    write(in + QStringLiteral("/clip_converted.mov"), "out");
    write(in + QStringLiteral("/clip_track1.wav"), "out");
    write(in + QStringLiteral("/next.mov"), "in");
    scanFolders();
    // Both outputs are on disk with media extensions, so it is the batch item alone that keeps
    // them out.
    ASSERT_EQ(controller->pendingFiles().size(), 1u);
    EXPECT_EQ(controller->pendingFiles()[0].path, in + QStringLiteral("/next.mov"));
}

// toggleFolder() flips the folder's mark and its timer together. A file that arrives while the
// folder is off is not lost: the first check after it is on again compares what is there with what
// is known and lists it.
TEST_F(WatchFoldersTest, AFolderSwitchedOffIsNotCheckedAndCatchesUpWhenOnAgain)
{
    const QString in = folder(QStringLiteral("in"));
    ASSERT_TRUE(addFolder(in));
    controller->toggleFolder(0);
    const WatchFolderItem& item = *controller->WatchFolder[0];
    EXPECT_FALSE(item.WatchFolderisEnable);
    EXPECT_EQ(item.WFTimer()->mode(), WatchTimer::Off);
    write(in + QStringLiteral("/a.mp4"), "a");
    scanFolders();
    EXPECT_TRUE(controller->pendingFiles().empty());
    controller->toggleFolder(0);
    EXPECT_TRUE(item.WatchFolderisEnable);
    EXPECT_EQ(item.WFTimer()->mode(), WatchTimer::Multiple);
    checkFolders();
    EXPECT_EQ(controller->pendingFiles().size(), 1u);

    // Removed: no check runs, even with its timer on.
    controller->WatchFolder[0]->removeWatchFolder();
    write(in + QStringLiteral("/b.mp4"), "b");
    controller->WatchFolder[0]->WFTimer()->setMode(WatchTimer::Multiple);
    scanFolders();
    EXPECT_EQ(controller->pendingFiles().size(), 1u);
}

// After a start the folders are watched but "Enable Watch Folder" is
// cleared: the files listed are not taken, and the log says so once (until
// watching has been on again), beside each file's own entry.
TEST_F(WatchFoldersTest, FilesListedWhileWatchingIsOffAreToldSoOnce)
{
    const QString in = folder(QStringLiteral("in"));
    ASSERT_TRUE(addFolder(in));
    const QString off = QStringLiteral(" - Watching is off: the files added to the watch folders are not taken until "
                                       "\"Enable Watch Folder\" is checked.\n\n");
    write(in + QStringLiteral("/a.mp4"), "a");
    write(in + QStringLiteral("/b.mp4"), "b");
    scanFolders();
    EXPECT_EQ(controller->log().count(QStringLiteral(" - Added to Watch Folder.")), 2);
    // Two files came in one check, yet the note is written once; it belongs to the period in which
    // watching is off, not to a file.
    EXPECT_EQ(controller->log().count(off), 1) << controller->log().toStdString();
    EXPECT_TRUE(controller->log().contains(logTime() + off));
    write(in + QStringLiteral("/c.mp4"), "c");
    scanFolders();
    EXPECT_EQ(controller->log().count(off), 1);

    // On: nothing said of it; off again: said once more.
    ASSERT_TRUE(controller->setEnabled(true));
    write(in + QStringLiteral("/d.mp4"), "d");
    scanFolders();
    EXPECT_EQ(controller->log().count(off), 1);
    EXPECT_FALSE(controller->setEnabled(false));
    write(in + QStringLiteral("/e.mp4"), "e");
    scanFolders();
    EXPECT_EQ(controller->log().count(QStringLiteral(" - Added to Watch Folder.")), 5);
    EXPECT_EQ(controller->log().count(off), 2) << controller->log().toStdString();
    // No tick runs in this test, so nothing is handed over even for the file that came while
    // watching was on.
    EXPECT_TRUE(imports.empty());
}

// Setting up a folder answers before the folder has been looked at. The listing comes back later,
// and only then is the timer made or the folder shown as off with a message.
TEST_F(WatchFoldersTest, AFolderTheWatcherRefusesIsShownOffAndItsEyeTriesAgain)
{
    // A path that is a file now; later a folder.
    const QString place = dir.filePath(QStringLiteral("later"));
    write(place, "not a folder");
    // Put into the list directly, past the checks that adding a folder makes. The list holds
    // pointers, so this reference stays good when a second folder is added below.
    WatchFolderItem& item = *controller->WatchFolder.emplace_back(std::make_unique<WatchFolderItem>(*controller));
    // True means only that the setup was begun; the path is a file, and that comes out with the
    // listing.
    EXPECT_TRUE(item.watchFolderSetup(place, QStringLiteral("MP4 Container [.mp4]")));
    // Stored and drawn as watched until its listing answers.
    EXPECT_EQ(item.volumetoWatch, place);
    EXPECT_EQ(item.WatchFolderPreset, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_TRUE(item.WatchFolderisEnable);
    waitForLooks();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Could not set watchfolder ") + place
                          + QStringLiteral("\n\nMake sure you have read permissions.")});
    EXPECT_FALSE(item.WatchFolderisEnable);
    EXPECT_FALSE(item.WFTimer());

    ASSERT_TRUE(QFile::remove(place));
    folder(QStringLiteral("later"));
    // Switching a refused folder on starts a new listing, so a folder that has come into being
    // since is taken without being added again.
    controller->toggleFolder(0);
    EXPECT_TRUE(item.WatchFolderisEnable);
    waitForLooks();
    ASSERT_TRUE(item.WFTimer());
    EXPECT_EQ(item.WFTimer()->mode(), WatchTimer::Multiple);
    write(place + QStringLiteral("/clip.mp4"), "x");
    scanFolders();
    EXPECT_EQ(controller->pendingFiles().size(), 1u);
    EXPECT_EQ(messages.size(), 1);

    // Its eye cleared again while a new listing is out: the answer leaves
    // its timer off.
    ASSERT_TRUE(QFile::remove(place + QStringLiteral("/clip.mp4")));
    WatchFolderItem& again = *controller->WatchFolder.emplace_back(std::make_unique<WatchFolderItem>(*controller));
    again.watchFolderSetup(folder(QStringLiteral("again")), QStringLiteral("MP4 Container [.mp4]"));
    // Switched off before its listing has answered. The answer still makes the timer but has to
    // respect the mark, or a folder shown as off would be checked.
    controller->toggleFolder(1);
    waitForLooks();
    EXPECT_FALSE(again.WatchFolderisEnable);
    ASSERT_TRUE(again.WFTimer());
    EXPECT_EQ(again.WFTimer()->mode(), WatchTimer::Off);
}

} // namespace
} // namespace kestrova::test
