// The program's file chooser, as the desktop shows it, on names whose bytes
// are Latin-1: it lists such a file beside a plain one, shows it as
// "café.mkv" in its list and its name field, and choosing it (a click, or
// the name typed as it is shown) gives its own name, its bytes, not the
// UTF-8 name of the characters shown; a save chooser proposes such a name
// as "café" and answers with the name proposed (its extension added where
// it was typed without one), asking before it replaces the file of that
// name; a folder typed into the name field is entered; a Latin-1 folder
// reads so in the path field and the places, and its path typed as shown
// goes to it.

#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "app/file_chooser.h"
#include "platform/native_name_engine.h"
#include "platform/native_names.h"
#include "support/chooser_clicks.h"
#include "support/modal_answers.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using kestrova::platform::nameOfNative;

namespace {

bool makeFileAt(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "data", 4) == 4;
    ::close(fd);
    return ok;
}

bool holdsPrivateUse(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xEF80 && c.unicode() <= 0xEFFF; });
}

// The names the chooser's list shows of `folder`, in its order, once it has
// listed that folder and shows `count` of them (or what it shows when that
// does not come).
QStringList shownNames(FileChooser& chooser, const QString& folder, int count)
{
    QStringList names;
    test::runEventsUntil(
        [&] {
            names.clear();
            for (int row = 0; row < chooser.EntryList->topLevelItemCount(); ++row)
                names << chooser.EntryList->topLevelItem(row)->text(0);
            return chooser.folder() == folder && names.size() >= count;
        },
        20000);
    return names;
}

QTreeWidgetItem* rowShownAs(FileChooser& chooser, const QString& name)
{
    const QList<QTreeWidgetItem*> found = chooser.EntryList->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// Clicks the row shown as `name`.
void pick(FileChooser& chooser, const QString& name)
{
    QTreeWidgetItem* item = rowShownAs(chooser, name);
    if (!item)
        return;
    QWidget* viewport = chooser.EntryList->viewport();
    const QPointF point = chooser.EntryList->visualItemRect(item).center();
    const QPointF global = viewport->mapToGlobal(point);
    chooser.EntryList->setFocus(Qt::MouseFocusReason); // as the window gives it on a press
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// The chooser made the active window, as the window manager makes a dialog
// that opens: its fields then have the keyboard.
void activate(FileChooser& chooser)
{
    QApplication::setActiveWindow(&chooser);
    test::runEventsUntil([&] { return chooser.isActiveWindow(); });
}

void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Types `text` into `field` key by key, as the keyboard does.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::OtherFocusReason);
    field->clear();
    for (const QChar c : text) {
        const int key = c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

class FileDialogNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        card = QFile::encodeName(dir.path()) + "/card";
        ASSERT_EQ(::mkdir(card.constData(), 0755), 0);
        ASSERT_TRUE(makeFileAt(card + "/caf\xe9.mkv"));
        ASSERT_TRUE(makeFileAt(card + "/plain.mkv"));
        // The boxes the chooser asks or warns with, answered here.
        setDialogsForTesting(&asked);
    }
    void TearDown() override { setDialogsForTesting(nullptr); }

    QTemporaryDir dir;
    QByteArray card;
    DesktopDialogs desktop;
    FakeDialogs asked;
};

} // namespace

TEST_F(FileDialogNames, TheChooserListsShowsAndGivesALatin1Name)
{
    // Opened in the folder, and moved into it by its path typed.
    for (const bool movedInto : {false, true}) {
        SCOPED_TRACE(movedInto ? "moved into" : "opened in");
        const QString folder = QFile::decodeName(card);
        QStringList listed;
        QString nameField;
        test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
            if (movedInto) {
                shownNames(chooser, dir.path(), 1);
                activate(chooser);
                typeInto(chooser.PathField, folder);
                pressKey(chooser.PathField, Qt::Key_Return);
            }
            listed = shownNames(chooser, folder, 2);
            pick(chooser, QStringLiteral("café.mkv"));
            nameField = chooser.NameField->text();
            QMetaObject::invokeMethod(&chooser, "accept");
            if (!test::runEventsUntil([&] { return !chooser.isVisible(); }))
                chooser.reject();
        });
        const QString start = movedInto ? dir.path() : folder;
        const QStringList chosen = desktop.chooseFiles(nullptr, start, QStringLiteral("Add Files"), QString(), true);
        EXPECT_EQ(listed, (QStringList{QStringLiteral("café.mkv"), QStringLiteral("plain.mkv")}));
        EXPECT_EQ(nameField, QStringLiteral("café.mkv"));
        EXPECT_EQ(chosen, QStringList{nameOfNative(card + "/caf\xe9.mkv")});
        EXPECT_TRUE(QFileInfo::exists(chosen.value(0)));
    }
}

