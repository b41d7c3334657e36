#include "cmdline/codecs/audio_codec_options.h"

#include "cmdline/codecs/encoder_codecs.h"

#include "batch/batch_list.h"
#include "batch/text_compare.h"
#include "cmdline/codecs/encoder_codecs.h"
#include "cmdline/common/command_line_build.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/sound_offset.h"
#include "cmdline/common/stream_options.h"
#include "cmdline/common/text_rules.h"
#include "engine/markers.h"
#include "media/probe_parsers.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/audio_channels.h"
#include "rules/audio_codec_limits.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

using namespace cmdtext;

namespace {

// Extension of a separate audio file by codec or encoder name; empty when
// the table does not know it.
QString separateExtension(const QString& name)
{
    static const std::pair<const char*, const char*> table[] = {
        {"ac3", ".ac3"},
        {"eac3", ".ac3"},
        {"dts", ".wav"},
        {"dca", ".wav"},
        {"aac", ".m4a"},
        {"flac", ".flac"},
        {"alac", ".m4a"},
        {"pcm_s16le", ".wav"},
        {"pcm_s24le", ".wav"},
        {"pcm_s32le", ".wav"},
        {"libmp3lame", ".mp3"},
        {"mp3", ".mp3"},
        {"vorbis", ".ogg"},
        {"libvorbis", ".ogg"},
        {"ogg", ".ogg"},
        {"opus", ".opus"},
        {"libopus", ".opus"},
        // ffmpeg keeps SMPTE 302M only in a transport stream.
        {"SMPTE 302M", ".ts"},
        {"s302m", ".ts"},
    };
    for (const auto& [codec, ext] : table)
        if (sameText(name, QLatin1String(codec)))
            return QLatin1String(ext);
    return QString();
}

QString passthruExtension(const QString& sourceCodec)
{
    static const std::pair<const char*, const char*> table[] = {
        {"ac3", ".ac3"},       {"eac3", ".ac3"},   {"dts", ".wav"},       {"AAC", ".m4a"},
        {"mp3", ".mp3"},       {"vorbis", ".ogg"}, {"pcm_s16le", ".wav"}, {"pcm_s24le", ".wav"},
        {"pcm_s32le", ".wav"}, {"flac", ".flac"},  {"alac", ".alac"},
    };
    QString ext;
    for (const auto& [codec, e] : table)
        if (contains(sourceCodec, QLatin1String(codec)))
            ext = QLatin1String(e);
    // A copied ALAC stream goes into an MPEG-4 audio file.
    if (ext == QLatin1String(".alac"))
        ext = QStringLiteral(".m4a");
    return ext;
}

class AudioBuilder {
public:
    explicit AudioBuilder(CommandLineBuild& build) : m_build(build), m_item(build.item) {}

    QString build()
    {
        m_item.StatusAudioText.clear();
        m_build.AudioRecordsWritten.clear();
        auto& records = m_item.EncodeAudioStreamsObjects;
        if (records.empty()
            || (m_item.EncodeAudioSplitChannels && !sameText(m_item.EncodeContainer, QStringLiteral("wav"))))
            return QStringLiteral(" -an");

        qint64 defaultIndex = -1;
        for (size_t i = 0; i < records.size(); ++i) {
            if (requireObject(records[i], "null audio record").EncodeAudioSetAsDefault) {
                defaultIndex = qint64(i);
                break;
            }
        }
        if (defaultIndex < 0 && records.size() >= 2)
            defaultIndex = 0;

        qint64 mainIndex = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            AudioObject& record = requireObject(records[i], "null audio record");
            m_status += QLatin1String("Audio : ") + record.codec;
            QString piece;
            AudioRecordContext context{m_item,    record,       qint64(i), QString(), records.size() == 1,
                                       mainIndex, defaultIndex, piece,     m_status,  m_needsStrict};
            bool fromTable = true;
            QString options;
            const QString encoder = chooseEncoder(context, &fromTable, &options);
            context.encoderName = encoder + options;
            m_build.AudioRecordsWritten.push_back({encoder, codecOfEncoder(encoder)});
            const bool copy = sameText(context.encoderName, QStringLiteral("copy"));
            piece += codecOption(context, fromTable);
            if (!copy) {
                bitrateAndRate(context);
                channels(context);
            }
            appendAudioStreamTags(context);
            appendAudioEncoderTuning(context);
            // The record's options reach its own stream only.
            piece = boundToStreams(piece, recordStreamSpecifier(context));
            externalInput(record);
            if (i + 1 < records.size())
                m_status += QLatin1String("\r\n");
            if (!record.EncodeAudioSaveSeperate) {
                m_main += piece;
                ++mainIndex;
            } else {
                separateOutput(record, qint64(i), piece);
            }
        }

