#include "engine/work_files.h"
#include "platform/user_folders.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

// When the process began, as /proc tells it (clock ticks since the boot).
QString startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ').value(19));
}

// The work folders left at a start: those of programs that ended (a pid
// taken again by a later program among them) go with what they hold; this
// program's own, a running program's and what no program names so stay.
TEST(WorkFolders, ThoseOfEndedProgramsAreClearedAtStart)
{
    const QString own = engine::privateWorkFolder();
    ASSERT_FALSE(own.isEmpty());
    const QString work = QFileInfo(own).absolutePath();
    const qint64 ended = endedProgram();
    ASSERT_GT(ended, 0);
    const QString parent = QString::number(::getppid());
    const QString parentStart = startTimeOf(::getppid());
    ASSERT_FALSE(parentStart.isEmpty());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const struct {
        QString name;
        bool cleared;
    } cases[] = {
        {QStringLiteral("%1-4711").arg(ended), true},
        {parent + QLatin1Char('-') + QString::number(parentStart.toLongLong() + 1), true}, // its id taken again
        {parent + QLatin1Char('-') + parentStart, false},
        {QFileInfo(own).fileName(), false},
        {QStringLiteral("%1").arg(ended), false},
        {QStringLiteral("%1-4711-2").arg(ended), false},
        {QStringLiteral("%1-04711").arg(ended), false},
        {QStringLiteral("x-4711"), false},
    };
    for (const auto& c : cases) {
        const QString folder = work + QLatin1Char('/') + c.name;
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
        QFile file(folder + QStringLiteral("/kestrova_61-0.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name.toStdString();
    }
    // A link named as a program's folder that ended is no folder of it:
    // neither it nor what it leads to goes.
    const QString link = work + QStringLiteral("/%1-99").arg(ended);
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    QFile kept(elsewhere.filePath(QStringLiteral("kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    EXPECT_EQ(engine::removeLeftWorkFolders(), 2);
    for (const auto& c : cases) {
        const QString folder = work + QLatin1Char('/') + c.name;
        EXPECT_EQ(QFileInfo::exists(folder), !c.cleared) << c.name.toStdString();
        if (c.name != QFileInfo(own).fileName())
            QDir(folder).removeRecursively();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
    QFile::remove(link);
}

} // namespace
} // namespace kestrova::test
