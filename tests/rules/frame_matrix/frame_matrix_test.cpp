// Every frame of the source in the output, for every video encoder the
// windows offer: every codec row of every container, each encoder a row
// may go to (AV1's and ProRes's), in the first container that keeps
// frame times and in AVI, where they offer it; from a source of one
// constant rate and from one whose rate changes (24 then 30 fps in
// Matroska, its header saying 24); at frame rate "Original" and at a rate of the rows; at each
// rate control the encoder takes (constant quality, a bitrate, two
// passes). The sources' pictures show their numbers. Each row is imported
// as Add Files does, set as the windows set it, started with Start and
// run by the scheduler to its end; then:
// - at "Original" every source frame is in the output, in order; where the
//   output keeps frame times each exactly once and at its time (nearer it
//   than to its neighbours'), where it holds one constant rate repeated
//   perhaps, first shown on a tick of that rate next to its time;
// - at a set rate the output holds its length times that rate, within one
//   frame, in order, no frame dropped where the rate is above the source's.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_problems.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/codecs/encoder_ranges.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "support/numbered_frames.h"
#include "support/start_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace kestrova::test {
namespace {

struct Source {
    const char* name;
    const char* file;
    std::vector<RateSegment> segments;
    double seconds() const
    {
        double total = 0;
        for (const RateSegment& s : segments)
            total += s.seconds;
        return total;
    }
    int highestRate() const
    {
        int highest = 0;
        for (const RateSegment& s : segments)
            highest = std::max(highest, s.rate);
        return highest;
    }
    int frames() const
    {
        int count = 0;
        for (const RateSegment& s : segments)
            count += int(std::lround(s.rate * s.seconds));
        return count;
    }
};

// A phone's clip whose rate goes up with the light: two seconds at 24 fps
// first, so that ffmpeg's probe takes it for a clip of 24 fps (its header
// states so too), as it takes a longer clip. Its length is a whole number of
// frames at 25 fps, the highest rate some encoders offer.
const Source kSources[] = {
    {"Constant", "constant 25.mp4", {{25, 2}}},
    {"Variable", "24 then 30.mkv", {{24, 2}, {30, 0.6}}},
};

enum class RateControl { Quality, Bitrate, TwoPass, Own };

const char* rateControlName(RateControl r)
{
    switch (r) {
    case RateControl::Quality:
        return "Quality";
    case RateControl::Bitrate:
        return "Bitrate";
    case RateControl::TwoPass:
        return "TwoPass";
    case RateControl::Own:
        return "Own";
    }
    return "";
}

struct Case {
    std::string name;
    QString container;
    QString codec;
    qint64 encoderChoice; // the AV1 and ProRes encoder rows; -1: the rules' own
    const Source* source;
    bool setRate; // false: "Original"
    RateControl rate;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The encoders a codec row goes to, by the advanced window's encoder rows
// (AV1 and ProRes have several): the row and the encoder's name.
std::vector<std::pair<qint64, QString>> encodersOf(const QString& codec)
{
    std::vector<std::pair<qint64, QString>> encoders;
    VideoObject video;
    video.codec = codec;
    const QString own = videoEncoderName(video, AdvancedObject{});
    for (qint64 row = 0; row < 4; ++row) {
        AdvancedObject a;
        a.EncodeOption_AV1Encoder = row;
        a.EncodeOption_ProresEncoder = row;
        const QString name = videoEncoderName(video, a);
        if (name.isEmpty() || name == own
            || std::any_of(encoders.begin(), encoders.end(), [&](const auto& e) { return e.second == name; }))
            continue;
        encoders.emplace_back(row, name);
    }
    if (encoders.empty())
        return {{-1, own}};
    // The rules' own choice as one of them.
    encoders.emplace_back(-1, own);
    return encoders;
}

bool isOneOf(const QString& text, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == QLatin1String(name); });
}

BatchItem itemOf(const QString& container, const QString& codec)
{
    BatchItem item;
    item.EncodeContainer = container;
    item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    item.EncodeVideoStreamsObjects.front()->codec = codec;
    return item;
}

// Whether `container` holds `codec`'s pictures at one constant rate.
bool holdsOneRate(const QString& container, const QString& codec)
{
    return outputNeedsConstantFrameRate(itemOf(container, codec));
}

