// The program's file dialogs, as the desktop shows them, on names whose bytes
// are Latin-1: the chooser of Add Files lists such a file beside a plain one
// in a folder never looked at before, shows it as "café.mkv" in its list and
// its name field, and choosing it gives its own name (its bytes), not the
// UTF-8 name Qt alone would make of it; a save dialog proposes such a name
// as "café" and answers with the name proposed, asking before it replaces
// the file of that name; a name typed as shown opens its file, a Latin-1
// folder reads so in the "Look in" box and the sidebar, and Qt's own boxes
// over the dialog quote such a name as shown.

#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "platform/native_name_engine.h"
#include "platform/native_names.h"
#include "support/modal_answers.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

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

// The view the chooser shows its folder in: its list, or its details.
QAbstractItemView* listOf(QFileDialog& chooser)
{
    auto* list = chooser.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    return list->isVisible() ? list : chooser.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
}

QLineEdit* nameFieldOf(QFileDialog& chooser)
{
    return chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The names the chooser's list shows of its folder, sorted, once it shows
// `count` of them (or what it shows when that does not come).
QStringList shownNames(QFileDialog& chooser, int count)
{
    QAbstractItemView* list = listOf(chooser);
    QStringList names;
    test::runEventsUntil(
        [&] {
            names.clear();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                names << list->model()->index(row, 0, root).data().toString();
            names.sort();
            return names.size() >= count;
        },
        20000);
    return names;
}

// Clicks the row shown as `name`.
void pick(QFileDialog& chooser, const QString& name)
{
    QAbstractItemView* list = listOf(chooser);
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        const QModelIndex at = list->model()->index(row, 0, root);
        if (at.data().toString() != name)
            continue;
        const QPointF point = list->visualRect(at).center();
        const QPointF global = list->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        list->setFocus(Qt::MouseFocusReason); // as the window gives it on a press
        QApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &release);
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
    }

    QTemporaryDir dir;
    QByteArray card;
    DesktopDialogs desktop;
};

} // namespace

TEST_F(FileDialogNames, TheChooserListsShowsAndGivesALatin1Name)
{
    // Opened in the folder, and moved into it from its parent as the
    // "Look in" list or a typed path moves (read only once Qt has listed it).
    const QByteArray card2 = QFile::encodeName(dir.path()) + "/card2";
    ASSERT_EQ(::mkdir(card2.constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(card2 + "/caf\xe9.mkv"));
    ASSERT_TRUE(makeFileAt(card2 + "/plain.mkv"));
    for (const bool movedInto : {false, true}) {
        SCOPED_TRACE(movedInto ? "moved into" : "opened in");
        // A folder not looked at before each time.
        const QByteArray shown = movedInto ? card2 : card;
        const QString folder = QFile::decodeName(shown);
        QStringList listed;
        QString nameField;
        test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
            if (movedInto)
                chooser.setDirectory(folder);
            listed = shownNames(chooser, 2);
            pick(chooser, QStringLiteral("café.mkv"));
            nameField = nameFieldOf(chooser)->text();
            QMetaObject::invokeMethod(&chooser, "accept");
        });
        const QString start = movedInto ? dir.path() : folder;
        const QStringList chosen = desktop.chooseFiles(nullptr, start, QStringLiteral("Add Files"), QString(), true);
        EXPECT_EQ(listed, (QStringList{QStringLiteral("café.mkv"), QStringLiteral("plain.mkv")}));
        EXPECT_EQ(nameField, QStringLiteral("café.mkv"));
        EXPECT_EQ(chosen, QStringList{nameOfNative(shown + "/caf\xe9.mkv")});
        EXPECT_TRUE(QFileInfo::exists(chosen.value(0)));
    }
}

