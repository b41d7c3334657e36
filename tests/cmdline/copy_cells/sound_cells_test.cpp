// Every sound the table measures, as the windows offer it: a clip of each
// layout (mono to 7.1, sixteen tracks without a layout) and each rate the
// table measures, added as Add Files adds it, given each container preset
// through its rules and each codec row its lists offer. A sound the table
// refuses there must be refused at Start and greyed in the window where it
// is chosen (its codec, channel or rate row). One the table keeps runs:
// each codec's own layout and rate in every preset, every other layout and
// rate in the first preset that keeps it; the real builder's line runs
// through ffmpeg and the file's sound decodes to its length, in the codec,
// channels and rate the row writes.

#include "cmdline/copy_cells/copy_cells_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/common/kept_streams.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/subtitle_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/container_muxers.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"
#include "support/decoded_length.h"

#include <QJsonObject>

#include <map>
#include <set>
#include <tuple>

namespace kestrova::test {
namespace {

struct PresetCase {
    std::string name;
    TablePreset preset;
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<PresetCase> presetCases()
{
    std::vector<PresetCase> cases;
    for (const TablePreset& preset : tablePresets())
        cases.push_back({caseName(preset.container + preset.extension), preset});
    return cases;
}

// A second of a small picture (none in a song's file) beside a second of
// 16-bit PCM in `layout` at `rate` Hz: what a camera, a mixing desk's
// bounce or a field recorder's tracks bring (Matroska keeps PCM's count of
// channels).
bool makeSoundClip(const QString& path, const QString& layout, int rate, bool picture)
{
    const int channels = audioLayoutChannels(layout);
    QStringList tones;
    for (int c = 0; c < channels; ++c)
        tones << QStringLiteral("0.3*sin(2*PI*%1*t)").arg(300 + 40 * c);
    const QString named = layout.endsWith(QLatin1String(" channels")) ? QString() : QStringLiteral(":c=") + layout;
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    if (picture)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=s=160x120:r=25:d=1");
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("aevalsrc=%1%2:s=%3:d=1").arg(tones.join(QLatin1Char('|')), named).arg(rate);
    if (picture)
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    args << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << path;
    return runTool(ffmpegPath(), args) == 0;
}

// The presets in which a kept sound runs: every one for the codec's own
// layout and rate, the first that keeps it for any other.
bool runsIn(const TablePreset& preset, const TableSound& sound)
{
    const int baseRate = audioCodecNearestRate(sound.row, 48000, sound.libopus);
    const QString pair = defaultAudioLayout(audioCodecNearestChannels(sound.row, 2, sound.libopus));
    if (sound.rate == baseRate && sound.layout == pair)
        return true;
    const StreamTable& table = streamTableInUse();
    for (const TablePreset& p : tablePresets()) {
        const SoundCell* cell = table.soundCell(p.container, p.extension, sound.encoder, sound.layout, sound.rate);
        if (cell && cell->kept())
            return p.container == preset.container && p.extension == preset.extension;
    }
    return false;
}

class SoundCells : public PresetItemTest, public ::testing::WithParamInterface<PresetCase> {
protected:
    // The clip of a layout and rate, made once in the process and added
    // once as Add Files adds it.
    BatchItemPtr clip(const QString& layout, int rate, bool picture = true)
    {
        static std::map<std::tuple<QString, int, bool>, BatchItemPtr> clips;
        BatchItemPtr& item = clips[{layout, rate, picture}];
        if (!item) {
            const QString path =
                clipMadeOnce(QStringLiteral("%1-%2%3")
                                 .arg(QString(layout).replace(QLatin1Char(' '), QLatin1Char('_')))
                                 .arg(rate)
                                 .arg(QLatin1String(picture ? ".mkv" : ".mka")),
                             [&](const QString& file) { return makeSoundClip(file, layout, rate, picture); });
            if (!path.isEmpty())
                item = imported(path);
        }
        return item;
    }
};

TEST_P(SoundCells, WhatIsOfferedIsWrittenAndWhatIsRefusedIsGreyed)
{
    SKIP_WITHOUT_FFMPEG();
    // As the program finds the executable's encoders.
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    const TablePreset& preset = GetParam().preset;
    const StreamTable& table = streamTableInUse();
    int round = 0;
    int ran = 0;
    for (const TableSound& sound : tableSounds(preset)) {
        SCOPED_TRACE(QStringLiteral("%1 (%2) %3 %4 Hz")
                         .arg(sound.row, sound.encoder, sound.layout)
                         .arg(sound.rate)
                         .toStdString());
        const SoundCell* cell =
            table.soundCell(preset.container, preset.extension, sound.encoder, sound.layout, sound.rate);
        ASSERT_TRUE(cell) << "the table has no cell of a sound the preset's lists offer";
        const bool runs = cell->kept() && runsIn(preset, sound);
        if (cell->kept() && !runs)
            continue;
        // The sound alone, as a song or a recording comes: the picture's
        // own encoders are the other tables' to hold.
        const BatchItemPtr source = clip(sound.layout, sound.rate, false);
        ASSERT_TRUE(source);
        const BatchItemPtr item = itemUnder(*source, preset.container, preset.extension, preset.audioOnly, ++round);
        if (!item || item->EncodeAudioStreamsObjects.empty() || containerHoldsNoSound(*item))
            continue;
        // The codec row as the window picks it (beside the container's
        // first video codec), with the Opus encoder of the advanced
        // settings.
        const QStringList rows = model.control(ctl::Convert_AudioCodec).rows;
        const qsizetype row = rows.indexOf(sound.row);
        if (row < 0)
            continue;
        model.pickAudioCodec(row);
        item->advanced()->EncodeOption_AudioOpusEncoder = sound.libopus ? 1 : 0;
        // The source's own channels and rate, as the row leaves them.
        AudioObject& record = *item->EncodeAudioStreamsObjects.front();
        record.channels = QStringLiteral("Original");
        record.sampelrate = QStringLiteral("Original");
        const QString refusal = build(item);
        // A sound the table refuses, refused at Start, is greyed where it
        // is chosen: its codec row, or the channels or the rate it comes
        // with. One Start takes (the item's rules mend it to another codec
        // or rate) must run as the kept ones do.
        if (!cell->kept() && !refusal.isEmpty()) {
            bool greyed = false;
            for (const ChoiceProblem& p : encoderChoiceProblems(*item))
                greyed = greyed
                    || (p.field
                        && (p.field->is(ChoiceRecord::Audio, "codec") || p.field->is(ChoiceRecord::Audio, "channels")
                            || p.field->is(ChoiceRecord::Audio, "sampelrate")
                            || p.field->is(ChoiceRecord::Item, "EncodeFileExtension")));
            EXPECT_TRUE(greyed) << refusal.toStdString();
            continue;
        }
        // A kept sound may still be refused by another of the container's
        // rules; what Start takes must run.
        if (!refusal.isEmpty())
            continue;
        ++ran;
        const QString& line = item->plan.encodeLine;
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
        const QString output = item->outputFile->path();
        QJsonObject stream;
        for (const auto& s : streamsOf(output))
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
                stream = s.toObject();
                break;
            }
        ASSERT_FALSE(stream.isEmpty()) << "no sound in the file\n" << line.toStdString();
        if (cell->kept()) {
            EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString().toStdString(),
                      storedCodec(preset.container, soundEncoderCodec(sound.encoder)).toStdString())
                << line.toStdString();
        }
        // The channels and rate the line writes (its plan's), else the
        // source's; Opus always decodes at 48 kHz, whatever it was coded
        // from.
        const WrittenStreams& written = item->plan.written;
        const int channels =
            written.audioChannels.isEmpty() ? audioLayoutChannels(sound.layout) : written.audioChannels.toInt();
        EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), channels) << line.toStdString();
        int rate = written.audioSampleRate.isEmpty() ? sound.rate : written.audioSampleRate.toInt();
        if (stream.value(QStringLiteral("codec_name")).toString() == QLatin1String("opus"))
            rate = 48000;
        EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString().toInt(), rate) << line.toStdString();
        const std::optional<DecodedStream> decoded = decodedStream(output, QStringLiteral("a:0"));
        ASSERT_TRUE(decoded) << line.toStdString();
        EXPECT_GE(decoded->seconds, 0.9) << line.toStdString();
        // The sound decoded to its end without an error (ffmpeg's note that
        // a line of its log came again is none).
        QString said;
        EXPECT_EQ(runTool(ffmpegPath(),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), output,
                           QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-f"),
                           QStringLiteral("null"), QStringLiteral("-")},
                          &said),
                  0);
        QStringList errors = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        errors.removeIf([](const QString& e) {
            return e.startsWith(QLatin1String("Last message repeated")) || e.startsWith(QLatin1String("[null @"));
        });
        EXPECT_EQ(errors.join(QLatin1Char('\n')).toStdString(), std::string()) << line.toStdString();
        QFile::remove(output);
    }
    RecordProperty("ran", ran);
}

