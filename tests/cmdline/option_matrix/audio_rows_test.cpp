// Every row of the advanced settings' audio lists, one change at a time from
// the preset's values: the builder's line runs on a generated clip and the
// output decodes to its end with the codec and profile the row names (a
// row the encoder does not take, stored, with what is written instead).
// Rows of an encoder that this ffmpeg lacks are skipped with its name.

#include "cmdline/cmdline_fixture.h"

#include "batch/batch_list.h"
#include "cmdline/common/output_naming.h"
#include "records/audio_record.h"

#include <functional>

namespace kestrova::test {
namespace {

struct AudioRow {
    std::string name;
    QString container;
    QString extension;
    QString codec;   // the audio record's codec row
    QString encoder; // the ffmpeg encoder it needs
    std::function<void(AdvancedObject&)> setUp;
    QString refusal = {};   // empty: it runs; else a text of the refusal
    QString codecName = {}; // what ffprobe names the audio stream
    QString profile = {};   // ffprobe's profile of it, empty: not compared
    QString part = {};      // a text the line holds
};

void PrintTo(const AudioRow& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<AudioRow> audioRows()
{
    std::vector<AudioRow> rows;
    const QString mp4 = QStringLiteral("MP4");
    // The AAC profile list on the built-in encoder.
    const char* profiles[] = {"Auto", "MAIN", "LOW", "SSR", "LTP", "HE", "HE_V2", "LD", "ELD"};
    const char* probed[] = {"LC", "Main", "LC", "SSR", "LTP"};
    const char* written[] = {"", "aac_main", "aac_low", "aac_ssr", "aac_ltp"};
    for (int row = 0; row < 9; ++row) {
        AudioRow r{"AacProfile_" + std::string(profiles[row]), mp4, ".mp4", "AAC", "aac", [row](AdvancedObject& a) {
                       a.EncodeOption_AudioAACProfile = row;
                   }};
        if (row <= 4) {
            r.codecName = "aac";
            r.profile = QLatin1String(probed[row]);
            if (row > 0)
                r.part = QStringLiteral(" -profile:a ") + QLatin1String(written[row]);
            if (row == 4)
                r.part += QStringLiteral(" -strict -2");
        } else {
            // Not written by the built-in encoder: greyed in the window, and
            // stored by a preset written as "Auto" (LC).
            r.codecName = "aac";
            r.profile = QStringLiteral("LC");
        }
        rows.push_back(r);
    }
    // The Fraunhofer encoder's own profiles, where this ffmpeg has it.
    const char* fdkProbed[] = {"HE-AAC", "HE-AACv2", "LD", "ELD"};
    for (int row = 5; row <= 8; ++row)
        rows.push_back({"FdkAacProfile_" + std::string(profiles[row]),
                        mp4,
                        ".mp4",
                        "AAC",
                        "libfdk_aac",
                        [row](AdvancedObject& a) {
                            a.EncodeOption_AudioAACEncoder = 4;
                            a.EncodeOption_AudioAACProfile = row;
                        },
                        {},
                        "aac",
                        QLatin1String(fdkProbed[row - 5])});
    // The built-in encoder's coder methods.
    const char* methods[] = {"TwoLoop", "Faac", "Anmr", "Fast"};
    for (int row = 0; row < 4; ++row) {
        AudioRow r{"AacMethod_" + std::string(methods[row]), mp4, ".mp4", "AAC", "aac", [row](AdvancedObject& a) {
                       a.EncodeOption_AudioAACEncoderMethod = row;
                   }};
        // This ffmpeg has no FAAC-like coder: written as its default.
        r.codecName = "aac";
        if (row == 2)
            r.part = QStringLiteral(" -aac_coder:a anmr");
        rows.push_back(r);
    }
    for (int row = 0; row < 4; ++row)
        rows.push_back({"AacStereoCoding_" + std::to_string(row),
                        mp4,
                        ".mp4",
                        "AAC",
                        "aac",
                        [row](AdvancedObject& a) { a.EncodeOption_AudioAACStereoEncoding = row; },
                        {},
                        "aac"});
    // The DTS profile list: the DTS encoder writes the core stream only.
    for (int row = 0; row < 5; ++row) {
        AudioRow r{
            "DtsProfile_" + std::to_string(row), QStringLiteral("MKV"), ".mkv", "DTS", "dca", [row](AdvancedObject& a) {
                a.EncodeOption_AudioDTSProfile = row;
            }};
        // The encoder writes the core stream only: the profiles are
        // greyed, and written as none.
        r.codecName = "dts";
        rows.push_back(r);
    }
    // AC-3 coupling, on both encoders that have it.
    for (const char* codec : {"AC3", "EAC3"}) {
        const QString name = QString::fromLatin1(codec).toLower();
        rows.push_back({std::string(codec) + "_CouplingOff",
                        QStringLiteral("MKV"),
                        ".mkv",
                        codec,
                        name,
                        [](AdvancedObject& a) { a.EncodeOption_AudioAC3ChannelCoupling = false; },
                        {},
                        name,
                        {},
                        QStringLiteral(" -channel_coupling:a 0")});
        for (int band = 1; band <= 15; band += 7)
            rows.push_back({std::string(codec) + "_CouplingStartBand_" + std::to_string(band),
                            QStringLiteral("MKV"),
                            ".mkv",
                            codec,
                            name,
                            [band](AdvancedObject& a) { a.EncodeOption_AudioAC3cplStartBand = band; },
                            {},
                            name,
                            {},
                            QStringLiteral(" -cpl_start_band:a %1").arg(band)});
    }
    for (int level = 0; level <= 12; ++level)
        rows.push_back({"FlacLevel_" + std::to_string(level),
                        QStringLiteral("MKV"),
                        ".mkv",
                        "FLAC",
                        "flac",
                        [level](AdvancedObject& a) { a.EncodeOption_AudioFLACCompLvl = level; },
                        {},
                        "flac"});
    rows.push_back({"Mp3Abr",
                    QStringLiteral("MKV"),
                    ".mkv",
                    "MP3",
                    "libmp3lame",
                    [](AdvancedObject& a) { a.EncodeOption_AudioMP3ABR = true; },
                    {},
                    "mp3",
                    {},
                    " -abr:a 1"});
    rows.push_back({"Mp3NoReservoir",
                    QStringLiteral("MKV"),
                    ".mkv",
                    "MP3",
                    "libmp3lame",
                    [](AdvancedObject& a) { a.EncodeOption_AudioMP3BitReservoir = true; },
                    {},
                    "mp3",
                    {},
                    " -reservoir:a 0"});
    // Eight-bit PCM has no tag in Matroska or AVI: written as 16-bit PCM.
    for (const char* container : {"MKV", "AVI"})
        rows.push_back({std::string(container) + "_PcmS8",
                        QLatin1String(container),
                        QLatin1Char('.') + QString::fromLatin1(container).toLower(),
                        "PCM_S8",
                        "pcm_s8",
                        [](AdvancedObject&) {},
                        {},
                        "pcm_s16le"});
    return rows;
}

QString streamEntry(const QString& path, const char* entry)
{
    QString text;
    runTool(findTool(QStringLiteral("ffprobe")),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
             QStringLiteral("-show_entries"), QStringLiteral("stream=") + QLatin1String(entry), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path},
            &text);
    return text.trimmed();
}

class AudioRows : public QuietBuild<::testing::TestWithParam<AudioRow>> {};

TEST_P(AudioRows, RowRunsAndDecodesOrIsRefused)
{
    SKIP_WITHOUT_FFMPEG();
    const AudioRow& row = GetParam();
    if (!ffmpegHasEncoder(row.encoder)) {
        GTEST_SKIP() << "this ffmpeg has no " << row.encoder.toStdString() << " encoder";
    }
    const QString source = m_dir.filePath(QStringLiteral("clip.mp4"));
    // Stereo, so that the stereo and coupling tools have two channels.
    ASSERT_TRUE(makeTestClip(source, 1.0, true,
                             {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                              QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                              QStringLiteral("-ac"), QStringLiteral("2")}));
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    BatchItemPtr item = makeItem(source, folder);
    item->AudioChannels = QStringLiteral("stereo");
    item->EncodeContainer = row.container;
    item->EncodeFileExtension = row.extension;
    item->EncodeAudioStreamsObjects[0]->codec = row.codec;
    row.setUp(*item->advanced());
    BatchItems.append(item);

    QString refusal;
    try {
        BuildFFmpegCommandLine(item);
    } catch (const CommandLineBuildError& e) {
        refusal = e.message();
    }
    if (!row.refusal.isEmpty()) {
        EXPECT_TRUE(refusal.contains(row.refusal)) << refusal.toStdString();
        return;
    }
    ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    const QString& line = item->plan.encodeLine;
    if (!row.part.isEmpty()) {
        EXPECT_TRUE(line.contains(row.part)) << line.toStdString();
    }
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(2000).toStdString() << "\n" << line.toStdString();
    // No encoder-private option left unused: that warning names the output.
    EXPECT_FALSE(log.contains(QStringLiteral("has not been used"))) << log.right(2000).toStdString();
    const QString output = item->outputFile->path();
    QString decode;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-map", "0:a", "-f", "null", "-"}, &decode), 0);
    EXPECT_TRUE(decode.trimmed().isEmpty()) << decode.toStdString();
    EXPECT_EQ(streamEntry(output, "codec_name"), row.codecName);
    if (!row.profile.isEmpty()) {
        EXPECT_EQ(streamEntry(output, "profile"), row.profile);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioRows, ::testing::ValuesIn(audioRows()),
                         [](const ::testing::TestParamInfo<AudioRow>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
