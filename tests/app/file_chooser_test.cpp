// The program's file chooser as the user meets it: every file selected is
// taken, by the list's Return, the name field's Return, Open or a double
// click; what it cannot read is said in words (a folder or a file another
// user may not read, a link to nothing, a link loop, a folder that is gone);
// a save name is taken only where its folder stands and can be written; the
// save and folder choosers make and name new folders; typed names and paths
// are completed; hidden files show on request; the keys of a file dialog
// work; each chooser is titled by what it does, its types named, and each
// kind of choice comes back to the last folder it was answered in.
//
// The tests run as root, who reads everything: "another user" is the
// chooser's own look at the file system made as the user nobody (the look's
// thread takes that user's file-system identity, and the kernel refuses
// what it refuses that user).

#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "app/file_chooser.h"
#include "app/file_types.h"
#include "platform/path_look.h"
#include "support/chooser_clicks.h"
#include "support/modal_answers.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>

namespace kestrova::test {
namespace {

constexpr uid_t kNobody = 65534;

// The chooser's looks at the file system made as the user nobody while it
// lives: each look's thread takes that file-system identity before its
// first call (and with it loses root's right to read and write everything).
class LooksAsAnotherUser {
public:
    LooksAsAnotherUser()
    {
        platform::setPathLookHookForTesting([](const QString&) {
            ::syscall(SYS_setfsgid, kNobody);
            ::syscall(SYS_setfsuid, kNobody);
        });
    }
    ~LooksAsAnotherUser() { platform::setPathLookHookForTesting(nullptr); }
    LooksAsAnotherUser(const LooksAsAnotherUser&) = delete;
    LooksAsAnotherUser& operator=(const LooksAsAnotherUser&) = delete;
};

bool makeFile(const QString& path, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("data") != 4)
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

QStringList listedNames(const FileChooser& chooser)
{
    QStringList names;
    for (int row = 0; row < chooser.EntryList->topLevelItemCount(); ++row)
        names << chooser.EntryList->topLevelItem(row)->text(0);
    return names;
}

// What the list says in place of a folder's entries; empty while it shows
// them.
QString listSays(const FileChooser& chooser)
{
    return chooser.ListPages->currentWidget() == chooser.FolderState ? chooser.FolderState->text() : QString();
}

class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Another user may come in and read, as in a home folder.
        ASSERT_TRUE(QFile::setPermissions(
            dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        media = dir.filePath(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkpath(media + QStringLiteral("/sub")));
        for (const char* name : {"clip1.mkv", "clip2.mkv", "clip3.mkv", "clip4.mkv", "sub/inner.mkv"})
            ASSERT_TRUE(makeFile(in(name)));
        setDialogsForTesting(&asked);
    }
    void TearDown() override { setDialogsForTesting(nullptr); }

    QString in(const char* name) const { return media + QLatin1Char('/') + QLatin1String(name); }

    // A chooser opened in `start` as the desktop opens one, its list filled
    // (or saying why it is not) and its window active.
    std::unique_ptr<FileChooser> open(FileChooser::Mode mode, const QString& start, const QString& title = {})
    {
        auto chooser = std::make_unique<FileChooser>(nullptr, mode, title, start);
        chooser->show();
        QApplication::setActiveWindow(chooser.get());
        // Where it opens (the start, or the last folder of its kind).
        EXPECT_TRUE(listed(*chooser, chooser->folder()));
        return chooser;
    }

    // Once `chooser` shows `folder`: its entries, or what it says instead.
    static bool listed(const FileChooser& chooser, const QString& folder)
    {
        return runEventsUntil([&] {
            return chooser.folder() == folder
                && (chooser.EntryList->topLevelItemCount() > 0 || !listSays(chooser).isEmpty());
        });
    }

    QTemporaryDir dir;
    QString media;
    FakeDialogs asked;
};

TEST_F(FileChooserTest, EveryFileSelectedIsTakenHoweverTheChoiceIsMade)
{
    struct Case {
        const char* how;
        std::function<void(FileChooser&)> choose;
        QStringList taken;
    };
    const Case cases[] = {
        {"Ctrl+A and Return in the list, a folder the current row",
         [](FileChooser& c) {
             c.EntryList->setFocus();
             pressChooserKey(c.EntryList, Qt::Key_Home);
             pressChooserKey(c.EntryList, Qt::Key_A, Qt::ControlModifier);
             pressChooserKey(c.EntryList, Qt::Key_Return);
         },
         {"clip1.mkv", "clip2.mkv", "clip3.mkv", "clip4.mkv"}},
        {"Shift+click and Return in the list",
         [](FileChooser& c) {
             clickChooserRow(c, QStringLiteral("clip1.mkv"));
             clickChooserRow(c, QStringLiteral("clip3.mkv"), Qt::ShiftModifier);
             pressChooserKey(c.EntryList, Qt::Key_Return);
         },
         {"clip1.mkv", "clip2.mkv", "clip3.mkv"}},
        {"Ctrl+click and Return in the name field",
         [](FileChooser& c) {
             clickChooserRow(c, QStringLiteral("clip1.mkv"));
             clickChooserRow(c, QStringLiteral("clip4.mkv"), Qt::ControlModifier);
             c.NameField->setFocus();
             pressChooserKey(c.NameField, Qt::Key_Return);
         },
         {"clip1.mkv", "clip4.mkv"}},
        {"Ctrl+click and Open",
         [](FileChooser& c) {
             clickChooserRow(c, QStringLiteral("clip2.mkv"));
             clickChooserRow(c, QStringLiteral("clip4.mkv"), Qt::ControlModifier);
             c.AcceptButton->click();
         },
         {"clip2.mkv", "clip4.mkv"}},
        {"a double click",
         [](FileChooser& c) { clickChooserRow(c, QStringLiteral("clip3.mkv"), {}, true); },
         {"clip3.mkv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto chooser = open(FileChooser::Mode::OpenFiles, media);
        c.choose(*chooser);
        ASSERT_TRUE(runEventsUntil([&] { return !chooser->isVisible(); })) << "the chooser took nothing";
        EXPECT_EQ(chooser->result(), QDialog::Accepted);
        QStringList expected;
        for (const QString& name : c.taken)
            expected << media + QLatin1Char('/') + name;
        EXPECT_EQ(chooser->chosenFiles(), expected);
        EXPECT_TRUE(asked.warnings.isEmpty()) << asked.warnings.join(u'|').toStdString();
    }
}

TEST_F(FileChooserTest, WhatItCannotReadItSaysInWords)
{
    ASSERT_EQ(::symlink("nothing.mkv", QFile::encodeName(in("gone.mkv")).constData()), 0);
    ASSERT_EQ(::symlink("loop.mkv", QFile::encodeName(in("loop.mkv")).constData()), 0);
    const QString locked = in("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(makeFile(locked + QStringLiteral("/clip.mkv")));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(makeFile(in("secret.mkv"), QFile::ReadOwner | QFile::WriteOwner));

    // Links that lead nowhere are listed as such, not as files of no bytes,
    // and are not taken.
    {
        const auto chooser = open(FileChooser::Mode::OpenFile, media);
        ASSERT_TRUE(runEventsUntil([&] { return chooserRow(*chooser, QStringLiteral("loop.mkv")); }));
        EXPECT_EQ(chooserRow(*chooser, QStringLiteral("gone.mkv"))->text(1), QStringLiteral("Broken link"));
        EXPECT_EQ(chooserRow(*chooser, QStringLiteral("loop.mkv"))->text(1), QStringLiteral("Link loop"));
        const struct {
            const char* row;
            const char* said;
        } links[] = {{"gone.mkv", "gone.mkv\nThis link is broken: the file it leads to is not there."},
                     {"loop.mkv", "loop.mkv\nThis link leads back into itself (a link loop)."}};
        for (const auto& link : links) {
            asked.warnings.clear();
            clickChooserRow(*chooser, QString::fromLatin1(link.row), {}, true);
            EXPECT_TRUE(runEventsUntil([&] { return !asked.warnings.isEmpty(); }));
            EXPECT_EQ(asked.warnings, QStringList{QString::fromLatin1(link.said)});
            EXPECT_TRUE(chooser->isVisible());
        }
    }

    // A folder removed since it was listed is gone; one typed that is not
    // there is none; Up goes on from either.
    {
        const auto chooser = open(FileChooser::Mode::OpenFiles, media);
        ASSERT_TRUE(QFile::remove(in("sub/inner.mkv")) && QDir().rmdir(in("sub")));
        clickChooserRow(*chooser, QStringLiteral("sub"), {}, true);
        EXPECT_TRUE(runEventsUntil([&] {
            return listSays(*chooser) == QStringLiteral("The folder \"%1\" is gone.").arg(in("sub"));
        })) << listSays(*chooser).toStdString();
        chooser->UpButton->click();
        EXPECT_TRUE(runEventsUntil([&] { return chooserRow(*chooser, QStringLiteral("clip1.mkv")); }));

        typeIntoChooserField(chooser->PathField, in("nowhere"));
        pressChooserKey(chooser->PathField, Qt::Key_Return);
        EXPECT_TRUE(runEventsUntil([&] {
            return listSays(*chooser) == QStringLiteral("There is no folder \"%1\".").arg(in("nowhere"));
        })) << listSays(*chooser).toStdString();
    }

    // What another user may not read: a folder typed, a file typed in it, a
    // file of the folder shown.
    const LooksAsAnotherUser nobody;
    const auto chooser = open(FileChooser::Mode::OpenFiles, media);
    ASSERT_TRUE(chooserRow(*chooser, QStringLiteral("clip1.mkv"))) << "another user reads the folder";
    asked.warnings.clear();
    clickChooserRow(*chooser, QStringLiteral("secret.mkv"));
    chooser->AcceptButton->click();
    EXPECT_TRUE(runEventsUntil([&] { return !asked.warnings.isEmpty(); }));
    EXPECT_EQ(asked.warnings, QStringList{QStringLiteral("secret.mkv\nThe file cannot be opened: permission denied.")});

    typeIntoChooserField(chooser->PathField, locked);
    pressChooserKey(chooser->PathField, Qt::Key_Return);
    EXPECT_TRUE(runEventsUntil([&] {
        return listSays(*chooser) == QStringLiteral("The folder \"%1\" cannot be read: permission denied.").arg(locked);
    })) << listSays(*chooser).toStdString();
    asked.warnings.clear();
    typeIntoChooserField(chooser->NameField, QStringLiteral("clip.mkv"));
    pressChooserKey(chooser->NameField, Qt::Key_Return);
    EXPECT_TRUE(runEventsUntil([&] { return !asked.warnings.isEmpty(); }));
    EXPECT_EQ(asked.warnings, QStringList{QStringLiteral("clip.mkv\nThe file cannot be opened: permission denied.")});
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(listSays(*chooser), QStringLiteral("The folder \"%1\" cannot be read: permission denied.").arg(locked))
        << "the warning took the folder's words away";
}

TEST_F(FileChooserTest, ASaveNameIsTakenOnlyWhereItsFolderCanBeWritten)
{
    const QString frozen = in("frozen");
    ASSERT_TRUE(QDir().mkdir(frozen));
    const bool immutable = makeFolderUnwritable(frozen, true);
    struct Case {
        const char* what;
        QString typed;
        bool asAnotherUser;
        QString warned; // empty: taken
    };
    const Case cases[] = {
        {"a folder that is not there", QStringLiteral("nope/out.mp4"), false,
         QStringLiteral("out.mp4\nThe folder \"%1\" is not there.\nPlease verify the correct file name was given.")
             .arg(in("nope"))},
        {"a folder another user may not write in", QStringLiteral("out.mp4"), true,
         QStringLiteral("out.mp4\nThe folder \"%1\" cannot be written: permission denied.").arg(media)},
        {"a folder no one may write in", QStringLiteral("frozen/out.mp4"), false,
         QStringLiteral("out.mp4\nThe folder \"%1\" cannot be written: operation not permitted.").arg(frozen)},
        {"a folder that can be written", QStringLiteral("sub/out.mp4"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.typed.startsWith(QLatin1String("frozen")) && !immutable)
            continue; // no immutable folders here
        std::optional<LooksAsAnotherUser> nobody;
        if (c.asAnotherUser)
            nobody.emplace();
        asked.warnings.clear();
        const auto chooser = open(FileChooser::Mode::Save, media);
        typeIntoChooserField(chooser->NameField, c.typed);
        pressChooserKey(chooser->NameField, Qt::Key_Return);
        if (c.warned.isEmpty()) {
            ASSERT_TRUE(runEventsUntil([&] { return !chooser->isVisible(); }));
            EXPECT_EQ(chooser->chosenFiles(), QStringList{in("sub/out.mp4")});
            EXPECT_TRUE(asked.warnings.isEmpty()) << asked.warnings.join(u'|').toStdString();
            continue;
        }
        EXPECT_TRUE(runEventsUntil([&] { return !asked.warnings.isEmpty(); }));
        EXPECT_EQ(asked.warnings, QStringList{c.warned});
        EXPECT_TRUE(chooser->isVisible()) << "a name that cannot be saved was taken";
        EXPECT_TRUE(chooser->chosenFiles().isEmpty());
    }
    if (immutable)
        makeFolderUnwritable(frozen, false);
}

// New Folder makes the folder beside the window and has it named in the
// list; in a folder chooser the folder named is the one chosen.
TEST_F(FileChooserTest, ANewFolderIsMadeAndNamedInTheList)
{
    const auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    for (const FileChooser::Mode mode : {FileChooser::Mode::Save, FileChooser::Mode::Folder}) {
        SCOPED_TRACE(mode == FileChooser::Mode::Save ? "save" : "folder");
        const auto chooser = open(mode, media);
        ASSERT_TRUE(chooser->NewFolderButton);
        chooser->NewFolderButton->click();
        ASSERT_TRUE(runEventsUntil([&] {
            return editor() && editor()->parentWidget() == chooser->EntryList->viewport();
        })) << "the new folder was not offered to be named";
        EXPECT_TRUE(QFileInfo(in("New Folder")).isDir());
        editor()->selectAll();
        typeIntoChooserField(editor(), QStringLiteral("Clips"));
        pressChooserKey(editor(), Qt::Key_Return);
        // Listed again under its name, and selected.
        ASSERT_TRUE(runEventsUntil([&] {
            QTreeWidgetItem* current = chooser->EntryList->currentItem();
            return current && current->text(0) == QStringLiteral("Clips")
                && !chooserRow(*chooser, QStringLiteral("New Folder"));
        })) << listedNames(*chooser).join(u'|').toStdString();
        // The list shows the name as it is typed; the rename itself is done
        // beside the window.
        EXPECT_TRUE(runEventsUntil([&] { return QFileInfo(in("Clips")).isDir(); }));
        EXPECT_FALSE(QFileInfo::exists(in("New Folder")));
        if (mode == FileChooser::Mode::Folder) {
            chooser->AcceptButton->click();
            ASSERT_TRUE(runEventsUntil([&] { return !chooser->isVisible(); }));
            EXPECT_EQ(chooser->chosenFiles(), QStringList{in("Clips")});
        }
        chooser->reject();
        ASSERT_TRUE(QDir().rmdir(in("Clips")));
    }
    EXPECT_EQ(open(FileChooser::Mode::OpenFiles, media)->NewFolderButton, nullptr) << "open choosers make none";

    // A second new folder beside the first is numbered; where none can be
    // made, the chooser says why.
    const QString frozen = in("frozen");
    ASSERT_TRUE(QDir().mkdir(frozen));
    const auto chooser = open(FileChooser::Mode::Save, media);
    ASSERT_TRUE(QDir().mkdir(in("New Folder")));
    chooser->NewFolderButton->click();
    EXPECT_TRUE(runEventsUntil([&] { return QFileInfo(in("New Folder 2")).isDir(); }));
    if (!makeFolderUnwritable(frozen, true))
        GTEST_SKIP() << "no immutable folders here";
    chooser->goTo(frozen);
    ASSERT_TRUE(runEventsUntil([&] { return chooser->folder() == frozen; }));
    chooser->NewFolderButton->click();
    EXPECT_TRUE(runEventsUntil([&] { return !asked.warnings.isEmpty(); }));
    EXPECT_EQ(asked.warnings,
              QStringList{QStringLiteral("A new folder cannot be made in \"%1\": operation not "
                                         "permitted.")
                              .arg(frozen)});
    makeFolderUnwritable(frozen, false);
}

TEST_F(FileChooserTest, TypedNamesAndPathsAreCompleted)
{
    const auto chooser = open(FileChooser::Mode::OpenFiles, media);
    const auto offered = [](QLineEdit* field) {
        QStringList found;
        QCompleter* completer = field->completer();
        for (int at = 0; completer->setCurrentRow(at); ++at)
            found << completer->currentCompletion();
        return found;
    };
    struct Case {
        const char* what;
        QLineEdit* field;
        QString typed;
        QStringList offered;
    };
    const Case cases[] = {
        {"a name of the folder shown",
         chooser->NameField,
         QStringLiteral("cl"),
         {"clip1.mkv", "clip2.mkv", "clip3.mkv", "clip4.mkv"}},
        {"a name in a folder below it", chooser->NameField, QStringLiteral("sub/i"), {"sub/inner.mkv"}},
        {"a path, its folders only",
         chooser->PathField,
         media + QStringLiteral("/s"),
         {media + QStringLiteral("/sub/")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeIntoChooserField(c.field, c.typed);
        QStringList found;
        EXPECT_TRUE(runEventsUntil([&] {
            found = offered(c.field);
            return found == c.offered;
        })) << found.join(u'|').toStdString();
    }

    // Return in the list of completions, none of them taken, is the
    // field's own: the folder typed is gone to.
    typeIntoChooserField(chooser->PathField, in("sub"));
    QAbstractItemView* completions = chooser->PathField->completer()->popup();
    ASSERT_TRUE(runEventsUntil([&] { return completions->isVisible(); }));
    pressChooserKey(completions, Qt::Key_Return);
    EXPECT_TRUE(listed(*chooser, in("sub")));
    EXPECT_FALSE(completions->isVisible());

    // Return before the listing of the typed path's folder has answered:
    // the chooser goes there, and the list that answer fills stays shut, as
    // it would take the next click and the keys typed next.
    ASSERT_TRUE(QDir().mkdir(in("sub/deeper")) && makeFile(in("sub/deeper/deep.mkv")));
    const auto model = qobject_cast<QStringListModel*>(chooser->PathField->completer()->model());
    ASSERT_TRUE(model);
    chooser->goTo(media);
    ASSERT_TRUE(runEventsUntil([&] { return chooser->folder() == media; }));
    // The window the list closed in is the active one again.
    QApplication::setActiveWindow(chooser.get());
    typeIntoChooserField(chooser->PathField, in("sub/deeper"));
    pressChooserKey(chooser->PathField, Qt::Key_Return);
    ASSERT_TRUE(listed(*chooser, in("sub/deeper")));
    ASSERT_TRUE(runEventsUntil([&] { return model->stringList().contains(in("sub/deeper/")); }))
        << model->stringList().join(u'|').toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(completions->isVisible());
    // The next key typed completes again.
    typeIntoChooserField(chooser->PathField, in("sub/d"));
    EXPECT_TRUE(runEventsUntil([&] { return completions->isVisible(); }));
}

TEST_F(FileChooserTest, HiddenFilesShowOnRequest)
{
    ASSERT_TRUE(makeFile(in(".hidden.mkv")) && QDir().mkdir(in(".config")));
    const auto chooser = open(FileChooser::Mode::OpenFiles, media);
    const QStringList plain = {"sub", "clip1.mkv", "clip2.mkv", "clip3.mkv", "clip4.mkv"};
    EXPECT_EQ(listedNames(*chooser), plain);
    chooser->HiddenFilesButton->click();
    EXPECT_EQ(listedNames(*chooser),
              (QStringList{".config", "sub", ".hidden.mkv", "clip1.mkv", "clip2.mkv", "clip3.mkv", "clip4.mkv"}));
    chooser->HiddenFilesButton->click();
    EXPECT_EQ(listedNames(*chooser), plain);
}

TEST_F(FileChooserTest, TheKeysOfAFileDialogWork)
{
    const auto chooser = open(FileChooser::Mode::OpenFiles, media);
    QWidget* list = chooser->EntryList;
    list->setFocus();
    pressChooserKey(list, Qt::Key_Home);
    pressChooserKey(list, Qt::Key_C, {}, QStringLiteral("c"));
    ASSERT_TRUE(chooser->EntryList->currentItem());
    EXPECT_EQ(chooser->EntryList->currentItem()->text(0), QStringLiteral("clip1.mkv")) << "typing selects";

    struct Case {
        const char* key;
        std::function<void()> press;
        QString folder;
    };
    const Case cases[] = {
        {"Return on a folder",
         [&] {
             clickChooserRow(*chooser, QStringLiteral("sub"));
             pressChooserKey(list, Qt::Key_Return);
         },
         in("sub")},
        {"Backspace in the list",
         [&] {
             list->setFocus();
             pressChooserKey(list, Qt::Key_Backspace);
         },
         media},
        {"Alt+Up in the list",
         [&] {
             list->setFocus();
             pressChooserKey(list, Qt::Key_Up, Qt::AltModifier);
         },
         dir.path()},
        {"Alt+Up in the name field",
         [&] {
             chooser->goTo(in("sub"));
             pressChooserKey(chooser->NameField, Qt::Key_Up, Qt::AltModifier);
         },
         media},
        {"Return on a place",
         [&] {
             chooser->Places->setFocus();
             chooser->Places->setCurrentRow(chooser->Places->count() - 1);
             pressChooserKey(chooser->Places, Qt::Key_Return);
         },
         media},
        // Back and forward through the folders shown.
        {"Alt+Left in the list", [&] { pressChooserKey(list, Qt::Key_Left, Qt::AltModifier); }, in("sub")},
        {"Alt+Left in the name field", [&] { pressChooserKey(chooser->NameField, Qt::Key_Left, Qt::AltModifier); },
         dir.path()},
        {"Alt+Right", [&] { pressChooserKey(list, Qt::Key_Right, Qt::AltModifier); }, in("sub")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.press();
        EXPECT_TRUE(listed(*chooser, c.folder)) << chooser->folder().toStdString();
    }

    // F5 reads the folder again.
    ASSERT_TRUE(makeFile(in("sub/new.mkv")));
    pressChooserKey(chooser->NameField, Qt::Key_F5);
    EXPECT_TRUE(runEventsUntil([&] { return chooserRow(*chooser, QStringLiteral("new.mkv")); }));

    // Tab goes through the chooser as its rows read.
    QList<QWidget*> order;
    const QList<QWidget*> controls = {chooser->PathField,   chooser->UpButton,     chooser->HiddenFilesButton,
                                      chooser->Places,      chooser->EntryList,    chooser->NameField,
                                      chooser->FileTypeBox, chooser->AcceptButton, chooser->CancelButton};
    for (QWidget* at = chooser->PathField->nextInFocusChain(); order.size() < controls.size() - 1;
         at = at->nextInFocusChain()) {
        if (controls.contains(at))
            order << at;
        if (at == chooser->PathField)
            break;
    }
    EXPECT_EQ(order, controls.mid(1));
}

// Through the desktop's dialogs, as the windows open them: each chooser is
// titled by what it does and names its types.
TEST_F(FileChooserTest, EachChooserIsTitledByWhatItDoesAndNamesItsTypes)
{
    resetFileTypesForTesting();
    BuildExecutableFileType();
    DesktopDialogs desktop;
    QString title;
    QStringList types;
    const auto look = [&](FileChooser& chooser) {
        title = chooser.windowTitle();
        types.clear();
        for (int at = 0; at < chooser.FileTypeBox->count(); ++at)
            types << chooser.FileTypeBox->itemText(at);
        chooser.reject();
    };
    const auto lookAtTheOneOpen = [&] {
        FileChooser* opened = nullptr;
        EXPECT_TRUE(runEventsUntil([&] {
            opened = qobject_cast<FileChooser*>(QApplication::activeModalWidget());
            return opened;
        }));
        if (opened)
            look(*opened);
        runEventsUntil([] { return !QApplication::activeModalWidget(); });
    };
    struct Case {
        const char* call;
        std::function<void()> open;
        QString title;
        QStringList types;
    };
    const Case cases[] = {
        {"Add Files",
         [&] {
             answerNextModal<FileChooser>(look);
             desktop.chooseFiles(nullptr, media, {}, {}, true);
         },
         QStringLiteral("Open"),
         {"All Files (*)"}},
        {"the ffmpeg executable",
         [&] {
             answerNextModal<FileChooser>(look);
             desktop.chooseFiles(nullptr, media, QStringLiteral("Choose a working ffmpeg executable."),
                                 QString::fromLatin1(ExecutableFileTypeName), false);
         },
         QStringLiteral("Choose a working ffmpeg executable."),
         {"Executable Files (*)"}},
        {"a save with no title of its own",
         [&] {
             desktop.askSaveFileName(nullptr, media, {}, {}, [](const QString&) {});
             lookAtTheOneOpen();
         },
         QStringLiteral("Save As"),
         {"All Files (*)"}},
        {"a folder with no title of its own",
         [&] {
             desktop.askFolder(nullptr, media, {}, QStringLiteral("Select"), [](const QString&) {});
             lookAtTheOneOpen();
         },
         QStringLiteral("Find Directory"),
         {"All Files (*)"}},
        {"the destination folder",
         [&] {
             answerNextModal<FileChooser>(look);
             desktop.chooseFolder(nullptr, QStringLiteral("Destination Directory"), media);
         },
         QStringLiteral("Destination Directory"),
         {"All Files (*)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        title.clear();
        c.open();
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(types, c.types);
    }
    resetFileTypesForTesting();
}

// A kind of choice (its mode and title) opened in the folder it was first
// opened in, or in none, comes back to the last folder it was answered in,
// as the desktop's dialogs do (the ffmpeg executable's chooser always opens
// on the desktop); opened in a folder of the caller's own, it starts there
// and has the last folder among its places.
TEST_F(FileChooserTest, EachKindOfChoiceRemembersItsLastFolder)
{
    const ScopedHome home;
    ASSERT_TRUE(home.isValid() && makeFile(home.path() + QStringLiteral("/notes.txt")));
    const QString kind = QStringLiteral("Pick a clip (%1)").arg(dir.path());
    {
        const auto chooser = open(FileChooser::Mode::OpenFile, media, kind);
        chooser->goTo(in("sub"));
        ASSERT_TRUE(listed(*chooser, in("sub")));
        chooser->reject();
    }
    EXPECT_TRUE(listed(*open(FileChooser::Mode::OpenFile, media, kind), media)) << "a cancelled choice was remembered";
    {
        const auto chooser = open(FileChooser::Mode::OpenFile, media, kind);
        chooser->goTo(in("sub"));
        ASSERT_TRUE(listed(*chooser, in("sub")));
        clickChooserRow(*chooser, QStringLiteral("inner.mkv"), {}, true);
        ASSERT_TRUE(runEventsUntil([&] { return !chooser->isVisible(); }));
    }
    struct Case {
        const char* opened;
        QString start;
        QString startsIn;
    };
    const Case cases[] = {
        {"in the folder it was first opened in", media, in("sub")},
        {"in no folder", QString(), in("sub")},
        {"in a folder of the caller's own", dir.path(), dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        const auto chooser = open(FileChooser::Mode::OpenFile, c.start, kind);
        EXPECT_TRUE(listed(*chooser, c.startsIn)) << chooser->folder().toStdString();
        QStringList places;
        for (int at = 0; at < chooser->Places->count(); ++at)
            places << chooser->Places->item(at)->data(Qt::UserRole).toString();
        EXPECT_EQ(places.mid(2),
                  c.startsIn == in("sub") ? QStringList{in("sub")} : (QStringList{in("sub"), dir.path()}));
    }
    EXPECT_TRUE(listed(*open(FileChooser::Mode::Save, {}, kind), QDir::homePath())) << "another kind remembered it";
}

} // namespace
} // namespace kestrova::test
