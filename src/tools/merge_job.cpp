#include "tools/merge_job.h"

#include "batch/batch_list.h"
#include "batch/record_copies.h"
#include "batch/text_compare.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/cmdline_shared.h"
#include "engine/work_files.h"
#include "presets/preset_loader.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "rules/container_rules.h"
#include "rules/rule_values.h"
#include "tools/save_names.h"

#include <algorithm>
#include <array>

namespace kestrova::merge {

namespace {

// One compared property: the first non-empty value is the reference, and
// any other value that differs makes it differ, an empty one too, before
// the reference or after it: a silent file among files with sound differs
// wherever it stands.
struct Reference {
    QString value;
    bool allEqual = false;
    bool emptySeen = false;

    void take(const QString& text)
    {
        if (value.isEmpty()) {
            value = text;
            allEqual = text.isEmpty() || !emptySeen;
            emptySeen = emptySeen || text.isEmpty();
        } else if (!sameText(text, value)) {
            allEqual = false;
        }
    }
};

constexpr std::array<SourceFormat, 17> kSourceFormats{{
    {"mp4", "MP4", "MP4 Container [.mp4]", nullptr},
    {"m4v", "MP4", "MP4 Container [.mp4]", nullptr},
    {"mov", "MOV", "MOV Container [.mov]", nullptr},
    {"mkv", "MKV", "Matroska Container [.mkv]", nullptr},
    {"avi", "AVI", "AVI Container [.avi]", nullptr},
    {"mpg", "MPEG", "MPEG Container [.mpg]", nullptr},
    {"ts", "MPEG TS", "MPEG TS Container [.ts]", nullptr},
    {"ps", "MPEG PS", "MPEG PS Container [.ps]", nullptr},
    {"m2ts", "AVCHD", "AVCHD Container [.m2ts]", nullptr},
    {"vob", "VOB", "VOB Container [.vob]", nullptr},
    {"mxf", "MXF", "MXF Container [.mxf]", nullptr},
    {"webm", "WEBM", "WEBM Container [.webm]", nullptr},
    {"gxf", "GXF", "GXF Container [.gxf]", nullptr},
    {"flv", "FLV", "FLV Container [.flv]", nullptr},
    {"asf", "ASF", "ASF Container [.asf]", ".asf"},
    {"dvr-ms", "ASF", "ASF Container [.asf]", ".dvr-ms"},
    {"wmv", "ASF", "ASF Container [.asf]", ".wmv"},
}};

} // namespace

QString probedCodecName(const QString& codecText)
{
    const qsizetype open = codecText.indexOf(QLatin1Char('('));
    const QString name = open < 0 ? QString() : codecText.left(open).trimmed();
    return name.isEmpty() ? codecText.trimmed() : name;
}

ScanResult scanBatch(BatchItem& mergeSettings)
{
    Reference resolution, videoCodec, audioCodec, fps, aspect;
    qint64 silent = 0;
    bool anySound = false;
    std::shared_ptr<AudioObject> firstSound; // the first record of the first other file with sound
    for (const BatchItemPtr& handle : BatchItems) {
        const BatchItem& item = requireObject(handle, "null batch item");
        resolution.take(item.VideoResolution);
        videoCodec.take(probedCodecName(item.VideoCodec));
        const QString audio = probedCodecName(item.AudioCodec);
        // The first item's settings are the merge's own, lent to it or not.
        const BatchItem& settings = handle == BatchItems.at(0) ? mergeSettings : item;
        anySound = anySound || !audio.isEmpty();
        if (audio.isEmpty() && settings.EncodeAudioStreamsObjects.empty())
            ++silent;
        else if (!firstSound && &settings != &mergeSettings && !settings.EncodeAudioStreamsObjects.empty())
            firstSound = settings.EncodeAudioStreamsObjects.front();
        audioCodec.take(audio);
        fps.take(item.VideoFPS);
        aspect.take(item.VideoSARDAR);
    }
    // Without any sound the merge goes without one audio stream for each
    // file.
    if (anySound)
        silent = 0;
    auto& mergeAudio = mergeSettings.EncodeAudioStreamsObjects;
    // A silent first file of a batch with sound: the merge's sound is set
    // up as the first file with sound has it (the line's checks refuse a
    // codec the merge's container cannot carry).
    if (silent == 0 && mergeAudio.empty() && firstSound)
        mergeAudio.push_back(CopyAudioObject(firstSound));
    mergeAudio.erase(mergeAudio.begin(), mergeAudio.begin() + std::min<qint64>(silent, qint64(mergeAudio.size())));

    ScanResult result;
    bool differs = false;
    QString resolutionText = resolution.value;
    if (aspect.allEqual) {
        resolutionText += QLatin1String(" (") + aspect.value + QLatin1Char(')');
    } else {
        resolutionText += QLatin1String(" (Different Aspect Ratios)");
        differs = true;
    }
    const auto pick = [&differs](const Reference& ref, const QString& same, const char* different) {
        if (ref.allEqual)
            return same;
        differs = true;
        return QString::fromLatin1(different);
    };
    result.resolution = pick(resolution, resolutionText, "Different Resolutions Found.");
    result.fps = pick(fps, fps.value, "Different Framerates Found.");
    result.videoCodec = pick(videoCodec, videoCodec.value, "Different Video Codecs Found.");
    result.audioCodec = pick(audioCodec, audioCodec.value, "Different Audio Codecs Found.");
    result.files = QString::number(BatchItems.count());
    result.modeRow = differs ? 1 : 0;
    return result;
}

const SourceFormat* sourceFormatFor(const QString& extension)
{
    for (const SourceFormat& row : kSourceFormats) {
        if (sameText(extension, QLatin1String(row.extension)))
            return &row;
    }
    return nullptr;
}

void applySourceFormat()
{
    if (BatchItems.isEmpty())
        return;
    const BatchItemPtr first = BatchItems.at(0);
    const QString extension = requireObject(first->sourcePath, "no source").extension();
    if (sameText(extension, first->EncodeContainer))
        return;
    const SourceFormat* row = sourceFormatFor(extension);
    if (!row)
        return;
    // The rules store into the lent copy itself, also with no windows.
    const StoringRulesScope storing;
    ApplyContainerRules(first, QLatin1String(row->container), false);
    LoadPreset(*first, QLatin1String(row->preset), 1);
    rulesHost().reload(ReloadStep::BuildSettingsList, 0);
    if (row->fileExtension)
        first->EncodeFileExtension = QLatin1String(row->fileExtension);
}

QString suggestedSaveName(const QString& sourceName)
{
    const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
    return toolfiles::dialogSafeName(dot < 0 ? sourceName : sourceName.left(dot) + QLatin1String("-merged"));
}

namespace {

void startMerge(const StartRequest& request, BuildRequest build, bool withList,
                const std::function<void(StartOutcome)>& answered, SettingsLend lend)
{
    // The merge joins the batch's items as they stand now, whatever rows
    // are removed or added while it runs.
    const std::vector<BatchItemPtr> items(BatchItems.begin(), BatchItems.end());
    build.MergeItems = items;
    // A list of the job's own: the one an earlier merge's ending still
    // removes is never this one.
    const QString listPath = withList ? engine::takeMergeListPath() : QString();
    build.MergeListPath = listPath;
    const std::weak_ptr<BatchItem> first = request.item;
    const auto queued = [listPath, first, answered](StartOutcome outcome) {
        // The list is the job's: it goes when the job ends (or the program).
        if (const BatchItemPtr item = first.lock(); item && outcome == StartOutcome::Queued && !listPath.isEmpty())
            engine::keepItemWorkFile(item, listPath);
        answered(outcome);
    };
    // The list is written beside the window, once the start's looks have
    // answered: the program's own work folder may stall as any other.
    LineInputFileMaker list;
    if (withList)
        list = [items, listPath](QString* error) { return concatListFile(items, listPath, error); };
    if (!startItemInMode(request, build, jobs::Merge{items}, queued, std::move(lend), std::move(list)))
        answered(StartOutcome::Refused);
}

} // namespace

void StartConcatMerge(const StartRequest& first, const MergeModeSettings& settings,
                      const std::function<void(StartOutcome)>& answered, SettingsLend lend)
{
    startMerge(first, BuildRequest(settings), true, answered, std::move(lend));
}

void StartComplexFilterMerge(const StartRequest& first, const std::function<void(StartOutcome)>& answered,
                             SettingsLend lend)
{
    startMerge(first, QLatin1String(ModeComplexFilterMerge), false, answered, std::move(lend));
}

} // namespace kestrova::merge
