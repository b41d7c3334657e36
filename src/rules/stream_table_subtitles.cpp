// The subtitle cells of the stream table: what each kind of soft subtitle
// stream comes to in each container preset, written each way the line may
// write it (rules/soft_subtitles.h), and their measurement on one ffmpeg.

#include "rules/container_muxers.h"
#include "rules/soft_subtitles.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"

#include "batch/text_compare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova {

QString SubtitleCell::reason() const
{
    const bool copied = sameText(written, QStringLiteral("copy"));
    switch (outcome) {
    case CopyOutcome::Kept:
        return {};
    case CopyOutcome::Refused: {
        const QString who = copied ? QStringLiteral("ffmpeg's muxer refuses it") : QStringLiteral("ffmpeg refuses it");
        return detail.isEmpty() ? who : QStringLiteral("%1 (%2)").arg(who, detail);
    }
    case CopyOutcome::Missing:
        return QStringLiteral("the file ffmpeg writes holds no such stream");
    case CopyOutcome::AsData:
        return QStringLiteral("ffmpeg writes it as a data stream that reads back as no subtitle");
    case CopyOutcome::AsOtherCodec:
        return detail.isEmpty() || detail == QLatin1String("none")
            ? QStringLiteral("it reads back as no codec ffmpeg knows")
            : QStringLiteral("it reads back as %1").arg(detail);
    case CopyOutcome::Unreadable:
        return detail.isEmpty() ? QStringLiteral("ffmpeg cannot read the file back")
                                : QStringLiteral("ffmpeg cannot read the file back (%1)").arg(detail);
    case CopyOutcome::DecodeErrors:
        return detail.isEmpty() ? QStringLiteral("it decodes with errors")
                                : QStringLiteral("it decodes with errors (%1)").arg(detail);
    case CopyOutcome::Short:
        return QStringLiteral("it decodes to %1").arg(detail);
    case CopyOutcome::ExtraStream:
        return QStringLiteral("the file ffmpeg writes holds another subtitle stream beside it (%1)").arg(detail);
    case CopyOutcome::NotItsName:
        return QStringLiteral("a %1 file holds %2 only").arg(extension, detail);
    }
    return {};
}

void StreamTable::add(SubtitleCell cell)
{
    m_subtitles.push_back(std::move(cell));
}

const SubtitleCell* StreamTable::subtitleCell(const QString& container, const QString& extension, const QString& codec,
                                              const QString& written) const
{
    for (const SubtitleCell& cell : m_subtitles)
        if (sameText(cell.container, container) && sameText(cell.extension, extension) && sameText(cell.codec, codec)
            && sameText(cell.written, written))
            return &cell;
    return nullptr;
}

