// Every kind of source users bring, through a built-in preset of every
// container kind the program writes, whole, trimmed and trimmed beside a
// speed change, as a user runs them: the files added with Add Files, the
// preset chosen, the trim and the filters set on the row, Start All
// clicked, "Send Source File to the Trash" on. Each output is then decoded
// to its end by the test, every stream of it, and held against what the
// row asked for: each stream there, the sound's length and channels, the
// picture's length and frames. The row's verdict must agree with that
// decode both ways: green (and the source sent to the trash) only where
// the output is whole, red (the source kept) only where it is not. A
// damaged source is red through every preset, its source kept.
//
// Sources are made once per process; the matrix runs in shards
// (ctest -L source_matrix).

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "batch/text_compare.h"
#include "media/import_driver.h"
#include "support/sound_layout_media.h"

#include <QDir>

namespace kestrova::test {
namespace {

// Turns the ffmpeg codec arguments into the list makeUserClip takes and fixes the length at
// kSourceSeconds. A source of another length, as in makeCopySource, calls makeUserClip directly.
// Returns false when the clip could not be made.
bool clip(const QString& path, std::initializer_list<const char*> codecs)
{
    return makeUserClip(path, kSourceSeconds, args(codecs));
}

// The order of this list matters twice: matrixCases deals out the sound presets to the picture
// sources in this order, and ATrimSpedUpIsItsSpanAtTheNewSpeed takes entries 0 and 2 by index, Mp4
// and Matroska. Add new kinds at the end, or check both places. The name of an entry becomes part
// of its test names, so it must be unique.
const std::vector<SourceKind>& sourceKinds()
{
    // Built on the first call and then kept at one address until the process ends. Each MatrixCase
    // holds a pointer into this vector, so a list returned by value would leave those pointers
    // dangling.
    static const std::vector<SourceKind> kinds{
        {"Mp4", "phone.mp4", true,
         [](const QString& p) {
             // With +faststart the index is moved in front of the media data. The Mov entry below
             // encodes with the same codecs but without the flag, so its index stays at the end
             // and both layouts are read.
             return clip(p,
                         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags",
                          "+faststart"});
         }},
        {"Mov", "camera.mov", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
         }},
        {"Matroska", "screen recording.mkv", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
         }},
        {"Webm", "download.webm", true,
         [](const QString& p) {
             // WebM does not take H.264 or AAC, hence VP9 and Opus. The realtime deadline and the
             // highest speed setting here only keep the slow VP9 encoder quick.
             return clip(
                 p,
                 {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "200k", "-c:a", "libopus"});
         }},
        {"Flv", "stream.flv", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
         }},
        {"Wmv", "film.wmv", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "wmv2", "-b:v", "300k", "-c:a", "wmav2"});
         }},
        {"Ts", "broadcast.ts", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3"});
         }},
        {"Ps", "disc.mpg", true,
         [](const QString& p) {
             // The format is named outright because ffmpeg would otherwise choose its plain MPEG-1
             // system muxer from the .mpg ending; vob writes an MPEG-2 program stream as a disc
             // holds it.
             return clip(p, {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
         }},
        {"Avi", "old film.avi", true,
         [](const QString& p) {
             // The tag changes only the four letters by which the AVI names its codec; the stream
             // itself stays MPEG-4 Part 2 from ffmpeg's own encoder.
             return clip(p, {"-c:v", "mpeg4", "-vtag", "XVID", "-q:v", "5", "-c:a", "libmp3lame"});
         }},
        {"Ogg", "film.ogv", true,
         [](const QString& p) {
             return clip(p, {"-c:v", "libtheora", "-q:v", "5", "-c:a", "libvorbis"});
         }},
        {"Wav", "song.wav", false, [](const QString& p) { return makeUserSound(p, kSourceSeconds); }},
        {"StreamedWav", "piped.wav", false, [](const QString& p) { return makeStreamedWav(p, kSourceSeconds); }},
        {"UnsizedWav", "recorder.wav", false, [](const QString& p) { return makeUnsizedWav(p, kSourceSeconds); }},
        {"Mp3", "song.mp3", false,
         [](const QString& p) {
             return makeUserSound(p, kSourceSeconds, args({"-c:a", "libmp3lame"}));
         }},
        {"JoinedMp3", "two takes.mp3", false, [](const QString& p) { return makeJoinedMp3(p, kSourceSeconds / 2); }},
        {"Flac", "song.flac", false, [](const QString& p) { return makeUserSound(p, kSourceSeconds); }},
        {"OggVorbis", "voice.ogg", false,
         [](const QString& p) {
             return makeUserSound(p, kSourceSeconds, args({"-c:a", "libvorbis"}));
         }},
        {"M4aWithCover", "album track.m4a", false,
         [](const QString& p) { return makeM4aWithCover(p, kSourceSeconds); }},
    };
    return kinds;
}

