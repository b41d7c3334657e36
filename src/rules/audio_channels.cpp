#include "rules/audio_channels.h"

#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/source_streams.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace kestrova {

namespace {

enum Position { FL, FC, FR, ML, MC, MR, BL, BR };

const ChannelMappingLayout kLayouts[] = {
    {"mono", {FC}},
    {"stereo", {FL, FR}},
    {"2.1", {FL, FC, FR}},
    {"3.0", {FL, FC, FR}},
    {"3.0(back)", {FL, FR, MC}},
    {"4.0", {FL, FC, FR, MC}},
    {"quad", {FL, FR, ML, MR}},
    {"quad(side)", {FL, FR, ML, MR}},
    {"3.1", {FL, FC, FR, MC}},
    {"5.0", {FL, FC, FR, ML, MR}},
    {"5.0(side)", {FL, FC, FR, ML, MR}},
    {"4.1", {FL, FC, FR, MC, BL}},
    {"5.1", {FL, FC, FR, ML, MC, MR}},
    {"5.1(side)", {FL, FC, FR, ML, MC, MR}},
    {"6.0", {FL, FC, FR, ML, MC, MR}},
    {"6.0(front)", {FL, FC, FR, ML, MC, MR}},
    {"6.1", {FL, FC, FR, ML, MC, MR, BL}},
    {"6.1(front)", {FL, FC, FR, ML, MR, BL, BR}},
    {"7.0", {FL, FC, FR, ML, MR, BL, BR}},
    {"7.0(front)", {FL, FC, FR, ML, MR, BL, BR}},
    {"7.1", {FL, FC, FR, ML, MC, MR, BL, BR}},
    {"7.1(wide)", {FL, FC, FR, ML, MC, MR, BL, BR}},
    {"7.1(wide-side)", {FL, FC, FR, ML, MC, MR, BL, BR}},
    // ffmpeg's "downmix" layout (DL+DR) is one no encoder takes: the two
    // channels are written as stereo.
    {"stereo", {FL, FR}},
};

// Some containers name a stream's layout by its count only, and ffmpeg
// reads it back as its own layout of that count (measured with ffmpeg
// 5.1): FLAC outside its own file and Matroska, PCM in CAF and AIFF give
// 5.1 as "5.1(side)"; DVD program streams give 16-bit PCM's 5.1(side) as
// "5.1".
QString containerReadLayout(const QString& codec, const QString& extension, const QString& layout)
{
    const auto among = [&extension](std::initializer_list<const char*> extensions) {
        for (const char* e : extensions)
            if (sameText(extension, QLatin1String(e)))
                return true;
        return false;
    };
    // FLAC outside its own file and Matroska keeps no channel mask: its
    // decoder gives FLAC's own layout of the count (a 6.0 or hexagonal
    // source as 5.1(side)).
    if (sameText(codec, QStringLiteral("FLAC")) && !among({".flac", ".mkv", ".mka", ".webm"}) && !layout.isEmpty()) {
        static const char* const flacLayouts[] = {"mono",      "stereo",    "3.0", "quad",
                                                  "5.0(side)", "5.1(side)", "6.1", "7.1"};
        const int count = audioLayoutChannels(layout);
        if (count >= 1 && count <= int(std::size(flacLayouts)))
            return QLatin1String(flacLayouts[count - 1]);
        return layout;
    }
    const bool sideRead = codec.startsWith(QLatin1String("PCM"), Qt::CaseInsensitive) && among({".caf", ".aiff"});
    if (sideRead && layout == QLatin1String("5.1"))
        return QStringLiteral("5.1(side)");
    if (sideRead && layout == QLatin1String("5.0"))
        return QStringLiteral("5.0(side)");
    // A program stream's LPCM states its count only: it decodes in ffmpeg's
    // own layout of the count.
    if (sameText(codec, QStringLiteral("PCM_S16BE")) && among({".mpg", ".mpeg", ".m2v", ".ps", ".m2p", ".vob"})
        && !layout.isEmpty())
        return defaultAudioLayout(audioLayoutChannels(layout));
    // Matroska keeps no layout of PCM: it decodes in ffmpeg's own layout of
    // its count (a 5.1(side) or 7.1(wide) source as 5.1 or 7.1). 64-bit
    // PCM goes in with a WAVE header, whose channel mask keeps its layout.
    if (codec.startsWith(QLatin1String("PCM"), Qt::CaseInsensitive) && !sameText(codec, QStringLiteral("PCM_S64LE"))
        && among({".mkv", ".mka"}) && !layout.isEmpty())
        return defaultAudioLayout(audioLayoutChannels(layout));
    return layout;
}

bool isOriginal(const QString& row)
{
    return row.trimmed().isEmpty() || sameText(row.trimmed(), QStringLiteral("Original"));
}

} // namespace

