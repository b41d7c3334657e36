// Motion Interpolation of a slow recording (4 s at 10 fps, a stereo tone)
// to 30 fps, added as the filter menu adds it, from each kind of file such
// a recording comes in, as a user runs it (Add Files, a preset, the
// filter, Start All, "Send Source File to the Trash" on). The filter ends
// on the source's picture before its last, so a whole output holds the
// 115 ticks up to 3.8 s (one fewer where the source's times are
// milliseconds): every row is green, its source in the trash, and its
// output decodes to those pictures beside the whole sound.

#include "ui/main/source_matrix/source_matrix_fixture.h"

namespace kestrova::test {
namespace {

constexpr double kRecordingSeconds = 4.0;

// The recording in the container of the name's extension, its streams
// coded with `codecs`.
std::function<bool(const QString&)> slowRecording(std::initializer_list<const char*> codecs)
{
    const QStringList coded = args(codecs);
    return [coded](const QString& path) {
        return ffmpegMakes(args({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=4", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=4", "-ac", "2"})
                           + coded + QStringList{path});
    };
}

struct InterpolatedRow {
    const char* name;
    const char* file;
    const char* preset;
    std::function<bool(const QString&)> make;
    qint64 mode = 2; // the interpolation's row: 0 repeats, 1 blends, 2 compensates motion
};

const std::vector<InterpolatedRow>& interpolatedRows()
{
    const auto h264 = slowRecording({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    const auto vp8 = slowRecording({"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libopus"});
    static const std::vector<InterpolatedRow> rows{
        {"MatroskaIntoMp4", "slow screen.mkv", "MP4 Container [.mp4]", h264},
        {"MatroskaIntoMatroska", "slow screen to mkv.mkv", "MATROSKA Container [.mkv]", h264},
        {"WebmIntoMp4", "slow download.webm", "MP4 Container [.mp4]", vp8},
        {"WebmIntoWebm", "slow download to webm.webm", "WEBM Container [.webm]", vp8},
        {"FlvIntoMp4", "slow stream.flv", "MP4 Container [.mp4]", h264},
        {"FlvIntoFlv", "slow stream to flv.flv", "FLV Container [.flv]", h264},
        {"FlvRepeatedIntoFlv", "slow stream repeated.flv", "FLV Container [.flv]", h264, 0},
        {"Mp4IntoAvi", "slow phone.mp4", "AVI Container [.avi]", h264},
        {"Mp4BlendedIntoMatroska", "slow phone blended.mp4", "MATROSKA Container [.mkv]", h264, 1},
    };
    return rows;
}

class InterpolatedRows : public SourceMatrixFixture {};

TEST_F(InterpolatedRows, AreGreenWithThePicturesTheFilterMakesOfEachKindOfSource)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<InterpolatedRow>& rows = interpolatedRows();
    QStringList files;
    for (const InterpolatedRow& row : rows) {
        files << sources.filePath(QLatin1String(row.file));
        ASSERT_TRUE(row.make(files.back())) << "could not make " << row.file;
    }
    const std::vector<BatchItemPtr> items = run(files, presetsOf(rows), [&](int at, BatchItem& item) {
        selectRow(at);
        ASSERT_TRUE(addFilterEntry(QStringLiteral("Frame Rate Motion Interpolation")));
        item.EncodeFilterObjects.back()->minterpolateFPS = QStringLiteral("30");
        item.EncodeFilterObjects.back()->minterpolatemimode = rows[size_t(at)].mode;
    });
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const BatchItem& item = *items[i];
        Expected expected;
        expected.seconds = kRecordingSeconds;
        expected.picture = expected.sound = true;
        expected.channels = kSourceChannels;
        if (const ContainerTrait* trait = traitOf({rows[i].preset, true, true}))
            expected.extraSoundSeconds = trait->extraSoundSeconds;
        // 3.8 s of ticks at 30 fps: the picture's span is the sound's, less
        // the source's last two frames.
        expected.minFrames = 114;
        expected.maxFrames = 116;
        const Decoded decoded = decodeToEnd(outputOf(item));
        QStringList wrong = shortfalls(decoded, expected);
        // The span held against the picture's own: 3.8 s and a tick.
        wrong.removeIf([](const QString& w) { return w.startsWith(QLatin1String("picture ")); });
        if (const DecodedStream* v = decoded.firstOf("video"); v && std::abs(v->pictureSeconds() - 3.83) > 0.1)
            wrong << QStringLiteral("picture %1 s of 3.83 s").arg(v->pictureSeconds(), 0, 'f', 3);
        const std::string facts = rowFacts(files[int(i)], item, QString(), decoded, wrong);
        EXPECT_TRUE(item.IsConverted && !item.failure.isSet()) << facts;
        EXPECT_TRUE(wrong.isEmpty()) << facts;
        EXPECT_TRUE(trash.moved().contains(files[int(i)])) << "a whole output sends its source to the trash";
    }
}

} // namespace
} // namespace kestrova::test
