#include "tools/dvd_setup.h"

#include "batch/batch_list.h"
#include "presets/preset_loader.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
#include "rules/container_rules.h"
#include "rules/rule_controls.h"
#include "rules/rules_host.h"

namespace kestrova::dvd {

namespace {

// Whether a row of the settings summary below "General Options" names
// `type`: the rows name the video codec, each audio codec, each subtitle
// type and each filter type.
bool summaryNames(const BatchItem& settings, const QString& type)
{
    const auto names = [&type](const QString& text) { return text.contains(type, Qt::CaseInsensitive); };
    if (!settings.EncodeVideoStreamsObjects.empty() && settings.EncodeVideoStreamsObjects.front()
        && names(settings.EncodeVideoStreamsObjects.front()->codec))
        return true;
    for (const auto& audio : settings.EncodeAudioStreamsObjects) {
        if (audio && names(audio->codec))
            return true;
    }
    for (const auto& subtitle : settings.EncodeSubtitleObjects) {
        if (subtitle && names(subtitle->Type))
            return true;
    }
    for (const auto& filter : settings.EncodeFilterObjects) {
        if (filter && names(filter->filterType))
            return true;
    }
    return false;
}

// The filter record a border choice asks for: an existing one when the
// settings name one, else a new one at the end of the chain.
std::shared_ptr<FilterObject> borderFilter(BatchItem& settings, const QString& type)
{
    if (!summaryNames(settings, type)) {
        auto filter = std::make_shared<FilterObject>();
        filter->filterKind = QStringLiteral("Video");
        filter->filterType = type;
        settings.EncodeFilterObjects.push_back(filter);
        return filter;
    }
    for (auto it = settings.EncodeFilterObjects.rbegin(); it != settings.EncodeFilterObjects.rend(); ++it) {
        if ((*it)->filterType == type)
            return *it;
    }
    return nullptr;
}

} // namespace

QString targetFileSize()
{
    return QStringLiteral("4500");
}

int formatRowForRate(const QString& rate, int shownRow)
{
    if (rate.contains(QLatin1String("29.9")))
        return 2;
    if (rate.contains(QLatin1String("23.9")))
        return 1;
    if (rate.compare(QLatin1String("25 FPS"), Qt::CaseInsensitive) == 0)
        return 0;
    return shownRow;
}

void applyVOBFormat(const BatchItemPtr& first)
{
    if (!first || !BatchItems.contains(first))
        return;
    ApplyContainerRules(first, QStringLiteral("VOB"), false);
    LoadPreset(*first, QStringLiteral("VOB Container [.vob]"), 1);
    RulesHost& settings = rulesHost();
    settings.reload(ReloadStep::BuildSettingsList, BatchItems.indexOf(first));
    if (settings.setTarget(first, 0))
        settings.selectRow(ctl::VideoBitRatePreset, 0);
}

void giveDVDFrame(BatchItem& settings, const Borders& borders)
{
    if (const auto general = settings.general())
        general->EncodeOption_TargetFileSize = targetFileSize();
    if (borders.bordersRow != 1 && borders.bordersRow != 2)
        return;
    const bool padding = borders.bordersRow == 1;
    const auto filter = borderFilter(settings, padding ? QStringLiteral("Padding") : QStringLiteral("Cropping"));
    if (filter && (borders.aspectRow == 0 || borders.aspectRow == 1)) {
        bool& wide = padding ? filter->PadAutoto196 : filter->CropAutoto196;
        bool& narrow = padding ? filter->PadAutoto43 : filter->CropAutoto43;
        wide = borders.aspectRow == 0;
        narrow = borders.aspectRow == 1;
    }
}

} // namespace kestrova::dvd
