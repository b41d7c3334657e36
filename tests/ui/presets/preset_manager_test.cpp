// The preset manager page of the preferences window lists the user presets
// that saving a preset writes.

#include "batch/batch_list.h"
#include "batch/state_reset.h"
#include "controls/list_box.h"
#include "platform/user_folders.h"
#include "presets/preset_saver.h"
#include "records/advanced_record.h"
#include "records/batch_item.h"
#include "records/general_record.h"
#include "ui/prefs/window_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

TEST(PresetManagerPage, ListsTheSavedUserPreset)
{
    // A home folder of the test's own holds the per-user folder.
    test::ScopedHome home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(platform::userDataFolder().startsWith(home.path()));
    initialiseModuleState();
    ASSERT_TRUE(platform::ensureUserDataFolder());
    const QString name = QStringLiteral("listed-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto item = std::make_shared<BatchItem>();
    item->EncodeGeneralObject.push_back(std::make_shared<GeneralObject>());
    item->EncodeAdvancedObject.push_back(std::make_shared<AdvancedObject>());
    BatchItems.append(item);
    ASSERT_TRUE(SavePreset(name, BatchItems.at(0)));
    // The folder also holds the settings file, as it does once the program
    // has run.
    QFile settings(platform::userDataFolder() + QStringLiteral("/kestrova5.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();

    WindowPreferences& window = WindowPreferences::instance();
    window.loadUserPresetsIntoList();
    QStringList rows;
    for (int row = 0; row < window.UserPresetList->rowCount(); ++row)
        rows << window.UserPresetList->cellText(row, 0);
    EXPECT_TRUE(rows.contains(name + QStringLiteral(".prf"))) << rows.join(u',').toStdString();

    WindowPreferences::destroyInstanceForTesting();
    initialiseModuleState();
}

} // namespace
} // namespace kestrova::test
