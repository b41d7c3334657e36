// The built-in stream table against this machine's ffmpeg: every cell run
// again (a clip of each codec copied into each container preset as the
// builder writes a copy, the file decoded back stream by stream), and each
// cell must come out as the table holds it. A new ffmpeg that writes a
// copy otherwise fails here, the preset and codec named, so that no
// offered PassThru row goes red after Start unseen, and none is greyed for
// a reason that no longer holds.
//
// To write the table anew from this ffmpeg, run the program with
// KESTROVA_WRITE_STREAM_TABLE naming the file to write
// (src/rules/stream_table_debian.inc) and --gtest_filter=StreamTableWrite.*: it measures
// every preset, six at a time, and writes them in their order. The subtitle
// cells go the same way: KESTROVA_WRITE_SUBTITLE_TABLE naming
// src/rules/stream_table_subtitles_debian.inc, and the sound cells:
// KESTROVA_WRITE_SOUND_TABLE naming src/rules/stream_table_sounds_debian.inc
// (the sizes: KESTROVA_WRITE_SIZE_TABLE). Write the fingerprint of this
// ffmpeg's facts with them (KESTROVA_WRITE_TABLE_FACTS naming
// src/rules/stream_table_facts_debian.inc): it is how the program knows this
// build as the one of the built-in table.

#include "rules/stream_table.h"
#include "rules/stream_table_facts.h"
#include "rules/stream_table_measure.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kestrova::test {
namespace {

struct Case {
    std::string name;
    TablePreset preset;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const TablePreset& preset : tablePresets())
        cases.push_back({caseName(preset.container + preset.extension), preset});
    return cases;
}

// The clips, made once for every preset a shard measures: the small
// pictures and the sounds, and the pictures at PAL's size beside the sounds
// only in a shard that measures a preset of the television standards.
class Clips {
public:
    static StreamTableMeasure* of(const TablePreset& preset)
    {
        if (preset.standardPictures) {
            static Clips pal([](const TableSource& s) { return s.stream == TableStream::Audio || s.pal; });
            return pal.measure();
        }
        static Clips small([](const TableSource& s) { return s.stream == TableStream::Audio || !s.pal; });
        return small.measure();
    }
    // Every clip, for the whole table at once.
    static StreamTableMeasure* whole()
    {
        static Clips all({});
        return all.measure();
    }
    StreamTableMeasure* measure() { return m_measure.get(); }

private:
    explicit Clips(const std::function<bool(const TableSource&)>& wanted)
    {
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty() || !m_dir.isValid())
            return;
        // Measured at the tests' own priority: the suite waits on it.
        StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
        m_measure = std::make_unique<StreamTableMeasure>(ffmpeg, m_dir.path(), patientMs(60000));
        if (m_measure->makeSources(wanted) == 0)
            m_measure.reset();
    }
    QTemporaryDir m_dir;
    std::unique_ptr<StreamTableMeasure> m_measure;
};

std::string cellName(const CopyCell& cell)
{
    QString name = cell.container + QLatin1Char(' ') + cell.extension + QLatin1Char(' ') + cell.codec;
    if (cell.stream == TableStream::Audio)
        name += QStringLiteral(" (%1 channels, %2 Hz)").arg(cell.channels).arg(cell.rate);
    name += QStringLiteral(" from ") + cell.source;
    return name.toStdString();
}

std::string outcomeText(const CopyCell& cell)
{
    return cell.kept() ? std::string("kept") : cell.reason().toStdString();
}

class StreamTableCells : public ::testing::TestWithParam<Case> {};