TEST_F(FileDialogNames, ASaveDialogProposesALatin1NameAsShownAndAnswersWithIt)
{
    const QString folder = QFile::decodeName(card);
    struct Case {
        const char* what;
        QByteArray proposed; // in the card's folder
        QString defaultSuffix;
        QByteArray saved;  // empty: none, the chooser left open
        bool asked;        // whether to replace a file
        int replaceAnswer; // 0 yes, 1 no
    };
    const Case cases[] = {
        {"a new file", "caf\xe9-DVD.iso", QString(), "caf\xe9-DVD.iso", false, 0},
        {"a new file, its extension added", "caf\xe9 preset", QStringLiteral("prf"), "caf\xe9 preset.prf", false, 0},
        {"over its file, replaced", "caf\xe9.mkv", QString(), "caf\xe9.mkv", true, 0},
        {"over its file, kept", "caf\xe9.mkv", QString(), QByteArray(), true, 1},
        {"over its file, its extension added", "caf\xe9", QStringLiteral("mkv"), "caf\xe9.mkv", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.questions.clear();
        asked.answers = {c.replaceAnswer};
        QString nameField;
        bool stillOpen = false;
        test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
            shownNames(chooser, folder, 2);
            nameField = chooser.NameField->text();
            QMetaObject::invokeMethod(&chooser, "accept");
            test::runEventsUntil([&] { return !chooser.isVisible() || !asked.questions.isEmpty(); });
            stillOpen = chooser.isVisible();
            if (stillOpen)
                chooser.reject();
        });
        SaveFileRequest request(folder, nameOfNative(c.proposed), QStringLiteral("Create DVD ISO File"));
        request.defaultSuffix = c.defaultSuffix;
        const std::optional<QString> chosen = desktop.saveFileName(nullptr, request);
        EXPECT_EQ(nameField, platform::shownName(nameOfNative(c.proposed)));
        EXPECT_FALSE(holdsPrivateUse(nameField));
        EXPECT_EQ(asked.questions,
                  c.asked ? QStringList{platform::shownName(nameOfNative(c.saved.isEmpty() ? c.proposed : c.saved))
                                        + QStringLiteral(" already exists.\nDo you want to replace it?")}
                          : QStringList{});
        if (!c.saved.isEmpty()) {
            EXPECT_EQ(chosen.value_or(QString()), nameOfNative(card + "/" + c.saved));
        } else {
            EXPECT_TRUE(stillOpen);
            EXPECT_FALSE(chosen.has_value());
        }
    }
}

// A name typed by hand as the list shows it ("café.mkv") selects its row,
// and Return answers with the file's own name; a name that names no file
// is refused with a warning, the chooser left open.
TEST_F(FileDialogNames, ALatin1NameTypedAsShownOpensItsFile)
{
    const QString folder = QFile::decodeName(card);
    struct Case {
        const char* what;
        QString typed;
        QList<QByteArray> chosen; // in the card's folder; none: refused
    };
    const Case cases[] = {
        {"one name", QStringLiteral("café.mkv"), {"caf\xe9.mkv"}},
        {"two names in quotes", QStringLiteral("\"café.mkv\" \"plain.mkv\""), {"caf\xe9.mkv", "plain.mkv"}},
        {"a full path as shown", folder + QStringLiteral("/café.mkv"), {"caf\xe9.mkv"}},
        {"a name of no file", QStringLiteral("cafe.mkv"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.warnings.clear();
        QStringList selected;
        bool stillOpen = false;
        test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
            shownNames(chooser, folder, 2);
            activate(chooser);
            typeInto(chooser.NameField, c.typed);
            for (QTreeWidgetItem* row : chooser.EntryList->selectedItems())
                selected << row->text(0);
            selected.sort();
            pressKey(chooser.NameField, Qt::Key_Return);
            test::runEventsUntil([&] { return !chooser.isVisible() || !asked.warnings.isEmpty(); });
            stillOpen = chooser.isVisible();
            if (stillOpen)
                chooser.reject();
        });
        const QStringList chosen = desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
        QStringList expected;
        QStringList expectedShown;
        for (const QByteArray& name : c.chosen) {
            expected << nameOfNative(card + "/" + name);
            expectedShown << platform::shownName(nameOfNative(name));
        }
        if (!c.typed.startsWith(u'/')) {
            EXPECT_EQ(selected, expectedShown);
        }
        QStringList sortedChosen = chosen;
        sortedChosen.sort();
        EXPECT_EQ(sortedChosen, expected);
        EXPECT_EQ(stillOpen, c.chosen.isEmpty());
        EXPECT_EQ(asked.warnings.size(), c.chosen.isEmpty() ? 1 : 0) << asked.warnings.join(u'|').toStdString();
    }
}

