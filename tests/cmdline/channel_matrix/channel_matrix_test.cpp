// Every sound encoder the windows offer, in every container that takes it,
// over every channel layout a source brings (mono, stereo, 5.1, 5.1(side),
// 6.0, hexagonal, 7.1, twelve tracks without a layout, a camera's six
// channel AAC whose file states no layout) or a Channel Mapping gives (mono,
// stereo, 5.1, 5.1(side), 7.1 of a 7.1 source): the source is imported as
// a user adds it, the container's rules and the codec row are picked as
// the windows pick them, and the real builder's line runs through ffmpeg.
// Each combination is greyed with its reason, refused at Start with it, or
// runs: the file decodes to its end and holds the channels, layout, sample
// rate and (for the encoders that keep to one) bitrate that the row's
// figures (the line plan's written values) give. Shards make each source
// once: ctest -L channel_matrix.

#include "rules/format_matrix/matrix_fixture.h"

#include "batch/record_copies.h"
#include "cmdline/codecs/choice_mends.h"
#include "media/fake_import_host.h"
#include "media/import_host.h"
#include "records/audio_record.h"
#include "records/filter_record.h"
#include "records/video_record.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"
#include "rules/rule_sets.h"
#include "support/decoded_length.h"
#include "support/import_files.h"
#include "support/sound_layout_media.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <set>

