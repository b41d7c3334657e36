// The put-right after a program that died renames its earlier file back in
// an output folder of the user's, which may not answer: held there, it
// holds no step on the reservations (the window's and the jobs' lines and
// state wait for nothing), and once the folder answers the earlier file is
// back under its name, byte for byte.

#include "batch/output_reservations.h"
#include "batch/reservation_journal.h"
#include "platform/command_text.h"
#include "records/batch_item.h"
#include "support/stalling_file_system.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>

namespace kestrova::test {
namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(DeadProgramPutBack, AHeldPutBackHoldsNoStepOnTheReservations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(out));
    ASSERT_TRUE(openReservationJournal(data + QStringLiteral("/reservations.journal")).noJournal.isEmpty());

    // What a program that died as its run wrote over clip.mov left: the
    // run's part under the name, the earlier file beside it, and its
    // journal, which nobody holds.
    const QString written = out + QStringLiteral("/clip.mov");
    const QString aside = out + QStringLiteral("/.clip.mov.kestrova-kept");
    const QByteArray earlier("the user's earlier file");
    ASSERT_TRUE(writeFile(written, "the part a dead run wrote"));
    ASSERT_TRUE(writeFile(aside, earlier));
    journal::KeptEntry kept;
    kept.kept = aside;
    kept.earlier = journal::fileStateOf(aside).id;
    ASSERT_TRUE(writeFile(data + QStringLiteral("/reservations-2.journal"), journal::keptLine(written, kept) + '\n'));

    stallingFileSystemWatch(QDir(out).absolutePath().toUtf8().constData());
    stallingFileSystemHold(1, patientMs(300000));
    auto putRight = std::async(std::launch::async, [] { return cleanUpAfterProgramsThatDied(); });
    ASSERT_TRUE(runEventsUntil([] { return stallingFileSystemHeldCount() > 0; }, 60000))
        << "the put-back never reached the folder";

    // Held in the folder: what the reservations hold is free meanwhile.
    auto step = std::async(std::launch::async, [] { return takeCleanUpOfOtherPrograms().any(); });
    EXPECT_TRUE(
        runEventsUntil([&step] { return step.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000))
        << "a step on the reservations waits for the held put-back";
    EXPECT_EQ(putRight.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    stallingFileSystemHold(0, 0);
    const ReservationCleanUp cleanedUp = putRight.get();
    step.get();
    stallingFileSystemWatch(nullptr);
    EXPECT_EQ(cleanedUp.putBack, QStringList{written});
    EXPECT_EQ(cleanedUp.partialOutputs, QStringList{written});
    EXPECT_EQ(fileBytes(written), earlier);
    EXPECT_FALSE(QFile::exists(aside));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/reservations-2.journal")));
    closeReservationJournal();
}

// Where an earlier file under a run's output name cannot be moved aside,
// its copy is made in that folder, which may not answer either: held
// there, the copy's making holds no step on the reservations, and once the
// folder answers the copy is whole and gives the earlier file back.
TEST(DeadProgramPutBack, AHeldCopyOfAnEarlierFileHoldsNoStepOnTheReservations)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(out));
    ASSERT_TRUE(openReservationJournal(data + QStringLiteral("/reservations.journal")).noJournal.isEmpty());
    const QString output = out + QStringLiteral("/clip.mov");
    const QByteArray earlier("the user's earlier file");
    ASSERT_TRUE(writeFile(output, earlier));
    BatchItem item;
    item.outputFile = makeFile(output);
    item.sourcePath = makeFile(QStringLiteral("/nowhere/source.mov"));
    item.plan.encodeLine = QStringLiteral(" -i /nowhere/source.mov -c copy -y ") + platform::quoteArg(output);

    // The file cannot be moved aside; from then on the folder holds.
    stallingFileSystemWatch(QDir(out).absolutePath().toUtf8().constData());
    setKeepFaultForTesting([](KeepStep step, const QString&) {
        if (step != KeepStep::MoveAside)
            return 0;
        stallingFileSystemHold(1, patientMs(300000));
        return EBUSY;
    });
    auto begins = std::async(std::launch::async, [&item] { return noteOutputsBeingWritten(item, item.plan); });
    ASSERT_TRUE(runEventsUntil([] { return stallingFileSystemHeldCount() > 0; }, 60000))
        << "the copy never reached the folder";

    auto step = std::async(std::launch::async, [&output] { return keepsEarlierFileOf(output); });
    EXPECT_TRUE(
        runEventsUntil([&step] { return step.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000))
        << "a step on the reservations waits for the held copy";
    EXPECT_EQ(begins.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    stallingFileSystemHold(0, 0);
    const RunBeginning begun = begins.get();
    step.get();
    stallingFileSystemWatch(nullptr);
    setKeepFaultForTesting({});
    EXPECT_FALSE(begun.refusal) << begun.refusal.value_or(QString()).toStdString();
    ASSERT_TRUE(begun.copy);
    EXPECT_EQ(copyEarlierFile(*begun.copy), std::nullopt);
    EXPECT_EQ(earlierFileCopied(item, std::nullopt), std::nullopt);
    EXPECT_TRUE(keepsEarlierFileOf(output));
    // The run wrote over it and was stopped: the earlier file is back as it
    // was, and its copy gone.
    ASSERT_TRUE(writeFile(output, "what a stopped run wrote"));
    releaseOutputReservation(output);
    EXPECT_EQ(fileBytes(output), earlier);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("clip.mov")});
    closeReservationJournal();
}

} // namespace
} // namespace kestrova::test
