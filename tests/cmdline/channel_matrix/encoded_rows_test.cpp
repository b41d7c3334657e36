// The encoded rows that depend on what the source brings beside the
// container: two sound tracks of other lengths into MXF and DV, a sound
// longer than its picture into them (cut at the picture's end, as the row
// tells), a
// camera's 25 and 29.97 fps clips at each rate row of GXF and at its
// 720x480 row, a 5.1 film at AC-3's and E-AC-3's "4.0" row, MPEG-2's
// sizes, WMA from a single picture, RealMedia from a grainy 1080p film
// and SMPTE 302M from 8 kHz (A-law and µ-law among it) and 5.1 sound. Each source is imported as Add Files
// does, the container's rules and the rows picked as the windows pick
// them. A row offered is started with Start and run by the scheduler to
// its end: the job ends green and the file decodes whole, every picture
// and every sound at the length and layout the row gives. A row greyed
// says why, and stored as it stands (the builder's mends and checks off)
// its line fails or writes a file other than the row would say.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/encode_starter.h"
#include "engine/batch_scheduler.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "presets/preset_loader.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "support/cut_and_multitrack_media.h"
#include "support/decoded_length.h"
#include "support/start_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <functional>

namespace kestrova::test {
namespace {

// A source as users bring it: `seconds` of a 320x240 picture at `rate`
// beside sound tracks of their own lengths and layouts, in `file`'s
// container.
struct Source {
    const char* file;
    const char* rate; // "25", "30000/1001"; null: sound alone
    double seconds;
    struct Track {
        double seconds;
        const char* layout;
        int rate = 48000;
    };
    std::vector<Track> tracks;
    const char* size = "320x240";
    // The noise of a high ISO over every picture, its strength (0: none).
    int grain = 0;
    const char* soundCodec = nullptr; // the sound's; null: AAC, PCM in a WAV
};

const Source kTwoSoundsSecondShort{"two sounds second short.mkv", "25", 3.0, {{3.0, "stereo"}, {1.8, "stereo"}}};
const Source kTwoSoundsFirstShort{"two sounds first short.mkv", "25", 3.0, {{1.8, "stereo"}, {3.0, "stereo"}}};
const Source kCamera25{"camera 25.mp4", "25", 5.0, {{5.0, "stereo"}}};
const Source kCamera2997{"camera 29.97.mp4", "30000/1001", 5.0, {{5.0, "stereo"}}};
const Source kFilm51{"film 5.1.mkv", "25", 1.0, {{1.0, "5.1"}}};
// A dictaphone's or a phone call's 8 kHz mono sound beside a picture.
const Source kPhoneCall8k{"call 8k.mp4", "25", 1.0, {{1.0, "mono", 8000}}};
const Source kStereo8k{"stereo 8k.mp4", "25", 1.0, {{1.0, "stereo", 8000}}};
const Source kShortClip{"short clip.mp4", "25", 0.2, {{0.2, "stereo"}}};
// A grainy 1080p film, as a camera at a high ISO records it.
const Source kGrain1080{"grain 1080p.mp4", "25", 0.2, {{0.2, "stereo"}}, "1920x1080", 60};
// A film at the highest ISO: grain as strong as the picture, changing in
// every picture and every place.
const Source kHeavyGrain1080{"heavy grain 1080p.mp4", "25", 0.4, {{0.4, "stereo"}}, "1920x1080", 100};
// A clip whose sound runs on 2 s past its picture (a camera stopped while
// its recorder went on).
const Source kSoundLongerMkv{"sound longer.mkv", "25", 3.0, {{5.0, "stereo"}}};
const Source kSoundLongerMp4{"sound longer.mp4", "25", 3.0, {{5.0, "stereo"}}};
// A telephone system's recordings: 8 kHz mono A-law and µ-law WAVs.
const Source kAlaw8k{"call alaw.wav", nullptr, 1.0, {{1.0, "mono", 8000}}, "320x240", 0, "pcm_alaw"};
const Source kMulaw8k{"call mulaw.wav", nullptr, 1.0, {{1.0, "mono", 8000}}, "320x240", 0, "pcm_mulaw"};
// A single picture with its share of sound, as a clip cut to one frame.
const Source kOneFrame{"one frame.mp4", "25", 0.04, {{0.04, "stereo"}}};
const Source kRecording8k{"recording 8k.wav", nullptr, 1.0, {{1.0, "mono", 8000}}};

bool makeSource(const QString& path, const Source& s)
{
    QStringList args;
    if (s.rate)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=s=%3:r=%1:d=%2%4")
                    .arg(QLatin1String(s.rate))
                    .arg(s.seconds)
                    .arg(QLatin1String(s.size),
                         s.grain > 0 ? QStringLiteral(",noise=alls=%1:allf=t%2")
                                           .arg(s.grain)
                                           .arg(s.grain > 60 ? QStringLiteral("+u") : QString())
                                     : QString());
    for (size_t t = 0; t < s.tracks.size(); ++t)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=f=%1:r=%4:d=%2,aformat=channel_layouts=%3")
                    .arg(330 + 110 * int(t))
                    .arg(s.tracks[t].seconds)
                    .arg(QLatin1String(s.tracks[t].layout))
                    .arg(s.tracks[t].rate);
    for (size_t i = 0; i < s.tracks.size() + (s.rate ? 1 : 0); ++i)
        args << QStringLiteral("-map") << QString::number(i);
    if (s.rate)
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("16")
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    args << QStringLiteral("-c:a")
         << (s.soundCodec                               ? QLatin1String(s.soundCodec)
                 : path.endsWith(QLatin1String(".wav")) ? QStringLiteral("pcm_s16le")
                                                        : QStringLiteral("aac"))
         << path;
    return media_detail::ffmpegRun(args);
}

struct Case {
    std::string name;
    const Source* source;
    QString container;
    QString videoCodec; // the video codec row; empty: the container's own
    QString audioCodec; // the audio codec row; empty: the container's own
    // The row judged: the field and the value the row stores; an empty
    // field judges the codecs picked.
    ChoiceField field{ChoiceRecord::Video, nullptr};
    QVariant value;
    // The row is offered for this source (else greyed, or refused at Start).
    bool offered;
    // The built-in preset picked after the import ("DV PAL [.dv]"); null
    // for the container's own rules alone.
    const char* preset = nullptr;
    // A note the row shows before Start, a part of one of its notes; null
    // for none asked.
    const char* told = nullptr;
    // Settings of the item's beside the row judged, stored first.
    std::function<void(BatchItem&)> also = {};
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Source* s : {&kTwoSoundsSecondShort, &kTwoSoundsFirstShort}) {
        const QString which =
            s == &kTwoSoundsSecondShort ? QStringLiteral("SecondShort") : QStringLiteral("FirstShort");
        cases.push_back({caseName(QStringLiteral("MXF_") + which), s, QStringLiteral("MXF"), {}, {}, {}, {}, true});
        cases.push_back({caseName(QStringLiteral("DVPAL_") + which),
                         s,
                         QStringLiteral("MOV"),
                         {},
                         {},
                         {},
                         {},
                         true,
                         "DV PAL [.dv]"});
        cases.push_back({caseName(QStringLiteral("DVNTSC_") + which),
                         s,
                         QStringLiteral("MOV"),
                         {},
                         {},
                         {},
                         {},
                         true,
                         "DV NTSC [.dv]"});
    }
    // A sound longer than the picture is cut at the picture's end, as the
    // row tells: MXF and DV write sound only beside the picture.
    for (const Source* s : {&kSoundLongerMkv, &kSoundLongerMp4}) {
        const QString which =
            s == &kSoundLongerMkv ? QStringLiteral("SoundLongerMkv") : QStringLiteral("SoundLongerMp4");
        const char* told = "writes sound only beside the picture: the 2.0 s of sound after its end at 0:03";
        cases.push_back(
            {caseName(QStringLiteral("MXF_") + which), s, QStringLiteral("MXF"), {}, {}, {}, {}, true, nullptr, told});
        cases.push_back({caseName(QStringLiteral("DVPAL_") + which),
                         s,
                         QStringLiteral("MOV"),
                         {},
                         {},
                         {},
                         {},
                         true,
                         "DV PAL [.dv]",
                         told});
        cases.push_back({caseName(QStringLiteral("DVNTSC_") + which),
                         s,
                         QStringLiteral("MOV"),
                         {},
                         {},
                         {},
                         {},
                         true,
                         "DV NTSC [.dv]",
                         told});
    }
    // GXF plays 720x576 at 25 a second; its other rows play at another speed.
    const ChoiceField fps{ChoiceRecord::Video, "fps"};
    for (const Source* s : {&kCamera25, &kCamera2997})
        for (const char* row : {"Original", "25fps PAL", "29.97fps NTSC", "50fps", "59.94fps", "24fps"}) {
            const bool original = QLatin1String(row) == QLatin1String("Original");
            const bool plays25 = QLatin1String(row) == QLatin1String("25fps PAL") || (original && s == &kCamera25);
            cases.push_back({caseName(QStringLiteral("GXF_") + (s == &kCamera25 ? "Camera25_" : "Camera2997_") + row),
                             s,
                             QStringLiteral("GXF"),
                             QStringLiteral("MPEG2VIDEO"),
                             {},
                             fps,
                             QString::fromLatin1(row),
                             plays25});
        }
    // At 720x480 GXF plays 29.97 pictures a second: the camera's 29.97 fps
    // clip at its own rate, which the refusal of 720x576 points to, runs;
    // the 25 fps one would play fast.
    const ChoiceField gxfSize{ChoiceRecord::Video, "resolution"};
    for (const Source* s : {&kCamera25, &kCamera2997})
        cases.push_back({caseName(QStringLiteral("GXF_") + (s == &kCamera25 ? "Camera25" : "Camera2997") + "_720x480"),
                         s,
                         QStringLiteral("GXF"),
                         QStringLiteral("MPEG2VIDEO"),
                         {},
                         gxfSize,
                         QStringLiteral("720x480 (NTSC)"),
                         s == &kCamera2997});
    const ChoiceField channels{ChoiceRecord::Audio, "channels", 0};
    for (const char* codec : {"AC3", "EAC3"})
        for (const char* row : {"4.0", "5.0", "5.1"})
            cases.push_back({caseName(QStringLiteral("MKV_") + codec + "_" + row), &kFilm51, QStringLiteral("MKV"),
                             QStringLiteral("H264"), QString::fromLatin1(codec), channels, QString::fromLatin1(row),
                             true});
    // MPEG-2's header holds no side of a multiple of 4096; the sides
    // beside them it codes.
    const ChoiceField size{ChoiceRecord::Video, "resolution"};
    for (const char* container : {"MPEG", "MXF", "MKV"})
        for (const auto& [row, offered] : {std::pair{"8192x4320", false}, {"4096x2160", false}, {"8176x4320", true}})
            cases.push_back({caseName(QStringLiteral("MPEG2_") + container + "_" + row),
                             &kShortClip,
                             QLatin1String(container),
                             QStringLiteral("MPEG2VIDEO"),
                             {},
                             size,
                             QString::fromLatin1(row),
                             offered});
    // WMA from a clip of one picture (its sound less than two WMA frames).
    cases.push_back({"WMA2_OneFrame", &kOneFrame, QStringLiteral("ASF"), {}, {}, {}, {}, true, "WMA2 [.wma]"});
    for (const char* codec : {"WMAV2", "WMAV1"})
        cases.push_back({caseName(QStringLiteral("ASF_") + codec + "_OneFrame"),
                         &kOneFrame,
                         QStringLiteral("ASF"),
                         {},
                         QLatin1String(codec),
                         {},
                         {},
                         true});
    // RealMedia's rows from a grainy 1080p film (a camera's high ISO): its
    // own size runs; at the source's size its Bitrate Preset is past what
    // a 64 kB packet carries, which Start refuses.
    // The source's size of a film at the heaviest grain, at a bitrate whose
    // share of a picture fits the packet, or at the largest quantiser: no
    // rate makes RealVideo code such a picture within it.
    const std::pair<const char*, std::function<void(BatchItem&)>> lowRates[] = {
        {"Bitrate2048",
         [](BatchItem& item) {
             item.video()->bitratePreset = 0;
             item.video()->bitrateManual = QStringLiteral("2048");
         }},
        {"Quantiser31", [](BatchItem& item) { item.video()->QVideo = 31; }},
    };
    for (const auto& [name, also] : lowRates)
        cases.push_back({caseName(QStringLiteral("RealMedia_RV20_HeavyGrain1080_Original_") + name),
                         &kHeavyGrain1080,
                         QStringLiteral("RealMedia"),
                         QStringLiteral("RV20"),
                         {},
                         size,
                         QStringLiteral("Original"),
                         false,
                         nullptr,
                         nullptr,
                         also});
    for (const char* codec : {"RV20", "RV10"})
        for (const auto& [row, offered] : {std::pair{"720x576 (PAL)", true}, {"Original", false}})
            cases.push_back({caseName(QStringLiteral("RealMedia_") + codec + "_Grain1080_" + row),
                             &kGrain1080,
                             QStringLiteral("RealMedia"),
                             QLatin1String(codec),
                             {},
                             size,
                             QString::fromLatin1(row),
                             offered});
    // SMPTE 302M codes 48 kHz sound in pairs of channels.
    for (const char* video : {"MPEG2VIDEO", "MPEG4", "MPEG1VIDEO"})
        for (const auto& [s, name] : {std::pair{&kPhoneCall8k, "Call8k"},
                                      {&kStereo8k, "Stereo8k"},
                                      {&kRecording8k, "Recording8k"},
                                      {&kAlaw8k, "Alaw8k"},
                                      {&kMulaw8k, "Mulaw8k"},
                                      {&kFilm51, "Film51"}})
            cases.push_back({caseName(QStringLiteral("TS_S302M_") + video + "_" + name),
                             s,
                             QStringLiteral("MPEG TS"),
                             QLatin1String(video),
                             QStringLiteral("SMPTE 302M"),
                             {},
                             {},
                             true});
    return cases;
}

class EncodedRows : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    static QString sourceFile(const Source& s)
    {
        return clipMadeOnce(QLatin1String(s.file), [&](const QString& file) { return makeSource(file, s); });
    }

