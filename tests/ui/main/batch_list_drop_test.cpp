// Files dropped on the batch list reach the import in their order, with the
// row under the drop.

#include "batch_list_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "platform/native_names.h"
#include "ui/tools/dropped_files.h"

#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class BatchListDropTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        setDroppedFilesImportForTesting([this](std::vector<File> files) {
            ++imports;
            for (const File& f : files)
                imported << f->name();
            rowAtImport = batchListView().DragOverRow;
        });
        droppedSubtitleHandler() = [this](const File& file, qint64 row) {
            offered << QStringLiteral("%1 -> %2").arg(file->name()).arg(row);
        };
        droppedFilesObserverForTesting() = [this](const std::vector<File>& files) {
            for (const File& f : files)
                handedOn << f->name();
            rowAtHandOver = batchListView().DragOverRow;
        };
        droppedFileTypes().DropExtensions = QStringLiteral(".prf.flv.mov.mkv.mp4.avi");
    }

    void TearDown() override
    {
        setDroppedFilesImportForTesting({});
        droppedSubtitleHandler() = {};
        droppedFilesObserverForTesting() = {};
        BatchListFixture::TearDown();
    }

    QString file(const QString& name)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    // Drags the urls over the list to (x, y) and drops them there.
    void drop(const QList<QUrl>& urls, QPoint at)
    {
        dropUrls(list().viewport(), urls, at);
        // The files are handed on after the drop's own event.
        const int before = imports + int(offered.size());
        QDeadlineTimer deadline(patientMs(1000));
        while (!deadline.hasExpired() && imports + int(offered.size()) == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    int imports = 0;
    QStringList handedOn;
    qint64 rowAtHandOver = -99;
    QStringList imported;
    qint64 rowAtImport = -99;
    QStringList offered;
};

} // namespace

TEST_F(BatchListDropTest, DroppedFilesReachTheImportInTheirOrder)
{
    addItems(3);
    showList();
    const QUrl a = QUrl::fromLocalFile(file(QStringLiteral("a.mkv")));
    const QUrl b = QUrl::fromLocalFile(file(QStringLiteral("b.srt")));
    drop({a, b}, QPoint(40, 2 * 180 + 50));
    // Both reach the drop routine in their order, with the row under the drop.
    EXPECT_EQ(handedOn, QStringList({QStringLiteral("a.mkv"), QStringLiteral("b.srt")}));
    EXPECT_EQ(rowAtHandOver, 2);
    // Only the media file becomes an import: ".srt" is no accepted extension.
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(imported, QStringList({QStringLiteral("a.mkv")}));
    EXPECT_EQ(rowAtImport, 2);
    EXPECT_EQ(batchListView().DragOverRow, 2);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(BatchItems.count(), 3); // no row moved or was added by the drop itself
}

TEST_F(BatchListDropTest, ASubtitleGoesToTheRowUnderTheDrop)
{
    addItems(3);
    batchListView().BatchRowHeight = 68;
    list().setDefaultRowHeight(68);
    showList();
    const QUrl srt = QUrl::fromLocalFile(file(QStringLiteral("film.srt")));
    const QUrl mkv = QUrl::fromLocalFile(file(QStringLiteral("film.mkv")));
    drop({srt, mkv}, QPoint(40, 68 + 20));
    EXPECT_EQ(offered, QStringList{QStringLiteral("film.srt -> 1")});
    EXPECT_EQ(imports, 0);

    // Below the last row: no item there, the files take the import path.
    drop({srt, mkv}, QPoint(40, 3 * 68 + 20));
    EXPECT_EQ(batchListView().DragOverRow, -1);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(imported, QStringList({QStringLiteral("film.mkv")}));
    // A lone subtitle file is no type the list takes.
    const QUrl lone = QUrl::fromLocalFile(file(QStringLiteral("lone.srt")));
    drop({lone}, QPoint(40, 20));
    EXPECT_EQ(batchListView().DragOverRow, -1);
    EXPECT_EQ(offered.size(), 1);
}

