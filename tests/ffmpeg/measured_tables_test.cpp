// The stream table measured on the ffmpeg in use: measured once for an
// executable, beside the main thread, kept under its checksum in the
// per-user folder and read back for it at the next use; a changed file is
// measured again, a stopped measurement keeps nothing, and Debian's table
// stands for what was not measured. The measurement is the real one on a
// few cells (a VP9 copy into MOV and into Matroska, ProRes's sizes), so
// that the test runs in seconds.

#include "ffmpeg_fixture.h"

#include "ffmpeg/measured_tables.h"
#include "rules/stream_table_measure.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <thread>

namespace kestrova::test {
namespace {

class MeasuredTablesTest : public FFmpegTest {
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        if (systemFFmpeg().isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        // A copy of the system's ffmpeg: its file is the user's to change.
        ffmpeg = dir.filePath(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(QFile::copy(systemFFmpeg(), ffmpeg));
        QFile(ffmpeg).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A file of its own: no table of an earlier run is kept for it.
        appendToExecutable(dir.path().toUtf8());
        measuredTables().setMeasureForTesting(
            [this](const QString& executable, const std::function<void(int)>& progress, const std::atomic<bool>&) {
                ++measurements;
                measuredOn = executable;
                return measureFewCells(executable, progress);
            });
    }

    void TearDown() override
    {
        for (const QString& checksum : checksums)
            QFile::remove(measuredTablePath(checksum));
        FFmpegTest::TearDown();
    }

    // Changes the executable's file (and so its checksum), as an update
    // put in its place would.
    void appendToExecutable(const QByteArray& bytes)
    {
        QFile file(ffmpeg);
        // The last of the measurement's runs may still be leaving the file.
        ASSERT_TRUE(runEventsUntil([&file] { return file.open(QIODevice::Append); }))
            << file.errorString().toStdString();
        file.write(bytes);
        file.close();
        checksums << checksumOf(ffmpeg);
    }

    // The real measurement of a few cells on `executable`.
    StreamTable measureFewCells(const QString& executable, const std::function<void(int)>& progress) const
    {
        const QTemporaryDir work;
        StreamTableMeasure measure(executable, work.path());
        measure.makeSources([](const TableSource& s) { return s.codec == QLatin1String("vp9"); });
        StreamTable table;
        const std::vector<TableSource> made = measure.madeSources();
        const auto vp9 = std::find_if(made.begin(), made.end(), [](const TableSource& s) { return s.codec == "vp9"; });
        if (vp9 == made.end())
            return table;
        progress(30);
        table.add(measure.measureCopy({QStringLiteral("MOV"), QStringLiteral(".mov")}, *vp9, nullptr));
        table.add(measure.measureCopy({QStringLiteral("MKV"), QStringLiteral(".mkv")}, *vp9, nullptr));
        progress(60);
        for (const TableEncoder& encoder : tableEncoders())
            if (encoder.name == QLatin1String("prores"))
                for (SizeCell cell : measure.measureSizes(encoder)) {
                    // A mark of the measured table: its ProRes 4:4:4 cell asks
                    // widths of four.
                    if (cell.chroma == QLatin1String("444"))
                        cell.widthStep = 4;
                    table.add(cell);
                }
        return table;
    }

    // Puts `path`'s table in use and waits for its measurement (or its read)
    // to end.
    void useAndWait(const QString& path)
    {
        bool changed = false;
        const QMetaObject::Connection told =
            QObject::connect(&measuredTables(), &MeasuredTables::tableInUseChanged, [&changed] { changed = true; });
        measuredTables().useTableOf(path);
        const bool inUse = runEventsUntil([&] { return changed; }, 30000);
        QObject::disconnect(told);
        ASSERT_TRUE(inUse);
        ASSERT_TRUE(runEventsUntil([&] { return !measuredTables().percentDone(path).has_value(); }, 120000));
    }

    static QString checksumOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }

