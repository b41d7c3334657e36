// The shapes sources come in, beside their codecs: a sound that starts a
// second after its picture (in MP4 and in Matroska, which states only
// where a track ends), a sound shorter than its picture, one picture with
// a second of sound, a sound longer than its picture, a store's M4V whose
// chapter track runs to a minute past its picture and sound, a sound whose
// times Set Audio PTS doubles, and a transport stream with ten seconds
// between its key frames, whole and trimmed between two of them. Each goes
// through the preset of every container, as a user runs it (the fixture's
// Add Files, preset, Start All, trash on). The test decodes each output,
// every stream, and hears where the tone of its sound starts and ends
// against the first picture: every stream there, of its channels, as long
// as its source stream's part and in its place beside the others (MXF and
// DV, which write sound only beside the picture, end a longer sound with
// it where the row says so before Start). The row's verdict must agree
// both ways, and a red row names the stream and the cause, never the
// source, which is whole.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "batch/text_compare.h"
#include "records/subtitle_record.h"
#include "support/joined_and_disc_sources.h"

namespace kestrova::test {
namespace {

// ---------------------------------------------------------------- shapes

// Where a source's picture and its tone lie on its time line, in seconds.
struct SourceShape {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    double pictureSeconds; // from 0
    double toneFrom;
    double toneTo;
    double rate = kUserClipRate;
    // The trim the row asks for, as the trim window stores it ("00:00:03"),
    // and its span in seconds; none: the whole source.
    const char* trimStart = nullptr;
    const char* trimStop = nullptr;
    double trimFrom = 0;
    double trimTo = 1e9;
    // Set Audio PTS 2.0*PTS on the row: the sound's times are doubled, its
    // samples kept, so it is held by its samples alone.
    bool doubledSoundTimes = false;
    // The source's pictures where their rate varies (its times step back):
    // every one kept where the row keeps the pictures' times; 0 where the
    // span at `rate` counts them.
    int pictures = 0;
    // A source without sound, through the presets that write a picture.
    bool silent = false;
    // The row burns the source's first subtitle into the picture (through
    // the presets that write one).
    bool burnsSubtitle = false;
    // The row slows the source to half speed (Set PTS 2.0*PTS, Audio
    // Tempo 0.5): every span and place on its time line twice as long.
    double slowedBy = 1;
    // Where the picture starts (it ends at pictureSeconds).
    double pictureFrom = 0;
};

void PrintTo(const SourceShape& s, std::ostream* os)
{
    *os << s.name;
}

// A clip of a picture of `pictureSeconds` (160x120 at `rate`, a key frame
// every `keyEvery` pictures) beside a stereo 48 kHz tone from `toneFrom`
// to `toneTo`, coded with `codecs` in the container of the name's
// extension.
bool shapedClip(const QString& path, double pictureSeconds, double toneFrom, double toneTo, int rate, int keyEvery,
                const QStringList& codecs)
{
    QStringList a{
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(rate).arg(pictureSeconds),
        QStringLiteral("-itsoffset"),
        QString::number(toneFrom),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(kUserClipSampleRate).arg(toneTo - toneFrom),
        QStringLiteral("-ac"),
        QStringLiteral("2"),
        QStringLiteral("-g"),
        QString::number(keyEvery)};
    a << codecs << path;
    return media_detail::ffmpegRun(a);
}

QStringList h264Aac()
{
    return args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

// A store's M4V: 9 s of picture at 24 fps beside the same tone as AAC and
// as AC-3, and chapters to 60 s, which the MP4 muxer writes as a text
// track of their own: the file states 60 s.
bool makeStoreM4v(const QString& path)
{
    const QString chapters = path + QStringLiteral(".chapters.txt");
    QFile text(chapters);
    if (!text.open(QIODevice::WriteOnly))
        return false;
    text.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=30000\ntitle=One\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=30000\nEND=60000\ntitle=Two\n");
    text.close();
    QStringList a{QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=24:duration=9"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=9"),
                  QStringLiteral("-i"), chapters};
    a << args({"-map",     "0:v",     "-map",   "1:a", "-map",   "1:a",     "-map_chapters", "2",
               "-ac",      "2",       "-g",     "24",  "-c:v",   "libx264", "-preset",       "ultrafast",
               "-pix_fmt", "yuv420p", "-c:a:0", "aac", "-c:a:1", "ac3"})
      << path;
    return media_detail::ffmpegRun(a);
}

// A transport stream of 12 s whose key frames are 10 s apart (libx264's
// default interval at 25 fps), as broadcasts and cameras record them.
bool makeLongGopTs(const QString& path)
{
    return shapedClip(path, 12, 0, 12, kUserClipRate, 250,
                      args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "mp2"}));
}

