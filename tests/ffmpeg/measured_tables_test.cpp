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

#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <tuple>

namespace kestrova::test {
namespace {

// The cells measured: VP9 and ProRes pictures and AAC and FLAC sound into
// MOV and Matroska, a SubRip subtitle into both, and ProRes's sizes.
TableSelection fewCells()
{
    TableSelection selection;
    selection.presets = [](const TablePreset& p) {
        return (p.container == QLatin1String("MOV") && p.extension == QLatin1String(".mov"))
            || (p.container == QLatin1String("MKV") && p.extension == QLatin1String(".mkv"));
    };
    selection.sources = [](const TableSource& s) {
        return s.file == QLatin1String(".mkv") && (s.channels == 0 || s.rate == 48000)
            && (s.codec == QLatin1String("vp9") || s.codec == QLatin1String("prores") || s.codec == QLatin1String("aac")
                || s.codec == QLatin1String("flac"));
    };
    selection.encoders = [](const TableEncoder& e) { return e.name == QLatin1String("prores"); };
    selection.subtitles = [](const TableSubtitleSource& s) { return s.codec == QLatin1String("subrip"); };
    return selection;
}

// The cells' steps of fewCells(): 4 sources and 1 subtitle into 2 presets,
// 1 encoder.
constexpr int kFewSteps = 11;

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
    }

    void TearDown() override
    {
        measuredTables().stopAll();
        QDir(QDir(platform::userDataFolder()).filePath(QStringLiteral("stream-tables"))).removeRecursively();
        FFmpegTest::TearDown();
    }

    QString wrapperAt(const QString& path, const QByteArray& mark = {})
    {
        return writeFile(
            path, "#!/bin/sh\n# " + dir.path().toUtf8() + mark + "\nexec " + systemFFmpeg().toUtf8() + " \"$@\"\n",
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
        QFile file(keptFiles(QStringLiteral(".table")).front());
        return file.open(QIODevice::ReadOnly) ? StreamTable::fromText(QString::fromUtf8(file.readAll()))
                                              : std::optional<StreamTable>();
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
    QStringList texts;
    for (const QString& path : tables) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        texts << QString::fromUtf8(file.readAll());
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_TRUE(texts.contains(resumed));
}

} // namespace
} // namespace kestrova::test