TEST_F(FileDialogNames, ASaveDialogProposesALatin1NameAsShownAndAnswersWithIt)
{
    FakeDialogs asked; // the question of replacing, asked over the dialog
    setDialogsForTesting(&asked);
    const QString folder = QFile::decodeName(card);
    struct Case {
        const char* what;
        QByteArray proposed; // in the card's folder
        bool exists;
        int replaceAnswer; // 0 yes, 1 no
    };
    const Case cases[] = {
        {"a new file", "caf\xe9-DVD.iso", false, 0},
        {"over its file, replaced", "caf\xe9.mkv", true, 0},
        {"over its file, kept", "caf\xe9.mkv", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.questions.clear();
        asked.answers = {c.replaceAnswer};
        QString nameField;
        bool stillOpen = false;
        test::answerNextModal<QFileDialog>([&](QFileDialog& dialog) {
            nameField = nameFieldOf(dialog)->text();
            QMetaObject::invokeMethod(&dialog, "accept");
            stillOpen = dialog.isVisible();
            if (stillOpen)
                dialog.reject();
        });
        const std::optional<QString> chosen =
            desktop.saveFileName(nullptr, {folder, nameOfNative(c.proposed), QStringLiteral("Create DVD ISO File")});
        EXPECT_EQ(nameField, platform::shownName(nameOfNative(c.proposed)));
        EXPECT_FALSE(holdsPrivateUse(nameField));
        EXPECT_EQ(asked.questions,
                  c.exists ? QStringList{platform::shownName(nameOfNative(c.proposed))
                                         + QStringLiteral(" already exists.\nDo you want to replace it?")}
                           : QStringList{});
        if (c.replaceAnswer == 0) {
            EXPECT_EQ(chosen.value_or(QString()), nameOfNative(card + "/" + c.proposed));
        } else {
            EXPECT_TRUE(stillOpen);
            EXPECT_FALSE(chosen.has_value());
        }
    }
    setDialogsForTesting(nullptr);
}

namespace {

// The chooser made the active window, as the window manager makes a dialog
// that opens: its name field then has the keyboard.
void activate(QFileDialog& chooser)
{
    QApplication::setActiveWindow(&chooser);
    test::runEventsUntil([&] { return chooser.isActiveWindow(); });
}

// Runs `act` on the next popup menu once it shows (one that waits in its
// own event loop); the act must close it.
void answerNextMenu(std::function<void(QMenu&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        act(*menu);
    });
    timer->start();
}

// Types `text` into `field` key by key, as the keyboard does.
void typeInto(QWidget* field, const QString& text)
{
    field->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        const int key = c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QStringList textsOf(const QAbstractItemModel& model, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data(role).toString();
    return texts;
}

} // namespace

// A name typed by hand as the list shows it ("café.mkv") selects its file,
// the Open button takes it and Return answers with the file's own name; a
// name that names no file leaves Open greyed.
TEST_F(FileDialogNames, ALatin1NameTypedAsShownOpensItsFile)
{
    const QString folder = QFile::decodeName(card);
    struct Case {
        const char* what;
        QString typed;
        QList<QByteArray> chosen; // in the card's folder; none: Open stays greyed
    };
    const Case cases[] = {
        {"one name", QStringLiteral("café.mkv"), {"caf\xe9.mkv"}},
        {"two names in quotes", QStringLiteral("\"café.mkv\" \"plain.mkv\""), {"caf\xe9.mkv", "plain.mkv"}},
        {"a name of no file", QStringLiteral("cafe.mkv"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool openEnabled = false;
        QStringList selected;
        test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
            shownNames(chooser, 2);
            activate(chooser);
            QLineEdit* field = nameFieldOf(chooser);
            typeInto(field, c.typed);
            QPushButton* open =
                chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
            openEnabled = open->isEnabled();
            const QModelIndexList rows = listOf(chooser)->selectionModel()->selectedRows();
            for (const QModelIndex& row : rows)
                selected << row.data().toString();
            selected.sort();
            if (!c.chosen.isEmpty())
                pressKey(field, Qt::Key_Return);
            if (chooser.isVisible())
                chooser.reject();
        });
        const QStringList chosen = desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
        QStringList expected;
        QStringList expectedShown;
        for (const QByteArray& name : c.chosen) {
            expected << nameOfNative(card + "/" + name);
            expectedShown << platform::shownName(nameOfNative(name));
        }
        EXPECT_EQ(openEnabled, !c.chosen.isEmpty());
        EXPECT_EQ(selected, expectedShown);
        QStringList sortedChosen = chosen;
        sortedChosen.sort();
        EXPECT_EQ(sortedChosen, expected);
    }
}

// A folder never looked at before, its path typed into the name field as
// the user types it (Qt lists it for its completion before it is entered)
// and entered with Return: its Latin-1 names are listed as it shows.
TEST_F(FileDialogNames, AFolderTypedIntoTheNameFieldListsItsLatin1Names)
{
    const QByteArray typedInto = QFile::encodeName(dir.path()) + "/typed";
    ASSERT_EQ(::mkdir(typedInto.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QByteArray(typedInto + "/caf\xe9 photos").constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(typedInto + "/caf\xe9.mkv"));
    QStringList listed;
    QString entered;
    test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
        shownNames(chooser, 1);
        activate(chooser);
        auto* model = chooser.findChild<QFileSystemModel*>();
        bool loaded = false;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &chooser, [&](const QString& folder) {
            loaded |= QDir::cleanPath(folder) == QFile::decodeName(typedInto);
        });
        typeInto(nameFieldOf(chooser), QFile::decodeName(typedInto) + QStringLiteral("/"));
        test::runEventsUntil([&] { return loaded; });
        pressKey(nameFieldOf(chooser), Qt::Key_Return);
        entered = chooser.directory().absolutePath();
        listed = shownNames(chooser, 2);
        chooser.reject();
    });
    desktop.chooseFiles(nullptr, dir.path(), QStringLiteral("Add Files"), QString(), true);
    EXPECT_EQ(entered, QFile::decodeName(typedInto));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("café photos"), QStringLiteral("café.mkv")}));
}

