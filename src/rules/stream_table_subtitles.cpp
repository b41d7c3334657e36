// The subtitle cells of the stream table: what each kind of soft subtitle
// stream comes to in each container preset, written each way the line may
// write it (rules/soft_subtitles.h), and their measurement on one ffmpeg.

#include "rules/container_muxers.h"
#include "rules/soft_subtitles.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"
#include "rules/subtitle_clips.h"

#include "batch/text_compare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova {

// A failed copy is put down to the muxer alone, since a copy passes through no encoder; any other
// writing names ffmpeg as a whole, as the encoder or the muxer may have failed.
QString SubtitleCell::reason() const
{
    const bool copied = sameText(written, QStringLiteral("copy"));
    return outcomeReason(outcome, detail, extension, QLatin1String(copied ? "ffmpeg's muxer" : "ffmpeg"),
                         QLatin1String("subtitle"), QLatin1String("subtitle"));
}

// Appends without looking for a cell of the same four keys. Adding may move the stored cells, so
// pointers that subtitleCell() gave before are no longer to be used.
void StreamTable::add(SubtitleCell cell)
{
    m_subtitles.push_back(std::move(cell));
}

// Looks through the cells in the order they were added, so of two with the same keys the earlier
// answers. Null means that the table holds no such cell, which is not the same as a cell whose
// outcome is a failure.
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

// One list for the text and the picture writers, so that each source holds the same events and the
// read-back can be held against one count, kTableSubtitleEvents.
const SubtitleEvents& tableEvents()
{
    static const SubtitleEvents events{{kEventStarts[0], kEventStarts[1]}, kEventSeconds};
    return events;
}

// A short write counts as a failure too. It may leave part of a file behind, which
// makeSubtitleSource() removes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct ReadStream {
    QString kind; // "Subtitle", "Data", "Unknown", ...
    QString codec;
};

// Strips the run of marks at the start only: "[matroska @ 0x55d0] [error] Invalid data" becomes
// "Invalid data", while brackets further on stay. The level goes with the marks, so isErrorLine()
// has to be asked about the raw line.
QString withoutMarks(QString line)
{
    static const QRegularExpression marks(QStringLiteral(
        "^(\\[[^\\]]* @ 0x[0-9a-f]+\\] |\\[(quiet|panic|fatal|error|warning|info|verbose|debug|trace)\\] )+"));
    line.remove(QLatin1Char('\r'));
    return line.remove(marks);
}

// Works only on output of a run whose -loglevel has the "level+" flag, which makes ffmpeg write
// the level in brackets before each message.
bool isErrorLine(const QString& raw)
{
    return raw.contains(QLatin1String("[error] ")) || raw.contains(QLatin1String("[fatal] "))
        || raw.contains(QLatin1String("[panic] "));
}

} // namespace

// The codec is compared letter for letter in makeSubtitleSource() and also names the clip's file,
// so each may stand here once. The suffix decides which container ffmpeg writes the clip into.
// Steps name a source by its place in this list.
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

// The path follows from the source alone (subrip gives subtitle-subrip.mkv), so the making and the
// measuring find the same file without handing a path on.
QString StreamTableMeasure::subtitleSourceFile(const TableSubtitleSource& source) const
{
    return QDir(m_folder).filePath(QStringLiteral("subtitle-%1%2").arg(source.codec, source.file));
}

// Starts the list afresh and keeps the sources that could be made; measureSubtitles() goes through
// that list, so this has to run first. A stop leaves the ones made so far, and the count returned
// is theirs.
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

