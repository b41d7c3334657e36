// The sound cells of the stream table: what a sound encoded by each encoder
// the windows offer comes to in each container preset, over the channel
// layouts sources bring (eight channels and past them) and the sample
// rates the rows offer, and their measurement on one ffmpeg.

#include "rules/audio_codec_limits.h"
#include "rules/container_muxers.h"
#include "rules/offered_choices.h"
#include "rules/stream_table.h"
#include "rules/stream_table_measure.h"

#include "batch/text_compare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kestrova {

namespace {

// Case is folded in the container, extension, encoder and layout, so lookups match however the
// caller spells them. A cell's container MKV, extension .MKV, encoder libopus, layout 5.1 and rate
// 48000 give "mkv|.mkv|libopus|5.1|48000". Storing and finding must both build the key here, or
// cells go missing.
QString soundKey(const QString& container, const QString& extension, const QString& encoder, const QString& layout,
                 int rate)
{
    return QStringList{container.toLower(), extension.toLower(), encoder.toLower(), layout.toLower(),
                       QString::number(rate)}
        .join(QLatin1Char('|'));
}

// The encoders' codecs, as ffmpeg reads their streams back.
struct EncoderCodec {
    const char* encoder;
    const char* codec;
};

// An encoder not listed is taken to share its codec's name, as wmav2 does. One whose name differs
// needs a row, or its read back is judged against the wrong codec name.
constexpr EncoderCodec kEncoderCodecs[] = {
    {"libmp3lame", "mp3"},  {"libopus", "opus"},   {"libvorbis", "vorbis"},    {"dca", "dts"},
    {"real_144", "ra_144"}, {"libspeex", "speex"}, {"adpcm_swf", "adpcm_swf"},
};

// The layouts a sound is measured in, at the encoder's rate: the ones of
// one and two channels, the surround ones sources bring, and a field
// recorder's sixteen tracks without a layout.
constexpr const char* kSoundLayouts[] = {"mono", "stereo", "5.1", "6.1", "7.1", "16 channels"};
// The rates measured beside them, in two channels (one for a codec of one).
constexpr int kSoundRates[] = {8000, 11025, 22050, 44100};

} // namespace

QString SoundCell::reason() const
{
    return outcomeReason(outcome, detail, extension, QLatin1String("ffmpeg"), QLatin1String("sound"),
                         QLatin1String("sound"));
}

void StreamTable::add(SoundCell cell)
{
    // The index stores the place the cell is about to take, so this must come before the push, and
    // before the move empties the strings the key is made of. Of two cells with one key, soundCell
    // finds the later, while soundCellsOf lists both.
    m_soundIndex.insert(soundKey(cell.container, cell.extension, cell.encoder, cell.layout, cell.rate),
                        m_sounds.size());
    const QString preset = cell.container.toLower() + QLatin1Char('|') + cell.extension.toLower();
    m_soundPresets.insert(preset);
    // One cell that ffmpeg wrote is enough to mark the preset as written, even if its sound was
    // not kept. A preset with nothing but refusals stays in m_soundPresets alone.
    if (cell.outcome != CopyOutcome::Refused)
        m_writtenPresets.insert(preset);
    m_sounds.push_back(std::move(cell));
}

// Null means the combination has no cell at all, which differs from a cell whose outcome is
// Refused. The pointer leads into m_sounds, so a later add may leave it dangling.
const SoundCell* StreamTable::soundCell(const QString& container, const QString& extension, const QString& encoder,
                                        const QString& layout, int rate) const
{
    const auto found = m_soundIndex.constFind(soundKey(container, extension, encoder, layout, rate));
    return found == m_soundIndex.constEnd() ? nullptr : &m_sounds[*found];
}

// Scans all the sounds, since the index needs a layout and rate too. The cells come in the order
// they were added, under the same pointer lifetime as soundCell's.
std::vector<const SoundCell*> StreamTable::soundCellsOf(const QString& container, const QString& extension,
                                                        const QString& encoder) const
{
    std::vector<const SoundCell*> cells;
    for (const SoundCell& cell : m_sounds)
        if (sameText(cell.container, container) && sameText(cell.extension, extension)
            && sameText(cell.encoder, encoder))
            cells.push_back(&cell);
    return cells;
}