// A folder whose own name is Latin-1 reads so in the "Look in" box and its
// list of the folders above, and in the sidebar once dragged there; going to
// it from either (the sidebar's entry, the "Look in" entry above a folder
// in it) reaches the folder itself.
TEST_F(FileDialogNames, ALatin1FolderIsShownInTheLookInBoxAndTheSidebar)
{
    const QByteArray rawFolder = QFile::encodeName(dir.path()) + "/caf\xe9 photos";
    ASSERT_EQ(::mkdir(rawFolder.constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(rawFolder + "/plain.mkv"));
    ASSERT_EQ(::mkdir(QByteArray(rawFolder + "/sub").constData(), 0755), 0);
    const QString folder = nameOfNative(rawFolder);
    const QString shownFolder = platform::shownName(folder);
    QString lookIn;
    QStringList lookInList;
    QStringList sidebar;
    QStringList sidebarTips;
    QString reachedFromSidebar;
    QString reachedFromLookIn;
    test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
        shownNames(chooser, 1);
        auto* box = chooser.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        lookIn = box->currentText();
        box->showPopup();
        lookInList = textsOf(*box->model());
        box->hidePopup();

        // The folder dragged from the list onto the sidebar.
        auto* side = chooser.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        const int before = side->model()->rowCount();
        auto* dragged = new QMimeData;
        dragged->setUrls({QUrl::fromLocalFile(folder)});
        const QPoint below(side->viewport()->width() / 2, side->viewport()->height() - 2);
        QDragEnterEvent enter(below, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(side->viewport(), &enter);
        QDragMoveEvent move(below, Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(side->viewport(), &move);
        QDropEvent drop(QPointF(below), Qt::CopyAction, dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(side->viewport(), &drop);
        sidebar = textsOf(*side->model()).mid(before);
        sidebarTips = textsOf(*side->model(), Qt::ToolTipRole).mid(before);

        // Away to the parent, back through the sidebar's entry.
        chooser.setDirectory(dir.path());
        if (side->model()->rowCount() > before) {
            const QModelIndex entry = side->model()->index(before, 0);
            const QPointF point = side->visualRect(entry).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, point, side->viewport()->mapToGlobal(point), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(side->viewport(), &click);
            }
        }
        reachedFromSidebar = chooser.directory().absolutePath();

        // Into a folder of it, back up through the "Look in" box's entry.
        chooser.setDirectory(folder + QStringLiteral("/sub"));
        box->showPopup();
        const int at = box->findText(shownFolder);
        if (at >= 0) {
            const QPoint point = box->view()->visualRect(box->model()->index(at, 0)).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, point, box->view()->viewport()->mapToGlobal(point), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(box->view()->viewport(), &click);
            }
        }
        box->hidePopup();
        reachedFromLookIn = chooser.directory().absolutePath();
        chooser.reject();
        delete dragged;
    });
    desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
    EXPECT_EQ(lookIn, shownFolder);
    EXPECT_TRUE(lookInList.contains(shownFolder)) << lookInList.join(u'|').toStdString();
    EXPECT_FALSE(holdsPrivateUse(lookInList.join(QString())));
    EXPECT_EQ(sidebar, QStringList{QStringLiteral("café photos")});
    EXPECT_EQ(sidebarTips, QStringList{shownFolder});
    EXPECT_EQ(reachedFromSidebar, folder);
    EXPECT_EQ(reachedFromLookIn, folder);
}