// Whether Start takes `codec` in `container` (its list may offer a codec
// the container cannot carry, which Start refuses with the reason).
bool carries(const QString& container, const QString& codec)
{
    std::vector<ChoiceProblem> problems;
    collectStreamChoiceProblems(itemOf(container, codec), problems);
    return std::all_of(problems.begin(), problems.end(), [](const ChoiceProblem& p) { return p.mend.has_value(); });
}

// The containers each codec row is tried in: the first that offers it and
// keeps frame times (else the first that offers it), and MP4 (whose
// muxer ffmpeg gives one constant rate unless told otherwise) and AVI.
std::vector<std::pair<QString, QStringList>> codecContainers()
{
    std::vector<const ContainerRules*> order;
    for (const ContainerRules& c : videoContainers())
        order.push_back(&c);
    // The formats people keep variable rates in first.
    const QStringList preferred = {"MKV", "WEBM", "MP4", "MOV"};
    std::stable_sort(order.begin(), order.end(), [&](const ContainerRules* a, const ContainerRules* b) {
        const auto rank = [&](const ContainerRules* c) {
            const qsizetype at = preferred.indexOf(ruleText(c->name));
            return at < 0 ? preferred.size() : at;
        };
        return rank(a) < rank(b);
    });
    QStringList codecs;
    std::map<QString, QString> first;
    std::map<QString, QStringList> alsoIn;
    for (const bool keepsTimes : {true, false}) {
        for (const ContainerRules* c : order) {
            const QString container = ruleText(c->name);
            for (const QString& codec : c->video->codecs.toStringList()) {
                if (codec == QLatin1String("PassThru") || !carries(container, codec))
                    continue;
                if (!codecs.contains(codec))
                    codecs << codec;
                if (isOneOf(container, {"MP4", "AVI"}) && !alsoIn[codec].contains(container))
                    alsoIn[codec] << container;
                if (!first.count(codec) && (!keepsTimes || !holdsOneRate(container, codec)))
                    first[codec] = container;
            }
        }
    }
    std::vector<std::pair<QString, QStringList>> rows;
    for (const QString& codec : codecs) {
        QStringList containers{first.at(codec)};
        for (const QString& container : alsoIn[codec])
            if (!containers.contains(container))
                containers << container;
        rows.emplace_back(codec, containers);
    }
    return rows;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& [codec, containers] : codecContainers()) {
        for (const auto& [choice, encoder] : encodersOf(codec)) {
            std::vector<RateControl> rates;
            if (videoCodecTakesQuality(codec))
                rates.push_back(RateControl::Quality);
            if (videoEncoderTakesBitrate(encoder))
                rates.push_back(RateControl::Bitrate);
            if (rates.empty())
                rates.push_back(RateControl::Own);
            rates.push_back(RateControl::TwoPass);
            for (const QString& container : containers)
                for (const Source& source : kSources)
                    for (const bool setRate : {false, true})
                        for (const RateControl rate : rates)
                            cases.push_back(
                                {caseName(container + "_" + codec + (choice >= 0 ? "_" + encoder : QString()) + "_"
                                          + QLatin1String(source.name) + (setRate ? "_SetRate_" : "_Original_")
                                          + QLatin1String(rateControlName(rate))),
                                 container, codec, choice, &source, setRate, rate});
        }
    }
    return cases;
}

class FrameMatrix : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // One clip of each source for all the tests of the process.
    static QString sourceFile(const Source& source)
    {
        // The smallest picture every encoder takes: DNxHR codes at least
        // 256x120.
        return clipMadeOnce(QLatin1String(source.file), [&](const QString& file) {
            return makeNumberedClip(file, source.segments, QStringLiteral("256x144"));
        });
    }

    static const std::vector<ShownFrame>& sourceFrames(const Source& source)
    {
        static std::map<std::string, std::vector<ShownFrame>> read;
        std::vector<ShownFrame>& frames = read[source.file];
        if (frames.empty())
            frames = shownFrames(sourceFile(source));
        return frames;
    }

    // The rate the rows offer that the test sets: 50 fps, else the highest.
    QString setRateRow()
    {
        const QStringList rows = model.control(ctl::VideoFPS).rows;
        if (rows.contains(QStringLiteral("50fps")))
            return QStringLiteral("50fps");
        QString highest;
        for (const QString& row : rows)
            if (cmdtext::number(row) > cmdtext::number(highest))
                highest = row;
        return highest;
    }
};

