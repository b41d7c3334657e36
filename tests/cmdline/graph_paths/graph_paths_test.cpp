// Every path a picture's filters take through the line, held to the item:
// a source that shows each picture's number (and a sound, and a Blu-ray
// subtitle) is added as Add Files adds it, given each container preset
// through the rules and the path's filters, trim and burn, and run as a
// job through the scheduler, the engine's progress and the check. The job
// must end green at 100 %, and the file must hold what the item asks, not
// what the line happens to say: every picture of the span counted (each
// field made a frame, one of each pair, ...), the span's length at its
// speed bounded both ways, for picture and sound, and its first and last
// pictures the source's own at the span's ends (turned round where the
// item reverses them).

#include "cmdline/copy_cells/copy_cells_fixture.h"
#include "cmdline/filter_fixture.h"
#include "support/decoded_length.h"
#include "support/joined_and_disc_sources.h"
#include "support/numbered_frames.h"

#include "batch/record_copies.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "presets/preset_loader.h"
#include "records/subtitle_record.h"
#include "support/start_support.h"

#include <QFile>

#include <functional>

namespace kestrova::test {
namespace {

// The source: 4 s of 160x144 pictures at 25 a second, numbered 0 to 99.
constexpr double kSourceSeconds = 4.0;
constexpr int kSourcePictures = 100;

enum class SourceKind { Matroska, TransportStream, Avi };

// The sources, made once: a Matroska of H.264, a stereo AAC tone and a PGS
// subtitle shown from 1 s to 2 s; the same picture and sound in a transport
// stream (one key frame, at its start); an MPEG-4 AVI with MP3 sound.
class Sources {
public:
    static Sources& get()
    {
        static Sources sources;
        return sources;
    }
    // The file of `kind`; empty where this ffmpeg made none.
    QString file(SourceKind kind) const { return m_made ? path(kind) : QString(); }

private:
    Sources()
    {
        const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
        const QString pictures = m_dir.filePath(QStringLiteral("numbered.mkv"));
        const QString sup = m_dir.filePath(QStringLiteral("film.sup"));
        QFile subtitle(sup);
        const QByteArray bytes = pgsSubtitle(160, 144, 1.0, 2.0);
        if (ffmpeg.isEmpty() || !makeNumberedClip(pictures, {{25, kSourceSeconds}}, QStringLiteral("160x144"))
            || !subtitle.open(QIODevice::WriteOnly) || subtitle.write(bytes) != bytes.size())
            return;
        subtitle.close();
        const QString film = path(SourceKind::Matroska);
        const auto run = [&](const QStringList& args) {
            return runTool(ffmpeg,
                           QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args)
                == 0;
        };
        m_made = run({QStringLiteral("-i"),
                      pictures,
                      QStringLiteral("-f"),
                      QStringLiteral("lavfi"),
                      QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4"),
                      QStringLiteral("-itsoffset"),
                      QStringLiteral("1"),
                      QStringLiteral("-i"),
                      sup,
                      QStringLiteral("-map"),
                      QStringLiteral("0:v"),
                      QStringLiteral("-map"),
                      QStringLiteral("1:a"),
                      QStringLiteral("-map"),
                      QStringLiteral("2:s"),
                      QStringLiteral("-ac"),
                      QStringLiteral("2"),
                      QStringLiteral("-c:v"),
                      QStringLiteral("copy"),
                      QStringLiteral("-c:a"),
                      QStringLiteral("aac"),
                      QStringLiteral("-c:s"),
                      QStringLiteral("copy"),
                      film})
            && run({QStringLiteral("-i"), film, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                    QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                    path(SourceKind::TransportStream)})
            && run({QStringLiteral("-i"), film, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                    QStringLiteral("0:a"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                    QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), path(SourceKind::Avi)});
    }

    QString path(SourceKind kind) const
    {
        switch (kind) {
        case SourceKind::TransportStream:
            return m_dir.filePath(QStringLiteral("recording.ts"));
        case SourceKind::Avi:
            return m_dir.filePath(QStringLiteral("camera.avi"));
        case SourceKind::Matroska:
            break;
        }
        return m_dir.filePath(QStringLiteral("film.mkv"));
    }

