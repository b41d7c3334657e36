// The stream table without ffmpeg: how a source's stream finds its cell,
// the table's text kept and read back, and how a read back of a copy is
// judged from ffmpeg's console text and the frames it decoded.

#include "rules/container_muxers.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

CopyCell sound(const char* codec, int channels, int rate, const char* source, CopyOutcome outcome)
{
    return {QStringLiteral("MP4"),
            QStringLiteral(".mp4"),
            TableStream::Audio,
            QLatin1String(codec),
            channels,
            rate,
            QLatin1String(source),
            outcome,
            outcome == CopyOutcome::Kept ? QString() : QStringLiteral("no tag")};
}

TEST(StreamTableLookup, FindsTheCellOfTheSourcesShape)
{
    StreamTable table;
    table.add(sound("pcm_s16le", 2, 48000, ".mkv", CopyOutcome::Kept));
    table.add(sound("pcm_s16le", 8, 48000, ".mkv", CopyOutcome::Kept));
    table.add(sound("pcm_s16le", 12, 48000, ".mkv", CopyOutcome::Refused));
    table.add(sound("pcm_s16le", 2, 44100, ".mkv", CopyOutcome::Refused));
    table.add(sound("flac", 2, 48000, ".mkv", CopyOutcome::Unreadable));
    table.add(sound("flac", 2, 48000, ".flac", CopyOutcome::Kept));
    table.add(sound("adpcm_ms", 2, 44100, ".wav", CopyOutcome::Kept));
    struct Case {
        const char* codec;
        int channels;
        int rate;
        const char* source;
        int foundChannels; // 0: no cell
        int foundRate;
        const char* foundSource;
    };
    const Case cases[] = {
        {"pcm_s16le", 2, 48000, ".wav", 2, 48000, ".mkv"},   // a kind not measured: Matroska's
        {"PCM_S16LE", 6, 48000, ".mkv", 8, 48000, ".mkv"},   // the nearest count above
        {"pcm_s16le", 16, 48000, ".mkv", 12, 48000, ".mkv"}, // none above: the nearest below
        {"pcm_s16le", 2, 44100, ".mkv", 2, 44100, ".mkv"},   // its own rate
        {"pcm_s16le", 2, 96000, ".mkv", 2, 48000, ".mkv"},   // a rate not measured: 48 kHz
        {"pcm_s16le", 12, 44100, ".mkv", 12, 48000, ".mkv"}, // no 12 channels at 44.1 kHz
        {"flac", 2, 48000, ".flac", 2, 48000, ".flac"},
        {"flac", 2, 48000, ".webm", 2, 48000, ".mkv"},
        {"opus", 2, 48000, ".mkv", 0, 0, ""},
        {"adpcm_ms", 2, 44100, ".avi", 2, 44100, ".wav"}, // measured from one kind only: that kind's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.channels) + " " + std::to_string(c.rate) + " "
                     + c.source);
        const CopyCell* cell = table.copyCell(QStringLiteral("mp4"), QStringLiteral(".MP4"), TableStream::Audio,
                                              QLatin1String(c.codec), c.channels, c.rate, QLatin1String(c.source));
        if (c.foundChannels == 0) {
            EXPECT_EQ(cell, nullptr);
            continue;
        }
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->channels, c.foundChannels);
        EXPECT_EQ(cell->rate, c.foundRate);
        EXPECT_EQ(cell->source, QLatin1String(c.foundSource));
    }
    EXPECT_EQ(table.copyCell(QStringLiteral("MOV"), QStringLiteral(".mp4"), TableStream::Audio, QStringLiteral("flac"),
                             2, 48000),
              nullptr);
}

TEST(StreamTableLookup, BuiltInTableKeepsItsTextWhole)
{
    const StreamTable& table = debianStreamTable();
    ASSERT_FALSE(table.copyCells().empty());
    const std::optional<StreamTable> read = StreamTable::fromText(table.text());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->copyCells(), table.copyCells());
    ASSERT_FALSE(table.sizeCells().empty());
    EXPECT_EQ(read->sizeCells(), table.sizeCells());
    EXPECT_FALSE(StreamTable::fromText(QStringLiteral("copy\tMOV\n")));
    EXPECT_FALSE(StreamTable::fromText(QString()));
    // The built-in table is the one in use until another is given.
    EXPECT_EQ(&streamTableInUse(), &table);
    auto other = std::make_shared<StreamTable>(*read);
    useStreamTable(other);
    EXPECT_EQ(&streamTableInUse(), other.get());
    useStreamTable(nullptr);
    EXPECT_EQ(&streamTableInUse(), &table);
}

