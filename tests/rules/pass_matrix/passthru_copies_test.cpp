// Video PassThru of a Matroska clip of each picture codec a source may hold
// (H.264, HEVC, VP9, MJPEG, MPEG-2, FFV1), as a camera's or a download's,
// into every container that offers PassThru: Matroska carries
// the pictures length-prefixed, which AVI's muxer refuses and MPEG's
// program streams write as a stream no reader finds, so the copy is written
// with its start codes there, whatever the bitstream check box holds. Each
// copy either runs green, its stream of the source's codec with every
// frame, every stream decoding, or is not offered (the PassThru row greyed
// with the stream table's reason, Start refusing); none ends red. The
// H.264 and HEVC copies are held to what is known of the muxers here; the
// others to the stream table, which its own test measures again.

#include "records/records.h"
#include "rules/format_matrix/matrix_fixture.h"

#include "cmdline/codecs/choice_mends.h"
#include "cmdline/codecs/encoder_checks.h"
#include "cmdline/encode_starter.h"
#include "engine/main_engine.h"
#include "media/import_driver.h"
#include "prefs/working_folders.h"
#include "rules/container_muxers.h"
#include "rules/stream_table.h"
#include "support/start_support.h"

namespace kestrova::test {
namespace {

struct Source {
    const char* name;
    const char* encoder;
    const char* codec; // as ffprobe names it
    const char* pixels;
};

const Source kSources[] = {
    {"H264", "libx264", "h264", "yuv420p"},           {"Hevc", "libx265", "hevc", "yuv420p"},
    {"Vp9", "libvpx-vp9", "vp9", "yuv420p"},          {"Mjpeg", "mjpeg", "mjpeg", "yuvj420p"},
    {"Mpeg2", "mpeg2video", "mpeg2video", "yuv420p"}, {"Ffv1", "ffv1", "ffv1", "yuv420p"},
};

// The containers whose muxer takes the copy; the others refuse it before
// the start.
struct Target {
    const char* container;
    bool h264;
    bool hevc;
    const char* extension = nullptr; // the container's first when null
};

const Target kTargets[] = {
    {"AVI", true, true},         {"MPEG", true, true},  {"MPEG PS", true, true},      {"VOB", true, true},
    {"MPEG TS", true, true},     {"AVCHD", true, true}, {"MP4", true, true},          {"MOV", true, true},
    {"MKV", true, true},         {"FLV", true, false},  {"ASF", true, false},         {"3GP", true, false},
    {"RealMedia", false, false}, {"MXF", false, false}, {"GXF", false, false},        {"WEBM", false, false},
    {"OGG", false, false},       {"GIF", false, false}, {"MOV", false, false, ".dv"},
};

QString extensionOf(const Target& target)
{
    if (target.extension)
        return QLatin1String(target.extension);
    const ContainerRules* rules = findVideoContainer(QLatin1String(target.container));
    return rules ? rules->video->extensions.toStringList().first() : QString();
}

// Whether the copy runs: as known for H.264 and HEVC, else as the stream
// table holds it; never into a container of the television standards'
// sizes only (GXF), which the sources' 320x240 pictures are not.
bool carries(const Source& source, const Target& target)
{
    if (takesStandardSizesOnly(QLatin1String(target.container)))
        return false;
    const QString codec = QLatin1String(source.codec);
    if (codec == QLatin1String("h264"))
        return target.h264;
    if (codec == QLatin1String("hevc"))
        return target.hevc;
    const CopyCell* cell = debianStreamTable().copyCell(QLatin1String(target.container), extensionOf(target),
                                                        TableStream::Video, codec, 0, 0, QStringLiteral(".mkv"));
    return !cell || cell->kept();
}

struct Case {
    std::string name;
    const Source* source;
    const Target* target;
    bool carried;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Source& source : kSources)
        for (const Target& target : kTargets)
            cases.push_back({caseName(QLatin1String(source.name) + "_Into_" + QLatin1String(target.container)
                                      + extensionOf(target)),
                             &source, &target, carries(source, target)});
    return cases;
}

class PassThruCopies : public MatrixTest, public ::testing::WithParamInterface<Case> {
protected:
    // 50 frames at 25 fps with a tone, made once for all the tests.
    static QString sourceFile(const Source& source)
    {
        return clipMadeOnce(QLatin1String(source.name) + QStringLiteral(".mkv"), [&](const QString& file) {
            return makeTestClip(file, 2.0, true,
                                {QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-c:v"),
                                 QLatin1String(source.encoder), QStringLiteral("-pix_fmt"),
                                 QLatin1String(source.pixels), QStringLiteral("-c:a"), QStringLiteral("aac")});
        });
    }

