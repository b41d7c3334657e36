/*
 * Checks the table of file types and the code that uses it: matching a file on disk, building
 * dialog patterns, listing files in the chooser window and answering drags. A filter travels as
 * one string of type names joined by semicolons, taken from LutFileTypes() or MediaFileTypes() or
 * written out by hand. The types and their registrations are process-wide state, so the fixture
 * clears and rebuilds them before each test and clears them again afterwards. Matching depends on
 * a file's mode and on whether a path is a folder as well as on its name, so most tests that match
 * paths create real entries in the fixture's temporary folder.
 */
#include "app/file_chooser.h"
#include "app/file_types.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

using namespace kestrova;

namespace {

// Each test gets its own instance and so its own empty folder; files made by one test can't turn
// up in another's listing.
class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset has to come before the build calls: the tests count registrations, and one of
        // them leaves Video/mm registered twice.
        resetFileTypesForTesting();
        // The build calls fill the three lists with 4, 73 and 1 types, which is the 78 that the
        // registry test expects.
        BuildLutFileTypes();
        BuildMediaFileTypes();
        BuildExecutableFileType();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to write
        // into a folder that was not created.
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { resetFileTypesForTesting(); }

    // Writes a one-byte file into the temporary folder and returns its full path; an existing file
    // of that name is overwritten. A failed open is reported with EXPECT because gtest's ASSERT
    // macros can't be used in a function that returns a value.
    QString makeFile(const QString& name, bool executable = false)
    {
        QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The permissions are set outright instead of being left to the process defaults, so the
        // owner's execute bit is there exactly when the caller asks for it.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        QFile::setPermissions(path, perms);
        return path;
    }

    // Builds the filter text from the list independently of the tested functions, to compare with
    // theirs. Separators stand only between names, so an empty list gives an empty text.
    QString joinedNames(const std::vector<FileTypePtr>& list)
    {
        QStringList names;
        for (const FileTypePtr& type : list)
            names << type->name();
        return names.join(QLatin1Char(';'));
    }

    // Deletes the directory and its contents when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir folder;
};

} // namespace

TEST_F(FileTypesTest, MediaFilterTextNamesAll73TypesInOrder)
{
    const QString text = MediaFileTypes();
    EXPECT_EQ(text, joinedNames(MediaFileTypeList()));
    EXPECT_EQ(MediaFileTypeList().size(), 73u);
    // Splitting gives 73 parts only if there are 72 separators, so this also shows that no type
    // name contains a semicolon.
    EXPECT_EQ(text.split(QLatin1Char(';')).size(), 73);
    // The 739 characters are 72 semicolons and 667 characters of names; a letter added to or lost
    // from any name changes the total.
    EXPECT_EQ(text.size(), 739);
    EXPECT_TRUE(text.startsWith(QLatin1String("video;video/x-ms-wmv;video/avi;audio;")));
    EXPECT_TRUE(text.endsWith(QLatin1String(";audio/wma;Misc")));
    EXPECT_FALSE(text.contains(QLatin1Char(' ')));
}

TEST_F(FileTypesTest, LutFilterTextAndSetSizes)
{
    EXPECT_EQ(LutFileTypes(), QStringLiteral("Video/Cube;Video/dat;Video/3dl;Video/m3d"));
    EXPECT_EQ(LutFileTypes(), joinedNames(LutFileTypeList()));
    ASSERT_EQ(ExecutableFileTypeList().size(), 1u);
    EXPECT_EQ(ExecutableFileType()->name(), QStringLiteral("Untitled"));
    EXPECT_EQ(AudioFileType()->name(), QStringLiteral("audio"));
    // Compares addresses, not names: the audio type must be the very object at index 3 of the
    // media list, so that a change made through one is seen through the other.
    EXPECT_EQ(AudioFileType().get(), MediaFileTypeList()[3].get());
}

TEST_F(FileTypesTest, NamesAreDistinctIgnoringCaseAndEachIsRegisteredOnce)
{
    // Lower-casing before the insert makes two names that differ only in case fall together, and
    // the set would then hold fewer than 78.
    QSet<QString> lowered;
    for (const auto* list : {&LutFileTypeList(), &MediaFileTypeList(), &ExecutableFileTypeList()})
        for (const FileTypePtr& type : *list)
            lowered.insert(type->name().toLower());
    EXPECT_EQ(lowered.size(), 78);

    // The users of the audio and executable types turn them into names again.
    EXPECT_EQ(AudioFileType()->toName(), QStringLiteral("audio"));
    EXPECT_EQ(ExecutableFileType()->toName(), QStringLiteral("Untitled"));
    // The counts are read after the toName() calls above, so a toName() that registered an
    // unchanged type again would show here as a count of 2.
    const QStringList registered = FileTypeRegistry::registeredNames();
    EXPECT_EQ(registered.size(), 78);
    for (const QString& name : registered)
        EXPECT_EQ(FileTypeRegistry::registrationCount(name), 1) << name.toStdString();
}