TEST_P(StreamTableCells, ReadBackAsTheTableHolds)
{
    const Case& c = GetParam();
    StreamTableMeasure* measure = Clips::of(c.preset);
    if (!measure)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<CopyCell> cells = measure->measurePreset(c.preset);
    ASSERT_FALSE(cells.empty());
    const StreamTable& table = debianStreamTable();
    for (const CopyCell& cell : cells) {
        SCOPED_TRACE(cellName(cell));
        const CopyCell* held = table.copyCell(cell.container, cell.extension, cell.stream, cell.codec, cell.channels,
                                              cell.rate, cell.source);
        ASSERT_TRUE(held && held->channels == cell.channels && held->rate == cell.rate && held->source == cell.source)
            << "the table has no cell for this copy, which this ffmpeg " << outcomeText(cell);
        // A copy the muxer writes as private data, or under an id its reader
        // has no codec for, is named by ffmpeg's reader from a probe of its
        // bytes, which now and then takes it for another codec (VP8 in AVCHD
        // or in VOB read back as mpeg4) and else finds data or no stream:
        // either way the copy is not kept and not offered.
        const auto unnamed = [](const CopyCell& c) {
            return c.outcome == CopyOutcome::AsData || c.outcome == CopyOutcome::Missing;
        };
        const auto notItsCodec = [&unnamed](const CopyCell& c) {
            return unnamed(c) || c.outcome == CopyOutcome::AsOtherCodec;
        };
        if (notItsCodec(*held) && notItsCodec(cell) && (unnamed(*held) || unnamed(cell)))
            continue;
        EXPECT_EQ(held->outcome, cell.outcome)
            << "the table holds: " << outcomeText(*held) << "\nthis ffmpeg: " << outcomeText(cell);
        EXPECT_EQ(held->detail.toStdString(), cell.detail.toStdString());
    }
    // Every cell the table holds for the preset was measured again.
    for (const CopyCell& held : table.copyCells()) {
        if (held.container != c.preset.container || held.extension != c.preset.extension)
            continue;
        const bool measured = std::any_of(cells.begin(), cells.end(), [&held](const CopyCell& cell) {
            return cell.stream == held.stream && cell.codec == held.codec && cell.channels == held.channels
                && cell.rate == held.rate && cell.source == held.source;
        });
        EXPECT_TRUE(measured) << "the table holds " << cellName(held) << " (" << outcomeText(held)
                              << "), which this ffmpeg's clips do not reach";
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, StreamTableCells, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Every subtitle cell measured again: each kind of subtitle source written
// each way the line may write it into the preset, beside the picture the
// preset keeps, and decoded back.
std::string subtitleCellName(const SubtitleCell& cell)
{
    return (cell.container + QLatin1Char(' ') + cell.extension + QLatin1Char(' ') + cell.codec
            + QStringLiteral(" written as ") + cell.written)
        .toStdString();
}

std::string subtitleOutcome(const SubtitleCell& cell)
{
    return cell.kept() ? std::string("kept") : cell.reason().toStdString();
}

// The preset's subtitle cells as this ffmpeg writes them.
std::vector<SubtitleCell> measuredSubtitles(StreamTableMeasure& measure, const TablePreset& preset)
{
    return measure.measureSubtitles(preset, measure.subtitleBase(preset, debianStreamTable().copyCells()));
}

class StreamTableSubtitles : public ::testing::TestWithParam<Case> {};

TEST_P(StreamTableSubtitles, ReadBackAsTheTableHolds)
{
    const Case& c = GetParam();
    StreamTableMeasure* measure = Clips::of(c.preset);
    if (!measure)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<SubtitleCell> cells = measuredSubtitles(*measure, c.preset);
    ASSERT_EQ(cells.size() > 0, true) << "no subtitle source was made";
    const StreamTable& table = debianStreamTable();
    for (const SubtitleCell& cell : cells) {
        SCOPED_TRACE(subtitleCellName(cell));
        const SubtitleCell* held = table.subtitleCell(cell.container, cell.extension, cell.codec, cell.written);
        ASSERT_TRUE(held) << "the table has no cell for this subtitle, which this ffmpeg " << subtitleOutcome(cell);
        EXPECT_EQ(held->outcome, cell.outcome)
            << "the table holds: " << subtitleOutcome(*held) << "\nthis ffmpeg: " << subtitleOutcome(cell);
        EXPECT_EQ(held->detail.toStdString(), cell.detail.toStdString());
    }
    for (const SubtitleCell& held : table.subtitleCells()) {
        if (held.container != c.preset.container || held.extension != c.preset.extension)
            continue;
        EXPECT_TRUE(std::any_of(
            cells.begin(), cells.end(),
            [&held](const SubtitleCell& cell) { return cell.codec == held.codec && cell.written == held.written; }))
            << "the table holds " << subtitleCellName(held) << ", which this ffmpeg's sources do not reach";
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, StreamTableSubtitles, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Every sound cell measured again: each encoder the preset's lists offer,
// in each layout and rate it is measured at, beside the picture the preset
// keeps, and decoded back.
std::string soundCellName(const SoundCell& cell)
{
    return QStringLiteral("%1 %2 %3 %4 %5 Hz")
        .arg(cell.container, cell.extension, cell.encoder, cell.layout)
        .arg(cell.rate)
        .toStdString();
}

std::string soundOutcome(const SoundCell& cell)
{
    return cell.kept() ? std::string("kept") : cell.reason().toStdString();
}

// The preset's sound cells as this ffmpeg writes them.
std::vector<SoundCell> measuredSounds(StreamTableMeasure& measure, const TablePreset& preset)
{
    return measure.measureSounds(
        preset, preset.audioOnly ? nullptr : measure.subtitleBase(preset, debianStreamTable().copyCells()));
}

class StreamTableSounds : public ::testing::TestWithParam<Case> {};

TEST_P(StreamTableSounds, ReadBackAsTheTableHolds)
{
    const Case& c = GetParam();
    StreamTableMeasure* measure = Clips::of(c.preset);
    if (!measure)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<SoundCell> cells = measuredSounds(*measure, c.preset);
    const StreamTable& table = debianStreamTable();
    for (const SoundCell& cell : cells) {
        SCOPED_TRACE(soundCellName(cell));
        const SoundCell* held = table.soundCell(cell.container, cell.extension, cell.encoder, cell.layout, cell.rate);
        ASSERT_TRUE(held) << "the table has no cell for this sound, which this ffmpeg " << soundOutcome(cell);
        EXPECT_EQ(held->outcome, cell.outcome)
            << "the table holds: " << soundOutcome(*held) << "\nthis ffmpeg: " << soundOutcome(cell);
        EXPECT_EQ(held->detail.toStdString(), cell.detail.toStdString());
    }
    for (const SoundCell& held : table.soundCells()) {
        if (held.container != c.preset.container || held.extension != c.preset.extension)
            continue;
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(),
                                [&held](const SoundCell& cell) {
                                    return cell.encoder == held.encoder && cell.layout == held.layout
                                        && cell.rate == held.rate;
                                }))
            << "the table holds " << soundCellName(held) << ", which the preset's lists no longer offer";
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, StreamTableSounds, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The sizes each video encoder takes, measured again: one picture of each
// side past a size every encoder takes, and of its smallest and largest
// sides, coded and read back, for each chroma subsampling the encoder
// takes.
struct EncoderCase {
    std::string name;
    TableEncoder encoder;
};

void PrintTo(const EncoderCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<EncoderCase> allEncoders()
{
    std::vector<EncoderCase> cases;
    for (const TableEncoder& encoder : tableEncoders())
        cases.push_back({caseName(encoder.name), encoder});
    return cases;
}

// A measure for the sizes, which need no clips.
class SizeMeasure {
public:
    static StreamTableMeasure* get()
    {
        static SizeMeasure measure;
        return measure.m_measure.get();
    }

private:
    SizeMeasure()
    {
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        StreamTableMeasure::setRunPriority(platform::RunPriority::Inherited);
        if (!ffmpeg.isEmpty() && m_dir.isValid())
            m_measure = std::make_unique<StreamTableMeasure>(ffmpeg, m_dir.path(), patientMs(60000));
    }
    QTemporaryDir m_dir;
    std::unique_ptr<StreamTableMeasure> m_measure;
};

std::string sizeText(const SizeCell& cell)
{
    return QStringLiteral("%1 %2 (%3): widths of %4, heights of %5 (%6); from %7x%8 (%9) to %10x%11 (%12)")
               .arg(cell.encoder, cell.chroma, cell.pixelFormat)
               .arg(cell.widthStep)
               .arg(cell.heightStep)
               .arg(cell.detail)
               .arg(cell.leastWidth)
               .arg(cell.leastHeight)
               .arg(cell.leastDetail)
               .arg(cell.mostWidth)
               .arg(cell.mostHeight)
               .arg(cell.mostDetail)
               .toStdString()
        + QStringLiteral("; thin: widths to %1 at the least height, heights from %2 at the largest width, heights "
                         "to %3 at the least width, widths from %4 at the largest height (%5)")
              .arg(cell.thinWidest)
              .arg(cell.thinWideHeight)
              .arg(cell.thinTallest)
              .arg(cell.thinTallWidth)
              .arg(cell.thinDetail)
              .toStdString();
}

class StreamTableSizes : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(StreamTableSizes, ReadBackAsTheTableHolds)
{
    StreamTableMeasure* measure = SizeMeasure::get();
    if (!measure)
        GTEST_SKIP() << "ffmpeg is not installed";
    const TableEncoder& encoder = GetParam().encoder;
    const std::vector<SizeCell> cells = measure->measureSizes(encoder);
    const StreamTable& table = debianStreamTable();
    for (const SizeCell& cell : cells) {
        SCOPED_TRACE(sizeText(cell));
        const SizeCell* held = table.sizeCell(cell.encoder, cell.chroma);
        ASSERT_TRUE(held) << "the table has no size cell for what this ffmpeg measures";
        EXPECT_EQ(sizeText(*held), sizeText(cell));
    }
    for (const SizeCell& held : table.sizeCells()) {
        if (held.encoder != encoder.name)
            continue;
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const SizeCell& c) { return c.chroma == held.chroma; }))
            << "the table holds " << sizeText(held) << ", which this ffmpeg does not measure";
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, StreamTableSizes, ::testing::ValuesIn(allEncoders()),
                         [](const ::testing::TestParamInfo<EncoderCase>& info) { return info.param.name; });

// What `measureOne` gives for each of `all`, in their order, measured six
// at a time.
template <typename T, typename Measure>
auto onSixThreads(const std::vector<T>& all, const Measure& measureOne)
{
    std::vector<decltype(measureOne(all.front()))> measured(all.size());
    std::atomic<std::size_t> next{0};
    constexpr int kThreads = 6;
    std::vector<std::jthread> workers;
    workers.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < all.size(); i = next++)
                measured[i] = measureOne(all[i]);
        });
    workers.clear(); // joins them
    return measured;
}