// An extension under which the table keeps nothing of the container
// (AVI's ".mtv": no muxer in this ffmpeg) is refused at Start, greyed in
// the extension list with its reason, and its line, run as it stands,
// writes nothing indeed; under any other the item's line is not refused
// for its extension.
TEST_P(SoundCells, AnExtensionThisFFmpegWritesNothingUnderIsRefused)
{
    SKIP_WITHOUT_FFMPEG();
    const TablePreset& preset = GetParam().preset;
    const BatchItemPtr source = clip(QStringLiteral("stereo"), 48000);
    ASSERT_TRUE(source);
    const BatchItemPtr item = itemUnder(*source, preset.container, preset.extension, preset.audioOnly);
    if (!item)
        GTEST_SKIP() << "the rules take no such item";
    const CopyCell* nothing = streamTableInUse().writesNothing(preset.container, preset.extension);
    const ChoiceField field{ChoiceRecord::Item, "EncodeFileExtension"};
    const RowVerdict verdict = choiceRowVerdicts(*item, field, {QVariant(preset.extension)}).front();
    EXPECT_EQ(verdict.taken, nothing == nullptr) << verdict.reason.toStdString();
    if (!nothing)
        return;
    EXPECT_TRUE(verdict.reason.contains(nothing->reason())) << verdict.reason.toStdString();
    EXPECT_FALSE(build(item).isEmpty());
    setChoiceMendsForTesting(false);
    const QString unchecked = build(item);
    setChoiceMendsForTesting(true);
    if (unchecked.isEmpty()) {
        EXPECT_NE(runLine(item->plan.encodeLine), 0) << item->plan.encodeLine.toStdString();
    }
}