// VobSub and PGS clips are written directly from bytes; the others are encoded by ffmpeg from a
// small events file. True means that the clip is there to be measured.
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
        // writeVobSub() takes a stem and adds both suffixes itself, so the four characters of
        // ".idx" come off first.
        made = writeVobSub(file.chopped(4), tableEvents());
    } else if (source.codec == QLatin1String("hdmv_pgs_subtitle")) {
        made = writeFile(file, pgsStream(tableEvents()));
    } else {
        // Each stream alone in its file, made with this ffmpeg.
        QString input;
        // ffmpeg does not turn subtitle text into pictures, so the DVB stream has to start from a
        // VobSub pair.
        if (source.codec == QLatin1String("dvb_subtitle")) {
            input = events + QStringLiteral(".idx");
            made = writeVobSub(events, tableEvents());
        } else if (source.codec == QLatin1String("webvtt")) {
            input = events + QStringLiteral(".vtt");
            made = writeFile(input, webVttText(tableEvents()));
        } else {
            // subrip, ass and mov_text all start from the same SubRip text.
            input = events + QStringLiteral(".srt");
            made = writeFile(input, subRipText(tableEvents()));
        }
        // ffmpeg's encoder goes by another name than the codec for these two; ass, mov_text and
        // webvtt are encoded under the codec's own name.
        const QString encoder = source.codec == QLatin1String("subrip") ? QStringLiteral("srt")
            : source.codec == QLatin1String("dvb_subtitle")             ? QStringLiteral("dvbsub")
                                                                        : source.codec;
        if (made && !stopped()) {
            const platform::RunResult result =
                run({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                     QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-map"),
                     QStringLiteral("0:s:0"), QStringLiteral("-c:s"), encoder, file});
            // An exit code of 0 is not enough, as ffmpeg can end well and still leave an empty
            // file.
            made = result.started && !result.timedOut && result.exitCode == 0 && QFileInfo(file).size() > 0;
        } else {
            made = false;
        }
        // Tries every suffix whichever input was written; removing a file that is not there does
        // nothing.
        for (const char* extension : {".idx", ".sub", ".vtt", ".srt"})
            QFile::remove(events + QLatin1String(extension));
    }
    if (!made)
        QFile::remove(file);
    return made;
}

// Gives the first picture clip, in the order of m_made, that the preset was measured to keep. The
// preset's picture copy cells must be in `cells` already, or the answer is null and the subtitle
// is written alone. The pointer is into m_made and lasts only as long as that list is unchanged.
const TableSource* StreamTableMeasure::subtitleBase(const TablePreset& preset, const std::vector<CopyCell>& cells) const
{
    for (const TableSource& source : m_made) {
        // Of the clips the preset's pictures are measured on (PAL's for
        // GXF), as its sounds go beside.
        if (source.stream != TableStream::Video || source.pal != preset.standardPictures)
            continue;
        // `cells` may hold other presets' cells as well, so container and extension are compared
        // along with the codec.
        const bool kept = std::any_of(cells.begin(), cells.end(), [&](const CopyCell& cell) {
            return cell.stream == TableStream::Video && cell.codec == source.codec && cell.kept()
                && sameText(cell.container, preset.container) && sameText(cell.extension, preset.extension);
        });
        if (kept)
            return &source;
    }
    return nullptr;
}

