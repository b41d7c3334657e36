#include "media/new_item.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/picture_turn.h"
#include "batch/remembered_settings.h"
#include "batch/text_compare.h"
#include "media/frame_rate_scan.h"
#include "media/import_host.h"
#include "media/wizard_answers.h"
#include "platform/user_folders.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/working_folders.h"
#include "presets/builtin_presets.h"
#include "presets/preset_loader.h"
#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/soft_subtitles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

NewItemChoice NewItemChoice::current()
{
    return {outputChoices().CurrentEncodeContainer, outputChoices().CurrentEncodePreset,
            outputChoices().CurrentEncodePresetName, PresetSource(outputChoices().CurrentEncodeLoadMethode)};
}

void NewItemChoice::makeCurrent() const
{
    outputChoices().CurrentEncodeContainer = container;
    outputChoices().CurrentEncodePreset = preset;
    outputChoices().CurrentEncodePresetName = presetName;
    outputChoices().CurrentEncodeLoadMethode = qint64(presetSource);
    saveSettingsSoon();
}

QString audioSummary(const BatchItem& item)
{
    QString text = item.AudioCodec + QLatin1Char(' ') + withoutBlanks(item.AudioSampleRate) + QLatin1Char(' ')
        + item.AudioChannels + QLatin1Char(' ') + withoutBlanks(item.AudioBitrate);
    // A source without audio has nothing to add (no negative count).
    if (item.AudioChannelCount > 1)
        text += QStringLiteral(" (Additional ") + QString::number(item.AudioChannelCount - 1)
            + QStringLiteral(" Audio Streams)");
    return text;
}

QString videoSummary(const BatchItem& item)
{
    // The picture as the source shows it: a phone's upright clip, stored
    // lying on its side with a rotation, reads 1080X1920.
    const int turn = sourceQuarterTurn(item);
    return item.VideoCodec + QLatin1Char(' ') + item.VideoPixelFormat + QLatin1Char(' ')
        + displayedVideoResolution(item) + QLatin1Char(' ') + turnedSarDar(item.VideoSARDAR, turn) + QLatin1Char(' ')
        + withoutBlanks(item.VideoBitrate) + QLatin1Char(' ') + withoutBlanks(item.VideoFPS);
}

void giveNewItemChoice(BatchItem& item, const NewItemChoice& choice)
{
    item.EncodeContainer = choice.container;
    item.EncodePreset = choice.preset;
    item.EncodePresetName = choice.presetName;
    item.EncodePresetLoadMethode = qint64(choice.presetSource);
    item.EncodePresetSubCheckedNumber1 = -1;
    item.EncodePresetSubCheckedNumber2 = 20;
    item.EncodePresetSubCheckedNumber3 = -1;
    item.EncodePresetMenuCheckedNumber = -1;
    item.EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item.EncodeAdvancedObject.push_back(newAdvancedObject());
}