    static int decodedFrames(const QString& path)
    {
        QString out;
        runTool(findTool(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                &out);
        // A transport stream lists its streams under its program too, and
        // a stream with side data (MPEG-2's) ends its row with a comma.
        return out.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toInt();
    }
};

TEST_P(PassThruCopies, AreWrittenWholeOrNotOffered)
{
    SKIP_WITHOUT_FFMPEG();
    const Case& c = GetParam();
    if (!ffmpegHasEncoder(QLatin1String(c.source->encoder)))
        GTEST_SKIP() << "this ffmpeg has no " << c.source->encoder;
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(ffmpegPath());
    ffmpegCapabilities().FFmpegHasLibvorbis = ffmpegHasEncoder(QStringLiteral("libvorbis"));
    const QString source = sourceFile(*c.source);
    ASSERT_FALSE(source.isEmpty());
    m_folder = m_dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    workingFolders().OutputPath = makeFile(m_folder);
    ImportFilesToBatch({makeFile(source)});
    ASSERT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    giveToRules(item);
    setRulesHost(&model);
    const QString container = QLatin1String(c.target->container);
    item->EncodeContainer = container;
    const ContainerRules* rules = findVideoContainer(container);
    ASSERT_TRUE(rules);
    item->EncodeFileExtension = extensionOf(*c.target);
    applyContainer(container);
    item->EncodeFileExtension = extensionOf(*c.target);
    ASSERT_TRUE(rules->video->codecs.toStringList().contains(QStringLiteral("PassThru")));
    model.pickVideoCodec(QStringLiteral("PassThru"));
    ASSERT_EQ(item->video()->codec, QStringLiteral("PassThru"));
    // As the check box stands where the container's rules leave it off.
    item->general()->EncodeOption_H264Bitstream = false;

    const ChoiceField codec{ChoiceRecord::Video, "codec"};
    const std::vector<RowVerdict> row = choiceRowVerdicts(*item, codec, {QStringLiteral("PassThru")}, true);
    if (!c.carried) {
        EXPECT_FALSE(row[0].taken);
        // Named as the container the row writes: a .dv file under MOV is DV.
        const QString named =
            sameText(item->EncodeFileExtension, QStringLiteral(".dv")) ? QStringLiteral("DV") : container;
        EXPECT_TRUE(row[0].reason.startsWith(named + QStringLiteral(" does not carry a copy of the source's")))
            << row[0].reason.toStdString();
        EXPECT_FALSE(startAndWait(item));
        EXPECT_FALSE(item->Engine);
        EXPECT_TRUE(m_host.messages.join('\n').contains(QStringLiteral("The %1 container cannot carry").arg(named)))
            << m_host.messages.join('\n').toStdString();
        return;
    }
    EXPECT_TRUE(row[0].taken) << row[0].reason.toStdString();
    ASSERT_TRUE(startAndWait(item)) << m_host.messages.join('\n').toStdString();
    const QString line = item->plan.encodeLine;
    batchScheduler().start(item);
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 120000)) << line.toStdString();
    ASSERT_TRUE(item->IsConverted) << line.toStdString() << "\n"
                                   << item->EncodeTerminalOutput.right(1500).toStdString();
    const QString output = item->outputFile->path();
    EXPECT_EQ(streamCodecs(output, "video"), QStringList{QLatin1String(c.source->codec)}) << line.toStdString();
    EXPECT_EQ(decodedFrames(output), 50) << line.toStdString();
    QString errors;
    EXPECT_EQ(runTool(ffmpegPath(), {"-v", "error", "-i", output, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"},
                      &errors),
              0);
    // The errors of the decode; the null muxer's own note on the times of
    // the decoded frames (AVI keeps no presentation times of MPEG-2's
    // reordered frames) is no fault of the file's streams.
    // ffmpeg's log folds a note said again into "Last message repeated".
    QStringList decodeErrors;
    bool afterNullNote = false;
    for (const QString& error : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool repeated = error.trimmed().startsWith(QLatin1String("Last message repeated"));
        if (error.startsWith(QLatin1String("[null @")) || (repeated && afterNullNote)) {
            afterNullNote = true;
            continue;
        }
        afterNullNote = false;
        decodeErrors << error;
    }
    EXPECT_TRUE(decodeErrors.isEmpty()) << errors.toStdString() << "\n" << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Copies, PassThruCopies, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace kestrova::test
