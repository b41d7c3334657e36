// The kinds of source whose files state their lengths otherwise than they
// hold them, or hold more than an output can keep: a browser's WebM
// recording written to a pipe (no Duration, no Cues), one-key-frame HEVC
// copied with a trim from between its key frames, ADPCM and PCM kinds in
// AVI copied into AVI, Yamaha's ADPCM (into AVI among others) and QuickTime's in
// AIFF-C and a mono MOV copied from their own files, a 16-channel WAV of a named layout, a ProRes 4444
// with alpha, a 32-bit PCM WAV, an animated GIF with a final pause and a
// podcast's three chapter pictures through AVI. Each row runs as a user
// runs it (Add Files, a preset, the row's settings, Start All, "Send
// Source File to the Trash" on); each output is decoded, every stream,
// against what the row asks: its pictures counted, its lengths bounded
// both ways, its channels, and the row telling what is not kept.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "records/advanced_record.h"

namespace kestrova::test {
namespace {

class SourceKinds;

// What one row of a source asks of its output, and what it tells.
struct KindRow {
    const char* preset;
    // The row's own settings beyond the preset's; none: the preset's.
    std::function<void(SourceKinds& test, int row, BatchItem& item)> choose;
    double seconds = 0; // the picture's and the sound's length
    int pictures = -1;  // -1: not counted; 0: no picture
    int channels = 0;   // 0: no sound
    // Texts the row shows before Start ("Not kept: 10 of the 16 channels
    // of audio 1"), each as a part of a text of the row.
    QStringList told = {};
    // Where the sound starts after the picture's start, in seconds.
    double soundAfterPicture = 0;
    // Whether the output's first picture keeps an alpha plane.
    std::optional<bool> alpha = std::nullopt;
    // Where the line makes a file unlike the row's ask: the start of the
    // reason the red row gives (the decode then finds it so, the source
    // kept); empty for a green row.
    QString red = {};
    // The file states the length it holds (as players read it: ffprobe's
    // duration of the file), not only decodes to it.
    bool statesItsLength = false;
};

struct SourceKindCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    std::vector<KindRow> rows;
};

void PrintTo(const SourceKindCase& c, std::ostream* os)
{
    *os << c.name;
}

// A browser's recording: VP8 and Opus as its recorder hands them to a
// pipe, so that the WebM holds no Duration and no Cues.
bool makePipedWebm(const QString& path)
{
    const QString ffmpeg = findTool(QStringLiteral("ffmpeg"));
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.setStandardOutputFile(path);
    run.start(ffmpeg, args({"-v",        "error",
                            "-f",        "lavfi",
                            "-i",        "testsrc2=size=160x120:rate=25:duration=8",
                            "-f",        "lavfi",
                            "-i",        "sine=frequency=440:sample_rate=48000:duration=8",
                            "-ac",       "2",
                            "-c:v",      "libvpx",
                            "-b:v",      "300k",
                            "-deadline", "realtime",
                            "-c:a",      "libopus",
                            "-f",        "webm",
                            "-"}));
    return waitForStart(run) && waitForEnd(run, 120000) && run.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// 10 s of HEVC with one key frame, beside a stereo tone, in Matroska.
bool makeOneKeyHevc(const QString& path)
{
    return ffmpegMakes(
        userClipInputs(10)
        + args({"-ac", "2", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                "keyint=1000:min-keyint=1000:scenecut=0:log-level=error", "-pix_fmt", "yuv420p", "-c:a", "aac"})
        + QStringList{path});
}

// 2 s of MPEG-4 pictures beside a 44.1 kHz stereo tone coded as `codec`,
// in AVI.
std::function<bool(const QString&)> aviWithSound(const char* codec)
{
    return [codec](const QString& path) {
        return ffmpegMakes(userClipInputs(2)
                           + args({"-ac", "2", "-ar", "44100", "-c:v", "mpeg4", "-q:v", "5", "-c:a", codec})
                           + QStringList{path});
    };
}

// A 16-channel WAV, ffmpeg naming its layout "hexadecagonal": each channel
// a tone of its own.
bool makeSixteenChannelWav(const QString& path)
{
    QStringList tones;
    for (int c = 0; c < 16; ++c)
        tones << QStringLiteral("sin(%1*2*PI*t)").arg(200 + 50 * c);
    return ffmpegMakes({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("aevalsrc=exprs=%1:channel_layout=hexadecagonal:duration=2:sample_rate=48000")
                            .arg(tones.join(QLatin1Char('|'))),
                        QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
}

// A 9-channel WAV, which ffmpeg names no layout of ("9 channels").
bool makeNineChannelWav(const QString& path)
{
    QStringList tones;
    for (int c = 0; c < 9; ++c)
        tones << QStringLiteral("sin(%1*2*PI*t)").arg(200 + 50 * c);
    return ffmpegMakes(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs=%1:duration=2:sample_rate=48000").arg(tones.join(QLatin1Char('|'))),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
}

const QString kEightOfSixteen = QStringLiteral("Not kept: 8 of the 16 channels of audio 1");

// 2 s of ProRes 4444 with an alpha plane that fades in, in MOV.
bool makeProResWithAlpha(const QString& path)
{
    return ffmpegMakes(args({"-f", "lavfi", "-i",
                             "testsrc=size=160x120:rate=25:duration=2,format=rgba,"
                             "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X'",
                             "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"})
                       + QStringList{path});
}

// A 2 s 32-bit PCM WAV.
bool makeThirtyTwoBitWav(const QString& path)
{
    return makeUserSound(path, 2, args({"-c:a", "pcm_s32le"}));
}

// A 2 s clip with sound, for the animated GIF.
bool makeGifSource(const QString& path)
{
    return makeUserClip(path, 2, args({"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
}

// A podcast's M4A: 30 s of sound beside three chapter pictures, one every
// 10 s, as a picture track of its own.
bool makeChapterPicturesM4a(const QString& path)
{
    return ffmpegMakes(args({"-f",   "lavfi", "-i",       "sine=frequency=440:sample_rate=48000:duration=30",
                             "-f",   "lavfi", "-i",       "testsrc=size=160x120:rate=0.1:duration=30",
                             "-map", "0:a",   "-map",     "1:v",
                             "-ac",  "2",     "-c:a",     "aac",
                             "-c:v", "mjpeg", "-pix_fmt", "yuvj420p",
                             "-f",   "mp4"})
                       + QStringList{path});
}

class SourceKinds : public SourceMatrixFixture, public ::testing::WithParamInterface<SourceKindCase> {
public:
    // Picks the row of `list` that reads `text`, as a click on it does.
    static void chooseRow(PopupMenuAdv* list, const QString& text)
    {
        for (int i = 0; i < list->rowCount(); ++i) {
            if (list->rowText(i) == text) {
                list->setSelectedRowIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }

    void passThru(int row, bool picture)
    {
        selectRow(row);
        EXPECT_TRUE(choosePassThru(picture)) << "PassThru is not offered";
    }

    void audioCodec(int row, const char* codec)
    {
        selectRow(row);
        chooseRow(WindowAudioSettings::instance().Convert_AudioCodec, QLatin1String(codec));
    }

    void videoCodec(int row, const char* codec)
    {
        selectRow(row);
        chooseRow(WindowVideoSettings::instance().Convert_VideoCodec, QLatin1String(codec));
    }

    // Waits, the window answering, for the row to show `text` (what it
    // finds beside the window first).
    void waitForTheRowToTell(int row, const QString& text)
    {
        EXPECT_TRUE(runEventsUntil([&] { return rowText(rowTexts(row)).contains(text); }, 60000))
            << "the row never tells \"" << text.toStdString() << "\": " << rowText(rowTexts(row)).toStdString();
    }
};

// The trim from 6 to 8 s, as the trim window stores it.
void trimSixToEight(BatchItem& item)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QStringLiteral("00:00:06");
    item.EncodeTrimmingStop = QStringLiteral("00:00:08");
    item.EncodeTrimmingLength = QStringLiteral("00:00:02");
    item.EncodeTrimmingStartFrame = QStringLiteral("00");
    item.EncodeTrimmingStopFrame = QStringLiteral("00");
}

// The rows of one copied sound kind in AVI.
SourceKindCase soundInAvi(const char* name, const char* file, const char* codec)
{
    return {
        name,
        file,
        aviWithSound(codec),
        {{"AVI Container [.avi]", [](SourceKinds& t, int row, BatchItem&) { t.passThru(row, false); }, 2.0, 50, 2}}};
}

// A sound file of `codec` (2 s of a 44.1 kHz tone on `channels` channels)
// copied as it is into each preset.
SourceKindCase soundFileCopied(const char* name, const char* file, const char* codec,
                               const std::vector<const char*>& presets, int channels = 2, bool stated = false)
{
    SourceKindCase kind{name,
                        file,
                        [codec, channels](const QString& path) {
                            return makeUserSound(path, 2,
                                                 QStringList{QStringLiteral("-ac"), QString::number(channels)}
                                                     + args({"-c:a", codec}));
                        },
                        {}};
    for (const char* preset : presets) {
        KindRow row{preset, [](SourceKinds& t, int row, BatchItem&) { t.passThru(row, false); }, 2.0, 0, channels};
        row.statesItsLength = stated;
        kind.rows.push_back(row);
    }
    return kind;
}

// The copy of the HEVC's picture trimmed 6-8 s starts at the key frame at
// 0:00, as the row says before Start once the source's packets were read
// for it, and its sound is the span's, at its place beside the copied
// picture.
KindRow copiedTrim(const char* preset)
{
    return {preset,
            [](SourceKinds& t, int row, BatchItem& item) {
                t.passThru(row, true);
                trimSixToEight(item);
                t.waitForTheRowToTell(row, QStringLiteral("The copied picture starts at the key frame at 0:00"));
            },
            8.0,
            205,
            2,
            {QStringLiteral("The copied picture starts at the key frame at 0:00, ahead of its sound at the trim's "
                            "start at 0:06"),
             QStringLiteral("past the trim's end at 0:08: its pictures are coded out of their order")},
            6.0};
}

// AVI plays its sound from the picture's start: the copy and its sound both
// start at the key frame at 0:00, as the row says, and run side by side to
// the last picture the copy holds, past the span's end as the row says.
KindRow copiedTrimWithItsSound(const char* preset)
{
    return {preset,
            [](SourceKinds& t, int row, BatchItem& item) {
                t.passThru(row, true);
                trimSixToEight(item);
                t.waitForTheRowToTell(row, QStringLiteral("The copy starts at the key frame at 0:00"));
            },
            8.0,
            205,
            2,
            {QStringLiteral("The copy starts at the key frame at 0:00, before the trim's start at 0:06"),
             QStringLiteral("past the trim's end at 0:08: its pictures are coded out of their order")}};
}

// In MP4 and MOV an edit list cuts the copy to the span (ffmpeg's decode
// shows a few pictures past it).
KindRow copiedTrimCutByItsEditList(const char* preset)
{
    return {preset,
            [](SourceKinds& t, int row, BatchItem& item) {
                t.passThru(row, true);
                trimSixToEight(item);
            },
            2.1, -1, 2};
}

const std::vector<SourceKindCase>& sourceKinds()
{
    const auto choose = [](void (*pick)(SourceKinds&, int, BatchItem&)) { return pick; };
    static const std::vector<SourceKindCase> kinds{
        {"BrowserWebmWrittenToAPipe",
         "recording.webm",
         makePipedWebm,
         {{"MP4 Container [.mp4]", {}, 8.0, 200, 2},
          {"MATROSKA Container [.mkv]", {}, 8.0, 200, 2},
          {"AVI Container [.avi]", {}, 8.0, 200, 2}}},
        {"OneKeyFrameHevcCopiedWithATrim",
         "screen.mkv",
         makeOneKeyHevc,
         {copiedTrimCutByItsEditList("MP4 Container [.mp4]"), copiedTrimCutByItsEditList("MOV Container [.mov]"),
          copiedTrim("MATROSKA Container [.mkv]"), copiedTrim("MPEG TS Container [.ts]"),
          copiedTrimWithItsSound("AVI Container [.avi]")}},
        soundInAvi("AdpcmImaInAvi", "adpcm ima.avi", "adpcm_ima_wav"),
        soundInAvi("AdpcmMsInAvi", "adpcm ms.avi", "adpcm_ms"),
        soundInAvi("Pcm16InAvi", "pcm16.avi", "pcm_s16le"),
        soundInAvi("Pcm8InAvi", "pcm8.avi", "pcm_u8"),
        soundInAvi("Pcm24InAvi", "pcm24.avi", "pcm_s24le"),
        soundInAvi("AlawInAvi", "alaw.avi", "pcm_alaw"),
        soundInAvi("MulawInAvi", "mulaw.avi", "pcm_mulaw"),
        // A phone's Yamaha ADPCM WAV (whose header states ffmpeg's 128
        // kbit/s, which AVI would state its length by), and a Mac's AIFF-C
        // of IMA ADPCM into CAF, and a QuickTime film's mono one (whose
        // stereo copy from a QuickTime file decodes with errors).
        soundFileCopied(
            "AdpcmYamahaWav", "yamaha.wav", "adpcm_yamaha",
            {"MATROSKA Container [.mkv]", "ASF Container [.asf]", "WMV2 [.wmv]", "WAV [.wav]", "WMA2 [.wma]"}),
        soundFileCopied("AdpcmYamahaIntoAvi", "yamaha.wav", "adpcm_yamaha", {"AVI Container [.avi]"}, 2, true),
        soundFileCopied("AdpcmYamahaMonoIntoAvi", "yamaha mono.wav", "adpcm_yamaha", {"AVI Container [.avi]"}, 1, true),
        soundFileCopied("AdpcmImaQtAiff", "ima4.aiff", "adpcm_ima_qt", {"CAF [.caf]"}),
        soundFileCopied("AdpcmImaQtMonoMov", "ima4 mono.mov", "adpcm_ima_qt", {"CAF [.caf]"}, 1),
        {"SixteenChannelWav",
         "sixteen.wav",
         makeSixteenChannelWav,
         {{"MATROSKA Container [.mkv]",
           choose([](SourceKinds& t, int row, BatchItem&) { t.audioCodec(row, "AC3"); }),
           2.0,
           0,
           6,
           {QStringLiteral("AC3 5.1(SIDE)"), QStringLiteral("Not kept: 8 of the 16 channels of audio 1")}},
          // ffmpeg's mix into fewer channels has no place for the
          // layout's eight top and wide channels.
          {"MP3 [.mp3]", {}, 2.0, 0, 2, {QStringLiteral("MP3 Stereo"), kEightOfSixteen}},
          {"ALAC [.m4a]", {}, 2.0, 0, 8, {QStringLiteral("ALAC 7.1(WIDE)"), kEightOfSixteen}},
          {"FLAC [.flac]", {}, 2.0, 0, 8, {QStringLiteral("FLAC 7.1"), kEightOfSixteen}},
          {"OGG [.ogg]", {}, 2.0, 0, 6, {QStringLiteral("OGG 5.1"), kEightOfSixteen}},
          {"OGG [.ogg]",
           choose([](SourceKinds& t, int row, BatchItem&) { t.audioCodec(row, "OPUS"); }),
           2.0,
           0,
           8,
           {kEightOfSixteen}},
          {"WAV [.wav]", {}, 2.0, 0, 16, {QStringLiteral("PCM_S16LE HEXADECAGONAL")}}}},
        // Nine channels without a layout: the codec's first eight kept in
        // order.
        {"NineChannelWav",
         "nine.wav",
         makeNineChannelWav,
         {{"OGG [.ogg]",
           choose([](SourceKinds& t, int row, BatchItem&) { t.audioCodec(row, "OPUS"); }),
           2.0,
           0,
           8,
           {QStringLiteral("Not kept: 1 of the 9 channels of audio 1")}},
          {"FLAC [.flac]", {}, 2.0, 0, 8, {QStringLiteral("Not kept: 1 of the 9 channels of audio 1")}}}},
        {"ProRes4444WithAlpha",
         "alpha.mov",
         makeProResWithAlpha,
         {{"MOV Container [.mov]",
           choose([](SourceKinds& t, int row, BatchItem&) { t.videoCodec(row, "HAP"); }),
           2.0,
           50,
           0,
           {QStringLiteral("Not kept: transparency")},
           0,
           false},
          {"MOV Container [.mov]",
           choose([](SourceKinds& t, int row, BatchItem& item) {
               t.videoCodec(row, "HAP");
               item.advanced()->EncodeOption_HAPQuality = 1;
           }),
           2.0,
           50,
           0,
           {},
           0,
           true}}},
        {"ThirtyTwoBitWav",
         "deep.wav",
         makeThirtyTwoBitWav,
         {{"FLAC [.flac]", {}, 2.0, 0, 2, {QStringLiteral("Not kept: 8 of the 32 bits of audio 1")}}}},
        {"GifWithAFinalPause",
         "clip.mp4",
         makeGifSource,
         {{"Animated GIF [.gif]", choose([](SourceKinds&, int, BatchItem& item) {
               item.advanced()->EncodeOption_GIFLoopDelay = QStringLiteral("1000ms");
           }),
           3.0, 50, 0},
          {"Animated GIF [.gif]", choose([](SourceKinds&, int, BatchItem& item) {
               item.advanced()->EncodeOption_GIFLoopDelay = QStringLiteral("2000ms");
           }),
           4.0, 50, 0}}},
        {"PodcastChapterPicturesThroughAvi",
         "podcast.m4a",
         makeChapterPicturesM4a,
         // AVI holds the pictures at 0.1 fps, each in the slot of its
         // time: the sound encoder's priming moves none of them a picture
         // (10 s) on.
         {{"AVI Container [.avi]", {}, 30.0, 3, 2}}},
    };
    return kinds;
}

TEST_P(SourceKinds, AreWholeAndToldThroughTheirPresets)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const SourceKindCase& kind = GetParam();
    const RowsRan ran = runRows(kind, *this, [&](int row, BatchItem&) { selectRow(row); });
    const QStringList& files = ran.files;
    const std::vector<BatchItemPtr>& items = ran.items;
    const std::vector<QString>& toldBefore = ran.toldBefore;
    ASSERT_EQ(items.size(), kind.rows.size());
    for (size_t row = 0; row < items.size(); ++row) {
        const KindRow& r = kind.rows[row];
        const BatchItem& item = *items[row];
        SCOPED_TRACE(QStringLiteral("%1, row %2").arg(QLatin1String(r.preset)).arg(row).toStdString());
        // What the row shows, and the notes of what its line writes
        // otherwise than its settings say.
        const QString shown = toldBefore[row] + QStringLiteral(" | ") + item.plan.mendNotes.join(QStringLiteral(" | "));
        for (const QString& told : r.told)
            EXPECT_TRUE(shown.contains(told))
                << "the row does not tell \"" << told.toStdString() << "\": " << shown.toStdString();
        const Decoded decoded = decodeToEnd(outputOf(item));
        Expected e;
        e.seconds = r.seconds;
        e.picture = r.pictures != 0;
        e.sound = r.channels > 0;
        e.channels = r.channels;
        e.minFrames = r.pictures < 0 ? 0 : r.pictures - 1;
        e.maxFrames = r.pictures < 0 ? 1 << 30 : r.pictures + 1;
        e.stretch = std::max(1.0, r.seconds / 2.0);
        QStringList wrong;
        if (r.soundAfterPicture > 0) {
            // The sound is the span's, from its place beside the picture.
            const DecodedStream* picture = decoded.firstOf("video");
            const DecodedStream* sound = decoded.firstOf("audio");
            if (!picture || !sound || std::abs(sound->soundSeconds() - (r.seconds - r.soundAfterPicture)) > 0.1
                || std::abs(sound->first - picture->first - r.soundAfterPicture) > 0.1)
                wrong << QStringLiteral("the sound is not the span's beside the picture");
            e.sound = false;
        }
        QStringList faults = shortfalls(decoded, e);
        faults.removeAll(QStringLiteral("sound where none was asked for"));
        wrong << faults;
        if (r.statesItsLength) {
            const double stated = probe(outputOf(item))
                                      .value(QStringLiteral("format"))
                                      .toObject()
                                      .value(QStringLiteral("duration"))
                                      .toString()
                                      .toDouble();
            if (std::abs(stated - r.seconds) > 0.1)
                wrong << QStringLiteral("the file states %1 s").arg(stated, 0, 'f', 3);
        }
        if (r.alpha) {
            const QJsonArray streams = probe(outputOf(item)).value(QStringLiteral("streams")).toArray();
            const QString format =
                streams.isEmpty() ? QString() : streams.first().toObject().value(QStringLiteral("pix_fmt")).toString();
            if (format.contains(QLatin1Char('a')) != *r.alpha)
                wrong << QStringLiteral("pixel format %1").arg(format);
        }
        const bool green = item.IsConverted && !item.failure.isSet();
        const std::string facts = rowFacts(files[int(row)], item, toldBefore[row], decoded, wrong);
        if (r.red.isEmpty()) {
            EXPECT_TRUE(green && wrong.isEmpty()) << facts;
        } else {
            EXPECT_TRUE(!green && item.failure.reason().startsWith(r.red) && !wrong.isEmpty()) << facts;
        }
        EXPECT_EQ(trash.moved().contains(files[int(row)]), green) << facts;
    }
}

// A 16x16 grid of the luma of the picture of `path` shown at `seconds`
// (its last one where negative), as ffmpeg scales it: the test's own
// fingerprint, apart from the check's decoder. The last picture is found by
// decoding the whole file: a seek from the end of an MPEG transport stream
// lands after its last key frame and decodes nothing.
QByteArray lumaGridAt(const QString& path, double seconds)
{
    QStringList a{QStringLiteral("-v"), QStringLiteral("error")};
    a << QStringLiteral("-i") << path;
    if (seconds >= 0)
        a << QStringLiteral("-vf")
          << QStringLiteral("select='gte(t,%1)',scale=16:16:flags=area,format=gray").arg(seconds - 0.02);
    else
        a << QStringLiteral("-vf") << QStringLiteral("reverse,scale=16:16:flags=area,format=gray");
    a << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-f") << QStringLiteral("rawvideo")
      << QStringLiteral("-");
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(findTool(QStringLiteral("ffmpeg")), a);
    if (!waitForStart(run) || !waitForEnd(run, 120000))
        return {};
    return run.readAllStandardOutput();
}

bool samePicture(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != 256 || b.size() != 256)
        return false;
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += std::abs(int(quint8(a[i])) - int(quint8(b[i])));
    return sum / 256 <= 6;
}

// Video Reverse on the second and third seconds of a moving clock: an
// output is green only where it runs from the source's picture at 2.96 s
// back to the one at 1.00 s, and red, naming the picture, where it holds
// another span (the source kept); whichever the line makes, the verdict
// and the file agree.
TEST_F(SourceKinds, AReversedTrimIsGreenOnlyWhereItRunsBackThroughItsSpan)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString original = sources.filePath(QStringLiteral("original-clock.mp4"));
    ASSERT_TRUE(ffmpegMakes(args({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"})
                            + QStringList{original}));
    const std::vector<const char*> presets{"MP4 Container [.mp4]", "MATROSKA Container [.mkv]",
                                           "MPEG TS Container [.ts]"};
    QStringList files;
    for (size_t i = 0; i < presets.size(); ++i)
        files << copyOf(original, QStringLiteral("clock %1.mp4").arg(i));
    const std::vector<BatchItemPtr> items = run(files, presets, [&](int row, BatchItem& item) {
        item.EncodeTrimming = true;
        item.EncodeTrimmingStart = QStringLiteral("00:00:01");
        item.EncodeTrimmingStop = QStringLiteral("00:00:03");
        item.EncodeTrimmingLength = QStringLiteral("00:00:02");
        item.EncodeTrimmingStartFrame = QStringLiteral("00");
        item.EncodeTrimmingStopFrame = QStringLiteral("00");
        selectRow(row);
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Video Reverse")));
    });
    ASSERT_EQ(items.size(), presets.size());
    const QByteArray spanFirst = lumaGridAt(original, 2.96);
    const QByteArray spanLast = lumaGridAt(original, 1.0);
    ASSERT_FALSE(samePicture(spanFirst, spanLast));
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        SCOPED_TRACE(presets[row]);
        const QString output = outputOf(item);
        const bool holds =
            samePicture(lumaGridAt(output, 0), spanFirst) && samePicture(lumaGridAt(output, -1), spanLast);
        const bool green = item.IsConverted && !item.failure.isSet();
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << presets[row] << ": " << (green ? "green" : item.failure.reason().toStdString())
                      << (holds ? ", holds its span" : ", another span") << std::endl;
        EXPECT_EQ(green, holds) << (green ? std::string("green") : item.failure.reason().toStdString())
                                << "\n  line: " << item.plan.encodeLine.toStdString();
        EXPECT_EQ(trash.moved().contains(files[int(row)]), green);
        if (!green) {
            EXPECT_TRUE(item.failure.reason().startsWith(QLatin1String("The picture written as ")))
                << item.failure.reason().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceKinds, ::testing::ValuesIn(sourceKinds()),
                         [](const ::testing::TestParamInfo<SourceKindCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kestrova::test