// A soft subtitle file of each text kind users bring (SubRip, ASS,
// WebVTT), written as the line writes it: refused at Start with the
// table's reason, and the file's button noted so, where the container does
// not carry it (an SRT into MPEG TS, as the same stream embedded is);
// elsewhere the line runs and the file holds both events as a subtitle
// stream.
TEST_P(SoundCells, ASubtitleFileGoesInOrIsRefusedBeforeStart)
{
    SKIP_WITHOUT_FFMPEG();
    const TablePreset& preset = GetParam().preset;
    if (preset.audioOnly || streamTableInUse().writesNothing(preset.container, preset.extension))
        GTEST_SKIP() << "no subtitles beside sound alone";
    struct Kind {
        const char* extension;
        const char* text;
    };
    static const Kind kinds[] = {
        {"srt", "1\n00:00:00,100 --> 00:00:00,400\nOne\n\n2\n00:00:00,500 --> 00:00:00,900\nTwo\n"},
        {"ass",
         "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n[V4+ Styles]\nFormat: Name, "
         "Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
         "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
         "MarginL, MarginR, MarginV, Encoding\nStyle: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,"
         "&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, "
         "Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: 0,0:00:00.10,0:00:00.40,Default,,0,0,0,,"
         "One\nDialogue: 0,0:00:00.50,0:00:00.90,Default,,0,0,0,,Two\n"},
        {"vtt", "WEBVTT\n\n00:00:00.100 --> 00:00:00.400\nOne\n\n00:00:00.500 --> 00:00:00.900\nTwo\n"},
    };
    const BatchItemPtr source = clip(QStringLiteral("stereo"), 48000);
    ASSERT_TRUE(source);
    int round = 100;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.extension);
        const QString file = m_dir.filePath(QStringLiteral("events.") + QLatin1String(kind.extension));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(kind.text);
        }
        const BatchItemPtr item = itemUnder(*source, preset.container, preset.extension, false, ++round);
        if (!item)
            GTEST_SKIP() << "the rules take no such item";
        // The picture encoded by the container's first codec, picked as
        // the window picks it (a DV file's own).
        ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
        const QStringList videoRows = model.control(ctl::Convert_VideoCodec).rows;
        const auto encoded = std::find_if(videoRows.begin(), videoRows.end(),
                                          [](const QString& r) { return r != QLatin1String("PassThru"); });
        if (writtenContainerName(preset.container, preset.extension) == QLatin1String("DV"))
            model.pickVideoCodec(QStringLiteral("DVVIDEO"));
        else if (encoded != videoRows.end())
            model.pickVideoCodec(*encoded);
        auto subtitle = std::make_shared<SubtitleObject>();
        subtitle->Type = QStringLiteral("soft");
        subtitle->SoftUseExternalFile = true;
        subtitle->ExternalSoftSubtitleFile = makeFile(file);
        item->EncodeSubtitleObjects = {subtitle};
        const ChoiceField field{ChoiceRecord::Subtitle, "SoftUseExternalFile", 0};
        const RowVerdict verdict = choiceRowVerdicts(*item, field, {QVariant(true)}).front();
        const QString refusal = build(item);
        if (!verdict.taken) {
            EXPECT_FALSE(refusal.isEmpty()) << "Start takes a subtitle file its button is noted as refused for";
            continue;
        }
        if (!refusal.isEmpty())
            continue; // refused for another of the item's choices
        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0)
            << "a subtitle file offered, red after Start: " << log.right(800).toStdString() << "\n"
            << item->plan.encodeLine.toStdString();
        QString packets;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("s"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), item->outputFile->path()},
                &packets);
        EXPECT_GE(packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2)
            << "the file's subtitle stream lacks its events\n"
            << item->plan.encodeLine.toStdString();
        QFile::remove(item->outputFile->path());
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, SoundCells, ::testing::ValuesIn(presetCases()),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