// The boxes Qt's dialog opens over itself quote a Latin-1 name as the row
// shows it: the delete of a file asked from the list is asked of "café.mkv",
// and a No keeps it.
TEST_F(FileDialogNames, QtsOwnBoxesOverTheChooserQuoteALatin1NameAsShown)
{
    const QString folder = QFile::decodeName(card);
    QString asked;
    test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
        shownNames(chooser, 2);
        activate(chooser);
        pick(chooser, QStringLiteral("café.mkv"));
        test::answerNextModal<QMessageBox>([&](QMessageBox& box) {
            asked = box.text();
            box.button(QMessageBox::No)->click();
        });
        // What the list's menu gives.
        // The list's menu on the file, its Delete taken.
        answerNextMenu([](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                if (action->objectName() == QLatin1String("qt_delete_action") && action->isEnabled()) {
                    menu.setActiveAction(action);
                    pressKey(&menu, Qt::Key_Return);
                    return;
                }
            }
            menu.close();
        });
        QAbstractItemView* list = listOf(chooser);
        const QPoint at = list->visualRect(list->selectionModel()->selectedRows().value(0)).center();
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &menuAsked);
        chooser.reject();
    });
    desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete 'café.mkv'?"));
    EXPECT_TRUE(QFileInfo::exists(nameOfNative(card + "/caf\xe9.mkv")));
}

// A rename in the chooser's list (F2) starts from the name as shown; taken
// as it stands it leaves the file as it was, and a name typed is the new one.
TEST_F(FileDialogNames, ARenameInTheChooserStartsFromTheNameAsShown)
{
    const QString folder = QFile::decodeName(card);
    struct Case {
        const char* what;
        QString typed; // after the name shown; empty: taken as it stands
        QByteArray after;
    };
    const Case cases[] = {
        {"taken as it stands", QString(), "caf\xe9.mkv"},
        {"a name typed", QStringLiteral("new.mkv"), "new.mkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString editorText;
        test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
            shownNames(chooser, 2);
            activate(chooser);
            pick(chooser, QStringLiteral("café.mkv"));
            QAbstractItemView* list = listOf(chooser);
            pressKey(list, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (editor && editor != nameFieldOf(chooser)) {
                editorText = editor->text();
                if (!c.typed.isEmpty()) {
                    editor->selectAll();
                    typeInto(editor, c.typed);
                }
                pressKey(editor, Qt::Key_Return);
            }
            // The rename is made by the dialog's model beside the window.
            test::runEventsUntil([&] { return QFileInfo::exists(nameOfNative(card + "/" + c.after)); });
            chooser.reject();
        });
        desktop.chooseFiles(nullptr, folder, QStringLiteral("Add Files"), QString(), true);
        EXPECT_EQ(editorText, QStringLiteral("café.mkv"));
        EXPECT_TRUE(QFileInfo::exists(nameOfNative(card + "/" + c.after)));
        const QByteArray renamed = card + "/" + c.after;
        const QByteArray original = card + "/caf\xe9.mkv";
        if (c.after != "caf\xe9.mkv") {
            EXPECT_FALSE(QFileInfo::exists(nameOfNative(original)));
            ASSERT_EQ(::rename(renamed.constData(), original.constData()), 0);
        }
    }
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
    test::answerNextModal<QFileDialog>([&](QFileDialog& chooser) {
        listed = shownNames(chooser, 1);
        chooser.reject();
    });
    DesktopDialogs desktop;
    EXPECT_TRUE(desktop.chooseFiles(nullptr, dir.path(), QStringLiteral("Add Files"), QString(), true).isEmpty());
    EXPECT_EQ(listed, QStringList{QStringLiteral("plain.mkv")});
    EXPECT_FALSE(platform::nativeNameEngineInstalled());
}
