// A broadcast recording whose sound changes its channel layout midway (a
// satellite channel's AC-3 from 2.0 to 5.1 where the programme starts, an
// MP2 from mono to stereo), made as a user's: two transport stream
// recordings of 2 s joined byte by byte, the second's clock going on from
// the first's end, and the same remuxed into Matroska and MP4. ffmpeg
// builds the sound's filters anew at the change. Each goes through the
// presets of the containers that play their sound from the picture's
// start (AVI, RealMedia, MXF, GXF, DV), whose lines lay the sound on the
// clock with its lead-in as silence, as a user runs them (Add Files, the
// preset, Start All, trash on), whole, trimmed across the change, with a
// volume filter or another that keeps each sample at its time, with one
// that moves the sound in time or holds samples back (a tempo, a delay, a
// reversal, new timestamps, a loudness or dynamic normalisation), or with an
// audio sync of the row's own. Every row is green, its source in the trash, and
// its output holds the span's picture beside as much sound (as the filter
// makes it): the tone from where it starts beside the picture (0.5 s in for
// the recording whose sound starts late or is delayed) to the end, with no
// silence between.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "support/cut_and_multitrack_media.h"

namespace kestrova::test {
namespace {

constexpr double kPartSeconds = 2.0;
constexpr double kWholeSeconds = 2 * kPartSeconds;

// One 2 s recording: 160x120 MPEG-2 at 25 fps beside a tone of
// `frequency` in `layout` from `soundFrom` to the end, coded as `codec`,
// its clock starting `clockFrom` seconds on.
bool recordPart(const QString& path, const char* codec, const char* layout, int frequency, double soundFrom,
                double clockFrom)
{
    QStringList a{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(kUserClipRate).arg(kPartSeconds)};
    if (soundFrom > 0)
        a << QStringLiteral("-itsoffset") << QString::number(soundFrom);
    a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
      << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2,aformat=channel_layouts=%3")
             .arg(frequency)
             .arg(kPartSeconds - soundFrom)
             .arg(QLatin1String(layout))
      << args({"-c:v", "mpeg2video", "-c:a"}) << QLatin1String(codec) << QStringLiteral("-output_ts_offset")
      << QString::number(clockFrom) << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    return media_detail::ffmpegRun(a);
}

// The two recordings joined: `first` then `second` layout, its sound from
// `soundFrom`; remuxed into the container of the name's extension where
// that is not a transport stream.
bool makeLayoutChange(const QString& path, const char* codec, const char* first, const char* second,
                      double soundFrom = 0)
{
    const QString one = path + QStringLiteral(".1.ts");
    const QString two = path + QStringLiteral(".2.ts");
    if (!recordPart(one, codec, first, 440, soundFrom, 0) || !recordPart(two, codec, second, 660, 0, kPartSeconds))
        return false;
    const bool ts = path.endsWith(QLatin1String(".ts"));
    const QString joinedPath = ts ? path : path + QStringLiteral(".joined.ts");
    QFile a(one);
    QFile b(two);
    QFile joined(joinedPath);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || !joined.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = a.readAll() + b.readAll();
    if (joined.write(bytes) != bytes.size())
        return false;
    joined.close();
    if (ts)
        return true;
    return media_detail::ffmpegRun({QStringLiteral("-i"), joinedPath, QStringLiteral("-c"), QStringLiteral("copy"),
                                    QStringLiteral("-map"), QStringLiteral("0"), path});
}

struct LayoutRow {
    const char* name;
    const char* file;
    const char* preset;
    std::function<bool(const QString& path)> make;
    double soundFrom = 0; // where the tone starts beside the picture
    // The row's own settings: a trim of the span from 1 s to 3 s, across
    // the change (as the trim window stores it), and a volume filter.
    bool trimmed = false;
    bool louder = false;
    // The row's audio sync ("Only on first timestamp" 2, "Match every
    // timestamp" 3), which writes a -async of its own.
    qint64 syncType = 0;
    // An audio filter, added as the filter menu adds it, and what its
    // editor then sets.
    const char* filter = nullptr;
    std::function<void(FilterObject&)> set = nullptr;
    // The picture and the sound slowed to half speed (Set PTS and Audio
    // Tempo), and the delay the filter gives the sound (its tone starts
    // and ends that much later).
    bool halfSpeed = false;
    double delay = 0;

