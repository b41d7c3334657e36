// What a filter's own settings make of the pictures, and what of the
// source the row tells it loses before Start. Each deinterlacer at each of
// its settings on a progressive clip (a frame for each field only where it
// is set to deinterlace every picture) and on an interlaced one, an
// animated GIF's final pause from a 60 fps source (a length, not
// pictures), and the losses the window can know: the bits of a sample or
// of a picture a row written "lossless" cannot keep, an odd size an
// encoder cannot code, a display aspect a container cannot store, and the
// colour tags of a picture. Each row runs as a user runs it (Add Files, a
// preset, the row's settings, Start All, "Send Source File to the Trash"
// on); each output is decoded against what the row asks, and what the row
// told before Start is held to the file.

#include "ui/main/source_matrix/source_matrix_fixture.h"

#include "records/advanced_record.h"

namespace kestrova::test {
namespace {

class SettingsMade;

struct SettingRow {
    const char* preset;
    // The row's own settings beyond the preset's.
    std::function<void(SettingsMade& test, int row, BatchItem& item)> choose;
    double seconds = 0; // the picture's and the sound's length
    int pictures = -1;  // -1: not counted
    int channels = 0;   // 0: no sound
    // The pictures past `pictures` a rate the line writes may repeat at
    // the end: ffmpeg's constant rate holds the source's last picture on
    // for the length it had.
    int repeatedAtTheEnd = 0;
    // Texts the row shows before Start, each as a part of a text of the
    // row, and texts it must not show.
    QStringList told = {};
    QStringList notTold = {};
    // What else the output's streams must be, as ffprobe reads them
    // ("pix_fmt=yuv420p10le", "width=321"), of the first stream of the
    // type named before the dot ("video.pix_fmt=..."; "audio.bits=24" the
    // sample's bits as ffprobe names them).
    QStringList probed = {};
    // The note of the row's mend ("Video Size 321x241: libx264 codes
    // 322x242 pictures"), each as a part of one of the notes.
    QStringList noted = {};
};

struct SettingCase {
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> make;
    std::vector<SettingRow> rows;
};

void PrintTo(const SettingCase& c, std::ostream* os)
{
    *os << c.name;
}

// 2 s of a progressive clip with sound, as a phone writes it.
bool makeProgressiveClip(const QString& path)
{
    return makeUserClip(path, 2,
                        args({"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
}

// 2 s of an interlaced clip, top field first, as a camcorder writes it.
bool makeInterlacedClip(const QString& path)
{
    return makeUserClip(path, 2,
                        args({"-c:v", "libx264", "-preset", "ultrafast", "-flags", "+ildct+ilme", "-top", "1",
                              "-pix_fmt", "yuv420p", "-c:a", "aac"}));
}

// 2 s of 60 fps pictures, for an animated GIF.
bool makeSixtyFpsClip(const QString& path)
{
    return ffmpegMakes(args({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=60:duration=2", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p"})
                       + QStringList{path});
}

// 2 s of a 32-bit PCM WAV at 48 kHz, as a recorder of 32 bits writes it.
bool makeThirtyTwoBitWav(const QString& path)
{
    return ffmpegMakes(
        args({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2", "-c:a", "pcm_s32le"})
        + QStringList{path});
}

// 2 s of a clip with sound whose picture is coded by `codec` in `format`.
std::function<bool(const QString&)> clipOf(const char* codec, const char* format, const char* size = "160x120",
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

class SettingsMade : public SourceMatrixFixture, public ::testing::WithParamInterface<SettingCase> {
public:
    // Adds the filter of `menuText` to the row's item, as its menu does,
    // and gives it the settings `set` makes.
    void addFilter(int row, const char* menuText, const std::function<void(FilterObject&)>& set)
    {
        selectRow(row);
        ASSERT_TRUE(addFilterEntry(QLatin1String(menuText))) << menuText;
        if (set)
            set(*BatchItems.at(row)->EncodeFilterObjects.back());
    }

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

// A deinterlacer row of a 2 s clip at 25 fps: `pictures` of it (50, or
// 100 where a frame is made of each field).
SettingRow deinterlaced(const char* preset, const char* menuText, std::function<void(FilterObject&)> set, int pictures)
{
    return {preset, [menuText, set](SettingsMade& t, int row, BatchItem&) { t.addFilter(row, menuText, set); }, 2.0,
            pictures, 2};
}

// Every deinterlacer setting on a progressive clip, into `preset`: a
// setting that deinterlaces only the pictures marked interlaced passes
// these on, one frame each.
std::vector<SettingRow> deinterlacersOnProgressive(const char* preset)
{
    std::vector<SettingRow> rows;
    for (qint64 mode = 0; mode < 4; ++mode)
        for (qint64 deint = 0; deint < 2; ++deint)
            rows.push_back(deinterlaced(
                preset, "Yadif",
                [=](FilterObject& f) {
                    f.YadifMode = mode;
                    f.YadifAuto = deint;
                },
                (mode == 1 || mode == 3) && deint == 0 ? 100 : 50));
    for (qint64 mode = 0; mode < 2; ++mode)
        for (qint64 deint = 0; deint < 2; ++deint)
            rows.push_back(deinterlaced(
                preset, "Bob Weaver Deinterlacing",
                [=](FilterObject& f) {
                    f.bwdifMode = mode;
                    f.bwdifdeint = deint;
                },
                mode == 1 && deint == 0 ? 100 : 50));
    for (qint64 filter = 0; filter < 2; ++filter)
        for (qint64 deint = 0; deint < 2; ++deint)
            rows.push_back(deinterlaced(
                preset, "W3F Deinterlacing Filter",
                [=](FilterObject& f) {
                    f.w3fdifFilter = filter;
                    f.w3fdifDeint = deint;
                },
                deint == 0 ? 100 : 50));
    // Debian's ffmpeg has no mcdeint, and the window offers it only where
    // the ffmpeg in use has it.
    rows.push_back(deinterlaced(preset, "Kernel Deinterlacing", {}, 50));
    return rows;
}

// The settings that deinterlace the marked pictures only, on a clip whose
// every picture is marked interlaced: a frame for each field.
std::vector<SettingRow> markedOnlyOnInterlaced(const char* preset)
{
    return {deinterlaced(
                preset, "Yadif",
                [](FilterObject& f) {
                    f.YadifMode = 1;
                    f.YadifAuto = 1;
                },
                100),
            deinterlaced(
                preset, "Bob Weaver Deinterlacing", [](FilterObject& f) { f.bwdifdeint = 1; }, 100),
            deinterlaced(
                preset, "W3F Deinterlacing Filter", [](FilterObject& f) { f.w3fdifDeint = 1; }, 100)};
}

// An animated GIF of the 60 fps clip, written at GIF's 50 fps, with the
// loop delay `delay`: 100 pictures, the last held for the pause.
SettingRow gifPause(const char* delay, double pause)
{
    return {"Animated GIF [.gif]",
            [delay](SettingsMade&, int, BatchItem& item) {
                item.advanced()->EncodeOption_GIFLoopDelay = QLatin1String(delay);
            },
            2.0 + pause,
            100,
            0,
            2};
}

// A 32-bit sound written by a lossless codec of 24 bits.
SettingRow soundBits(const char* preset, std::function<void(SettingsMade&, int, BatchItem&)> choose)
{
    return {preset,
            std::move(choose),
            2.0,
            0,
            2,
            0,
            {QStringLiteral("Not kept: 8 of the 32 bits of audio 1"), QStringLiteral("48000HZ 24 bits")},
            {QStringLiteral("lossless")},
            {QStringLiteral("audio.bits_per_raw_sample=24")}};
}

// A deep picture written by the lossless encoder `codec` in `format`: the
// row tells `lost` and no "lossless" where it loses bits, else "lossless";
// `row` the pixel format row chosen (none: the preset's).
SettingRow pictureBits(const char* preset, const char* codec, const char* format, const QString& lost,
                       const char* row = nullptr)
{
    SettingRow r{preset,
                 [codec, row](SettingsMade& t, int at, BatchItem&) {
                     t.videoCodec(at, codec);
                     if (row)
                         SettingsMade::chooseRow(WindowVideoSettings::instance().Convert_VideoPixFormat,
                                                 QLatin1String(row));
                 },
                 2.0, 50, 2};
    r.probed = {QStringLiteral("video.pix_fmt=") + QLatin1String(format)};
    if (lost.isEmpty()) {
        r.told = {QStringLiteral(" lossless")};
        r.notTold = {QStringLiteral("bits of the picture")};
    } else {
        r.told = {lost, QStringLiteral(" 8 bits")};
        r.notTold = {QStringLiteral("lossless")};
    }
    return r;
}

// The 321x241 source under `codec` (nullptr: the preset's): kept where
// `written` is empty, else written at `written` with the row's note.
SettingRow oddSize(const char* preset, const char* codec, const QString& written)
{
    SettingRow r{preset,
                 [codec](SettingsMade& t, int at, BatchItem&) {
                     if (codec)
                         t.videoCodec(at, codec);
                 },
                 2.0, 50, 2};
    const QString size = written.isEmpty() ? QStringLiteral("321x241") : written;
    r.probed = {QStringLiteral("video.width=") + size.section(QLatin1Char('x'), 0, 0),
                QStringLiteral("video.height=") + size.section(QLatin1Char('x'), 1, 1)};
    if (!written.isEmpty())
        r.noted = {QStringLiteral("Video Size 321x241: "), QStringLiteral(" codes %1 pictures").arg(written)};
    else
        r.notTold = {QStringLiteral("| ! |")};
    return r;
}

// The HDR source written as 8-bit H.264 by `preset`.
SettingRow hdrIn8Bits(const char* preset)
{
    return {preset,
            {},
            2.0,
            50,
            2,
            0,
            {QStringLiteral("Not kept: 2 of the 10 bits of the HDR picture")},
            {},
            {QStringLiteral("video.pix_fmt=yuv420p"), QStringLiteral("video.color_transfer=smpte2084"),
             QStringLiteral("video.color_primaries=bt2020")}};
}

const std::vector<SettingCase>& settingCases()
{
    static const std::vector<SettingCase> cases{
        {"DeinterlacersOnProgressiveIntoMatroska", "progressive.mp4", makeProgressiveClip,
         deinterlacersOnProgressive("MATROSKA Container [.mkv]")},
        {"DeinterlacersOnProgressiveIntoMp4", "progressive.mp4", makeProgressiveClip,
         deinterlacersOnProgressive("MP4 Container [.mp4]")},
        // A container of one constant rate.
        {"DeinterlacersOnProgressiveIntoProgramStream", "progressive.mp4", makeProgressiveClip,
         deinterlacersOnProgressive("MPEG PS Container [.ps]")},
        {"MarkedOnlyOnInterlaced", "interlaced.mp4", makeInterlacedClip,
         [] {
             std::vector<SettingRow> rows = markedOnlyOnInterlaced("MATROSKA Container [.mkv]");
             for (const SettingRow& row : markedOnlyOnInterlaced("MPEG PS Container [.ps]"))
                 rows.push_back(row);
             return rows;
         }()},
        {"GifPausesFromSixtyFps",
         "sixty.mp4",
         makeSixtyFpsClip,
         {gifPause("No delay", 0), gifPause("100ms", 0.1), gifPause("200ms", 0.2), gifPause("500ms", 0.5),
          gifPause("2000ms", 2.0)}},
        // A lossless codec of 24 bits: the row tells the 24 and the 8 lost,
        // and never says "lossless".
        {"ThirtyTwoBitSound",
         "deep.wav",
         makeThirtyTwoBitWav,
         {soundBits("FLAC [.flac]", {}), soundBits("ALAC [.m4a]", {}),
          soundBits("MATROSKA Container [.mkv]",
                    [](SettingsMade& t, int row, BatchItem&) { t.audioCodec(row, "TRUEHD"); })}},
        // The built-in presets' pixel format rows are 8-bit ones: the lossless
        // encoders are given 8 bits of the source's 10 or 16, as the row says;
        // a row of the source's depth keeps them, and is lossless.
        {"TenBitPictures",
         "tenbit.mkv",
         clipOf("libx264", "yuv420p10le"),
         {pictureBits("MATROSKA Container [.mkv]", "FFV1", "yuv420p", "2 of the 10 bits of the picture"),
          pictureBits("MATROSKA Container [.mkv]", "FFV1", "yuv420p10le", {}, "YUV420p10le"),
          // "Default" leaves the format to ffmpeg: FFV1 takes the source's,
          // HuffYUV has none of more than 8 bits.
          pictureBits("MATROSKA Container [.mkv]", "FFV1", "yuv420p10le", {}, "Default"),
          pictureBits("AVI Container [.avi]", "HUFFYUV", "yuv422p", "2 of the 10 bits of the picture", "Default"),
          pictureBits("AVI Container [.avi]", "HUFFYUV", "yuv422p", "2 of the 10 bits of the picture"),
          pictureBits("AVI Container [.avi]", "UTVIDEO", "yuv422p", "2 of the 10 bits of the picture")}},
        {"GreyOfSixteenBits",
         "grey.mkv",
         clipOf("ffv1", "gray16le"),
         {pictureBits("MATROSKA Container [.mkv]", "FFV1", "yuv420p", "8 of the 16 bits of the picture"),
          pictureBits("AVI Container [.avi]", "HUFFYUV", "yuv422p", "8 of the 16 bits of the picture")}},
        {"RgbOfFortyEightBits",
         "rgb48.mov",
         clipOf("png", "rgb48be"),
         {pictureBits("MATROSKA Container [.mkv]", "FFV1", "yuv420p", "8 of the 16 bits of the picture"),
          pictureBits("AVI Container [.avi]", "UTVIDEO", "yuv422p", "8 of the 16 bits of the picture")}},
        // An odd size is kept by the encoders that code it in the format the
        // row writes; the others are given the nearest size they code, and
        // the row's note says so.
        {"OddSize",
         "odd.mkv",
         clipOf("libx264", "yuv444p", "321x241"),
         {oddSize("MATROSKA Container [.mkv]", nullptr, "322x242"), oddSize("MATROSKA Container [.mkv]", "FFV1", {}),
          oddSize("AVI Container [.avi]", "HUFFYUV", "322x241"), oddSize("AVI Container [.avi]", "UTVIDEO", "322x241"),
          oddSize("MP4 Container [.mp4]", nullptr, "322x242"), oddSize("WEBM Container [.webm]", nullptr, {}),
          oddSize("MOV Container [.mov]", nullptr, "322x242")}},
        // The built-in VOB and GXF presets write 720x576 at 4:3: a 16:9
        // film is squeezed into it, as the row says; MPEG PS keeps it.
        {"WideScreen",
         "wide.mp4",
         clipOf("libx264", "yuv420p", "320x180"),
         {{"VOB Container [.vob]",
           {},
           2.0,
           -1,
           2,
           0,
           {QStringLiteral("the 16:9 shape (written 4:3)")},
           {},
           {QStringLiteral("video.display_aspect_ratio=4:3")}},
          {"GXF Container [.gxf]",
           {},
           2.0,
           -1,
           1,
           0,
           {QStringLiteral("the 16:9 shape (written 4:3)")},
           {},
           {QStringLiteral("video.display_aspect_ratio=4:3")}},
          {"MPEG PS Container [.ps]",
           {},
           2.0,
           -1,
           2,
           0,
           {},
           {QStringLiteral("shape")},
           {QStringLiteral("video.display_aspect_ratio=16:9")}}}},
        // An HDR picture written in 8 bits keeps its tags, which tell how its
        // values are coded, and the row tells the bits it loses.
        {"HdrTags",
         "hdr.mkv",
         clipOf("libx265", "yuv420p10le", "160x120",
                {QStringLiteral("-color_primaries"), QStringLiteral("bt2020"), QStringLiteral("-color_trc"),
                 QStringLiteral("smpte2084"), QStringLiteral("-colorspace"), QStringLiteral("bt2020nc"),
                 QStringLiteral("-x265-params"), QStringLiteral("log-level=error")}),
         {hdrIn8Bits("MP4 Container [.mp4]"), hdrIn8Bits("MATROSKA Container [.mkv]")}},
    };
    return cases;
}

// What of `probed` the output's streams are not.
QStringList probedOtherwise(const QString& output, const QStringList& probed)
{
    QStringList wrong;
    if (probed.isEmpty())
        return wrong;
    const QJsonArray streams = probe(output).value(QStringLiteral("streams")).toArray();
    for (const QString& fact : probed) {
        const QString type = fact.section(QLatin1Char('.'), 0, 0);
        const QString key = fact.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
        const QString value = fact.section(QLatin1Char('='), 1);
        QString found = QStringLiteral("no %1 stream").arg(type);
        for (const QJsonValue& v : streams) {
            const QJsonObject s = v.toObject();
            if (s.value(QStringLiteral("codec_type")).toString() != type)
                continue;
            const QJsonValue got = s.value(key);
            found = got.isString() ? got.toString() : QString::number(got.toDouble());
            break;
        }
        if (found != value)
            wrong << QStringLiteral("%1 is %2").arg(fact, found);
    }
    return wrong;
}

TEST_P(SettingsMade, AreWholeAndToldBeforeStart)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const SettingCase& kind = GetParam();
    const RowsRan ran = runRows(kind, *this, [&](int row, BatchItem&) { selectRow(row); });
    const QStringList& files = ran.files;
    const std::vector<BatchItemPtr>& items = ran.items;
    const std::vector<QString>& toldBefore = ran.toldBefore;
    ASSERT_EQ(items.size(), kind.rows.size());
    for (size_t row = 0; row < items.size(); ++row) {
        const SettingRow& r = kind.rows[row];
        const BatchItem& item = *items[row];
        SCOPED_TRACE(QStringLiteral("%1, row %2").arg(QLatin1String(r.preset)).arg(row).toStdString());
        const QString shown = toldBefore[row];
        for (const QString& told : r.told)
            EXPECT_TRUE(shown.contains(told))
                << "the row does not tell \"" << told.toStdString() << "\": " << shown.toStdString();
        for (const QString& note : r.noted)
            EXPECT_TRUE(item.plan.mendNotes.join(QLatin1Char('\n')).contains(note))
                << "no note \"" << note.toStdString()
                << "\": " << item.plan.mendNotes.join(QLatin1Char('\n')).toStdString();
        for (const QString& told : r.notTold)
            EXPECT_FALSE(shown.contains(told))
                << "the row tells \"" << told.toStdString() << "\": " << shown.toStdString();
        const QString output = outputOf(item);
        const Decoded decoded = decodeToEnd(output);
        Expected e;
        e.seconds = r.seconds;
        e.picture = r.pictures != 0;
        e.sound = r.channels > 0;
        e.channels = r.channels;
        e.minFrames = r.pictures < 0 ? 0 : r.pictures - 1;
        e.maxFrames = r.pictures < 0 ? 1 << 30 : r.pictures + 1 + r.repeatedAtTheEnd;
        e.stretch = std::max(1.0, r.seconds / 2.0);
        QStringList wrong = shortfalls(decoded, e);
        wrong << probedOtherwise(output, r.probed);
        const bool green = item.IsConverted && !item.failure.isSet();
        const std::string facts = rowFacts(files[int(row)], item, shown, decoded, wrong);
        EXPECT_TRUE(green && wrong.isEmpty()) << facts;
        EXPECT_EQ(trash.moved().contains(files[int(row)]), green) << facts;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsMade, ::testing::ValuesIn(settingCases()),
                         [](const ::testing::TestParamInfo<SettingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kestrova::test