std::span<const ChannelMappingLayout> channelMappingLayouts()
{
    return kLayouts;
}

namespace {

// What the item's sound filters leave of its channels: their count (0: the
// source's) and the layout a Channel Mapping names (empty: none, or a merge
// after it).
struct FilteredChannels {
    int count = 0;
    QString layout;
};

FilteredChannels filteredChannels(const BatchItem& item)
{
    FilteredChannels result;
    for (const auto& filter : item.EncodeFilterObjects) {
        if (!filter)
            continue;
        if (sameText(filter->filterType, QStringLiteral("Channel Mapping"))) {
            const qint64 row = filter->ChannelMappingLayout;
            if (row >= 0 && row < qint64(std::size(kLayouts))) {
                result.count = int(kLayouts[row].positions.size());
                result.layout = QLatin1String(kLayouts[row].name);
            }
        } else if ((sameText(filter->filterType, QStringLiteral("Earwax")) && filter->Earwax)
                   || (sameText(filter->filterType, QStringLiteral("Bauer stereo to binaural"))
                       && filter->bs2bProfile >= 0 && filter->bs2bProfile <= 3)) {
            // A filter of stereo sound only: what it is given is mixed down
            // to it.
            result.count = 2;
            result.layout = QStringLiteral("stereo");
        } else if (sameText(filter->filterType, QStringLiteral("Audio Merge")) && filter->AmergeMode == 0) {
            // Each stream merged is taken as one channel.
            int merged = 0;
            for (const qint64 entry : {filter->AMerge0, filter->AMerge1, filter->AMerge2, filter->Amerge3,
                                       filter->Amerge4, filter->Amerge5, filter->Amerge6, filter->Amerge7})
                merged += entry >= 1 ? 1 : 0;
            if (merged > 0)
                result.count = merged;
            result.layout.clear();
        }
    }
    return result;
}

} // namespace

int audioFilterChannels(const BatchItem& item)
{
    return filteredChannels(item).count;
}

QString channelsBeforeTheRow(const BatchItem& item)
{
    const int filtered = audioFilterChannels(item);
    return filtered > 0 ? QString::number(filtered) + QStringLiteral(" channels") : item.AudioChannels;
}

QString layoutBeforeTheRow(const BatchItem& item)
{
    const FilteredChannels filtered = filteredChannels(item);
    QString layout = filtered.layout;
    if (filtered.count > 0 && audioLayoutChannels(layout) != filtered.count)
        layout = QString::number(filtered.count) + QStringLiteral(" channels");
    return layout.isEmpty() ? item.AudioChannels.trimmed().toLower() : layout;
}

namespace {

// The layout of the record's own stream as its file's facts name it
// ("mono", "5.1(side)"): the outside file's stream for a record that takes
// one, else the source's stream it maps. The item's AudioChannels is the
// one text of the stream the audio window showed last, an outside file's
// too: where a record takes an outside file or the source has several
// sound streams, each "Original" record reads its own stream. Empty where
// the item's text stands: the one sound stream of the source, or a stream
// whose layout is none ffmpeg counts by name.
QString ownStreamLayout(const AudioObject& record, const BatchItem& item)
{
    const auto& records = item.EncodeAudioStreamsObjects;
    if (std::none_of(records.begin(), records.end(), [](const auto& r) { return r && r->ExternalFile; })
        && ownSoundCount(item) < 2)
        return QString();
    if (const std::optional<SourceStream> sound = recordSourceSound(item, record)) {
        QString named = sound->layout.toLower();
        if (!named.contains(QLatin1String("channels")) && audioLayoutChannels(named) > 0)
            return named;
    }
    return QString();
}

} // namespace

QString writtenAudioCodec(const AudioObject& record, const BatchItem& item)
{
    if (sameText(record.codec, QStringLiteral("PCM_S16LE"))
        && item.EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive))
        return QStringLiteral("PCM_DVD");
    return record.codec;
}

