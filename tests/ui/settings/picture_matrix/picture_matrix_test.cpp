// What the row says of the pictures is what the file holds, beside every
// choice that changes them: every size row beside each picture filter that
// changes the size (a crop, a pad, a turn, a scale), from a landscape
// source, from a phone's portrait clip and from a picture of pixels that
// are not square; every frame-rate row at each frame-rate mode and video
// sync, in a format that keeps frame times, in one of one constant rate
// and in a DVD's. Each source is imported as Add Files does, its rows set
// as the windows' handlers set them, started with Start and run by the
// scheduler to its end; then the file is probed and decoded: its pictures
// have the size the row names, its frames come at the rate the row names.
// A row Start refuses says why.

#include "batch/record_copies.h"
#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "rules/control_effects.h"
#include "rules/rule_lists.h"
#include "support/numbered_frames.h"
#include "support/phone_clips.h"
#include "support/start_support.h"
#include "support/test_clip.h"
#include "ui/main/batch_list_view.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace kestrova::test {
namespace {

// A source imported as the user adds it, given to the rules with
// `container`'s settings and `codec`, its output written into the test's
// folder. Each source is imported once in a process: the tests after the
// first take a copy of the item that import made.
class ImportedRows : public MatrixTest {
protected:
    BatchItemPtr importFor(const QString& source, const QString& container, const QString& codec)
    {
        BatchItems.clear();
        m_folder = m_dir.filePath(QStringLiteral("out"));
        if (!QDir().mkpath(m_folder))
            return nullptr;
        workingFolders().OutputPath = makeFile(m_folder);
        static std::map<QString, std::shared_ptr<const BatchItem>> imported;
        std::shared_ptr<const BatchItem>& made = imported[source];
        if (!made) {
            ImportFilesToBatch({makeFile(source)});
            if (!runEventsUntil([] { return !importIsRunning(); }, 60000) || BatchItems.count() != 1)
                return nullptr;
            made = std::make_shared<BatchItem>(workingCopyOf(*BatchItems.at(0)));
            BatchItems.clear();
        }
        const auto item = std::make_shared<BatchItem>(workingCopyOf(*made));
        item->destinationPath = makeFile(m_folder);
        BatchItems.append(item);
        giveToRules(item);
        setRulesHost(&model);
        item->EncodeContainer = container;
        if (const ContainerRules* rules = findVideoContainer(container))
            item->EncodeFileExtension = rules->video->extensions.toStringList().first();
        applyContainer(container);
        model.pickVideoCodec(codec);
        // The quickest of x264's presets: the sizes and rates are the same.
        item->advanced()->EncodeOption_264Preset = 1;
        return item;
    }

    // Starts the item as the Start button does and runs it to its end.
    // False, with the reason in *refused, where Start refuses it.
    bool run(const BatchItemPtr& item, QString* refused)
    {
        if (!startAndWait(item)) {
            *refused = m_host.messages.join('\n');
            return false;
        }
        batchScheduler().start(item);
        EXPECT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000));
        return true;
    }

    // Starts the item and runs it to its end; false where Start refuses
    // it, which it must say why.
    bool started(const BatchItemPtr& item, const QString& rowText)
    {
        QString refused;
        if (run(item, &refused))
            return true;
        EXPECT_FALSE(refused.trimmed().isEmpty())
            << "refused at Start without a reason; the row: " << rowText.toStdString();
        return false;
    }

    // A filter of the picture added to the item's chain.
    static void addVideoFilter(BatchItem& item, const char* type, const std::function<void(FilterObject&)>& setUp)
    {
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QLatin1String(type);
        filter->filterKind = QStringLiteral("Video");
        setUp(*filter);
        item.EncodeFilterObjects.push_back(filter);
    }

    // "641x359" of the file's picture stream.
    static QString sizeOf(const QJsonObject& stream)
    {
        return QStringLiteral("%1x%2")
            .arg(stream.value(QStringLiteral("width")).toInt())
            .arg(stream.value(QStringLiteral("height")).toInt());
    }

    // ffmpeg's complaints of a decode of every stream of the file; empty
    // for a file that decodes cleanly.
    static QString decodeErrors(const QString& path)
    {
        QString log;
        const int code =
            runTool(findTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                     QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                    &log);
        return code == 0 ? log.trimmed() : QStringLiteral("exit %1: %2").arg(code).arg(log);
    }

    static QJsonObject videoStream(const QString& path)
    {
        for (const auto& s : probe(path).value(QStringLiteral("streams")).toArray())
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
                return s.toObject();
        return {};
    }
};