// A table's text is taken only whole and as it was written: its last line
// seals the lines before it (their count and checksum), so that a text cut
// at a line end, a cell changed, or well-formed cells without their seal
// or with more after it read as no table.
TEST(StreamTableLookup, AKeptTextIsTakenOnlyWholeAsItWasWritten)
{
    StreamTable table;
    table.add(sound("flac", 2, 48000, ".mkv", CopyOutcome::Refused));
    table.add(sound("aac", 2, 48000, ".mkv", CopyOutcome::Kept));
    table.add(SubtitleCell{QStringLiteral("MP4"),
                           QStringLiteral(".mp4"),
                           QStringLiteral("subrip"),
                           QStringLiteral("mov_text"),
                           CopyOutcome::Kept,
                           {}});
    const QString text = table.text();
    ASSERT_TRUE(StreamTable::fromText(text));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("end\t3\t")));
    const auto joined = [](const QStringList& l) { return l.join(QLatin1Char('\n')) + QLatin1Char('\n'); };
    QString flipped = text;
    flipped.replace(QStringLiteral("\tRefused\t"), QStringLiteral("\tKept\t"));
    const struct {
        const char* name;
        QString text;
    } damaged[] = {
        {"cut at a line end", joined(lines.mid(0, 1) + lines.mid(3))},
        {"cut before its seal", joined(lines.mid(0, 3))},
        {"one cell flipped", flipped},
        {"a line after its seal", text + lines.first() + QLatin1Char('\n')},
        {"a line end short", text.chopped(1)},
        {"nothing", QString()},
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(StreamTable::fromText(d.text)) << d.name;
    // A part of one, sealed, may hold no copy cell yet; a whole table must.
    StreamTable subtitlesOnly;
    subtitlesOnly.add(table.subtitleCells().front());
    EXPECT_TRUE(StreamTable::fromText(subtitlesOnly.text(), false));
    EXPECT_FALSE(StreamTable::fromText(subtitlesOnly.text()));
    EXPECT_EQ(unsealedText(sealedText(QStringLiteral("done\tx\n"))), QStringLiteral("done\tx\n"));
}