int writtenAudioChannels(const AudioObject& record, const BatchItem& item, bool libopus, int filtered)
{
    if (!isOriginal(record.channels))
        return audioLayoutChannels(record.channels);
    const int byFilters = filtered > 0 ? filtered : audioFilterChannels(item);
    const QString own = byFilters > 0 ? QString() : ownStreamLayout(record, item);
    const int count = byFilters > 0 ? byFilters : audioLayoutChannels(own.isEmpty() ? channelsBeforeTheRow(item) : own);
    const int coded = audioCodecNearestChannels(writtenAudioCodec(record, item), count, libopus);
    // FLV marks its sound mono or stereo: only AAC carries more channels in it.
    if (sameText(item.EncodeContainer, QStringLiteral("FLV")) && !sameText(record.codec, QStringLiteral("AAC"))
        && coded > 2)
        return 2;
    return coded;
}

namespace {

// The layout the codec writes the record's sound in, before the container
// keeps it.
struct CodedLayout {
    QString codec;
    QString layout;
    bool mustName = false; // the encoder would refuse the layout that reaches it, or write another
    bool mapped = false;   // channels without a layout, put in order by the line's channel map
};

CodedLayout codedAudioLayout(const AudioObject& record, const BatchItem& item, bool libopus, const QString& filtered)
{
    CodedLayout coded;
    coded.codec = writtenAudioCodec(record, item);
    QString before = filtered;
    if (before.isEmpty() && audioFilterChannels(item) == 0)
        before = ownStreamLayout(record, item);
    if (before.isEmpty())
        before = layoutBeforeTheRow(item);
    const int written =
        writtenAudioChannels(record, item, libopus, filtered.isEmpty() ? 0 : audioLayoutChannels(before));
    if (written <= 0)
        return coded;
    QString reaching = before;
    if (!isOriginal(record.channels) || written != audioLayoutChannels(before)) {
        // Channels without a layout are taken in order into the codec's
        // own layout of the count; a count written alone gives ffmpeg's.
        if (sourceChannelsWithoutLayout(item) && audioFilterChannels(item) == 0 && filtered.isEmpty()
            && isOriginal(record.channels)) {
            coded.layout = audioCodecLayoutOfCount(coded.codec, written, libopus);
            coded.mapped = true;
            return coded;
        }
        reaching = defaultAudioLayout(written);
    }
    coded.layout = audioCodecWrittenLayout(coded.codec, reaching, libopus, &coded.mustName);
    return coded;
}

} // namespace

QString writtenAudioLayout(const AudioObject& record, const BatchItem& item, bool libopus, bool* named,
                           const QString& filtered)
{
    const CodedLayout coded = codedAudioLayout(record, item, libopus, filtered);
    if (named)
        *named = coded.mustName;
    if (coded.layout.isEmpty())
        return QString();
    return containerReadLayout(coded.codec, item.EncodeFileExtension, coded.layout);
}

QString namedAudioLayout(const AudioObject& record, const BatchItem& item, bool libopus, const QString& filtered)
{
    const CodedLayout coded = codedAudioLayout(record, item, libopus, filtered);
    if (coded.mapped || coded.layout.isEmpty())
        return QString();
    if (!coded.mustName && audioLayoutChannels(coded.layout) <= 2)
        return QString();
    return audioCodecGivenLayout(coded.codec, coded.layout);
}

int writtenAudioRate(const AudioObject& record, const BatchItem& item, bool libopus)
{
    const double chosen = leadingNumber(record.sampelrate);
    if (chosen > 0)
        return int(chosen);
    const int source = int(leadingNumber(item.AudioSampleRate));
    if (source <= 0)
        return 0;
    // A rate row that names no rate raises a source below 11025 Hz to it.
    if (!sameText(record.sampelrate, QStringLiteral("Original")))
        return std::max(source, 11025);
    return audioCodecNearestRate(writtenAudioCodec(record, item), source, libopus);
}

bool sourceChannelsWithoutLayout(const BatchItem& item)
{
    const QString text = item.AudioChannels.trimmed();
    if (!text.endsWith(QLatin1String(" channels"), Qt::CaseInsensitive))
        return false;
    // More channels than ffmpeg has a layout of.
    return defaultAudioLayout(audioLayoutChannels(text)).endsWith(QLatin1String(" channels"));
}

QString firstChannelsFilter(int channels, const QString& layout)
{
    const QString named = defaultAudioLayout(channels);
    if (named.isEmpty() || named.endsWith(QLatin1String(" channels")))
        return QString();
    QStringList map;
    for (int c = 0; c < channels; ++c)
        map << QString::number(c);
    return QStringLiteral("channelmap=map=") + map.join(QLatin1Char('|')) + QStringLiteral(":channel_layout=")
        + (layout.isEmpty() ? named : layout);
}

} // namespace kestrova