void fillNewItem(BatchItem& item, const ProbeFacts& f, const File& source, const CompactPicture& thumbnail,
                 const ColourFacts& colours, const NewItemChoice& choice)
{
    item.sourcePath = source;
    item.destinationPath = workingFolders().OutputPath;
    item.status = StatusIdle;
    item.screenshot = thumbnail;

    item.VideoRotateMetadata = f.rotate;
    item.VideoStreams = f.videoLine;
    // A stream that states no average rate has the one its frames' times
    // give: ffmpeg's guess of its base rate ("120 tbr" for a clip of 24
    // then 30 fps) is no rate its frames have.
    QString frameRate = f.frameRate;
    if (f.averageFrameRate > 0 && !statesAverageFrameRate(f.videoLine))
        frameRate = QString::number(std::round(f.averageFrameRate * 1000) / 1000) + QStringLiteral(" fps");
    item.VideoFPS = frameRate.toUpper();
    item.sourceHighestFrameRate =
        f.highestFrameRate > frameRate.section(QLatin1Char(' '), 0, 0).toDouble() * 1.001 ? f.highestFrameRate : 0;
    item.VideoBitrate = f.videoBitrate.toUpper();
    item.VideoCodec = f.videoCodec.toUpper();
    item.VideoSARDAR = f.sarDar.toUpper();
    item.VideoResolution = f.resolution.toUpper();
    item.VideoPixelFormat = f.pixelFormat.toUpper();
    item.sourceAlphaPlane = f.alphaPlane;
    item.sourceTimecodeTracks = f.timecodeTracks;
    item.sourceTimesStepBack = f.timesStepBack;
    item.sourceEditListCuts = f.editListCuts;
    item.sourceSoundRates = f.soundRates;
    item.sourceSoundPlays = f.soundPlays;
    if (const double rate = frameRate.section(QLatin1Char(' '), 0, 0).toDouble(); f.listedLastPicture && rate > 0)
        item.sourcePictureEnd = *f.listedLastPicture + 1.0 / rate;
    item.sourceFirstPicture = f.firstPictureSeconds;
    item.sourceLastPicture = f.lastPictureSeconds;
    // Times that do not follow the rate are kept, to count a trim's
    // pictures by.
    const double nominal = frameRate.section(QLatin1Char(' '), 0, 0).toDouble();
    // The source's facts, its picture at the item's rate.
    SourceFacts facts = f.source;
    for (SourceStream& stream : facts.streams) {
        if (stream.isPicture()) {
            stream.rate = std::max(0.0, nominal);
            break;
        }
    }
    item.source = std::make_shared<const SourceFacts>(std::move(facts));
    if (f.pictureTimes.size() > 1 && nominal > 0) {
        const double atRate = (f.pictureTimes.back() - f.pictureTimes.front()) * nominal + 1;
        if (std::abs(double(f.pictureTimes.size()) - atRate) > std::max(1.0, 0.005 * atRate))
            item.sourcePictureTimes = std::make_shared<const std::vector<double>>(f.pictureTimes);
    }

    item.Filesize = f.fileSize;
    item.PlayTime = f.duration;
    item.OriginalCreationDate = f.creationTime;
    item.TotalBitRate = f.totalBitrate.trimmed();

    item.AudioStreams = f.audioStreamList;
    item.AudioChannelCount = qint64(f.audioStreamList.split(QStringLiteral("\r\n")).size()) - 1;
    item.AudioCodec = f.audioCodec.toUpper();
    item.AudioSampleRate = f.sampleRate.toUpper();
    item.AudioChannels = f.audioChannels.toUpper();
    item.AudioBitrate = f.audioBitrate.toUpper();

    item.SubtitlesStreams = f.subtitleStreamList;
    item.SubtitlesStreamsLanguages = f.subtitleLanguages;
    item.ChaptersStreams = f.chapterList;

    giveNewItemChoice(item, choice);

    item.DataStreams = f.dataStreamList;
    item.OtherStreams = f.otherStreamList;
    item.EncodeTrimmingStart = QStringLiteral("00:00:00");

    item.VideoColorRange = colours.range;
    item.VideoColorPrimaries = colours.primaries;
    item.VideoTransferCharacteristics = colours.transfer;
    item.VideoMatrixCoefficients = colours.matrix;

    item.AudioDisplayInfo = audioSummary(item);
    item.VideoDisplayInfo = videoSummary(item);
}

QString rotationNoticeText(const QString& fileName, const QString& rotate)
{
    return fileName + QStringLiteral(" has Metadata to rotate the movie at") + rotate + QStringLiteral("°\r\n\r\n")
        + QStringLiteral("The converted video is turned the same way, so that it shows the picture as the source "
                         "does. A copied video stream keeps the rotation as metadata instead (MP4 and MOV hold it). "
                         "To keep the picture as it is stored, check \"Disable Metadata Rotating\" in the video "
                         "settings.");
}