    QTemporaryDir m_dir;
    bool m_made = false;
};

struct Container {
    const char* name;
    const char* preset;        // the built-in preset users pick for it
    bool constantRate = false; // it holds pictures at one constant rate
};

const Container kContainers[] = {{"MKV", "MATROSKA Container [.mkv]"}, {"MP4", "MP4 Container [.mp4]"},
                                 {"WEBM", "WEBM Container [.webm]"},   {"AVI", "AVI Container [.avi]", true},
                                 {"MOV", "MOV Container [.mov]"},      {"TS", "MPEG TS Container [.ts]"}};
// The containers of one constant rate beside them, for the paths that make
// a rate of their own.
const Container kConstantRateContainers[] = {{"PS", "MPEG PS Container [.ps]", true},
                                             {"MXF", "MXF Container [.mxf]", true},
                                             {"GXF", "GXF Container [.gxf]", true}};

using Filters = std::function<RecordArray<FilterObject>()>;

struct GraphPath {
    const char* name;
    Filters filters;
    SourceKind source = SourceKind::Matroska;
    bool trimmed = false; // the trimming window's 0:01 to 0:03
    bool burnt = false;   // the PGS subtitle burnt in
    // What the item asks of the file: its pictures, the seconds they last
    // (the span at its speed), and the numbers of its first and last
    // pictures (-1 where the filters make the picture past reading).
    int pictures = kSourcePictures;
    double seconds = kSourceSeconds;
    int first = 0;
    int last = kSourcePictures - 1;
    // The filters make pictures at a rate of their own: run in the
    // containers of one constant rate as well.
    bool makesRate = false;
    // The pictures the filters may leave out at the end: those made
    // between the source's within its last frame, the last of a cycle a
    // picture is dropped of.
    int shortBy = 0;
};

std::shared_ptr<FilterObject> speed(const char* setPts)
{
    return filterRecord(QStringLiteral("Set PTS"), [=](FilterObject& f) { f.SetPTSValue = QLatin1String(setPts); });
}

std::shared_ptr<FilterObject> tempo(qint64 hundredths)
{
    return filterRecord(QStringLiteral("Audio Tempo"), [=](FilterObject& f) { f.Atempo = hundredths; });
}

RecordArray<FilterObject> twice()
{
    return {speed("0.5*PTS"), tempo(200)};
}

std::shared_ptr<FilterObject> fieldFrames()
{
    return filterRecord(QStringLiteral("Yadif"), [](FilterObject& f) { f.YadifMode = 1; });
}

RecordArray<FilterObject> reversed()
{
    return {filterRecord(QStringLiteral("Video Reverse"), [](FilterObject& f) { f.VideoReverse = true; }),
            filterRecord(QStringLiteral("Audio Reverse"), [](FilterObject& f) { f.AudioReverse = true; })};
}

// A second cut off each end of the source (of 4.02 s, its sound's): the
// pictures that end within the span, 25 to 74.
std::shared_ptr<FilterObject> timeCutter()
{
    return filterRecord(QStringLiteral("Time Cutter"), [](FilterObject& f) {
        f.CutTimerStart = QStringLiteral("1");
        f.CutTimerEnd = QStringLiteral("1");
    });
}

std::shared_ptr<FilterObject> newRate()
{
    return filterRecord(QStringLiteral("Frame Rate (by Interpolating)"),
                        [](FilterObject& f) { f.FramerateFPS = QStringLiteral("50"); });
}

std::shared_ptr<FilterObject> motionInterpolated()
{
    return filterRecord(QStringLiteral("Frame Rate Motion Interpolation"),
                        [](FilterObject& f) { f.minterpolateFPS = QStringLiteral("50"); });
}

// One picture of every five dropped: 20 a second.
std::shared_ptr<FilterObject> decimated()
{
    return filterRecord(QStringLiteral("Decimate"), [](FilterObject& f) {
        f.decimatecycle = 5;
        f.decimatedupthresh = 11;
        f.decimatescthresh = 15;
    });
}

std::shared_ptr<FilterObject> backgroundBlur()
{
    return filterRecord(QStringLiteral("Background Blur"), [](FilterObject& f) {
        f.BlurBackgroundBlurStrength = 20;
        f.BlurBackgroundOrientation = 1; // a 16:9 frame about the picture
    });
}

RecordArray<FilterObject> none()
{
    return {};
}

template <class... Parts>
Filters chain(Parts... parts)
{
    return [=] {
        RecordArray<FilterObject> all;
        for (const RecordArray<FilterObject>& part : {parts()...})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
}

Filters one(std::shared_ptr<FilterObject> (*make)())
{
    return [make] { return RecordArray<FilterObject>{make()}; };
}

const GraphPath kPaths[] = {
    {"Plain", none},
    {"Trim", none, SourceKind::Matroska, true, false, 50, 2.0, 25, 74},
    {"Burn", none, SourceKind::Matroska, false, true},
    {"BurnTrim", none, SourceKind::Matroska, true, true, 50, 2.0, 25, 74},
    {"Speed", twice, SourceKind::Matroska, false, false, 100, 2.0},
    {"SpeedTrim", twice, SourceKind::Matroska, true, false, 50, 1.0, 25, 74},
    {"SlowTrim",
     [] {
         return RecordArray<FilterObject>{speed("2.0*PTS"), tempo(50)};
     },
     SourceKind::Matroska, true, false, 50, 4.0, 25, 74},
    {"BurnSpeed", twice, SourceKind::Matroska, false, true, 100, 2.0},
    {"FieldFrames", one(fieldFrames), SourceKind::Matroska, false, false, 200},
    {"BurnFieldFramesSpeed", chain(one(fieldFrames), twice), SourceKind::Matroska, false, true, 200, 2.0},
    {"FramestepTrim",
     [] {
         return RecordArray<FilterObject>{
             filterRecord(QStringLiteral("Framestep"), [](FilterObject& f) { f.FramestepStep = QStringLiteral("2"); })};
     },
     SourceKind::Matroska, true, false, 25, 2.0, 25, 73},
    {"ReverseTrim", reversed, SourceKind::Matroska, true, false, 50, 2.0, 74, 25},
    {"BurnReverseTrim", reversed, SourceKind::Matroska, true, true, 50, 2.0, 74, 25},
    {"TimeCutter", one(timeCutter), SourceKind::Matroska, false, false, 50, 2.0, 25, 74},
    {"TimeCutterReverse", chain(reversed, one(timeCutter)), SourceKind::Matroska, false, false, 50, 2.0, 74, 25},
    {"BurnTimeCutter", one(timeCutter), SourceKind::Matroska, false, true, 50, 2.0, 25, 74},
    // Alternating views made into pictures of both side by side: one of
    // each pair, past reading.
    {"StereoFromAlternating",
     [] {
         return RecordArray<FilterObject>{filterRecord(QStringLiteral("Convert Stereo 3D"), [](FilterObject& f) {
             f.Stereo3dInputFormat = 8;  // al
             f.Stereo3dOutputFormat = 0; // sbsl
         })};
     },
     SourceKind::Matroska, false, false, 50, 4.0, -1, -1},
    // The source beside itself as the second view; the subtitle on the
    // first.
    {"BurnFramePack",
     [] {
         return RecordArray<FilterObject>{filterRecord(QStringLiteral("FramePack (3D)"), [](FilterObject& f) {
             f.FramePackExternalFile = Sources::get().file(SourceKind::Matroska);
             f.FramePackFormat = 0; // side by side
         })};
     },
     SourceKind::Matroska, false, true, 100, 4.0, -1, -1},
    {"FramePackTrim",
     [] {
         return RecordArray<FilterObject>{filterRecord(QStringLiteral("FramePack (3D)"), [](FilterObject& f) {
             f.FramePackExternalFile = Sources::get().file(SourceKind::Matroska);
             f.FramePackFormat = 1; // top and bottom
         })};
     },
     SourceKind::Matroska, true, false, 50, 2.0, -1, -1},
    // The views shown one after the other: two pictures of each.
    {"BurnFramePackSequence",
     [] {
         return RecordArray<FilterObject>{filterRecord(QStringLiteral("FramePack (3D)"), [](FilterObject& f) {
             f.FramePackExternalFile = Sources::get().file(SourceKind::Matroska);
             f.FramePackFormat = 4; // frame sequence
         })};
     },
     SourceKind::Matroska, false, true, 200, 4.0, -1, -1},
    // The picture laid over a blurred copy of itself.
    {"BurnBackgroundBlurTrim", [] { return RecordArray<FilterObject>{backgroundBlur()}; }, SourceKind::Matroska, true,
     true, 50, 2.0, -1, -1},
    {"BackgroundBlurSpeed", chain([] { return RecordArray<FilterObject>{backgroundBlur()}; }, twice),
     SourceKind::Matroska, false, false, 100, 2.0, -1, -1},
    // A fixed rate of the sound: its samples stamped by their count.
    {"SoundStampedByCount",
     [] {
         return RecordArray<FilterObject>{filterRecord(QStringLiteral("Set Audio PTS"), [](FilterObject& f) {
             f.aSetPTSValue = QStringLiteral("N/(25*TB)  [Fixed rate of 25 FPS]");
         })};
     }},
    {"TransportStreamSpeedTrim", twice, SourceKind::TransportStream, true, false, 50, 1.0, 25, 74},
    {"TransportStreamTimeCutter", one(timeCutter), SourceKind::TransportStream, false, false, 50, 2.0, 25, 74},
    // Pictures made at a new rate, numbered past reading where they are
    // made between two of the source's.
    {"NewRate", one(newRate), SourceKind::Matroska, false, false, 200, 4.0, -1, -1, true, 2},
    {"NewRateTrim", one(newRate), SourceKind::Matroska, true, false, 100, 2.0, -1, -1, true, 2},
    {"BurnNewRateSpeed", chain(one(newRate), twice), SourceKind::Matroska, false, true, 200, 2.0, -1, -1, true, 2},
    {"MotionInterpolatedTrim", one(motionInterpolated), SourceKind::Matroska, true, false, 100, 2.0, -1, -1, true, 2},
    // The AVI holds its 100 pictures in 102 slots, the first a slot late
    // (as ffmpeg writes AVI from Matroska): a picture of 4.08 s.
    {"AviNewRate", one(newRate), SourceKind::Avi, false, false, 204, 4.08, -1, -1, true, 2},
    {"TransportStreamNewRateTrim", one(newRate), SourceKind::TransportStream, true, false, 100, 2.0, -1, -1, true, 2},
    {"Decimated", one(decimated), SourceKind::Matroska, false, false, 80, 4.0, -1, -1, false, 1},
    {"DecimatedTrim", one(decimated), SourceKind::Matroska, true, false, 40, 2.0, -1, -1, false, 1},
    // A time lapse of four times the speed from a source whose ticks are
    // its frames.
    {"AviTimeLapse",
     [] {
         return RecordArray<FilterObject>{speed("0.25*PTS"), tempo(200), tempo(200)};
     },
     SourceKind::Avi, false, false, 100, 1.0},
};

struct Case {
    GraphPath path;
    Container container;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.path.name << " " << c.container.name;
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const GraphPath& path : kPaths) {
        for (const Container& container : kContainers)
            all.push_back({path, container});
        if (path.makesRate)
            for (const Container& container : kConstantRateContainers)
                all.push_back({path, container});
    }
    return all;
}

class GraphPaths : public PresetItemTest, public ::testing::WithParamInterface<Case> {
protected:
    // The item of the source under the case's container, with its path's
    // filters, trim and burn.
    BatchItemPtr itemOf(const Case& c)
    {
        const QString source = Sources::get().file(c.path.source);
        if (source.isEmpty())
            return nullptr;
        const BatchItemPtr clip = imported(source);
        if (!clip)
            return nullptr;
        const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*clip));
        const QString folder = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        item->destinationPath = makeFile(folder);
        if (!LoadPreset(*item, QLatin1String(c.container.preset), 1))
            return nullptr;
        BatchItems.append(item);
        item->EncodeFilterObjects = c.path.filters();
        item->EncodeSubtitleObjects.clear();
        if (c.path.burnt) {
            auto hard = std::make_shared<SubtitleObject>();
            hard->Type = QStringLiteral("Hard");
            hard->StreamHardBurnStreamID = 0;
            item->EncodeSubtitleObjects.push_back(hard);
        }
        if (c.path.trimmed) {
            item->EncodeTrimming = true;
            item->EncodeTrimmingStart = QStringLiteral("00:00:01");
            item->EncodeTrimmingStop = QStringLiteral("00:00:03");
            item->EncodeTrimmingLength = QStringLiteral("00:00:02");
        }
        return item;
    }
};

