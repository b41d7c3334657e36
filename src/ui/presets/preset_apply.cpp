#include "ui/presets/preset_apply.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/text_compare.h"
#include "media/new_item.h"
#include "prefs/preferences.h"
#include "presets/builtin_presets.h"
#include "presets/preset_loader.h"
#include "presets/preset_resets.h"
#include "records/audio_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "rules/container_rules.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"
#include "ui/filters/window_audio_filters.h"
#include "ui/filters/window_filters.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_settings.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_passthru_wizard.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kestrova {

namespace {

template <class Window>
void closeIfShown()
{
    if (Window* window = Window::existing(); window && window->isVisible())
        window->close();
}

bool isSubmenuTitle(const QString& text)
{
    for (const BuiltinPresetSubmenu& submenu : builtinPresetMenu()) {
        if (sameText(submenu.title, text))
            return true;
    }
    return sameText(QLatin1String(UserPresetsTitle), text);
}

// Each returns whether the preset's file was loaded into the item.
bool applyBuiltin(const BuiltinPreset& preset, BatchItem& item, PresetApplySteps& steps)
{
    steps.closeSettingsEditors();
    // The container rules give their video rules only to an item with a
    // video record: one whose user took it away gets it again. A sound file
    // gets none (its container's audio rules still fill the audio lists).
    if (preset.variant != BuiltinPresetVariant::AudioOnly && item.EncodeVideoStreamsObjects.empty()
        && presetGivesVideoRecord(item))
        item.EncodeVideoStreamsObjects.push_back(std::make_shared<VideoObject>());
    const QString file = builtinPresetFileName(preset);
    bool loaded = false;
    switch (preset.variant) {
    case BuiltinPresetVariant::RulesFirst:
        ApplyContainerRules(preset.format, false);
        loaded = steps.loadPresetFile(item, file, 1);
        if (preset.wizard && prefs().PrefShowPassthruWizard)
            steps.initialiseWizard();
        break;
    case BuiltinPresetVariant::LoadFirst:
        loaded = steps.loadPresetFile(item, file, 1);
        ApplyContainerRules(preset.format, false);
        break;
    case BuiltinPresetVariant::MovCodecRules:
        ApplyContainerRules(QStringLiteral("MOV"), false);
        ApplyMOVVideoRules(preset.movCodec, false);
        ApplyMOVAudioRules(preset.movCodec);
        loaded = steps.loadPresetFile(item, file, 1);
        break;
    case BuiltinPresetVariant::AudioOnly:
        loaded = steps.loadPresetFile(item, file, 1);
        if (preset.audioOnlyRules)
            preset.audioOnlyRules();
        break;
    }
    // The container's rules filled the audio lists for its first video
    // codec; the preset may have given the item another. The lists (the
    // audio window's, which the summary list offers) follow the item's
    // codec; nothing is stored. A sound file's lists follow its codec the
    // same way.
    const bool rulesBeforeCodecs =
        preset.variant == BuiltinPresetVariant::RulesFirst || preset.variant == BuiltinPresetVariant::LoadFirst;
    if (loaded && rulesBeforeCodecs && (item.video() || !presetGivesVideoRecord(item))) {
        const LoadingSettingsScope loading;
        ApplyContainerAudioRules(item.EncodeContainer, true);
    }
    steps.buildSettingsList();
    return loaded;
}

bool applyUser(const PresetChoice& choice, BatchItem& item, PresetApplySteps& steps)
{
    // The preset is loaded around its container's rules: the first load
    // gives the item its container, the rules prepare the windows for it
    // from the item's own codecs, and the second load puts back whatever
    // the rules' window reloads changed. A file that is refused, gone or
    // unreadable changes nothing: the load has told the user why, once.
    if (!steps.loadPresetFile(item, choice.userFile, 0))
        return false;
    ApplyContainerRules(item.EncodeContainer, true);
    steps.loadPresetFile(item, choice.userFile, 0);
    if (prefs().PrefShowPassthruWizard)
        steps.initialiseWizard();
    steps.buildSettingsList();
    return true;
}

// The source tracks the item's audio records take, by record: a preset
// changes how each is encoded, not which of the source's tracks the user
// chose for it (in the audio window).
struct TrackChoice {
    qint64 streamID = 0;
    qint64 channel = 0;
};

std::vector<std::optional<TrackChoice>> trackChoices(const BatchItem& item)
{
    std::vector<std::optional<TrackChoice>> choices;
    for (const auto& record : item.EncodeAudioStreamsObjects) {
        if (record && !record->ExternalFile)
            choices.push_back(TrackChoice{record->streamID, record->ChannelMapping});
        else
            choices.push_back(std::nullopt);
    }
    return choices;
}

// Gives each audio record taken from the source the track its place had
// before, where the source has that track.
void keepTrackChoices(BatchItem& item, const std::vector<std::optional<TrackChoice>>& choices)
{
    const qint64 tracks = item.AudioChannelCount;
    for (size_t i = 0; i < item.EncodeAudioStreamsObjects.size() && i < choices.size(); ++i) {
        AudioObject* record = item.EncodeAudioStreamsObjects[i].get();
        const std::optional<TrackChoice>& choice = choices[i];
        if (!record || record->ExternalFile || !choice || choice->streamID < 0 || choice->streamID >= tracks)
            continue;
        record->streamID = choice->streamID;
        record->ChannelMapping = choice->channel;
    }
}

// Where the chosen text stands in the submenus that keep a number; the last
// match wins, also across submenus.
void recordChoice(BatchItem& item, const QString& text, const QStringList& userPresetNames)
{
    item.EncodePresetName = text;
    qint64* const numbers[] = {&item.EncodePresetSubCheckedNumber1, &item.EncodePresetSubCheckedNumber2,
                               &item.EncodePresetSubCheckedNumber3};
    for (qint64* n : numbers)
        *n = -1;
    item.EncodePresetMenuCheckedNumber = -1;
    const std::vector<BuiltinPresetSubmenu>& menu = builtinPresetMenu();
    const QStringList* walked[] = {&menu.at(0).entries, &menu.at(1).entries, &userPresetNames};
    for (int list = 0; list < 3; ++list) {
        for (qsizetype i = 0; i < walked[list]->size(); ++i) {
            if (!sameText(walked[list]->at(i), text))
                continue;
            for (qint64* n : numbers)
                *n = -1;
            *numbers[list] = qint64(i);
        }
    }
}

} // namespace