    // Stores the row's value as its handler would.
    static void store(BatchItem& item, const Case& c)
    {
        if (c.field.name) {
            ASSERT_TRUE(setChoiceField(item, c.field, c.value));
        }
    }
};

// The pictures a second the file plays its picture at, as ffprobe reads it.
double playedRate(const QString& path)
{
    for (const auto& value : streamsOf(path)) {
        const QJsonObject s = value.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
            continue;
        const QStringList parts = s.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
        if (parts.size() == 2 && parts[1].toDouble() > 0)
            return parts[0].toDouble() / parts[1].toDouble();
    }
    return 0;
}

QString layoutOfSound(const QString& path, int index)
{
    int n = 0;
    for (const auto& value : streamsOf(path)) {
        const QJsonObject s = value.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio") && n++ == index)
            return s.value(QStringLiteral("channel_layout")).toString();
    }
    return {};
}

TEST_P(EncodedRows, AnOfferedRowRunsWholeAndAGreyedOneFailsByHand)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    const BatchItemPtr item = importFor(source, c.container);
    ASSERT_TRUE(item);
    if (c.preset) {
        const BuiltinPreset* preset = findBuiltinPreset(QLatin1String(c.preset));
        ASSERT_TRUE(preset);
        applyPresetText(builtinPresetText(*preset), *item);
    }
    if (!c.videoCodec.isEmpty())
        model.pickVideoCodec(c.videoCodec);
    if (!c.audioCodec.isEmpty()) {
        const QStringList rows = model.control(ctl::Convert_AudioCodec).rows;
        ASSERT_GE(rows.indexOf(c.audioCodec), 0) << rows.join(',').toStdString();
        model.pickAudioCodec(rows.indexOf(c.audioCodec));
    }
    if (c.also)
        c.also(*item);
    bool taken = true;
    QString reason;
    if (c.field.name && *c.field.name) {
        const RowVerdict verdict = choiceRowVerdicts(*item, c.field, {c.value}, true).front();
        taken = verdict.taken;
        reason = verdict.reason;
    }
    store(*item, c);
    const double sourceSeconds = c.source->seconds;

    if (!taken || !c.offered) {
        // Greyed with its reason, or refused at Start with it.
        if (taken) {
            EXPECT_FALSE(startAndWait(item)) << "offered, and Start takes it";
            reason = m_host.messages.join('\n');
        }
        EXPECT_EQ(c.offered, false) << "greyed: " << reason.toStdString();
        EXPECT_GT(reason.size(), 20) << reason.toStdString();
        // By hand: the row's line as it stands runs to a file other than
        // the row says, or fails.
        setChoiceMendsForTesting(false);
        QString refused;
        try {
            BuildFFmpegCommandLine(item);
        } catch (const CommandLineBuildError& e) {
            refused = e.message();
        }
        setChoiceMendsForTesting(true);
        ASSERT_EQ(refused, QString());
        QString log;
        if (runLine(item->plan.encodeLine, &log) != 0)
            return;
        const QString output = item->outputFile->path();
        // A file that decodes with errors, or to no picture, is not whole.
        if (!decodeErrors(output).isEmpty())
            return;
        const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
        if (!picture || picture->frames == 0)
            return;
        EXPECT_GT(std::abs(picture->seconds - sourceSeconds), 0.15)
            << "by hand the file plays as the source: " << item->plan.encodeLine.toStdString();
        return;
    }

    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    const QString line = item->plan.encodeLine;
    if (c.told) {
        EXPECT_TRUE(item->plan.mendNotes.join('\n').contains(QLatin1String(c.told)))
            << "the row does not tell \"" << c.told << "\": " << item->plan.mendNotes.join('\n').toStdString();
    }
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 300000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(decodeErrors(output), QString()) << line.toStdString();
    // The picture, where the row writes one (a sound preset writes none).
    if (c.source->rate && !item->EncodeVideoStreamsObjects.empty()) {
        const std::optional<DecodedStream> picture = decodedStream(output, QStringLiteral("v:0"));
        ASSERT_TRUE(picture) << line.toStdString();
        // Every picture, at a speed that keeps the source's length.
        EXPECT_NEAR(picture->seconds, sourceSeconds, 0.1) << line.toStdString();
    }
    if (c.container == QLatin1String("GXF")) {
        const bool ntsc = c.value.toString().startsWith(QLatin1String("720x480"));
        EXPECT_NEAR(playedRate(output), ntsc ? 30000.0 / 1001 : 25.0, 0.01) << line.toStdString();
    }
    // Every sound the file holds, whole: a track shorter than the picture
    // is filled out with silence, never cut nor cutting the others.
    const qsizetype sounds = streamCodecs(output, "audio").size();
    ASSERT_GE(sounds, 1) << line.toStdString();
    for (qsizetype a = 0; a < sounds; ++a) {
        const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:%1").arg(a));
        ASSERT_TRUE(sound) << line.toStdString();
        EXPECT_GE(sound->seconds, sourceSeconds - 0.1) << "sound " << a << ": " << line.toStdString();
        // A sound longer than the picture ends with it, as the row says.
        if (c.told) {
            EXPECT_LE(sound->seconds, sourceSeconds + 0.1) << "sound " << a << ": " << line.toStdString();
        }
    }
    if (c.field.is(ChoiceRecord::Audio, "channels")) {
        // The layout the row names.
        EXPECT_EQ(layoutOfSound(output, 0), item->plan.written.audioLayout) << line.toStdString();
        EXPECT_TRUE(item->plan.written.audioLayout.startsWith(c.value.toString())) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EncodedRows, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