        if (m_main.isEmpty())
            m_main = QStringLiteral(" -an");
        m_item.StatusAudioText = m_status;
        QString result = m_main;
        if (m_needsStrict)
            result += QLatin1String(" -strict -2");
        switch (m_item.EncodeAudioSyncType) {
        case 1:
            result += QLatin1String(" -async 1");
            break;
        case 2:
            result += QLatin1String(" -async 0");
            break;
        case 3: {
            requireObject(records.front(), "null audio record");
            const double value = soundSyncSamples(m_item);
            if (value > 0)
                result += QLatin1String(" -async ") + numText(value);
            break;
        }
        default:
            break;
        }
        if (m_item.EncodeAudioNormalisation)
            result += QLatin1Char(' ') + QString::fromUtf16(engine::MarkerDetectedAudioNormalisation);
        return result;
    }

private:
    const AdvancedObject& advanced() const { return requireObject(m_item.advanced(), "no advanced record"); }

    // The encoder text of a record; *fromTable is false when it is the
    // stored codec name itself.
    // The encoder of the record, by its name; the options that go with it
    // in `options` (" -cutoff 15000", " -strict -2").
    QString chooseEncoder(const AudioRecordContext& context, bool* fromTable, QString* options)
    {
        const AudioObject& record = context.record;
        *fromTable = true;
        options->clear();
        const QString& codec = record.codec;
        if (isPassThru(codec))
            return QStringLiteral("copy");
        if (sameText(codec, QStringLiteral("aac"))) {
            const AdvancedObject& a = advanced();
            QString name = codec;
            switch (a.EncodeOption_AudioAACEncoder) {
            case 0:
            case 1:
                name = QStringLiteral("aac");
                if (a.EncodeOption_AudioAACCutoff)
                    *options = QStringLiteral(" -cutoff 15000");
                break;
            case 2:
                name = QStringLiteral("libfaac");
                break;
            case 3:
                name = QStringLiteral("libvo_aacenc");
                break;
            case 4:
                name = QStringLiteral("libfdk_aac");
                break;
            default:
                *fromTable = false;
                break;
            }
            // The coder is the built-in encoder's own option; this ffmpeg
            // has no FAAC-like coder any more, and takes ANMR only in its
            // experimental mode.
            if (name == QLatin1String("aac")) {
                switch (a.EncodeOption_AudioAACEncoderMethod) {
                case 1:
                    refuseAudioRow(context, QStringLiteral("FFmpeg AAC encoder method"),
                                   QStringLiteral("the FAAC-inspired method is not in this ffmpeg's AAC encoder."));
                case 2:
                    *options += QLatin1String(" -aac_coder anmr");
                    m_needsStrict = true;
                    break;
                case 3:
                    *options += QLatin1String(" -aac_coder fast");
                    break;
                default:
                    break;
                }
            }
            if (!contains(m_item.EncodeFileExtension, QStringLiteral(".mp4")))
                m_needsStrict = true;
            return name;
        }
        if (sameText(codec, QStringLiteral("mp3")))
            return QStringLiteral("libmp3lame");
        if (sameText(codec, QStringLiteral("wma2")))
            return QStringLiteral("wmav2");
        if (sameText(codec, QStringLiteral("TRUEHD"))) {
            m_needsStrict = true;
            *options = QStringLiteral(" -strict -2");
            return QStringLiteral("TRUEHD");
        }
        if (sameText(codec, QStringLiteral("FLAC"))) {
            m_needsStrict = true;
            *options = QStringLiteral(" -strict -2");
            return QStringLiteral("FLAC");
        }
        if (sameText(codec, QStringLiteral("OPUS"))) {
            *options = QStringLiteral(" -strict -2");
            if (advanced().EncodeOption_AudioOpusEncoder == 1)
                return QStringLiteral("libopus");
            m_needsStrict = true;
            return QStringLiteral("opus");
        }
        if (sameText(codec, QStringLiteral("DTS"))) {
            m_needsStrict = true;
            return QStringLiteral("dca");
        }
        if (sameText(codec, QStringLiteral("SMPTE 302M"))) {
            m_needsStrict = true;
            // The transport stream muxer joins short sound packets into
            // one PES packet, and the decoder reads one SMPTE 302M frame
            // from each: fewer than four channels give frames that short.
            if (sameText(m_item.EncodeContainer, QStringLiteral("MPEG TS")))
                *options = QStringLiteral(" -pes_payload_size 0");
            return QStringLiteral("s302m");
        }
        // "VORBIS" is the Vorbis encoder under another row name: the same
        // choice as "OGG", never the experimental built-in one unasked.
        if (sameText(codec, QStringLiteral("OGG")) || sameText(codec, QStringLiteral("VORBIS"))) {
            switch (advanced().EncodeOption_AudioVorbisEncoder) {
            case 0:
                if (ffmpegCapabilities().FFmpegHasLibvorbis)
                    return QStringLiteral("libvorbis");
                m_needsStrict = true;
                return QStringLiteral("vorbis");
            case 1:
                m_needsStrict = true;
                *options = QStringLiteral(" -strict -2");
                return QStringLiteral("vorbis");
            case 2:
                return QStringLiteral("libvorbis");
            default:
                *fromTable = false;
                return codec;
            }
        }
        if (sameText(codec, QStringLiteral("ALAC")))
            return QStringLiteral("alac");
        // AIFF keeps its samples big-endian: 24 and 32 bits go in as such.
        if (sameText(m_item.EncodeFileExtension, QStringLiteral(".aiff"))
            && (sameText(codec, QStringLiteral("PCM_S24LE")) || sameText(codec, QStringLiteral("PCM_S32LE"))))
            return codec.left(codec.size() - 2).toLower() + QLatin1String("be");
        // A DVD program stream takes 16-bit PCM only as DVD audio.
        if (sameText(codec, QStringLiteral("PCM_S16LE"))
            && sameText(writtenAudioCodec(record, m_item), QStringLiteral("PCM_DVD")))
            return QStringLiteral("pcm_dvd");
        *fromTable = false;
        return codec;
    }

