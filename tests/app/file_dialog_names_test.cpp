// The program's file dialogs, as the desktop shows them, on names whose bytes
// are Latin-1: the chooser of Add Files lists such a file beside a plain one
// in a folder never looked at before, shows it as "café.mkv" in its list and
// its name field, and choosing it gives its own name (its bytes), not the
// UTF-8 name Qt alone would make of it; a save dialog proposes such a name
// as "café" and answers with the name proposed, asking before it replaces
// the file of that name.

#include "app/dialogs.h"
#include "app/fake_dialogs.h"
#include "platform/native_name_engine.h"
#include "platform/native_names.h"
#include "support/modal_answers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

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
