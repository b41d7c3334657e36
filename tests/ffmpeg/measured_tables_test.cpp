// The stream table of the ffmpeg in use. Debian's build is known by its
// facts as the build of the built-in table and never measured (a copy of
// its executable under another name, or changed bytes of its file, are the
// same build). Any other ffmpeg (here a script that runs Debian's: a
// script is known by its content) is measured once per content, in steps
// beside the main thread, the batch's presets first, on the lanes the
// batch leaves; a measurement stopped part way keeps its cells and the
// next measures only the rest, to the same table. The measurement is the
// real one on a few presets, sources and one encoder, so that the test
// runs in seconds.

#include "ffmpeg_fixture.h"

#include "ffmpeg/measured_tables.h"
#include "rules/stream_table_measure.h"
#include "support/few_table_cells.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <tuple>

namespace kestrova::test {
namespace {

// VP9 and ProRes pictures, AAC and FLAC sound, ProRes's sizes.
TableSelection fewCells()
{
    return fewTableCells(
        {QStringLiteral("vp9"), QStringLiteral("prores"), QStringLiteral("aac"), QStringLiteral("flac")},
        QStringLiteral("prores"));
}

constexpr int kFewSteps = kFewTableSteps;

// FLAC and AAC copied into MOV and Matroska: four cells, measured in a
// moment.
TableSelection fourCells()
{
    TableSelection selection;
    selection.presets = [](const TablePreset& p) {
        return (p.container == QLatin1String("MOV") && p.extension == QLatin1String(".mov"))
            || (p.container == QLatin1String("MKV") && p.extension == QLatin1String(".mkv"));
    };
    selection.sources = [](const TableSource& s) {
        return s.file == QLatin1String(".mkv") && s.channels == 2 && s.rate == 48000
            && (s.codec == QLatin1String("flac") || s.codec == QLatin1String("aac"));
    };
    selection.encoders = [](const TableEncoder&) { return false; };
    selection.subtitles = [](const TableSubtitleSource&) { return false; };
    selection.sounds = [](const TableSound&) { return false; };
    return selection;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether `path` itself (not what a link leads to) is a regular file.
bool isOwnRegularFile(const QString& path)
{
    struct ::stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

class MeasuredTablesTest : public FFmpegTest {
protected:
    void SetUp() override
    {
        FFmpegTest::SetUp();
        if (systemFFmpeg().isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        // A script that runs the system's ffmpeg: an ffmpeg of its own
        // content, which no table of an earlier run is kept for.
        wrapper = wrapperAt(dir.filePath(QStringLiteral("ffmpeg")));
        measuredTables().setSelectionForTesting(fewCells());
        measuredTables().setMeasuring(true);
        // The suite waits on these measurements beside its other tests;
        // at the lowest priority they would wait on all of them.
        StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
    }

    void TearDown() override
    {
        measuredTables().stopAll();
        QDir(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables"))).removeRecursively();
        FFmpegTest::TearDown();
    }

    QString wrapperAt(const QString& path, const QByteArray& mark = {}, const QByteArray& firstLines = {})
    {
        return writeFile(path,
                         "#!/bin/sh\n# " + dir.path().toUtf8() + mark + "\n" + firstLines + "exec "
                             + systemFFmpeg().toUtf8() + " \"$@\"\n",
                         true);
    }

    // Puts `path`'s table in use and waits for its measurement (or its
    // read) to end.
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

    static QStringList keptFiles(const QString& suffix)
    {
        QStringList files;
        QDirIterator it(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables")),
                        {QStringLiteral("*") + suffix}, QDir::Files);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    static const CopyCell* inUse(const char* container, const char* extension, TableStream stream, const char* codec)
    {
        return streamTableInUse().copyCell(QLatin1String(container), QLatin1String(extension), stream,
                                           QLatin1String(codec), stream == TableStream::Audio ? 2 : 0,
                                           stream == TableStream::Audio ? 48000 : 0, QStringLiteral(".mkv"));
    }

    QString wrapper;
};

TEST_F(MeasuredTablesTest, DebiansBuildIsKnownByItsFactsAndNeverMeasured)
{
    if (systemFFmpeg() != QLatin1String("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "this is not Debian's ffmpeg";
    // Debian's own, and its executable copied and changed in its bytes (a
    // rebuild of the same sources, an update that left the facts alone).
    const QString copy = dir.filePath(QStringLiteral("ffmpeg-copy"));
    ASSERT_TRUE(QFile::copy(systemFFmpeg(), copy));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("rebuilt");
    file.close();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& ffmpeg : {systemFFmpeg(), copy}) {
        SCOPED_TRACE(ffmpeg.toStdString());
        useAndWait(ffmpeg);
        EXPECT_TRUE(measuredTables().knownAsBuiltIn(ffmpeg));
        EXPECT_EQ(&streamTableInUse(), &debianStreamTable());
    }
    EXPECT_EQ(measuredTables().measuringRuns(), 0);
    EXPECT_TRUE(keptFiles(QStringLiteral(".table")).isEmpty());
    EXPECT_TRUE(keptFiles(QStringLiteral(".partial")).isEmpty());
}

TEST_F(MeasuredTablesTest, AnUnknownFFmpegIsMeasuredOncePerContent)
{
    std::vector<std::pair<std::optional<int>, bool>> progressed;
    const QMetaObject::Connection told = QObject::connect(
        &measuredTables(), &MeasuredTables::progressed, [&progressed](const QString& path, bool ended) {
            progressed.emplace_back(measuredTables().percentDone(path), ended);
        });
    useAndWait(wrapper);
    QObject::disconnect(told);
    EXPECT_FALSE(measuredTables().knownAsBuiltIn(wrapper));
    EXPECT_EQ(measuredTables().stepsMeasured(), kFewSteps);
    // Its runs: each clip made, each copy and subtitle written and read back
    // (a refused one only written), and ProRes's sizes.
    const int runs = measuredTables().measuringRuns();
    EXPECT_GE(runs, 5 + 10 + 4);
    EXPECT_LE(runs, 5 + 20 + 80);
    // The row showed how far it came, from 0 % to the end.
    ASSERT_GE(progressed.size(), 2U);
    EXPECT_EQ(progressed.front(), std::make_pair(std::optional<int>(0), false));
    EXPECT_EQ(progressed.back(), std::make_pair(std::optional<int>(), true));
    // Kept whole, and in use: its cells, Debian's for the rest.
    ASSERT_EQ(keptFiles(QStringLiteral(".table")).size(), 1);
    EXPECT_TRUE(keptFiles(QStringLiteral(".partial")).isEmpty());
    EXPECT_TRUE(measuredTables().lastSaveFailure().isEmpty());
    const std::optional<StreamTable> kept = [] {
        const QString path = keptFiles(QStringLiteral(".table")).front();
        return keptTableFromText(QFileInfo(path).completeBaseName(), QString::fromUtf8(fileBytes(path)));
    }();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->copyCells().size(), 8U);
    EXPECT_EQ(kept->subtitleCells().size(), 2U);
    ASSERT_TRUE(inUse("MOV", ".mov", TableStream::Video, "vp9"));
    const CopyCell vp9 = *inUse("MOV", ".mov", TableStream::Video, "vp9");
    EXPECT_EQ(vp9.outcome, CopyOutcome::Refused);
    const CopyCell* flac = inUse("MKV", ".mkv", TableStream::Audio, "flac");
    ASSERT_TRUE(flac);
    EXPECT_TRUE(flac->kept());
    EXPECT_TRUE(inUse("AVI", ".avi", TableStream::Video, "h264"));
    // SubRip into Matroska copied, into MOV as mov_text.
    for (const auto& [container, extension, written] :
         {std::tuple{"MKV", ".mkv", "copy"}, {"MOV", ".mov", "mov_text"}}) {
        const SubtitleCell* subtitle = streamTableInUse().subtitleCell(
            QLatin1String(container), QLatin1String(extension), QStringLiteral("subrip"), QLatin1String(written));
        ASSERT_TRUE(subtitle) << container;
        EXPECT_TRUE(subtitle->kept()) << subtitle->reason().toStdString();
    }
    EXPECT_FALSE(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv422p10le")).any());

    // Used again (the next start), and a copy of the same script under
    // another name: read, not measured.
    useAndWait(QString());
    const QString copy = dir.filePath(QStringLiteral("other/ffmpeg"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
    ASSERT_TRUE(QFile::copy(wrapper, copy));
    for (const QString& path : {wrapper, copy}) {
        useAndWait(path);
        EXPECT_EQ(measuredTables().stepsMeasured(), kFewSteps);
        EXPECT_EQ(*inUse("MOV", ".mov", TableStream::Video, "vp9"), vp9);
    }

    // The script changed: another content, measured again.
    wrapperAt(wrapper, " changed");
    useAndWait(wrapper);
    EXPECT_EQ(measuredTables().stepsMeasured(), 2 * kFewSteps);
    EXPECT_EQ(keptFiles(QStringLiteral(".table")).size(), 2);
}

// A measurement stopped part way, as the program's end stops it, keeps the
// steps it measured; their cells are in use at once at the next use, which
// measures only the rest, the batch's presets first, to the table a
// measurement straight through gives.
TEST_F(MeasuredTablesTest, AStoppedMeasurementGoesOnFromWhatItKept)
{
    // The batch leaves one lane, and uses Matroska.
    int asked = 0;
    measuredTables().setDemand([&asked] {
        ++asked;
        return MeasureDemand{1.0 - 1.0 / std::max(1, QThread::idealThreadCount()), {QStringLiteral("MKV|.mkv")}};
    });
    // Held after four steps, and stopped there as the program's end stops
    // it.
    measuredTables().setHoldAfterForTesting(4);
    measuredTables().useTableOf(wrapper);
    ASSERT_TRUE(runEventsUntil([&] { return keptFiles(QStringLiteral(".partial")).size() == 1; }, 120000));
    ASSERT_TRUE(runEventsUntil([&] { return measuredTables().stepsMeasured() == 4; }, 120000));
    EXPECT_TRUE(measuredTables().percentDone(wrapper).has_value());
    measuredTables().stopAll();
    EXPECT_FALSE(measuredTables().percentDone(wrapper).has_value());
    EXPECT_GE(asked, 1);
    EXPECT_EQ(measuredTables().stepsMeasured(), 4);
    EXPECT_TRUE(keptFiles(QStringLiteral(".table")).isEmpty());
    ASSERT_EQ(keptFiles(QStringLiteral(".partial")).size(), 1);
    QFile partial(keptFiles(QStringLiteral(".partial")).front());
    ASSERT_TRUE(partial.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(partial.readAll());
    partial.close();
    // The batch's preset first: its four copies, one lane at a time.
    EXPECT_EQ(kept.count(QStringLiteral("done\tcopy|MKV|.mkv|")), 4) << kept.toStdString();
    EXPECT_EQ(kept.count(QStringLiteral("done\t")), 4);

    // The next start: the kept cells in use at once, the rest measured.
    measuredTables().setHoldAfterForTesting(0);
    measuredTables().setDemand({});
    bool keptInUse = false;
    bool told = false;
    const QMetaObject::Connection inUseTold =
        QObject::connect(&measuredTables(), &MeasuredTables::tableInUseChanged, [&] {
            if (!std::exchange(told, true))
                keptInUse = &streamTableInUse() != &debianStreamTable();
        });
    useAndWait(wrapper);
    QObject::disconnect(inUseTold);
    EXPECT_TRUE(keptInUse);
    EXPECT_EQ(measuredTables().stepsMeasured(), kFewSteps);
    ASSERT_EQ(keptFiles(QStringLiteral(".table")).size(), 1);
    EXPECT_TRUE(keptFiles(QStringLiteral(".partial")).isEmpty());
    QFile whole(keptFiles(QStringLiteral(".table")).front());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString resumed = QString::fromUtf8(whole.readAll());
    whole.close();

    // Straight through, on another script: the same cells.
    const QString other = wrapperAt(dir.filePath(QStringLiteral("ffmpeg-other")), " other");
    useAndWait(other);
    EXPECT_EQ(measuredTables().stepsMeasured(), 2 * kFewSteps);
    QStringList tables = keptFiles(QStringLiteral(".table"));
    ASSERT_EQ(tables.size(), 2);
    // Each names its own ffmpeg above the same cells.
    QStringList texts;
    for (const QString& path : tables) {
        const QString key = QFileInfo(path).completeBaseName();
        const std::optional<StreamTable> table = keptTableFromText(key, QString::fromUtf8(fileBytes(path)));
        ASSERT_TRUE(table) << path.toStdString();
        texts << table->text();
        if (path == whole.fileName()) {
            EXPECT_EQ(keptTableFromText(key, resumed)->text(), texts.back());
        }
    }
    EXPECT_EQ(texts[0], texts[1]);
}

// Every run of a measurement starts at the lowest priority, in the
// processor and in the disks: the script in ffmpeg's place writes down its
// own nice value and I/O class as its very first step, before anything
// could lower it from outside. (The few runs that read the ffmpeg's facts
// are not the measurement's: the program waits on them.)
TEST_F(MeasuredTablesTest, EveryRunOfAMeasurementStartsAtTheLowestPriority)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ionice")).isEmpty())
        GTEST_SKIP() << "ionice is not installed";
    StreamTableMeasure::setRunPriority(platform::RunPriority::Lowest);
    const QString log = dir.filePath(QStringLiteral("priorities.log"));
    wrapperAt(wrapper, " logged",
              "echo \"$2 $(cut -d' ' -f19 /proc/$$/stat) $(ionice -p $$)\" >> '" + log.toUtf8() + "'\n");
    measuredTables().setSelectionForTesting(fourCells());
    useAndWait(wrapper);
    ASSERT_EQ(keptFiles(QStringLiteral(".table")).size(), 1);
    int measuring = 0;
    for (const QString& line : QString::fromUtf8(fileBytes(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString asked = line.section(QLatin1Char(' '), 0, 0);
        if (QStringList{"-version", "-muxers", "-demuxers", "-encoders", "-decoders", "-bsfs"}.contains(asked))
            continue;
        ++measuring;
        EXPECT_EQ(line.section(QLatin1Char(' '), 1), QStringLiteral("19 idle")) << line.toStdString();
    }
    // Two clips made, four copies written and read back (FLAC into MOV
    // refused: only written).
    EXPECT_GE(measuring, 2 + 4 * 2 - 1);
}

// A kept table is used only whole, as it was written and for the ffmpeg
// it was measured on: one cut short, one with a cell changed, the cells
// without their seal, another ffmpeg's table copied in under its name, one
// kept before the tables named their ffmpeg, and one that is no regular
// file of the program's (a named pipe, a folder, a link to a whole table
// elsewhere), too large or unreadable, is measured again, and the table
// measured takes its place; the user is told why. Nothing is read through
// a link or waited on. A part of another ffmpeg's is not gone on from
// either.
TEST_F(MeasuredTablesTest, AKeptTableThatIsNotWholeAsWrittenIsMeasuredAgain)
{
    measuredTables().setSelectionForTesting(fourCells());
    // Another script first: the same cells, measured on another ffmpeg.
    const QString other = wrapperAt(dir.filePath(QStringLiteral("ffmpeg-other")), " other");
    useAndWait(other);
    ASSERT_EQ(keptFiles(QStringLiteral(".table")).size(), 1);
    const QString othersTable = keptFiles(QStringLiteral(".table")).front();
    const QByteArray others = fileBytes(othersTable);
    useAndWait(wrapper);
    QStringList tables = keptFiles(QStringLiteral(".table"));
    tables.removeAll(othersTable);
    ASSERT_EQ(tables.size(), 1);
    const QString table = tables.front();
    const QString key = QFileInfo(table).completeBaseName();
    const QByteArray whole = fileBytes(table);
    const std::optional<StreamTable> cells = keptTableFromText(key, QString::fromUtf8(whole));
    ASSERT_TRUE(cells);
    ASSERT_EQ(whole.count('\n'), 6); // its ffmpeg, four cells and the seal
    // The same cells, whole as the other ffmpeg's and as a file kept before
    // the tables named their ffmpeg: neither is this one's.
    ASSERT_EQ(keptTableFromText(QFileInfo(othersTable).completeBaseName(), QString::fromUtf8(others))->text(),
              cells->text());
    EXPECT_FALSE(keptTableFromText(key, QString::fromUtf8(others)));
    EXPECT_FALSE(keptTableFromText(key, cells->text()));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.table"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    struct Damage {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* told;
    };
    const std::vector<Damage> damages{
        {"cut at a line end", [&](const QString& p) { return write(p, whole.left(whole.indexOf('\n') + 1)); },
         "cut short or changed"},
        {"one cell flipped",
         [&](const QString& p) {
             QByteArray flipped = whole;
             const qsizetype refused = flipped.indexOf("\tRefused\t");
             return refused > 0 && write(p, flipped.replace(refused, 9, "\tKept\t"));
         },
         "cut short or changed"},
        {"its seal taken off",
         [&](const QString& p) { return write(p, whole.left(whole.lastIndexOf('\n', whole.size() - 2) + 1)); },
         "cut short or changed"},
        {"another ffmpeg's copied in", [&](const QString& p) { return write(p, others); },
         "measured on another ffmpeg"},
        {"kept before the tables named their ffmpeg",
         [&](const QString& p) { return write(p, cells->text().toUtf8()); }, "does not name the ffmpeg"},
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         "named pipe"},
        {"a folder", [](const QString& p) { return QDir().mkpath(p + QStringLiteral("/inside")); }, "folder"},
        {"a link to a whole table",
         [&](const QString& p) { return write(elsewhere, whole) && QFile::link(elsewhere, p); }, "link"},
        {"too large",
         [](const QString& p) {
             QFile file(p);
             return file.open(QIODevice::WriteOnly) && file.resize(qint64(17) * 1024 * 1024);
         },
         "larger than"},
        {"unreadable",
         [&](const QString& p) { return write(p, whole) && ::chmod(QFile::encodeName(p).constData(), 0) == 0; },
         "Permission denied"},
    };
    int measured = measuredTables().stepsMeasured();
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        useAndWait(QString());
        ASSERT_TRUE(QFile::remove(table));
        ASSERT_TRUE(damage.make(table));
        if (QLatin1String(damage.name) == QLatin1String("unreadable")
            && ::access(QFile::encodeName(table), R_OK) == 0) {
            // The super-user reads every file.
            ::chmod(QFile::encodeName(table).constData(), 0600);
            continue;
        }
        useAndWait(wrapper);
        measured += 4;
        EXPECT_EQ(measuredTables().stepsMeasured(), measured);
        EXPECT_TRUE(isOwnRegularFile(table));
        EXPECT_EQ(fileBytes(table), whole);
        const QString told = measuredTables().tableNotices(wrapper).join(QLatin1Char('\n'));
        EXPECT_TRUE(told.contains(QLatin1String(damage.told))) << told.toStdString();
        EXPECT_TRUE(told.contains(QLatin1String("measured again"))) << told.toStdString();
        // The cells in use are the ones measured again.
        ASSERT_TRUE(inUse("MOV", ".mov", TableStream::Audio, "flac"));
        EXPECT_EQ(inUse("MOV", ".mov", TableStream::Audio, "flac")->outcome, CopyOutcome::Refused);
    }
    // What the link led to is left as it was.
    EXPECT_EQ(fileBytes(elsewhere), whole);
    // Kept whole, it is used as it is.
    useAndWait(QString());
    useAndWait(wrapper);
    EXPECT_EQ(measuredTables().stepsMeasured(), measured);
    EXPECT_TRUE(measuredTables().tableNotices(wrapper).isEmpty());

    // The other ffmpeg's measurement stopped after two steps, its part
    // copied in as this one's in the table's place: measured from the start.
    useAndWait(QString());
    ASSERT_TRUE(QFile::remove(othersTable));
    measuredTables().setHoldAfterForTesting(2);
    measuredTables().useTableOf(other);
    ASSERT_TRUE(runEventsUntil(
        [&] { return fileBytes(partialTablePath(QFileInfo(othersTable).completeBaseName())).count("done\t") == 2; },
        120000));
    measuredTables().stopAll();
    measuredTables().setHoldAfterForTesting(0);
    measured = measuredTables().stepsMeasured();
    ASSERT_TRUE(QFile::remove(table));
    ASSERT_TRUE(write(partialTablePath(key), fileBytes(partialTablePath(QFileInfo(othersTable).completeBaseName()))));
    useAndWait(wrapper);
    EXPECT_EQ(measuredTables().stepsMeasured(), measured + 4);
    EXPECT_EQ(fileBytes(table), whole);
    const QString told = measuredTables().tableNotices(wrapper).join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QLatin1String("measured on another ffmpeg"))) << told.toStdString();
}

// The part a measurement keeps as it goes replaces whatever stands in its
// place that the program could not write (a named pipe, a folder, a link,
// a read-only file): the user is told, and what is measured is kept.
TEST_F(MeasuredTablesTest, APartThatCannotBeWrittenIsReplacedAndTold)
{
    measuredTables().setSelectionForTesting(fourCells());
    // One lane: a measurement held after a count of steps has measured
    // that many.
    measuredTables().setDemand([] { return MeasureDemand{1.0 - 1.0 / std::max(1, QThread::idealThreadCount()), {}}; });
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    struct Blocker {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* told; // nullptr: nothing to tell where the program may write it all the same
    };
    const std::vector<Blocker> blockers{
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         "named pipe"},
        {"a folder", [](const QString& p) { return QDir().mkpath(p + QStringLiteral("/inside")); }, "folder"},
        {"a link",
         [&](const QString& p) {
             return writeFile(elsewhere, "mine", false) == elsewhere && QFile::link(elsewhere, p);
         },
         "link"},
        {"a read-only file",
         [](const QString& p) {
             return writeFile(p, "done\tcopy\n", false) == p && ::chmod(QFile::encodeName(p).constData(), 0400) == 0;
         },
         ::geteuid() == 0 ? nullptr : "read-only file"},
    };
    int made = 0;
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        // Another script each time, whose part is found by a first step
        // kept.
        const QString script =
            wrapperAt(dir.filePath(QStringLiteral("ffmpeg-%1").arg(++made)), QByteArray(" ") + blocker.name);
        const QStringList before = keptFiles(QStringLiteral(".partial"));
        const int steps = measuredTables().stepsMeasured();
        measuredTables().setHoldAfterForTesting(1);
        measuredTables().useTableOf(script);
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return measuredTables().stepsMeasured() == steps + 1
                    && keptFiles(QStringLiteral(".partial")).size() > before.size();
            },
            120000));
        measuredTables().stopAll();
        QString part;
        for (const QString& path : keptFiles(QStringLiteral(".partial")))
            if (!before.contains(path))
                part = path;
        ASSERT_TRUE(QFile::remove(part));
        ASSERT_TRUE(blocker.make(part));

        // Measured from its start (what stands there is no part), two steps
        // kept in its place.
        measuredTables().setHoldAfterForTesting(2);
        measuredTables().useTableOf(script);
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return measuredTables().stepsMeasured() == steps + 3 && isOwnRegularFile(part)
                    && fileBytes(part).count("done\t") == 2;
            },
            120000));
        measuredTables().stopAll();
        const QString notices = measuredTables().tableNotices(script).join(QLatin1Char('\n'));
        if (blocker.told) {
            EXPECT_TRUE(notices.contains(QLatin1String(blocker.told))) << notices.toStdString();
        }
        EXPECT_FALSE(notices.contains(QLatin1String("could not be kept"))) << notices.toStdString();
        EXPECT_TRUE(measuredTables().lastSaveFailure().isEmpty());
        // The next use goes on from it.
        measuredTables().setHoldAfterForTesting(0);
        useAndWait(script);
        EXPECT_EQ(measuredTables().stepsMeasured(), steps + 5);
    }
    EXPECT_EQ(fileBytes(elsewhere), QByteArray("mine"));
}

