#include "engine/work_files.h"
#include "platform/user_folders.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrova::test {
namespace {

// The id of a program that has ended.
qint64 endedProgram()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!waitForStart(process))
        return 0;
    const qint64 pid = process.processId();
    return waitForEnd(process) ? pid : 0;
}

// The lists left at a start: those of programs that ended go, those of a
// running program (this one's own jobs' among them) and files of other
// names stay.
TEST(MergeLists, ThoseOfEndedProgramsAreClearedAtStart)
{
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString folder = platform::userDataFolder();
    const qint64 ended = endedProgram();
    ASSERT_GT(ended, 0);
    const qint64 own = QCoreApplication::applicationPid();
    const QString taken = engine::takeMergeListPath();
    const QString next = engine::mergeListPath();
    ASSERT_NE(taken, next);
    ASSERT_TRUE(taken.startsWith(folder + QStringLiteral("/concatfile-%1-").arg(own))) << taken.toStdString();
    const auto in = [&folder](const QString& name) { return folder + QLatin1Char('/') + name; };
    const struct {
        QString path;
        bool cleared;
    } cases[] = {
        {in(QStringLiteral("concatfile-%1-1.txt").arg(ended)), true},
        {in(QStringLiteral("concatfile-%1-12.txt").arg(ended)), true},
        {next, true}, // this program's id, not yet a job's: an earlier program's
        {taken, false},
        {in(QStringLiteral("concatfile-%1-3.txt").arg(::getppid())), false},
        {in(QStringLiteral("concatfile.txt")), false},
        {in(QStringLiteral("concatfile-%1.txt").arg(ended)), false},
        {in(QStringLiteral("concatfile-x-1.txt")), false},
        {in(QStringLiteral("concatfile-0-1.txt")), false},
        {in(QStringLiteral("concatfile-%1-1.txt.part").arg(ended)), false},
    };
    for (const auto& c : cases) {
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.path.toStdString();
    }
    EXPECT_GE(engine::removeLeftMergeLists(), 3);
    for (const auto& c : cases) {
        EXPECT_EQ(QFileInfo::exists(c.path), !c.cleared) << c.path.toStdString();
        QFile::remove(c.path);
    }
}

} // namespace
} // namespace kestrova::test