// ---------------------------------------------------------------- the matrix

struct MatrixCase {
    // Not owned: points into the static vector of sourceKinds().
    const SourceKind* source;
    // Not owned: points into the lists of picturePresets() or soundPresets(), which must therefore
    // outlive the registered tests.
    const PresetKind* preset;
    // The last part of the test's name. GoogleTest accepts only letters, digits and underscores
    // here and stops the program on a duplicate.
    std::string name;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// raw bytes of the struct are printed, pointers included, which differ from run to run.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

// Pairs sources with presets: a source with a picture gets every picture preset and three sound
// presets, a source with only sound gets every sound preset and no picture preset. A sound file
// through a picture preset is thus not part of this matrix; DamagedSources does run such pairs.
std::vector<MatrixCase> matrixCases()
{
    std::vector<MatrixCase> cases;
    // A source with a picture goes through three of the sound presets, the
    // next source through the next three: each of them takes pictures'
    // sound from several kinds of source.
    const std::vector<PresetKind>& sound = soundPresets();
    // Runs on across the sources and is not reset for each one. The first source takes sound
    // presets 0, 1 and 2, the second 3, 4 and 5; if there were eight presets, the third would wrap
    // round to 6, 7 and 0. The ten picture sources make thirty draws, so a list of up to thirty
    // sound presets is covered completely.
    size_t nextSound = 0;
    for (const SourceKind& source : sourceKinds()) {
        std::vector<const PresetKind*> presets;
        if (source.picture) {
            for (const PresetKind& p : picturePresets())
                presets.push_back(&p);
            for (int i = 0; i < 3; ++i)
                presets.push_back(&sound[nextSound++ % sound.size()]);
        } else {
            for (const PresetKind& p : sound)
                presets.push_back(&p);
        }
        // The preset's part of the name is its entry up to the first bracket: "MP3 [.mp3]" for the
        // Mp4 source hands "Mp4_MP3 " to caseName. Two presets that differ only inside the
        // brackets would therefore collide.
        for (const PresetKind* preset : presets)
            cases.push_back({&source, preset,
                             caseName(QLatin1String(source.name) + QLatin1Char('_')
                                      + QString::fromLatin1(preset->entry).section(QLatin1Char('['), 0, 0))});
    }
    return cases;
}

// The parameter comes in through WithParamInterface rather than TestWithParam because the fixture
// already is a test class of its own, used without a parameter by the speed-up test at the end.
class SourceMatrix : public SourceMatrixFixture, public ::testing::WithParamInterface<MatrixCase> {};

// Runs one source through one preset as three rows of a single batch, one row per entry of kSpans.
// The files, the preset entries and the resulting items all share that order, so a row number
// indexes each of them.
TEST_P(SourceMatrix, TheVerdictAgreesWithTheDecodedOutput)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const MatrixCase& c = GetParam();
    const SourceKind& source = *c.source;
    const PresetKind& preset = *c.preset;
    // The original is shared by the cases of this process and must stay untouched, so rows work
    // only on copies: a green row moves its file to the trash.
    const QString original = sourceOf(source);
    ASSERT_FALSE(original.isEmpty()) << "could not make " << source.file;
    const QString file = QLatin1String(source.file);
    // The span goes in before the extension, so the copy keeps the ending of its kind: "phone.mp4"
    // becomes "phone", the span's name and then ".mp4". The three copies need different names to
    // lie side by side.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    QStringList files;
    for (const Span span : kSpans) {
        files << copyOf(original, file.left(dot) + QLatin1Char(' ') + QLatin1String(spanName(span)) + file.mid(dot));
        ASSERT_FALSE(files.back().isEmpty());
    }
    // A picture is expected only where the source has one and the preset writes one: the Mp4
    // source through an MP3 preset gives false. The slow-down filters below follow the same value.
    const bool picture = source.picture && preset.picture;
    const std::vector<BatchItemPtr> items =
        run(files, {preset.entry, preset.entry, preset.entry}, [&](int row, BatchItem& item) {
            // Two separate conditions on purpose: a Slowed row is trimmed first and then slowed as
            // well, while a Trimmed row stops after the first step.
            if (kSpans[row] != Span::Whole)
                trimSecondSecond(item);
            if (kSpans[row] == Span::Slowed)
                slowToHalfSpeed(row, item, picture);
        });
    // Fatal, because the loop below uses the item's index to read files and kSpans.
    ASSERT_EQ(items.size(), files.size());

