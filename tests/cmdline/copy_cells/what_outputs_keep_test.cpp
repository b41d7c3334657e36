// What an output cannot keep of its source is told on the row before
// Start (the plan's "Not kept", the notes of what is written otherwise) or
// the choice is refused; what the line writes decodes as the row says.
// Real clips, added as Add Files adds them, given their container's rules,
// built by the real builder and run.

#include "cmdline/copy_cells/copy_cells_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "records/filter_record.h"
#include "support/phone_clips.h"
#include "support/sound_layout_media.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrova::test {
namespace {

class WhatOutputsKeep : public PresetItemTest {
protected:
    static QJsonObject firstStream(const QString& path, const char* type)
    {
        for (const auto& s : streamsOf(path))
            if (s.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String(type))
                return s.toObject();
        return {};
    }

    // The verdict of the PassThru row of the video codec list.
    RowVerdict videoPassThruVerdict(const BatchItem& item)
    {
        const QStringList rows = model.control(ctl::Convert_VideoCodec).rows;
        const qsizetype row = rows.indexOf(QStringLiteral("PassThru"));
        EXPECT_GE(row, 0);
        QList<QVariant> values;
        for (const QString& r : rows)
            values << QVariant(r);
        return choiceRowVerdicts(item, ChoiceField{ChoiceRecord::Video, "codec"}, values, true)[size_t(row)];
    }
};

// A phone's clip turned by 90 degrees, copied: QuickTime's files carry the
// turn, Matroska's do not, and the row says so; in neither are the stored
// pictures squeezed to the turned picture's ratio.
TEST_F(WhatOutputsKeep, TurnOfACopyIsKeptOrTold)
{
    SKIP_WITHOUT_FFMPEG();
    const QString path = m_dir.filePath(QStringLiteral("phone.mp4"));
    ASSERT_TRUE(makeRotatedClip(path, 90, 240, 320, 1.0));
    const BatchItemPtr clip = imported(path);
    ASSERT_TRUE(clip);
    struct Case {
        const char* container;
        const char* extension;
        bool turnKept;
    };
    int round = 0;
    for (const Case& c : {Case{"MKV", ".mkv", false}, Case{"MP4", ".mp4", true}}) {
        SCOPED_TRACE(c.container);
        const BatchItemPtr item =
            itemUnder(*clip, QLatin1String(c.container), QLatin1String(c.extension), false, ++round);
        ASSERT_TRUE(item);
        model.pickVideoCodec(QStringLiteral("PassThru"));
        ASSERT_EQ(build(item), QString());
        const LinePlan& plan = item->plan;
        EXPECT_EQ(plan.notKept.contains(QLatin1String("the rotation by 90 degrees")), !c.turnKept)
            << plan.notKept.toStdString();
        EXPECT_FALSE(plan.encodeLine.contains(QLatin1String("-aspect 240:320"))) << plan.encodeLine.toStdString();
        QString log;
        ASSERT_EQ(runLine(plan.encodeLine, &log), 0) << log.right(1500).toStdString();
        const QString output = item->outputFile->path();
        const QJsonObject video = firstStream(output, "video");
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
        const QString sar = video.value(QStringLiteral("sample_aspect_ratio")).toString();
        EXPECT_TRUE(sar.isEmpty() || sar == QLatin1String("1:1")) << sar.toStdString();
        EXPECT_EQ(clockwiseTurnOf(displayMatrixRotation(output)), c.turnKept ? 90 : 0);
    }
}

// A field recorder's twelve tracks beside a film, through the DVD's VOB:
// its sound holds eight channels, and the row says the other four are lost.
TEST_F(WhatOutputsKeep, ChannelsPastTheContainersCountAreTold)
{
    SKIP_WITHOUT_FFMPEG();
    const QString path = m_dir.filePath(QStringLiteral("film.mkv"));
    ASSERT_TRUE(makeFilmWithUnlaidTracks(path));
    const BatchItemPtr clip = imported(path);
    ASSERT_TRUE(clip);
    const BatchItemPtr item = itemUnder(*clip, QStringLiteral("VOB"), QStringLiteral(".vob"), false);
    ASSERT_TRUE(item);
    ASSERT_EQ(build(item), QString());
    EXPECT_TRUE(item->plan.notKept.contains(QLatin1String("4 of the 12 channels of audio 1")))
        << item->plan.notKept.toStdString();
    QString log;
    ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    EXPECT_EQ(firstStream(item->outputFile->path(), "audio").value(QStringLiteral("channels")).toInt(), 8);
}

// A crop beside a picture copy: the PassThru row is greyed with the
// reason, and a stored item of both is refused at Start in words, not by
// ffmpeg ("Filtering and streamcopy cannot be used together").
TEST_F(WhatOutputsKeep, FilterBesideAPictureCopyIsRefused)
{
    SKIP_WITHOUT_FFMPEG();
    const QString path = sourceClip(QSize(160, 120));
    ASSERT_FALSE(path.isEmpty());
    const BatchItemPtr clip = imported(path);
    ASSERT_TRUE(clip);
    const BatchItemPtr item = itemUnder(*clip, QStringLiteral("MKV"), QStringLiteral(".mkv"), false);
    ASSERT_TRUE(item);
    auto crop = std::make_shared<FilterObject>();
    crop->filterKind = QStringLiteral("Video");
    crop->filterType = QStringLiteral("Cropping");
    crop->CropTop = 8;
    crop->CropBottom = 8;
    item->EncodeFilterObjects.push_back(crop);
    const RowVerdict verdict = videoPassThruVerdict(*item);
    EXPECT_FALSE(verdict.taken);
    EXPECT_TRUE(verdict.reason.contains(QLatin1String("a copy of the picture takes no video filter (Cropping)")))
        << verdict.reason.toStdString();
    model.pickVideoCodec(QStringLiteral("PassThru"));
    item->video()->codec = QStringLiteral("PassThru");
    EXPECT_TRUE(build(item).contains(QLatin1String("the item's video filters (Cropping) cannot be applied to it")));
}

// GXF takes PAL's and NTSC's pictures only: a copy of a PAL source's
// MPEG-2 is offered and runs, one of a small picture is greyed with the
// reason.
TEST_F(WhatOutputsKeep, GxfCopiesPicturesOfTheStandardsOnly)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case {
        const char* size;
        bool offered;
    };
    int round = 0;
    for (const Case& c : {Case{"720x576", true}, Case{"320x240", false}}) {
        SCOPED_TRACE(c.size);
        const QString path = m_dir.filePath(QStringLiteral("mpeg2-%1.mkv").arg(QLatin1String(c.size)));
        ASSERT_EQ(runTool(ffmpegPath(),
                          {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc2=s=%1:r=25:d=1").arg(QLatin1String(c.size)), "-c:v", "mpeg2video",
                           "-b:v", "2M", path}),
                  0);
        const BatchItemPtr clip = imported(path);
        ASSERT_TRUE(clip);
        const BatchItemPtr item = itemUnder(*clip, QStringLiteral("GXF"), QStringLiteral(".gxf"), false, ++round);
        ASSERT_TRUE(item);
        const RowVerdict verdict = videoPassThruVerdict(*item);
        EXPECT_EQ(verdict.taken, c.offered) << verdict.reason.toStdString();
        if (!c.offered) {
            EXPECT_TRUE(verdict.reason.contains(QLatin1String("PAL's or NTSC's size only")))
                << verdict.reason.toStdString();
            continue;
        }
        model.pickVideoCodec(QStringLiteral("PassThru"));
        ASSERT_EQ(build(item), QString());
        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0) << log.right(1500).toStdString();
        EXPECT_EQ(streamCodecs(item->outputFile->path(), "video"), QStringList{QStringLiteral("mpeg2video")});
    }
}

