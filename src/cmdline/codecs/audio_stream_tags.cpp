#include "cmdline/codecs/audio_codec_options.h"

#include "batch/text_compare.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/source_sound.h"
#include "cmdline/common/text_rules.h"
#include "platform/command_text.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "rules/audio_codec_limits.h"

namespace kestrova {

using namespace cmdtext;

namespace {

bool isCopy(const AudioRecordContext& c)
{
    return sameText(c.encoderName, QStringLiteral("copy"));
}

// The stream number of the record's metadata options: its number among the
// main output's audio streams, or 0 in a file of its own, where it is the
// only audio stream.
QString tagIndex(const AudioRecordContext& c)
{
    return c.record.EncodeAudioSaveSeperate ? QStringLiteral("0") : intText(c.mainIndex);
}

// "English [eng]" gives "eng"; a text without a bracketed code gives none.
QString languageCode(const QString& language)
{
    const qsizetype open = language.indexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : language.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return QString();
    return language.mid(open + 1, close - open - 1);
}

// A sound of a codec ffmpeg names AAC ("aac", "aac_latm").
bool isAacSound(const std::optional<SourceStream>& sound)
{
    return sound && sound->codec.contains(QLatin1String("aac"));
}

void appendBitstreamFilter(AudioRecordContext& c)
{
    // MP4 keeps AAC without its ADTS headers; the filter only takes AAC, so
    // it goes to this record's own stream, and only when that stream is AAC.
    if (contains(c.item.EncodeContainer, QStringLiteral("MP4")) && isAacSound(recordSourceSound(c.item, c.record)))
        c.piece += audioStreamOption(c, " -bsf:a ", " -bsf:a:") + QLatin1String("aac_adtstoasc");
}

void appendLanguage(AudioRecordContext& c)
{
    const QString& language = c.record.language;
    if (sameText(language, QStringLiteral("Default")))
        return;
    // A copied stream of several gets the option even without a language.
    if (language.isEmpty() && (c.single || !isCopy(c)))
        return;
    const QString code = languageCode(language);
    if (code.isEmpty() && !language.isEmpty())
        return;
    c.piece += QLatin1String(" -metadata:s:a:") + tagIndex(c) + QLatin1String(" language=") + argText(code);
}

void appendTitle(AudioRecordContext& c)
{
    if (c.record.MetadataName.isEmpty())
        return;
    c.piece += QLatin1String(" -metadata:s:a:") + tagIndex(c) + QLatin1String(" title=")
        + platform::quoteArg(c.record.MetadataName);
}

void appendDisposition(AudioRecordContext& c)
{
    const GeneralObject& general = requireObject(c.item.general(), "no general record");
    if (general.EncodeOption_ForceQTCompatible)
        return;
    if (c.single) {
        if (c.record.EncodeAudioSetAsDefault)
            c.piece += QLatin1String(" -disposition:a:0 default");
        return;
    }
    if (c.record.EncodeAudioSaveSeperate)
        return;
    c.piece += QLatin1String(" -disposition:a:") + intText(c.mainIndex)
        + (c.recordIndex == c.defaultStreamIndex ? QLatin1String(" default") : QLatin1String(" 0"));
}

// The first word of the encoder text ("aac -cutoff 15000" is aac).
QString encoderOf(const AudioRecordContext& c)
{
    return c.encoderName.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toLower();
}

bool isAacEncoder(const QString& encoder)
{
    return encoder == QLatin1String("aac") || encoder == QLatin1String("libfdk_aac")
        || encoder == QLatin1String("libfaac") || encoder == QLatin1String("libvo_aacenc");
}

bool isAc3Encoder(const QString& encoder)
{
    return encoder == QLatin1String("ac3") || encoder == QLatin1String("ac3_fixed") || encoder == QLatin1String("eac3");
}

// The rows of the AAC profile list (row 0 "Auto" writes nothing): the
// profile's name for ffmpeg, its name in the list, and which encoders
// write it. The built-in encoder writes HE, HE v2, LD and ELD streams
// that no decoder reads, and takes LTP only in its experimental mode; the
// Fraunhofer encoder has LC and the low-delay and high-efficiency profiles.
struct AacProfileRow {
    const char* profile;
    const char* caption;
    bool native;
    bool fraunhofer;
};
const AacProfileRow aacProfileRows[] = {
    {"aac_main", "AAC-MAIN", true, false}, {"aac_low", "AAC-LOW", true, true},  {"aac_ssr", "AAC-SSR", true, false},
    {"aac_ltp", "AAC-LTP", true, false},   {"aac_he", "AAC-HE", false, true},   {"aac_he_v2", "AAC-HE_V2", false, true},
    {"aac_ld", "AAC-LD", false, true},     {"aac_eld", "AAC-ELD", false, true},
};

void appendAacProfile(AudioRecordContext& c, const AdvancedObject& a, const QString& encoder)
{
    const qint64 row = a.EncodeOption_AudioAACProfile;
    if (row < 1 || row > qint64(std::size(aacProfileRows)))
        return;
    const AacProfileRow& profile = aacProfileRows[row - 1];
    const bool native = encoder == QLatin1String("aac");
    const bool fraunhofer = encoder == QLatin1String("libfdk_aac");
    if ((native && !profile.native) || (fraunhofer && !profile.fraunhofer))
        refuseAudioRow(c, QStringLiteral("AAC Profile"),
                       QStringLiteral("the %1 profile is not written by the %2 encoder%3.")
                           .arg(QLatin1String(profile.caption), encoder,
                                profile.fraunhofer ? QStringLiteral(" (only by libfdk_aac)") : QString()));
    c.piece += audioStreamOption(c, " -profile:a ", " -profile:a:") + QLatin1String(profile.profile);
    if (native && row == 4)
        c.needsStrict = true;
    // Only the Fraunhofer encoder has the afterburner.
    if (row == 5 && a.EncodeOption_AudioAACImprovedEH && fraunhofer)
        c.piece += QLatin1String(" -afterburner 1");
}

} // namespace

void refuseAudioRow(const AudioRecordContext& c, const QString& field, const QString& reason)
{
    throw CommandLineBuildError(QStringLiteral("%1 (advanced settings, Audio Options): %2 Audio stream %3 (%4) "
                                               "cannot be encoded so. Choose another row.")
                                    .arg(field, reason, intText(c.recordIndex + 1), c.record.codec));
}

// ffmpeg's Yamaha ADPCM encoder leaves its stream's bitrate unset, so that
// the WAV files it writes state ffmpeg's default of 128 kbit/s in place of
// the 4 bits its samples take: AVI, which states its sound's length by that
// rate, would hold 2 s of a 44.1 kHz mono recording as 2.8 s. The copy is
// given the bitrate of its samples (the muxers of the other containers
// read none).
void appendYamahaCopyBitrate(AudioRecordContext& c)
{
    const std::optional<SourceStream> sound = recordSourceSound(c.item, c.record);
    if (!sound || sound->codec != QLatin1String("adpcm_yamaha"))
        return;
    const auto [channels, rate] = soundShape(sound);
    if (channels <= 0 || rate <= 0)
        return;
    c.piece += audioStreamOption(c, " -b:a ", " -b:a:") + intText(qint64(rate) * channels * 4);
}

void appendAudioStreamTags(AudioRecordContext& c)
{
    if (isCopy(c)) {
        appendBitstreamFilter(c);
        appendYamahaCopyBitrate(c);
        appendTitle(c);
        appendLanguage(c);
    } else {
        appendLanguage(c);
        appendTitle(c);
    }
    appendDisposition(c);
}

void appendAudioEncoderTuning(AudioRecordContext& c)
{
    if (isCopy(c)) {
        if (contains(c.item.AudioStreams, QStringLiteral("truehd"))
            || contains(c.item.AudioStreams, QStringLiteral("flac")))
            c.piece += QLatin1String(" -strict -2");
        return;
    }
    const AdvancedObject& a = requireObject(c.item.advanced(), "no advanced record");
    const QString encoder = encoderOf(c);

    // Profiles and tuning options belong to one encoder each: another
    // encoder refuses a profile and fails the run, and leaves a private
    // option unused with a warning that names the output.
    if (isAacEncoder(encoder))
        appendAacProfile(c, a, encoder);
    if (encoder == QLatin1String("dca") && a.EncodeOption_AudioDTSProfile >= 1 && a.EncodeOption_AudioDTSProfile <= 4)
        refuseAudioRow(c, QStringLiteral("DTS Profile"),
                       QStringLiteral("the DTS encoder (dca) writes the core stream only, without a profile."));

    if (encoder == QLatin1String("aac")) {
        if (a.EncodeOption_AudioAACStereoEncoding == 2)
            c.piece += QLatin1String(" -aac_ms 1");
        if (a.EncodeOption_AudioAACStereoEncoding == 3)
            c.piece += QLatin1String(" -aac_is 1");
    }
    if (isAc3Encoder(encoder)) {
        if (!a.EncodeOption_AudioAC3ChannelCoupling)
            c.piece += QLatin1String(" -channel_coupling 0");
        if (a.EncodeOption_AudioAC3cplStartBand >= 1)
            c.piece += QLatin1String(" -cpl_start_band ") + intText(a.EncodeOption_AudioAC3cplStartBand);
    }
    if (encoder == QLatin1String("flac") && a.EncodeOption_AudioFLACCompLvl != 5)
        c.piece += QLatin1String(" -compression_level ") + intText(a.EncodeOption_AudioFLACCompLvl);
    if (encoder == QLatin1String("libmp3lame")) {
        if (a.EncodeOption_AudioMP3ABR)
            c.piece += QLatin1String(" -abr 1");
        if (a.EncodeOption_AudioMP3BitReservoir)
            c.piece += QLatin1String(" -reservoir 0");
    }
}

} // namespace kestrova
