#pragma once

// What each audio codec of the audio window takes: its sample rates,
// channel counts and bitrates, as ffmpeg's encoder for it accepts them. The
// audio window offers a codec only the rows of its lists that the codec
// takes, and the builder refuses a stored value that it does not take.

#include <QString>
#include <QStringList>

namespace kestrova {

enum class AudioList { SampleRate, Bitrate, Channels };

// True when the audio codec `codec` (a row of the audio window's codec list:
// "AAC", "OPUS", "PCM_S16LE") takes the row `row` of a list ("44100Hz",
// "128kbit/s", a typed "200", "5.1"). "Original" and an empty text always
// fit, and so does any row for a codec the table does not know and a row
// that is not a value (stream copy, "Auto"). `libopus`: Opus goes to the
// libopus encoder rather than ffmpeg's own.
bool audioCodecTakesRow(const QString& codec, AudioList list, const QString& row, bool libopus = false);

// The rows of `rows` that the codec takes, in their order.
QStringList audioRowsForCodec(const QString& codec, AudioList list, const QStringList& rows, bool libopus = false);

// The sample rate the codec takes that is nearest to `rate` (Hz): `rate`
// itself when the codec takes it or the table does not know the codec.
int audioCodecNearestRate(const QString& codec, int rate, bool libopus = false);

// The channel count the codec codes for a source of `channels` channels:
// `channels` itself when the codec takes it or the table does not know the
// codec (or the count), else the most it takes below it (the fewest it
// takes when none is below).
int audioCodecNearestChannels(const QString& codec, int channels, bool libopus = false);

// The least bitrate (kbit/s) a lossy codec is given for `channels`
// channels where the source's own rate is taken: a quiet source measures a
// few kbit/s, and a re-encode at that rate ruins its sound. 0 for a codec
// of no bitrate or one the table does not know.
int audioCodecLeastKbps(const QString& codec, int channels);

// The channel count of a channel row or a probed layout ("Stereo", "5.0",
// "5.1(side)", "quad", "3 channels"); -1 for a text that is none.
int audioLayoutChannels(const QString& layout);

// Whether the codec takes `kbps` kbit/s for `channels` channels at `rate`
// Hz, as its encoder writes them: Vorbis's window depends on both (its
// rows fit the codec, not every channel count), AAC's and Opus's top on
// both, MP3's on the rate; any bitrate fits a codec whose window does not
// depend on them, and a channel count or rate that is not known.
bool audioCodecTakesBitrate(const QString& codec, int kbps, int channels, int rate, bool libopus = false);
// Whether the codec takes the bitrate row `bitrateRow` with the channels
// row `channelsRow` and the sample rate row `rateRow` picked; "Original"
// (or nothing) in either stands for the source's `sourceChannels` layout
// and the codec's rate nearest to `sourceRate`.
bool audioCodecTakesBitrateRow(const QString& codec, const QString& bitrateRow, const QString& channelsRow,
                               const QString& rateRow, const QString& sourceChannels, const QString& sourceRate,
                               bool libopus = false);
// The nearest bitrate of that window: `kbps` itself when it fits.
int audioCodecNearestBitrate(const QString& codec, int kbps, int channels, int rate, bool libopus = false);
// The kbit/s the codec's encoder codes at when it is given `kbps` for
// `channels` channels at `rate` Hz: the nearest of its window, or for
// Speex the mode of its band it takes (42.2 at 16 kHz for 160); `kbps`
// itself where the window does not depend on them.
double audioCodecWrittenKbps(const QString& codec, double kbps, int channels, int rate, bool libopus = false);
// "160 to 1200 kbit/s with 5 channels", "8 kbit/s only", Speex's modes;
// empty when the window does not depend on the channels and the rate.
QString audioCodecBitrateWindowText(const QString& codec, int channels, int rate, bool libopus = false);

// The most kbit/s the codec's encoder writes (AC-3 640, whatever it is
// given; E-AC-3 and DTS refuse more); 0 for no limit.
int audioCodecMostKbps(const QString& codec, bool libopus = false);

// ffmpeg's name of the layout it gives `channels` channels when a line
// writes their count alone (" -ac 6": "5.1"); "12 channels" past eight.
QString defaultAudioLayout(int channels);

// The layout the codec's stream holds, as ffmpeg reads it back, when its
// encoder is handed sound of the layout `reaching` (ffmpeg's name, any
// letter case: "5.1(side)"; "12 channels" for channels without one): the
// layout itself, or the one of the same count the encoder turns it into
// (AC-3 codes no back channels beside side ones: "5.1" is read back as
// "5.1(side)"). Where the encoder would refuse the layout, or write
// another count of channels than it is given (ALAC turns 7.1 into 6.1,
// libopus refuses 5.1(side)), it is the codec's own layout of that count,
// which the line must then name: *named is set true. Empty where the
// stream holds no layout ffmpeg names (AAC's seven channels, channels
// without a layout). `reaching` is returned as it is for a codec the
// table does not know.
QString audioCodecWrittenLayout(const QString& codec, const QString& reaching, bool libopus = false,
                                bool* named = nullptr);

// The codec's own layout of `channels` channels: what a line names for
// channels without a layout written in that count.
QString audioCodecLayoutOfCount(const QString& codec, int channels, bool libopus = false);

// The name the encoder takes `written` (a layout audioCodecWrittenLayout
// gives) under, where the line names it: TrueHD writes the 5.1 it is given
// as 5.1(side) and refuses to be given 5.1(side), and DVD audio takes only
// the 5.1(side) it writes as 5.1. `written` itself for the others.
QString audioCodecGivenLayout(const QString& codec, const QString& written);

// A short text of what the codec takes in the list ("32000, 44100 or 48000
// Hz", "at most 640 kbit/s", "1 to 6 channels"), for messages.
QString audioCodecLimitText(const QString& codec, AudioList list, bool libopus = false);

} // namespace kestrova