// A 60 fps clip through Animated GIF: GIF times its pictures in
// hundredths of a second, so the line writes 50 fps and the row says so;
// the file plays its second. The rows above 50 fps are not offered.
TEST_F(WhatOutputsKeep, GifIsWrittenAtARateItTimes)
{
    SKIP_WITHOUT_FFMPEG();
    const QString path = m_dir.filePath(QStringLiteral("sixty.mp4"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=60:d=1", "-c:v", "libx264",
                       "-preset", "ultrafast", "-pix_fmt", "yuv420p", path}),
              0);
    const BatchItemPtr clip = imported(path);
    ASSERT_TRUE(clip);
    const BatchItemPtr item = itemUnder(*clip, QStringLiteral("GIF"), QStringLiteral(".gif"), false);
    ASSERT_TRUE(item);
    model.pickVideoCodec(QStringLiteral("GIF"));
    const QStringList rates = model.control(ctl::VideoFPS).rows;
    EXPECT_FALSE(rates.contains(QStringLiteral("60fps"))) << rates.join(',').toStdString();
    EXPECT_TRUE(rates.contains(QStringLiteral("50fps")));
    ASSERT_EQ(build(item), QString());
    const LinePlan& plan = item->plan;
    EXPECT_TRUE(plan.encodeLine.contains(QLatin1String(" -r 50"))) << plan.encodeLine.toStdString();
    EXPECT_TRUE(plan.mendNotes.join(QLatin1Char('\n')).contains(QLatin1String("written at 50 fps")))
        << plan.mendNotes.join(QLatin1Char(0x0a)).toStdString();
    QString log;
    ASSERT_EQ(runLine(plan.encodeLine, &log), 0) << log.right(1500).toStdString();
    // The picture times GIF keeps, as a player reads them.
    QString packets;
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffprobe")),
                      {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=duration_time", "-of",
                       "csv=p=0", item->outputFile->path()},
                      &packets),
              0);
    qsizetype pictures = 0;
    double seconds = 0;
    for (const QString& line : packets.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        ++pictures;
        seconds += line.trimmed().toDouble();
    }
    EXPECT_GE(pictures, 49);
    EXPECT_LE(pictures, 52);
    EXPECT_GE(seconds, 0.96) << packets.toStdString();
    EXPECT_LE(seconds, 1.06) << packets.toStdString();
}

} // namespace
} // namespace kestrova::test
