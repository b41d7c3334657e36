/*
 * Works out which streams of an item can be copied unchanged and writes the wizard's answers into
 * its records. wizardPassthruOffer chains the steps: the substring rows give a first verdict and
 * the fallback codecs, the stream table may overrule that verdict either way, the orientation rule
 * can only take the video copy away, and holdToStartChecks tries what is left on a working copy.
 * applyPassthruAnswer and fallBackFromPassthru then draw their fallback codecs from the same
 * PassthruCheck, so it must have been made for the item's present container. The subtitle and
 * placement functions stand apart from this chain.
 */
#include "tools/wizard_rules.h"

#include "batch/picture_turn.h"
#include "batch/record_copies.h"
#include "batch/text_compare.h"
#include "batch/time_helpers.h"
#include "cmdline/codecs/choice_mends.h"
#include "cmdline/common/soft_subtitle_streams.h"
#include "media/new_item.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/audio_codec_limits.h"
#include "rules/soft_subtitles.h"
#include "rules/stream_table.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

bool holds(const QString& text, const char* part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

bool holdsAny(const QString& text, const std::vector<const char*>& parts)
{
    return std::any_of(parts.begin(), parts.end(), [&text](const char* p) { return holds(text, p); });
}

// The codecs ffmpeg copies into each container. Entries its muxers refuse to
// take unchanged are left out: FLAC and TrueHD in MP4, VP8/VP9 in MOV,
// big-endian PCM in AVI and MXF, little-endian PCM in VOB, AAC in MPEG PS,
// 64-bit big-endian PCM in MKV, AC3 in MXF; MS-MPEG4 (whose name holds
// "mpeg4") has no MP4 tag.
const std::vector<PassthruRow> kRows = {
    {"mp4",
     "H264",
     "AAC",
     {"h264", "h265", "hevc", "mpeg2video", "mpeg4", "mjpeg", "av1"},
     {"aac", "ac3", "eac3", "mp3", "mp2"},
     {"msmpeg4"}},
    {"mkv",
     "H264",
     "AAC",
     {"h264", "h265", "hevc", "mpeg1video", "mpeg2video", "mpeg4", "vp8", "vp9", "theora", "xvid", "prores", "rawvideo",
      "jpegls"},
     {"aac", "ac3", "eac3", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le", "pcm_s32be", "pcm_s64le",
      "dts", "mp3", "ogg", "opus", "flac", "vorbis"},
     {}},
    {"mov",
     "H264",
     "AAC",
     {"h264", "h265", "hevc", "mpeg1video", "mpeg2video", "mpeg4", "prores", "dvvideo", "dnxhd", "dnxhr", "mjpeg",
      "hap", "jpegls", "cfhd", "jpeg2000"},
     {"aac", "ac3", "eac3", "mp3", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le", "pcm_s32be", "dts"},
     {}},
    {"avi",
     "MSMPEG4",
     "AC3",
     {"msmpeg4", "h264", "h265", "hevc", "mpeg4", "xvid", "mjpeg", "rawvideo", "prores"},
     {"aac", "mp3", "ac3", "pcm_s16le", "pcm_s24le", "pcm_s32le"},
     {}},
    {"mpeg", "MPEG2VIDEO", "MP3", {"mpeg1video", "mpeg2video"}, {"mp3", "mp2", "ac3", "pcm_s16be", "pcm_dvd"}, {}},
    {"avchd",
     "h264",
     "ac3",
     {"h264", "mpeg2video"},
     {"ac3", "aac", "pcm_s16le", "pcm_s16be", "pcm_s24le", "pcm_s24be", "pcm_s32le", "pcm_s32be"},
     {}},
    {"vob", "mpeg2video", "ac3", {"mpeg1video", "mpeg2video"}, {"ac3", "dts", "pcm_s16be", "mp2"}, {}},
    {"mpeg ts",
     "mpeg2video",
     "aac",
     {"mpeg1video", "mpeg2video", "mpeg4", "h264", "h264rgb", "h265", "hevc"},
     {"ac3", "aac", "mp3", "mp2", "smpte 302m", "opus"},
     {}},
    {"mpeg ps",
     "mpeg2video",
     "aac",
     {"mpeg1video", "mpeg2video", "mpeg4", "h264", "h264rgb", "h265", "hevc"},
     {"ac3", "mp3", "mp2", "smpte 302m"},
     {}},
    {"web", "vp8", "ogg", {"vp8", "vp9"}, {"ogg", "opus"}, {}},
    {"mxf", "mpeg2video", "pcm_s16le", {"mpeg2video", "dnxhd", "jpeg2000"}, {"pcm_s16le", "pcm_s24le"}, {}},
    {"flv",
     "SORENSON",
     "AAC",
     {"h264", "flv1", "flashsv", "flashsv2"},
     {"aac", "mp3", "pcm_s16le", "pcm_s16be", "ADPCM_swf", "speex"},
     {}},
};

// When the copy is declined, a codec other than PassThru is left alone, so an encoder already
// chosen is not overwritten.
void setCodec(const std::shared_ptr<VideoObject>& video, bool passthru, const QString& fallback)
{
    if (passthru)
        video->codec = QStringLiteral("PassThru");
    else if (isPassThru(video->codec) && !fallback.isEmpty())
        video->codec = fallback;
}

} // namespace

const std::vector<PassthruRow>& passthruRows()
{
    return kRows;
}

PassthruCheck checkPassthru(const QString& container, const QString& videoCodec, const QString& audioCodec)
{
    PassthruCheck check;
    for (const PassthruRow& row : kRows) {
        if (!holds(container, row.container))
            continue;
        // A later row replaces the fallbacks, while the possible flags only add up. For "MPEG TS"
        // with h264 and aac, the "mpeg" row accepts neither and sets MPEG2VIDEO and MP3; the "mpeg
        // ts" row then accepts both and leaves mpeg2video and aac as the fallbacks.
        check.defaultVideo = QString::fromLatin1(row.defaultVideo);
        check.defaultAudio = QString::fromLatin1(row.defaultAudio);
        // For MP4, "msmpeg4v3" matches "mpeg4" but also the refused "msmpeg4", so this row does
        // not accept it. A refusal counts within its own row and does not undo what another row
        // accepted.
        if (holdsAny(videoCodec, row.video) && !holdsAny(videoCodec, row.videoRefused))
            check.videoPossible = true;
        if (holdsAny(audioCodec, row.audio))
            check.audioPossible = true;
    }
    return check;
}

void followStreamTable(const BatchItem& item, PassthruCheck& check)
{
    const StreamTable& table = streamTableInUse();
    // For a preset the table does not hold, the verdict of the rows stands untouched.
    if (!table.holdsPreset(item.EncodeContainer, item.EncodeFileExtension))
        return;
    // The table is also asked by the kind of source file: "Clip.MOV" gives ".mov", and an item
    // without a path or suffix gives an empty kind.
    const QString suffix = item.sourcePath ? QFileInfo(item.sourcePath->path()).suffix().toLower() : QString();
    const QString kind = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // Keeps the first word of the probe text in lower case, so "H264 (High)" is looked up as
    // "h264".
    const auto codecOf = [](const QString& text) { return text.section(QLatin1Char(' '), 0, 0).trimmed().toLower(); };
    // A video cell that is found can grant a copy the rows refused as well as withdraw one;
    // without a cell the rows' answer stays. The audio step below differs: there a missing cell
    // means no copy. Each step is skipped when the item has no such codec or stream text.
    if (const QString video = codecOf(item.VideoCodec); !video.isEmpty() && !item.VideoStreams.trimmed().isEmpty())
        if (const CopyCell* cell =
                table.copyCell(item.EncodeContainer, item.EncodeFileExtension, TableStream::Video, video, 0, 0, kind))
            check.videoPossible = cell->kept();
    if (const QString audio = codecOf(item.AudioCodec); !audio.isEmpty() && !item.AudioStreams.trimmed().isEmpty()) {
        const CopyCell* cell =
            table.copyCell(item.EncodeContainer, item.EncodeFileExtension, TableStream::Audio, audio,
                           audioLayoutChannels(item.AudioChannels), int(leadingNumber(item.AudioSampleRate)), kind);
        check.audioPossible = cell && cell->kept();
    }
}

void holdToStartChecks(const BatchItem& item, qint64 audioIndex, PassthruCheck& check)
{
    // Tries one answer without touching the real item, since applyPassthruAnswer writes into the
    // records it is given. The list names just the codec fields this trial asks to pass through,
    // the audio one with its record index.
    const auto taken = [&](bool video, bool audio) {
        BatchItem answered = workingCopyOf(item);
        applyPassthruAnswer(answered, audioIndex, video, audio, check);
        std::vector<ChoiceField> copied;
        if (video)
            copied.push_back({ChoiceRecord::Video, "codec"});
        if (audio)
            copied.push_back({ChoiceRecord::Audio, "codec", int(audioIndex)});
        return !refusalBroughtBy(item, answered, copied);
    };
    if (check.videoPossible)
        check.videoPossible = taken(true, false);
    if (check.audioPossible)
        check.audioPossible = taken(false, true);
    // The pair is tried only when each copy was taken alone, so bothRefused means that either
    // stream may be copied but not the two together. bothPossible() relies on this.
    check.bothRefused = check.videoPossible && check.audioPossible && !taken(true, true);
}

PassthruCheck wizardPassthruOffer(const BatchItem& item, qint64 audioIndex)
{
    // The order of the steps matters. The table step assigns videoPossible and could switch it on
    // again, so the orientation rule has to follow it. The Start check comes last because it tries
    // only the copies still on offer and derives bothRefused from them.
    PassthruCheck check = checkPassthru(item.EncodeContainer, item.VideoCodec, item.AudioCodec);
    followStreamTable(item, check);
    // A phone's clip copied into a format without a display matrix would
    // play on its side.
    if (!videoCopyKeepsOrientation(item))
        check.videoPossible = false;
    holdToStartChecks(item, audioIndex, check);
    return check;
}

bool videoCopyKeepsOrientation(const BatchItem& item)
{
    // Any text other than blanks counts as a rotation here, even "0".
    if (item.VideoRotateMetadata.trimmed().isEmpty())
        return true;
    if (const auto general = item.general(); general && general->EncodeOption_MetadataRotate)
        return true;
    for (const char* container : {"MP4", "MOV", "3GP", "3G2", "M4V"})
        if (sameText(item.EncodeContainer, QLatin1String(container)))
            return true;
    return false;
}

void applyPassthruAnswer(BatchItem& item, qint64 audioIndex, bool videoPassthru, bool audioPassthru,
                         const PassthruCheck& check)
{
    auto& audioRecords = item.EncodeAudioStreamsObjects;
    // Without audio records the index is ignored; once there are some, audioIndex must name one of
    // them.
    if (!audioRecords.empty()) {
        AudioObject& audio = requireObject(elementAt(audioRecords, audioIndex, "no such audio record"), "audio record");
        if (audioPassthru)
            audio.codec = QStringLiteral("PassThru");
        else if (!item.AudioStreams.isEmpty() && isPassThru(audio.codec) && !check.defaultAudio.isEmpty())
            audio.codec = check.defaultAudio;
    }
    if (const auto video = item.video())
        setCodec(video, videoPassthru, check.defaultVideo);
}

void fallBackFromPassthru(BatchItem& item, qint64 audioIndex, const PassthruCheck& check)
{
    auto& audioRecords = item.EncodeAudioStreamsObjects;
    if (!audioRecords.empty()) {
        AudioObject& audio = requireObject(elementAt(audioRecords, audioIndex, "no such audio record"), "audio record");
        // With a check made for MKV, PassThru audio becomes AAC, while a record already set to
        // another codec keeps it.
        if (isPassThru(audio.codec) && !check.defaultAudio.isEmpty())
            audio.codec = check.defaultAudio;
    }
    if (const auto video = item.video())
        setCodec(video, false, check.defaultVideo);
}

bool subtitleStreamFitsContainer(const QString& container, const QString& extension, const QString& streamText)
{
    const QString codec = probedSubtitleCodec(streamText);
    // A line that yields no codec never fits, and softSubtitleWriting is not asked about an empty
    // name.
    return !codec.isEmpty() && softSubtitleWriting(container, extension, codec).offered();
}

void addWizardSubtitle(BatchItem& item, qint64 selectedStream, bool soft, bool hard, const QString& charset,
                       bool& videoPassthru)
{
    // Leaves before anything is removed, so row 0 or an answer of neither kind keeps the item's
    // present subtitle records and videoPassthru as they are.
    if (selectedStream < 1 || (!soft && !hard))
        return;
    removeSoftAndHardSubtitles(item);
    auto record = std::make_shared<SubtitleObject>();
    // Both answers at once (no window gives them) end as the hard one.
    if (hard) {
        record->Type = QStringLiteral("Hard");
        record->CharsetEncoding = charset;
        record->HardburningUseEmbededStream = true;
        // The two kinds count differently: for row 1 the hard record stores stream 0, while the
        // soft record below stores the row number 1 itself.
        record->StreamHardBurnStreamID = selectedStream - 1;
        // Text burnt into the picture needs an encode. The caller gets the change through the
        // reference, so applyPassthruAnswer has to be given the value as it stands after this
        // call; an earlier one could pair a hard record with a copied video.
        videoPassthru = false;
    } else {
        record->Type = QStringLiteral("Soft");
        record->ExternalSubtitleCharEncoding = charset;
        record->SoftCopyEmbededSubtitleStream = true;
        record->StreamLangauge = QStringLiteral("English [eng]");
        record->StreamCopy = selectedStream;
    }
    item.EncodeSubtitleObjects.push_back(record);
}

QPoint wizardPlacement(int mainLeft, int mainTop, int mainHeight, int listWidth, int wizardWidth, int wizardHeight)
{
    // Halves are kept until the end: a top of 100, a height of 601 and a wizard 200 high give
    // 200.5, placed at 200. A left of -100.5 becomes -100, not -101.
    const double top = mainTop + mainHeight * 0.5 - wizardHeight;
    const double left = mainLeft + listWidth * 0.5 - wizardWidth * 0.5;
    return QPoint(int(std::trunc(left)), int(std::trunc(top)));
}

QStringList subtitleStreamRows(const QString& subtitlesStreams)
{
    QStringList rows;
    const QStringList pieces = subtitlesStreams.split(QStringLiteral("\r\n"));
    // The last piece is what follows the final line end, so it is skipped: three pieces give two
    // rows, and a text without a line end gives none. A blank line that is closed stays as an
    // empty row, so the rows after it keep their numbers.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        rows << pieces.at(i).trimmed();
    return rows;
}

} // namespace kestrova