// An empty result means the row encodes nothing. The named rows are tried first and the rest fall
// through to their own lower-case name. For .aiff, PCM_S24LE loses its last two letters and
// becomes "pcm_s24be".
QString tableSoundEncoder(const QString& codecRow, const QString& container, const QString& extension, bool libopus)
{
    const QString row = codecRow.trimmed();
    if (row.isEmpty() || sameText(row, QStringLiteral("PassThru")))
        return {};
    if (sameText(row, QStringLiteral("MP3")))
        return QStringLiteral("libmp3lame");
    if (sameText(row, QStringLiteral("WMA2")))
        return QStringLiteral("wmav2");
    // The one row that `libopus` changes; tableSounds relies on the others giving the same encoder
    // for both values.
    if (sameText(row, QStringLiteral("OPUS")))
        return libopus ? QStringLiteral("libopus") : QStringLiteral("opus");
    if (sameText(row, QStringLiteral("OGG")) || sameText(row, QStringLiteral("VORBIS")))
        return QStringLiteral("libvorbis");
    if (sameText(row, QStringLiteral("DTS")))
        return QStringLiteral("dca");
    if (sameText(row, QStringLiteral("SMPTE 302M")))
        return QStringLiteral("s302m");
    if (sameText(row, QStringLiteral("SPEEX")))
        return QStringLiteral("libspeex");
    if (sameText(row, QStringLiteral("RA_144")))
        return QStringLiteral("real_144");
    // AIFF keeps its samples big-endian; a DVD's program stream takes
    // 16-bit PCM as DVD audio.
    if (sameText(extension, QStringLiteral(".aiff"))
        && (sameText(row, QStringLiteral("PCM_S24LE")) || sameText(row, QStringLiteral("PCM_S32LE"))))
        return row.left(row.size() - 2).toLower() + QLatin1String("be");
    // The container is matched by a part of its name, and only the 16-bit row changes; other PCM
    // rows keep their own encoder there.
    if (sameText(row, QStringLiteral("PCM_S16LE")) && container.contains(QLatin1String("VOB"), Qt::CaseInsensitive))
        return QStringLiteral("pcm_dvd");
    return row.toLower();
}

QString soundEncoderCodec(const QString& encoder)
{
    for (const EncoderCodec& e : kEncoderCodecs)
        if (sameText(encoder, QLatin1String(e.encoder)))
            return QLatin1String(e.codec);
    return encoder.toLower();
}

std::vector<TableSound> tableSounds(const TablePreset& preset)
{
    // The codec rows the preset's lists offer, beside any video codec.
    QStringList rows;
    // Keeps the first place of each row, so the order of the measured sounds follows the lists.
    const auto addRows = [&rows](const QStringList& offered) {
        for (const QString& row : offered)
            if (!rows.contains(row))
                rows << row;
    };
    if (preset.audioOnly) {
        addRows(offeredAudioCodecs(preset.container, {}, true));
    } else {
        addRows(offeredAudioCodecs(preset.container, {}, false));
        // Some rows may be offered only beside a certain video codec, so the lists of every video
        // codec are joined to the one asked for without any.
        for (const QString& video : offeredVideoCodecs(preset.container))
            addRows(offeredAudioCodecs(preset.container, video, false));
    }
    std::vector<TableSound> sounds;
    QStringList encoders;
    for (const QString& row : rows)
        for (const bool libopus : {false, true}) {
            const QString encoder = tableSoundEncoder(row, preset.container, preset.extension, libopus);
            // Drops the second `libopus` pass of every row but OPUS, and rows that share an
            // encoder: OGG and VORBIS both give libvorbis, measured once under whichever row came
            // first.
            if (encoder.isEmpty() || encoders.contains(encoder))
                continue;
            encoders << encoder;
            // The layouts at the codec's own rate nearest 48 kHz, and the
            // rates in its own count nearest two channels: those the codec
            // takes (its rows offer no other).
            const int rate = audioCodecNearestRate(row, 48000, libopus);
            for (const char* layout : kSoundLayouts) {
                const QString text = QLatin1String(layout);
                const int count = audioLayoutChannels(text);
                // A layout is measured only when the codec takes its exact count. If the nearest
                // to the 8 channels of 7.1 is 6, that layout is left out rather than measured
                // mixed down.
                if (audioCodecNearestChannels(row, count, libopus) == count)
                    sounds.push_back({encoder, row, libopus, text, rate});
            }
            const QString pair = defaultAudioLayout(audioCodecNearestChannels(row, 2, libopus));
            // The encoder's main rate is skipped because the layouts above already cover it. The
            // second test drops rates the codec would round: if 11025 comes back as 12000, it gets
            // no cell.
            for (const int other : kSoundRates)
                if (other != rate && audioCodecNearestRate(row, other, libopus) == other)
                    sounds.push_back({encoder, row, libopus, pair, other});
        }
    return sounds;
}

