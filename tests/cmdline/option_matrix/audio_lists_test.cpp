// Every row of the audio window's sample-rate, bitrate and channel lists
// for every audio codec, one change at a time from the preset's values: a
// row the codec takes runs and the output decodes to its end with the rate,
// channels and (for the constant-rate encoders) bitrate the row says; a row
// it does not take is not offered, and stored by a preset it is written as
// the nearest row the codec takes.

#include "cmdline/cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/common/output_naming.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/audio_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/rule_lists.h"

namespace kestrova::test {
namespace {

struct CodecPlace {
    const char* codec;     // the audio window's row
    const char* container; // where it is written
    const char* extension;
    const char* encoder; // ffmpeg's encoder, for the skip
    const char* probed;  // ffprobe's name of the stream
    double bitrateShare; // the share of a bitrate row the output must reach; 0: not compared
};

const CodecPlace places[] = {
    {"AAC", "MP4", ".mp4", "aac", "aac", 0.6},
    {"AC3", "MKV", ".mkv", "ac3", "ac3", 0.95},
    {"EAC3", "MKV", ".mkv", "eac3", "eac3", 0.95},
    {"DTS", "MKV", ".mkv", "dca", "dts", 0.95},
    {"MP2", "MKV", ".mkv", "mp2", "mp2", 0.95},
    {"MP3", "MKV", ".mkv", "libmp3lame", "mp3", 0.95},
    {"OGG", "MKV", ".mkv", "libvorbis", "vorbis", 0},
    {"OPUS", "MKV", ".mkv", "libopus", "opus", 0},
    {"FLAC", "MKV", ".mkv", "flac", "flac", 0},
    {"TRUEHD", "MKV", ".mkv", "truehd", "truehd", 0},
    {"PCM_S16LE", "MKV", ".mkv", "pcm_s16le", "pcm_s16le", 0},
    {"SMPTE 302M", "MPEG TS", ".ts", "s302m", "s302m", 0},
    {"WMAV2", "MKV", ".mkv", "wmav2", "wmav2", 0},
    {"SPEEX", "MKV", ".mkv", "libspeex", "speex", 0},
    {"ADPCM_SWF", "FLV", ".flv", "adpcm_swf", "adpcm_swf", 0},
};

struct ListRow {
    std::string name;
    const CodecPlace* place;
    AudioList list;
    QString row;
};

void PrintTo(const ListRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string nameOf(QString text)
{
    for (QChar& ch : text)
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char('_');
    return text.toStdString();
}

std::vector<ListRow> listRows()
{
    std::vector<ListRow> rows;
    const auto add = [&rows](const CodecPlace& place, AudioList list, const char* kind, auto&& values) {
        for (const auto& value : values) {
            const QString row = QString::fromUtf8(value.data(), qsizetype(value.size()));
            if (row == QLatin1String("Original"))
                continue;
            rows.push_back({nameOf(QLatin1String(place.codec)) + "_" + kind + "_" + nameOf(row), &place, list, row});
        }
    };
    for (const CodecPlace& place : places) {
        add(place, AudioList::SampleRate, "Rate", rows::SampleRatesHigh);
        add(place, AudioList::Bitrate, "Bitrate", rows::AudioBitrates);
        add(place, AudioList::Channels, "Channels", rows::Channels);
    }
    return rows;
}

// The number a row begins with ("44100Hz" 44100, "128kbit/s" 128).
int leading(const QString& row)
{
    qsizetype digits = 0;
    while (digits < row.size() && row.at(digits).isDigit())
        ++digits;
    return row.left(digits).toInt();
}

int channelsOf(const QString& row)
{
    static const std::pair<const char*, int> counts[] = {
        {"Mono", 1},
        {"Stereo", 2},
        {"Dolby Surround", 2},
        {"Dolby Pro Logic II", 2},
        {"4.0", 4},
        {"5.0", 5},
        {"5.1", 6},
        {"7", 7},
        {"7.1", 8},
    };
    for (const auto& [name, count] : counts)
        if (row == QLatin1String(name))
            return count;
    return 0;
}

// A sound-only item of `source` for `place`, its stream as the probe states
// it in `probed` (its channels and bitrate beside), each list at "Original".
BatchItemPtr soundItem(const QString& source, const QString& folder, const CodecPlace& place, const QString& probed,
                       const QString& channels, const QString& bitrate)
{
    BatchItemPtr item = makeItem(source, folder);
    item->EncodeVideoStreamsObjects.clear();
    item->VideoStreams.clear();
    item->AudioStreams = probed;
    item->AudioChannels = channels;
    item->AudioBitrate = bitrate;
    item->EncodeContainer = QLatin1String(place.container);
    item->EncodeFileExtension = QLatin1String(place.extension);
    AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
    audio.codec = QLatin1String(place.codec);
    audio.bitrate = QStringLiteral("Original");
    audio.sampelrate = QStringLiteral("Original");
    audio.channels = QStringLiteral("Original");
    return item;
}

class AudioLists : public QuietBuild<::testing::TestWithParam<ListRow>> {};

TEST_P(AudioLists, RowRunsAsItSaysOrIsNotOffered)
{
    SKIP_WITHOUT_FFMPEG();
    const ListRow& r = GetParam();
    const CodecPlace& place = *r.place;
    if (!ffmpegHasEncoder(place.encoder)) {
        GTEST_SKIP() << "this ffmpeg has no " << place.encoder << " encoder";
    }
    const QString source = m_dir.filePath(QStringLiteral("clip.mka"));
    ASSERT_TRUE(runTool(ffmpegPath(),
                        {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=1:r=48000:a=0.3", "-ac", "2", "-c:a",
                         "pcm_s16le", source})
                == 0);
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis"); // as the executables check finds it
    // The source's bitrate as the probe states it: what "Original" writes.
    BatchItemPtr item = soundItem(source, folder, place,
                                  QStringLiteral("Stream #0:0: Audio: pcm_s16le, 48000 Hz, stereo, s16, 192 kb/s\r\n"),
                                  QStringLiteral("stereo"), QStringLiteral("192"));
    AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
    // One change from the preset's values; the other lists at values that
    // every codec's own rows start from.
    switch (r.list) {
    case AudioList::SampleRate:
        audio.sampelrate = r.row;
        break;
    case AudioList::Bitrate:
        audio.bitrate = r.row;
        break;
    case AudioList::Channels:
        audio.channels = r.row;
        break;
    }
    BatchItems.append(item);

    const bool offered = audioCodecTakesRow(audio.codec, r.list, r.row, true);
    QString refusal;
    try {
        BuildFFmpegCommandLine(item);
    } catch (const CommandLineBuildError& e) {
        refusal = e.message();
    }
    // A row the codec does not take is not offered; stored by a preset, it
    // is written as the nearest row the codec takes.
    ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    const QString& line = item->plan.encodeLine;
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(2000).toStdString() << "\n" << line.toStdString();
    const QString output = item->outputFile->path();
    QString decode;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-f", "null", "-"}, &decode), 0);
    EXPECT_TRUE(decode.trimmed().isEmpty()) << decode.toStdString();
    const QJsonArray streams = streamsOf(output);
    ASSERT_EQ(streams.size(), 1) << line.toStdString();
    const QJsonObject stream = streams.at(0).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QLatin1String(place.probed));
    if (!offered) {
        const QString rate = stream.value(QStringLiteral("sample_rate")).toString() + QStringLiteral("Hz");
        EXPECT_TRUE(audioCodecTakesRow(audio.codec, AudioList::SampleRate, rate, true)) << line.toStdString();
        return;
    }
    if (r.list == AudioList::SampleRate) {
        EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString().toInt(), leading(r.row)) << line.toStdString();
    }
    if (r.list == AudioList::Channels) {
        EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), channelsOf(r.row)) << line.toStdString();
    }
    if (r.list == AudioList::Bitrate && place.bitrateShare > 0) {
        double bitrate = stream.value(QStringLiteral("bit_rate")).toString().toDouble();
        if (bitrate <= 0)
            bitrate = probe(output)
                          .value(QStringLiteral("format"))
                          .toObject()
                          .value(QStringLiteral("bit_rate"))
                          .toString()
                          .toDouble();
        EXPECT_GE(bitrate, place.bitrateShare * 1000 * leading(r.row)) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioLists, ::testing::ValuesIn(listRows()),
                         [](const ::testing::TestParamInfo<ListRow>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test

namespace kestrova::test {
namespace {

// A source of twelve channels without a layout (a field recorder's
// multitrack WAV): every channel row each codec is offered runs, the line
// taking the first channels in order where it writes fewer, and the file
// holds the channels the line writes.
class UnlaidChannels : public QuietBuild<::testing::TestWithParam<const CodecPlace*>> {};

TEST_P(UnlaidChannels, EveryChannelRowRuns)
{
    SKIP_WITHOUT_FFMPEG();
    const CodecPlace& place = *GetParam();
    if (!ffmpegHasEncoder(place.encoder)) {
        GTEST_SKIP() << "this ffmpeg has no " << place.encoder << " encoder";
    }
    QStringList make{"-v", "error"};
    for (int i = 0; i < 12; ++i)
        make << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=%1:duration=0.5").arg(300 + 40 * i);
    const QString source = m_dir.filePath(QStringLiteral("multitrack.wav"));
    make << "-filter_complex"
         << "amerge=inputs=12,channelmap=map=0|1|2|3|4|5|6|7|8|9|10|11" << source;
    ASSERT_EQ(runTool(ffmpegPath(), make), 0);
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    for (const auto& value : rows::Channels) {
        const QString row = QString::fromUtf8(value.data(), qsizetype(value.size()));
        if (!audioCodecTakesRow(QLatin1String(place.codec), AudioList::Channels, row, true))
            continue; // not offered
        SCOPED_TRACE(row.toStdString());
        BatchItemPtr item = soundItem(
            source, folder, place,
            QStringLiteral("Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, 12 channels, s16, "
                           "9216 kb/s\r\n"),
            QStringLiteral("12 CHANNELS"), QStringLiteral("9216"));
        item->AudioSampleRate = QStringLiteral("48000 HZ");
        AudioObject& audio = *item->EncodeAudioStreamsObjects[0];
        audio.channels = row;
        BatchItems.clear();
        BatchItems.append(item);
        ASSERT_NO_THROW(BuildFFmpegCommandLine(item));
        const QString& line = item->plan.encodeLine;
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
        const QJsonArray streams = streamsOf(item->outputFile->path());
        ASSERT_EQ(streams.size(), 1) << line.toStdString();
        const int written = writtenAudioChannels(audio, *item, true);
        EXPECT_EQ(streams.at(0).toObject().value(QStringLiteral("channels")).toInt(), written) << line.toStdString();
        EXPECT_EQ(line.contains(QStringLiteral("channelmap=")), written < 12) << line.toStdString();
    }
}

const CodecPlace* const unlaidPlaces[] = {&places[0], &places[1], &places[5], &places[6],
                                          &places[7], &places[8], &places[10]};

INSTANTIATE_TEST_SUITE_P(Codecs, UnlaidChannels, ::testing::ValuesIn(unlaidPlaces),
                         [](const ::testing::TestParamInfo<const CodecPlace*>& info) {
                             return nameOf(QLatin1String(info.param->codec));
                         });

} // namespace
} // namespace kestrova::test
