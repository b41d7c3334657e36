// What a preset load resets of the user's own settings on an item (its
// trim, its filters, its metadata texts), as the row tells it: loaded from
// the built-in presets and from a user preset of the item's own settings.

#include "preset_test_support.h"

#include "batch/batch_list.h"
#include "presets/preset_resets.h"
#include "records/filter_record.h"
#include "records/metadata_record.h"

#include <functional>

namespace kestrova::test {
namespace {

using PresetResetsTest = PresetTest;

void trim(BatchItem& item, const char* start, const char* stop)
{
    item.EncodeTrimming = true;
    item.EncodeTrimmingStart = QLatin1String(start);
    item.EncodeTrimmingStop = QLatin1String(stop);
    item.EncodeTrimmingStartFrame = QStringLiteral("00");
    item.EncodeTrimmingStopFrame = QStringLiteral("00");
}

void addFilter(BatchItem& item, const char* type)
{
    auto filter = std::make_shared<FilterObject>();
    filter->filterType = QLatin1String(type);
    item.EncodeFilterObjects.push_back(filter);
}

void addTitle(BatchItem& item, const char* title)
{
    auto metadata = std::make_shared<MetadataObject>();
    metadata->Title = QLatin1String(title);
    item.EncodeMetadataObjects.push_back(metadata);
}

// The built-in MP4 preset holds no trim, no filter and no metadata: each of
// them the user set goes, and is told.
TEST_F(PresetResetsTest, ABuiltInPresetTellsEachSettingOfTheUsersItResets)
{
    struct Case {
        const char* name;
        std::function<void(BatchItem&)> userSets;
        const char* told;
    };
    const Case cases[] = {
        {"nothing set", [](BatchItem&) {}, ""},
        {"a trim", [](BatchItem& i) { trim(i, "00:00:02", "00:00:07"); },
         "The preset's pick reset the trim (00:00:02-00:00:07)"},
        {"two filters",
         [](BatchItem& i) {
             addFilter(i, "Yadif");
             addFilter(i, "Crop");
         },
         "The preset's pick reset the filters Yadif, Crop"},
        {"a title", [](BatchItem& i) { addTitle(i, "Holiday"); }, "The preset's pick reset the metadata"},
        {"an empty metadata record", [](BatchItem& i) { addTitle(i, ""); }, ""},
        {"all three",
         [](BatchItem& i) {
             trim(i, "00:01:00", "00:02:30");
             addFilter(i, "Yadif");
             addTitle(i, "Holiday");
         },
         "The preset's pick reset the trim (00:01:00-00:02:30), the filter Yadif and the metadata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchItems.clear();
        auto item = importedItem();
        c.userSets(*item);
        select(item);
        const SettingsBeforePreset before(*item);
        ASSERT_TRUE(LoadPreset(*item, QStringLiteral("MP4 Container [.mp4]"), 1));
        before.markResets(*item);
        EXPECT_EQ(presetResetText(*item), QLatin1String(c.told));
    }
}

// A preset saved from the item's own settings keeps them all: nothing is
// told. What the user sets again after a reset is no longer told.
TEST_F(PresetResetsTest, WhatThePresetKeepsOrTheUserSetsAgainIsNotTold)
{
    auto item = importedItem();
    trim(*item, "00:00:02", "00:00:07");
    addFilter(*item, "Yadif");
    addTitle(*item, "Holiday");
    select(item);
    const QString name = presetName(QStringLiteral("own"));
    ASSERT_TRUE(SavePreset(name, item));
    {
        const SettingsBeforePreset before(*item);
        ASSERT_TRUE(LoadPreset(*item, name, 0));
        before.markResets(*item);
        EXPECT_EQ(presetResetText(*item), QString());
    }

    const SettingsBeforePreset before(*item);
    ASSERT_TRUE(LoadPreset(*item, QStringLiteral("MP4 Container [.mp4]"), 1));
    before.markResets(*item);
    ASSERT_EQ(
        presetResetText(*item),
        QStringLiteral("The preset's pick reset the trim (00:00:02-00:00:07), the filter Yadif and the metadata"));
    trim(*item, "00:00:03", "00:00:05");
    addFilter(*item, "Yadif");
    EXPECT_EQ(presetResetText(*item), QStringLiteral("The preset's pick reset the metadata"));
    addTitle(*item, "Holiday at the sea");
    EXPECT_EQ(presetResetText(*item), QString());
}

} // namespace
} // namespace kestrova::test
