/*
 * Stores how streams fared when written into container presets and which picture sizes encoders
 * take, and answers lookups on both. A built-in table is assembled on first use from included
 * rows; another can be put in its place at run time, and lookups that name no table go to
 * whichever is in use. Tables are also turned into sealed, tab-separated text and read back, or
 * printed as the macro rows the built-in one is compiled from. Copy cells are reached through an
 * index kept by add(), so they must not enter the table any other way.
 */
#include "rules/stream_table.h"

#include "batch/state_reset.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace kestrova {

namespace {

struct OutcomeName {
    CopyOutcome outcome;
    const char* name;
};

// These names are written into table texts and read back from them. Renaming one makes fromLines
// refuse every text that still holds the former name.
constexpr OutcomeName kOutcomeNames[] = {
    {CopyOutcome::Kept, "Kept"},
    {CopyOutcome::Refused, "Refused"},
    {CopyOutcome::Missing, "Missing"},
    {CopyOutcome::AsData, "AsData"},
    {CopyOutcome::AsOtherCodec, "AsOtherCodec"},
    {CopyOutcome::Unreadable, "Unreadable"},
    {CopyOutcome::DecodeErrors, "DecodeErrors"},
    {CopyOutcome::Short, "Short"},
    {CopyOutcome::ExtraStream, "ExtraStream"},
    {CopyOutcome::NotItsName, "NotItsName"},
};

const char* outcomeName(CopyOutcome outcome)
{
    for (const OutcomeName& n : kOutcomeNames)
        if (n.outcome == outcome)
            return n.name;
    return "Kept";
}

// Letter case counts here, unlike in the cell lookups. An unknown name gives no value, which makes
// fromLines reject the whole text.
std::optional<CopyOutcome> outcomeNamed(const QString& name)
{
    for (const OutcomeName& n : kOutcomeNames)
        if (name == QLatin1String(n.name))
            return n.outcome;
    return std::nullopt;
}

// Lowered so that ("MKV", "mkv") and ("mkv", "MKV") share the key "mkv|mkv".
QString presetKey(const QString& container, const QString& extension)
{
    return container.toLower() + QLatin1Char('|') + extension.toLower();
}

// `source` has to be a sourceKind() result or "*", since this function does not fold extensions
// itself. The separator keeps neighbouring parts from running together into the same key.
QString cellKey(const QString& container, const QString& extension, TableStream stream, const QString& codec,
                const QString& source)
{
    return container.toLower() + QLatin1Char('|') + extension.toLower() + QLatin1Char('|')
        + QLatin1Char(stream == TableStream::Video ? 'v' : 'a') + QLatin1Char('|') + codec.toLower() + QLatin1Char('|')
        + source.toLower();
}

// The kind of file a source stream comes in, as the table's cells name it:
// Matroska under each of its extensions is one.
QString sourceKind(const QString& source)
{
    // An empty source counts as Matroska, which copyCell uses to ask for the Matroska cells by
    // passing an empty string. Examples: ".MTS" gives ".m2ts", while an extension without an
    // alias, such as ".wav", is only lowered.
    QString extension = source.toLower();
    if (extension.isEmpty() || extension == QLatin1String(".webm") || extension == QLatin1String(".mka"))
        return QStringLiteral(".mkv");
    if (extension == QLatin1String(".oga") || extension == QLatin1String(".opus") || extension == QLatin1String(".spx"))
        return QStringLiteral(".ogg");
    if (extension == QLatin1String(".aif") || extension == QLatin1String(".aifc"))
        return QStringLiteral(".aiff");
    if (extension == QLatin1String(".mts") || extension == QLatin1String(".m2t"))
        return QStringLiteral(".m2ts");
    if (extension == QLatin1String(".amr") || extension == QLatin1String(".3g2"))
        return QStringLiteral(".3gp");
    return extension;
}

// A text kept on one line of the table's text: no tabs, no line ends.
QString oneLine(const QString& text)
{
    // Tabs separate the fields and line ends the rows of the text, so one left inside a value
    // would change the field count and make fromLines refuse the table.
    QString line = text;
    line.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

// A C++ string literal of a table text (Latin-1 texts of ffmpeg's).
QString literal(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : oneLine(text)) {
        // The backslash goes in front of the character it escapes, so a quote in the text cannot
        // end the literal early. Characters outside ASCII become "?", which keeps the generated
        // rows plain.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c.unicode() < 0x80 ? c : QLatin1Char('?');
    }
    return out + QLatin1Char('"');
}

// Holds plain pointers and numbers so that the whole array can be constexpr; debianStreamTable()
// turns the rows into cells with strings of their own.
struct CellRow {
    const char* container;
    const char* extension;
    TableStream stream;
    const char* codec;
    int channels;
    int rate;
    const char* source;
    CopyOutcome outcome;
    const char* detail;
};

// The included rows are macro calls that give the stream and the outcome as bare enumerator names.
// Values are filled in by position, so the macro's parameters, the struct's members and the output
// of includeText() must keep one order.
constexpr CellRow kDebianCells[] = {
#define KESTROVA_COPY_CELL(container, extension, stream, codec, channels, rate, source, outcome, detail)               \
    {container, extension, TableStream::stream, codec, channels, rate, source, CopyOutcome::outcome, detail},
#include "rules/stream_table_debian.inc"
#undef KESTROVA_COPY_CELL
};

// A width step of 0 marks an encoder with sizes of its own, and a limit of 0 or less sets no
// limit; encoderSizeRule() reads both that way.
struct SizeRow {
    const char* encoder;
    const char* chroma;
    const char* pixelFormat;
    int widthStep;
    int heightStep;
    const char* detail;
    int leastWidth;
    int leastHeight;
    int mostWidth;
    int mostHeight;
    const char* leastDetail;
    const char* mostDetail;
    int thinWidest;
    int thinWideHeight;
    int thinTallest;
    int thinTallWidth;
    const char* thinDetail;
};

// The macro needs seventeen arguments in the order sizeIncludeText() prints them. Many neighbours
// are plain ints, so two swapped columns would still compile.
constexpr SizeRow kDebianSizes[] = {
#define KESTROVA_SIZE_CELL(encoder, chroma, pixelFormat, widthStep, heightStep, detail, leastWidth, leastHeight,       \
                           mostWidth, mostHeight, leastDetail, mostDetail, thinWidest, thinWideHeight, thinTallest,    \
                           thinTallWidth, thinDetail)                                                                  \
    {encoder,    chroma,         pixelFormat, widthStep,     heightStep,  detail,                                      \
     leastWidth, leastHeight,    mostWidth,   mostHeight,    leastDetail, mostDetail,                                  \
     thinWidest, thinWideHeight, thinTallest, thinTallWidth, thinDetail},
#include "rules/stream_table_sizes_debian.inc"
#undef KESTROVA_SIZE_CELL
};