// A reason names the container and the cause in words, never a file the
// measurement wrote: ffmpeg's words about its own output are told without
// the file, and an extension no muxer of ffmpeg's takes is told so; no cell
// of the built-in table names such a file.
TEST(StreamTableLookup, AReasonNamesTheCauseNeverAFileOfTheMeasurement)
{
    const QString output = QStringLiteral("/tmp/work-x/copy-AVI_mtv-v-h264-0-0_mkv.mtv");
    const struct {
        QString message;
        const char* detail;
    } cases[] = {
        {QStringLiteral("Unable to find a suitable output format for '%1'").arg(output),
         "ffmpeg has no writer for .mtv files"},
        {output + QStringLiteral(": Invalid data found when processing input"),
         "Invalid data found when processing input"},
        {QStringLiteral("copy-AVI_mtv-v-h264-0-0_mkv.mtv: Invalid data found when processing input"),
         "Invalid data found when processing input"},
        {QStringLiteral("Could not open '%1'.").arg(output), "Could not open the file"},
        {QStringLiteral("Could not find tag for codec pcm_s16le in stream #1, codec not currently supported in "
                        "container"),
         "Could not find tag for codec pcm_s16le, codec not currently supported in container"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tableDetail(c.message, output), QLatin1String(c.detail)) << c.message.toStdString();
    const CopyCell noMuxer{QStringLiteral("AVI"),
                           QStringLiteral(".mtv"),
                           TableStream::Video,
                           QStringLiteral("h264"),
                           0,
                           0,
                           QStringLiteral(".mkv"),
                           CopyOutcome::Refused,
                           tableDetail(cases[0].message, output)};
    EXPECT_EQ(noMuxer.reason(), QStringLiteral("ffmpeg has no writer for .mtv files"));

    const QRegularExpression measurementFile(
        QStringLiteral("(copy|subtitle|size|source|sound)-[A-Za-z0-9_]|/tmp/|\\.crc"));
    const StreamTable& table = debianStreamTable();
    for (const CopyCell& cell : table.copyCells())
        EXPECT_FALSE(measurementFile.match(cell.reason()).hasMatch())
            << cell.container.toStdString() << cell.extension.toStdString() << " " << cell.codec.toStdString() << ": "
            << cell.reason().toStdString();
    for (const SubtitleCell& cell : table.subtitleCells())
        EXPECT_FALSE(measurementFile.match(cell.reason()).hasMatch())
            << cell.container.toStdString() << cell.extension.toStdString() << " " << cell.codec.toStdString() << ": "
            << cell.reason().toStdString();
    for (const SoundCell& cell : table.soundCells())
        EXPECT_FALSE(measurementFile.match(cell.reason()).hasMatch())
            << cell.container.toStdString() << cell.extension.toStdString() << " " << cell.encoder.toStdString() << ": "
            << cell.reason().toStdString();
    for (const SizeCell& cell : table.sizeCells())
        EXPECT_FALSE(measurementFile.match(cell.detail).hasMatch())
            << cell.encoder.toStdString() << ": " << cell.detail.toStdString();
    // An extension ffmpeg has no muxer for says so.
    const CopyCell* mtv =
        table.copyCell(QStringLiteral("AVI"), QStringLiteral(".mtv"), TableStream::Video, QStringLiteral("h264"));
    ASSERT_TRUE(mtv);
    EXPECT_EQ(mtv->reason(), QStringLiteral("ffmpeg has no writer for .mtv files"));
    const SubtitleCell* mtvSubtitle = table.subtitleCell(QStringLiteral("AVI"), QStringLiteral(".mtv"),
                                                         QStringLiteral("subrip"), QStringLiteral("copy"));
    ASSERT_TRUE(mtvSubtitle);
    EXPECT_EQ(mtvSubtitle->reason(), QStringLiteral("ffmpeg has no writer for .mtv files"));
}

TEST(StreamTableLookup, ReadBackIsJudgedByWhatFfmpegDecoded)
{
    const QString vp9Input = QStringLiteral("[info] Input #0, mpegts, from 'x.ts':\n"
                                            "[info]   Stream #0:0[0x100]: %1\n"
                                            "[info] Stream mapping:\n");
    const QString frames50 = [] {
        QString text = QStringLiteral("#tb 0: 1/25\n");
        for (int i = 0; i < 50; ++i)
            text += QStringLiteral("0, %1, %1, 1, 115200, 0x1\n").arg(i);
        return text;
    }();
    struct Case {
        const char* name;
        QString console;
        QString frames;
        CopyOutcome outcome;
        const char* detail;
    };
    const Case cases[] = {
        {"kept", vp9Input.arg(QStringLiteral("Video: vp9 (Profile 0), yuv420p")), frames50, CopyOutcome::Kept, ""},
        {"as data",
         vp9Input.arg(QStringLiteral("Data: bin_data ([6][0][0][0] / 0x0006)")),
         {},
         CopyOutcome::AsData,
         ""},
        {"as another codec",
         vp9Input.arg(QStringLiteral("Video: none, none, 25 tbr")),
         {},
         CopyOutcome::AsOtherCodec,
         "none"},
        {"no picture", vp9Input.arg(QStringLiteral("Audio: mp2, 48000 Hz")), {}, CopyOutcome::Missing, ""},
        {"unreadable",
         QStringLiteral("[error] x.caf: Invalid data found when processing input\n"),
         {},
         CopyOutcome::Unreadable,
         "x.caf: Invalid data found when processing input"},
        {"decode errors",
         vp9Input.arg(QStringLiteral("Video: vp9")) + QStringLiteral("[vp9 @ 0x55ac1c201b40] [error] bad frame\n")
             + QStringLiteral("[error] bad frame\n"),
         frames50, CopyOutcome::DecodeErrors, "bad frame, and more"},
        {"short", vp9Input.arg(QStringLiteral("Video: vp9")), QStringLiteral("#tb 0: 1/25\n0, 0, 0, 1, 9, 0x1\n"),
         CopyOutcome::Short, "0.040 s of 2.00 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyCell cell = judgeReadBack({QStringLiteral("MPEG TS"),
                                             QStringLiteral(".ts"),
                                             TableStream::Video,
                                             QStringLiteral("vp9"),
                                             0,
                                             0,
                                             QStringLiteral(".mkv"),
                                             CopyOutcome::Kept,
                                             {}},
                                            c.console, c.frames, 2.0);
        EXPECT_EQ(cell.outcome, c.outcome);
        EXPECT_EQ(cell.detail, QLatin1String(c.detail));
        EXPECT_EQ(cell.kept(), cell.reason().isEmpty());
    }
}