QString chapterMetadataFilePath(const BatchItem& item)
{
    if (!item.sourcePath)
        return {};
    return platform::userDataFolder() + QLatin1Char('/') + item.sourcePath->nameWithoutExtension() + QLatin1Char('_')
        + QString::number(item.serial.value()) + QStringLiteral("_chaptermetadata.txt");
}

void DeleteChapterMetadataFile(const BatchItem& item)
{
    const QString path = chapterMetadataFilePath(item);
    const QFileInfo info(path);
    if (!path.isEmpty() && (info.isFile() || info.isSymLink()))
        QFile::remove(path);
}

void addStreamRecordsAndSettings(const BatchItemPtr& item, const ProbeFacts& f, bool fromWatchFolder,
                                 qint64 presetSource, const BatchItem* remembered)
{
    BatchItem& it = requireObject(item, "new item");
    if (!f.videoLine.isEmpty()) {
        it.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
        it.EncodeVideoStreamsObjects.back()->streamID = f.videoStreamNumber;
    }
    if (!f.audioStreamList.isEmpty())
        it.EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    DeleteChapterMetadataFile(it);

    // The new item's settings go into it; the selection stays the user's.
    LoadingSettings = false;
    // A preset that is refused, missing or unreadable leaves the item on
    // settings the program holds itself (never without codecs or an
    // extension); the fallback names the preset once.
    QString refusal;
    const QString presetName = it.EncodePresetName;
    if (!LoadPreset(it, presetName, presetSource, false, &refusal))
        applyPresetFallback(it, presetName, presetSource, refusal);
    // A preset gives an item without a video record one; a source without
    // video (a sound file) has nothing to fill it, and its row would show a
    // video stream that its output never has.
    if (f.videoLine.isEmpty())
        it.EncodeVideoStreamsObjects.clear();
    if (remembered)
        ApplyRememberedSettings(it, *remembered);
    it.EncodeTrimming = false;

    if (!fromWatchFolder && !importHost().watchFoldersEnabled() && prefs().PrefShowPassthruWizard)
        importHost().runAddFileWizard(item);

    // ffmpeg turns the pictures of a source with rotation metadata as it
    // decodes them, so every output shows them upright; "Disable Metadata
    // Rotating" (-noautorotate) stays the user's own choice. A watched
    // folder's file is turned the same way; nobody is there to read the
    // notice, and a message per file would hold the folder up.
    if (!f.rotate.isEmpty() && prefs().PrefEditMessageMetadataRotate && !fromWatchFolder)
        importHost().showMessage(rotationNoticeText(it.sourcePath ? it.sourcePath->name() : QString(), f.rotate));
}

File findAssociatedSubtitleFile(const File& source)
{
    if (!source)
        return nullptr;
    const File folder = source->parent();
    if (!folder)
        return nullptr;
    for (const char* ending : {".srt", ".ass"}) {
        File candidate = folder->child(source->nameWithoutExtension() + QLatin1String(ending));
        if (candidate && QFileInfo(candidate->path()).isFile())
            return candidate;
    }
    return nullptr;
}

QString subtitlesWizardDescription()
{
    return QStringLiteral("Associated subtitle file found.\r\n"
                          "Do you want to use this as Hardburning subtitles or Soft Subtitles?");
}

