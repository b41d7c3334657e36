// Settings that one codec's rules leave behind for the next one, and
// stored texts the rules keep: what the line of the second choice does.

#include "rules/format_matrix/matrix_fixture.h"

#include "batch/flag_scope.h"
#include "engine/engine_text.h"
#include "records/records.h"

namespace kestrova::test {
namespace {

using CodecChanges = MatrixTest;

// H.264 encoded or copied (the clip's), and HAP, in both containers that
// offer XVID.
TEST_F(CodecChanges, AnXvidTagIsEmptiedForTheNextCodec)
{
    SKIP_WITHOUT_FFMPEG();
    for (const auto& [container, next] :
         {std::pair{"AVI", "H264"}, std::pair{"AVI", "PassThru"}, std::pair{"AVI", "HAP"}, std::pair{"MKV", "H264"},
          std::pair{"MKV", "PassThru"}, std::pair{"MKV", "HAP"}}) {
        SCOPED_TRACE(std::string(container) + " " + next);
        BatchItemPtr item = prepareItem(QLatin1String(container));
        ASSERT_TRUE(item);
        applyContainer(QLatin1String(container));
        model.pickVideoCodec(QStringLiteral("XVID"));
        EXPECT_EQ(item->general()->EncodeOption_FOURCC, QStringLiteral("XVID"));
        model.pickVideoCodec(QLatin1String(next));
        EXPECT_EQ(item->general()->EncodeOption_FOURCC, QString());
        ASSERT_EQ(build(item), QString());
        const QString& line = item->plan.encodeLine;
        EXPECT_FALSE(line.contains(QLatin1String(" -tag:v"))) << line.toStdString();
        QString log;
        ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
        const QString probed = qstrcmp(next, "HAP") == 0 ? QStringLiteral("hap") : QStringLiteral("h264");
        EXPECT_EQ(streamCodecs(item->outputFile->path(), "video"), QStringList{probed});
    }
}

TEST_F(CodecChanges, ATransportStreamCopyThenH265Encodes)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = prepareItem(QStringLiteral("MPEG TS"));
    ASSERT_TRUE(item);
    applyContainer(QStringLiteral("MPEG TS"));
    model.pickVideoCodec(QStringLiteral("PassThru"));
    EXPECT_TRUE(item->general()->EncodeOption_H264Bitstream);
    model.pickVideoCodec(QStringLiteral("H265"));
    EXPECT_TRUE(item->general()->EncodeOption_H264Bitstream) << "left on by the H.265 rules";
    ASSERT_EQ(build(item), QString());
    const QString& line = item->plan.encodeLine;
    EXPECT_FALSE(line.contains(QLatin1String("mp4toannexb"))) << line.toStdString();
    QString log;
    ASSERT_EQ(runLine(line, &log), 0) << log.right(1500).toStdString();
    EXPECT_EQ(streamCodecs(item->outputFile->path(), "video"), QStringList{QStringLiteral("hevc")});

    // The copy itself keeps its start-code conversion.
    model.pickVideoCodec(QStringLiteral("PassThru"));
    ASSERT_EQ(build(item), QString());
    EXPECT_TRUE(item->plan.encodeLine.contains(QLatin1String(" -bsf:v h264_mp4toannexb")));
}

// MOV has no tag for planar 4:2:0 raw pictures (ffmpeg writes them anyway,
// warns and ends with 0): RAWVIDEO picked after H264 in MOV takes UYVY
// 4:2:2, which it tags, and the file is written without a warning and read
// back as raw pictures, beside PCM and beside AAC alike.
TEST_F(CodecChanges, RawVideoAfterH264InMovIsWrittenInAFormatMovTags)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = prepareItem(QStringLiteral("MOV"));
    ASSERT_TRUE(item);
    applyContainer(QStringLiteral("MOV"));
    model.pickVideoCodec(QStringLiteral("H264"));
    model.pickVideoCodec(QStringLiteral("RAWVIDEO"));
    EXPECT_EQ(item->video()->PixelFormat, QStringLiteral("UYVY422"));
    for (const char* sound : {"PCM_S16LE", "AAC"}) {
        SCOPED_TRACE(sound);
        item->EncodeAudioStreamsObjects[0]->codec = QLatin1String(sound);
        ASSERT_EQ(build(item), QString());
        QString log;
        ASSERT_EQ(runLine(item->plan.encodeLine, &log), 0);
        EXPECT_FALSE(engine::FFmpegErrorChecking(log)) << log.right(800).toStdString();
        EXPECT_EQ(streamCodecs(item->outputFile->path(), "video"), QStringList{QStringLiteral("rawvideo")});
    }
}

// A codec text from a preset that no list offers stays one token: ffmpeg
// looks for an encoder of that whole name and writes nothing else.
TEST_F(CodecChanges, AStoredCodecTextStaysOneEncoderName)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr item = prepareItem(QStringLiteral("MKV"));
    ASSERT_TRUE(item);
    LoadingSettings = true;
    item->EncodeAudioStreamsObjects[0]->codec = QStringLiteral("pcm_s16le -f null");
    ApplyContainerRules(QStringLiteral("MKV"), true);
    EXPECT_EQ(item->EncodeAudioStreamsObjects[0]->codec, QStringLiteral("pcm_s16le -f null")) << "kept";
    ASSERT_EQ(build(item), QString());
    QString log;
    EXPECT_NE(runLine(item->plan.encodeLine, &log), 0);
    EXPECT_TRUE(log.contains(QLatin1String("Unknown encoder 'pcm_s16le -f null'"))) << log.right(800).toStdString();
    const QStringList files = QDir(m_folder).entryList(QDir::Files);
    EXPECT_LE(files.size(), 1) << files.join(',').toStdString();
    for (const QString& f : files)
        EXPECT_EQ(QFileInfo(f).completeBaseName(), QStringLiteral("clip"));
}

} // namespace
} // namespace kestrova::test