// Measures the sizes of every encoder and writes them, when asked to
// (KESTROVA_WRITE_SIZE_TABLE naming src/rules/stream_table_sizes_debian.inc).
TEST(StreamTableWrite, WritesTheSizeCellsWhenAsked)
{
    const QString path = qEnvironmentVariable("KESTROVA_WRITE_SIZE_TABLE");
    if (path.isEmpty())
        GTEST_SKIP() << "KESTROVA_WRITE_SIZE_TABLE names no file to write";
    StreamTableMeasure* measure = SizeMeasure::get();
    ASSERT_TRUE(measure) << "ffmpeg is not installed";
    const std::vector<TableEncoder> encoders = tableEncoders();
    const auto measured = onSixThreads(encoders, [&](const TableEncoder& e) { return measure->measureSizes(e); });
    StreamTable table;
    for (const auto& cells : measured)
        for (const SizeCell& cell : cells)
            table.add(cell);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write("// Made by the stream table's test (tests/rules/stream_table) from the\n"
               "// sizes it measured on Debian 12's encoders; not edited by hand.\n");
    file.write(table.sizeIncludeText().toUtf8());
}

// Measures the subtitle cells of every preset and writes them, when asked
// to.
TEST(StreamTableWrite, WritesTheSubtitleCellsWhenAsked)
{
    const QString path = qEnvironmentVariable("KESTROVA_WRITE_SUBTITLE_TABLE");
    if (path.isEmpty())
        GTEST_SKIP() << "KESTROVA_WRITE_SUBTITLE_TABLE names no file to write";
    ASSERT_TRUE(Clips::of(TablePreset{})) << "ffmpeg is not installed";
    const std::vector<TablePreset> presets = tablePresets();
    const auto measured =
        onSixThreads(presets, [&](const TablePreset& p) { return measuredSubtitles(*Clips::of(p), p); });
    StreamTable table;
    for (const auto& cells : measured)
        for (const SubtitleCell& cell : cells)
            table.add(cell);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write("// Made by the stream table's test (tests/rules/stream_table) from the\n"
               "// subtitle streams it measured on Debian 12's ffmpeg; not edited by hand.\n");
    file.write(table.subtitleIncludeText().toUtf8());
}