struct SubtitleRow {
    const char* container;
    const char* extension;
    const char* codec;
    const char* written;
    CopyOutcome outcome;
    const char* detail;
};

constexpr SubtitleRow kDebianSubtitles[] = {
#define KESTROVA_SUBTITLE_CELL(container, extension, codec, written, outcome, detail)                                  \
    {container, extension, codec, written, CopyOutcome::outcome, detail},
#include "rules/stream_table_subtitles_debian.inc"
#undef KESTROVA_SUBTITLE_CELL
};

struct SoundRow {
    const char* container;
    const char* extension;
    const char* encoder;
    const char* layout;
    int rate;
    CopyOutcome outcome;
    const char* detail;
};

constexpr SoundRow kDebianSounds[] = {
#define KESTROVA_SOUND_CELL(container, extension, encoder, layout, rate, outcome, detail)                              \
    {container, extension, encoder, layout, rate, CopyOutcome::outcome, detail},
#include "rules/stream_table_sounds_debian.inc"
#undef KESTROVA_SOUND_CELL
};

struct InUse {
    std::shared_ptr<const StreamTable> table;
};

// Being a function's static, the state is built on the first call and is ready even when other
// static objects use it during start-up.
InUse& inUse()
{
    static InUse state;
    return state;
}

// Resetting drops the table put in place by useStreamTable(), after which streamTableInUse() falls
// back to the built-in one.
const ModuleStateReset resetStreamTable([] { inUse() = {}; });

} // namespace

