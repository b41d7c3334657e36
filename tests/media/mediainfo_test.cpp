/*
 * Checks how a mediainfo text report becomes facts and then the texts of a batch item. Hand-built
 * report lines go through parseMediaInfoReport, and fillItemFromMediaInfo turns the resulting
 * facts into item fields; readColourFacts takes the colour tags from the same kind of lines in a
 * separate pass. The last test runs the real tool on a clip made with ffmpeg, then hides the tool
 * by changing PATH. Only that test has the ImportTest fixture, so a plain test that changes module
 * state must reset it itself.
 */
#include "media_fixture.h"

#include "batch/batch_list.h"
#include "media/mediainfo.h"
#include "prefs/output_choice.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Pads the key to 41 columns before the colon; a longer key would be kept whole, not cut.
QString line(const char* key, const char* value)
{
    return QString::fromLatin1(key).leftJustified(41) + QStringLiteral(": ") + QLatin1String(value);
}

// Repeats some keys across sections with different values on purpose: Duration is 1 h 23 min in
// General but 1 h 22 min in Video, and the Audio section ends with a BT.2020 primaries line, so a
// value taken from the wrong section shows up.
QStringList usualReport()
{
    return {QStringLiteral("General"),
            line("Format", "MPEG-4"),
            line("File size", "1.23 GiB"),
            line("Duration", "1 h 23 min"),
            QString(),
            QStringLiteral("Video"),
            line("Format", "AVC"),
            line("Duration", "1 h 22 min"),
            line("Bit rate mode", "Variable"),
            line("Bit rate", "5 000 kb/s"),
            line("Width", "1 920 pixels"),
            line("Height", "1 080 pixels"),
            line("Display aspect ratio", "16:9"),
            line("Frame rate mode", "Constant"),
            line("Frame rate", "25.000 FPS"),
            line("Color space", "YUV"),
            line("Chroma subsampling", "4:2:0"),
            line("Color range", "Limited"),
            line("Color primaries", "BT.709"),
            line("Transfer characteristics", "BT.709"),
            line("Matrix coefficients", "BT.709"),
            QString(),
            QStringLiteral("Audio"),
            line("Format", "AAC LC"),
            line("Bit rate", "192 kb/s"),
            line("Channel(s)", "2 channels"),
            line("Sampling rate", "48.0 kHz"),
            line("Color primaries", "BT.2020")};
}

} // namespace