namespace kestrova::test {
namespace {

// A layout of the sound that reaches the codec row.
struct Layout {
    const char* name;   // for the case's name
    const char* source; // the source's layout ("12 channels": tracks without one)
    const char* mapped; // the Channel Mapping's layout over the source; null for none
    // A filter of stereo sound only over the source (ffmpeg mixes it down
    // ahead of it); null for none.
    const char* stereoFilter = nullptr;
    // The source's sound codec, in an MP4 ("aac": ffmpeg writes 6.0 and
    // hexagonal AAC with a channel list of its own, and the file then
    // states no layout, as phones and cameras write it); null for a WAV.
    const char* sourceCodec = nullptr;
};

const Layout layouts[] = {
    {"Mono", "mono", nullptr},
    {"Stereo", "stereo", nullptr},
    {"Surround51", "5.1", nullptr},
    {"Surround51Side", "5.1(side)", nullptr},
    {"Surround71", "7.1", nullptr},
    {"TwelveTracks", "12 channels", nullptr},
    {"Six", "6.0", nullptr},
    {"Hexagonal", "hexagonal", nullptr},
    {"CameraSix", "6.0", nullptr, nullptr, "aac"},
    {"MappedMono", "7.1", "mono"},
    {"MappedStereo", "7.1", "stereo"},
    {"Mapped51", "7.1", "5.1"},
    {"Mapped51Side", "7.1", "5.1(side)"},
    {"Mapped71", "7.1", "7.1"},
    {"Earwax51", "5.1", nullptr, "Earwax"},
};

struct Combination {
    std::string name;
    QString container;  // a video container or an audio-only format
    QString extension;  // the output's
    QString videoCodec; // the video codec row whose audio list offers the codec; empty for a format
    QString audioCodec;
    const Layout* layout;
};

void PrintTo(const Combination& c, std::ostream* os)
{
    *os << c.name;
}

// The audio codec rows of a step list.
QStringList audioCodecRows(Steps steps)
{
    for (const RuleStep& step : steps)
        if (std::string_view(step.control.name) == "Convert_AudioCodec")
            return step.rows.toStringList();
    return {};
}

// Each container with each audio codec its lists offer (beside the first
// video codec that offers it), and each audio-only format in each of its
// extensions (their muxers differ), over every layout.
std::vector<Combination> combinations()
{
    struct Pair {
        QString container, extension, videoCodec, audioCodec;
    };
    std::vector<Pair> pairs;
    for (const ContainerRules& c : videoContainers()) {
        if (!c.audio)
            continue;
        const QString container = ruleText(c.name);
        std::set<QString> seen;
        for (const QString& video : c.video->codecs.toStringList()) {
            if (video == QLatin1String("PassThru"))
                continue;
            const CodecBranch* branch = findBranch(c.audio->branches, video);
            if (!branch)
                branch = findBranch(c.audio->branches, ruleText(c.audio->defaultCodec));
            if (!branch)
                continue;
            for (const QString& audio : audioCodecRows(branch->steps))
                if (audio != QLatin1String("PassThru") && seen.insert(audio).second)
                    pairs.push_back({container, c.video->extensions.toStringList().value(0), video, audio});
        }
    }
    for (const AudioOnlyRuleSet* f : audioOnlyFormats())
        for (const QString& extension : f->extensions.toStringList())
            for (const QString& audio : audioCodecRows(f->steps))
                if (audio != QLatin1String("PassThru"))
                    pairs.push_back({ruleText(f->format), extension, {}, audio});
    std::vector<Combination> all;
    for (const Pair& p : pairs)
        for (const Layout& l : layouts)
            all.push_back({caseName((p.videoCodec.isEmpty() ? QStringLiteral("Sound") : QString()) + p.container + "_"
                                    + p.extension.mid(1) + "_" + p.audioCodec + "_" + l.name),
                           p.container, p.extension, p.videoCodec, p.audioCodec, &l});
    return all;
}

// ffmpeg's encoder of an audio codec row, for the skip where this ffmpeg
// lacks it.
QString encoderOf(const QString& codec)
{
    static const std::map<QString, QString> encoders = {
        {"AAC", "aac"},
        {"AC3", "ac3"},
        {"EAC3", "eac3"},
        {"DTS", "dca"},
        {"MP2", "mp2"},
        {"MP3", "libmp3lame"},
        {"OGG", "libvorbis"},
        {"VORBIS", "libvorbis"},
        {"OPUS", "libopus"},
        {"FLAC", "flac"},
        {"ALAC", "alac"},
        {"TRUEHD", "truehd"},
        {"WMA2", "wmav2"},
        {"WMAV1", "wmav1"},
        {"WMAV2", "wmav2"},
        {"SPEEX", "libspeex"},
        {"ADPCM_SWF", "adpcm_swf"},
        {"SMPTE 302M", "s302m"},
        {"RA_144", "real_144"},
        {"PCM_DVD", "pcm_dvd"},
    };
    const auto it = encoders.find(codec);
    return it == encoders.end() ? codec.toLower() : it->second;
}

// The encoders that keep to the bitrate they are given, and those that
// write no more than it.
bool constantRate(const QString& codec)
{
    static const QStringList codecs = {"AC3", "EAC3", "DTS", "MP2", "MP3"};
    return codecs.contains(codec, Qt::CaseInsensitive);
}
bool boundedRate(const QString& codec)
{
    return sameText(codec, QStringLiteral("AAC"));
}

// A layout ffmpeg names as one of its own ("5.1(side)"), not "unknown"
// nor a list of channels.
bool namedLayout(const QString& layout)
{
    return !layout.isEmpty() && layout != QLatin1String("unknown") && !layout.contains(QLatin1String("channels"));
}

// How long every source sounds.
constexpr double kSourceSeconds = 0.3;

class ChannelMatrix : public MatrixTest, public ::testing::WithParamInterface<Combination> {
protected:
    // The source of a layout, made and imported once for the process; the
    // cases take a working copy of its item.
    static BatchItemPtr importedSource(const Layout& l)
    {
        static std::map<QString, BatchItemPtr> imported;
        const QString layout = QLatin1String(l.source);
        const QString codec = l.sourceCodec ? QLatin1String(l.sourceCodec) : QStringLiteral("pcm_s16le");
        const QString name = QString::fromStdString(caseName(layout + "_" + codec))
            + (l.sourceCodec ? QStringLiteral(".mp4") : QStringLiteral(".wav"));
        BatchItemPtr& item = imported[name];
        if (item)
            return item;
        const QString path = clipMadeOnce(name, [&](const QString& file) {
            return layout == QLatin1String("12 channels") ? makeUnlaidTracks(file, 12, kSourceSeconds)
                                                          : makeSurroundSound(file, layout, kSourceSeconds, codec);
        });
        if (path.isEmpty())
            return nullptr;
        // The import probes with the ffmpeg the program has chosen.
        static FakeImportHost host;
        setImportHost(&host);
        ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
        item = importFileAndWait(path);
        setImportHost(nullptr);
        BatchItems.clear();
        return item;
    }