// Measures the sound cells of every preset and writes them, when asked to
// (KESTROVA_WRITE_SOUND_TABLE naming src/rules/stream_table_sounds_debian.inc).
TEST(StreamTableWrite, WritesTheSoundCellsWhenAsked)
{
    const QString path = qEnvironmentVariable("KESTROVA_WRITE_SOUND_TABLE");
    if (path.isEmpty())
        GTEST_SKIP() << "KESTROVA_WRITE_SOUND_TABLE names no file to write";
    ASSERT_TRUE(Clips::of(TablePreset{})) << "ffmpeg is not installed";
    const std::vector<TablePreset> presets = tablePresets();
    const auto measured = onSixThreads(presets, [&](const TablePreset& p) { return measuredSounds(*Clips::of(p), p); });
    StreamTable table;
    for (const auto& cells : measured)
        for (const SoundCell& cell : cells)
            table.add(cell);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write("// Made by the stream table's test (tests/rules/stream_table) from the\n"
               "// sounds it measured on Debian 12's encoders; not edited by hand.\n");
    file.write(table.soundIncludeText().toUtf8());
}

// Measures the whole table and writes it, when asked to.
TEST(StreamTableWrite, WritesTheTableMeasuredWhenAsked)
{
    const QString path = qEnvironmentVariable("KESTROVA_WRITE_STREAM_TABLE");
    if (path.isEmpty())
        GTEST_SKIP() << "KESTROVA_WRITE_STREAM_TABLE names no file to write";
    StreamTableMeasure* measure = Clips::whole();
    ASSERT_TRUE(measure) << "ffmpeg is not installed";
    const StreamTable table = measure->measureAll(6);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write("// Made by the stream table's test (tests/rules/stream_table) from the\n"
               "// copies it measured on Debian 12's ffmpeg; not edited by hand.\n");
    file.write(table.includeText().toUtf8());
}