    double spanSeconds() const { return (trimmed ? 2.0 : kWholeSeconds) * (halfSpeed ? 2 : 1); }
    double soundSeconds() const { return spanSeconds() + delay; }
};

const std::vector<LayoutRow>& layoutRows()
{
    const auto ac3 = [](const QString& p) { return makeLayoutChange(p, "ac3", "stereo", "5.1"); };
    const auto aac = [](const QString& p) { return makeLayoutChange(p, "aac", "stereo", "5.1"); };
    const auto mp2 = [](const QString& p) { return makeLayoutChange(p, "mp2", "mono", "stereo"); };
    static const std::vector<LayoutRow> rows{
        {"Ac3InTsIntoAvi", "satellite ac3.ts", "AVI Container [.avi]", ac3},
        {"Eac3InTsIntoAvi", "satellite eac3.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "eac3", "stereo", "5.1"); }},
        {"AacInTsIntoAvi", "satellite aac.ts", "AVI Container [.avi]", aac},
        {"Mp2MonoToStereoInTsIntoAvi", "terrestrial mp2.ts", "AVI Container [.avi]", mp2},
        {"Ac3InMatroskaIntoAvi", "recording ac3.mkv", "AVI Container [.avi]", ac3},
        {"Eac3InMp4IntoAvi", "recording eac3.mp4", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "eac3", "stereo", "5.1"); }},
        // The lead-in is still filled: the tone starts half a second after
        // the picture, there as in the source.
        {"Ac3StartingLateInTsIntoAvi", "satellite late ac3.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "ac3", "stereo", "5.1", 0.5); }, 0.5},
        // A trim across the change decodes the span from ahead of it.
        {"Ac3InTsTrimmedAcrossTheChangeIntoAvi", "satellite trimmed ac3.ts", "AVI Container [.avi]", ac3, 0, true},
        // A volume keeps each sample at its time: the late tone is still
        // laid where it starts.
        {"Ac3StartingLateLouderInTsIntoAvi", "satellite late louder ac3.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "ac3", "stereo", "5.1", 0.5); }, 0.5, false, true},
        {"Ac3InTsSyncedOnFirstTimestampIntoAvi", "satellite first timestamp ac3.ts", "AVI Container [.avi]", ac3, 0,
         false, false, 2},
        {"Ac3StartingLateSyncedOnEveryTimestampIntoAvi", "satellite late every timestamp ac3.ts",
         "AVI Container [.avi]", [](const QString& p) { return makeLayoutChange(p, "ac3", "stereo", "5.1", 0.5); }, 0.5,
         false, false, 3},
        // A filter of the samples as they come goes on after the lead-in
        // too, whatever graph ffmpeg builds anew at the change.
        {"Ac3InTsResampledIntoAvi", "satellite resampled ac3.ts", "AVI Container [.avi]", ac3, 0, false, false, 0,
         "Resample"},
        {"Ac3StartingLateExcitedInTsIntoAvi", "satellite late excited ac3.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "ac3", "stereo", "5.1", 0.5); }, 0.5, false, false, 0,
         "Exciter"},
        {"Ac3InTsLevelledIntoMxf", "satellite levelled ac3.ts", "MXF Container [.mxf]", ac3, 0, false, false, 0,
         "EBU R128"},
        {"Ac3InTsIntoRealMedia", "satellite ac3 rm.ts", "RealMedia Container [.rm]", ac3},
        {"Ac3InTsIntoMxf", "satellite ac3 mxf.ts", "MXF Container [.mxf]", ac3},
        {"Ac3InTsIntoGxf", "satellite ac3 gxf.ts", "GXF Container [.gxf]", ac3},
        {"Ac3InTsIntoDv", "satellite ac3 dv.ts", "DV PAL [.dv]", ac3},
        // ffmpeg starts a filter that moves the sound in time or holds
        // samples back over again where it builds the graph anew: the
        // sound keeps its length and its tone across the change all the
        // same.
        {"Ac3InTsAtHalfSpeedIntoAvi", "satellite half speed ac3.ts", "AVI Container [.avi]", ac3, 0, false, false, 0,
         nullptr, nullptr, true},
        // An AAC or MP2 decoder gives whatever layout the stream codes: the
        // graph is built anew at the change all the same.
        {"AacInTsAtHalfSpeedIntoAvi", "satellite half speed aac.ts", "AVI Container [.avi]", aac, 0, false, false, 0,
         nullptr, nullptr, true},
        {"Mp2MonoToStereoInTsAtHalfSpeedIntoAvi", "terrestrial half speed mp2.ts", "AVI Container [.avi]", mp2, 0,
         false, false, 0, nullptr, nullptr, true},
        // The lead-in is drawn out with the sound: the tone starts a second
        // after the picture at half speed.
        {"AacStartingLateInTsAtHalfSpeedIntoAvi", "satellite late half speed aac.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "aac", "stereo", "5.1", 0.5); }, 1.0, false, false, 0,
         nullptr, nullptr, true},
        {"Mp2MonoToStereoInTsTrimmedAcrossTheChangeAtHalfSpeedIntoAvi", "terrestrial trimmed half speed mp2.ts",
         "AVI Container [.avi]", mp2, 0, true, false, 0, nullptr, nullptr, true},
        {"Ac3InTsDelayedIntoAvi", "satellite delayed ac3.ts", "AVI Container [.avi]", ac3, 0.5, false, false, 0,
         "Audio Delay",
         [](FilterObject& f) {
             f.ADelayCh1 = QStringLiteral("500");
             f.ADelayAll = true;
         },
         false, 0.5},
        {"Ac3InTsReversedIntoAvi", "satellite reversed ac3.ts", "AVI Container [.avi]", ac3, 0, false, false, 0,
         "Audio Reverse"},
        {"Ac3InTsRestampedFromZeroIntoAvi", "satellite restamped ac3.ts", "AVI Container [.avi]", ac3, 0, false, false,
         0, "Set Audio PTS", [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("PTS-STARTPTS "); }},
        {"Ac3InTsStampedAtAFixedRateIntoAvi", "satellite fixed rate ac3.ts", "AVI Container [.avi]", ac3, 0, false,
         false, 0, "Set Audio PTS",
         [](FilterObject& f) { f.aSetPTSValue = QStringLiteral("N/(25*TB)  [Fixed rate of 25 FPS]"); }},
        {"Ac3InTsLoudnessNormalizedIntoAvi", "satellite loudness ac3.ts", "AVI Container [.avi]", ac3, 0, false, false,
         0, "Loudness Normalization"},
        {"Ac3InTsDynamicallyNormalizedIntoAvi", "satellite dynamic ac3.ts", "AVI Container [.avi]", ac3, 0, false,
         false, 0, "Dynamic Normalizer"},
        {"Eac3InTsDynamicallyNormalizedIntoAvi", "satellite dynamic eac3.ts", "AVI Container [.avi]",
         [](const QString& p) { return makeLayoutChange(p, "eac3", "stereo", "5.1"); }, 0, false, false, 0,
         "Dynamic Normalizer"},
    };
    return rows;
}

// Where a file's first sound is heard: silencedetect's silences on its time
// line, each from its start to its end (an open one to the sound's end).
std::vector<std::pair<double, double>> silencesOf(const QString& path, double soundEnd)
{
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(findTool(QStringLiteral("ffmpeg")),
              {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-copyts"),
               QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"),
               QStringLiteral("silencedetect=n=-45dB:d=0.08"), QStringLiteral("-f"), QStringLiteral("null"),
               QStringLiteral("-")});
    std::vector<std::pair<double, double>> silences;
    if (!waitForStart(run) || !waitForEnd(run, 120000))
        return silences;
    const QString said = QString::fromUtf8(run.readAllStandardError());
    static const QRegularExpression silence(QStringLiteral("silence_(start|end): (-?[0-9.]+)"));
    for (auto it = silence.globalMatch(said); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double at = m.captured(2).toDouble();
        if (m.captured(1) == QLatin1String("start"))
            silences.emplace_back(at, soundEnd);
        else if (!silences.empty())
            silences.back().second = at;
    }
    return silences;
}

// What is wrong with the output against the source: none when it holds
// the source's 4 s of picture beside its 4 s of sound, the tone heard from
// where it starts beside the picture to the end without a pause.
QStringList layoutShortfalls(const LayoutRow& row, const QString& output, const Decoded& decoded)
{
    if (!decoded.opened)
        return {QStringLiteral("the output does not open")};
    QStringList wrong;
    if (!decoded.errors.isEmpty())
        wrong << QStringLiteral("decode errors");
    const DecodedStream* picture = decoded.firstOf("video");
    const DecodedStream* sound = decoded.firstOf("audio");
    if (!picture || !sound)
        return wrong << QStringLiteral("a stream is missing");
    constexpr double kNear = 0.1;
    const double span = row.spanSeconds();
    if (std::abs(picture->pictureSeconds() - span) > kNear + 1.0 / kUserClipRate)
        wrong << QStringLiteral("picture %1 s of %2 s").arg(picture->pictureSeconds(), 0, 'f', 3).arg(span);
    const double soundSpan = row.soundSeconds();
    if (std::abs(sound->soundSeconds() - soundSpan) > kNear)
        wrong << QStringLiteral("sound %1 s of %2 s").arg(sound->soundSeconds(), 0, 'f', 3).arg(soundSpan);
    const auto silences = silencesOf(output, sound->end);
    double heardFrom = sound->first;
    double heardTo = sound->end;
    for (const auto& [from, to] : silences) {
        if (from <= sound->first + kNear)
            heardFrom = to;
        else if (to >= sound->end - kNear)
            heardTo = from;
        else
            wrong << QStringLiteral("silence from %1 s to %2 s").arg(from, 0, 'f', 3).arg(to, 0, 'f', 3);
    }
    if (std::abs(heardFrom - picture->first - row.soundFrom) > kNear)
        wrong << QStringLiteral("tone %1 s after the picture's start, not %2 s")
                     .arg(heardFrom - picture->first, 0, 'f', 3)
                     .arg(row.soundFrom);
    if (std::abs(heardTo - picture->first - soundSpan) > kNear)
        wrong << QStringLiteral("tone ends %1 s after the picture's start, not %2 s")
                     .arg(heardTo - picture->first, 0, 'f', 3)
                     .arg(soundSpan);
    return wrong;
}

class SoundLayoutChange : public SourceMatrixFixture {};

TEST_F(SoundLayoutChange, IsWrittenAsLongAsTheSourceWithItsLeadInIntoContainersThatPadIt)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<LayoutRow>& rows = layoutRows();
    QStringList files;
    for (const LayoutRow& row : rows) {
        files << sources.filePath(QLatin1String(row.file));
        ASSERT_TRUE(row.make(files.back())) << "could not make " << row.file;
    }
    const std::vector<BatchItemPtr> items = run(files, presetsOf(rows), [&](int at, BatchItem& item) {
        const LayoutRow& row = rows[size_t(at)];
        if (row.trimmed) {
            item.EncodeTrimming = true;
            item.EncodeTrimmingStart = QStringLiteral("00:00:01");
            item.EncodeTrimmingStop = QStringLiteral("00:00:03");
            item.EncodeTrimmingLength = QStringLiteral("00:00:02");
            item.EncodeTrimmingStartFrame = QStringLiteral("00");
            item.EncodeTrimmingStopFrame = QStringLiteral("00");
        }
        item.EncodeAudioSyncType = row.syncType;
        if (row.louder) {
            selectRow(at);
            ASSERT_TRUE(addFilterEntry(QStringLiteral("Adjust Volume")));
            item.EncodeFilterObjects.back()->Volume = 3;
        }
        if (row.filter) {
            selectRow(at);
            ASSERT_TRUE(addFilterEntry(QLatin1String(row.filter)));
            if (row.set)
                row.set(*item.EncodeFilterObjects.back());
        }
        if (row.halfSpeed)
            slowToHalfSpeed(at, item, true);
    });
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LayoutRow& row = rows[i];
        const BatchItem& item = *items[i];
        SCOPED_TRACE(row.name);
        const bool green = item.IsConverted && !item.failure.isSet();
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        const QStringList wrong = layoutShortfalls(row, output, decoded);
        const std::string facts = rowFacts(files[int(i)], item, QString(), decoded, wrong);
        EXPECT_TRUE(green) << facts;
        EXPECT_TRUE(wrong.isEmpty()) << facts;
        if (green) {
            EXPECT_TRUE(trash.moved().contains(files[int(i)])) << "a whole output sends its source to the trash";
        }
    }
}

} // namespace
} // namespace kestrova::test