namespace {

// The two events every source holds: 0.4 to 0.9 s and 1.2 to 1.7 s, within
// the picture beside them.
constexpr double kEventStarts[kTableSubtitleEvents] = {0.4, 1.2};
constexpr double kEventSeconds = 0.5;

QString textTime(double seconds, QChar fraction)
{
    const auto ms = int(std::lround(seconds * 1000));
    return QStringLiteral("00:00:%1%2%3")
        .arg(ms / 1000, 2, 10, QLatin1Char('0'))
        .arg(fraction)
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QByteArray srtText()
{
    QString text;
    for (int i = 0; i < kTableSubtitleEvents; ++i)
        text += QStringLiteral("%1\n%2 --> %3\nLine %1\n\n")
                    .arg(i + 1)
                    .arg(textTime(kEventStarts[i], QLatin1Char(',')),
                         textTime(kEventStarts[i] + kEventSeconds, QLatin1Char(',')));
    return text.toUtf8();
}

QByteArray vttText()
{
    QString text = QStringLiteral("WEBVTT\n\n");
    for (int i = 0; i < kTableSubtitleEvents; ++i)
        text += QStringLiteral("%1 --> %2\nLine %3\n\n")
                    .arg(textTime(kEventStarts[i], QLatin1Char('.')),
                         textTime(kEventStarts[i] + kEventSeconds, QLatin1Char('.')))
                    .arg(i + 1);
    return text.toUtf8();
}

QByteArray word(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + QByteArray(1, char(value & 0xFF));
}

// A VobSub pair: a white 32x8 picture at 40,40 of a 160x120 frame at each
// event's start, shown for half a second.
bool writeVobSub(const QString& stem)
{
    QByteArray field;
    for (int line = 0; line < 4; ++line)
        field += QByteArray("\x00\x01", 2); // the line in colour 1
    const QByteArray pixels = field + field;
    const int controlAt = 4 + int(pixels.size());
    const int stopAt = controlAt + 24;
    QByteArray control = word(0) + word(stopAt);
    control += QByteArray("\x01", 1);         // start display
    control += QByteArray("\x03\x00\x10", 3); // colour 1 is palette entry 1 (white)
    control += QByteArray("\x04\x00\xF0", 3); // colour 1 opaque, colour 0 clear
    control += QByteArray::fromHex("05028047028"
                                   "02F"); // the box 40..71 x 40..47
    control += char(0x06) + word(4) + word(4 + int(field.size()));
    control += char(0xFF);
    const int stopDelay = int(kEventSeconds * 90000 / 1024);
    const QByteArray stop = word(stopDelay) + word(stopAt) + QByteArray("\x02\xFF", 2);
    const QByteArray body = pixels + control + stop;
    const QByteArray spu = word(4 + int(body.size())) + word(controlAt) + body;
    const QByteArray payload = QByteArray("\x20", 1) + spu;
    QByteArray sub;
    QString idx = QStringLiteral("# VobSub index file, v7 (do not modify this line!)\nsize: 160x120\n"
                                 "palette: 000000, ffffff, ff0000, 00ff00, 808080, 808080, 808080, 808080, 808080, "
                                 "808080, 808080, 808080, 808080, 808080, 808080, 808080\n\nid: en, index: 0\n");
    for (const double start : kEventStarts) {
        const auto pts = qint64(start * 90000);
        QByteArray header = QByteArray::fromHex("818005");
        header += char(0x21 | ((pts >> 29) & 0x0E));
        header += char((pts >> 22) & 0xFF);
        header += char(((pts >> 14) & 0xFE) | 1);
        header += char((pts >> 7) & 0xFF);
        header += char(((pts << 1) & 0xFE) | 1);
        QByteArray pack = QByteArray::fromHex("000001BA4400040004010189C3F8");
        pack += QByteArray::fromHex("000001BD") + word(int(header.size() + payload.size())) + header + payload;
        pack += QByteArray(2048 - pack.size(), '\0');
        const auto ms = int(std::lround(start * 1000));
        idx += QStringLiteral("timestamp: 00:00:%1:%2, filepos: %3\n")
                   .arg(ms / 1000, 2, 10, QLatin1Char('0'))
                   .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                   .arg(sub.size(), 9, 16, QLatin1Char('0'));
        sub += pack;
    }
    QFile subFile(stem + QStringLiteral(".sub"));
    QFile idxFile(stem + QStringLiteral(".idx"));
    return subFile.open(QIODevice::WriteOnly) && subFile.write(sub) == sub.size() && idxFile.open(QIODevice::WriteOnly)
        && idxFile.write(idx.toUtf8()) > 0;
}

// A Blu-ray subtitle stream (.sup): at each event a display set with one
// 32x8 picture at 40,40 of a 160x120 frame, and half a second later the
// display set that clears it.
QByteArray pgsSegment(int type, const QByteArray& data, qint64 pts)
{
    QByteArray segment("PG");
    for (const int shift : {24, 16, 8, 0})
        segment += char((pts >> shift) & 0xFF);
    segment += QByteArray(4, '\0'); // decoding time
    segment += char(type);
    segment += word(int(data.size()));
    return segment + data;
}

QByteArray pgsText()
{
    QByteArray out;
    int composition = 0;
    const QByteArray window = QByteArray(1, 1) + QByteArray(1, 0) + word(40) + word(40) + word(32) + word(8);
    for (const double start : kEventStarts) {
        const auto shown = qint64(start * 90000);
        const auto cleared = qint64((start + kEventSeconds) * 90000);
        QByteArray pcs = word(160) + word(120) + QByteArray(1, 0x10) + word(composition++);
        pcs += QByteArray::fromHex("80000001"); // epoch start, palette 0, one object
        pcs += word(0) + QByteArray(2, '\0') + word(40) + word(40);
        QByteArray rle;
        for (int line = 0; line < 8; ++line)
            rle += QByteArray::fromHex("00A0010000"); // 32 pixels of colour 1, end of line
        QByteArray ods = word(0) + QByteArray(1, 0) + QByteArray(1, char(0xC0));
        const int length = int(rle.size()) + 4;
        ods += char((length >> 16) & 0xFF);
        ods += word(length & 0xFFFF);
        ods += word(32) + word(8) + rle;
        out += pgsSegment(0x16, pcs, shown) + pgsSegment(0x17, window, shown)
            + pgsSegment(0x14, QByteArray::fromHex("000001EB8080FF"), shown) + pgsSegment(0x15, ods, shown)
            + pgsSegment(0x80, {}, shown);
        QByteArray clear = word(160) + word(120) + QByteArray(1, 0x10) + word(composition++);
        clear += QByteArray::fromHex("00000000"); // normal, palette 0, no object
        out += pgsSegment(0x16, clear, cleared) + pgsSegment(0x17, window, cleared) + pgsSegment(0x80, {}, cleared);
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ReadStream {
    QString kind; // "Subtitle", "Data", "Unknown", ...
    QString codec;
};

QString withoutMarks(QString line)
{
    static const QRegularExpression marks(QStringLiteral(
        "^(\\[[^\\]]* @ 0x[0-9a-f]+\\] |\\[(quiet|panic|fatal|error|warning|info|verbose|debug|trace)\\] )+"));
    line.remove(QLatin1Char('\r'));
    return line.remove(marks);
}

bool isErrorLine(const QString& raw)
{
    return raw.contains(QLatin1String("[error] ")) || raw.contains(QLatin1String("[fatal] "))
        || raw.contains(QLatin1String("[panic] "));
}

} // namespace

std::vector<TableSubtitleSource> tableSubtitleSources()
{
    return {
        {QStringLiteral("subrip"), QStringLiteral(".mkv")},
        {QStringLiteral("ass"), QStringLiteral(".mkv")},
        {QStringLiteral("mov_text"), QStringLiteral(".mp4")},
        {QStringLiteral("webvtt"), QStringLiteral(".mkv")},
        {QStringLiteral("dvd_subtitle"), QStringLiteral(".idx")},
        {QStringLiteral("dvb_subtitle"), QStringLiteral(".ts")},
        {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral(".sup")},
    };
}

QString StreamTableMeasure::subtitleSourceFile(const TableSubtitleSource& source) const
{
    return QDir(m_folder).filePath(QStringLiteral("subtitle-%1%2").arg(source.codec, source.file));
}

int StreamTableMeasure::makeSubtitleSources(const std::function<bool(const TableSubtitleSource&)>& wanted)
{
    m_subtitlesMade.clear();
    for (const TableSubtitleSource& source : tableSubtitleSources()) {
        if (stopped())
            break;
        if ((!wanted || wanted(source)) && makeSubtitleSource(source))
            m_subtitlesMade.push_back(source);
    }
    return int(m_subtitlesMade.size());
}

bool StreamTableMeasure::makeSubtitleSource(const TableSubtitleSource& source) const
{
    QDir().mkpath(m_folder);
    const QString file = subtitleSourceFile(source);
    // The events it is made from, in files of its own, so that the sources
    // may be made at once.
    const QDir folder(m_folder);
    const QString events = folder.filePath(QStringLiteral("events-") + source.codec);
    bool made = false;
    if (source.codec == QLatin1String("dvd_subtitle")) {
        made = writeVobSub(file.chopped(4));
    } else if (source.codec == QLatin1String("hdmv_pgs_subtitle")) {
        made = writeFile(file, pgsText());
    } else {
        // Each stream alone in its file, made with this ffmpeg.
        QString input;
        if (source.codec == QLatin1String("dvb_subtitle")) {
            input = events + QStringLiteral(".idx");
            made = writeVobSub(events);
        } else if (source.codec == QLatin1String("webvtt")) {
            input = events + QStringLiteral(".vtt");
            made = writeFile(input, vttText());
        } else {
            input = events + QStringLiteral(".srt");
            made = writeFile(input, srtText());
        }
        const QString encoder = source.codec == QLatin1String("subrip") ? QStringLiteral("srt")
            : source.codec == QLatin1String("dvb_subtitle")             ? QStringLiteral("dvbsub")
                                                                        : source.codec;
        if (made && !stopped()) {
            const platform::RunResult result =
                run({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-map"),
                     QStringLiteral("0:s:0"), QStringLiteral("-c:s"), encoder, file});
            made = result.started && !result.timedOut && result.exitCode == 0 && QFileInfo(file).size() > 0;
        } else {
            made = false;
        }
        for (const char* extension : {".idx", ".sub", ".vtt", ".srt"})
            QFile::remove(events + QLatin1String(extension));
    }
    if (!made)
        QFile::remove(file);
    return made;
}

const TableSource* StreamTableMeasure::subtitleBase(const TablePreset& preset, const std::vector<CopyCell>& cells) const
{
    for (const TableSource& source : m_made) {
        // Of the clips the preset's pictures are measured on (PAL's for
        // GXF), as its sounds go beside.
        if (source.stream != TableStream::Video || source.pal != preset.standardPictures)
            continue;
        const bool kept = std::any_of(cells.begin(), cells.end(), [&](const CopyCell& cell) {
            return cell.stream == TableStream::Video && cell.codec == source.codec && cell.kept()
                && sameText(cell.container, preset.container) && sameText(cell.extension, preset.extension);
        });
        if (kept)
            return &source;
    }
    return nullptr;
}

SubtitleCell judgeSubtitleReadBack(SubtitleCell cell, const QString& console, const QString& frames)
{
    static const QRegularExpression streamLine(
        QStringLiteral("^\\s*Stream #0:\\d+\\S*: (Video|Audio|Data|Subtitle|Attachment|Unknown): ([^\\s,]+)"));
    std::vector<ReadStream> streams;
    bool opened = false;
    bool inInput = false;
    bool afterReport = false;
    int errors = 0;
    QString firstError;
    // A status line ends in a carriage return, and the next message follows it.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    for (const QString& raw : console.split(lineEnd)) {
        const QString line = withoutMarks(raw).trimmed();
        if (line.startsWith(QLatin1String("Input #0"))) {
            opened = inInput = true;
            continue;
        }
        if (line.startsWith(QLatin1String("Stream mapping")) || line.startsWith(QLatin1String("Output #"))) {
            inInput = false;
            afterReport = true;
        }
        if (inInput)
            if (const auto m = streamLine.match(line); m.hasMatch())
                streams.push_back({m.captured(1), m.captured(2)});
        if (afterReport && isErrorLine(raw) && !line.isEmpty()) {
            if (firstError.isEmpty())
                firstError = line;
            ++errors;
        }
    }
    cell.detail.clear();
    if (!opened) {
        cell.outcome = CopyOutcome::Unreadable;
        cell.detail = firstConsoleError(console);
        return cell;
    }
    const auto of = [&](const char* kind) {
        return std::find_if(streams.begin(), streams.end(),
                            [kind](const ReadStream& s) { return s.kind == QLatin1String(kind); });
    };
    const auto found = of("Subtitle");
    if (found == streams.end()) {
        if (of("Data") != streams.end()) {
            cell.outcome = CopyOutcome::AsData;
        } else if (const auto other = of("Unknown"); other != streams.end()) {
            cell.outcome = CopyOutcome::AsOtherCodec;
            cell.detail = other->codec;
        } else {
            cell.outcome = CopyOutcome::Missing;
        }
        return cell;
    }
    const QString expected = writtenSubtitleCodec(cell.container, cell.written, cell.codec);
    if (found->codec.compare(expected, Qt::CaseInsensitive) != 0) {
        cell.outcome = CopyOutcome::AsOtherCodec;
        cell.detail = found->codec;
        return cell;
    }
    if (errors > 0) {
        cell.outcome = CopyOutcome::DecodeErrors;
        cell.detail = errors == 1 ? firstError : firstError + QStringLiteral(", and more");
        return cell;
    }
    int events = 0;
    for (const QString& line : frames.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("0,")))
            ++events;
    if (events < kTableSubtitleEvents) {
        cell.outcome = CopyOutcome::Short;
        cell.detail = QStringLiteral("%1 of %2 events").arg(events).arg(kTableSubtitleEvents);
        return cell;
    }
    cell.outcome = CopyOutcome::Kept;
    return cell;
}

SubtitleCell StreamTableMeasure::measureSubtitle(const TablePreset& preset, const TableSubtitleSource& source,
                                                 const QString& written, const TableSource* base) const
{
    SubtitleCell cell{preset.container, preset.extension, source.codec, written, CopyOutcome::Kept, {}};
    QString name;
    for (const QChar c :
         preset.container + preset.extension + QLatin1Char('-') + source.codec + QLatin1Char('-') + written)
        name += c.isLetterOrNumber() ? c : QLatin1Char('_');
    const QString stem = QDir(m_folder).filePath(QStringLiteral("subtitle-copy-") + name);
    const QString output = stem + preset.extension;
    const QString frames = stem + QStringLiteral(".crc");
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("level+error"), QStringLiteral("-y")};
    if (base)
        args << QStringLiteral("-i") << sourceFile(*base);
    args << QStringLiteral("-i") << subtitleSourceFile(source);
    if (base)
        args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("1:s:0");
    else
        args << QStringLiteral("-map") << QStringLiteral("0:s:0");
    args << QStringLiteral("-c") << QStringLiteral("copy");
    // The picture beside it copied as the builder writes a copy.
    if (base && copyNeedsStartCodes(preset.container) && base->codec == QLatin1String("h264"))
        args << QStringLiteral("-bsf:v") << QStringLiteral("h264_mp4toannexb");
    if (base && base->codec == QLatin1String("hevc")) {
        if (copyNeedsStartCodes(preset.container))
            args << QStringLiteral("-bsf:v") << QStringLiteral("hevc_mp4toannexb");
        args << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
    }
    // The subtitle as the builder writes it.
    args << QStringLiteral("-c:s") << written;
    if (const QString tag = softSubtitleTag(preset.container); !tag.isEmpty())
        args << QStringLiteral("-tag:s") << tag;
    if (const QString muxer = plainContainerMuxer(preset.container, preset.extension); !muxer.isEmpty())
        args << QStringLiteral("-f") << muxer;
    args << output;
    const platform::RunResult write = run(args);
    if (!write.started || write.timedOut || write.exitCode != 0) {
        cell.outcome = CopyOutcome::Refused;
        // Without the numbers of the measurement's own streams and output.
        static const QRegularExpression streamNumber(QStringLiteral("( in)? stream #?\\d+(:\\d+)?"));
        static const QRegularExpression outputNumber(QStringLiteral(" for output file #\\d+"));
        QString detail = write.timedOut ? QStringLiteral("the copy did not end") : firstConsoleError(write.output);
        detail.replace(output, QFileInfo(output).fileName()).remove(outputNumber);
        const bool named = detail.contains(streamNumber);
        detail = detail.remove(streamNumber).simplified();
        if (detail.endsWith(QLatin1Char('.')))
            detail.chop(1);
        if (named && detail.endsWith(QLatin1String(" for")))
            detail += QStringLiteral(" the subtitle stream");
        cell.detail = detail;
        QFile::remove(output);
        return cell;
    }
    // Each event decoded and written again as a subtitle of its kind; the
    // canvas lets a picture without a frame size of its own be drawn.
    const QString again =
        subtitleKindOf(writtenSubtitleCodec(preset.container, written, source.codec)) == SubtitleKind::Picture
        ? QStringLiteral("dvdsub")
        : QStringLiteral("ass");
    const platform::RunResult read =
        run({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
             QStringLiteral("level+info"), QStringLiteral("-y"), QStringLiteral("-canvas_size"),
             QStringLiteral("720x576"), QStringLiteral("-i"), output, QStringLiteral("-map"), QStringLiteral("0:s:0?"),
             QStringLiteral("-c:s"), again, QStringLiteral("-f"), QStringLiteral("framecrc"), frames});
    QString frameText;
    if (QFile file(frames); file.open(QIODevice::ReadOnly))
        frameText = QString::fromUtf8(file.readAll());
    cell = judgeSubtitleReadBack(cell, read.output, frameText);
    cell.detail.replace(output, QFileInfo(output).fileName());
    if (read.timedOut && cell.kept()) {
        cell.outcome = CopyOutcome::DecodeErrors;
        cell.detail = QStringLiteral("the decode did not end");
    }
    QFile::remove(output);
    QFile::remove(frames);
    return cell;
}

std::vector<SubtitleCell> StreamTableMeasure::measureSubtitles(const TablePreset& preset, const TableSource* base) const
{
    std::vector<SubtitleCell> cells;
    for (const TableSubtitleSource& source : m_subtitlesMade)
        for (const QString& written : softSubtitleWritings(preset.container, preset.extension, source.codec)) {
            if (stopped())
                return cells;
            cells.push_back(measureSubtitle(preset, source, written, base));
        }
    return cells;
}

} // namespace kestrova