// The program's children that are waiting in `sleep`, by process id.
QStringList sleepingChildren()
{
    QStringList sleeping;
    for (const QString& thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString children =
            QString::fromLatin1(fileBytes(QStringLiteral("/proc/self/task/%1/children").arg(thread)));
        for (const QString& child : children.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (fileBytes(QStringLiteral("/proc/%1/comm").arg(child)).trimmed() == "sleep")
                sleeping << child;
    }
    return sleeping;
}

// A job's start takes its lanes back from the measurement at once: the
// runs going on there are killed, not waited for, and their steps run
// again later, so that what they would have measured is measured whole.
// (The script in ffmpeg's place waits for ever while told to, as a long
// run would.)
TEST_F(MeasuredTablesTest, AJobsStartTakesItsLanesBackAtOnce)
{
    const QString slow = dir.filePath(QStringLiteral("slow"));
    wrapperAt(wrapper, " slow",
              "case \"$2\" in -version|-muxers|-demuxers|-encoders|-decoders|-bsfs) ;;\n"
              "*) [ -e '"
                  + slow.toUtf8() + "' ] && exec sleep 600 ;;\nesac\n");
    measuredTables().setSelectionForTesting(fourCells());
    double share = 0;
    measuredTables().setDemand([&share] { return MeasureDemand{share, {}}; });
    ASSERT_TRUE(writeFile(slow, "", false) == slow);
    measuredTables().useTableOf(wrapper);
    // Its two clips under way, one lane each.
    ASSERT_TRUE(runEventsUntil([] { return sleepingChildren().size() == 2; }, 60000));
    const QStringList first = sleepingChildren();

    // The batch takes every lane.
    share = 1;
    measuredTables().demandChanged();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const QStringList now = sleepingChildren();
            return std::none_of(first.begin(), first.end(), [&now](const QString& c) { return now.contains(c); });
        },
        30000))
        << "the runs on the lanes taken go on";
    // None beside the batch.
    EXPECT_TRUE(sleepingChildren().isEmpty()) << sleepingChildren().size() << " runs beside the batch";
    EXPECT_EQ(measuredTables().stepsMeasured(), 0);
    measuredTables().stopAll();

    // Measured on from there, the runs as ever: the cells of the steps that
    // were stopped are whole.
    ASSERT_TRUE(QFile::remove(slow));
    share = 0;
    useAndWait(wrapper);
    EXPECT_EQ(measuredTables().stepsMeasured(), 4);
    ASSERT_TRUE(inUse("MOV", ".mov", TableStream::Audio, "flac"));
    EXPECT_EQ(inUse("MOV", ".mov", TableStream::Audio, "flac")->outcome, CopyOutcome::Refused);
    for (const char* codec : {"aac", "flac"}) {
        ASSERT_TRUE(inUse("MKV", ".mkv", TableStream::Audio, codec));
        EXPECT_TRUE(inUse("MKV", ".mkv", TableStream::Audio, codec)->kept()) << codec;
    }
}

} // namespace
} // namespace kestrova::test