// The built-in table's fingerprint is this ffmpeg's facts: the program
// knows it as the build of the table, and measures nothing for it. An
// ffmpeg of other facts fails here beside the cells it writes otherwise.
TEST(StreamTableFacts, TheBuiltInFingerprintIsThisFFmpegs)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::optional<QString> facts = readTableFacts(ffmpeg, patientMs(30000));
    ASSERT_TRUE(facts);
    // The facts name what decides the cells.
    for (const char* part : {"[-version]\nffmpeg version ", "\nconfiguration: ", "\nlibavformat ", "[-muxers]\nE 3g2",
                             "[-demuxers]\n", "[-encoders]\n", "[-decoders]\n", "[-bsfs]\naac_adtstoasc"})
        EXPECT_TRUE(facts->contains(QLatin1String(part))) << part;
    EXPECT_FALSE(facts->contains(QLatin1String("Copyright")));
    EXPECT_EQ(tableFactsFingerprint(*facts).toStdString(), debianTableFingerprint().toStdString())
        << "this ffmpeg is not the build the built-in table was measured on:\n"
        << tableFactsIncludeText(*facts).toStdString();
    // A second reading gives the same facts.
    EXPECT_EQ(readTableFacts(ffmpeg, patientMs(30000)), facts);
}

// Writes the fingerprint of this ffmpeg's facts, when asked to.
TEST(StreamTableWrite, WritesTheFactsWhenAsked)
{
    const QString path = qEnvironmentVariable("KESTROVA_WRITE_TABLE_FACTS");
    if (path.isEmpty())
        GTEST_SKIP() << "KESTROVA_WRITE_TABLE_FACTS names no file to write";
    const std::optional<QString> facts = readTableFacts(findTool(QStringLiteral("ffmpeg")), patientMs(30000));
    ASSERT_TRUE(facts) << "ffmpeg is not installed";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write("// Made by the stream table's test (tests/rules/stream_table) from the facts\n"
               "// of Debian 12's ffmpeg the table was measured on; not edited by hand.\n");
    file.write(tableFactsIncludeText(*facts).toUtf8());
}

} // namespace
} // namespace kestrova::test
