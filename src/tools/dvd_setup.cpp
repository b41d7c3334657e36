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
#include "rules/rule_values.h"

#include <algorithm>

namespace kestrova::dvd {

namespace {

// The filter record a border choice asks for: the last one of its type
// when the chain holds one, else a new one at its end. (The settings
// summary names the chain's filters by type; no codec or subtitle row can
// name a border filter.)
std::shared_ptr<FilterObject> borderFilter(BatchItem& settings, const QString& type)
{
    auto& chain = settings.EncodeFilterObjects;
    const bool named = std::any_of(chain.begin(), chain.end(), [&type](const auto& filter) {
        return filter && filter->filterType.contains(type, Qt::CaseInsensitive);
    });
    if (!named) {
        auto filter = std::make_shared<FilterObject>();
        filter->filterKind = QStringLiteral("Video");
        filter->filterType = type;
        chain.push_back(filter);
        return filter;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (*it && (*it)->filterType == type)
            return *it;
    }
    return nullptr;
}

} // namespace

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
    // The rules store into the lent copy itself, whichever item the settings
    // windows show, and also with no windows at all.
    const StoringRulesScope storing;
    ApplyContainerRules(first, QStringLiteral("VOB"), false);
    LoadPreset(*first, QStringLiteral("VOB Container [.vob]"), 1);
    RulesHost& rules = rulesHost();
    rules.reload(ReloadStep::BuildSettingsList, BatchItems.indexOf(first));
    const RuleRun run(rules);
    if (rules.setTarget(first, 0))
        rules.selectRow(ctl::VideoBitRatePreset, 0);
}

void applyFormatRow(const BatchItemPtr& first, int row, const QString& text)
{
    if (row < 0 || row > 2 || !first || !BatchItems.contains(first))
        return;
    // The lists' rows, through the rules' host, which stores what their
    // handlers store into the lent copy.
    const StoringRulesScope storing;
    RulesHost& rules = rulesHost();
    const RuleRun run(rules);
    if (!rules.setTarget(first, 0))
        return;
    if (first->EncodeContainer.contains(QLatin1String("VOB"), Qt::CaseInsensitive)) {
        if (text.contains(QLatin1String("PAL"))) {
            rules.selectRow(ctl::VideoTargetsType, 1);
            rules.selectRow(ctl::VideoResolution, 6);
        }
        if (text.contains(QLatin1String("NTSC"))) {
            rules.selectRow(ctl::VideoTargetsType, 2);
            rules.selectRow(ctl::VideoResolution, 5);
        }
    }
    static const int fpsRows[] = {2, 1, 3};
    rules.selectRow(ctl::VideoFPS, fpsRows[row]);
}

void giveDVDFrame(BatchItem& settings, const Borders& borders)
{
    if (const auto general = settings.general())
        general->EncodeOption_TargetFileSize = QStringLiteral("4500"); // MB, every DVD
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