    // Null for most purposes means an ordinary pair; a pair with an exclusion is expected to be
    // refused in all three of its rows.
    const Exclusion* excluded = exclusionFor(source, preset);
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const Span span = kSpans[row];
        const auto texts = rowTexts(int(row));
        SCOPED_TRACE(std::string(spanName(span)) + ": " + rowText(texts).toStdString());
        if (excluded) {
            // Refused at Start with its reason: nothing ran, nothing is red.
            EXPECT_FALSE(item.IsConverted);
            EXPECT_FALSE(item.failure.isSet()) << item.failure.reason().toStdString();
            // The reason is a regular expression and may match anywhere in any explanation shown.
            // With no explanation at all any_of is false, so a refusal without a word fails the
            // test.
            const QRegularExpression reason(QLatin1String(excluded->reason));
            EXPECT_TRUE(std::any_of(fakeDialogs.explanations.begin(), fakeDialogs.explanations.end(),
                                    [&](const QString& e) { return reason.match(e).hasMatch(); }))
                << fakeDialogs.explanations.join(QLatin1Char('\n')).toStdString();
            // A refused row has no output, so the checks of length, channels and frames do not
            // apply.
            continue;
        }
        // A row that ran ends either converted or failed. Neither of the two means that Start
        // refused it, which for a pair without an exclusion is an error, and the explanations are
        // printed to show why.
        const bool started = item.IsConverted || item.failure.isSet();
        ASSERT_TRUE(started) << "not started; Start said: "
                             << fakeDialogs.explanations.join(QLatin1Char('\n')).toStdString();
        Expected expected = expectedOf(item, span, picture, preset.sound, kSourceChannels);
        // Some containers have a trait that allows extra sound length; without a trait the value
        // set by expectedOf stands.
        if (const ContainerTrait* trait = traitOf(preset))
            expected.extraSoundSeconds = trait->extraSoundSeconds;
        expectWholeAndGreen(int(row), item, files[int(row)], expected);
    }
}