// Returns an empty string for Kept, so an empty reason means the stream is carried. The three
// words passed last let one set of sentences serve several kinds of stream.
QString outcomeReason(CopyOutcome outcome, const QString& detail, const QString& extension, QLatin1String refuser,
                      QLatin1String readsBackAs, QLatin1String kind)
{
    switch (outcome) {
    case CopyOutcome::Kept:
        return {};
    case CopyOutcome::Refused:
        // A cause told in the table's own words (no muxer for the
        // extension) is the reason itself.
        if (detail.startsWith(QLatin1String("ffmpeg has no ")))
            return detail;
        // Both values go through one arg() call, so a percent sign followed by a digit inside
        // `detail` is not taken for a placeholder.
        return detail.isEmpty() ? QStringLiteral("%1 refuses it").arg(refuser)
                                : QStringLiteral("%1 refuses it (%2)").arg(refuser, detail);
    case CopyOutcome::Missing:
        return QStringLiteral("the file ffmpeg writes holds no such stream");
    case CopyOutcome::AsData:
        return QStringLiteral("ffmpeg writes it as a data stream that reads back as no %1").arg(readsBackAs);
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
        return QStringLiteral("the file ffmpeg writes holds another %1 stream beside it (%2)").arg(kind, detail);
    case CopyOutcome::NotItsName:
        return QStringLiteral("a %1 file holds %2 only").arg(extension, detail);
    }
    return {};
}

QString CopyCell::reason() const
{
    // Two different words are needed for a picture stream: it "reads back as no picture", but the
    // file holds "another video stream". Sound uses one word for both.
    const bool picture = stream == TableStream::Video;
    return outcomeReason(outcome, detail, extension, QLatin1String("ffmpeg's muxer"),
                         QLatin1String(picture ? "picture" : "sound"), QLatin1String(picture ? "video" : "sound"));
}

// An empty result means the format is not known, which makes encoderSizeRule() look at all of the
// encoder's cells.
QString chromaOfPixelFormat(const QString& pixelFormat)
{
    const QString f = pixelFormat.trimmed().toLower();
    if (f.isEmpty() || f == QLatin1String("default"))
        return {};
    // Names such as nv12 and p010 carry no sampling digits, so they are recognised by how they
    // start.
    if (f.contains(QLatin1String("420")) || f.startsWith(QLatin1String("nv12")) || f.startsWith(QLatin1String("nv21"))
        || f.startsWith(QLatin1String("p010")) || f.startsWith(QLatin1String("p016")))
        return QStringLiteral("420");
    for (const char* chroma : {"422", "411", "410", "440", "444"})
        if (f.contains(QLatin1String(chroma)))
            return QLatin1String(chroma);
    if (f.startsWith(QLatin1String("yuyv")) || f.startsWith(QLatin1String("uyvy"))
        || f.startsWith(QLatin1String("nv16")) || f.startsWith(QLatin1String("y210")))
        return QStringLiteral("422");
    // Whatever matched nothing above counts as unsubsampled: "rgb24" gives "444", and so does any
    // name this function does not know.
    return QStringLiteral("444");
}

void StreamTable::add(SizeCell cell)
{
    m_sizes.push_back(std::move(cell));
}

// The encoder's letter case is ignored but `chroma` must match exactly, so pass it as
// chromaOfPixelFormat() returns it. The pointer leads into the table and must not outlive it.
const SizeCell* StreamTable::sizeCell(const QString& encoder, const QString& chroma) const
{
    for (const SizeCell& cell : m_sizes)
        if (cell.encoder.compare(encoder, Qt::CaseInsensitive) == 0 && cell.chroma == chroma)
            return &cell;
    return nullptr;
}