namespace {

// A watched folder's file has nobody to answer the question, and the
// folder's other files would wait behind it: the subtitle file goes in as a
// soft subtitle stream where the preset's container carries it, which
// changes nothing of the picture; otherwise it is left out, the question's
// own answer, since a burn-in nobody chose cannot be taken back. The
// answers of the question stay as the user last gave them.
void takeWatchedSubtitleUnasked(BatchItem& item, const File& candidate)
{
    const QString codec = subtitleFileCodec(candidate->extension());
    const SoftSubtitleWriting writing = softSubtitleWriting(item.EncodeContainer, item.EncodeFileExtension,
                                                            codec.isEmpty() ? candidate->extension() : codec);
    const QString source = item.sourcePath ? item.sourcePath->path() : QString();
    if (writing.offered()) {
        removeSoftAndHardSubtitles(item);
        appendSubtitleFileRecord(item, candidate, false, prefSubsCharsetEncodingText());
        importHost().noteWatchedFile(source,
                                     QStringLiteral("The subtitle file ") + candidate->name()
                                         + QStringLiteral(" beside it is added as soft subtitles (nobody is "
                                                          "asked for a watched folder's file)"));
        return;
    }
    importHost().noteWatchedFile(source,
                                 QStringLiteral("The subtitle file ") + candidate->name()
                                     + QStringLiteral(" beside it is not added: the ") + item.EncodeContainer
                                     + QStringLiteral(" container of the folder's preset does not carry it "
                                                      "as soft subtitles, and nobody chose to burn it in"));
}

} // namespace

void handleAssociatedSubtitle(const BatchItemPtr& item)
{
    const BatchItem& it = requireObject(item, "new item");
    if (prefs().PrefSubsAutoAdding < SubsAutoAddingAsk)
        return;
    handleAssociatedSubtitle(item, findAssociatedSubtitleFile(it.sourcePath));
}

void handleAssociatedSubtitle(const BatchItemPtr& item, const File& candidate)
{
    BatchItem& it = requireObject(item, "new item");
    if (prefs().PrefSubsAutoAdding < SubsAutoAddingAsk)
        return;
    if (!candidate)
        return;
    if (prefs().PrefSubsAutoAdding == SubsAutoAddingAsk && it.fromWatchFolder) {
        takeWatchedSubtitleUnasked(it, candidate);
        return;
    }
    if (prefs().PrefSubsAutoAdding == SubsAutoAddingAsk) {
        wizardAnswers().WizardSubtitlesSoft = false;
        wizardAnswers().WizardSubtitlesHard = false;
        importHost().runSubtitlesWizard(item, subtitlesWizardDescription());
    }
    // The wizard's "Don't show anymore" may have changed the mode.
    if (prefs().PrefSubsAutoAdding == SubsAutoAddingSoft) {
        wizardAnswers().WizardSubtitlesSoft = true;
        wizardAnswers().WizardSubtitlesHard = false;
    } else if (prefs().PrefSubsAutoAdding == SubsAutoAddingHard) {
        wizardAnswers().WizardSubtitlesSoft = false;
        wizardAnswers().WizardSubtitlesHard = true;
    }
    if (!wizardAnswers().WizardSubtitlesHard && !wizardAnswers().WizardSubtitlesSoft)
        return;

    removeSoftAndHardSubtitles(it);
    appendSubtitleFileRecord(it, candidate, wizardAnswers().WizardSubtitlesHard, prefSubsCharsetEncodingText());
}

void removeSoftAndHardSubtitles(BatchItem& item)
{
    auto& records = item.EncodeSubtitleObjects;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const std::shared_ptr<SubtitleObject>& s) {
                                     return s
                                         && (sameText(s->Type, QStringLiteral("Hard"))
                                             || sameText(s->Type, QStringLiteral("Soft")));
                                 }),
                  records.end());
}

SubtitleObject& appendSubtitleFileRecord(BatchItem& item, const File& file, bool hard, const QString& charset)
{
    auto record = std::make_shared<SubtitleObject>();
    if (hard) {
        record->Type = QStringLiteral("Hard");
        record->ExternalHardburningSubtitleFile = file;
        record->HardburningUseExternalFile = true;
        record->CharsetEncoding = charset;
    } else {
        record->Type = QStringLiteral("Soft");
        record->ExternalSoftSubtitleFile = file;
        record->SoftUseExternalFile = true;
        record->SoftCopyEmbededSubtitleStream = false;
        record->ExternalSubtitleCharEncoding = charset;
        record->StreamLangauge = QStringLiteral("English [eng]");
    }
    item.EncodeSubtitleObjects.push_back(record);
    return *record;
}

} // namespace kestrova