TEST_F(BatchListDropTest, ADropWhoseFirstItemIsNoFileDoesNothing)
{
    addItems(1);
    showList();
    const QUrl web(QStringLiteral("https://example.invalid/x.mkv"));
    const QUrl mkv = QUrl::fromLocalFile(file(QStringLiteral("late.mkv")));
    drop({web, mkv}, QPoint(40, 50));
    EXPECT_EQ(imports, 0);
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(BatchListDropTest, DroppedFoldersAreWalkedInPlaceAndExtensionsChecked)
{
    // A folder's files are taken when ".ext." is listed, a dropped file when
    // ".ext" is. A folder gives its entries last-listed first, each
    // sub-folder before the next entry; a link ends its folder's listing.
    QDir(folder.path()).mkpath(QStringLiteral("dir/c"));
    file(QStringLiteral("dir/.hidden.mov"));
    file(QStringLiteral("dir/b.mkv"));
    file(QStringLiteral("dir/c/d.mp4"));
    file(QStringLiteral("dir/clip.mp")); // ".mp" occurs, ".mp." does not
    file(QStringLiteral("dir/e.txt"));
    QFile::link(folder.filePath(QStringLiteral("dir/b.mkv")), folder.filePath(QStringLiteral("dir/x_link.mkv")));
    file(QStringLiteral("dir/z.avi")); // after the link
    const QString lone = file(QStringLiteral("single.mp"));
    const QString bare = file(QStringLiteral("noext"));

    const DroppedWalk walk =
        walkDroppedFiles({makeFile(lone), makeFile(folder.filePath(QStringLiteral("dir"))), makeFile(bare)});
    QStringList names;
    for (const File& f : walk.taken)
        names << f->name();
    EXPECT_EQ(names, QStringList({"single.mp", "d.mp4", "b.mkv", ".hidden.mov"}));
    EXPECT_EQ(walk.withoutExtension, QStringList{QStringLiteral("noext")});
    EXPECT_TRUE(walk.droppedFileTaken);
}

// A name that is not UTF-8 (Latin-1, from an old camera's card) is taken as
// the file it is: dropped by its URI's escaped bytes, and found in a dropped
// folder (in its place in the order of names), by its bytes.
TEST_F(BatchListDropTest, ANameThatIsNotUtf8IsDroppedAndWalkedAsItsFile)
{
    addItems(1);
    showList();
    const QByteArray folderBytes = platform::nativeName(folder.path());
    const QString dropped = file(platform::nameOfNative(QByteArray("caf\xe9.mkv")));
    const QUrl url = QUrl::fromEncoded("file://" + folderBytes.toPercentEncoding("/") + "/caf%E9.mkv");
    drop({url}, QPoint(40, 50));
    ASSERT_EQ(imported, QStringList{platform::nameOfNative(QByteArray("caf\xe9.mkv"))});

    QDir(folder.path()).mkpath(QStringLiteral("dir/c"));
    file(QStringLiteral("dir/c/d.mp4"));
    file(platform::nameOfNative(QByteArray("dir/\xe9t\xe9.mov")));
    file(platform::nameOfNative(QByteArray("dir/caf\xe9.mov")));
    file(QStringLiteral("dir/clip.mkv"));
    const DroppedWalk walk = walkDroppedFiles({makeFile(folder.filePath(QStringLiteral("dir")))});
    QList<QByteArray> paths;
    for (const File& f : walk.taken)
        paths << platform::nativeName(f->path());
    const QByteArray in = folderBytes + "/dir/";
    EXPECT_EQ(paths, (QList<QByteArray>{in + "\xe9t\xe9.mov", in + "clip.mkv", in + "caf\xe9.mov", in + "c/d.mp4"}));
    struct ::stat st {};
    for (const QByteArray& path : paths)
        EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.toStdString();
    EXPECT_EQ(::lstat((folderBytes + "/caf\xe9.mkv").constData(), &st), 0);
    EXPECT_EQ(dropped, platform::nameOfNative(folderBytes + "/caf\xe9.mkv"));
}