// The case's own name is used in place of a running number, so a test reads
// Rows/SourceMatrix.TheVerdictAgreesWithTheDecodedOutput/ followed by source and preset, and a
// filter on it still fits after the lists change.
INSTANTIATE_TEST_SUITE_P(Rows, SourceMatrix, ::testing::ValuesIn(matrixCases()),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- copies

// A codec the windows offer to copy ("PassThru"), in a Matroska source of
// 1 s beside a stream of the other kind.
struct CopiedCodec {
    // Used in the test's name and in the names of the copied files, so it must be unique and free
    // of spaces and punctuation.
    const char* name;
    bool picture;      // the picture is copied, else the sound
    const char* codec; // as ffprobe names it
    int channels;      // the copied sound's
    // ffmpeg arguments for both streams of the source, the copied one and its companion. Empty for
    // Pcm12, whose source makeCopySource builds by another route.
    std::vector<const char*> args;
};

void PrintTo(const CopiedCodec& c, std::ostream* os)
{
    *os << c.name;
}

// Used both to make the source and to work out the expected length and frame counts, so the two
// cannot drift apart.
constexpr double kCopiedSeconds = 1.0;

// The codec field is compared with what the output reads back as, so it must be the codec's name
// and not the encoder's: "h264" for libx264, "prores" for prores_ks. Pcm2 and Pcm12 share a codec
// and differ only in their channels.
const std::vector<CopiedCodec>& copiedCodecs()
{
    static const std::vector<CopiedCodec> codecs{
        {"H264", true, "h264", 2, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"HEVC", true, "hevc", 2, {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"VP9",
         true,
         "vp9",
         2,
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "200k", "-c:a", "libopus"}},
        {"AV1", true, "av1", 2, {"-c:v", "libsvtav1", "-preset", "12", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"MPEG2", true, "mpeg2video", 2, {"-c:v", "mpeg2video", "-c:a", "aac"}},
        {"MPEG4", true, "mpeg4", 2, {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "aac"}},
        {"MJPEG", true, "mjpeg", 2, {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "5", "-c:a", "aac"}},
        {"ProRes", true, "prores", 2, {"-c:v", "prores_ks", "-c:a", "aac"}},
        {"FFV1", true, "ffv1", 2, {"-c:v", "ffv1", "-c:a", "aac"}},
        {"AAC", false, "aac", 2, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"MP3",
         false,
         "mp3",
         2,
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame"}},
        {"AC3", false, "ac3", 2, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "ac3"}},
        {"EAC3", false, "eac3", 2, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "eac3"}},
        {"FLAC", false, "flac", 2, {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "flac"}},
        {"Opus",
         false,
         "opus",
         2,
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libopus"}},
        {"Vorbis",
         false,
         "vorbis",
         2,
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}},
        {"Pcm2",
         false,
         "pcm_s16le",
         2,
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}},
        {"Pcm12", false, "pcm_s16le", 12, {}},
    };
    return codecs;
}

// Writes the Matroska source for one codec. The channel count selects the route: exactly 12 builds
// the tracks separately and joins them to a test picture, anything else is one makeUserClip call
// with the entry's arguments.
bool makeCopySource(const QString& path, const CopiedCodec& codec)
{
    // Twelve tracks without a layout, as a field recorder writes them.
    if (codec.channels == 12) {
        const QString tracks = path + QStringLiteral(".tracks.wav");
        // The tracks must be on disk before ffmpeg opens them, and the && keeps ffmpeg from
        // running when they could not be written. The lavfi format applies only to the input that
        // follows it, so the WAV is still recognised by its content. With no explicit mapping
        // ffmpeg takes the picture from the first input and the sound from the second.
        return makeUnlaidTracks(tracks, 12, kCopiedSeconds)
            && media_detail::ffmpegRun(
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(kUserClipRate).arg(kCopiedSeconds),
                    QStringLiteral("-i"), tracks, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                    QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path});
    }
    QStringList codecArgs;
    for (const char* a : codec.args)
        codecArgs << QLatin1String(a);
    return makeUserClip(path, kCopiedSeconds, codecArgs);
}

class CopiedCodecs : public SourceMatrixFixture, public ::testing::WithParamInterface<CopiedCodec> {};

