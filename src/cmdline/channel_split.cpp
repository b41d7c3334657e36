/*
 * Writes one extra mono output per channel of the first audio record's source stream. The layout
 * name picks the file suffixes, from a table or by counting channels, and the codec picks the
 * encoder and extension. Each suffix's position is also the channel number given to ffmpeg, so the
 * order of suffixes decides which sound lands in which file. When the stream has no specifier or
 * the channel count cannot be told, no output is added.
 */
#include "cmdline/channel_split.h"

#include "batch/text_compare.h"
#include "cmdline/common/text_rules.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/channel_layouts.h"
#include "rules/source_streams.h"

#include <QRegularExpression>

namespace kestrova {

using namespace cmdtext;

namespace {

// What one split file is written with: the encoder text goes straight after "-c:a" and may carry
// further options ("aac -strict -2"), and the extension includes its dot.
struct SplitEncoder {
    QString encoder;
    QString extension;
};

// Looks a codec name up as a whole name and falls back to 16-bit PCM in a .wav file, so that an
// unknown or empty name still yields an encoder.
SplitEncoder encoderForCodec(const QString& codec)
{
    static const std::tuple<const char*, const char*, const char*> table[] = {
        {"ac3", "ac3", ".ac3"},
        {"eac3", "eac3", ".ac3"},
        {"dts", "dca -strict -2", ".wav"},
        {"aac", "aac -strict -2", ".m4a"},
        {"flac", "flac", ".flac"},
        {"alac", "alac", ".m4a"},
        {"pcm_s16le", "pcm_s16le", ".wav"},
        {"pcm_s24le", "pcm_s24le", ".wav"},
        {"pcm_s32le", "pcm_s32le", ".wav"},
        {"libmp3lame", "libmp3lame", ".mp3"},
        {"mp3", "libmp3lame", ".mp3"},
        {"vorbis", "libvorbis", ".ogg"},
        {"libvorbis", "libvorbis", ".ogg"},
        {"ogg", "libvorbis", ".ogg"},
        {"opus", "libopus", ".opus"},
        {"libopus", "libopus", ".opus"},
    };
    for (const auto& [name, encoder, ext] : table)
        if (sameText(codec, QLatin1String(name)))
            return {QLatin1String(encoder), QLatin1String(ext)};
    return {QStringLiteral("pcm_s16le"), QStringLiteral(".wav")};
}

// A copied stream is split by encoding each channel in the kind of file the
// source's codec suggests.
SplitEncoder encoderForCopy(const QString& sourceCodec)
{
    // Names here are searched for inside the source's codec text, and the chosen value is a key of
    // the table in encoderForCodec(), not an encoder: "vorbis" ends as libvorbis in .ogg.
    static const std::pair<const char*, const char*> table[] = {
        {"ac3", "ac3"},
        {"eac3", "ac3"},
        {"dts", "pcm_s16le"},
        {"AAC", "aac"},
        {"mp3", "mp3"},
        {"vorbis", "vorbis"},
        {"pcm_s16le", "pcm_s16le"},
        {"pcm_s24le", "pcm_s24le"},
        {"pcm_s32le", "pcm_s32le"},
        {"flac", "flac"},
        {"alac", "alac"},
    };
    // The loop has no break, so the last matching row wins. A text with "eac3" also matches "ac3";
    // both rows choose ac3, so the overlap does no harm. With no match the name stays empty and
    // gives PCM.
    QString codec;
    for (const auto& [name, chosen] : table)
        if (contains(sourceCodec, QLatin1String(name)))
            codec = QLatin1String(chosen);
    return encoderForCodec(codec);
}

struct Layout {
    const char* name;
    // The list does not own its strings. The arrays behind it live as long as the table below
    // because the table is built in place at namespace scope; a copied Layout still points at the
    // same arrays.
    std::initializer_list<const char*> suffixes;
};

// Suffixes stand in the stream's channel order: in "5.1" the fourth, "_LFE", is written from
// channel 3. Moving one would put a channel under another's name.
const Layout layouts[] = {
    {"mono", {"_mono"}},
    {"stereo", {"_left", "_right"}},
    {"2 channels", {"_channel1", "_channel2"}},
    {"2.1", {"_FL", "_FR", "_LFE"}},
    {"3 channels", {"_channel1", "_channel2", "_channel3"}},
    {"4 channels", {"_channel1", "_channel2", "_channel3", "_channel4"}},
    {"4.1", {"_FL", "_FR", "_FC", "_LFE", "_BC"}},
    {"5 channels", {"_channel1", "_channel2", "_channel3", "_channel4", "_channel5"}},
    {"5.1", {"_FL", "_FR", "_FC", "_LFE", "_BL", "_BR"}},
    {"6 channels", {"_channel1", "_channel2", "_channel3", "_channel4", "_channel5", "_channel6"}},
    {"5.1(side)", {"_FL", "_FR", "_FC", "_LFE", "_SL", "_SR"}},
    {"7.1", {"_FL", "_FR", "_FC", "_LFE", "_BL", "_BR", "_SL", "_SR"}},
    {"7.1(wide)", {"_FL", "_FR", "_FC", "_LFE", "_BL", "_BR", "_FLC", "_FRC"}},
    {"7.1(wide-side)", {"_FL", "_FR", "_FC", "_LFE", "_FLC", "_FRC", "_SL", "_SR"}},
    {"8 channels",
     {"_channel1", "_channel2", "_channel3", "_channel4", "_channel5", "_channel6", "_channel7", "_channel8"}},
};

// Most channels a stream can have (ffmpeg's own limit).
constexpr int MaxSplitChannels = 512;

// The number of channels of a layout without a row in the layout table:
// ffmpeg's "12 channels" (also "12 channels (FL+FR+...)"), a named layout
// ("quad", "6.1"), or channel names joined by "+"; 0 when it cannot be told.
int channelCountOf(const QString& layout)
{
    const QString text = layout.trimmed();
    // A count above the limit is returned as 0, which leads to no split files at all, not to a
    // shortened set.
    if (const int n = namedLayoutChannels(text); n > 0)
        return n <= MaxSplitChannels ? n : 0;
    // At least two names are needed, and the plus signs are counted: "FL+FR+LFE" has two, so three
    // channels. A lone "FC" does not match.
    static const QRegularExpression names(QStringLiteral("^[A-Z]{1,4}(\\+[A-Z]{1,4})+$"));
    if (names.match(text).hasMatch())
        return int(text.count(QLatin1Char('+'))) + 1;
    return 0;
}

} // namespace

// The result is the key for the suffix table in BuildChannelSplitOutputs(), so a known layout
// comes back in the table's spelling and an unknown one as its trimmed text, from which the
// channels can still be counted.
QString FindChannelLayoutName(const BatchItem& item, const std::optional<SourceStream>& sound)
{
    static const char* const order[] = {"mono",       "stereo",    "2 channels",     "2.1",       "3 channels",
                                        "4 channels", "4.1",       "5 channels",     "5.1(side)", "5.1",
                                        "6 channels", "7.1(wide)", "7.1(wide-side)", "7.1",       "8 channels"};
    // The whole layout is matched: "12 channels" is no "2 channels".
    QString layout = sound ? sound->layout.trimmed() : QString();
    if (layout.isEmpty())
        return item.AudioChannels;
    for (const char* name : order)
        if (sameText(layout, QLatin1String(name)))
            return QLatin1String(name);
    return layout;
}

QString BuildChannelSplitOutputs(const BatchItem& item, const File& outputFile)
{
    if (!item.EncodeAudioSplitChannels)
        return QString();
    // Only record 0 is split; later audio records add nothing here.
    const AudioObject& record =
        requireObject(elementAt(item.EncodeAudioStreamsObjects, 0, "no audio record"), "null audio record");
    const std::optional<SourceStream> sound = ownSound(item, record.streamID);
    const QString layoutName = FindChannelLayoutName(item, sound);
    const QString spec = sound ? sound->specifier : QString();
    if (spec.isEmpty())
        return QString();
    // "-map" takes the stream as "0:1", but "-map_channel" takes file, stream and channel joined
    // by dots, so "0:1" becomes "0.1" and the channel is added below.
    QString address = spec;
    address.replace(QLatin1Char(':'), QLatin1Char('.'));

    // A copied record names no encoder, so the choice comes from the item's source codec instead.
    const SplitEncoder encoder =
        isPassThru(record.codec) ? encoderForCopy(item.AudioCodec) : encoderForCodec(record.codec);
    // The split files go into the output's own folder under its base name, so both the file and
    // its parent are required before any name is made.
    const FileItem& output = requireObject(outputFile, "no output file");
    const File folder = output.parent();
    requireObject(folder, "no output folder");
    const QString base = output.nameWithoutExtension();

    QStringList suffixes;
    for (const Layout& layout : layouts) {
        if (!sameText(layoutName, QLatin1String(layout.name)))
            continue;
        for (const char* suffix : layout.suffixes)
            suffixes << QLatin1String(suffix);
        break;
    }
    // A layout without a row of its own: one file per channel, numbered.
    if (suffixes.isEmpty()) {
        // "quad" has no row in the table; if its count is 4, the suffixes run from "_channel1" to
        // "_channel4". A count of 0 leaves the list, and so the result, empty.
        const int channels = channelCountOf(layoutName);
        for (int n = 1; n <= channels; ++n)
            suffixes << QStringLiteral("_channel") + QString::number(n);
    }

    QString result;
    int channel = 0;
    for (const QString& suffix : suffixes) {
        const File file = folder->child(base + suffix + encoder.extension);
        // For stream 0:1 in stereo with ac3, the first file gets "-map 0:1 -map_channel 0.1.0 -c:a
        // ac3 -ac 1 -vn -y" and its path, and the second gets 0.1.1. The mapping and codec are
        // repeated because ffmpeg applies output options to the next output file only.
        result += QLatin1String(" -map ") + spec + QLatin1String(" -map_channel ") + address + QLatin1Char('.')
            + intText(channel) + QLatin1String(" -c:a ") + encoder.encoder + QLatin1String(" -ac 1 -vn -y ")
            + pathArg(file);
        ++channel;
    }
    return result;
}

} // namespace kestrova
