#include "app/messages.h"
#include "presets/preset_messages.h"
#include "presets/ui/preset_message_box.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

TEST(PresetMessageBox, PresetMessagesReachTheProgramsMessageDialogs)
{
    QStringList shown;
    setMessageHandlerForTesting([&shown](const QString& message, const QString&) { shown << message; });
    installPresetMessageBox();
    showPresetMessage(QStringLiteral("Could not write plist file!"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Could not write plist file!")});
    setPresetMessageSink({});
    setMessageHandlerForTesting({});
}

} // namespace
} // namespace kestrova::test