// A transport stream of 72 s with key frames 10 s apart, trimmed past its
// first minute between two of them: the span lies further from its key
// frame's place than the read ahead of a trim reaches on a guess.
bool makeLongTs(const QString& path)
{
    return shapedClip(path, 72, 0, 72, kUserClipRate, 250,
                      args({"-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p", "-c:a", "mp2"}));
}

// A transport stream of 72 s with a key frame at its start only, as a
// screen recorder writes one.
bool makeOneKeyTs(const QString& path)
{
    return shapedClip(path, 72, 0, 72, kUserClipRate, 100000,
                      args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "mp2"}));
}

// A camera's MP4 whose picture starts 0.72 s after its sound (0 to 4 s),
// as the file states it: the picture's first time is 0.72 s.
bool makeLatePictureMp4(const QString& path)
{
    QStringList a{QStringLiteral("-itsoffset"),
                  QStringLiteral("0.72"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=160x120:rate=%1:duration=3.28").arg(kUserClipRate),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=%1:duration=4").arg(kUserClipSampleRate),
                  QStringLiteral("-ac"),
                  QStringLiteral("2"),
                  QStringLiteral("-g"),
                  QString::number(kUserClipRate),
                  QStringLiteral("-fps_mode:v"),
                  QStringLiteral("passthrough")};
    a << h264Aac() << path;
    return media_detail::ffmpegRun(a);
}