bool PresetApplySteps::builtinPresetReadable(const QString& fileName)
{
    return readPresetFile(presetFolderFilePath(fileName, 1)).has_value();
}

bool PresetApplySteps::loadPresetFile(BatchItem& item, const QString& fileName, qint64 source)
{
    return LoadPresetFile(item, fileName, source);
}

void PresetApplySteps::closeSettingsEditors()
{
    closeIfShown<WindowSettings>();
    closeIfShown<WindowVideoSettings>();
    closeIfShown<WindowAudioSettings>();
    closeIfShown<WindowAudioFilters>();
    closeIfShown<WindowFilters>();
    closeIfShown<WindowAdvancedSettings>();
}

void PresetApplySteps::initialiseWizard()
{
    WindowWizard::InitialiseWizard(true);
}

void PresetApplySteps::buildSettingsList()
{
    mainWindowHost().rebuildSettingsList();
}

namespace {

// "1", "1 and 3", "1, 2 and 4".
QString numberList(QList<qint64> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (const qint64 number : numbers)
        texts << QString::number(number);
    if (texts.size() < 2)
        return texts.join(QString());
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString countedTracks(const QList<qint64>& numbers, const char* one, const char* several, const char* none)
{
    if (numbers.isEmpty())
        return QLatin1String(none);
    return QLatin1String(numbers.size() == 1 ? one : several) + QLatin1Char(' ') + numberList(numbers);
}

} // namespace

QString streamsAPasteGives(const BatchItem& item)
{
    const auto general = item.general();
    if (general && general->EncodeOption_AllwayAllStream)
        return QStringLiteral("every stream of the source");
    // The sound tracks and subtitles of the source the paste takes along,
    // numbered as the source holds them; outside files stay this file's.
    QList<qint64> sounds;
    for (const auto& record : item.EncodeAudioStreamsObjects) {
        if (record && !record->ExternalFile && record->streamID >= 0 && !sounds.contains(record->streamID + 1))
            sounds << record->streamID + 1;
    }
    QList<qint64> subtitles;
    for (const auto& record : item.EncodeSubtitleObjects) {
        if (!record)
            continue;
        qint64 stream = -1;
        if (sameText(record->Type, QStringLiteral("Soft")) && !record->SoftUseExternalFile)
            stream = record->StreamCopy;
        else if (sameText(record->Type, QStringLiteral("Hard")) && !record->HardburningUseExternalFile)
            stream = record->StreamHardBurnStreamID + 1;
        if (stream >= 1 && !subtitles.contains(stream))
            subtitles << stream;
    }
    return countedTracks(sounds, "sound track", "sound tracks", "no sound track") + QStringLiteral(" and ")
        + countedTracks(subtitles, "subtitle track", "subtitle tracks", "no subtitles");
}

QString presetForOneFileMessage(const QString& presetName, const QString& fileName, const QString& streamsGiven)
{
    return QStringLiteral("Several files are selected. The preset \"%1\" was given to %2 only, the file whose "
                          "settings are shown on the right.\n\nTo give the same settings to the other files, copy "
                          "this file's settings (Ctrl+C) and paste them onto the other files (Ctrl+V).\n\n"
                          "A paste gives the other files this file's streams too: %3. Their other sound tracks and "
                          "subtitles are then left out of their outputs.")
        .arg(presetName, fileName, streamsGiven);
}

QString builtinPresetUnreadableMessage(const QString& presetName)
{
    return QStringLiteral("The built-in preset ") + presetName + QStringLiteral(" could not be read.");
}

bool applyPresetChoice(const PresetChoice& choice, const QStringList& userPresetNames, PresetApplySteps& steps,
                       bool choiceForNewItems)
{
    if (isSubmenuTitle(choice.text))
        return false;
    const BatchItemPtr item = selectedItem();
    BatchItem& it = requireObject(item, "no item");
    const BuiltinPreset* builtin = findBuiltinPreset(choice.text);
    // A built-in file that cannot be read would leave the item named after a
    // preset it does not hold.
    if (builtin && !steps.builtinPresetReadable(builtinPresetFileName(*builtin))) {
        showMessageBox(builtinPresetUnreadableMessage(builtin->presetName));
        return false;
    }
    const QString shownBefore = it.EncodePreset;
    it.EncodePreset = choice.text;
    const std::vector<std::optional<TrackChoice>> tracks = trackChoices(it);
    const SettingsBeforePreset before(it);
    bool loaded = false;
    {
        const LoadingSettingsScope loading;
        // Every rule the preset runs acts on this item.
        const RuleItemScope given(item);
        loaded = builtin ? applyBuiltin(*builtin, it, steps) : applyUser(choice, it, steps);
    }
    if (!loaded) {
        // The item keeps the settings and the name of the preset it holds.
        it.EncodePreset = shownBefore;
        return false;
    }
    keepTrackChoices(it, tracks);
    recordChoice(it, choice.text, userPresetNames);
    // The row tells what the preset reset of the user's own settings; a
    // tool's format goes into the tool's settings, lent to the item.
    if (choiceForNewItems)
        before.markResets(it);
    // What the preset holds is the item's stored settings, whatever the
    // windows showed before.
    takeSettingsAsStored(item);
    // The user's pick is the choice for new items: the name is the one the
    // import finds the file by.
    const qint64 source = builtin ? 1 : 0;
    it.EncodePresetLoadMethode = source;
    if (!choiceForNewItems)
        return true;
    const QString fileName = builtin ? builtin->presetName : choice.userFile;
    NewItemChoice{it.EncodeContainer, it.EncodePreset,
                  fileName.endsWith(QLatin1String(".prf"), Qt::CaseInsensitive) ? fileName.chopped(4) : fileName,
                  PresetSource(source)}
        .makeCurrent();
    return true;
}

} // namespace kestrova
