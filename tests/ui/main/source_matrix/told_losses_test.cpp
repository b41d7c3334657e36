// What a row tells it does not keep of its source, held to the file it
// writes, both ways: every loss the row tells before Start is in the
// output, as ffprobe reads it beside the source, and every loss the output
// shows beside the source is told. The losses the window can know: the
// bits and the colour detail of pictures of 10, 12 and 16 bits through
// every container's row, the shape of a 16:9 film (square pixels, and a
// PAL DVD's wide ones), the tags that make a picture HDR, a camera's
// timecode, and the bits of a 32-bit PCM sound.
// Each row runs as a user runs it (Add Files, a preset, the row's
// settings, Start All, "Send Source File to the Trash" on).

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "ui/main/batch_list_view.h"

namespace kestrova::test {
namespace {

class ToldLosses;

struct LossRow {
    const char* preset;
    // The row's own settings beyond the preset's; none: the preset's.
    std::function<void(ToldLosses& test, int row, BatchItem& item)> choose = {};
};

struct LossCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    std::vector<LossRow> rows;
};

void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

// ------------------------------------------------------------- the file

// The bits of a sample of each pixel format, as this ffmpeg lists them
// ("yuv420p10le ... 10-10-10": the deepest component's).
int pixelFormatDepth(const QString& format)
{
    static const std::map<QString, int> depths = [] {
        std::map<QString, int> read;
        QString text;
        runTool(findTool(QStringLiteral("ffmpeg")), {QStringLiteral("-hide_banner"), QStringLiteral("-pix_fmts")},
                &text);
        static const QRegularExpression row(QStringLiteral("^[IOHPB.]{5}\\s+(\\S+)\\s+\\d+\\s+\\d+\\s+([\\d-]+)\\s*$"),
                                            QRegularExpression::MultilineOption);
        for (auto m = row.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            int deepest = 0;
            for (const QString& bits : found.captured(2).split(QLatin1Char('-')))
                deepest = std::max(deepest, bits.toInt());
            read[found.captured(1)] = deepest;
        }
        return read;
    }();
    const auto found = depths.find(format);
    return found == depths.end() ? 0 : found->second;
}

// The deepest sample of the pixel formats ffmpeg's encoder `name` takes
// (`ffmpeg -h encoder=prores_ks`: "yuv422p10le yuv444p10le ..."); 0 where
// it lists none.
int encoderDepth(const QString& name)
{
    static std::map<QString, int> depths;
    if (const auto found = depths.find(name); found != depths.end())
        return found->second;
    QString text;
    runTool(findTool(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-h"), QStringLiteral("encoder=") + name}, &text);
    static const QRegularExpression formats(QStringLiteral("Supported pixel formats:([^\n]*)"));
    int deepest = 0;
    if (const QRegularExpressionMatch m = formats.match(text); m.hasMatch())
        for (const QString& format : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            deepest = std::max(deepest, pixelFormatDepth(format));
    depths[name] = deepest;
    return deepest;
}

// The bits of a sample a picture stream holds: its pixel format's, no
// more than its encoder takes where the file names ffmpeg's encoder
// ("Lavc59.37.100 prores_ks": ProRes 4444 decodes to 12 bits of the 10
// ffmpeg's encoder codes).
int pictureDepth(const QJsonObject& stream)
{
    const int format = pixelFormatDepth(stream.value(QStringLiteral("pix_fmt")).toString());
    static const QRegularExpression lavc(QStringLiteral("^Lavc[\\d.]+ (\\S+)$"));
    const QString encoder = stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("encoder")).toString();
    if (const QRegularExpressionMatch m = lavc.match(encoder); m.hasMatch())
        if (const int coded = encoderDepth(m.captured(1)); coded > 0)
            return std::min(format, coded);
    return format;
}

// How a pixel format samples colour, as it is named: "4:4:4" for every
// RGB and palette format, empty for grey.
QString colourSampling(const QString& format)
{
    static const QRegularExpression named(QStringLiteral("4(44|22|20|11|10|40)"));
    if (const QRegularExpressionMatch m = named.match(format); m.hasMatch())
        return QStringLiteral("4:%1:%2").arg(m.captured(1).at(0)).arg(m.captured(1).at(1));
    static const QRegularExpression full(QStringLiteral("^(rgb|bgr|gbr|argb|abgr|0rgb|0bgr|pal8|x2rgb)"));
    if (full.match(format).hasMatch())
        return QStringLiteral("4:4:4");
    static const QRegularExpression quarter(QStringLiteral("^(nv12|nv21|p010|p012|p016)"));
    if (quarter.match(format).hasMatch())
        return QStringLiteral("4:2:0");
    return {};
}

// How much colour a sampling holds across and down, of 1 (4:4:4).
std::pair<int, int> samplingSpan(const QString& sampling)
{
    static const std::map<QString, std::pair<int, int>> spans{
        {QStringLiteral("4:4:4"), {1, 1}}, {QStringLiteral("4:2:2"), {2, 1}}, {QStringLiteral("4:2:0"), {2, 2}},
        {QStringLiteral("4:1:1"), {4, 1}}, {QStringLiteral("4:1:0"), {4, 4}}, {QStringLiteral("4:4:0"), {1, 2}},
    };
    const auto found = spans.find(sampling);
    return found == spans.end() ? std::pair{1, 1} : found->second;
}

QString tagOf(const QJsonObject& object, const char* key)
{
    const QJsonObject tags = object.value(QStringLiteral("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

// The first stream of `type` of a probe's description that is no cover.
QJsonObject firstStream(const QJsonObject& description, const char* type)
{
    for (const QJsonValue& v : description.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value(QStringLiteral("codec_type")).toString() == QLatin1String(type)
            && s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 0)
            return s;
    }
    return {};
}

// A display aspect as ffprobe reads it: its stated one, else its size and
// sample aspect.
double displayAspect(const QJsonObject& stream)
{
    const auto ratio = [](const QString& text) {
        const double over = text.section(QLatin1Char(':'), 1, 1).toDouble();
        return over > 0 ? text.section(QLatin1Char(':'), 0, 0).toDouble() / over : 0.0;
    };
    if (const double stated = ratio(stream.value(QStringLiteral("display_aspect_ratio")).toString()); stated > 0)
        return stated;
    const double height = stream.value(QStringLiteral("height")).toDouble();
    const double sample = ratio(stream.value(QStringLiteral("sample_aspect_ratio")).toString());
    return height > 0 ? stream.value(QStringLiteral("width")).toDouble() / height * (sample > 0 ? sample : 1) : 0;
}

// A shape as a loss names it, by its value, so that "16:9" and "1.78" meet.
QString shapeLoss(double from, double to)
{
    return QStringLiteral("the %1 shape (written %2)").arg(from, 0, 'f', 2).arg(to, 0, 'f', 2);
}

// The bits of a sound's samples where its codec keeps them as they are
// (PCM and the lossless codecs): its raw bits, else its sample's; 0 for a
// codec that codes no bits as such (AAC, MP3, A-law).
int soundDepth(const QJsonObject& stream)
{
    static const QRegularExpression kept(
        QStringLiteral("^(pcm_[suf](8|16|24|32|64)(le|be|planar)?|flac|alac|tta|truehd|mlp|wavpack)$"));
    if (!kept.match(stream.value(QStringLiteral("codec_name")).toString()).hasMatch())
        return 0;
    const int raw = int(jsonNumber(stream.value(QStringLiteral("bits_per_raw_sample"))));
    if (raw > 0)
        return raw;
    return int(jsonNumber(stream.value(QStringLiteral("bits_per_sample"))));
}

bool isHdrTransfer(const QString& transfer)
{
    return transfer == QLatin1String("smpte2084") || transfer == QLatin1String("arib-std-b67");
}

// What the output at `output` lost of the source at `source`, of the
// losses the row can tell, in the row's words (a shape by its values):
// the bits of the picture's samples, its colour detail, its shape, the
// tags that make it HDR, the bits of the sound's samples, and the source's
// data streams the output holds no more (a timecode kept as the output's
// own tag is kept).
QStringList lossesInFile(const QString& source, const QString& output)
{
    QStringList losses;
    const QJsonObject from = probe(source);
    const QJsonObject to = probe(output);
    const QJsonObject pictureIn = firstStream(from, "video");
    const QJsonObject pictureOut = firstStream(to, "video");
    if (!pictureIn.isEmpty() && !pictureOut.isEmpty()) {
        const QString formatIn = pictureIn.value(QStringLiteral("pix_fmt")).toString();
        const QString formatOut = pictureOut.value(QStringLiteral("pix_fmt")).toString();
        const QString transferIn = pictureIn.value(QStringLiteral("color_transfer")).toString();
        const bool hdr = isHdrTransfer(transferIn);
        const int bitsIn = pictureDepth(pictureIn);
        const int bitsOut = pictureDepth(pictureOut);
        if (bitsIn > 0 && bitsOut > 0 && bitsOut < bitsIn)
            losses << QStringLiteral("%1 of the %2 bits of the %3picture")
                          .arg(bitsIn - bitsOut)
                          .arg(bitsIn)
                          .arg(hdr ? QStringLiteral("HDR ") : QString());
        const QString samplingIn = colourSampling(formatIn);
        const QString samplingOut = colourSampling(formatOut);
        if (!samplingIn.isEmpty() && !samplingOut.isEmpty()) {
            const auto [acrossIn, downIn] = samplingSpan(samplingIn);
            const auto [acrossOut, downOut] = samplingSpan(samplingOut);
            if (acrossOut > acrossIn || downOut > downIn)
                losses << QStringLiteral("the %1 colour of the picture (written %2)").arg(samplingIn, samplingOut);
        }
        const double shapeIn = displayAspect(pictureIn);
        const double shapeOut = displayAspect(pictureOut);
        if (shapeIn > 0 && shapeOut > 0 && std::abs(shapeOut / shapeIn - 1) > 0.02)
            losses << shapeLoss(shapeIn, shapeOut);
        if (hdr && pictureOut.value(QStringLiteral("color_transfer")).toString() != transferIn)
            losses << QStringLiteral("the HDR tags of the picture");
    }
    const QJsonObject soundIn = firstStream(from, "audio");
    const QJsonObject soundOut = firstStream(to, "audio");
    if (!soundIn.isEmpty() && !soundOut.isEmpty()) {
        const int bitsIn = soundDepth(soundIn);
        const int bitsOut = soundDepth(soundOut);
        if (bitsIn > 0 && bitsOut > 0 && bitsOut < bitsIn)
            losses << QStringLiteral("%1 of the %2 bits of audio 1").arg(bitsIn - bitsOut).arg(bitsIn);
    }
    const auto dataStreams = [](const QJsonObject& description) {
        int n = 0;
        for (const QJsonValue& v : description.value(QStringLiteral("streams")).toArray())
            n += v.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("data") ? 1 : 0;
        return n;
    };
    // The timecode a file states as a tag of its format or of a stream.
    const auto timecodeOf = [](const QJsonObject& description) {
        QString stated = tagOf(description.value(QStringLiteral("format")).toObject(), "timecode");
        for (const QJsonValue& v : description.value(QStringLiteral("streams")).toArray())
            if (stated.isEmpty())
                stated = tagOf(v.toObject(), "timecode");
        return stated;
    };
    // A timecode track is kept where the output states the source's
    // timecode in a stream of its own or as its tag.
    int dataLost = dataStreams(from) - dataStreams(to);
    if (const QString timecode = timecodeOf(from); dataLost > 0 && !timecode.isEmpty() && timecodeOf(to) == timecode)
        dataLost -= 1;
    if (dataLost > 0)
        losses << QStringLiteral("%1 data stream%2").arg(dataLost).arg(dataLost == 1 ? "" : "s");
    losses.sort();
    return losses;
}

// ------------------------------------------------------------- the row

// The losses a row's "Not kept" notice tells of the kinds this table
// holds to the file, a shape by its values; every other part of it (the
// audio and subtitle tracks left out) left aside.
QStringList lossesTold(const QString& shown)
{
    QStringList losses;
    const qsizetype at = shown.indexOf(QLatin1String("Not kept: "));
    if (at < 0)
        return losses;
    QString notice = shown.mid(at + 10);
    for (const char* end : {"; ", " | "})
        if (const qsizetype stop = notice.indexOf(QLatin1String(end)); stop >= 0)
            notice.truncate(stop);
    static const QRegularExpression judged(
        QStringLiteral("^(\\d+ of the \\d+ bits of the (HDR )?picture|the \\S+ colour of the picture \\(written "
                       "\\S+\\)|the HDR tags of the picture|\\d+ of the \\d+ bits of audio 1|\\d+ data "
                       "streams?)$"));
    static const QRegularExpression shape(QStringLiteral("^the (\\S+) shape \\(written (\\S+)\\)$"));
    const auto ratio = [](const QString& text) {
        if (!text.contains(QLatin1Char(':')))
            return text.toDouble();
        const double over = text.section(QLatin1Char(':'), 1, 1).toDouble();
        return over > 0 ? text.section(QLatin1Char(':'), 0, 0).toDouble() / over : 0.0;
    };
    for (const QString& part : notice.split(QStringLiteral(", "))) {
        if (const QRegularExpressionMatch m = shape.match(part); m.hasMatch())
            losses << shapeLoss(ratio(m.captured(1)), ratio(m.captured(2)));
        else if (judged.match(part).hasMatch())
            losses << part;
    }
    losses.sort();
    return losses;
}

class ToldLosses : public SourceMatrixFixture, public ::testing::WithParamInterface<LossCase> {
public:
    static void chooseRow(PopupMenuAdv* list, const QString& text)
    {
        for (int i = 0; i < list->rowCount(); ++i) {
            if (list->rowText(i) == text) {
                list->setSelectedRowIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no row " << text.toStdString();
    }

    void audioCodec(int row, const char* codec)
    {
        selectRow(row);
        chooseRow(WindowAudioSettings::instance().Convert_AudioCodec, QLatin1String(codec));
    }

    void videoCodec(int row, const char* codec)
    {
        selectRow(row);
        chooseRow(WindowVideoSettings::instance().Convert_VideoCodec, QLatin1String(codec));
    }
};

// ------------------------------------------------------------- sources

// 2 s of a clip with sound whose picture is `size`, coded by `codec` in
// `format`, with `extra` options.
std::function<bool(const QString&)> clipOf(const char* codec, const char* format, const char* size,
                                           QStringList extra = {})
{
    return [=](const QString& path) {
        return ffmpegMakes(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc=size=%1:rate=25:duration=2").arg(QLatin1String(size))}
                           + args({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2",
                                   "-c:a", "aac", "-c:v"})
                           + QStringList{QLatin1String(codec), QStringLiteral("-pix_fmt"), QLatin1String(format)}
                           + extra + QStringList{path});
    };
}

// A 10-bit HDR film of 16:9, PQ in BT.2020, as a phone records HDR.
const auto makeHdrFilm =
    clipOf("libx265", "yuv420p10le", "320x180",
           {QStringLiteral("-color_primaries"), QStringLiteral("bt2020"), QStringLiteral("-color_trc"),
            QStringLiteral("smpte2084"), QStringLiteral("-colorspace"), QStringLiteral("bt2020nc"),
            QStringLiteral("-x265-params"), QStringLiteral("log-level=error")});

// 2 s of a film whose sound is 32-bit PCM, in Matroska: its PCM has no
// codec tag to name beside the codec.
bool makeMatroskaWithDeepSound(const QString& path)
{
    return makeUserClip(path, 2,
                        args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "pcm_s32le"}));
}

// A camera's MOV with a timecode track beside its picture and sound.
bool makeTimecodeClip(const QString& path)
{
    return makeUserClip(path, 2,
                        args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                              "-timecode", "01:00:00:00"}));
}

// ------------------------------------------------------------- rows

// Every container's own row: the picture presets of the matrix but the
// one this ffmpeg cannot write.
std::vector<LossRow> everyContainer()
{
    std::vector<LossRow> rows;
    for (const PresetKind& preset : picturePresets()) {
        if (QLatin1String(preset.entry) != QLatin1String("AVS Container [.cavs]"))
            rows.push_back({preset.entry});
    }
    return rows;
}

std::vector<LossRow> withRows(std::vector<LossRow> rows, std::initializer_list<LossRow> more)
{
    rows.insert(rows.end(), more);
    return rows;
}

LossRow picture(const char* preset, const char* codec)
{
    return {preset, [codec](ToldLosses& t, int row, BatchItem&) { t.videoCodec(row, codec); }};
}

LossRow sound(const char* preset, const char* codec)
{
    return {preset, [codec](ToldLosses& t, int row, BatchItem&) { t.audioCodec(row, codec); }};
}

const std::vector<LossCase>& lossCases()
{
    static const std::vector<LossCase> cases{
        // A 10-bit HDR film of 16:9: every container's row, and the
        // presets made for HDR and for 10 bits.
        {"TenBitHdrFilm", "hdr.mkv", makeHdrFilm,
         withRows(everyContainer(),
                  {{"H265 Main Profile 10bit HDR [.mov]"},
                   {"H265 Main Profile 10bit [.mp4]"},
                   {"H265 Main Profile [.mp4]"},
                   {"WMV2 [.wmv]"},
                   {"RealMedia [.rm]"},
                   {"PRORES High Profile [.mov]"},
                   {"DNxHR High [.mov]"},
                   picture("3GP Container [.3gp]", "MPEG4"),
                   picture("ASF Container [.asf]", "MPEG2VIDEO"),
                   picture("MATROSKA Container [.mkv]", "MPEG4"),
                   picture("MP4 Container [.mp4]", "MPEG4"),
                   picture("MXF Container [.mxf]", "DNxHD"),
                   picture("GXF Container [.gxf]", "DVVIDEO"),
                   picture("MPEG TS Container [.ts]", "MPEG1VIDEO"),
                   picture("AVI Container [.avi]", "H264")})},
        // A 720p film of 16:9 (the largest picture RealMedia's rows take)
        // through RealMedia's rows and those that write a size of their own.
        {"WideFilm",
         "wide.mp4",
         clipOf("libx264", "yuv420p", "1280x720"),
         {{"RealMedia Container [.rm]"},
          {"RealMedia [.rm]"},
          {"VOB Container [.vob]"},
          {"DV PAL [.dv]"},
          {"DV NTSC [.dv]"},
          {"GXF Container [.gxf]"},
          {"MP4 Container [.mp4]"},
          {"Nintendo Wii [.avi]"},
          {"SONY PSP [.mp4]"}}},
        // A PAL film of 16:9 stored 720x576 with wide pixels, as a DVD
        // holds it, through every container's row.
        {"WidePixels", "pal.mkv",
         clipOf("libx264", "yuv420p", "720x576", {QStringLiteral("-aspect"), QStringLiteral("16:9")}),
         withRows(everyContainer(), {{"RealMedia [.rm]"}, {"WMV2 [.wmv]"}})},
        // A 12-bit 4:2:2 master.
        {"TwelveBitFourTwoTwo", "master.mkv", clipOf("ffv1", "yuv422p12le", "160x120"),
         withRows(everyContainer(), {{"PRORES High Profile [.mov]"}, picture("MATROSKA Container [.mkv]", "FFV1")})},
        // A 16-bit RGB picture, as a render writes it.
        {"SixteenBitRgb", "render.mov", clipOf("png", "rgb48be", "160x120"),
         withRows(everyContainer(), {{"PRORES 4444 Profile [.mov]"}, picture("AVI Container [.avi]", "UTVIDEO")})},
        // A film's 32-bit PCM sound out of Matroska: the rows that keep
        // samples as they are, of fewer bits and of all 32, the containers
        // that write PCM, and a lossy row.
        {"MatroskaThirtyTwoBitSound",
         "deep.mkv",
         makeMatroskaWithDeepSound,
         {sound("MATROSKA Container [.mkv]", "PCM_S16LE"),
          sound("MATROSKA Container [.mkv]", "PCM_S24LE"),
          sound("MATROSKA Container [.mkv]", "PCM_S32LE"),
          sound("MATROSKA Container [.mkv]", "FLAC"),
          sound("MATROSKA Container [.mkv]", "TRUEHD"),
          sound("MOV Container [.mov]", "PCM_S24LE"),
          sound("AVI Container [.avi]", "PCM_S16LE"),
          {"MXF Container [.mxf]"},
          {"DV PAL [.dv]"},
          {"MATROSKA Container [.mkv]"},
          {"WAV [.wav]"},
          {"FLAC [.flac]"},
          {"ALAC [.m4a]"}}},
        // A camera's timecode: the containers that keep it as their own
        // and those that do not.
        {"CameraTimecode",
         "camera.mov",
         makeTimecodeClip,
         {{"MOV Container [.mov]"},
          {"MP4 Container [.mp4]"},
          {"MXF Container [.mxf]"},
          {"GXF Container [.gxf]"},
          {"DV PAL [.dv]"},
          {"MATROSKA Container [.mkv]"},
          {"WEBM Container [.webm]"},
          {"AVI Container [.avi]"},
          {"MPEG TS Container [.ts]"}}},
    };
    return cases;
}

using ToldLossesReading = ToldLosses;

// The test's own reading of a file's losses, both ways: an 8-bit 4:2:0
// copy of a 10-bit 4:2:2 clip made by ffmpeg loses what the reading says,
// the clip's own copy loses nothing, though both are of its length.
TEST_F(ToldLossesReading, FindsTheLossesOfAFileAndNoneOfAWholeOne)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("master.mkv"));
    ASSERT_TRUE(clipOf("ffv1", "yuv422p10le", "320x180")(source));
    const QString whole = folder.filePath(QStringLiteral("whole.mkv"));
    ASSERT_TRUE(ffmpegMakes({QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"), whole}));
    const QString squeezed = folder.filePath(QStringLiteral("squeezed.mkv"));
    ASSERT_TRUE(ffmpegMakes({QStringLiteral("-i"), source, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-aspect"),
                             QStringLiteral("4:3"), QStringLiteral("-c:a"), QStringLiteral("copy"), squeezed}));
    EXPECT_EQ(lossesInFile(source, whole), QStringList());
    EXPECT_EQ(lossesInFile(source, squeezed),
              (QStringList{QStringLiteral("2 of the 10 bits of the picture"), shapeLoss(16.0 / 9, 4.0 / 3),
                           QStringLiteral("the 4:2:2 colour of the picture (written 4:2:0)")}));
    // A row's words read the same way.
    EXPECT_EQ(lossesTold(QStringLiteral("clip.mkv | Not kept: 2 of the 10 bits of the picture, 1 audio, the 16:9 "
                                        "shape (written 4:3), the 4:2:2 colour of the picture (written 4:2:0); the "
                                        "source goes to the Trash after the encode")),
              lossesInFile(source, squeezed));
}

TEST_P(ToldLosses, AreTheFilesOwnBothWays)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const LossCase& kind = GetParam();
    // The row's whole notice, as it stands before Start (the row cuts it
    // to its room).
    std::vector<QString> notices(kind.rows.size());
    const RowsRan ran = runRows(kind, *this, [&](int row, BatchItem& item) {
        selectRow(row);
        notices[size_t(row)] = rowSourceNotice(item);
    });
    ASSERT_EQ(ran.items.size(), kind.rows.size());
    const QString original = sources.filePath(QStringLiteral("original-") + QLatin1String(kind.file));
    for (size_t row = 0; row < ran.items.size(); ++row) {
        const BatchItem& item = *ran.items[row];
        SCOPED_TRACE(QStringLiteral("%1, row %2").arg(QLatin1String(kind.rows[row].preset)).arg(row).toStdString());
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        EXPECT_TRUE(ran.toldBefore[row].contains(notices[row].left(30))) << "the row shows another notice";
        const QStringList told = lossesTold(notices[row]);
        const QStringList found = lossesInFile(original, output);
        const std::string facts = rowFacts(ran.files[int(row)], item, notices[row], decoded,
                                           {QStringLiteral("found in the file: ") + found.join(QStringLiteral(", "))});
        const bool green = item.IsConverted && !item.failure.isSet();
        EXPECT_TRUE(green && decoded.opened) << facts;
        EXPECT_EQ(told, found) << facts;
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, ToldLosses, ::testing::ValuesIn(lossCases()),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrova::test