// A podcast's M4A: 30 s of sound beside three chapter pictures, one every
// 10 s, as a picture track of its own.
bool makeChapterPicturesM4a(const QString& path)
{
    QStringList a{
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=%1:duration=30").arg(kUserClipSampleRate),
        QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("testsrc=size=160x120:rate=0.1:duration=30")};
    a << args(
        {"-map", "0:a", "-map", "1:v", "-ac", "2", "-c:a", "aac", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-f", "mp4"})
      << path;
    return media_detail::ffmpegRun(a);
}

const std::vector<SourceShape>& sourceShapes()
{
    static const std::vector<SourceShape> shapes{
        {"LateSoundMp4", "late sound.mp4",
         [](const QString& p) { return shapedClip(p, 4, 0.98, 4, kUserClipRate, kUserClipRate, h264Aac()); }, 4, 0.98,
         4},
        {"LateSoundMkv", "late sound.mkv",
         [](const QString& p) { return shapedClip(p, 4, 0.98, 4, kUserClipRate, kUserClipRate, h264Aac()); }, 4, 0.98,
         4},
        {"SoundShorterThanPicture", "short sound.mp4",
         [](const QString& p) { return shapedClip(p, 3, 0, 2, kUserClipRate, kUserClipRate, h264Aac()); }, 3, 0, 2},
        {"OnePictureBesideASecond", "one picture.mp4",
         [](const QString& p) { return shapedClip(p, 0.04, 0, 1, kUserClipRate, kUserClipRate, h264Aac()); }, 0.04, 0,
         1},
        {"SoundLongerThanPicture", "long sound.mp4",
         [](const QString& p) { return shapedClip(p, 2, 0, 3, kUserClipRate, kUserClipRate, h264Aac()); }, 2, 0, 3},
        {"ChapterTrackPastBoth", "store film.m4v", makeStoreM4v, 9, 0, 9, 24},
        {"SoundTimesDoubled", "doubled.mp4",
         [](const QString& p) { return shapedClip(p, 2, 0, 2, kUserClipRate, kUserClipRate, h264Aac()); }, 2, 0, 2,
         kUserClipRate, nullptr, nullptr, 0, 1e9, true},
        {"TsKeysTenSecondsApart", "broadcast.ts", makeLongGopTs, 12, 0, 12},
        {"TsKeysTenSecondsApartTrimmed", "broadcast trimmed.ts", makeLongGopTs, 12, 0, 12, kUserClipRate, "00:00:03",
         "00:00:05", 3, 5},
        {"LateSoundAtHalfSpeed", "late sound slowed.mp4",
         [](const QString& p) { return shapedClip(p, 4, 0.98, 4, kUserClipRate, kUserClipRate, h264Aac()); }, 4, 0.98,
         4, kUserClipRate, nullptr, nullptr, 0, 1e9, false, 0, false, false, 2},
        // A security camera's two recordings joined, the second's clock a
        // second behind the first's end: 320 pictures in 29 s.
        {"CameraClockStepsBack", "camera.mp4", makeSteppingClockMp4, kSteppingClockSeconds, 0, 0, 30, nullptr, nullptr,
         0, 1e9, false, kSteppingClockPictures, true},
        // A Blu-ray film's PGS subtitle burnt in: its stream's last event
        // lies 2^32 ms past its clear event, and the burn ends with the
        // film's 150 pictures.
        {"PgsSubtitleBurntIn", "film.mkv", [](const QString& p) { return makePgsSubtitledMkv(p, 6); }, 6, 0, 6,
         kUserClipRate, nullptr, nullptr, 0, 1e9, false, 0, false, true},
        {"TsTrimmedPastAMinuteBetweenKeys", "broadcast late.ts", makeLongTs, 72, 0, 72, kUserClipRate, "00:01:05",
         "00:01:07", 65, 67},
        {"PictureLateBesideItsSound", "late picture.mp4", makeLatePictureMp4, 4, 0, 4, kUserClipRate, nullptr, nullptr,
         0, 1e9, false, 0, false, false, 1, 0.72},
        {"PictureLateBesideItsSoundTrimmed", "late picture trimmed.mp4", makeLatePictureMp4, 4, 0, 4, kUserClipRate,
         "00:00:00", "00:00:02", 0, 2, false, 0, false, false, 1, 0.72},
        {"PodcastWithThreeChapterPictures", "podcast.m4a", makeChapterPicturesM4a, 30, 0, 30, 0.1},
        {"TsWithOneKeyFrameTrimmed", "screen.ts", makeOneKeyTs, 72, 0, 72, kUserClipRate, "00:01:05", "00:01:07", 65,
         67},
    };
    return shapes;
}

// ---------------------------------------------------------------- hearing

// Where a file's first sound is heard: its tone's first and last moment on
// the file's time line (its silences, as silencedetect hears them, left
// out at both ends).
struct Heard {
    double from = NAN;
    double to = NAN;
    double seconds() const { return std::isnan(from) ? 0 : to - from; }
};

Heard hearTone(const QString& path, const DecodedStream& sound)
{
    Heard heard;
    if (std::isnan(sound.first))
        return heard;
    heard.from = sound.first;
    heard.to = sound.end;
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(findTool(QStringLiteral("ffmpeg")),
              {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-copyts"),
               QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"),
               QStringLiteral("silencedetect=n=-45dB:d=0.08"), QStringLiteral("-f"), QStringLiteral("null"),
               QStringLiteral("-")});
    if (!waitForStart(run) || !waitForEnd(run, 120000))
        return heard;
    const QString said = QString::fromUtf8(run.readAllStandardError());
    static const QRegularExpression silence(QStringLiteral("silence_(start|end): (-?[0-9.]+)"));
    // Each silence from its start to its end; an open one runs to the end.
    std::vector<std::pair<double, double>> silences;
    for (auto it = silence.globalMatch(said); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double at = m.captured(2).toDouble();
        if (m.captured(1) == QLatin1String("start"))
            silences.emplace_back(at, sound.end);
        else if (!silences.empty())
            silences.back().second = at;
    }
    constexpr double kNear = 0.03;
    if (!silences.empty() && silences.front().first <= heard.from + kNear)
        heard.from = silences.front().second;
    if (!silences.empty() && silences.back().second >= heard.to - kNear && silences.back().first > heard.from)
        heard.to = silences.back().first;
    return heard;
}

// ---------------------------------------------------------------- the rows

class SourceShapes : public SourceMatrixFixture, public ::testing::WithParamInterface<SourceShape> {
protected:
    // What is wrong with `item`'s output against what the row asks of the
    // shape: none when every stream is there and whole, in its place.
    QStringList shapeShortfalls(const SourceShape& shape, const PresetKind& preset, const BatchItem& item,
                                const QString& output, const Decoded& decoded, QString* heardText,
                                bool* soundStopsAtPicture)
    {
        if (!decoded.opened)
            return {QStringLiteral("the output does not open")};
        QStringList wrong;
        if (!decoded.errors.isEmpty())
            wrong << QStringLiteral("decode errors");
        const double from = shape.trimFrom;
        const double to = std::min(shape.trimTo, std::max(shape.pictureSeconds, shape.toneTo));
        const double slow = shape.slowedBy;
        double pictureFrom = std::max(from, shape.pictureFrom);
        const double sourcePictureSpan = std::min(to, shape.pictureSeconds) - pictureFrom;
        double pictureSpan = sourcePictureSpan * slow;
        const DecodedStream* picture = decoded.firstOf("video");
        // A picture that starts after the sound may be kept by its first
        // picture shown from the sound's start (repeated at a constant
        // rate, or shown longer): the source's pictures, and the time
        // before them.
        const int sourceFrames = int(std::lround(sourcePictureSpan * shape.rate));
        const double after = pictureFrom - std::max(from, shape.toneFrom);
        if (after > 0 && picture
            && std::abs(picture->pictureSeconds() - (pictureSpan + after * slow)) <= 0.1 + 1.0 / shape.rate) {
            pictureFrom -= after;
            pictureSpan += after * slow;
        }
        if (preset.picture) {
            if (!picture)
                wrong << QStringLiteral("no picture");
            else {
                // Every source frame, none dropped; a constant rate above
                // the source's repeats some.
                const double rate = item.video() ? rateOfRow(item.video()->fps) : double(shape.rate);
                const bool ownRate = item.video() && !item.video()->fps.startsWith(QLatin1String("Original"));
                // A rate of the row's own below the source's keeps fewer.
                const int frames = shape.pictures > 0 && !ownRate
                    ? shape.pictures
                    : (ownRate ? int(std::lround(sourcePictureSpan * std::min(rate, double(shape.rate))))
                               : sourceFrames);
                const int most = int(std::ceil(pictureSpan * std::max(rate, double(shape.rate)))) + 2;
                // Within a frame (a last picture whose file gives it no
                // time of its own ends where it starts), and never more
                // than half a second past the span however slow the rate:
                // three chapter pictures at 0.1 fps hold 30 s, not 40.
                const double over = picture->pictureSeconds() - pictureSpan;
                if (over < -(0.1 + 1.0 / shape.rate) || over > 0.1 + std::min(1.0 / shape.rate, 0.5))
                    wrong << QStringLiteral("picture %1 s of %2 s")
                                 .arg(picture->pictureSeconds(), 0, 'f', 3)
                                 .arg(pictureSpan);
                if (picture->frames < frames - 1 || picture->frames > most)
                    wrong << QStringLiteral("%1 frames of %2").arg(picture->frames).arg(frames);
            }
        } else if (picture) {
            wrong << QStringLiteral("a picture where none was asked for");
        }
        const DecodedStream* sound = decoded.firstOf("audio");
        const bool soundAsked = preset.sound && !shape.silent;
        if (!soundAsked || !sound) {
            if (soundAsked != bool(sound))
                wrong << (sound ? QStringLiteral("sound where none was asked for") : QStringLiteral("no sound"));
            return wrong;
        }
        const int channels = channelsOfRow(
            item.EncodeAudioStreamsObjects.empty() ? QString() : item.EncodeAudioStreamsObjects.front()->channels,
            kSourceChannels);
        if (channels > 0 && sound->channels != channels)
            wrong << QStringLiteral("%1 channels of %2").arg(sound->channels).arg(channels);
        const double toneFrom = std::max(from, shape.toneFrom);
        double toneSpan = (std::min(to, shape.toneTo) - toneFrom) * slow;
        // MXF and DV write sound only beside the picture: a longer sound
        // ends with it where the row tells so before Start.
        if (item.plan.mendNotes.join(QLatin1Char('\n')).contains(QLatin1String("writes sound only beside the picture")))
            toneSpan = std::max(0.0, std::min({to, shape.toneTo, shape.pictureSeconds}) - toneFrom) * slow;
        if (shape.doubledSoundTimes) {
            // Its samples are the sound, every one of them; a line that
            // lays the sound on the clock fills the gaps its times now
            // leave with silence.
            if (sound->soundSeconds() < toneSpan - 0.1 || sound->soundSeconds() > 2 * toneSpan + 0.1)
                wrong << QStringLiteral("sound %1 s of %2 s").arg(sound->soundSeconds(), 0, 'f', 3).arg(toneSpan);
            return wrong;
        }
        const Heard heard = hearTone(output, *sound);
        *heardText = QStringLiteral("tone from %1 s to %2 s").arg(heard.from, 0, 'f', 3).arg(heard.to, 0, 'f', 3);
        if (std::abs(heard.seconds() - toneSpan) > 0.1)
            wrong << QStringLiteral("tone %1 s of %2 s").arg(heard.seconds(), 0, 'f', 3).arg(toneSpan);
        if (picture && !std::isnan(picture->first)) {
            // The tone starts where it starts beside the source's picture,
            // within a frame and an encoder's priming.
            const double place = heard.from - picture->first;
            const double asked = (toneFrom - pictureFrom) * slow;
            if (std::abs(place - asked) > 0.1)
                wrong
                    << QStringLiteral("tone %1 s after the picture's start, not %2 s").arg(place, 0, 'f', 3).arg(asked);
            *soundStopsAtPicture = heard.seconds() < toneSpan - 0.1 && std::abs(heard.to - picture->end) < 0.1;
        }
        return wrong;
    }
};

TEST_P(SourceShapes, AreWholeAndInPlaceThroughEveryPresetOrRedNamingTheStream)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const SourceShape& shape = GetParam();
    const QString original = sources.filePath(QStringLiteral("original-") + QLatin1String(shape.file));
    ASSERT_TRUE(shape.make(original)) << "could not make " << shape.file;
    std::vector<const PresetKind*> presets;
    for (const PresetKind& p : picturePresets())
        presets.push_back(&p);
    if (!shape.silent && !shape.burnsSubtitle) {
        for (const PresetKind& p : soundPresets())
            presets.push_back(&p);
    }
    const QStringList files = rowCopiesOf(original, QLatin1String(shape.file), presets.size());
    ASSERT_EQ(size_t(files.size()), presets.size());
    std::vector<const char*> entries;
    for (const PresetKind* p : presets)
        entries.push_back(p->entry);
    const std::vector<BatchItemPtr> items = run(files, entries, [&](int row, BatchItem& item) {
        if (shape.trimStart) {
            item.EncodeTrimming = true;
            item.EncodeTrimmingStart = QLatin1String(shape.trimStart);
            item.EncodeTrimmingStop = QLatin1String(shape.trimStop);
            item.EncodeTrimmingLength =
                QStringLiteral("00:00:%1").arg(int(shape.trimTo - shape.trimFrom), 2, 10, QLatin1Char('0'));
            item.EncodeTrimmingStartFrame = QStringLiteral("00");
            item.EncodeTrimmingStopFrame = QStringLiteral("00");
        }
        if (shape.burnsSubtitle) {
            auto hard = std::make_shared<SubtitleObject>();
            hard->Type = QStringLiteral("Hard");
            hard->StreamHardBurnStreamID = 0;
            item.EncodeSubtitleObjects.push_back(hard);
        }
        if (shape.slowedBy == 2)
            slowToHalfSpeed(row, item, presets[size_t(row)]->picture);
        if (shape.doubledSoundTimes) {
            selectRow(row);
            ASSERT_TRUE(addFilterEntry(QStringLiteral("Set Audio PTS")));
            item.EncodeFilterObjects.back()->aSetPTSValue = QStringLiteral("2.0*PTS  [Slow down x2]");
        }
    });
    ASSERT_EQ(items.size(), size_t(files.size()));
    const SourceKind asSource{shape.name, shape.file, true, {}};
    for (size_t row = 0; row < items.size(); ++row) {
        const BatchItem& item = *items[row];
        const PresetKind& preset = *presets[row];
        SCOPED_TRACE(preset.entry);
        if (const Exclusion* excluded = exclusionFor(asSource, preset)) {
            EXPECT_FALSE(item.IsConverted || item.failure.isSet()) << "refused at Start: " << excluded->reason;
            continue;
        }
        ASSERT_TRUE(item.IsConverted || item.failure.isSet())
            << "not started; Start said: " << fakeDialogs.explanations.join(QLatin1Char('\n')).toStdString();
        const bool green = item.IsConverted && !item.failure.isSet();
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        QString heard;
        bool stopsAtPicture = false;
        const QStringList wrong = shapeShortfalls(shape, preset, item, output, decoded, &heard, &stopsAtPicture);
        const bool whole = wrong.isEmpty();
        const QString said = green ? QStringLiteral("green") : QStringLiteral("red: ") + item.failure.reason();
        const std::string facts =
            QStringLiteral("%1: %2 -> %3 (%4)\n  decoded: %5; %6\n  wrong: %7\n  line: %8")
                .arg(QLatin1String(green == whole ? "agrees"
                                       : green    ? "FALSE PASS"
                                                  : "FALSE FAILURE"),
                     QFileInfo(files[int(row)]).fileName(), QFileInfo(output).fileName(), said, decoded.facts(), heard,
                     wrong.join(QStringLiteral(", ")), item.plan.encodeLine)
                .toStdString();
        if (qEnvironmentVariableIsSet("KESTROVA_MATRIX_FACTS"))
            std::cout << facts << std::endl;
        EXPECT_EQ(green, whole) << facts;
        if (green) {
            EXPECT_TRUE(trash.moved().contains(files[int(row)])) << "a whole output sends its source to the trash";
            continue;
        }
        expectKeptAndSaid(int(row), item, files[int(row)]);
        static const QRegularExpression named(QStringLiteral("^The (second |third )?(picture|sound) written as "));
        EXPECT_TRUE(named.match(item.failure.reason()).hasMatch()) << "a red row names its stream: " << facts;
        EXPECT_FALSE(item.failure.reason().contains(QLatin1String("the source seems damaged"))) << facts;
        if (stopsAtPicture) {
            EXPECT_TRUE(item.failure.reason().contains(QLatin1String("stops the sound at the picture's end")))
                << "a sound cut at the picture's end is told as the container's: " << facts;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SourceShapes, ::testing::ValuesIn(sourceShapes()),
                         [](const ::testing::TestParamInfo<SourceShape>& info) {
                             return std::string(info.param.name);
                         });

// A healthy AAC song copied into WAV: the WAV muxer writes packets no
// decoder reads back whole, so Start refuses the copy with the reason, and
// the song is never blamed.
TEST_F(SourceMatrixFixture, AnAacSongCopiedIntoWavIsRefusedAtStartWithTheReason)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString song = sources.filePath(QStringLiteral("song.m4a"));
    ASSERT_TRUE(makeUserSound(song, kSourceSeconds, args({"-c:a", "aac"})));
    bool offered = false;
    const std::vector<BatchItemPtr> items = run({song}, {"WAV [.wav]"}, [&](int row, BatchItem&) {
        selectRow(row);
        offered = choosePassThru(false);
    });
    ASSERT_EQ(items.size(), size_t(1));
    const BatchItem& item = *items.front();
    if (!offered || !isPassThru(item.EncodeAudioStreamsObjects.front()->codec)) {
        // Not offered at all: the row encodes, and its output is whole.
        EXPECT_TRUE(item.IsConverted) << item.failure.reason().toStdString();
        return;
    }
    EXPECT_FALSE(item.IsConverted || item.failure.isSet()) << "the copy ran: " << item.failure.reason().toStdString();
    const QString said = fakeDialogs.explanations.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QLatin1String("WAV does not carry a copy of the source's aac sound"))
                || said.contains(QLatin1String("The WAV container does not take a copy of the source's aac sound")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("damaged"))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_FALSE(trash.moved().contains(song));
}

} // namespace
} // namespace kestrova::test