// Follows one type through a change: it is registered once by the build, a setter clears its
// registered state, and the next toName() registers it again under the same name, taking the count
// from 1 to 2.
TEST_F(FileTypesTest, ChangingARegisteredTypeWithdrawsItsRegistration)
{
    FileTypePtr type = FileTypeRegistry::find(QStringLiteral("Video/mm"));
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->isRegistered());
    type->setMacType(QStringLiteral("XX"));
    EXPECT_FALSE(type->isRegistered());
    // The returned name is not needed; the call is made for the registration it brings about.
    type->toName();
    EXPECT_TRUE(type->isRegistered());
    EXPECT_EQ(FileTypeRegistry::registrationCount(QStringLiteral("Video/mm")), 2);
}

TEST_F(FileTypesTest, FieldsOfSomeTypes)
{
    const FileTypePtr wma = FileTypeRegistry::find(QStringLiteral("audio/wma"));
    ASSERT_TRUE(wma);
    EXPECT_EQ(wma->uti(), QStringLiteral("public.wma"));
    EXPECT_EQ(wma->conformsTo(), QStringLiteral("public.audio"));
    const FileTypePtr folderType = FileTypeRegistry::find(QStringLiteral("special/folder"));
    ASSERT_TRUE(folderType);
    EXPECT_TRUE(folderType->extensions().isEmpty());
    EXPECT_EQ(folderType->macType(), QStringLiteral("fold"));
    EXPECT_EQ(folderType->macCreator(), QStringLiteral("MACS"));
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("audio"))->macCreator(), QStringLiteral("hook"));
    // The comparison is exact, so the trailing space that fills the code up to four characters
    // counts.
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("audio/mp3"))->macType(), QStringLiteral("Mp3 "));
    // In Qt a null string equals an empty one, so this accepts either form of "no creator".
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("Misc"))->macCreator(), QString());
    // This entry has no leading dot, which is why the test of extension lists exempts the type
    // from its dot check.
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("FFmpeg"))->extensions(), QStringLiteral("FFMPEG"));
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("Video/Cube"))->macCreator(), QStringLiteral("TVOD"));
    EXPECT_EQ(FileTypeRegistry::find(QStringLiteral("Video/dat"))->macCreator(), QString());
    for (const auto* list : {&LutFileTypeList(), &MediaFileTypeList(), &ExecutableFileTypeList()})
        for (const FileTypePtr& type : *list) {
            EXPECT_TRUE(type->imported());
            EXPECT_TRUE(type->mimeType().isEmpty());
        }
}

TEST_F(FileTypesTest, NoExtensionListHoldsAnEntryTwice)
{
    for (const auto* list : {&LutFileTypeList(), &MediaFileTypeList(), &ExecutableFileTypeList()}) {
        for (const FileTypePtr& type : *list) {
            // Skipping empty parts matters for types without extensions, such as special/folder:
            // splitting an empty text would otherwise give one empty entry, which fails the dot
            // check.
            const QStringList extensions = type->extensions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // A repeated entry makes the set smaller than the list: ".a;.b;.a" would give 2
            // against 3. The comparison respects case, so ".a" and ".A" count as two entries.
            EXPECT_EQ(QSet<QString>(extensions.begin(), extensions.end()).size(), extensions.size())
                << type->name().toStdString();
            for (const QString& extension : extensions)
                if (type->name() != QLatin1String("FFmpeg")) {
                    EXPECT_TRUE(extension.startsWith(QLatin1Char('.'))) << extension.toStdString();
                }
        }
    }
}