// A folder typed into the name field, as a path or as the list shows its
// Latin-1 name, is entered with Return, not answered; its Latin-1 names are
// listed, folders first.
TEST_F(FileDialogNames, AFolderTypedIntoTheNameFieldIsEnteredAndListsItsLatin1Names)
{
    const QByteArray typedInto = QFile::encodeName(dir.path()) + "/typed";
    const QByteArray rawFolder = typedInto + "/caf\xe9 photos";
    ASSERT_EQ(::mkdir(typedInto.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(typedInto + "/caf\xe9.mkv"));
    ASSERT_TRUE(makeFileAt(rawFolder + "/plain.mkv"));
    QStringList listed;
    QStringList listedInRaw;
    bool answered = true;
    test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
        shownNames(chooser, dir.path(), 1);
        activate(chooser);
        typeInto(chooser.NameField, QFile::decodeName(typedInto));
        pressKey(chooser.NameField, Qt::Key_Return);
        listed = shownNames(chooser, QFile::decodeName(typedInto), 2);
        typeInto(chooser.NameField, QStringLiteral("café photos"));
        pressKey(chooser.NameField, Qt::Key_Return);
        listedInRaw = shownNames(chooser, nameOfNative(rawFolder), 1);
        answered = !chooser.isVisible();
        chooser.reject();
    });
    desktop.chooseFiles(nullptr, dir.path(), QStringLiteral("Add Files"), QString(), true);
    EXPECT_FALSE(answered);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("café photos"), QStringLiteral("café.mkv")}));
    EXPECT_EQ(listedInRaw, QStringList{QStringLiteral("plain.mkv")});
}

// A folder whose own name is Latin-1 reads so in the path field and among
// the places; its path typed as shown goes to it, as do Up from inside it
// and its place.
TEST_F(FileDialogNames, ALatin1FolderIsShownInThePathFieldAndThePlaces)
{
    const QByteArray rawFolder = QFile::encodeName(dir.path()) + "/caf\xe9 photos";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(rawFolder + "/plain.mkv"));
    ASSERT_EQ(::mkdir(QByteArray(rawFolder + "/sub").constData(), 0755), 0);
    const QString folder = nameOfNative(rawFolder);
    const QString shownFolder = platform::shownName(folder);
    QString pathField;
    QStringList places;
    QString reachedByTyping;
    QString reachedByUp;
    QString reachedByPlace;
    test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
        shownNames(chooser, folder, 2);
        pathField = chooser.PathField->text();
        for (int row = 0; row < chooser.Places->count(); ++row)
            places << chooser.Places->item(row)->text();
        activate(chooser);

        chooser.goTo(dir.path());
        shownNames(chooser, dir.path(), 1);
        typeInto(chooser.PathField, shownFolder);
        pressKey(chooser.PathField, Qt::Key_Return);
        shownNames(chooser, folder, 2);
        reachedByTyping = chooser.folder();

        chooser.goTo(folder + QStringLiteral("/sub"));
        shownNames(chooser, folder + QStringLiteral("/sub"), 0);
        chooser.UpButton->click();
        shownNames(chooser, folder, 2);
        reachedByUp = chooser.folder();

        chooser.goTo(dir.path());
        shownNames(chooser, dir.path(), 1);
        test::clickStartPlace(chooser);
        shownNames(chooser, folder, 2);
        reachedByPlace = chooser.folder();
        chooser.reject();
    });
    desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
    EXPECT_EQ(pathField, shownFolder);
    EXPECT_TRUE(places.contains(QStringLiteral("café photos"))) << places.join(u'|').toStdString();
    EXPECT_FALSE(holdsPrivateUse(places.join(QString())));
    EXPECT_EQ(reachedByTyping, folder);
    EXPECT_EQ(reachedByUp, folder);
    EXPECT_EQ(reachedByPlace, folder);
}

// The names engine comes only with a name of raw bytes: a chooser that
// shows none leaves every file operation to Qt's own engine.
TEST(FileDialogEngine, AChooserOfPlainNamesLeavesQtsEngineAlone)
{
    if (platform::nativeNameEngineInstalled())
        GTEST_SKIP() << "an earlier test of this process met a name of raw bytes";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makeFileAt(QFile::encodeName(dir.path()) + "/plain.mkv"));
    QStringList listed;
    test::answerNextModal<FileChooser>([&](FileChooser& chooser) {
        listed = shownNames(chooser, dir.path(), 1);
        chooser.reject();
    });
    DesktopDialogs desktop;
    EXPECT_TRUE(desktop.chooseFiles(nullptr, dir.path(), QStringLiteral("Add Files"), QString(), true).isEmpty());
    EXPECT_EQ(listed, QStringList{QStringLiteral("plain.mkv")});
    EXPECT_FALSE(platform::nativeNameEngineInstalled());
}
