#include "cmdline/audio_codec_options.h"

#include "batch/text_compare.h"
#include "cmdline/text_rules.h"
#include "platform/command_text.h"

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

void appendBitstreamFilter(AudioRecordContext& c)
{
    // MP4 keeps AAC without its ADTS headers; the filter only takes AAC, so
    // it goes to this record's own stream, and only when that stream is AAC.
    if (contains(c.item.EncodeContainer, QStringLiteral("MP4"))
        && contains(AudioRecordSourceLine(c), QStringLiteral("aac")))
        c.piece += AudioStreamOption(c, " -bsf:a ", " -bsf:a:") + QLatin1String("aac_adtstoasc");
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

const char* rowText(qint64 row, std::initializer_list<const char*> rows)
{
    return row >= 1 && row <= qint64(rows.size()) ? rows.begin()[row - 1] : nullptr;
}

} // namespace

void AppendAudioStreamTags(AudioRecordContext& c)
{
    if (isCopy(c)) {
        appendBitstreamFilter(c);
        appendTitle(c);
        appendLanguage(c);
    } else {
        appendLanguage(c);
        appendTitle(c);
    }
    appendDisposition(c);
}

void AppendAudioEncoderTuning(AudioRecordContext& c)
{
    if (isCopy(c)) {
        if (contains(c.item.AudioStreams, QStringLiteral("truehd")) || contains(c.item.AudioStreams, QStringLiteral("flac")))
            c.piece += QLatin1String(" -strict -2");
        return;
    }
    const AdvancedObject& a = requireObject(c.item.advanced(), "no advanced record");
    const QString encoder = encoderOf(c);

    // Profiles name the profiles of one encoder family: another encoder
    // refuses them and fails the whole run.
    if (isAacEncoder(encoder)) {
        if (const char* profile = rowText(a.EncodeOption_AudioAACProfile,
                                          {"aac_main", "aac_low", "aac_ssr", "aac_ltp", "aac_he", "aac_ld", "aac_eld"})) {
            c.piece += AudioStreamOption(c, " -profile:a ", " -profile:a:") + QLatin1String(profile);
            // Only the Fraunhofer encoder has the afterburner.
            if (a.EncodeOption_AudioAACProfile == 5 && a.EncodeOption_AudioAACImprovedEH
                && encoder == QLatin1String("libfdk_aac"))
                c.piece += QLatin1String(" -afterburner 1");
        }
    }
    if (encoder == QLatin1String("dca")) {
        if (const char* profile
            = rowText(a.EncodeOption_AudioDTSProfile, {"dts_es", "dts_96_24", "dts_hd_hra", "dts_hd_ma"}))
            c.piece += AudioStreamOption(c, " -profile:a ", " -profile:a:") + QLatin1String(profile);
    }

    if (a.EncodeOption_AudioAACStereoEncoding == 2)
        c.piece += QLatin1String(" -aac_ms 1");
    if (a.EncodeOption_AudioAACStereoEncoding == 3)
        c.piece += QLatin1String(" -aac_is 1");
    if (!a.EncodeOption_AudioAC3ChannelCoupling)
        c.piece += QLatin1String(" -channel_coupling 0");
    if (a.EncodeOption_AudioAC3cplStartBand >= 1)
        c.piece += QLatin1String(" -cpl_start_band ") + intText(a.EncodeOption_AudioAC3cplStartBand);
    if (a.EncodeOption_AudioFLACCompLvl != 5)
        c.piece += QLatin1String(" -compression_level ") + intText(a.EncodeOption_AudioFLACCompLvl);
    if (a.EncodeOption_AudioMP3ABR)
        c.piece += QLatin1String(" -abr 1");
    if (a.EncodeOption_AudioMP3BitReservoir)
        c.piece += QLatin1String(" -reservoir 0");
}

} // namespace kestrova
