#include "rules/audio_codec_limits.h"

#include "rules/channel_layouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace kestrova {

namespace {

struct Limits {
    const char* codec;
    std::vector<int> rates;    // Hz; empty: any
    std::vector<int> channels; // counts; empty: any
    int maxKbps = 0;           // 0: no upper limit
    int minKbps = 0;
};

// Measured with ffmpeg 5.1's encoders: a rate or channel count outside
// these makes the encoder refuse to open, and a bitrate outside them is
// refused (MP2, DTS, Vorbis, Opus) or quietly lowered (AAC, MP3, AC-3).
const Limits limitsTable[] = {
    // AAC and FLAC code at most eight channels (ffmpeg refuses a twelve
    // channel layout); the other encoders of a few layouts make ffmpeg
    // downmix to one of them unasked.
    {"AAC",
     {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000},
     {1, 2, 3, 4, 5, 6, 7, 8},
     320},
    {"FLAC", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"AC3", {32000, 44100, 48000}, {1, 2, 3, 4, 5, 6}, 640},
    {"EAC3", {32000, 44100, 48000}, {1, 2, 3, 4, 5, 6}, 6144},
    // The DTS encoder takes its surround layouts only with side channels,
    // which a channel count never gives.
    {"DTS", {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}, {1, 2}, 3840, 320},
    // MPEG-2's low rates take other bitrates than MPEG-1's (at most 160).
    {"MP2", {32000, 44100, 48000}, {1, 2}, 384},
    {"MP3", {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}, {1, 2}, 320},
    // libvorbis sets its bitrate window by rate and channels: at 22.05 or
    // 96 kHz, or with 7 or 8 channels, common bitrates lie outside it.
    {"OGG", {32000, 44100, 48000}, {1, 2, 3, 4, 5, 6}, 448},
    {"VORBIS", {32000, 44100, 48000}, {1, 2, 3, 4, 5, 6}, 448},
    {"TRUEHD", {44100, 48000, 88200, 96000, 176400, 192000}, {2, 5, 6}},
    // ALAC codes up to eight channels, each count in one layout of its own.
    {"ALAC", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"SMPTE 302M", {48000}, {2, 4, 6, 8}},
    {"SPEEX", {8000, 16000, 32000}, {1, 2}},
    {"ADPCM_SWF", {11025, 22050, 44100}, {1, 2}},
    {"WMA2", {8000, 11025, 16000, 22050, 32000, 44100, 48000}, {1, 2}},
    {"WMAV1", {8000, 11025, 16000, 22050, 32000, 44100, 48000}, {1, 2}},
    {"WMAV2", {8000, 11025, 16000, 22050, 32000, 44100, 48000}, {1, 2}},
    {"RA_144", {8000}, {1}},
    {"PCM_DVD", {48000, 96000}, {1, 2, 6, 8}},
    // The program streams' and transport streams' PCM carries eight channels at most.
    {"PCM_S16BE", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
};
// Opus: ffmpeg's own encoder codes one or two channels; libopus also the
// surround layouts but quad, at up to 256 kbit/s a channel.
const Limits opusNative{"OPUS", {8000, 12000, 16000, 24000, 48000}, {1, 2}};
const Limits opusLib{"OPUS", {8000, 12000, 16000, 24000, 48000}, {1, 2, 3, 5, 6, 7, 8}, 512};

const Limits* limitsOf(const QString& codec, bool libopus)
{
    if (codec.compare(QLatin1String("OPUS"), Qt::CaseInsensitive) == 0)
        return libopus ? &opusLib : &opusNative;
    for (const Limits& limits : limitsTable)
        if (codec.compare(QLatin1String(limits.codec), Qt::CaseInsensitive) == 0)
            return &limits;
    return nullptr;
}

bool isOriginal(const QString& row)
{
    return row.trimmed().isEmpty() || row.compare(QLatin1String("Original"), Qt::CaseInsensitive) == 0;
}

// The number a row begins with ("44100Hz", "128kbit/s", "200"); -1 when it
// begins with none.
int leadingNumber(const QString& row)
{
    const QString text = row.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    bool ok = false;
    const int value = text.left(digits).toInt(&ok);
    return ok ? value : -1;
}

// The channel count of a channel row; -1 for a row that is not one.
int channelCount(const QString& row)
{
    static const std::pair<const char*, int> rows[] = {
        {"mono", 1},
        {"stereo", 2},
        {"Dolby Surround", 2},
        {"Dolby Pro Logic II", 2},
        {"4.0", 4},
        {"5.0", 5},
        {"5.1", 6},
        {"7", 7},
        {"7.1", 8},
    };
    for (const auto& [name, count] : rows)
        if (row.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return count;
    return -1;
}

// libvorbis's bitrate window (kbit/s) by channels and sample rate, measured
// with ffmpeg 5.1: mono, stereo and 5.1 are coupled at 44.1 and 48 kHz,
// three to five channels (and 5.1 at 32 kHz) are coded one by one.
struct VorbisWindow {
    int channels;
    int low32k, high32k; // at 32 kHz
    int low, high;       // at 44.1 and 48 kHz
};
const VorbisWindow vorbisWindows[] = {
    {1, 30, 190, 32, 240},   {2, 36, 380, 45, 500},    {3, 90, 570, 96, 720},
    {4, 120, 760, 128, 960}, {5, 150, 950, 160, 1200}, {6, 180, 1140, 84, 1440},
};

// The kbit/s libspeex codes at (its modes, measured with ffmpeg 5.1 and
// read back as the stream's rate), by its band: narrow at 8 kHz, wide at
// 16 kHz, ultra-wide at 32 kHz, alike for one and two channels. Given a
// bitrate, it codes at the highest mode not above it (the lowest below
// them all).
struct SpeexModes {
    int rate;
    std::initializer_list<double> kbps;
};
const SpeexModes speexModes[] = {
    {8000, {2.15, 3.95, 5.95, 8.0, 11.0, 15.0, 18.2, 24.6}},
    {16000, {3.95, 5.75, 7.75, 9.8, 12.8, 16.8, 20.6, 23.8, 27.8, 34.2, 42.2}},
    {32000, {4.15, 7.55, 9.55, 14.6, 18.6, 22.4, 25.6, 29.6, 36.0, 44.0}},
};

const SpeexModes* speexModesAt(int rate)
{
    for (const SpeexModes& modes : speexModes)
        if (modes.rate == rate)
            return &modes;
    return nullptr;
}

double speexModeOf(const SpeexModes& modes, double kbps)
{
    double mode = *modes.kbps.begin();
    for (const double m : modes.kbps)
        if (m <= kbps + 1e-9)
            mode = m;
    return mode;
}

bool isVorbis(const QString& codec)
{
    return codec.compare(QLatin1String("OGG"), Qt::CaseInsensitive) == 0
        || codec.compare(QLatin1String("VORBIS"), Qt::CaseInsensitive) == 0;
}

bool isCodec(const QString& codec, const char* name)
{
    return codec.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The bitrate window (kbit/s) of the codec's encoder for the channels and
// sample rate written, measured with ffmpeg 5.1; none (false) for a codec
// whose bitrates do not depend on them, or a channel count or rate that is
// not known.
// - libvorbis refuses to open outside its window.
// - ffmpeg's AAC encoder codes a full-band sound at about 4.6 bits a sample
//   and channel at most, whatever it is given (at 8 kHz mono 37 kbit/s
//   for 160), and never more than 320 kbit/s.
// - libmp3lame holds MPEG-2.5's rates (8 to 12 kHz) to 64 kbit/s and
//   MPEG-2's (16 to 24 kHz) to 160.
// - libopus refuses more than 256 kbit/s a channel; ffmpeg's own Opus
//   encoder lowers it to 255.
bool bitrateWindow(const QString& codec, int channels, int rate, bool libopus, int* low, int* high)
{
    if (isVorbis(codec)) {
        for (const VorbisWindow& w : vorbisWindows)
            if (w.channels == channels) {
                // The codec's other rates are nearer 32 kHz below 38 kHz.
                const bool low32 = rate > 0 && rate < 38000;
                *low = low32 ? w.low32k : w.low;
                *high = low32 ? w.high32k : w.high;
                return true;
            }
        return false;
    }
    if (isCodec(codec, "AAC")) {
        if (channels <= 0 || rate <= 0)
            return false;
        *low = 1;
        *high = std::min(320, 4 * rate * channels / 1000);
        return true;
    }
    if (isCodec(codec, "MP3")) {
        if (rate <= 0)
            return false;
        *low = rate < 32000 ? 8 : 32;
        *high = rate < 16000 ? 64 : rate < 32000 ? 160 : 320;
        return true;
    }
    // RealAudio 1.0 codes at 8 kbit/s, whatever it is given.
    if (isCodec(codec, "RA_144")) {
        *low = 8;
        *high = 8;
        return true;
    }
    // libspeex codes at the modes of its band: the window's whole kbit/s
    // reach its lowest and its highest.
    if (isCodec(codec, "SPEEX")) {
        const SpeexModes* modes = speexModesAt(rate);
        if (!modes)
            return false;
        *low = int(std::ceil(*modes->kbps.begin()));
        *high = int(std::ceil(*std::prev(modes->kbps.end())));
        return true;
    }
    if (isCodec(codec, "OPUS")) {
        if (channels <= 0)
            return false;
        *low = 1;
        *high = (libopus ? 256 : 255) * channels;
        return true;
    }
    // ffmpeg's WMA encoders open from 24 kbit/s, and up to a frame's bytes
    // that its offsets of 21 bits count ("byte_offset_bits 25 is too
    // large"): a frame is 512 samples up to 16 kHz, 1024 up to 22.05 kHz
    // and 2048 above (262,143 kbit/s at 8 kHz mono, 786,431 at 48 kHz
    // stereo).
    if (isCodec(codec, "WMA2") || isCodec(codec, "WMAV1") || isCodec(codec, "WMAV2")) {
        if (channels <= 0 || rate <= 0)
            return false;
        const int frame = rate <= 16000 ? 512 : rate <= 22050 ? 1024 : 2048;
        *low = 24;
        *high = int(std::ceil((2097152.0 - 0.5) * 8 * rate * channels / frame / 1000)) - 1;
        return true;
    }
    return false;
}

bool contains(const std::vector<int>& values, int value)
{
    return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
}

QString listText(const std::vector<int>& values, const char* unit)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    QString text = texts.join(QLatin1String(", "));
    if (texts.size() >= 2)
        text = texts.mid(0, texts.size() - 1).join(QLatin1String(", ")) + QLatin1String(" or ") + texts.last();
    return text + QLatin1Char(' ') + QLatin1String(unit);
}

// The layouts each codec's encoder writes as ffmpeg reads them back
// (measured with ffmpeg 5.1): those it keeps as it gets them, in ffmpeg's
// order of each count (the first of a count is the one a line names), and
// those it turns into another layout of the same count by itself. A layout
// of neither list is refused, or written in another count, unless the line
// names one it keeps. A codec the table does not know (FLAC, PCM) keeps
// every layout.
struct LayoutTurn {
    const char* from;
    const char* to;
};
struct CodecLayouts {
    const char* codec;
    std::initializer_list<const char*> kept;
    std::initializer_list<LayoutTurn> turned;
    bool opus = false; // libopus's own list; ffmpeg's Opus encoder codes mono and stereo
};

const CodecLayouts codecLayouts[] = {
    // AAC's seven channels have no layout its decoder names.
    {"AAC", {"mono", "stereo", "2.1", "3.0", "4.0", "quad", "5.0", "5.1", "7.1"}, {}},
    // AC-3 and TrueHD have no back channels beside the front ones: the
    // surround pair is read back as side channels.
    {"AC3",
     {"mono", "stereo", "2.1", "3.0", "4.0", "quad(side)", "5.0(side)", "5.1(side)"},
     {{"quad", "quad(side)"}, {"5.0", "5.0(side)"}, {"5.1", "5.1(side)"}}},
    {"EAC3",
     {"mono", "stereo", "2.1", "3.0", "4.0", "quad(side)", "5.0(side)", "5.1(side)"},
     {{"quad", "quad(side)"}, {"5.0", "5.0(side)"}, {"5.1", "5.1(side)"}}},
    {"TRUEHD", {"stereo", "5.0(side)", "5.1(side)"}, {{"5.0", "5.0(side)"}, {"5.1", "5.1(side)"}}},
    {"DTS", {"mono", "stereo"}, {}},
    {"MP2", {"mono", "stereo"}, {}},
    {"MP3", {"mono", "stereo"}, {}},
    {"SPEEX", {"mono", "stereo"}, {}},
    {"ADPCM_SWF", {"mono", "stereo"}, {}},
    {"WMA2", {"mono", "stereo"}, {}},
    {"WMAV1", {"mono", "stereo"}, {}},
    {"WMAV2", {"mono", "stereo"}, {}},
    {"RA_144", {"mono"}, {}},
    // Vorbis (the "OGG" row too) writes each count in its one channel order.
    {"VORBIS",
     {"mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"},
     {{"4.0", "quad"},
      {"quad(side)", "quad"},
      {"5.0(side)", "5.0"},
      {"5.1(side)", "5.1"},
      {"6.1(back)", "6.1"},
      {"7.1(wide)", "7.1"}}},
    // libopus takes Vorbis's layouts only; it refuses the others.
    {"OPUS", {"mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1"}, {}, true},
    {"OPUS", {"mono", "stereo"}, {}},
    {"ALAC",
     {"mono", "stereo", "3.0", "4.0", "5.0", "5.1", "6.1(back)", "7.1(wide)"},
     {{"5.0(side)", "5.0"}, {"5.1(side)", "5.1"}, {"6.1", "6.1(back)"}}},
    {"SMPTE 302M", {"stereo", "quad", "5.1", "7.1"}, {{"4.0", "quad"}, {"5.1(side)", "5.1"}}},
    // DVD audio has its own layouts of six and eight channels.
    {"PCM_DVD", {"mono", "stereo", "5.1", "7.1"}, {{"5.1(side)", "5.1"}}},
};

const CodecLayouts* layoutsOf(const QString& codec, bool libopus)
{
    const QString name = isVorbis(codec) ? QStringLiteral("VORBIS") : codec;
    for (const CodecLayouts& layouts : codecLayouts) {
        if (name.compare(QLatin1String(layouts.codec), Qt::CaseInsensitive) != 0)
            continue;
        if (isCodec(codec, "OPUS") && layouts.opus != libopus)
            continue;
        return &layouts;
    }
    return nullptr;
}

// ffmpeg's layouts by channel count: the first it names of each count.
const char* const defaultLayouts[] = {"mono", "stereo", "2.1", "4.0", "5.0", "5.1", "6.1", "7.1"};

} // namespace

bool audioCodecTakesRow(const QString& codec, AudioList list, const QString& row, bool libopus)
{
    const Limits* limits = limitsOf(codec, libopus);
    if (!limits || isOriginal(row))
        return true;
    switch (list) {
    case AudioList::SampleRate: {
        const int rate = leadingNumber(row);
        return rate <= 0 || contains(limits->rates, rate);
    }
    case AudioList::Bitrate: {
        const int kbps = leadingNumber(row);
        if (kbps <= 0)
            return true;
        return (limits->maxKbps == 0 || kbps <= limits->maxKbps) && kbps >= limits->minKbps;
    }
    case AudioList::Channels: {
        const int count = channelCount(row);
        return count < 0 || contains(limits->channels, count);
    }
    }
    return true;
}

QStringList audioRowsForCodec(const QString& codec, AudioList list, const QStringList& rows, bool libopus)
{
    QStringList kept;
    for (const QString& row : rows)
        if (audioCodecTakesRow(codec, list, row, libopus))
            kept << row;
    return kept;
}

int audioCodecNearestRate(const QString& codec, int rate, bool libopus)
{
    const Limits* limits = limitsOf(codec, libopus);
    if (!limits || contains(limits->rates, rate))
        return rate;
    int best = limits->rates.front();
    for (int r : limits->rates)
        if (std::abs(r - rate) < std::abs(best - rate))
            best = r;
    return best;
}

int audioCodecNearestChannels(const QString& codec, int channels, bool libopus)
{
    const Limits* limits = limitsOf(codec, libopus);
    if (channels <= 0 || !limits || contains(limits->channels, channels))
        return channels;
    int best = limits->channels.front();
    for (int c : limits->channels)
        if (c <= channels)
            best = c;
    return best;
}

int audioCodecLeastKbps(const QString& codec, int channels)
{
    struct Least {
        const char* codec;
        int perChannel;
    };
    static const Least least[] = {{"AAC", 32},    {"MP3", 32},  {"MP2", 32},   {"AC3", 32},   {"EAC3", 32}, {"OGG", 32},
                                  {"VORBIS", 32}, {"WMA2", 32}, {"WMAV1", 32}, {"WMAV2", 32}, {"OPUS", 16}};
    const int count = channels > 0 ? channels : 2;
    for (const Least& l : least) {
        if (codec.compare(QLatin1String(l.codec), Qt::CaseInsensitive) != 0)
            continue;
        const Limits* limits = limitsOf(codec, true);
        const int most = limits && limits->maxKbps > 0 ? limits->maxKbps : 0;
        return most > 0 ? std::min(most, l.perChannel * count) : l.perChannel * count;
    }
    return 0;
}

int audioLayoutChannels(const QString& layout)
{
    if (const int named = namedLayoutChannels(layout); named > 0)
        return named;
    QString text = layout.trimmed();
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    if (paren > 0)
        text = text.left(paren).trimmed();
    if (text.endsWith(QLatin1String(" channels"), Qt::CaseInsensitive))
        return -1;
    return channelCount(text);
}

bool audioCodecTakesBitrate(const QString& codec, int kbps, int channels, int rate, bool libopus)
{
    int low = 0;
    int high = 0;
    return kbps <= 0 || !bitrateWindow(codec, channels, rate, libopus, &low, &high) || (kbps >= low && kbps <= high);
}

bool audioCodecTakesBitrateRow(const QString& codec, const QString& bitrateRow, const QString& channelsRow,
                               const QString& rateRow, const QString& sourceChannels, const QString& sourceRate,
                               bool libopus)
{
    const int kbps = leadingNumber(bitrateRow);
    if (kbps <= 0)
        return true;
    const int channels = audioLayoutChannels(isOriginal(channelsRow) ? sourceChannels : channelsRow);
    const int rate =
        isOriginal(rateRow) ? audioCodecNearestRate(codec, leadingNumber(sourceRate), libopus) : leadingNumber(rateRow);
    return audioCodecTakesBitrate(codec, kbps, channels, rate, libopus);
}

int audioCodecNearestBitrate(const QString& codec, int kbps, int channels, int rate, bool libopus)
{
    int low = 0;
    int high = 0;
    if (kbps <= 0 || !bitrateWindow(codec, channels, rate, libopus, &low, &high))
        return kbps;
    return std::clamp(kbps, low, high);
}

double audioCodecWrittenKbps(const QString& codec, double kbps, int channels, int rate, bool libopus)
{
    if (!(kbps > 0))
        return kbps;
    if (isCodec(codec, "SPEEX")) {
        if (const SpeexModes* modes = speexModesAt(rate))
            return speexModeOf(*modes, kbps);
        return kbps;
    }
    int low = 0;
    int high = 0;
    if (!bitrateWindow(codec, channels, rate, libopus, &low, &high))
        return kbps;
    return std::clamp(kbps, double(low), double(high));
}

QString audioCodecBitrateWindowText(const QString& codec, int channels, int rate, bool libopus)
{
    int low = 0;
    int high = 0;
    if (!bitrateWindow(codec, channels, rate, libopus, &low, &high))
        return QString();
    if (low == high)
        return QStringLiteral("%1 kbit/s only").arg(low);
    if (const SpeexModes* modes = isCodec(codec, "SPEEX") ? speexModesAt(rate) : nullptr) {
        QStringList steps;
        for (const double m : modes->kbps)
            steps << QString::number(m);
        return QStringLiteral("%1 kbit/s at %2 Hz").arg(steps.join(QStringLiteral(", ")), QString::number(rate));
    }
    return QStringLiteral("%1 to %2 kbit/s with %3 channel%4 at %5 Hz")
        .arg(low)
        .arg(high)
        .arg(channels)
        .arg(channels == 1 ? QString() : QStringLiteral("s"))
        .arg(rate);
}

QString audioCodecLimitText(const QString& codec, AudioList list, bool libopus)
{
    const Limits* limits = limitsOf(codec, libopus);
    if (!limits)
        return QString();
    switch (list) {
    case AudioList::SampleRate:
        return limits->rates.size() ? listText(limits->rates, "Hz") : QStringLiteral("any sample rate");
    case AudioList::Bitrate:
        if (limits->minKbps && limits->maxKbps)
            return QStringLiteral("%1 to %2 kbit/s").arg(limits->minKbps).arg(limits->maxKbps);
        if (limits->minKbps)
            return QStringLiteral("at least %1 kbit/s").arg(limits->minKbps);
        if (limits->maxKbps)
            return QStringLiteral("at most %1 kbit/s").arg(limits->maxKbps);
        return QStringLiteral("any bitrate");
    case AudioList::Channels:
        return limits->channels.size() ? listText(limits->channels, "channels") : QStringLiteral("any channels");
    }
    return QString();
}

} // namespace kestrova

namespace kestrova {

int audioCodecMostKbps(const QString& codec, bool libopus)
{
    const Limits* limits = limitsOf(codec, libopus);
    return limits ? limits->maxKbps : 0;
}

QString defaultAudioLayout(int channels)
{
    if (channels >= 1 && channels <= int(std::size(defaultLayouts)))
        return QLatin1String(defaultLayouts[channels - 1]);
    return channels > 0 ? QString::number(channels) + QLatin1String(" channels") : QString();
}

QString audioCodecWrittenLayout(const QString& codec, const QString& reaching, bool libopus, bool* named)
{
    if (named)
        *named = false;
    QString layout = reaching.trimmed().toLower();
    const CodecLayouts* layouts = layoutsOf(codec, libopus);
    // Channels without a layout stay without one.
    const int count = audioLayoutChannels(layout);
    if (layout.endsWith(QLatin1String(" channels")))
        return QString();
    if (!layouts)
        return layout;
    for (const char* kept : layouts->kept)
        if (layout == QLatin1String(kept))
            return layout;
    for (const LayoutTurn& turn : layouts->turned)
        if (layout == QLatin1String(turn.from))
            return QLatin1String(turn.to);
    QString own = audioCodecLayoutOfCount(codec, count, libopus);
    if (named && !own.isEmpty())
        *named = true;
    return own;
}

QString audioCodecGivenLayout(const QString& codec, const QString& written)
{
    struct Given {
        const char* codec;
        const char* written;
        const char* given;
    };
    static const Given given[] = {
        {"TRUEHD", "5.1(side)", "5.1"},
        {"TRUEHD", "5.0(side)", "5.0"},
        {"PCM_DVD", "5.1", "5.1(side)"},
    };
    for (const Given& g : given)
        if (isCodec(codec, g.codec) && written == QLatin1String(g.written))
            return QLatin1String(g.given);
    return written;
}

QString audioCodecLayoutOfCount(const QString& codec, int channels, bool libopus)
{
    const CodecLayouts* layouts = layoutsOf(codec, libopus);
    if (!layouts)
        return defaultAudioLayout(channels);
    for (const char* kept : layouts->kept)
        if (audioLayoutChannels(QLatin1String(kept)) == channels)
            return QLatin1String(kept);
    return QString();
}

} // namespace kestrova