    // The Channel Mapping of a 7.1 source (FL FR FC LFE BL BR SL SR) into
    // `layout`, each position taking its own channel.
    static std::shared_ptr<FilterObject> channelMapping(const QString& layout)
    {
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QStringLiteral("Channel Mapping");
        const auto all = channelMappingLayouts();
        for (size_t row = 0; row < all.size(); ++row)
            if (layout == QLatin1String(all[row].name)) {
                filter->ChannelMappingLayout = qint64(row);
                break;
            }
        filter->ChannelMappingFL = 0;
        filter->ChannelMappingFR = 1;
        filter->ChannelMappingFC = 2;
        filter->ChannelMappingMC = 3;
        filter->ChannelMappingBL = 4;
        filter->ChannelMappingBR = 5;
        filter->ChannelMappingML = 6;
        filter->ChannelMappingMR = 7;
        return filter;
    }
};

TEST_P(ChannelMatrix, RunsAsTheRowSaysOrIsGreyedOrRefused)
{
    SKIP_WITHOUT_FFMPEG();
    const Combination& c = GetParam();
    if (!ffmpegHasEncoder(encoderOf(c.audioCodec))) {
        GTEST_SKIP() << "this ffmpeg has no " << encoderOf(c.audioCodec).toStdString() << " encoder";
    }
    const BatchItemPtr source = importedSource(*c.layout);
    ASSERT_TRUE(source);
    m_folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const BatchItemPtr item = std::make_shared<BatchItem>(workingCopyOf(*source));
    item->destinationPath = makeFile(m_folder);
    item->EncodeFileExtension = c.extension;
    item->EncodeContainer = c.container;
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder("libvorbis");
    BatchItems.append(item);
    giveToRules(item);
    setRulesHost(&model);
    LoadingSettings = false;
    bool applied = true;
    if (c.videoCodec.isEmpty()) {
        ApplyAudioOnlyFormatRules(item, c.container);
    } else {
        // A video preset gives the item its video record first, as the
        // presets menu does; the source's sound alone is written.
        if (item->EncodeVideoStreamsObjects.empty())
            item->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        applied = ApplyContainerRules(c.container, false);
        model.pickVideoCodec(c.videoCodec);
    }
    item->EncodeFileExtension = c.extension;
    ASSERT_FALSE(item->EncodeAudioStreamsObjects.empty());
    if (c.layout->mapped)
        item->EncodeFilterObjects.push_back(channelMapping(QLatin1String(c.layout->mapped)));
    if (c.layout->stereoFilter) {
        auto filter = std::make_shared<FilterObject>();
        filter->filterType = QLatin1String(c.layout->stereoFilter);
        filter->Earwax = true;
        item->EncodeFilterObjects.push_back(filter);
    }

    // The codec row, as the audio window offers it.
    const QStringList rows = model.control(ctl::Convert_AudioCodec).rows;
    const qsizetype row = rows.indexOf(c.audioCodec);
    ASSERT_TRUE(applied);
    ASSERT_GE(row, 0) << rows.join(',').toStdString();
    QList<QVariant> values;
    for (const QString& r : rows)
        values << QVariant(r);
    const ChoiceField field{ChoiceRecord::Audio, "codec", 0};
    const RowVerdict verdict = choiceRowVerdicts(*item, field, values, true)[size_t(row)];
    if (!verdict.taken) {
        EXPECT_FALSE(verdict.reason.isEmpty()) << "a row greyed without its reason";
        return;
    }
    model.pickAudioCodec(row);
    AudioObject& audio = *item->EncodeAudioStreamsObjects.front();
    ASSERT_EQ(audio.codec, c.audioCodec);

    const QString refusal = build(item);
    if (!refusal.isEmpty()) {
        // Refused at Start: with its reason, naming what to change.
        EXPECT_GT(refusal.size(), 20) << refusal.toStdString();
        return;
    }
    const QString& line = item->plan.encodeLine;
    const WrittenStreams& written = item->plan.written;
    ASSERT_TRUE(written.audio) << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString() << "\n" << line.toStdString();
    const QString output = item->outputFile->path();
    QString errors;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-map", "0", "-f", "null", "-"}, &errors), 0);
    EXPECT_EQ(errors.trimmed(), QString()) << line.toStdString();
    // All of it, decoded: a packet that plays only part of its samples,
    // or a muxer that drops some, leaves the sound short. An encoder may
    // leave out its last part-filled frame (WMA's: 2048 samples) or pad it.
    const std::optional<DecodedStream> sound = decodedStream(output, QStringLiteral("a:0"));
    ASSERT_TRUE(sound) << line.toStdString();
    EXPECT_GE(sound->seconds, kSourceSeconds - 0.05) << line.toStdString();
    EXPECT_LE(sound->seconds, kSourceSeconds + 0.1) << line.toStdString();

    QJsonObject stream;
    for (const auto& value : streamsOf(output))
        if (value.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            stream = value.toObject();
            break;
        }
    ASSERT_FALSE(stream.isEmpty()) << line.toStdString();
    // What the row's figures give: the channels, layout and rate written,
    // else those the sound reaches the row with.
    const int channels = !written.audioChannels.isEmpty() ? written.audioChannels.toInt()
                                                          : audioLayoutChannels(layoutBeforeTheRow(*item));
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), channels) << line.toStdString();
    // The check holds the file to the channels it holds.
    for (const PlannedStream& planned : item->plan.planned.streams)
        if (planned.kind == PlannedStream::Kind::Sound && planned.channels > 0) {
            EXPECT_EQ(planned.channels, stream.value(QStringLiteral("channels")).toInt()) << line.toStdString();
            break;
        }
    const QString layout = stream.value(QStringLiteral("channel_layout")).toString();
    if (namedLayout(layout)) {
        EXPECT_EQ(layout, written.audioLayout) << line.toStdString();
    }
    const int rate = !written.audioSampleRate.isEmpty() ? written.audioSampleRate.toInt()
                                                        : item->AudioSampleRate.section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString().toInt(), rate) << line.toStdString();
    // The stream's own rate where the container states one (else the
    // file's, with the container's share in it, for the constant rates).
    const double kbps = written.audioBitrate.toDouble();
    const double own = stream.value(QStringLiteral("bit_rate")).toString().toDouble() / 1000;
    const double measured = own > 0 ? own
                                    : probe(output)
                                          .value(QStringLiteral("format"))
                                          .toObject()
                                          .value(QStringLiteral("bit_rate"))
                                          .toString()
                                          .toDouble()
            / 1000;
    if (kbps > 0 && measured > 0 && constantRate(audio.codec)) {
        EXPECT_NEAR(measured, kbps, kbps * 0.06) << line.toStdString();
    }
    if (kbps > 0 && own > 0 && boundedRate(audio.codec)) {
        EXPECT_LE(own, kbps * 1.15) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Combinations, ChannelMatrix, ::testing::ValuesIn(combinations()),
                         [](const ::testing::TestParamInfo<Combination>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
