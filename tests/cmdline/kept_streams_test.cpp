// What the row says an item's output leaves of its source, record by
// record, and when an interlaced source is told.

#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/common/kept_streams.h"

#include "records/records.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrova {
namespace {

// A Matroska rip as the import reads it: video, two audio tracks, two
// subtitle tracks, a data stream, a cover and a font; one video and one
// audio record.
std::shared_ptr<BatchItem> rip()
{
    auto item = std::make_shared<BatchItem>();
    item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p(progressive), 160x120\r\n");
    item->AudioStreams = QStringLiteral("Stream #0:1(eng): Audio: aac, 48000 Hz, 5.1\r\n"
                                        "Stream #0:2(ger): Audio: aac, 48000 Hz, stereo\r\n");
    item->SubtitlesStreams = QStringLiteral("Stream #0:3(eng): Subtitle: subrip\r\n"
                                            "Stream #0:4(ger): Subtitle: ass\r\n");
    item->DataStreams = QStringLiteral("0:5\r\n");
    item->OtherStreams = QStringLiteral("Stream #0:6: Video: mjpeg, yuvj420p, 300x300 (attached pic)\r\n"
                                        "Stream #0:7: Attachment: ttf\r\n");
    item->EncodeFileExtension = QStringLiteral(".mkv");
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    auto video = std::make_shared<VideoObject>();
    video->codec = QStringLiteral("H264");
    item->EncodeVideoStreamsObjects.push_back(video);
    item->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    return item;
}

std::shared_ptr<SubtitleObject> subtitle(const char* type, qint64 stream)
{
    auto record = std::make_shared<SubtitleObject>();
    record->Type = QLatin1String(type);
    if (record->Type == QLatin1String("Soft"))
        record->StreamCopy = stream + 1; // counted from 1
    else
        record->StreamHardBurnStreamID = stream;
    return record;
}

TEST(KeptStreams, WhatTheOutputLeavesOut)
{
    struct Case {
        const char* name;
        std::function<void(BatchItem&)> change;
        QString text;
    };
    const Case cases[] = {
        {"the records as imported", [](BatchItem&) {},
         "Not kept: 1 cover picture, 1 audio, 2 subtitle tracks, 1 data stream, 1 attachment"},
        {"both tracks, a soft and a burned subtitle",
         [](BatchItem& it) {
             auto second = std::make_shared<AudioObject>();
             second->streamID = 1;
             it.EncodeAudioStreamsObjects.push_back(second);
             it.EncodeSubtitleObjects = {subtitle("Soft", 1), subtitle("Hard", 0)};
             it.DataStreams.clear();
         },
         "Not kept: 1 cover picture, 1 attachment"},
        {"the same track twice, and an outside file",
         [](BatchItem& it) {
             it.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
             auto outside = std::make_shared<AudioObject>();
             outside->ExternalFile = makeFile(QStringLiteral("/music/other.mp3"));
             outside->streamID = 1;
             it.EncodeAudioStreamsObjects.push_back(outside);
         },
         "Not kept: 1 cover picture, 1 audio, 2 subtitle tracks, 1 data stream, 1 attachment"},
        {"all streams", [](BatchItem& it) { it.general()->EncodeOption_AllwayAllStream = true; }, ""},
        {"no video record: no video, all streams or not",
         [](BatchItem& it) {
             it.general()->EncodeOption_AllwayAllStream = true;
             it.EncodeVideoStreamsObjects.clear();
         },
         "Not kept: 1 video, 1 cover picture"},
        {"a second moving picture",
         [](BatchItem& it) {
             it.OtherStreams = QStringLiteral("Stream #0:6: Video: h264, yuv420p, 640x360\r\n");
             it.AudioStreams = QStringLiteral("Stream #0:1: Audio: aac\r\n");
             it.SubtitlesStreams.clear();
             it.DataStreams.clear();
         },
         "Not kept: 1 video"},
        {"an animated GIF, which holds no sound: both tracks go",
         [](BatchItem& it) {
             it.EncodeContainer = QStringLiteral("GIF");
             it.EncodeFileExtension = QStringLiteral(".gif");
             it.SubtitlesStreams.clear();
             it.DataStreams.clear();
             it.OtherStreams.clear();
         },
         "Not kept: 2 audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = rip();
        c.change(*item);
        EXPECT_EQ(notKeptText(*item), c.text);
    }
}

TEST(KeptStreams, ASongsCoverIsKeptWhereTheContainerHoldsOne)
{
    auto song = std::make_shared<BatchItem>();
    song->VideoStreams = QStringLiteral("Stream #0:1: Video: mjpeg, yuvj444p, 64x64, 90k tbn (attached pic)\r\n");
    song->AudioStreams = QStringLiteral("Stream #0:0: Audio: mp3, 44100 Hz, mono\r\n");
    song->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    song->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    for (const char* extension : {".mp3", ".M4A", ".flac"}) {
        song->EncodeFileExtension = QLatin1String(extension);
        EXPECT_TRUE(keepsCoverPicture(*song)) << extension;
        EXPECT_EQ(notKeptText(*song), QString()) << extension;
    }
    for (const char* extension : {".wav", ".ogg", ".opus", ".ac3", ".aac", ".wma", ".mka", ".caf"}) {
        song->EncodeFileExtension = QLatin1String(extension);
        EXPECT_FALSE(keepsCoverPicture(*song)) << extension;
        EXPECT_EQ(notKeptText(*song), QStringLiteral("Not kept: 1 cover picture")) << extension;
    }
    // A moving picture is no cover, and an output with video keeps its own.
    song->EncodeFileExtension = QStringLiteral(".mp3");
    song->VideoStreams = QStringLiteral("Stream #0:1: Video: h264, yuv420p, 64x64\r\n");
    EXPECT_FALSE(keepsCoverPicture(*song));
    // A video preset over a song has no picture to encode but the cover:
    // it keeps the cover as one where the container holds one, and the
    // row tells of it where not.
    song->VideoStreams = QStringLiteral("Stream #0:1: Video: mjpeg, 64x64 (attached pic)\r\n");
    song->EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    for (const char* extension : {".mp4", ".m4v", ".mp3"}) {
        song->EncodeFileExtension = QLatin1String(extension);
        EXPECT_TRUE(keepsCoverPicture(*song)) << extension;
        EXPECT_EQ(notKeptText(*song), QString()) << extension;
    }
    for (const char* extension : {".mkv", ".mov", ".webm", ".avi", ".ts"}) {
        song->EncodeFileExtension = QLatin1String(extension);
        EXPECT_FALSE(keepsCoverPicture(*song)) << extension;
        EXPECT_EQ(notKeptText(*song), QStringLiteral("Not kept: 1 cover picture")) << extension;
    }
}

// A song with a cover through a video preset whose muxer writes sound only
// beside a picture (MXF, GXF and DV, which takes exactly one picture and
// one sound) is refused at Start with the reason; a container that takes
// sound alone runs it.
TEST(KeptStreams, ASongIsRefusedWhereSoundGoesOnlyBesideAPicture)
{
    auto song = std::make_shared<BatchItem>();
    song->VideoStreams = QStringLiteral("Stream #0:1: Video: mjpeg, yuvj444p, 64x64, 90k tbn (attached pic)\r\n");
    song->AudioStreams = QStringLiteral("Stream #0:0: Audio: mp3, 44100 Hz, stereo\r\n");
    song->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    song->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    auto video = std::make_shared<VideoObject>();
    video->codec = QStringLiteral("DVVideo");
    song->EncodeVideoStreamsObjects.push_back(video);
    auto audio = std::make_shared<AudioObject>();
    audio->codec = QStringLiteral("PCM_S16LE");
    song->EncodeAudioStreamsObjects.push_back(audio);
    struct Case {
        const char* container;
        const char* extension;
        const char* named; // the container the refusal names; null: taken
    };
    const Case cases[] = {
        {"MOV", ".dv", "DV"},     {"MXF", ".mxf", "MXF"},   {"GXF", ".gxf", "GXF"},
        {"MOV", ".mov", nullptr}, {"MKV", ".mkv", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + c.extension);
        song->EncodeContainer = QLatin1String(c.container);
        song->EncodeFileExtension = QLatin1String(c.extension);
        const std::vector<ChoiceProblem> problems = encoderChoiceProblems(*song);
        const auto alone = std::find_if(problems.begin(), problems.end(), [](const ChoiceProblem& p) {
            return p.refused.contains(QLatin1String("writes sound only beside a video stream"));
        });
        if (!c.named) {
            EXPECT_EQ(alone, problems.end()) << alone->message.toStdString();
            continue;
        }
        ASSERT_NE(alone, problems.end());
        EXPECT_FALSE(alone->mend);
        EXPECT_TRUE(alone->message.startsWith(QStringLiteral("The %1 container").arg(QLatin1String(c.named))))
            << alone->message.toStdString();
        EXPECT_TRUE(alone->field && alone->field->is(ChoiceRecord::Audio, "codec"));
    }
}

TEST(KeptStreams, AnInterlacedSourceEncodedAsItStands)
{
    auto item = rip();
    EXPECT_EQ(interlacedSourceText(*item), QString()) << "progressive";
    for (const char* order : {"top first", "bottom first", "top coded first (swapped)"}) {
        item->VideoStreams = QStringLiteral("Stream #0:0[0x100]: Video: mpeg2video (Main), yuv420p(tv, %1), "
                                            "1920x1080 [SAR 1:1 DAR 16:9], 25 fps\r\n")
                                 .arg(QLatin1String(order));
        EXPECT_EQ(interlacedSourceText(*item), QStringLiteral("Interlaced source, no deinterlace filter")) << order;
    }
    struct Case {
        const char* name;
        std::function<void(BatchItem&)> change;
    };
    const Case quiet[] = {
        {"copied as it is", [](BatchItem& it) { it.video()->codec = QStringLiteral("PassThru"); }},
        {"a deinterlacer",
         [](BatchItem& it) {
             auto filter = std::make_shared<FilterObject>();
             filter->filterType = QStringLiteral("Bob Weaver Deinterlacing");
             it.EncodeFilterObjects.push_back(filter);
         }},
        {"encoded interlaced", [](BatchItem& it) { it.advanced()->EncodeOption_264ForceInterlaced = true; }},
        {"no video", [](BatchItem& it) { it.EncodeVideoStreamsObjects.clear(); }},
    };
    for (const Case& c : quiet) {
        auto copy = std::make_shared<BatchItem>(*item);
        copy->EncodeVideoStreamsObjects = {std::make_shared<VideoObject>(*item->video())};
        copy->EncodeAdvancedObject = {std::make_shared<AdvancedObject>()};
        c.change(*copy);
        EXPECT_EQ(interlacedSourceText(*copy), QString()) << c.name;
    }
}

// The bits of a sample the picture's pixel format holds, as the probe and
// the line name the formats: what the row compares to tell the bits a
// lossless encoder or an HDR picture loses.
TEST(KeptStreams, ThePixelFormatsBits)
{
    const std::pair<const char*, int> formats[] = {
        {" YUV420P(TV, PROGRESSIVE)", 8},
        {"yuv422p", 8},
        {"rgb24", 8},
        {"bgra", 8},
        {" YUV420P10LE(TV, BT2020NC/BT2020/SMPTE2084, PROGRESSIVE)", 10},
        {"p010le", 10},
        {"nv20le", 10},
        {"gbrp12le", 12},
        {" GRAY16LE(PC, PROGRESSIVE)", 16},
        {"RGB48BE", 16},
        {"rgba64le", 16},
        {"yuva444p16le", 16},
        {"rgb565le", 5},
        {"", 0},
        {"No pixelformat", 0},
    };
    for (const auto& [format, bits] : formats)
        EXPECT_EQ(pixelFormatBits(QLatin1String(format)), bits) << format;
}

// How much of the colour each pixel format holds, as the probe and the line
// name the formats: what the row compares to tell the colour a lossless
// encoder is given less of.
TEST(KeptStreams, ThePixelFormatsColour)
{
    const std::pair<const char*, const char*> formats[] = {
        {" YUV444P(TV, PROGRESSIVE)", "4:4:4"},
        {"yuvj444p", "4:4:4"},
        {"yuva444p10le", "4:4:4"},
        {"rgb24", "4:4:4"},
        {"gbrp10le", "4:4:4"},
        {"bgr0", "4:4:4"},
        {"nv24", "4:4:4"},
        {"yuv422p10le", "4:2:2"},
        {"uyvy422", "4:2:2"},
        {"nv16", "4:2:2"},
        {"y210le", "4:2:2"},
        {" YUV420P(TV, BT709, PROGRESSIVE)", "4:2:0"},
        {"nv12", "4:2:0"},
        {"p010le", "4:2:0"},
        {"yuv411p", "4:1:1"},
        {"uyyvyy411", "4:1:1"},
        {"yuv410p", "4:1:0"},
        {"yuv440p", "4:4:0"},
        // A grey picture holds no colour to lose.
        {"gray16le", ""},
        {"ya8", ""},
        {"", ""},
        {"No pixelformat", ""},
    };
    for (const auto& [format, named] : formats) {
        const std::optional<ColourSampling> sampling = pixelFormatColourSampling(QLatin1String(format));
        EXPECT_EQ(sampling ? colourSamplingText(*sampling) : QString(), QLatin1String(named)) << format;
    }
}

// What the build tells of the picture beside the streams, where the output
// writes a picture: a sound-only output of a film has none to lose.
TEST(KeptStreams, ThePicturesLossesStandWithItsOwnParts)
{
    auto item = rip();
    item->OtherStreams.clear();
    item->AudioStreams = QStringLiteral("Stream #0:1(eng): Audio: aac, 48000 Hz, 5.1\r\n");
    item->SubtitlesStreams.clear();
    item->DataStreams.clear();
    const QStringList losses{QStringLiteral("2 of the 10 bits of the picture")};
    EXPECT_EQ(notKeptText(*item, true, losses), QStringLiteral("Not kept: 2 of the 10 bits of the picture"));
    item->EncodeVideoStreamsObjects.clear();
    EXPECT_EQ(notKeptText(*item, true, losses), QStringLiteral("Not kept: 1 video"));
}

} // namespace
} // namespace kestrova