// Judges from the text of the read-back alone and runs nothing. The first verdict that fits wins:
// not opened, no subtitle stream, another codec, decode errors, too few events, kept. The order
// matters, since a file that cannot be opened would also count as having no events.
SubtitleCell judgeSubtitleReadBack(SubtitleCell cell, const QString& console, const QString& frames)
{
    // From "Stream #0:1(eng): Subtitle: subrip (srt)" this takes "Subtitle" and "subrip".
    static const QRegularExpression streamLine(
        QStringLiteral("^\\s*Stream #0:\\d+\\S*: (Video|Audio|Data|Subtitle|Attachment|Unknown): ([^\\s,]+)"));
    std::vector<ReadStream> streams;
    bool opened = false;
    // Streams are taken only while the input is being listed. The output's own listing has lines
    // of the same form, and would otherwise pass the re-encoded stream off as the one in the file.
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
        // Errors count from here on, so complaints made while the file was being opened are not
        // taken for decode errors.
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
    // A stream listed as data comes before one of unknown kind; where there are only other kinds,
    // such as video, the subtitle is missing.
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
    // An encoder's name or "copy" is not what ffmpeg lists for the stream, so the codec that this
    // writing should come to is compared instead.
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
    // In framecrc output a packet's line begins with its stream's number, and header lines with
    // "#". One packet gives "1 of 2 events"; more packets than events is no failure.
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

// Writes the subtitle into the container with one run of ffmpeg, reads the file back with a
// second, and leaves the verdict to judgeSubtitleReadBack(). A null `base` writes the subtitle
// alone. Both clips must have been made before.
SubtitleCell StreamTableMeasure::measureSubtitle(const TablePreset& preset, const TableSubtitleSource& source,
                                                 const QString& written, const TableSource* base) const
{
    SubtitleCell cell{preset.container, preset.extension, source.codec, written, CopyOutcome::Kept, {}};
    QString name;
    // The name is made of all that tells one cell from another, so that cells measured at once do
    // not share files. Other characters than letters and digits become "_": mov_text written as
    // copy ends in "mov_text_copy".
    for (const QChar c :
         preset.container + preset.extension + QLatin1Char('-') + source.codec + QLatin1Char('-') + written)
        name += c.isLetterOrNumber() ? c : QLatin1Char('_');
    const QString stem = QDir(m_folder).filePath(QStringLiteral("subtitle-copy-") + name);
    const QString output = stem + preset.extension;
    const QString frames = stem + QStringLiteral(".crc");
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("level+error"), QStringLiteral("-y")};
    // The picture goes in first, which makes the subtitle input 1; without it the subtitle is
    // input 0. The maps below depend on this order.
    if (base)
        args << QStringLiteral("-i") << sourceFile(*base);
    args << QStringLiteral("-i") << subtitleSourceFile(source);
    if (base)
        args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("1:s:0");
    else
        args << QStringLiteral("-map") << QStringLiteral("0:s:0");
    // Set for all streams first; the later -c:s overrides it for the subtitle.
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
    // Without a muxer named here ffmpeg picks one by the output's extension.
    if (const QString muxer = plainContainerMuxer(preset.container, preset.extension); !muxer.isEmpty())
        args << QStringLiteral("-f") << muxer;
    args << output;
    const platform::RunResult write = run(args);
    // Any run that did not end well counts as refused, a timeout included.
    if (!write.started || write.timedOut || write.exitCode != 0) {
        cell.outcome = CopyOutcome::Refused;
        // A message that named the measurement's own stream says it of the
        // subtitle.
        static const QRegularExpression streamNumber(QStringLiteral("( in)? stream #?\\d+(:\\d+)?"));
        QString detail = write.timedOut ? QStringLiteral("the copy did not end") : firstConsoleError(write.output);
        // Looked for before tableDetail() rewrites the message, as the stream's number may be gone
        // afterwards.
        const bool named = detail.contains(streamNumber);
        detail = tableDetail(detail, output);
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
    // The info level is needed for the stream listing that the judgement reads. The "?" makes the
    // map optional, so a file without a subtitle stream is judged by its listing. The exit code is
    // not looked at.
    const platform::RunResult read =
        run({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
             QStringLiteral("level+info"), QStringLiteral("-y"), QStringLiteral("-canvas_size"),
             QStringLiteral("720x576"), QStringLiteral("-i"), output, QStringLiteral("-map"), QStringLiteral("0:s:0?"),
             QStringLiteral("-c:s"), again, QStringLiteral("-f"), QStringLiteral("framecrc"), frames});
    // Stays empty when no frames file was written, which then counts as no events.
    QString frameText;
    if (QFile file(frames); file.open(QIODevice::ReadOnly))
        frameText = QString::fromUtf8(file.readAll());
    cell = judgeSubtitleReadBack(cell, read.output, frameText);
    cell.detail = tableDetail(cell.detail, output);
    // Only a cell that would pass is changed; a failure already found says more than the timeout.
    if (read.timedOut && cell.kept()) {
        cell.outcome = CopyOutcome::DecodeErrors;
        cell.detail = QStringLiteral("the decode did not end");
    }
    QFile::remove(output);
    QFile::remove(frames);
    return cell;
}

// Measures each clip made in each writing that softSubtitleWritings() gives for the preset; a
// source without a writing gets no cell. A stop returns the cells finished so far, so a short list
// does not mean that the rest failed.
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