// Half the time to the nearer neighbour of source frame i, and a
// millisecond for the tick the files round their times to.
double timeTolerance(const std::vector<ShownFrame>& source, size_t i)
{
    double gap = 1;
    if (i > 0)
        gap = std::min(gap, source[i].time - source[i - 1].time);
    if (i + 1 < source.size())
        gap = std::min(gap, source[i + 1].time - source[i].time);
    return gap / 2 + 0.0015;
}

TEST_P(FrameMatrix, EverySourceFrameIsWritten)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder(QStringLiteral("libvorbis"));
    ffmpegCapabilities().FFmpegHasLibxvid = ffmpegHasEncoder(QStringLiteral("libxvid"));
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    const std::vector<ShownFrame>& sourceShown = sourceFrames(*c.source);
    ASSERT_EQ(int(sourceShown.size()), c.source->frames());
    const BatchItemPtr item = importFor(source, c.container);
    ASSERT_TRUE(item);
    model.pickVideoCodec(c.codec);
    ASSERT_EQ(item->video()->codec, c.codec);
    AdvancedObject& advanced = *item->advanced();
    if (c.encoderChoice >= 0) {
        advanced.EncodeOption_AV1Encoder = c.encoderChoice;
        advanced.EncodeOption_ProresEncoder = c.encoderChoice;
    }

    VideoObject& video = *item->video();
    QString rateRow = QStringLiteral("Original");
    if (c.setRate)
        rateRow = setRateRow();
    else if (!model.control(ctl::VideoFPS).rows.contains(rateRow))
        GTEST_SKIP() << "the rows offer no \"Original\"";
    ASSERT_FALSE(rateRow.isEmpty());
    video.fps = rateRow;
    switch (c.rate) {
    case RateControl::Quality:
        if (video.CRF < 0 && video.QVideo < 0) {
            const ValueRange crf = rangesOfEncoder(videoEncoderName(video, advanced)).crf;
            video.CRF = (crf.low + crf.high) / 2;
        }
        break;
    case RateControl::Bitrate:
    case RateControl::TwoPass:
        video.CRF = -1;
        video.QVideo = -1;
        video.bitratePreset = 0;
        // Two passes of MJPEG take at least a bit a pixel at 50 fps.
        video.bitrateManual = c.rate == RateControl::TwoPass ? QStringLiteral("1500") : QStringLiteral("400");
        if (c.rate == RateControl::TwoPass)
            item->general()->EncodeOption_XPassEncoding = 1;
        break;
    case RateControl::Own:
        break;
    }
    for (const ChoiceProblem& problem : encoderChoiceProblems(*item)) {
        if (c.rate == RateControl::TwoPass && problem.field
            && problem.field->is(ChoiceRecord::General, "EncodeOption_XPassEncoding"))
            GTEST_SKIP() << "two passes are not offered: " << problem.refused.toStdString();
    }
    if (!startAndWait(item)) {
        const QString said = m_host.messages.join('\n');
        // Debian's ffmpeg has no AVS encoder: Start says so and starts nothing.
        if (said.contains(QStringLiteral("which the ffmpeg in use does not have")))
            GTEST_SKIP() << said.toStdString();
        FAIL() << said.toStdString();
    }
    const QString line = (item->plan.passLines + QStringList{item->plan.encodeLine}).join(QStringLiteral("\n"));
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    // This ffmpeg reads no animated WebP's pictures.
    if (c.codec == QLatin1String("WEBP"))
        GTEST_SKIP() << "this ffmpeg decodes no animated WebP";

    const std::vector<ShownFrame> shown = shownFrames(output);
    ASSERT_FALSE(shown.empty()) << line.toStdString();
    std::vector<int> numbers;
    for (const ShownFrame& f : shown)
        numbers.push_back(f.number);
    const auto listed = [&] {
        std::string text;
        for (const ShownFrame& f : shown)
            text += std::to_string(f.number) + "@" + QString::number(f.time, 'f', 3).toStdString() + " ";
        return text + "\n" + line.toStdString();
    };
    ASSERT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << listed();
    ASSERT_GE(numbers.front(), 0) << listed();
    const std::set<int> distinct(numbers.begin(), numbers.end());
    const int sourceCount = int(sourceShown.size());
    const int highestRate = c.source->highestRate();

    if (c.setRate) {
        const double rate = cmdtext::number(rateRow);
        const double expected = c.source->seconds() * rate;
        // libtheora codes a picture that repeats the one before as no
        // packet at all, which a player shows as the one before: its frames
        // stand on the rate's ticks, as many as the source has.
        if (item->plan.encodeLine.contains(QStringLiteral(" -c:v libtheora "))) {
            for (const ShownFrame& f : shown)
                ASSERT_NEAR(f.time * rate, std::round(f.time * rate), 0.05) << listed();
            EXPECT_LT(shown.back().time, c.source->seconds()) << listed();
        } else {
            // Below the source's rate ffmpeg's constant timing drops a
            // frame only once the frames lag more than a tick behind theirs,
            // so the last of them may end up to a frame later.
            const double slack = rate >= highestRate ? 1.0 : 2.0;
            EXPECT_NEAR(double(shown.size()), expected, slack) << rateRow.toStdString() << ": " << listed();
        }
        if (rate >= highestRate) {
            EXPECT_EQ(int(distinct.size()), sourceCount) << listed();
        }
        return;
    }
    EXPECT_EQ(int(distinct.size()), sourceCount) << listed();
    EXPECT_EQ(*distinct.rbegin(), sourceCount - 1) << listed();
    if (!outputNeedsConstantFrameRate(*item)) {
        EXPECT_EQ(shown.size(), sourceShown.size()) << listed();
    }
    // Each source frame first shown at its time: where the output holds one
    // rate, on one of its ticks next to that time.
    const double rate = cmdtext::number(item->plan.written.videoRate.section(QLatin1Char('/'), 0, 0))
        / std::max(1.0, cmdtext::number(item->plan.written.videoRate.section(QLatin1Char('/'), 1, 1)));
    for (size_t i = 0, at = 0; i < sourceShown.size(); ++i) {
        while (at < shown.size() && shown[at].number < int(i))
            ++at;
        ASSERT_LT(at, shown.size()) << "frame " << i << ": " << listed();
        const double tolerance =
            outputNeedsConstantFrameRate(*item) && rate > 0 ? 1 / rate + 0.0015 : timeTolerance(sourceShown, i);
        ASSERT_NEAR(shown[at].time, sourceShown[i].time, tolerance) << "frame " << i << ": " << listed();
    }
}