// A codec its container stores under another name reads back so and is
// kept: MP4 stores MP2 sound as MPEG audio, which ffmpeg names mp3.
TEST(StreamTableLookup, ACodecReadBackUnderItsContainersNameIsKept)
{
    const QString input = QStringLiteral("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'x.mp4':\n"
                                         "  Stream #0:0[0x1](und): Video: h264, yuv420p, 320x240\n"
                                         "  Stream #0:1[0x2](und): Audio: mp3 (mp4a / 0x6134706D), 48000 Hz\n"
                                         "Stream mapping:\n");
    QString frames = QStringLiteral("#tb 0: 1/48000\n");
    for (int i = 0; i < 84; ++i)
        frames += QStringLiteral("0, %1, %1, 1152, 4608, 0x1\n").arg(i * 1152);
    const auto judged = [&](const char* container, const char* codec) {
        return judgeReadBack({QLatin1String(container),
                              QStringLiteral(".mp4"),
                              TableStream::Audio,
                              QLatin1String(codec),
                              2,
                              48000,
                              QStringLiteral(".mkv"),
                              CopyOutcome::Kept,
                              {}},
                             input, frames, 2.0);
    };
    EXPECT_EQ(judged("MP4", "mp2").outcome, CopyOutcome::Kept);
    EXPECT_EQ(judged("MP4", "mp3").outcome, CopyOutcome::Kept);
    const CopyCell elsewhere = judged("MKV", "mp2");
    EXPECT_EQ(elsewhere.outcome, CopyOutcome::AsOtherCodec);
    EXPECT_EQ(elsewhere.detail, QStringLiteral("mp3"));
    // The built-in table offers the copy.
    const CopyCell* cell = debianStreamTable().copyCell(QStringLiteral("MP4"), QStringLiteral(".mp4"),
                                                        TableStream::Audio, QStringLiteral("mp2"), 2, 48000);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->kept()) << cell->reason().toStdString();
}

// The sides an encoder takes, by the chroma of the format it is given: a
// format of no cell of its own, or none named, takes the strictest of the
// encoder's cells; the table in use decides, Debian's until another is put
// in its place.
TEST(StreamTableLookup, EncoderSizesFollowTheFormatsChroma)
{
    struct Case {
        const char* encoder;
        const char* format;
        int width;
        int height;
    };
    const Case cases[] = {
        {"prores", "yuv444p10le", 2, 1}, {"prores_ks", "yuv444p10le", 1, 1},   {"libx264", "yuv420p", 2, 2},
        {"libx264", "yuv444p", 1, 1},    {"libx264", "Default", 2, 2},         {"libx264", "nv12", 2, 2},
        {"cfhd", "yuv422p10le", 16, 16}, {"no-such-encoder", "yuv420p", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " " + c.format);
        const SizeRule rule = encoderSizeRule(QLatin1String(c.encoder), QLatin1String(c.format));
        EXPECT_EQ(rule.widthStep, c.width);
        EXPECT_EQ(rule.heightStep, c.height);
        EXPECT_EQ(rule.reason.isEmpty(), rule.any());
    }
    // A measured table of its own takes the place of Debian's.
    auto measured = std::make_shared<StreamTable>();
    measured->add(SizeCell{QStringLiteral("prores"),
                           QStringLiteral("444"),
                           QStringLiteral("yuv444p10le"),
                           4,
                           4,
                           QStringLiteral("multiples of 4"),
                           0,
                           0,
                           0,
                           0,
                           {},
                           {},
                           0,
                           0,
                           0,
                           0,
                           {}});
    useStreamTable(measured);
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p12le")).widthStep, 4);
    EXPECT_EQ(encoderSizeRule(QStringLiteral("libx264"), QStringLiteral("yuv420p")).widthStep, 1);
    useStreamTable(nullptr);
    EXPECT_EQ(encoderSizeRule(QStringLiteral("prores"), QStringLiteral("yuv444p12le")).widthStep, 2);
}