TEST_F(FileTypesTest, WhichFilesAFilterAccepts)
{
    struct Row {
        const char* filter;
        const char* file;
        bool accepted;
    };
    const QString media = MediaFileTypes();
    // The rows below keep bare pointers into this array, so it must stay alive and unchanged until
    // the loop is done.
    const QByteArray mediaText = media.toUtf8();
    const Row rows[] = {
        // The audio settings chooser: audio files, not containers of video.
        {"audio", "song.flac", true},
        {"audio", "song.wav", true},
        {"audio", "song.m4a", true},
        {"audio", "song.dts", true},
        {"audio", "clip.mka", false},
        {"audio", "clip.mp4", false},
        {"audio", "clip.mkv", false},
        // The audio merge choosers use the whole media set.
        {mediaText.constData(), "song.flac", true},
        {mediaText.constData(), "clip.mka", true},
        {mediaText.constData(), "clip.mp4", true},
        {mediaText.constData(), "clip.mkv", true},
        {mediaText.constData(), "notes.txt", false},
        {mediaText.constData(), "noextension", false},
        // Upper-case extensions are the same files.
        {mediaText.constData(), "CLIP.MKV", true},
        {mediaText.constData(), "Clip.Mov", true},
        {"audio", "SONG.FLAC", true},
        // .vfw only under video/avi, .braw only under Misc.
        {"video/avi", "old.vfw", true},
        {"video", "old.vfw", false},
        {"Misc", "raw.braw", true},
        {"video", "raw.braw", false},
        // LUT files, each under its own type.
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.cube", true},
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.CUBE", true},
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.dat", true},
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.3dl", true},
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.m3d", true},
        {"Video/Cube;Video/dat;Video/3dl;Video/m3d", "look.png", false},
        {"Video/Cube", "look.dat", false},
        // The executable type goes by the file's mode, not its name.
        {"Untitled", "ffmpeg.exe", false},
    };
    for (const Row& row : rows) {
        // The file is made without the execute bit, which is what the "ffmpeg.exe" row relies on
        // to be refused.
        const QString path = makeFile(QString::fromLatin1(row.file));
        EXPECT_EQ(fileMatchesFilter(QString::fromUtf8(row.filter), QFileInfo(path)), row.accepted)
            << row.file << " in " << QString::fromUtf8(row.filter).left(30).toStdString();
        // Only one file exists at a time, so clip.mkv and CLIP.MKV can't collide on a file system
        // that ignores case.
        QFile::remove(path);
    }
}

TEST_F(FileTypesTest, TheExecutableTypeTakesAnyExecutableFile)
{
    EXPECT_TRUE(fileMatchesFilter(QStringLiteral("Untitled"), QFileInfo(makeFile("ffmpeg", true))));
    EXPECT_TRUE(fileMatchesFilter(QStringLiteral("Untitled"), QFileInfo(makeFile("ffmpeg-6.1", true))));
    EXPECT_FALSE(fileMatchesFilter(QStringLiteral("Untitled"), QFileInfo(makeFile("readme", false))));
    // Folders commonly carry execute permission too, meaning that they may be entered, so the mode
    // alone is not enough to accept a path.
    EXPECT_FALSE(fileMatchesFilter(QStringLiteral("Untitled"), QFileInfo(folder.path())));
}

// The media text includes the special/folder type, while the LUT text and "audio" alone do not, so
// the same folder gets different answers.
TEST_F(FileTypesTest, FoldersBelongToTheMediaSetOnly)
{
    QDir(folder.path()).mkdir(QStringLiteral("season1"));
    const QFileInfo dir(folder.filePath(QStringLiteral("season1")));
    EXPECT_TRUE(fileMatchesFilter(MediaFileTypes(), dir));
    EXPECT_FALSE(fileMatchesFilter(LutFileTypes(), dir));
    EXPECT_FALSE(fileMatchesFilter(QStringLiteral("audio"), dir));
}

TEST_F(FileTypesTest, DialogFiltersOfferLowerAndUpperCaseExtensions)
{
    const QStringList lut = dialogNameFilters(LutFileTypes());
    EXPECT_EQ(lut,
              (QStringList{"Video/Cube (*.cube *.CUBE)", "Video/dat (*.dat *.DAT)", "Video/3dl (*.3dl *.3DL)",
                           "Video/m3d (*.m3d *.M3D)"}));
    // This type has no extensions to list, so it is offered under a readable label with a pattern
    // that matches every name.
    EXPECT_EQ(dialogNameFilters(QStringLiteral("Untitled")), QStringList{"Executable Files (*)"});
    const QStringList media = dialogNameFilters(MediaFileTypes());
    EXPECT_EQ(media.size(), 72); // special/folder is not a file type to pick
    EXPECT_TRUE(media.contains(QStringLiteral("video/avi (*.avi *.AVI *.vfw *.VFW)")));
    EXPECT_TRUE(media.contains(QStringLiteral("Video/.dvr-ms (*.dvr-ms *.DVR-MS)")));

    // A case-sensitive listing with those patterns, as the desktop's
    // dialogs do it, finds the upper-case files.
    makeFile("A.CUBE");
    makeFile("b.cube");
    makeFile("c.Cube");
    makeFile("d.txt");
    QDir dir(folder.path());
    // Without the CaseSensitive flag QDir ignores case in name filters, and "*.cube" alone would
    // match all three cube files.
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setNameFilters({QStringLiteral("*.cube"), QStringLiteral("*.CUBE")});
    // c.Cube matches neither pattern: offering the lower-case and upper-case forms does not cover
    // mixed case.
    EXPECT_EQ(dir.entryList(), (QStringList{"A.CUBE", "b.cube"}));
}