namespace {

// A tone on each channel of `layout` (its count of channels without a
// layout for "16 channels") at `rate` Hz.
QString soundOfLayout(const QString& layout, int rate, double seconds)
{
    // Each channel has its own pitch, 40 Hz above the one before. Stereo at 48000 Hz for one
    // second gives "aevalsrc=0.3*sin(2*PI*300*t)|0.3*sin(2*PI*340*t):c=stereo:s=48000:d=1".
    const int channels = audioLayoutChannels(layout);
    QStringList tones;
    for (int c = 0; c < channels; ++c)
        tones << QStringLiteral("0.3*sin(2*PI*%1*t)").arg(300 + 40 * c);
    // "16 channels" is a count and no layout name, so the c option is left out and the filter
    // counts the expressions instead.
    const QString named = layout.endsWith(QLatin1String(" channels")) ? QString() : QStringLiteral(":c=") + layout;
    return QStringLiteral("aevalsrc=%1%2:s=%3:d=%4").arg(tones.join(QLatin1Char('|')), named).arg(rate).arg(seconds);
}

// Makes a text fit for a file name: "5.1" becomes "5_1" and ".mkv" becomes "_mkv".
QString safeName(QString text)
{
    for (QChar& c : text)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return text;
}

} // namespace

// A sound the built-in table does not hold counts as refused, so it runs alone and cannot fail a
// run shared with others. The answer steers only the grouping; the outcome comes from the runs
// themselves.
CellExpected expectedSound(const TablePreset& preset, const TableSound& sound)
{
    const SoundCell* held =
        debianStreamTable().soundCell(preset.container, preset.extension, sound.encoder, sound.layout, sound.rate);
    if (!held || held->outcome == CopyOutcome::Refused)
        return CellExpected::Refused;
    return held->kept() ? CellExpected::Kept : CellExpected::Written;
}

StreamTableMeasure::CellWrite StreamTableMeasure::soundWrite(const TablePreset& preset, const TableSound& sound,
                                                             const TableSource* base, const QString& output) const
{
    CellWrite write;
    // The picture must be the first input: the maps below take video from input 0 and sound from
    // input 1.
    if (base)
        write.inputs << QStringLiteral("-i") << sourceFile(*base);
    write.inputs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << soundOfLayout(sound.layout, sound.rate, kTableSoundSeconds);
    write.inputCount = base ? 2 : 1;
    if (base) {
        write.maps = {{0, QStringLiteral("v:0")}, {1, QStringLiteral("a:0")}};
        write.options << QStringLiteral("-c:v") << QStringLiteral("copy")
                      << copyOptions(preset.container, true, base->codec);
    }
    // The encoder as the line writes it, in its strict mode.
    write.options << QStringLiteral("-c:a") << sound.encoder << QStringLiteral("-strict") << QStringLiteral("-2");
    // With no muxer named, ffmpeg picks one from the output's extension.
    if (const QString muxer = plainContainerMuxer(preset.container, preset.extension); !muxer.isEmpty())
        write.options << QStringLiteral("-f") << muxer;
    // The output comes last because ffmpeg applies options to the file that follows them.
    write.options << output;
    return write;
}

SoundCell StreamTableMeasure::measureSound(const TablePreset& preset, const TableSound& sound,
                                           const TableSource* base) const
{
    // The list version returns one cell for each sound, even for a refused one, so front() has a
    // cell to give.
    return measureSounds(preset, std::vector<TableSound>{sound}, base).front();
}