// A trim of a fragmented MP4, as screen recorders write (a fragment a
// second, the index at the end): every frame from the start to the stop is
// written, each once, the first ones after the seek included.
class FrameTrim : public MatrixTest {};

TEST_F(FrameTrim, ATrimOfAFragmentedMp4KeepsEveryFrameOfItsSpan)
{
    SKIP_WITHOUT_FFMPEG();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = m_dir.filePath(QStringLiteral("screen.mp4"));
    ASSERT_TRUE(makeNumberedClip(source, {{30, 4}}, QStringLiteral("256x144"),
                                 {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                  QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("30"),
                                  QStringLiteral("-movflags"),
                                  QStringLiteral("frag_keyframe+empty_moov+default_base_moof+delay_moov")}));
    for (const char* container : {"MP4", "MKV"}) {
        SCOPED_TRACE(container);
        const BatchItemPtr item =
            importFor(source, QLatin1String(container), QLatin1String("out-") + QLatin1String(container));
        ASSERT_TRUE(item);
        model.pickVideoCodec(QStringLiteral("H264"));
        item->video()->fps = QStringLiteral("Original");
        // From 1 s to 3 s, as the trim window sets it.
        item->EncodeTrimming = true;
        item->EncodeTrimmingStart = QStringLiteral("00:00:01");
        item->EncodeTrimmingStop = QStringLiteral("00:00:03");
        item->EncodeTrimmingLength = QStringLiteral("00:00:02");
        ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
        const QString line = item->plan.encodeLine;
        batchScheduler().start(item);
        ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << line.toStdString();
        ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                       << item->EncodeTerminalOutput.right(1500).toStdString();
        std::vector<int> numbers;
        for (const ShownFrame& f : shownFrames(item->outputFile->path()))
            numbers.push_back(f.number);
        std::vector<int> expected(60);
        std::iota(expected.begin(), expected.end(), 30);
        EXPECT_EQ(numbers, expected) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameMatrix, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