// Every codec the windows offer to copy, through every preset that offers
// its copy: the copy is whole in the file, of its codec and channels, or
// the row is red and names the stream.
TEST_P(CopiedCodecs, AreWholeInTheFileOrRedNamingTheStream)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const CopiedCodec& codec = GetParam();
    const QString original = sources.filePath(QStringLiteral("original.mkv"));
    ASSERT_TRUE(makeCopySource(original, codec)) << "could not make the " << codec.name << " source";
    // Picture presets serve both cases, since their files can carry sound too. Sound presets are
    // added only when the sound is the stream to copy, as they have no place for a picture.
    std::vector<const PresetKind*> presets;
    for (const PresetKind& p : picturePresets())
        presets.push_back(&p);
    if (!codec.picture)
        for (const PresetKind& p : soundPresets())
            presets.push_back(&p);
    QStringList files;
    std::vector<const char*> entries;
    for (const PresetKind* p : presets) {
        // The number is the count of files before this one is added, giving "H264 copied 0.mkv",
        // "H264 copied 1.mkv" and so on. It equals the row and the index into presets and entries.
        files << copyOf(original, QStringLiteral("%1 copied %2.mkv").arg(QLatin1String(codec.name)).arg(files.size()));
        entries.push_back(p->entry);
    }
    // Filled in by the callback while the rows are being set up and read again in the loop below.
    // A row whose window offers no copy stays false and is then judged as an ordinary encode.
    std::vector<bool> offered(files.size(), false);
    const std::vector<BatchItemPtr> items = run(files, entries, [&](int row, BatchItem&) {
        // The row is selected first because the choice is made in the window, which works on the
        // selected row.
        selectRow(row);
        offered[size_t(row)] = choosePassThru(codec.picture);
    });
    ASSERT_EQ(items.size(), size_t(files.size()));
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const PresetKind& preset = *presets[row];
        SCOPED_TRACE(std::string(preset.entry) + (offered[row] ? " PassThru" : " (no PassThru offered)"));
        if (!item.IsConverted && !item.failure.isSet())
            continue; // refused at Start (an encoder this ffmpeg lacks)
        Expected expected;
        expected.seconds = kCopiedSeconds;
        // When the sound is the copied stream, a picture is expected only if the item still has a
        // video stream to write, not merely because the preset can hold one.
        expected.picture = preset.picture && (codec.picture || item.video());
        expected.sound = preset.sound;
        // For a sound row the count starts from the row's own channel setting, with an empty text
        // where the row has no audio stream. It is replaced further down if the sound really was
        // copied.
        expected.channels = codec.picture
            ? 0
            : channelsOfRow(item.EncodeAudioStreamsObjects.empty() ? QString()
                                                                   : item.EncodeAudioStreamsObjects.front()->channels,
                            codec.channels);
        // The bounds are wide because a preset may change the frame rate: from one frame short up
        // to double the source's count and two more. A rate of 25 would give 24 to 52 frames for
        // the one second.
        expected.minFrames = int(kCopiedSeconds * kUserClipRate) - 1;
        expected.maxFrames = int(kCopiedSeconds * kUserClipRate) * 2 + 2;
        if (const ContainerTrait* trait = traitOf(preset))
            expected.extraSoundSeconds = trait->extraSoundSeconds;
        // The copy asked for in the window, where the container's rules
        // kept it.
        const auto sound = item.EncodeAudioStreamsObjects.empty() ? nullptr : item.EncodeAudioStreamsObjects.front();
        // An offer alone is not enough: the codec is read again after the run and must still be
        // PassThru. The stream pointers are tested first, as an item may lack either stream.
        const bool copies = offered[row]
            && (codec.picture ? item.video() && isPassThru(item.video()->codec) : sound && isPassThru(sound->codec));
        // Collects what is wrong with the copy beyond the general expectations. It goes to
        // expectVerdictBothWays with them, and it stays empty for a row that was encoded.
        QStringList wrong;
        if (copies) {
            const Decoded decoded = decodeToEnd(outputOf(item));
            const DecodedStream* copied = decoded.firstOf(codec.picture ? "video" : "audio");
            if (copied && copied->codec != QLatin1String(codec.codec))
                wrong << QStringLiteral("the copy reads back as ") + copied->codec;
            if (copied && !codec.picture && copied->channels != codec.channels)
                wrong << QStringLiteral("the copy holds %1 of %2 channels").arg(copied->channels).arg(codec.channels);
            // A missing stream counts against the row only if the preset writes that kind at all.
            if (!copied && (codec.picture ? preset.picture : preset.sound))
                wrong << QStringLiteral("no copy");
            // A copy keeps the channels of its source whatever the row's setting says, so a copied
            // Pcm12 is held to 12.
            expected.channels = codec.picture ? expected.channels : codec.channels;
        }
        expectVerdictBothWays(int(row), item, files[int(row)], expected, wrong);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CopiedCodecs, ::testing::ValuesIn(copiedCodecs()),
                         [](const ::testing::TestParamInfo<CopiedCodec>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- damage

struct DamagedKind {
    const char* name;
    const char* file;
    // Writes the damaged file at the given path and returns false if it could not, which fails the
    // test instead of letting it pass on a missing source.
    std::function<bool(const QString& path)> make;
    // The preset entries to run, one row and one copy of the file for each.
    std::vector<const char*> presets;
};

void PrintTo(const DamagedKind& d, std::ostream* os)
{
    *os << d.name;
}

// Length of the damaged sound files only; the damaged Matroska source uses kSourceSeconds.
constexpr double kDamagedSoundSeconds = 6.0;

// The damage downloads, copies and recorders leave, each through presets
// that write a picture and presets that write only sound.
const std::vector<DamagedKind>& damagedKinds()
{
    // Each list of presets starts with a container preset, and the four sound kinds follow it with
    // sound presets. The Matroska source has a picture and so gets four containers, then two sound
    // presets.
    static const std::vector<DamagedKind> kinds{
        {"OggPagesMissing",
         "pages missing.ogg",
         [](const QString& p) { return makeOggVorbisWithPagesMissing(p, kDamagedSoundSeconds, 1); },
         {"MOV Container [.mov]", "MP3 [.mp3]", "FLAC [.flac]", "WAV [.wav]", "OGG [.ogg]", "AAC [.m4a]"}},
        // Sound beyond what its header counts: what the file holds is said,
        // and the source kept.
        {"WavBeyondItsHeader",
         "longer than its header.wav",
         [](const QString& p) { return makeWavBeyondItsHeader(p, kDamagedSoundSeconds, 0.5); },
         {"MOV Container [.mov]", "MP3 [.mp3]", "WAV [.wav]"}},
        {"WavCut",
         "cut recording.wav",
         [](const QString& p) { return makeCutWav(p, kDamagedSoundSeconds, 0.7); },
         {"MOV Container [.mov]", "MP3 [.mp3]", "FLAC [.flac]", "WAV [.wav]", "OGG [.ogg]", "AAC [.m4a]"}},
        {"FlacCutMidFrame",
         "cut song.flac",
         [](const QString& p) { return makeFlacCutMidFrame(p, kDamagedSoundSeconds, 0.6); },
         {"MOV Container [.mov]", "MP3 [.mp3]", "FLAC [.flac]", "WAV [.wav]", "OGG [.ogg]", "AAC [.m4a]"}},
        {"MatroskaClusterDamaged",
         "damaged cluster.mkv",
         [](const QString& p) { return makeMkvWithDamagedCluster(p, kSourceSeconds, 4000); },
         {"MP4 Container [.mp4]", "MATROSKA Container [.mkv]", "WEBM Container [.webm]", "AVI Container [.avi]",
          "MP3 [.mp3]", "OGG [.ogg]"}},
    };
    return kinds;
}

class DamagedSources : public SourceMatrixFixture, public ::testing::WithParamInterface<DamagedKind> {};

// Gives each preset its own copy of the damaged file and runs them as one batch. The rows are left
// as the presets set them: the empty callback adds neither trim nor filter.
TEST_P(DamagedSources, AreRedThroughEveryPresetAndStayWhereTheyAre)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const DamagedKind& kind = GetParam();
    const QString original = sources.filePath(QStringLiteral("original-") + QLatin1String(kind.file));
    ASSERT_TRUE(kind.make(original)) << "could not make " << kind.file;
    const QString file = QLatin1String(kind.file);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    QStringList files;
    for (size_t i = 0; i < kind.presets.size(); ++i) {
        // The index keeps the copies apart: "cut recording.wav" becomes "cut recording 0.wav",
        // "cut recording 1.wav" and so on.
        files << copyOf(original, file.left(dot) + QStringLiteral(" %1").arg(i) + file.mid(dot));
        ASSERT_FALSE(files.back().isEmpty());
    }
    const std::vector<BatchItemPtr> items = run(files, kind.presets, {});
    ASSERT_EQ(items.size(), files.size());
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const QString output = outputOf(item);
        // The decode only feeds the message and decides nothing here. The message is built for
        // every row, passing ones too, so each output is decoded once more for it.
        SCOPED_TRACE(std::string(kind.presets[row]) + ": " + (item.IsConverted ? "green" : "red: ")
                     + item.failure.reason().toStdString() + "\n  decoded: " + decodeToEnd(output).facts().toStdString()
                     + "\n  line: " + item.plan.encodeLine.toStdString());
        // Both halves are needed: a row refused at Start is not converted but has no failure
        // either, and must not count as red. The check is not fatal, so the source is still looked
        // at below.
        EXPECT_TRUE(!item.IsConverted && item.failure.isSet()) << "a damaged source is red";
        if (item.failure.isSet()) {
            // A red row must also keep its file and say what went wrong; a row without a failure
            // has no reason to compare, so only the trash is checked for it.
            expectKeptAndSaid(int(row), item, files[int(row)]);
        } else {
            EXPECT_FALSE(trash.moved().contains(files[int(row)])) << "a damaged source never goes to the trash";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSources, ::testing::ValuesIn(damagedKinds()),
                         [](const ::testing::TestParamInfo<DamagedKind>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- speed-up

// A trim sped up twice (Set PTS 0.5*PTS, typed into its list, beside
// Audio Tempo 2.0): the output is the trim's span at the new speed, half a
// second, not the source from the trim's start to its end.
TEST_F(SourceMatrixFixture, ATrimSpedUpIsItsSpanAtTheNewSpeed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    // Entries 0 and 2 are Mp4 and Matroska. Each goes through both presets below, which makes four
    // rows.
    const SourceKind* kinds[] = {&sourceKinds()[0], &sourceKinds()[2]};
    const std::vector<const char*> presets{"MP4 Container [.mp4]", "MATROSKA Container [.mkv]"};
    QStringList files;
    std::vector<const char*> rowPresets;
    for (const SourceKind* kind : kinds) {
        const QString original = sourceOf(*kind);
        ASSERT_FALSE(original.isEmpty());
        const QString file = QLatin1String(kind->file);
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        for (const char* preset : presets) {
            // Numbered across both sources, so the last two copies are "screen recording fast
            // 2.mkv" and "screen recording fast 3.mkv". rowPresets grows in step and stays
            // parallel to files.
            files << copyOf(original, file.left(dot) + QStringLiteral(" fast %1").arg(files.size()) + file.mid(dot));
            rowPresets.push_back(preset);
        }
    }
    const std::vector<BatchItemPtr> items = run(files, rowPresets, [&](int row, BatchItem& item) {
        trimSecondSecond(item);
        selectRow(row);
        // A failed assertion in here leaves only this callback: the batch still runs and the
        // checks below are still made, so further failures can follow from this one.
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Set PTS")));
        // The new entry is the last in the item's list, so its value must be set before the next
        // filter is added. Halving the timestamps moves a frame from 0.8 s to 0.4 s.
        item.EncodeFilterObjects.back()->SetPTSValue = QStringLiteral("0.5*PTS");
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Audio Tempo")));
        // Given in percent: 200 is the tempo 2.0. It has to match the factor of Set PTS, or sound
        // and picture would end at different times.
        item.EncodeFilterObjects.back()->Atempo = 200;
    });
    ASSERT_EQ(items.size(), files.size());
    for (size_t row = 0; row < items.size(); ++row) {
        SCOPED_TRACE(rowPresets[row]);
        // Asked for as a plain trim, because expectedOf is not told of the two filters. The length
        // is therefore overwritten next: one second of source at double speed lasts 0.5 s.
        Expected expected = expectedOf(*items[row], Span::Trimmed, true, true, kSourceChannels);
        expected.seconds = 0.5;
        // Half the span's frames at least, where a constant rate drops the
        // rest.
        expected.minFrames = 12;
        expectWholeAndGreen(int(row), *items[row], files[int(row)], expected);
    }
}

} // namespace
} // namespace kestrova::test