std::vector<SoundCell> StreamTableMeasure::measureSounds(const TablePreset& preset,
                                                         const std::vector<TableSound>& sounds,
                                                         const TableSource* base) const
{
    // These four lists run in step with `sounds`: place i means the same sound in each, and
    // `which` holds such places.
    std::vector<SoundCell> cells;
    QStringList outputs;
    std::vector<CellWrite> writes;
    std::vector<CellExpected> expected;
    for (const TableSound& sound : sounds) {
        cells.push_back(
            {preset.container, preset.extension, sound.encoder, sound.layout, sound.rate, CopyOutcome::Kept, {}});
        // The name carries everything that tells two sounds apart, because one run writes several
        // files into the same folder. An example is "sound-MKV_mkv-libopus-5_1-48000.mkv".
        const QString stem = QDir(m_folder).filePath(QStringLiteral("sound-%1%2-%3-%4-%5")
                                                         .arg(safeName(preset.container), safeName(preset.extension),
                                                              safeName(sound.encoder), safeName(sound.layout))
                                                         .arg(sound.rate));
        outputs << stem + preset.extension;
        writes.push_back(soundWrite(preset, sound, base, outputs.back()));
        expected.push_back(expectedSound(preset, sound));
    }
    // What runs of ffmpeg gave the cells of `which` (by their place).
    const auto measured = [&](const std::vector<std::size_t>& which, bool together) {
        const std::vector<platform::RunResult> written = writeCells(writes, which, together);
        // Two passes: files expected to be kept are read back together, then the others one at a
        // time, since an error in one file would make a shared read start over.
        for (const bool kept : {true, false}) {
            std::vector<CopyCell> reads;
            QStringList files;
            std::vector<std::size_t> places;
            for (std::size_t k = 0; k < which.size(); ++k) {
                const std::size_t i = which[k];
                // `written` is ordered as `which`, hence k here and i for the lists of all the
                // sounds. Both passes meet a failed write, but only the first records it and
                // removes what it left.
                if (!written[k].started || written[k].timedOut || written[k].exitCode != 0) {
                    if (kept) {
                        cells[i].outcome = CopyOutcome::Refused;
                        cells[i].detail = writeRefusal(written[k], outputs[int(i)]);
                        QFile::remove(outputs[int(i)]);
                    }
                    continue;
                }
                // A sound expected to be refused that was written after all lands in the second
                // pass, with those expected written but not kept.
                if ((expected[i] == CellExpected::Kept) != kept)
                    continue;
                const TableSound& sound = sounds[i];
                // The sound is handed over as a copy cell, so that copies and encoded sounds are
                // judged by the same read back. Only its outcome and detail return to the sound's
                // cell.
                reads.push_back({preset.container,
                                 preset.extension,
                                 TableStream::Audio,
                                 soundEncoderCodec(sound.encoder),
                                 audioLayoutChannels(sound.layout),
                                 sound.rate,
                                 {},
                                 CopyOutcome::Kept,
                                 {}});
                files << outputs[int(i)];
                places.push_back(i);
            }
            // The lists may be empty when a pass has no files. The results must come back in the
            // order given, as `places` leads each one back to its sound.
            reads = readBacks(std::move(reads), files, std::vector<double>(places.size(), kTableSoundSeconds), kept);
            for (std::size_t k = 0; k < places.size(); ++k) {
                cells[places[k]].outcome = reads[k].outcome;
                cells[places[k]].detail = reads[k].detail;
                // Each file goes as soon as it is judged, so outputs do not pile up in the folder
                // over a whole preset.
                QFile::remove(files[int(k)]);
            }
        }
    };
    inTableRuns(expected, measured);
    return cells;
}

std::vector<SoundCell> StreamTableMeasure::measureSounds(const TablePreset& preset, const TableSource* base) const
{
    // A measurement already stopped gives no cells. One stopped later still returns a cell for
    // every sound, so a full list does not prove that the measurement finished.
    if (stopped())
        return {};
    return measureSounds(preset, tableSounds(preset), base);
}

} // namespace kestrova