// The chooser offers one choice per type of its filter text and lists the
// folders and the files of the type chosen; the executable type lists
// executable files only, whatever their names.
TEST_F(FileTypesTest, TheChooserListsTheFilesOfTheTypeChosen)
{
    makeFile("tool", true);
    makeFile("tool.exe");
    makeFile("A.CUBE");
    makeFile("b.cube");
    makeFile("d.txt");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    struct Case {
        const char* what;
        QString filterText;
        QStringList choices;
        QStringList listed; // folders first, then by name
    };
    const Case cases[] = {
        {"executable", QStringLiteral("Untitled"), {"Executable Files (*)"}, {"sub", "tool"}},
        {"3D LUT",
         LutFileTypes(),
         {"Video/Cube (*.cube *.CUBE)", "Video/dat (*.dat *.DAT)", "Video/3dl (*.3dl *.3DL)",
          "Video/m3d (*.m3d *.M3D)"},
         {"sub", "A.CUBE", "b.cube"}},
        {"no filter", QString(), {"All Files (*)"}, {"sub", "A.CUBE", "b.cube", "d.txt", "tool", "tool.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileChooser chooser(nullptr, FileChooser::Mode::OpenFile, QStringLiteral("Choose"), folder.path());
        // For an empty text the setter is not called at all, so the last case checks what a
        // chooser shows by default.
        if (!c.filterText.isEmpty())
            chooser.setFileTypes(c.filterText);
        QStringList listed;
        // The list may fill while events run, so each poll reads all rows afresh. Waiting for "at
        // least" the expected number lets a list with too many rows end the wait at once and fail
        // in the exact comparison below.
        EXPECT_TRUE(kestrova::test::runEventsUntil([&] {
            listed.clear();
            for (int row = 0; row < chooser.EntryList->topLevelItemCount(); ++row)
                listed << chooser.EntryList->topLevelItem(row)->text(0);
            return listed.size() >= c.listed.size();
        }));
        QStringList choices;
        for (int at = 0; at < chooser.FileTypeBox->count(); ++at)
            choices << chooser.FileTypeBox->itemText(at);
        EXPECT_EQ(choices, c.choices);
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(FileTypesTest, DropsAreAcceptedWhenOneFileBelongsToTheTypes)
{
    QMimeData drag;
    // One match is enough for the whole drag: notes.txt belongs to neither set, but clip.MP4
    // carries the media answer, whatever its case.
    drag.setUrls({QUrl::fromLocalFile(makeFile("notes.txt")), QUrl::fromLocalFile(makeFile("clip.MP4"))});
    EXPECT_TRUE(dropMatchesFilter(MediaFileTypes(), &drag));
    EXPECT_FALSE(dropMatchesFilter(LutFileTypes(), &drag));
    QMimeData text;
    // The text looks like a media file's name, but the drag holds no URLs, so there is no file to
    // accept.
    text.setText(QStringLiteral("clip.mp4"));
    EXPECT_FALSE(dropMatchesFilter(MediaFileTypes(), &text));
    EXPECT_FALSE(dropMatchesFilter(MediaFileTypes(), nullptr));
}

// A drag is answered from its names alone, whatever lies under them (none
// of these paths exists): the drop's walk looks at them later.
TEST_F(FileTypesTest, DragsAreAnsweredFromTheNamesAlone)
{
    struct Row {
        const char* name;
        QString filter;
        bool accepted;
    };
    // This folder is never created, so an answer that looked at the disk would find neither a file
    // nor a folder under it.
    const QString gone = folder.filePath(QStringLiteral("gone"));
    // A name that fits no extension is still accepted for media when it could be a folder's. The
    // last row is accepted because a name can't tell whether the file has its execute bit.
    const Row rows[] = {
        {"clip.MKV", MediaFileTypes(), true},
        {"clips", MediaFileTypes(), true},     // may be a folder
        {"Film.2020", MediaFileTypes(), true}, // a folder's name with a dot
        {"Season 1.S01", MediaFileTypes(), true},
        {"notes.txt", MediaFileTypes(), false}, // a file of another kind
        {"lone.srt", MediaFileTypes(), false},
        {"grade.cube", LutFileTypes(), true},
        {"clips", LutFileTypes(), false}, // no folders there
        {"ffmpeg-6.1", QStringLiteral("Untitled"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData drag;
        drag.setUrls({QUrl::fromLocalFile(gone + QLatin1Char('/') + QLatin1String(row.name))});
        EXPECT_EQ(dropMatchesFilter(row.filter, &drag), row.accepted);
    }
}
