/*
 * Decides how a subtitle stream is written into a container, as a copy or through an encoder, and
 * words the refusal where no way works. The codec is first sorted into text or picture; that kind
 * and the container give an ordered list of candidate writings, which are looked up in the stream
 * table until one is kept or has no cell. Subtitle files take their own path by extension and
 * container name, and join the same choice only where neither gives a fixed answer.
 */
#include "rules/soft_subtitles.h"

#include "batch/text_compare.h"
#include "rules/container_muxers.h"
#include "rules/stream_table.h"

namespace kestrova {

namespace {

bool isOneOf(const QString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (sameText(text, QLatin1String(name)))
            return true;
    return false;
}

} // namespace

SubtitleKind subtitleKindOf(const QString& codec)
{
    // Lowered once because the tests below heed letter case: "HDMV_PGS_SUBTITLE" is found by the
    // "pgs" inside it.
    const QString c = codec.toLower();
    if (c.contains(QLatin1String("pgs")) || c.startsWith(QLatin1String("dvd_sub"))
        || c.startsWith(QLatin1String("dvb_sub")) || c == QLatin1String("xsub"))
        return SubtitleKind::Picture;
    return SubtitleKind::Text;
}

QString subtitleKindName(SubtitleKind kind)
{
    return kind == SubtitleKind::Picture ? QStringLiteral("picture") : QStringLiteral("text");
}

QStringList softSubtitleWritings(const QString& container, const QString& extension, const QString& codec)
{
    // The extension does not change which writings are tried; it counts later, when
    // softSubtitleWriting looks up the cell of each one.
    Q_UNUSED(extension)
    const bool picture = subtitleKindOf(codec) == SubtitleKind::Picture;
    const QString copy = QStringLiteral("copy");
    if (sameText(container, QStringLiteral("MKV"))) {
        if (picture)
            return {copy, QStringLiteral("dvd_subtitle")};
        // SubRip and ASS as they are; any other text as SubRip.
        if (isOneOf(codec, {"subrip", "ass", "ssa"}))
            return {copy};
        // No copy is tried here: a webvtt stream going into MKV is converted to SubRip at once,
        // whatever the table says of copying it.
        return {QStringLiteral("srt")};
    }
    if (isOneOf(container, {"MP4", "MOV", "3GP"}))
        return picture ? QStringList{copy, QStringLiteral("dvd_subtitle")} : QStringList{QStringLiteral("mov_text")};
    if (sameText(container, QStringLiteral("WEBM")))
        return picture ? QStringList{copy} : QStringList{QStringLiteral("webvtt")};
    if (picture && isOneOf(container, {"MPEG TS", "AVCHD"}))
        return {copy, QStringLiteral("dvb_subtitle")};
    if (picture && isOneOf(container, {"MPEG", "MPEG PS", "VOB"}))
        return {copy, QStringLiteral("dvd_subtitle")};
    if (picture && sameText(container, QStringLiteral("AVI")))
        return {copy, QStringLiteral("xsub")};
    // Text streams bound for the MPEG family or AVI end here too, so their only candidate is a
    // copy and the table alone decides whether they are offered.
    return {copy};
}

QString writtenSubtitleCodec(const QString& container, const QString& written, const QString& codec)
{
    if (sameText(written, QStringLiteral("copy")))
        return storedCodec(container, codec.toLower());
    return storedCodec(container, written.toLower());
}

SoftSubtitleWriting softSubtitleWriting(const StreamTable& table, const QString& container, const QString& extension,
                                        const QString& codec)
{
    const QStringList writings = softSubtitleWritings(container, extension, codec);
    SoftSubtitleWriting choice;
    choice.kind = subtitleKindOf(codec);
    const SubtitleCell* first = nullptr;
    // The preset's cell; for an extension the table has no cell of, the
    // container's first.
    const auto cellOf = [&](const QString& written) -> const SubtitleCell* {
        if (const SubtitleCell* cell = table.subtitleCell(container, extension, codec, written))
            return cell;
        // Runs only when the exact extension has no cell. The order in which cells were added
        // decides which extension's cell answers.
        for (const SubtitleCell& cell : table.subtitleCells())
            if (sameText(cell.container, container) && sameText(cell.codec, codec) && sameText(cell.written, written))
                return &cell;
        return nullptr;
    };
    for (const QString& written : writings) {
        const SubtitleCell* cell = cellOf(written);
        // A missing cell counts as acceptance, so an unmeasured writing is offered. With copy
        // refused and dvd_subtitle kept, a PGS stream into MP4 passes over the copy and returns
        // dvd_subtitle.
        if (!cell || cell->kept()) {
            choice.written = written;
            choice.codec = writtenSubtitleCodec(container, written, codec);
            return choice;
        }
        if (!first)
            first = cell;
    }
    // Reached only when every candidate had a cell and none was kept, so `first` is set by now and
    // belongs to writings.first(). The list holds at least one entry for any container, which
    // first() relies on.
    choice.written = writings.first();
    choice.codec = writtenSubtitleCodec(container, choice.written, codec);
    const QString as = sameText(first->written, QStringLiteral("copy"))
        ? QStringLiteral("a copy of the source's %1 subtitles").arg(codec)
        : QStringLiteral("the source's %1 subtitles written as %2").arg(codec, first->written);
    // Named as the file it writes is (a DV file under MOV).
    choice.refusal =
        QStringLiteral("%1 does not carry %2: %3").arg(writtenContainerName(container, extension), as, first->reason());
    return choice;
}

SoftSubtitleWriting softSubtitleWriting(const QString& container, const QString& extension, const QString& codec)
{
    return softSubtitleWriting(streamTableInUse(), container, extension, codec);
}

bool isPictureSubtitleFile(const QString& extension)
{
    return isOneOf(extension, {"sub", "idx", "mks"});
}

QString subtitleFileCodec(const QString& extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("srt"))
        return QStringLiteral("subrip");
    if (e == QLatin1String("ass") || e == QLatin1String("ssa"))
        return QStringLiteral("ass");
    if (e == QLatin1String("vtt"))
        return QStringLiteral("webvtt");
    if (e == QLatin1String("sub") || e == QLatin1String("idx"))
        return QStringLiteral("dvd_subtitle");
    // An "mks" file comes here as well: it counts as a picture file, yet its extension does not
    // tell a codec.
    return {};
}