// The reasons name the container a row writes: the format its extension
// chooses where that is not the container's own.
TEST(StreamTableLookup, TheContainerIsNamedAsTheRowWritesIt)
{
    const struct {
        const char* container;
        const char* extension;
        const char* name;
    } cases[] = {
        {"MOV", ".dv", "DV"},     {"MOV", ".mov", "MOV"},   {"MOV", ".yuv", "YUV"},  {"MKV", ".mka", "MKV"},
        {"MP3", ".mka", "MKA"},   {"AAC", ".m4a", "M4A"},   {"AAC", ".aac", "AAC"},  {"ALAC", ".caf", "CAF"},
        {"CAF", ".caf", "CAF"},   {"WAV", ".aiff", "AIFF"}, {"AVI", ".amv", "AMV"},  {"MP4", ".m4v", "MP4"},
        {"MP4", ".h264", "H264"}, {"ASF", ".wmv", "ASF"},   {"MPEG", ".m2v", "M2V"}, {"OGG", ".opus", "OGG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writtenContainerName(QLatin1String(c.container), QLatin1String(c.extension)), QLatin1String(c.name))
            << c.container << " " << c.extension;
}

// A sound is judged by the samples it decodes to, not by its frames'
// stamps (AVI's step E-AC-3's by 192 for 1536 samples each), and a copy is
// not kept where the file holds a second sound beside it (TrueHD's empty
// AC-3 core in a Blu-ray's transport stream) or, being a file of one bare
// stream, a codec its name does not say (MP3 in ".ac3").
TEST(StreamTableLookup, SoundIsJudgedByItsSamplesAndTheFileItMakes)
{
    const QString input = QStringLiteral("[info] Input #0, %1, from 'x':\n"
                                         "[info]   Stream #0:0: Audio: %2, 48000 Hz, stereo\n"
                                         "%3"
                                         "[info] Stream mapping:\n");
    const auto frames = [](int count, int step) {
        QString text = QStringLiteral("#tb 0: 1/48000\n");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("0, %1, %1, 1536, 6144, 0x1\n").arg(i * step);
        return text;
    };
    const QString extra = QStringLiteral("[info]   Stream #0:1: Audio: ac3, 0 channels, fltp\n");
    struct Case {
        const char* name;
        const char* extension;
        const char* format;
        const char* codec;
        QString more;
        QString frames;
        CopyOutcome outcome;
        const char* detail;
    };
    const Case cases[] = {
        {"stamps of AVI", ".avi", "avi", "eac3", {}, frames(63, 192), CopyOutcome::Kept, ""},
        {"short", ".avi", "avi", "eac3", {}, frames(20, 1536), CopyOutcome::Short, "0.64 s of 2.00 s"},
        {"a second sound", ".m2ts", "mpegts", "truehd", extra, frames(63, 1536), CopyOutcome::ExtraStream, "ac3"},
        {"mp3 in ac3", ".ac3", "mp3", "mp3", {}, frames(63, 1536), CopyOutcome::NotItsName, "ac3"},
        {"ac3 in ac3", ".ac3", "ac3", "ac3", {}, frames(63, 1536), CopyOutcome::Kept, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyCell cell = sound(c.codec, 2, 48000, ".mkv", CopyOutcome::Kept);
        cell.extension = QLatin1String(c.extension);
        cell = judgeReadBack(cell, input.arg(QLatin1String(c.format), QLatin1String(c.codec), c.more), c.frames, 2.0);
        EXPECT_EQ(cell.outcome, c.outcome) << cell.reason().toStdString();
        EXPECT_EQ(cell.detail, QLatin1String(c.detail));
    }
    EXPECT_EQ(judgeReadBack(sound("mp3", 2, 48000, ".mkv", CopyOutcome::Kept), input.arg("mp3", "mp3", QString()),
                            frames(63, 1536), 2.0)
                  .reason(),
              QString());
    CopyCell named = sound("mp3", 2, 48000, ".mkv", CopyOutcome::NotItsName);
    named.extension = QStringLiteral(".ac3");
    named.detail = QStringLiteral("ac3");
    EXPECT_EQ(named.reason(), QStringLiteral("a .ac3 file holds ac3 only"));
}

// The sound cells of one encoder in one container preset: whatever the
// letter case the window and the table write them in, none of the same
// container's other extension, none of an encoder not measured there.
TEST(StreamTableLookup, SoundCellsOfAnEncoderAreThoseOfItsPresetOnly)
{
    const StreamTable& table = debianStreamTable();
    QStringList shapes;
    for (const SoundCell* cell :
         table.soundCellsOf(QStringLiteral("mp4"), QStringLiteral(".MP4"), QStringLiteral("LibMp3Lame"))) {
        EXPECT_EQ(cell->extension, QStringLiteral(".mp4"));
        EXPECT_EQ(cell->encoder, QStringLiteral("libmp3lame"));
        shapes << cell->layout + QLatin1Char(' ') + QString::number(cell->rate);
    }
    EXPECT_EQ(
        shapes,
        QStringList({"mono 48000", "stereo 48000", "stereo 8000", "stereo 11025", "stereo 22050", "stereo 44100"}));
    EXPECT_TRUE(table.soundCellsOf(QStringLiteral("MP4"), QStringLiteral(".mp4"), QStringLiteral("libfoo")).empty());
    EXPECT_TRUE(
        table.soundCellsOf(QStringLiteral("MP4"), QStringLiteral(".avi"), QStringLiteral("libmp3lame")).empty());
}

} // namespace
} // namespace kestrova::test