TEST_P(GraphPaths, TheFileHoldsWhatTheItemAsks)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    const BatchItemPtr item = itemOf(c);
    ASSERT_TRUE(item) << "no item of the source under " << c.container.name;
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    // A transport stream's trim is built once its key frame is looked up.
    ASSERT_TRUE(runEventsUntil([&] { return item->plan.built(); }, 60000));
    const QString line = item->plan.encodeLine;
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 240000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << item->failure.reason().toStdString() << "\n"
                                   << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_DOUBLE_EQ(item->Encoding_Progress, 100.0) << line.toStdString();

    const QString output = item->outputFile->path();
    const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
    ASSERT_TRUE(picture) << line.toStdString();
    // A container of one constant rate makes its pictures at that rate,
    // and holds the last one on for the length it had before a new speed
    // (ffmpeg keeps a picture's length as it was): up to three more.
    const auto planned = std::find_if(item->plan.planned.streams.begin(), item->plan.planned.streams.end(),
                                      [](const PlannedStream& s) { return s.kind == PlannedStream::Kind::Picture; });
    ASSERT_NE(planned, item->plan.planned.streams.end()) << line.toStdString();
    const double rate = planned->pictures == PlannedStream::Pictures::AtRate ? planned->pictureRate : 0.0;
    const qint64 pictures = rate > 0 ? std::llround(c.path.seconds * rate) : c.path.pictures;
    const qint64 slack = rate > 0 || (c.path.makesRate && c.container.constantRate) ? 3 : 0;
    const qint64 shortBy = c.path.shortBy;
    EXPECT_GE(picture->frames, pictures - std::max(slack, qint64(shortBy))) << line.toStdString();
    EXPECT_LE(picture->frames, pictures + slack) << line.toStdString();
    // The plan counts the pictures the filters make at their rate.
    if (c.path.makesRate && rate == 0) {
        EXPECT_EQ(planned->pictures, PlannedStream::Pictures::MadeAtRate) << line.toStdString();
        EXPECT_DOUBLE_EQ(planned->pictureRate, double(c.path.pictures) / c.path.seconds) << line.toStdString();
    }
    // The row's rate is the file's: what the line writes, else what the
    // filters make of the source's 25.
    if (rate == 0) {
        const QString row =
            item->plan.written.videoRate.isEmpty() ? item->plan.written.madeRate : item->plan.written.videoRate;
        EXPECT_DOUBLE_EQ(row.isEmpty() ? 25.0 : row.toDouble(), double(c.path.pictures) / c.path.seconds)
            << row.toStdString() << "\n"
            << line.toStdString();
    }
    // Both ways: up to a picture's rounding short, a tenth of a second over
    // (and the pictures held on at a constant rate).
    const double frame = rate > 0 ? 1.0 / rate : c.path.seconds / double(c.path.pictures);
    EXPECT_GE(picture->seconds, c.path.seconds - double(1 + shortBy) * frame - 0.02) << line.toStdString();
    EXPECT_LE(picture->seconds, c.path.seconds + 0.1 + (rate > 0 ? double(slack) / rate : 0.0)) << line.toStdString();
    if (const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"))) {
        EXPECT_GE(sound->seconds, c.path.seconds - 0.1) << line.toStdString();
        EXPECT_LE(sound->seconds, c.path.seconds + 0.15) << line.toStdString();
        // The file states the length its samples play.
        EXPECT_LE(sound->stamped, c.path.seconds + 0.15) << line.toStdString();
    } else {
        ADD_FAILURE() << "no sound in " << output.toStdString() << "\n" << line.toStdString();
    }
    if (c.path.first < 0)
        return;
    const std::vector<ShownFrame> shown = shownFrames(output);
    ASSERT_FALSE(shown.empty()) << line.toStdString();
    // At one constant rate the pictures kept of a few that fall on one of
    // its ticks may be any of them.
    const int near = rate > 0 ? 3 : 0;
    EXPECT_LE(std::abs(shown.front().number - c.path.first), near) << shown.front().number << "\n"
                                                                   << line.toStdString();
    EXPECT_LE(std::abs(shown.back().number - c.path.last), near) << shown.back().number << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, GraphPaths, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.path.name) + "_"
                                 + caseName(QLatin1String(info.param.container.name));
                         });

} // namespace
} // namespace kestrova::test
