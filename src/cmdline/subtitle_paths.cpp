#include "cmdline/subtitle_options.h"

#include "batch/text_compare.h"
#include "cmdline/common/builder_messages.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/fontconfig_file.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/source_sound.h"
#include "cmdline/common/text_rules.h"
#include "cmdline/stream_mapping.h"
#include "cmdline/subtitle_extraction.h"
#include "cmdline/video_filters/video_filters.h"
#include "engine/markers.h"
#include "engine/work_files.h"
#include "platform/command_text.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/subtitle_record.h"
#include "rules/soft_subtitles.h"

#include <algorithm>
#include <optional>

namespace kestrova {

using namespace cmdtext;

namespace {

// The record's stream number among the output's subtitle streams.
QString streamNumber(const SubtitleRecordContext& c)
{
    return intText(c.softCounter);
}

// "English [eng]" gives "eng": the three characters after the first "[",
// or the first three when there is none.
QString subtitleLanguageCode(const QString& language)
{
    const qsizetype open = language.indexOf(QLatin1Char('['));
    return open < 0 ? language.left(3) : language.mid(open + 1, 3);
}

QString languageOption(const SubtitleRecordContext& c)
{
    const QString& language = c.record.StreamLangauge;
    if (language.isEmpty() || sameText(language, QStringLiteral("Default")))
        return QString();
    return QLatin1String(" -metadata:s:s:") + streamNumber(c) + QLatin1String(" language=")
        + argText(subtitleLanguageCode(language));
}

QString titleOption(const SubtitleRecordContext& c)
{
    if (c.record.StreamName.isEmpty())
        return QString();
    return QLatin1String(" -metadata:s:s:") + streamNumber(c) + QLatin1String(" title=")
        + platform::quoteArg(c.record.StreamName);
}

QString dispositionOption(const SubtitleRecordContext& c)
{
    const SubtitleObject& r = c.record;
    const QString option = QLatin1String(" -disposition:s:") + streamNumber(c);
    if (r.setasdefault && r.setasforced)
        return option + QLatin1String(" default+forced");
    if (r.setasdefault)
        return option + QLatin1String(" default");
    if (r.setasforced)
        return option + QLatin1String(" forced");
    // With several subtitle records a stream that is not marked is set to
    // neither, so that a mark of the source does not survive.
    return c.item.EncodeSubtitleObjects.size() >= 2 ? option + QLatin1String(" 0") : QString();
}

QString tagOption(const SubtitleRecordContext& c)
{
    const QString tag = softSubtitleTag(c.item.EncodeContainer);
    if (tag.isEmpty())
        return QString();
    return QLatin1String(" -tag:s:s:") + streamNumber(c) + QLatin1Char(' ') + tag;
}

// Two hexadecimal digits per component, blue first: the colour order of the
// ASS style format.
QString assColour(Color colour)
{
    return QStringLiteral("%1%2%3")
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A value that holds commas kept whole at the filter graph's level: single
// quotes around it, each single quote of it written as '\''.
QString graphQuoted(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The forced style of a text burn. Empty font and size, and a black text
// colour, are first given their defaults in the record.
QString forcedStyle(SubtitleObject& r, bool external)
{
    if (r.HardburnForceFont.isEmpty())
        r.HardburnForceFont = QStringLiteral("Arial");
    if (r.HardburnForceSize.isEmpty())
        r.HardburnForceSize = external ? QStringLiteral("20") : QStringLiteral("16");
    if (r.HardburnForceColor.rgb() == 0)
        r.HardburnForceColor = Color::fromRgb(255, 255, 255);

    QString style = QLatin1String("FontName=") + r.HardburnForceFont;
    // Only a number is a size; anything else leaves the file's own size.
    if (plainNumber(r.HardburnForceSize))
        style += QLatin1String(",Fontsize=") + r.HardburnForceSize.trimmed();
    style += (external ? QLatin1String(",PrimaryColour=&H00") : QLatin1String(",PrimaryColour=&H"))
        + assColour(r.HardburnForceColor);
    if (r.HardburningForceBackground) {
        const qint64 alpha = std::clamp<qint64>(r.HardburnForceTransparency, 0, 255);
        style += QLatin1String(",BorderStyle=4,BackColour=&H") + QString::number(alpha, 16).toUpper()
            + assColour(r.HardburnForceOutlineColor);
    }
    static const char* const alignments[] = {"1", "2", "3", "5", "6", "7", "9", "10", "11"};
    if (r.HardburnForceAlignment >= 1 && r.HardburnForceAlignment <= 9)
        style += QLatin1String(",Alignment=") + QLatin1String(alignments[r.HardburnForceAlignment - 1]);
    return style;
}

// The subtitles filter for a text file. Every outside text (path, character
// set, style with its font) is escaped for both levels of the filter graph,
// so that no character of it can end the filter or start another one.
void setTextBurnFilter(SubtitleRecordContext& c, const QString& path, bool external)
{
    SubtitleObject& r = c.record;
    QString filter = QLatin1String("subtitles=filename=") + engine::escapeFilterValue(path);
    if (!r.CharsetEncoding.isEmpty() && !sameText(r.CharsetEncoding, QStringLiteral("Auto")))
        filter += QLatin1String(":charenc=") + engine::escapeFilterValue(r.CharsetEncoding.toLower());
    if (r.HardburnForceStyle)
        filter += QLatin1String(":force_style=") + graphQuoted(escapeOptionValue(forcedStyle(r, external)));
    c.build.HardburnSubtitleFilter = filter;
}

// The maps of the audio streams beside the overlay graph, which replaces
// the stream mapping: each record of the main output from its own input.
QString overlayAudioMaps(const BatchItem& item)
{
    QString maps;
    qint64 externalInput = 0;
    for (const auto& recordPtr : item.EncodeAudioStreamsObjects) {
        const AudioObject& audio = requireObject(recordPtr, "null audio record");
        if (audio.ExternalFile) {
            ++externalInput;
            const std::optional<SourceStream> sound = outsideSound(audio);
            if (!audio.EncodeAudioSaveSeperate && sound && sound->index >= 0)
                maps += QLatin1String(" -map ") + intText(externalInput) + QLatin1Char(':') + intText(sound->index);
            continue;
        }
        // A record saved to a file of its own is mapped there.
        if (!audio.EncodeAudioSaveSeperate)
            maps += QLatin1String(" -map 0:a:") + intText(audio.streamID);
    }
    return maps;
}

void burnImageStream(SubtitleRecordContext& c, qint64 stream)
{
    const QString audioMaps = overlayAudioMaps(c.item);
    // The graph carries the item's whole video filter chain, the overlay in
    // the place the chain keeps for it.
    PictureBurn burn;
    burn.subtitle = QLatin1String("[0:s:") + intText(stream) + QLatin1Char(']');
    burn.stream = int(stream);
    burn.scaled = c.record.HardburningScaler;
    c.build.ImageSubtitleBurn = burn;
    c.build.ImageSubtitleAudioMaps = audioMaps;
    BuildVideoFilterChain(c.build);
    c.build.ImageSubtitleBurnPiece = imageSubtitleBurnPiece(c.build);
    appendDvdPalette(c);
    c.item.StatusSubtitlesText += QLatin1String("Hardburn Embedded Subtitles");
}

// The stream taken out for the record, as the start made it beside the
// window (taken for the item's runs here), or made now where no start did:
// empty where it could not be.
QString extractedStream(const SubtitleRecordContext& c)
{
    const std::optional<BurnFiles>& made = c.build.request.burnFiles;
    if (!made) {
        QString extracted;
        ExtractSubtitleStreamToASS(c.build.handle, c.recordIndex, &extracted);
        return extracted;
    }
    const std::optional<SubtitleStreamExtraction> wanted = subtitleStreamExtraction(c.item, c.recordIndex);
    if (!wanted)
        return QString();
    for (const ExtractedSubtitleStream& stream : made->streams) {
        if (stream.record == c.recordIndex && stream.source == wanted->source && stream.specifier == wanted->specifier
            && !stream.path.isEmpty()) {
            engine::keepItemWorkFile(c.build.handle, stream.path);
            return stream.path;
        }
    }
    return QString();
}

void burnSourceStream(SubtitleRecordContext& c)
{
    const qint64 stream = c.record.StreamHardBurnStreamID;
    if (isImageSubtitleStream(ownSubtitle(c.item, stream))) {
        burnImageStream(c, stream);
        return;
    }
    const FileItem& source = requireObject(c.item.sourcePath, "no source file");
    const QString extracted = extractedStream(c);
    if (extracted.isEmpty()) {
        showBuilderMessage(
            QStringLiteral("Error reading subtitles.\r\n\r\nThe embedded subtitle format (probably image "
                           "subtitles) is not suitable for hardburn subtitles.\rKestrova will skip "
                           "hardburning subtitles."));
        return;
    }
    setTextBurnFilter(c, extracted, false);
    c.item.StatusSubtitlesText += QLatin1String("Hardburn Embedded Subtitles ") + source.name();
}

} // namespace

QString imageSubtitleBurnPiece(const CommandLineBuild& build, const std::optional<SourceClock>& clock)
{
    return QLatin1String(" -filter_complex ")
        + platform::quoteArg(build.VideoGraph.text(clock) + QLatin1String("[out]")) + QLatin1String(" -map [out] ")
        + build.ImageSubtitleAudioMaps;
}

QString externalSoftSubtitleEncoder(const FileItem& file, const QString& container, const QString& extension)
{
    return subtitleFileWriting(file.name(), file.extension(), container, extension);
}

void appendExternalSoftSubtitle(SubtitleRecordContext& c)
{
    SubtitleObject& r = c.record;
    if (!r.ExternalSoftSubtitleFile) {
        showBuilderMessage(QStringLiteral("No Subtitle file selected."));
        return;
    }
    const FileItem& file = *r.ExternalSoftSubtitleFile;
    if (isImageSubtitleFile(file) && contains(c.item.EncodeContainer, QStringLiteral("MOV"))) {
        showBuilderMessage(QStringLiteral("The selected subtitle file cannot be used in MOV containers.\r\n\r\nTry "
                                          "using a MP4 container instead\r\nSubtitles are now ignored."));
        c.stop = true;
        return;
    }
    const QString codec = externalSoftSubtitleEncoder(file, c.item.EncodeContainer, c.item.EncodeFileExtension);
    c.codec = codec;
    c.piece += c.softCounter == 0 ? QLatin1String(" -c:s ") + codec
                                  : QLatin1String(" -c:s:") + streamNumber(c) + QLatin1Char(' ') + codec;

    if (!r.ExternalSubtitleCharEncoding.isEmpty() && !sameText(r.ExternalSubtitleCharEncoding, QStringLiteral("Auto")))
        c.build.ExtraInputsPiece += QLatin1String(" -sub_charenc ") + argText(r.ExternalSubtitleCharEncoding);
    // Only a time length is an offset.
    const QString offset = durationText(r.SubtitleOffset);
    if (!offset.isEmpty() && offset != QLatin1String("0"))
        c.build.ExtraInputsPiece += QLatin1String(" -itsoffset ") + offset;
    c.build.ExtraInputsPiece += inputArg(r.ExternalSoftSubtitleFile);

    appendSoftSubtitleTags(c);
    ++c.softCounter;
    c.item.StatusSubtitlesText += QLatin1String("Soft Subtitles ") + file.name();
}

void appendSoftSubtitleTags(SubtitleRecordContext& c)
{
    if (c.record.SoftUseExternalFile)
        c.piece += languageOption(c) + titleOption(c) + dispositionOption(c) + tagOption(c);
    else
        c.piece += tagOption(c) + titleOption(c) + languageOption(c) + dispositionOption(c);
}

QString dvdPaletteCandidate(const QString& source)
{
    const File file = makeFile(source);
    if (!file || !sameText(file->extension(), QStringLiteral("VOB")))
        return QString();
    const File folder = file->parent();
    const File palette = folder ? folder->child(file->nameWithoutExtension() + QStringLiteral(".IFO")) : nullptr;
    return palette ? palette->path() : QString();
}

DvdPalette lookUpDvdPalette(const QString& source)
{
    const File palette = makeFile(dvdPaletteCandidate(source));
    return DvdPalette{source, palette && palette->exists() ? palette->path() : QString()};
}

void appendDvdPalette(SubtitleRecordContext& c)
{
    const File& source = c.item.sourcePath;
    if (!source || dvdPaletteCandidate(source->path()).isEmpty())
        return;
    // The start looked beside the window; a build no start waits for looks
    // now.
    const std::optional<DvdPalette>& looked = c.build.request.dvdPalette;
    const DvdPalette palette = looked && looked->source == source->path() ? *looked : lookUpDvdPalette(source->path());
    if (!palette.path.isEmpty())
        c.build.InputOptionsPiece += QLatin1String(" -ifo_palette ") + pathArg(makeFile(palette.path));
}

void buildBurnedInSubtitle(SubtitleRecordContext& c)
{
    SubtitleObject& r = c.record;
    if (r.HardburningUseExternalFile) {
        if (!r.ExternalHardburningSubtitleFile) {
            showBuilderMessage(QStringLiteral("No external subtitle file selected.\r\n\r\nHardburning subitles will be "
                                              "skipped."));
        } else {
            setTextBurnFilter(c, r.ExternalHardburningSubtitleFile->nativePath(), true);
            c.item.StatusSubtitlesText += QLatin1String("Hardburn External Subtitles");
        }
    } else {
        burnSourceStream(c);
    }

    // The renderer's fonts come from our fontconfig file; without it the
    // line would burn nothing, so a file that cannot be written ends the
    // build with its reason.
    // Written by the start beside the window, or now where no start did.
    QString error;
    if (const std::optional<BurnFiles>& made = c.build.request.burnFiles) {
        if (made->fontconfigError)
            throw CommandLineBuildError(*made->fontconfigError);
    } else if (!WriteFontconfigFile(&error)) {
        throw CommandLineBuildError(error);
    }
    c.item.EncodeNeedsFONTCONFIGPATH = true;
}

} // namespace kestrova
