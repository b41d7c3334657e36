/*
 * Checks that preset messages and questions reach the program's general dialogs once
 * installPresetMessageBox has connected them. Handlers set by the tests take the place of the
 * dialogs and record what arrives.
 */
#include "app/messages.h"
#include "ffmpeg/ui/ui_services.h"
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
    // The handler refers to the local list, so it must not stay installed after the test returns.
    setPresetMessageSink({});
    setMessageHandlerForTesting({});
}

TEST(PresetMessageBox, PresetQuestionsAreAskedWithYesAndNo)
{
    QStringList asked;
    // The handler returns the index of the chosen button: 0 is "Yes", 1 is "No".
    int answer = 0;
    setQuestionHandlerForTesting([&](const QString& message, const QString&, const QStringList& buttons) {
        asked << message << buttons;
        return answer;
    });
    installPresetMessageBox();
    EXPECT_TRUE(askPresetQuestion(QStringLiteral("Use them?")));
    answer = 1;
    EXPECT_FALSE(askPresetQuestion(QStringLiteral("Use them?")));
    // Each question adds three strings, so the first three belong to the first one.
    EXPECT_EQ(asked.mid(0, 3), (QStringList{QStringLiteral("Use them?"), QStringLiteral("Yes"), QStringLiteral("No")}));
    setPresetQuestionSink({});
    setPresetMessageSink({});
    setQuestionHandlerForTesting({});
}

} // namespace
} // namespace kestrova::test