void StreamTable::add(CopyCell cell)
{
    // The index stores m_copies.size() as the position the cell is about to take, so both entries
    // have to be made before the push_back below. That move also empties the cell's strings, which
    // the keys are built from.
    m_index[cellKey(cell.container, cell.extension, cell.stream, cell.codec, sourceKind(cell.source))].push_back(
        m_copies.size());
    // The second entry, under "*", gathers the cells of every source kind for copyCell's last
    // attempt.
    m_index[cellKey(cell.container, cell.extension, cell.stream, cell.codec, QStringLiteral("*"))].push_back(
        m_copies.size());
    m_presets.insert(presetKey(cell.container, cell.extension));
    // Any outcome but Refused counts as a file having been written, even an unreadable one.
    // writesNothing() relies on this set.
    if (cell.outcome != CopyOutcome::Refused)
        m_writtenPresets.insert(presetKey(cell.container, cell.extension));
    m_copies.push_back(std::move(cell));
}

// Fills gaps only: where both tables hold the same cell, this table's own stays, even when its
// outcome differs. Copy, subtitle and sound cells are compared one by one, size cells by whole
// encoder.
void StreamTable::addWhatIsNotIn(const StreamTable& under)
{
    const auto holds = [this](const CopyCell& cell) {
        const auto found = m_index.constFind(
            cellKey(cell.container, cell.extension, cell.stream, cell.codec, sourceKind(cell.source)));
        // The index folds source extensions into kinds, so the exact source is compared as well: a
        // ".webm" cell does not hide a ".mkv" one with the same channels and rate.
        return found != m_index.constEnd() && std::any_of(found->begin(), found->end(), [&](std::size_t at) {
                   const CopyCell& own = m_copies[at];
                   return own.channels == cell.channels && own.rate == cell.rate
                       && own.source.compare(cell.source, Qt::CaseInsensitive) == 0;
               });
    };
    // Collected before anything is added. Otherwise the first size cell taken over for an encoder
    // would block its cells for other chroma formats.
    QSet<QString> encoders;
    for (const SizeCell& cell : m_sizes)
        encoders.insert(cell.encoder.toLower());
    for (const CopyCell& cell : under.copyCells())
        if (!holds(cell))
            add(cell);
    for (const SizeCell& cell : under.sizeCells())
        if (!encoders.contains(cell.encoder.toLower()))
            add(cell);
    for (const SubtitleCell& cell : under.subtitleCells())
        if (!subtitleCell(cell.container, cell.extension, cell.codec, cell.written))
            add(cell);
    for (const SoundCell& cell : under.soundCells())
        if (!soundCell(cell.container, cell.extension, cell.encoder, cell.layout, cell.rate))
            add(cell);
}

const CopyCell* StreamTable::copyCell(const QString& container, const QString& extension, TableStream stream,
                                      const QString& codec, int channels, int rate, const QString& source) const
{
    // Tries the source's own kind, then Matroska, then any kind. Each step runs only if the one
    // before found no cells at all, so a poor channel match in the own kind still beats an exact
    // one elsewhere.
    auto found = m_index.constFind(cellKey(container, extension, stream, codec, sourceKind(source)));
    if (found == m_index.constEnd())
        found = m_index.constFind(cellKey(container, extension, stream, codec, sourceKind({})));
    // A codec measured from files of one kind only (ADPCM from WAV) stands
    // for its streams of every kind.
    if (found == m_index.constEnd())
        found = m_index.constFind(cellKey(container, extension, stream, codec, QStringLiteral("*")));
    if (found == m_index.constEnd())
        return nullptr;
    // The channel count first (its own, else the nearest above, else the
    // nearest below), then the rate (its own, else 48000 Hz).
    const auto rank = [channels, rate](const CopyCell& cell) {
        const int rateRank = cell.rate == rate ? 0 : cell.rate == 48000 ? 1 : 2;
        const int count = cell.channels;
        // The added 1000 puts counts below the wanted one behind those above it: for 6 channels, a
        // cell with 8 ranks 2 and one with 2 ranks 1004.
        const int channelRank = count == channels ? 0 : count > channels ? count - channels : 1000 + channels - count;
        // The factor of ten keeps the rate, 0 to 2, from outweighing a channel. For 6 channels at
        // 44100 Hz, an 8-channel cell at 48000 scores 21 and a 2-channel cell at 44100 scores
        // 10040.
        return channelRank * 10 + rateRank;
    };
    const CopyCell* best = nullptr;
    for (const std::size_t index : *found) {
        const CopyCell& cell = m_copies[index];
        // Channels and rate mean nothing for pictures, so the cell added first is the answer.
        if (stream == TableStream::Video)
            return &cell;
        // Strictly less, so of equally ranked cells the one added first stays.
        if (!best || rank(cell) < rank(*best))
            best = &cell;
    }
    return best;
}

