#include "batch/output_reservations.h"

#include "batch/module_state.h"

#include "batch_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class OutputReservations : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString make(const char* name, const QByteArray& content = {}) const
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(OutputReservations, OnlyAnEmptyFileOfOurOwnGoes)
{
    const QString reserved = make("reserved.mov");
    const QString written = make("written.mov", "data");
    const QString kept = make("kept.mov");
    const QString foreign = make("foreign.mov");
    for (const QString& path : {reserved, written, kept})
        noteOutputReservation(path);
    keepOutputFile(kept);

    EXPECT_TRUE(releaseOutputReservation(reserved));
    EXPECT_FALSE(releaseOutputReservation(written));
    EXPECT_FALSE(releaseOutputReservation(kept));
    EXPECT_FALSE(releaseOutputReservation(foreign));
    EXPECT_FALSE(QFile::exists(reserved));
    for (const QString& path : {written, kept, foreign})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    // A reservation is released once: a file made later under its name stays.
    const QString again = make("reserved.mov");
    EXPECT_FALSE(releaseOutputReservation(again));
    EXPECT_TRUE(QFile::exists(again));

    // A link or a folder under a reserved name is never removed.
    ASSERT_TRUE(QFile::remove(again));
    ASSERT_TRUE(QFile::link(written, again));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mov")));
    noteOutputReservation(again);
    noteOutputReservation(dir.filePath(QStringLiteral("folder.mov")));
    releaseAllOutputReservations();
    EXPECT_TRUE(QFileInfo(again).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.mov"))).isDir());
}

TEST_F(OutputReservations, LeavingTheQueueRemovalAndTheProgramsEnd)
{
    auto queued = std::make_shared<batchObject>();
    queued->status = StatusQueued;
    queued->outputFile = makeFile(make("queued.mov"));
    auto removed = std::make_shared<batchObject>();
    removed->outputFile = makeFile(make("removed.mov"));
    auto other = std::make_shared<batchObject>();
    other->outputFile = makeFile(make("other.mov"));
    for (const auto& item : {queued, removed, other}) {
        noteOutputReservation(item->outputFile->path());
        BatchItems.append(item);
    }

    TakeOffQueue(*queued);
    EXPECT_EQ(queued->status, StatusIdle);
    EXPECT_FALSE(QFile::exists(queued->outputFile->path()));
    RemoveBatchItem(1);
    EXPECT_EQ(BatchItems.count(), 2);
    EXPECT_FALSE(QFile::exists(removed->outputFile->path()));
    EXPECT_TRUE(QFile::exists(other->outputFile->path()));
    releaseAllOutputReservations();
    EXPECT_FALSE(QFile::exists(other->outputFile->path()));
}