// ---------------------------------------------------------------------------
// Sizes beside the picture filters.

struct Source {
    const char* name;
    const char* file;
    int width; // as shown
    int height;
    int turn;           // the phone's clockwise turn of its stored picture; 0 for none
    const char* aspect; // the display aspect of pixels that are not square; null for square ones
};

const Source kLandscape{"Landscape", "landscape.mp4", 320, 180, 0, nullptr};
const Source kPortrait{"Portrait", "portrait.mp4", 180, 320, 90, nullptr};
// A PAL-shaped picture shown at 16:9, as a DVD's: its pixels are wider
// than high.
const Source kAnamorphic{"Anamorphic", "anamorphic.mp4", 352, 288, 0, "16:9"};

struct FilterSetUp {
    const char* name;
    const char* type; // the filter kind; null for none
    std::function<void(FilterObject&)> setUp;
};

const FilterSetUp kFilters[] = {
    {"NoFilter", nullptr, {}},
    {"CropEdges", "Cropping",
     [](FilterObject& f) {
         // Edges of an odd sum: the crop keeps whole chroma samples.
         f.CropMode = 4;
         f.CropLeft = 20;
         f.CropRight = 21;
         f.CropTop = 10;
         f.CropBottom = 30;
     }},
    {"CropEdgesRescaled", "Cropping",
     [](FilterObject& f) {
         f.CropMode = 4;
         f.CropLeft = f.CropRight = f.CropTop = f.CropBottom = 16;
         f.CropRescaleResolution = true;
     }},
    {"CropTo4x3", "Cropping", [](FilterObject& f) { f.CropMode = 2; }},
    {"CropTo16x9", "Cropping", [](FilterObject& f) { f.CropMode = 3; }},
    {"CropDetected", "Cropping",
     [](FilterObject& f) {
         f.CropMode = 0;
         f.CropModulus = 16;
         f.CropModeThreshold = 36;
     }},
    {"PadEdges", "Padding",
     [](FilterObject& f) {
         f.PadCustom = true;
         f.PadLeft = 16;
         f.PadRight = 17;
         f.PadTop = 8;
         f.PadBottom = 24;
     }},
    {"PadEdgesRescaled", "Padding",
     [](FilterObject& f) {
         f.PadCustom = true;
         f.PadLeft = f.PadRight = f.PadTop = f.PadBottom = 10;
         f.PadRescaleResolution = true;
     }},
    {"PadTo16x9", "Padding", [](FilterObject& f) { f.PadAutoto196 = true; }},
    {"PadTo4x3", "Padding", [](FilterObject& f) { f.PadAutoto43 = true; }},
    {"QuarterTurn", "Rotate", [](FilterObject& f) { f.RotateTurn = 1; }},
    {"FlipAndTilt", "Rotate",
     [](FilterObject& f) {
         f.RotateFlipHorizontal = true;
         f.RotateAngle = 10;
     }},
    {"Scale", "Scale",
     [](FilterObject& f) {
         f.ScaleWidth = 200;
         f.ScaleHeight = 150;
     }},
    {"ScaleKeepingAspect", "Scale",
     [](FilterObject& f) {
         f.ScaleWidth = 240;
         f.ScaleHeight = -1;
     }},
    {"ScaleIntoBox", "Scale",
     [](FilterObject& f) {
         f.ScaleWidth = 200;
         f.ScaleHeight = 200;
         f.ScaleforceOriginalAspectRatio = 1;
     }},
};