bool StreamTable::holdsPreset(const QString& container, const QString& extension) const
{
    return m_presets.contains(presetKey(container, extension));
}

const CopyCell* StreamTable::writesNothing(const QString& container, const QString& extension) const
{
    const QString key = presetKey(container, extension);
    // A null result covers two cases: something was written for the preset, or the table lacks
    // copy or sound entries for it and so cannot tell.
    if (!m_presets.contains(key) || !m_soundPresets.contains(key) || m_writtenPresets.contains(key))
        return nullptr;
    // Since the preset is not among the written ones, each of its copy cells is a refusal, and the
    // first can speak for all of them.
    for (const CopyCell& cell : m_copies)
        if (presetKey(cell.container, cell.extension) == key)
            return &cell;
    return nullptr;
}

namespace {

const QLatin1String kSealMark("end\t");

// Builds the closing line from the word "end", the number of line ends and the SHA-256 of the text
// in hex. Two rows give "end", 2 and 64 hex digits, parted by tabs. This finds cut or altered
// text; it uses no key, so it does not show who wrote it.
QString sealOf(const QString& lines)
{
    return kSealMark + QString::number(lines.count(QLatin1Char('\n'))) + QLatin1Char('\t')
        + QString::fromLatin1(QCryptographicHash::hash(lines.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QLatin1Char('\n');
}

} // namespace

QString sealedText(const QString& lines)
{
    return lines + sealOf(lines);
}

std::optional<QString> unsealedText(const QString& text)
{
    if (!text.endsWith(QLatin1Char('\n')))
        return std::nullopt;
    // The search starts one character before the final line end, so it finds the end of the row
    // above the seal. For "a\n" plus its seal it finds position 1 and sealStart is 2. With nothing
    // above the seal it returns -1, and sealStart becomes 0.
    const qsizetype sealStart = text.lastIndexOf(QLatin1Char('\n'), text.size() - 2) + 1;
    QString lines = text.left(sealStart);
    // The seal is computed again and compared as a whole, so a change to a row, to the count or to
    // the hash gives no value.
    if (QStringView(text).mid(sealStart) != sealOf(lines))
        return std::nullopt;
    return lines;
}

QString StreamTable::text() const
{
    return sealedText(lines());
}

// Writes one row per cell, its kind in the first field. Empty fields keep their tabs, because
// fromLines tells a valid row by its exact field count: 10 for copy, 7 for subtitle, 8 for sound
// and 18 for size. Adding a field means changing both functions together.
QString StreamTable::lines() const
{
    QString text;
    for (const CopyCell& cell : m_copies) {
        const QStringList fields = {QStringLiteral("copy"),
                                    oneLine(cell.container),
                                    oneLine(cell.extension),
                                    QLatin1String(cell.stream == TableStream::Video ? "video" : "audio"),
                                    oneLine(cell.codec),
                                    QString::number(cell.channels),
                                    QString::number(cell.rate),
                                    oneLine(cell.source),
                                    QLatin1String(outcomeName(cell.outcome)),
                                    oneLine(cell.detail)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    for (const SubtitleCell& cell : m_subtitles) {
        const QStringList fields = {QStringLiteral("subtitle"), oneLine(cell.container),
                                    oneLine(cell.extension),    oneLine(cell.codec),
                                    oneLine(cell.written),      QLatin1String(outcomeName(cell.outcome)),
                                    oneLine(cell.detail)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    for (const SoundCell& cell : m_sounds) {
        const QStringList fields = {QStringLiteral("sound"),
                                    oneLine(cell.container),
                                    oneLine(cell.extension),
                                    oneLine(cell.encoder),
                                    oneLine(cell.layout),
                                    QString::number(cell.rate),
                                    QLatin1String(outcomeName(cell.outcome)),
                                    oneLine(cell.detail)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    for (const SizeCell& cell : m_sizes) {
        const QStringList fields = {QStringLiteral("size"),
                                    oneLine(cell.encoder),
                                    oneLine(cell.chroma),
                                    oneLine(cell.pixelFormat),
                                    QString::number(cell.widthStep),
                                    QString::number(cell.heightStep),
                                    oneLine(cell.detail),
                                    QString::number(cell.leastWidth),
                                    QString::number(cell.leastHeight),
                                    QString::number(cell.mostWidth),
                                    QString::number(cell.mostHeight),
                                    oneLine(cell.leastDetail),
                                    oneLine(cell.mostDetail),
                                    QString::number(cell.thinWidest),
                                    QString::number(cell.thinWideHeight),
                                    QString::number(cell.thinTallest),
                                    QString::number(cell.thinTallWidth),
                                    oneLine(cell.thinDetail)};
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

std::optional<StreamTable> StreamTable::fromText(const QString& text, bool whole)
{
    const std::optional<QString> lines = unsealedText(text);
    if (!lines)
        return std::nullopt;
    return fromLines(*lines, whole);
}

// All or nothing: one row that cannot be read rejects the entire text, so a caller never gets a
// partly filled table. Rows of the four kinds may come in any order, but their order among
// themselves is kept and decides ties in the lookups.
std::optional<StreamTable> StreamTable::fromLines(const QString& lines, bool whole)
{
    StreamTable table;
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 18 && f[0] == QLatin1String("size")) {
            int sides[10] = {};
            // The columns of the numeric fields, skipping the texts at 6, 11 and 12. Their order
            // must match the names bound below.
            const int columns[10] = {4, 5, 7, 8, 9, 10, 13, 14, 15, 16};
            for (int k = 0; k < 10; ++k) {
                bool read = false;
                sides[k] = f[columns[k]].toInt(&read);
                if (!read || sides[k] < 0)
                    return std::nullopt;
            }
            const auto [width, height, leastWidth, leastHeight, mostWidth, mostHeight, thinWidest, thinWideHeight,
                        thinTallest, thinTallWidth] = sides;
            // The two steps must both be 0 or both be set, because encoderSizeRule() looks at the
            // width step alone to recognise an encoder with its own sizes. A greatest side of 0 is
            // no limit, so it is not held against the least one.
            if ((width == 0) != (height == 0) || (mostWidth > 0 && mostWidth < leastWidth)
                || (mostHeight > 0 && mostHeight < leastHeight))
                return std::nullopt;
            table.add(SizeCell{f[1], f[2], f[3], width, height, f[6], leastWidth, leastHeight, mostWidth, mostHeight,
                               f[11], f[12], thinWidest, thinWideHeight, thinTallest, thinTallWidth, f[17]});
            continue;
        }
        if (f.size() == 7 && f[0] == QLatin1String("subtitle")) {
            const std::optional<CopyOutcome> outcome = outcomeNamed(f[5]);
            if (!outcome)
                return std::nullopt;
            table.add(SubtitleCell{f[1], f[2], f[3], f[4], *outcome, f[6]});
            continue;
        }
        if (f.size() == 8 && f[0] == QLatin1String("sound")) {
            bool rateRead = false;
            const int rate = f[5].toInt(&rateRead);
            const std::optional<CopyOutcome> outcome = outcomeNamed(f[6]);
            // The rate must be above 0 here, while the copy rows below take any integer for
            // channels and rate.
            if (!rateRead || rate <= 0 || !outcome)
                return std::nullopt;
            table.add(SoundCell{f[1], f[2], f[3], f[4], rate, *outcome, f[7]});
            continue;
        }
        // The last kind left, so an unknown row kind or a wrong field count fails here. A seal
        // line passed in by mistake is refused too.
        if (f.size() != 10 || f[0] != QLatin1String("copy"))
            return std::nullopt;
        bool channelsRead = false;
        bool rateRead = false;
        const int channels = f[5].toInt(&channelsRead);
        const int rate = f[6].toInt(&rateRead);
        const std::optional<CopyOutcome> outcome = outcomeNamed(f[8]);
        if (!channelsRead || !rateRead || !outcome
            || (f[3] != QLatin1String("video") && f[3] != QLatin1String("audio")))
            return std::nullopt;
        table.add({f[1], f[2], f[3] == QLatin1String("video") ? TableStream::Video : TableStream::Audio, f[4], channels,
                   rate, f[7], *outcome, f[9]});
    }
    // With `whole` set, a text without copy rows is not accepted as a table, even if it holds
    // cells of other kinds.
    if (whole && table.m_copies.empty())
        return std::nullopt;
    return table;
}

// Prints rows in the form the built-in array includes: the stream and the outcome stay bare names
// for the macro to qualify, while texts become quoted literals.
QString StreamTable::includeText() const
{
    QString text;
    for (const CopyCell& cell : m_copies)
        text += QStringLiteral("KESTROVA_COPY_CELL(%1, %2, %3, %4, %5, %6, %7, %8, %9)\n")
                    .arg(literal(cell.container), literal(cell.extension),
                         QLatin1String(cell.stream == TableStream::Video ? "Video" : "Audio"), literal(cell.codec),
                         QString::number(cell.channels), QString::number(cell.rate), literal(cell.source),
                         QLatin1String(outcomeName(cell.outcome)), literal(cell.detail));
    return text;
}

QString StreamTable::sizeIncludeText() const
{
    QString text;
    // The first arg() call fills %1 to %9; the second then fills the lowest placeholders still
    // left, %10 to %17. Moving a value from one call to the other shifts all those after it.
    for (const SizeCell& cell : m_sizes)
        text +=
            QStringLiteral("KESTROVA_SIZE_CELL(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15, "
                           "%16, %17)\n")
                .arg(literal(cell.encoder), literal(cell.chroma), literal(cell.pixelFormat),
                     QString::number(cell.widthStep), QString::number(cell.heightStep), literal(cell.detail),
                     QString::number(cell.leastWidth), QString::number(cell.leastHeight),
                     QString::number(cell.mostWidth))
                .arg(QString::number(cell.mostHeight), literal(cell.leastDetail), literal(cell.mostDetail),
                     QString::number(cell.thinWidest), QString::number(cell.thinWideHeight),
                     QString::number(cell.thinTallest), QString::number(cell.thinTallWidth), literal(cell.thinDetail));
    return text;
}

QString StreamTable::subtitleIncludeText() const
{
    QString text;
    for (const SubtitleCell& cell : m_subtitles)
        text += QStringLiteral("KESTROVA_SUBTITLE_CELL(%1, %2, %3, %4, %5, %6)\n")
                    .arg(literal(cell.container), literal(cell.extension), literal(cell.codec), literal(cell.written),
                         QLatin1String(outcomeName(cell.outcome)), literal(cell.detail));
    return text;
}

QString StreamTable::soundIncludeText() const
{
    QString text;
    for (const SoundCell& cell : m_sounds)
        text += QStringLiteral("KESTROVA_SOUND_CELL(%1, %2, %3, %4, %5, %6, %7)\n")
                    .arg(literal(cell.container), literal(cell.extension), literal(cell.encoder), literal(cell.layout),
                         QString::number(cell.rate), QLatin1String(outcomeName(cell.outcome)), literal(cell.detail));
    return text;
}

// Built once, on the first call, and kept until the program ends, so references to it stay good.
// Later calls cost only the return.
const StreamTable& debianStreamTable()
{
    static const StreamTable table = [] {
        StreamTable t;
        for (const CellRow& row : kDebianCells)
            t.add({QLatin1String(row.container), QLatin1String(row.extension), row.stream, QLatin1String(row.codec),
                   row.channels, row.rate, QLatin1String(row.source), row.outcome, QLatin1String(row.detail)});
        for (const SizeRow& row : kDebianSizes)
            t.add(SizeCell{QLatin1String(row.encoder), QLatin1String(row.chroma), QLatin1String(row.pixelFormat),
                           row.widthStep, row.heightStep, QLatin1String(row.detail), row.leastWidth, row.leastHeight,
                           row.mostWidth, row.mostHeight, QLatin1String(row.leastDetail), QLatin1String(row.mostDetail),
                           row.thinWidest, row.thinWideHeight, row.thinTallest, row.thinTallWidth,
                           QLatin1String(row.thinDetail)});
        for (const SubtitleRow& row : kDebianSubtitles)
            t.add(SubtitleCell{QLatin1String(row.container), QLatin1String(row.extension), QLatin1String(row.codec),
                               QLatin1String(row.written), row.outcome, QLatin1String(row.detail)});
        for (const SoundRow& row : kDebianSounds)
            t.add(SoundCell{QLatin1String(row.container), QLatin1String(row.extension), QLatin1String(row.encoder),
                            QLatin1String(row.layout), row.rate, row.outcome, QLatin1String(row.detail)});
        return t;
    }();
    return table;
}

// The reference must not be kept across a useStreamTable() call: that call gives up this module's
// share of the table, which may be the last one.
const StreamTable& streamTableInUse()
{
    const InUse& state = inUse();
    return state.table ? *state.table : debianStreamTable();
}

// Passing null goes back to the built-in table.
void useStreamTable(std::shared_ptr<const StreamTable> table)
{
    inUse().table = std::move(table);
}

// Combines the size cells that apply to the encoder into one rule. With a known chroma format and
// a cell for it, that cell alone counts; otherwise all of the encoder's cells are merged so that
// the strictest limits win. An encoder without cells gets the default SizeRule.
SizeRule encoderSizeRule(const QString& encoder, const QString& pixelFormat)
{
    const StreamTable& table = streamTableInUse();
    const QString chroma = chromaOfPixelFormat(pixelFormat);
    SizeRule rule;
    // Keeps the stricter limit: of least sides 64 and 128 it holds 128, of greatest sides 4096 and
    // 1920 it holds 1920. A side of 0 or less is skipped, and an equal one leaves the earlier
    // reason in place.
    const auto narrowest = [](int& held, QString& reason, int side, const QString& detail, bool least) {
        if (side <= 0 || (held > 0 && (least ? side <= held : side >= held)))
            return;
        held = side;
        reason = detail;
    };
    const auto take = [&rule, &narrowest](const SizeCell& cell) {
        // Width and height share one reason, so if both are tightened the text of the latest
        // change remains.
        narrowest(rule.leastWidth, rule.leastReason, cell.leastWidth, cell.leastDetail, true);
        narrowest(rule.leastHeight, rule.leastReason, cell.leastHeight, cell.leastDetail, true);
        narrowest(rule.mostWidth, rule.mostReason, cell.mostWidth, cell.mostDetail, false);
        narrowest(rule.mostHeight, rule.mostReason, cell.mostHeight, cell.mostDetail, false);
        if (cell.thinWidest > 0 || cell.thinTallest > 0)
            rule.thin.push_back(cell);
        // Comes after the limits, so an encoder with its own sizes still adds its least and
        // greatest sides to the rule before this returns.
        if (cell.widthStep == 0) {
            rule.ownSizes = true;
            rule.reason = cell.detail;
            return;
        }
        // Once ownSizes is set, steps from further cells no longer matter and must not replace the
        // reason. A cell that raises neither step is passed over for the same cause.
        if (rule.ownSizes || (cell.widthStep <= rule.widthStep && cell.heightStep <= rule.heightStep))
            return;
        // Each side keeps its larger step: cells with 2 by 2 and 16 by 1 give 16 by 2.
        rule.widthStep = std::max(rule.widthStep, cell.widthStep);
        rule.heightStep = std::max(rule.heightStep, cell.heightStep);
        rule.reason = cell.detail;
    };
    if (const SizeCell* cell = chroma.isEmpty() ? nullptr : table.sizeCell(encoder, chroma)) {
        take(*cell);
        return rule;
    }
    // A format of no cell of the encoder's (or none named): ffmpeg gives
    // the encoder one of those it takes, which may be any of them.
    for (const SizeCell& cell : table.sizeCells())
        if (cell.encoder.compare(encoder, Qt::CaseInsensitive) == 0)
            take(cell);
    return rule;
}

} // namespace kestrova