QString subtitleFileWriting(const QString& fileName, const QString& extension, const QString& container,
                            const QString& outputExtension)
{
    // Matches a part of the container's name, unlike the whole-name comparisons in
    // softSubtitleWritings.
    const auto named = [&container](const char* part) {
        return container.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    // Must come before the MKV and MP4 branches, which would otherwise give a "sub" file the text
    // answers "copy" and "mov_text".
    if (isPictureSubtitleFile(extension))
        return named("MP4") || named("MKV") || named("VOB") ? QStringLiteral("dvd_subtitle") : QStringLiteral("copy");
    // Matroska takes ASS as ASS and any other text as it is; MOV and MP4
    // as mov_text.
    if (named("MKV"))
        return fileName.contains(QLatin1String(".ass"), Qt::CaseInsensitive) ? QStringLiteral("ass")
                                                                             : QStringLiteral("copy");
    if (named("MOV") || named("MP4"))
        return QStringLiteral("mov_text");
    // Elsewhere as the container writes a text stream of the file's codec
    // (3GP's mov_text, WebM's WebVTT), copied where nothing is known of it.
    if (const QString codec = subtitleFileCodec(extension); !codec.isEmpty())
        return softSubtitleWriting(container, outputExtension, codec).written;
    // Reached for extensions without a known codec: a "txt" file into 3GP is given "copy".
    return QStringLiteral("copy");
}

QString softSubtitleTag(const QString& container)
{
    return container.contains(QLatin1String("MOV"), Qt::CaseInsensitive) ? QStringLiteral("tx3g") : QString();
}

} // namespace kestrova