    QString ffmpeg;
    QStringList checksums;
    int measurements = 0;
    QString measuredOn;
};

TEST_F(MeasuredTablesTest, AnExecutableIsMeasuredOnceAndAgainWhenItsFileChanges)
{
    // Debian's table until the measurement is in.
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p10le")).widthStep, 2);
    std::vector<std::pair<std::optional<int>, bool>> progressed;
    const QMetaObject::Connection told = QObject::connect(
        &measuredTables(), &MeasuredTables::progressed, [&progressed](const QString& path, bool ended) {
            progressed.emplace_back(measuredTables().percentDone(path), ended);
        });
    useAndWait(ffmpeg);
    QObject::disconnect(told);
    EXPECT_EQ(measurements, 1);
    EXPECT_EQ(measuredOn, ffmpeg);
    // The row showed how far it came, and the end.
    ASSERT_GE(progressed.size(), 2U);
    EXPECT_EQ(progressed.front(), std::make_pair(std::optional<int>(0), false));
    EXPECT_TRUE(std::any_of(progressed.begin(), progressed.end(), [](const auto& p) { return p.first == 60; }));
    EXPECT_EQ(progressed.back(), std::make_pair(std::optional<int>(), true));
    // The measured cells are in use, Debian's stand for the rest.
    const StreamTable& inUse = streamTableInUse();
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p10le")).widthStep, 4);
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv422p10le")).widthStep, 2);
    const CopyCell* mov =
        inUse.copyCell(QStringLiteral("MOV"), QStringLiteral(".mov"), TableStream::Video, QStringLiteral("vp9"));
    ASSERT_TRUE(mov);
    EXPECT_EQ(*mov,
              *debianStreamTable().copyCell(QStringLiteral("MOV"), QStringLiteral(".mov"), TableStream::Video,
                                            QStringLiteral("vp9")));
    EXPECT_TRUE(
        inUse.copyCell(QStringLiteral("AVI"), QStringLiteral(".avi"), TableStream::Video, QStringLiteral("h264")));
    EXPECT_EQ(encoderSizeRule(QStringLiteral("cfhd"), QStringLiteral("yuv422p10le")).widthStep, 16);
    // Kept under the executable's checksum, as the table's text.
    const QString kept = measuredTablePath(checksumOf(ffmpeg));
    ASSERT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(measuredTables().lastSaveFailure().isEmpty());

    // Used again (the next start, another row and back): read, not measured.
    useAndWait(QString());
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p10le")).widthStep, 2);
    useAndWait(ffmpeg);
    EXPECT_EQ(measurements, 1);
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p10le")).widthStep, 4);

    // The file changed (an update put in its place): its checksum is
    // another, and it is measured again.
    appendToExecutable("\n");
    useAndWait(ffmpeg);
    EXPECT_EQ(measurements, 2);
    EXPECT_TRUE(QFileInfo::exists(measuredTablePath(checksumOf(ffmpeg))));
}

// The program's end stops a measurement: nothing is kept, and Debian's
// table stays in use.
TEST_F(MeasuredTablesTest, AStoppedMeasurementKeepsNothing)
{
    std::atomic<bool> begun{false};
    measuredTables().setMeasureForTesting(
        [&begun](const QString&, const std::function<void(int)>& progress, const std::atomic<bool>& stop) {
            begun = true;
            progress(10);
            StreamTable table;
            // A measurement that runs until it is stopped, a run at a time.
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            table.add(SizeCell{QStringLiteral("prores"), QStringLiteral("444"), QStringLiteral("yuv444p10le"), 8, 8,
                               QStringLiteral("measured")});
            return table;
        });
    measuredTables().useTableOf(ffmpeg);
    ASSERT_TRUE(runEventsUntil([&] { return begun.load() && measuredTables().percentDone(ffmpeg).has_value(); }));
    ASSERT_TRUE(runEventsUntil([&] { return measuredTables().percentDone(ffmpeg) == 10; }));
    EXPECT_EQ(measuredTables().measuringText(ffmpeg), QStringLiteral("Measuring what this ffmpeg writes.. 10 %"));
    measuredTables().stopAll();
    ASSERT_TRUE(runEventsUntil([&] { return !measuredTables().percentDone(ffmpeg).has_value(); }));
    EXPECT_FALSE(QFileInfo::exists(measuredTablePath(checksumOf(ffmpeg))));
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p10le")).widthStep, 2);
}

} // namespace
} // namespace kestrova::test