struct SizeCase {
    std::string name;
    const Source* source;
    QString row;
    const FilterSetUp* filter;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every size row of the lists, and the height-only rows the phone presets
// store ("720", "480"); a portrait clip and one of pixels that are not
// square beside the rows of each kind.
std::vector<SizeCase> sizeCases()
{
    QStringList rows;
    for (const auto row : rows::Resolutions)
        rows << QString::fromLatin1(row.data(), qsizetype(row.size()));
    rows << QStringLiteral("720") << QStringLiteral("480");
    const QStringList portraitRows{QStringLiteral("Original"), QStringLiteral("1280x720 (HD720)"),
                                   QStringLiteral("720"), QStringLiteral("Custom")};
    std::vector<SizeCase> cases;
    for (const FilterSetUp& filter : kFilters) {
        for (const QString& row : rows)
            cases.push_back({caseName(QLatin1String(kLandscape.name) + "_" + row + "_" + QLatin1String(filter.name)),
                             &kLandscape, row, &filter});
        for (const Source* other : {&kPortrait, &kAnamorphic})
            for (const QString& row : portraitRows)
                cases.push_back({caseName(QLatin1String(other->name) + "_" + row + "_" + QLatin1String(filter.name)),
                                 other, row, &filter});
    }
    return cases;
}

class SizeRows : public ImportedRows, public ::testing::WithParamInterface<SizeCase> {
protected:
    // A tenth of a second of pictures, without sound: the sizes are all
    // that is looked at.
    static QString sourceFile(const Source& s)
    {
        return clipMadeOnce(QLatin1String(s.file), [&](const QString& file) {
            if (s.turn != 0)
                return makeRotatedClip(file, s.turn, s.width, s.height, 0.12);
            QStringList shape;
            if (s.aspect)
                shape << QStringLiteral("-aspect") << QLatin1String(s.aspect);
            return makeTestClip(file,
                                TestClip{.seconds = 0.12,
                                         .size = QStringLiteral("%1x%2").arg(s.width).arg(s.height),
                                         .withAudio = false,
                                         .videoCodec = QStringLiteral("libx264"),
                                         .extraArgs = shape});
        });
    }
};

// The size the row's video line names ("H264 1280x720 25fps CRF 23");
// empty when it names none.
QString rowSize(const QString& rowText)
{
    // The source's size as its probe gave it: "320X180".
    static const QRegularExpression size(QStringLiteral("\\b(\\d+[xX]\\d+)\\b"));
    const auto match = size.match(rowText);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

TEST_P(SizeRows, TheFileHasTheSizeTheRowShows)
{
    SKIP_WITHOUT_FFMPEG();
    const SizeCase& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    const BatchItemPtr item = importFor(source, QStringLiteral("MP4"), QStringLiteral("H264"));
    ASSERT_TRUE(item);
    // The list's rows, and the height-only rows a preset stores.
    const QStringList offered = model.control(ctl::VideoResolution).rows;
    if (!offered.contains(c.row) && !isHeightOnlySizeRow(c.row))
        GTEST_SKIP() << "the size list offers no " << c.row.toStdString();
    {
        const FlagScope handlers(LoadingSettings, false);
        changeVideoResolution(item->video().get(), c.row);
    }
    if (c.filter->type)
        addVideoFilter(*item, c.filter->type, c.filter->setUp);
    const QString rowText = VideoSummaryText(*item);
    if (!started(item, rowText))
        return;
    const QString line = item->plan.encodeLine;
    ASSERT_TRUE(item->IsConverted) << rowText.toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    const QJsonObject stream = videoStream(output);
    const QString fileSize = sizeOf(stream);
    EXPECT_EQ(decodeErrors(output), QString()) << line.toStdString();
    if (rowText.contains(QStringLiteral("size of the detected crop")))
        return; // the crop found as the job runs: the row names no size
    EXPECT_EQ(rowSize(rowText), fileSize) << "the row: " << rowText.toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, SizeRows, ::testing::ValuesIn(sizeCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Every encoder's sizes from sources of odd sides and finer chroma.

// 641x359 pictures: 4:2:0 of 8 bits, 4:2:2 and 4:4:4 of 10 bits, as a
// camera's intermediate files hold them (FFV1 keeps odd sides).
struct ChromaSource {
    const char* name;
    const char* pixelFormat;
};
const ChromaSource kChromaSources[] = {
    {"Yuv420", "yuv420p"}, {"Yuv422Bits10", "yuv422p10le"}, {"Yuv444Bits10", "yuv444p10le"}};

// A crop of the edges: a column and a line off an odd picture (of an odd
// sum), or two of each, which leaves odd sides.
struct EdgeCrop {
    const char* name;
    qint64 left;
    qint64 bottom;
};
const EdgeCrop kNoCrop{"", 0, 0};
const EdgeCrop kEdgeCrops[] = {kNoCrop, {"_OddEdges", 1, 1}, {"_OddSides", 2, 2}};

struct ChromaCase {
    std::string name;
    QString container;
    QString codec;
    const ChromaSource* source;
    const EdgeCrop* crop;
};

void PrintTo(const ChromaCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every video encoder in the first container that offers it, and every
// container at its own codec; each from every source, whole and cropped.
std::vector<ChromaCase> chromaCases()
{
    std::vector<std::pair<QString, QString>> formats;
    QSet<QString> codecs;
    for (const ContainerRules& c : videoContainers()) {
        const QString container = ruleText(c.name);
        const QStringList offered = c.video->codecs.toStringList();
        const QString own = c.dispatchCodec.empty() ? offered.value(1) : ruleText(c.dispatchCodec);
        for (const QString& codec : offered) {
            if (codec == QLatin1String("PassThru") || (codecs.contains(codec) && codec != own))
                continue;
            codecs.insert(codec);
            formats.emplace_back(container, codec);
        }
    }
    std::vector<ChromaCase> cases;
    for (const auto& [container, codec] : formats)
        for (const ChromaSource& source : kChromaSources)
            for (const EdgeCrop& crop : kEdgeCrops)
                cases.push_back(
                    {caseName(container + "_" + codec + "_" + QLatin1String(source.name) + QLatin1String(crop.name)),
                     container, codec, &source, &crop});
    return cases;
}

class ChromaRows : public ImportedRows, public ::testing::WithParamInterface<ChromaCase> {
protected:
    // Three pictures, without sound: the sizes are all that is looked at.
    static QString sourceFile(const ChromaSource& s)
    {
        return clipMadeOnce(QLatin1String(s.name) + QStringLiteral(".mkv"), [&](const QString& file) {
            return makeTestClip(file,
                                TestClip{.seconds = 0.12,
                                         .size = QStringLiteral("641x359"),
                                         .withAudio = false,
                                         .videoCodec = QStringLiteral("ffv1"),
                                         .pixelFormat = QLatin1String(s.pixelFormat)});
        });
    }
};

TEST_P(ChromaRows, TheRowTheLineAndTheFileHaveOneSize)
{
    SKIP_WITHOUT_FFMPEG();
    const ChromaCase& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    const BatchItemPtr item = importFor(source, c.container, c.codec);
    ASSERT_TRUE(item);
    if (c.crop->left > 0 || c.crop->bottom > 0) {
        addVideoFilter(*item, "Cropping", [&c](FilterObject& f) {
            f.CropMode = 4;
            f.CropLeft = c.crop->left;
            f.CropBottom = c.crop->bottom;
        });
    }
    const QString rowText = VideoSummaryText(*item);
    if (!started(item, rowText))
        return;
    const QString line = item->plan.encodeLine;
    // An offered row is never red after the start: the line writes a size
    // the encoder and the muxer take.
    ASSERT_TRUE(item->IsConverted) << "written red: " << rowText.toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(600).toStdString();
    const QJsonObject stream = videoStream(item->outputFile->path());
    if (stream.value(QStringLiteral("width")).toInt() <= 0)
        GTEST_SKIP() << "this ffprobe reads no size of the file: " << item->outputFile->path().toStdString();
    const QString fileSize = sizeOf(stream);
    const std::string seen = "the row: " + rowText.toStdString() + "\n" + line.toStdString();
    EXPECT_EQ(rowSize(rowText), fileSize) << seen;
    // The line's own size, where no filter comes after it.
    const QStringList args = platform::splitCommandLine(line);
    const qsizetype at = args.lastIndexOf(QStringLiteral("-s"));
    if (at >= 0 && at + 1 < args.size() && !args.contains(QStringLiteral("-vf"))
        && !args.contains(QStringLiteral("-filter_complex"))) {
        EXPECT_EQ(args.at(at + 1), fileSize) << seen;
    }
    // A note that names the size the pictures get names the file's.
    static const QRegularExpression noted(QStringLiteral("size, (\\d+x\\d+)"));
    for (const QString& note : item->plan.mendNotes) {
        const auto match = noted.match(note);
        if (match.hasMatch()) {
            EXPECT_EQ(match.captured(1), fileSize) << note.toStdString() << "\n" << seen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ChromaRows, ::testing::ValuesIn(chromaCases()),
                         [](const ::testing::TestParamInfo<ChromaCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Frame rates at each mode and sync.

struct RateCase {
    std::string name;
    QString container;
    QString codec;
    QString row;
    qint64 mode; // "Constant Frame Rate", "Variable Frame Rate"
    qint64 sync; // "Disable", "Each Frame", "Duplicated Frames", "Passed Frames"
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kModes[] = {"Constant", "Variable"};
const char* const kSyncs[] = {"NoSync", "EachFrame", "DuplicatedFrames", "PassedFrames"};

// Matroska keeps every frame's time, AVI holds one constant rate (both at
// the rows of H.264); a DVD's MPEG-2 codes the standard rates only, and
// its rows bring their standard's target.
std::vector<RateCase> rateCases()
{
    struct Format {
        const char* container;
        const char* codec;
        std::span<const std::string_view> rows;
    };
    const Format formats[] = {{"MKV", "H264", rows::FrameRates},
                              {"AVI", "H264", rows::FrameRates},
                              {"VOB", "MPEG2VIDEO", rows::DVDFrameRates}};
    std::vector<RateCase> cases;
    for (const Format& format : formats)
        for (const auto row : format.rows)
            for (qint64 mode = 0; mode < 2; ++mode)
                for (qint64 sync = 0; sync < 4; ++sync) {
                    const QString text = QString::fromLatin1(row.data(), qsizetype(row.size()));
                    cases.push_back({caseName(QLatin1String(format.container) + "_" + text + "_" + kModes[mode] + "_"
                                              + kSyncs[sync]),
                                     QLatin1String(format.container), QLatin1String(format.codec), text, mode, sync});
                }
    return cases;
}

class RateRows : public ImportedRows, public ::testing::WithParamInterface<RateCase> {
protected:
    // A second at 25 fps, its pictures numbered.
    static QString sourceFile()
    {
        return clipMadeOnce(QStringLiteral("rate 25.mp4"), [](const QString& file) {
            return makeNumberedClip(file, {{25, 1}}, QStringLiteral("160x96"));
        });
    }
};

// The rate the row's video line names ("H264 160x96 50fps CRF 23"); 0 when
// it names none.
double rowRate(const QString& rowText)
{
    static const QRegularExpression rate(QStringLiteral("\\b(\\d+(?:\\.\\d+)?)\\s*fps"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = rate.match(rowText);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

TEST_P(RateRows, TheFileHoldsTheRateTheRowShows)
{
    SKIP_WITHOUT_FFMPEG();
    const RateCase& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = sourceFile();
    ASSERT_FALSE(source.isEmpty());
    const BatchItemPtr item = importFor(source, c.container, c.codec);
    ASSERT_TRUE(item);
    if (!model.control(ctl::VideoFPS).rows.contains(c.row))
        GTEST_SKIP() << "the rate list offers no " << c.row.toStdString();
    {
        const FlagScope handlers(LoadingSettings, false);
        changeVideoFrameRate(*item, item->video().get(), c.row);
    }
    // The two popups store their rows.
    item->video()->FPSMode = c.mode;
    item->video()->VSync = c.sync;
    const QString rowText = VideoSummaryText(*item);
    const double rate = rowRate(rowText);
    ASSERT_GT(rate, 0) << rowText.toStdString();
    if (!started(item, rowText))
        return;
    const QString line = item->plan.encodeLine;
    ASSERT_TRUE(item->IsConverted) << rowText.toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(decodeErrors(output), QString()) << line.toStdString();
    const std::vector<ShownFrame> shown = shownFrames(output);
    ASSERT_GE(shown.size(), 2U) << line.toStdString();
    const auto listed = [&] {
        std::string text = rowText.toStdString() + "\n" + line.toStdString() + "\n";
        for (const ShownFrame& f : shown)
            text += std::to_string(f.number) + "@" + QString::number(f.time, 'f', 3).toStdString() + " ";
        return text;
    };
    // A second of the source at the row's rate: as many frames, within one,
    // each a tick of the rate after the one before. Below the source's rate
    // ffmpeg's constant timing drops a frame only once the frames lag more
    // than a tick behind theirs, so the last ones may end up to a frame
    // later.
    EXPECT_NEAR(double(shown.size()), rate, rate >= 25 ? 1.0 : 2.0) << listed();
    std::vector<double> steps;
    for (size_t i = 1; i < shown.size(); ++i)
        steps.push_back(shown[i].time - shown[i - 1].time);
    std::nth_element(steps.begin(), steps.begin() + qsizetype(steps.size() / 2), steps.end());
    EXPECT_NEAR(steps[steps.size() / 2], 1.0 / rate, 0.1 / rate) << listed();
    // Every source frame is kept at a rate above the source's.
    if (rate >= 25) {
        std::vector<int> numbers;
        for (const ShownFrame& f : shown)
            numbers.push_back(f.number);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_EQ(numbers.size(), 25U) << listed();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RateRows, ::testing::ValuesIn(rateCases()),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