    QString codecOption(const AudioRecordContext& c, bool fromTable) const
    {
        const QString name = c.encoderName.toLower();
        // A stored name that the table does not know stays one token.
        return audioStreamOption(c, " -c:a ", " -c:a:") + (fromTable || isNameToken(name) ? name : argText(name));
    }

    // The source's bitrate as one that MPEG-1 Layer II allows (the nearest;
    // ffmpeg refuses any other: "bitrate 69 is not allowed in mp2").
    static QString mp2Bitrate(double kbits)
    {
        static const int allowed[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        int best = allowed[0];
        for (int a : allowed) {
            if (std::abs(a - kbits) < std::abs(best - kbits))
                best = a;
        }
        return QString::number(best);
    }

    bool libopus() const { return advanced().EncodeOption_AudioOpusEncoder == 1; }

    // A row of the audio window that the record's codec does not take, as a
    // preset from elsewhere or another codec's choice left it: refused by
    // the field's name, since ffmpeg would refuse it or quietly write
    // something else.
    void checkRow(const AudioRecordContext& c, AudioList list, const QString& row) const
    {
        if (audioCodecTakesRow(c.record.codec, list, row, libopus()))
            return;
        const char* field = list == AudioList::SampleRate ? "Sample rate"
            : list == AudioList::Bitrate                  ? "Bitrate"
                                                          : "Channels";
        throw CommandLineBuildError(QStringLiteral("%1 \"%2\" (audio settings): %3 takes %4. Audio stream %5 cannot "
                                                   "be encoded so. Choose another row.")
                                        .arg(QLatin1String(field), row, c.record.codec,
                                             audioCodecLimitText(c.record.codec, list, libopus()),
                                             intText(c.recordIndex + 1)));
    }

    // The channels the record's sound is written with: its row's, or what
    // reaches the row (the audio filters', else the source's) as the codec
    // codes them.
    int writtenChannels(const AudioObject& r) const
    {
        const QString files = mergedFilesLayout(m_item);
        return writtenAudioChannels(r, m_item, libopus(), files.isEmpty() ? 0 : audioLayoutChannels(files));
    }

    // Some encoders take a bitrate only inside a window that the channels
    // and the sample rate written set: libvorbis opens only inside it (a row
    // the codec takes may lie outside it for the channels chosen or a
    // channel mapping's), AAC, MP3 and Opus write no more than its top
    // whatever they are given, Speex codes at the modes of its band and
    // RealAudio 1.0 at 8 kbit/s. Such a bitrate is held to the nearest the
    // encoder writes, which the row shows.
    QString heldToChannelWindow(const AudioRecordContext& c, const QString& bitrate) const
    {
        // Speex and RealAudio 1.0 go to ffmpeg by the codec's name.
        const QString encoder = c.encoderName.toLower();
        static const char* const held[] = {"libvorbis", "aac", "libmp3lame", "libopus", "opus", "speex", "ra_144"};
        if (std::none_of(std::begin(held), std::end(held),
                         [&encoder](const char* name) { return encoder.startsWith(QLatin1String(name)); }))
            return bitrate;
        const AudioObject& r = c.record;
        const int channels = writtenChannels(r);
        const int rate = writtenAudioRate(r, m_item, libopus());
        const double kbps = number(bitrate);
        if (kbps <= 0 || kbps > 1.0e6 || audioCodecTakesBitrate(r.codec, int(kbps), channels, rate, libopus()))
            return bitrate;
        return intText(audioCodecNearestBitrate(r.codec, int(kbps), channels, rate, libopus()));
    }

    // The source's rate of the record's stream. A merge writes one rate for
    // the sound of every merged file: the highest of theirs, each file's
    // part being the stream of its first audio record (of its first stream
    // in a merge of sound alone), so that a quiet file's low average does
    // not starve a loud one.
    QString sourceBitrate(const AudioObject& r) const
    {
        QString rate = GetSourceAudioStreamBitrate(m_item, r.streamID);
        if (m_build.request.mode != QLatin1String(ModeComplexFilterMerge))
            return rate;
        for (const BatchItemPtr& handle : BatchItems) {
            if (handle == m_build.handle)
                continue;
            const BatchItem& other = requireObject(handle, "null batch item");
            qint64 stream = 0;
            if (!other.EncodeAudioStreamsObjects.empty())
                stream = requireObject(other.EncodeAudioStreamsObjects.front(), "null audio record").streamID;
            else if (!other.VideoStreams.trimmed().isEmpty())
                continue; // its part is a silent stretch
            const QString part = GetSourceAudioStreamBitrate(other, stream);
            if (number(part) > number(rate))
                rate = part;
        }
        return rate;
    }

    void bitrateAndRate(AudioRecordContext& c)
    {
        const AudioObject& r = c.record;
        checkRow(c, AudioList::Bitrate, r.bitrate);
        checkRow(c, AudioList::SampleRate, r.sampelrate);
        if (!sameText(m_item.EncodeContainer, QStringLiteral("MXF"))) {
            QString bitrate = numText(number(r.bitrate));
            if (number(r.bitrate) == 0) {
                bitrate = sourceBitrate(r);
                // Never below what the codec needs for the channels written.
                const int least = audioCodecLeastKbps(r.codec, writtenChannels(r));
                if (number(bitrate) > 0 && number(bitrate) < least)
                    bitrate = intText(least);
                double value = number(bitrate);
                if (contains(m_item.AudioCodec, QStringLiteral("HE-AAC")) && value < 96)
                    bitrate = QStringLiteral("96");
                value = number(bitrate);
                if (sameText(r.codec, QStringLiteral("DTS")) && value <= 256)
                    bitrate = QStringLiteral("320");
                value = number(bitrate);
                if (sameText(r.codec, QStringLiteral("MP2")) && value > 0)
                    bitrate = mp2Bitrate(value);
                if (sameText(r.codec, QStringLiteral("AAC")) || sameText(r.codec, QStringLiteral("OGG"))) {
                    if (value > 500)
                        bitrate = QStringLiteral("320");
                    else if (value > 256
                             && (number(m_item.AudioChannels) == 1 || sameText(r.channels, QStringLiteral("mono"))
                                 || r.ChannelMapping > 0))
                        bitrate = QStringLiteral("128");
                }
                // A PCM source's rate is far above what a lossy encoder
                // writes: it writes its most (AC-3 640 kbit/s whatever it
                // is given), which the row shows.
                if (const int most = audioCodecMostKbps(r.codec, libopus()); most > 0 && number(bitrate) > most)
                    bitrate = intText(most);
            }
            const bool noBitrate = sameText(r.codec, QStringLiteral("FLAC"))
                || sameText(r.codec, QStringLiteral("ALAC")) || contains(r.codec, QStringLiteral("PCM"));
            if (!noBitrate) {
                if (bitrate != QLatin1String("0")) {
                    if (bitrate.isEmpty())
                        bitrate = QStringLiteral("128");
                    bitrate = heldToChannelWindow(c, bitrate);
                    c.piece += audioStreamOption(c, " -ab ", " -b:a:") + bitrate + QLatin1Char('k');
                }
                m_status += QLatin1String("  ") + bitrate + QLatin1String("kbs");
            }
        }

        const double rate = number(r.sampelrate);
        if (rate != 0) {
            c.piece += audioStreamOption(c, " -ar ", " -ar:a:") + numText(rate);
            m_status += QLatin1String("  ") + numText(rate) + (c.single ? QLatin1String("Hz") : QLatin1String(" HZ"));
        } else if (!sameText(r.sampelrate, QStringLiteral("Original"))) {
            if (number(m_item.AudioSampleRate) < 11025) {
                c.piece += audioStreamOption(c, " -ar ", " -ar:a:") + QLatin1String("11025");
                m_status += QLatin1String("  11025Hz");
            } else {
                m_status += QLatin1String("  ") + m_item.AudioSampleRate;
            }
        } else if (const int source = int(number(m_item.AudioSampleRate)); source > 0) {
            // The source's rate where the codec takes it, else the nearest
            // one it takes (some encoders take no other and say so only at
            // their start).
            const int nearest = audioCodecNearestRate(writtenAudioCodec(r, m_item), source, libopus());
            if (nearest != source)
                c.piece += audioStreamOption(c, " -ar ", " -ar:a:") + intText(nearest);
        }
    }

    // The program stream muxers buffer 4 KiB of each sound stream and
    // write it in packs of 2 KiB: LPCM of more than two channels comes from
    // the encoder in packets that overrun them, and is read back with
    // repeated times. The line hands the encoder 96 samples at a time.
    void sizeProgramStreamPackets(const AudioObject& r)
    {
        if (!sameText(r.codec, QStringLiteral("PCM_S16BE")) || writtenChannels(r) <= 2)
            return;
        static const char* const programStreams[] = {".mpg", ".mpeg", ".m2v", ".ps", ".m2p", ".vob"};
        for (const char* extension : programStreams)
            if (sameText(m_item.EncodeFileExtension, QLatin1String(extension)))
                m_build.SoundPacketFilter = QStringLiteral("asetnsamples=n=96:p=0");
    }

    // ffmpeg's SMPTE 302M encoder codes each frame it is given whole, in at
    // most 65,535 bytes (13,107 samples of two 16-bit channels), and sets no
    // frame size of its own: the decoders of A-law and µ-law hand it 4,096
    // samples a packet, 24,576 once an 8 kHz sound is made 48 kHz ("number
    // of samples in frame too big"). The line hands it 40 ms at a time, as
    // broadcast carries it.
    void sizeSmpte302mFrames(const AudioObject& r)
    {
        if (sameText(r.codec, QStringLiteral("SMPTE 302M")))
            m_build.SoundPacketFilter = QStringLiteral("asetnsamples=n=1920:p=0");
    }

    void channels(AudioRecordContext& c)
    {
        const AudioObject& r = c.record;
        checkRow(c, AudioList::Channels, r.channels);
        if (!r.EncodeAudioSaveSeperate) {
            sizeProgramStreamPackets(r);
            sizeSmpte302mFrames(r);
        }
        // The channels that reach the row: outside files' merged, the
        // audio filters', else the source's.
        const QString files = mergedFilesLayout(m_item);
        const QString reaching = files.isEmpty() ? channelsBeforeTheRow(m_item) : files;
        const int count = audioLayoutChannels(reaching);
        const int written = writtenChannels(r);
        bool named = false;
        const QString layout = writtenAudioLayout(r, m_item, libopus(), &named, files);
        const QString given = namedAudioLayout(r, m_item, libopus(), files);
        const bool inOrder = files.isEmpty() && takeFirstChannels(written, count, r);
        if (!r.channels.trimmed().isEmpty() && !sameText(r.channels.trimmed(), QStringLiteral("Original"))) {
            static const std::pair<const char*, const char*> layouts[] = {
                {"mono", "1"},
                {"Stereo", "2"},
                {"Dolby Surround", "2 -matrix_encoding dolby"},
                {"Dolby Pro Logic II", "2 -matrix_encoding dplii"},
                {"4.0", "4"},
                {"5.0", "5"},
                {"5.1", "6"},
                {"7", "7"},
                {"7.1", "8"},
            };
            QString value;
            for (const auto& [name, v] : layouts)
                if (sameText(r.channels, QLatin1String(name)))
                    value = QLatin1String(v);
            // A layout the table does not know writes no option rather than
            // one without a value; channels taken in order have their count
            // and layout from the map.
            if (!value.isEmpty() && !(inOrder && !value.contains(QLatin1Char(' '))))
                c.piece += audioStreamOption(c, " -ac ", " -ac:a:") + value;
            if (!given.isEmpty() && (named || !value.isEmpty()))
                c.piece += audioStreamOption(c, " -ch_layout ", " -ch_layout:a:") + argText(given);
            m_status += QLatin1String("  ") + r.channels;
            return;
        }
        // The source's channels where the codec codes them, else the most
        // it codes below them, written (ffmpeg would refuse the source's
        // layout, or downmix it unasked to one the line does not name).
        if (written > 0 && written != count && !inOrder)
            c.piece += audioStreamOption(c, " -ac ", " -ac:a:") + intText(written);
        // A layout the encoder would refuse, or write in another count of
        // channels, is written as the codec's own layout of the count; a
        // surround sound is named, whether or not the source's file states
        // its layout.
        if (!given.isEmpty())
            c.piece += audioStreamOption(c, " -ch_layout ", " -ch_layout:a:") + argText(given);
        // The layout the file holds where it is not the one that reaches the
        // row (DVD audio holds a 5.1(side) source as 5.1).
        if (!layout.isEmpty() && (written != count || named || !sameText(layout, reaching.trimmed())))
            m_status += QLatin1String("  ") + layout;
        else if (written > 0 && written != count)
            m_status += QLatin1String("  ") + intText(written) + QLatin1String(" channels");
        else
            m_status += QLatin1String("  ") + reaching;
    }

    // ffmpeg cannot mix channels that have no layout (a twelve channel
    // recording) into fewer: the line takes the first `written` of them in
    // their order, in the codec's own layout of that count, before the
    // other audio filters (a channel mapping of the user's picks them
    // itself). True when the line takes them so.
    bool takeFirstChannels(int written, int reaching, const AudioObject& r)
    {
        if (written <= 0 || written >= reaching || !sourceChannelsWithoutLayout(m_item)
            || audioFilterChannels(m_item) > 0)
            return false;
        if (m_build.SourceChannelsFilter.isEmpty())
            m_build.SourceChannelsFilter =
                firstChannelsFilter(written, audioCodecLayoutOfCount(writtenAudioCodec(r, m_item), written, libopus()));
        return true;
    }

    void externalInput(const AudioObject& record)
    {
        if (!record.ExternalFile)
            return;
        // The offset is milliseconds; a text that is not a number writes no
        // offset rather than a made-up one.
        double offset = 0;
        if (record.AudioItOffset != QLatin1String("0") && plainNumber(record.AudioItOffset, &offset))
            m_build.ExtraInputsPiece += QLatin1String(" -itsoffset ") + numText(offset / 1000.0);
        m_build.ExtraInputsPiece += inputArg(record.ExternalFile);
        m_status += QLatin1String(" (External source file)");
    }

    void separateOutput(const AudioObject& record, qint64 position, const QString& piece)
    {
        QString ext;
        if (isPassThru(record.codec))
            ext = passthruExtension(m_item.AudioCodec);
        else
            ext = separateExtension(record.codec);
        // A file without an extension would make ffmpeg fail the whole run,
        // main output included: any other audio goes into Matroska audio.
        if (ext.isEmpty())
            ext = QStringLiteral(".mka");
        const FileItem& output = requireObject(m_item.outputFile, "no output file");
        const File file = requireObject(output.parent(), "no output folder")
                              .child(output.nameWithoutExtension() + intText(position) + ext);
        m_build.SeparateAudioOutputsPiece += record.EncodeAudioSaveSeperateMapping + piece;
        if (m_needsStrict)
            m_build.SeparateAudioOutputsPiece += QLatin1String(" -strict -2");
        m_build.SeparateAudioOutputsPiece += QLatin1String(" -vn -y ") + pathArg(file);
    }

    CommandLineBuild& m_build;
    BatchItem& m_item;
    QString m_main;
    QString m_status;
    bool m_needsStrict = false;
};

} // namespace

QString GetSourceAudioStreamBitrate(const BatchItem& item, qint64 streamIndex)
{
    const QStringList lines = item.AudioStreams.split(QLatin1String("\r\n"));
    // Only lines ended by a line end count.
    for (qint64 n = 0; n + 1 < lines.size(); ++n) {
        const QString& line = lines[n];
        if (n == streamIndex && contains(line, QStringLiteral("audio:")))
            return numText(number(GetStreamBitrate(GetStreamText(line))));
    }
    return QString();
}

QString audioStreamOption(const AudioRecordContext& c, const char* plain, const char* indexedPrefix)
{
    if (c.single || c.record.EncodeAudioSaveSeperate)
        return QLatin1String(plain);
    return QLatin1String(indexedPrefix) + intText(c.mainIndex) + QLatin1Char(' ');
}

QString recordStreamSpecifier(const AudioRecordContext& c)
{
    if (c.single || c.record.EncodeAudioSaveSeperate)
        return QStringLiteral("a");
    return QLatin1String("a:") + intText(c.mainIndex);
}

QString BuildAudioCodecOptions(CommandLineBuild& build)
{
    return AudioBuilder(build).build();
}

} // namespace kestrova