TEST(MediaInfoReport, TheUsualReport)
{
    const MediaInfoFacts f = parseMediaInfoReport(usualReport());
    EXPECT_EQ(f.fileSizeText, QStringLiteral("1.23 GiB"));
    // The General value, not the 1 h 22 min of the Video section.
    EXPECT_EQ(f.durationText, QStringLiteral("1 h 23 min"));
    EXPECT_EQ(f.videoFormat, QStringLiteral("H264"));
    EXPECT_EQ(f.videoBitRate, QStringLiteral("5 000 kb/s"));
    // The unit and the space that groups the digits are both dropped: "1 920 pixels" gives 1920.
    EXPECT_EQ(f.videoWidth, QStringLiteral("1920"));
    EXPECT_EQ(f.videoHeight, QStringLiteral("1080"));
    EXPECT_EQ(f.videoDAR, QStringLiteral("DAR16:9"));
    EXPECT_EQ(f.videoFrameRate, QStringLiteral("25.000 FPS"));
    EXPECT_EQ(f.videoColorSpace, QStringLiteral("YUV"));
    EXPECT_EQ(f.videoChromaSubsampling, QStringLiteral("420"));
    EXPECT_EQ(f.audioFormat, QStringLiteral("AAC LC"));
    EXPECT_EQ(f.audioBitRate, QStringLiteral("192 kb/s"));
    EXPECT_EQ(f.audioChannels, QStringLiteral("2channels"));
    EXPECT_EQ(f.audioSamplingRate, QStringLiteral("48.0kHz"));

    // The item's container is expected to follow the current output choice, so that choice is set
    // before the item is filled.
    initialiseModuleState();
    outputChoices().CurrentEncodeContainer = QStringLiteral("MKV");
    BatchItem item;
    fillItemFromMediaInfo(item, f, makeFile(QStringLiteral("/m.mp4")), {});
    EXPECT_EQ(item.VideoBitrate, QStringLiteral("5 000 KB/S"));
    EXPECT_EQ(item.VideoResolution, QStringLiteral("1920X1080"));
    EXPECT_EQ(item.VideoPixelFormat, QStringLiteral("YUV420"));
    EXPECT_EQ(item.AudioChannels, QStringLiteral("2CHANNELS"));
    EXPECT_EQ(item.AudioSampleRate, QStringLiteral("48.0KHZ"));
    EXPECT_EQ(item.Filesize, QStringLiteral("1.23 GiB"));
    // The display text closes up the spaces inside the rates, 5 000 KB/S becoming 5000KB/S, while
    // VideoBitrate keeps them.
    EXPECT_EQ(item.VideoDisplayInfo, QStringLiteral("H264 YUV420 1920X1080 DAR16:9 5000KB/S 25.000FPS"));
    EXPECT_EQ(item.AudioDisplayInfo, QStringLiteral("AAC LC 48.0KHZ 2CHANNELS 192KB/S"));
    EXPECT_EQ(item.EncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(item.AudioChannelCount, 1);
    // No TearDown runs for a plain test, so the MKV choice is cleared here for the tests that
    // follow.
    initialiseModuleState();
}

TEST(MediaInfoReport, SectionsAndWholeKeys)
{
    // No video section.
    const MediaInfoFacts audioOnly = parseMediaInfoReport(
        {QStringLiteral("General"), line("Duration", "3 s"), QStringLiteral("Audio #1  "), line("Format", "FLAC"),
         QStringLiteral("Audio #2"), line("Format", "Opus"), QStringLiteral("Text"), line("Format", "UTF-8")});
    EXPECT_TRUE(audioOnly.videoFrameRate.isEmpty());
    EXPECT_EQ(audioOnly.audioFormat, QStringLiteral("UTF-8")); // the audio section stays open to the end
    BatchItem item;
    fillItemFromMediaInfo(item, audioOnly, makeFile(QStringLiteral("/a.flac")), {});
    EXPECT_EQ(item.VideoResolution, QStringLiteral("X"));
    // Six fields joined by single spaces, all empty but the resolution: two spaces come before the
    // X and three after it.
    EXPECT_EQ(item.VideoDisplayInfo, QStringLiteral("  X   "));

    // Keys are whole names; a closed video section is the general part again.
    const MediaInfoFacts f = parseMediaInfoReport(
        {QStringLiteral("Video"), line("Frame rate mode", "Constant"), line("Bit rate mode", "Variable"),
         line("Format", "HEVC"), line("Chroma subsampling", "4:2:0"), line("Duration", "9 s"), line("Format", "AVC")});
    // "Frame rate mode" and "Bit rate mode" begin with the wanted keys but must not match them.
    EXPECT_TRUE(f.videoFrameRate.isEmpty());
    EXPECT_TRUE(f.videoBitRate.isEmpty());
    // After the Chroma subsampling line the second Format no longer replaces HEVC, and the
    // Duration there counts as the general one.
    EXPECT_EQ(f.videoFormat, QStringLiteral("HEVC"));
    EXPECT_EQ(f.durationText, QStringLiteral("9 s"));
}

TEST(MediaInfoReport, ColourFactsOfTheVideoSection)
{
    // In this report the colour tags stand after Chroma subsampling, so this reader has to go on
    // past that line.
    const ColourFacts c = readColourFacts(usualReport());
    EXPECT_EQ(c.range, QStringLiteral("Limited"));
    EXPECT_EQ(c.primaries, QStringLiteral("BT.709")); // the audio line after "Audio" is not read
    EXPECT_EQ(c.transfer, QStringLiteral("BT.709"));
    EXPECT_EQ(c.matrix, QStringLiteral("BT.709"));

    // A tag of the general part that borrows a key sets nothing; two video
    // sections: the later value wins.
    const ColourFacts two = readColourFacts({QStringLiteral("General"), line("Color primaries", "forged"),
                                             QStringLiteral("Video #1"), line("Color primaries", "BT.601 NTSC"),
                                             QStringLiteral("Video #2"), line("Color primaries", "BT.709")});
    EXPECT_EQ(two.primaries, QStringLiteral("BT.709"));
    EXPECT_TRUE(readColourFacts({}).range.isEmpty());
}

TEST_F(ImportTest, MediaInfoOnARealClipAndWithoutTheTool)
{
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("mediainfo");
    // Accented letters, a space and a dollar sign check that the path reaches the tool unaltered.
    const QString clip = path(QStringLiteral("Žluťoučký $x.mp4"));
    ASSERT_TRUE(makeMp4(clip));
    const QStringList lines = GetMediaInfoLines(clip);
    const MediaInfoFacts f = parseMediaInfoReport(lines);
    EXPECT_EQ(f.videoFormat, QStringLiteral("H264"));
    EXPECT_EQ(f.videoWidth, QStringLiteral("320"));
    EXPECT_EQ(f.audioFormat, QStringLiteral("AAC LC"));

    // No tool on the PATH: no report, no item.
    const QByteArray savedPath = qgetenv("PATH");
    // The temporary folder holds no mediainfo program, so the lookup fails. PATH belongs to the
    // whole process; the checks up to its restoration are EXPECT, not ASSERT, so a failure cannot
    // return early and leave it changed.
    qputenv("PATH", dir.path().toUtf8());
    EXPECT_TRUE(mediaInfoToolPath().isEmpty());
    EXPECT_TRUE(GetMediaInfoLines(clip).isEmpty());
    // The call returns true even though no item is added.
    EXPECT_TRUE(AddFileWithMediaInfo(clip, false));
    qputenv("PATH", savedPath);
    EXPECT_TRUE(BatchItems.isEmpty());
    EXPECT_TRUE(host.mediaInfoRows.isEmpty());
}
