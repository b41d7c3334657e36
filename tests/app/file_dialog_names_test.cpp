// The file chooser of Add Files, as the desktop shows it: in a folder never
// looked at before, a file whose name is Latin-1 bytes is listed beside a
// plain one, and choosing it gives its own name (its bytes), not the UTF-8
// name Qt alone would make of it.

#include "app/dialogs.h"
#include "platform/native_names.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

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

} // namespace

TEST(FileDialogNames, TheChooserListsAndGivesALatin1Name)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/card";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_TRUE(makeFileAt(folder + "/caf\xe9.mkv"));
    ASSERT_TRUE(makeFileAt(folder + "/plain.mkv"));
    const QString shownFolder = QFile::decodeName(folder);

    QStringList listed;
    bool answered = false;
    const QDeadlineTimer deadline(test::patientMs(20000));
    // Looks at the open chooser until its list holds both files, then
    // chooses the Latin-1 one as a double click does.
    std::function<void()> look = [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = chooser ? chooser->findChild<QFileSystemModel*>() : nullptr;
        if (model) {
            const QModelIndex at = model->index(shownFolder);
            listed.clear();
            for (int row = 0; row < model->rowCount(at); ++row)
                listed << model->index(row, 0, at).data(QFileSystemModel::FilePathRole).toString();
            listed.sort();
            if (listed.size() == 2 || deadline.hasExpired()) {
                // Picked in the list, as a click picks it.
                auto* list = chooser->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                if (list && list->selectionModel())
                    list->selectionModel()->select(model->index(nameOfNative(folder + "/caf\xe9.mkv")),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                QMetaObject::invokeMethod(chooser, "accept");
                answered = true;
                return;
            }
        }
        QTimer::singleShot(20, look);
    };
    QTimer::singleShot(0, look);
    DesktopDialogs desktop;
    const QStringList chosen = desktop.chooseFiles(nullptr, shownFolder, QStringLiteral("Add Files"), QString(), true);
    ASSERT_TRUE(answered);
    EXPECT_EQ(listed, (QStringList{nameOfNative(folder + "/caf\xe9.mkv"), shownFolder + QStringLiteral("/plain.mkv")}));
    EXPECT_EQ(chosen, QStringList{nameOfNative(folder + "/caf\xe9.mkv")});
    EXPECT_TRUE(QFileInfo::exists(chosen.value(0)));
}
