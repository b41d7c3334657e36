#pragma once

// The advanced settings window on a fresh program state: a new window and
// video window, an item of the built-in MOV preset as the selected one of a
// one-item batch, answered dialogs, and readable record snapshots.

#include "cmdline/cmdline_fixture.h"
#include "records/batch_item.h"

#include "app/appearance.h"
#include "app/fake_dialogs.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/state_reset.h"
#include "cmdline/command_line_builder.h"
#include "engine/batch_scheduler.h"
#include "presets/builtin_presets.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_advanced_settings.h"
#include "ui/settings/window_stream_settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>

#include <gtest/gtest.h>

namespace kestrova::test {

// A record's fields as texts, by name.
template <class Record>
QMap<QString, QString> snapshot(const Record& record)
{
    QMap<QString, QString> fields;
    record.visitFields([&fields](const char* name, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        QString text;
        if constexpr (std::is_same_v<T, qint64>)
            text = QString::number(value);
        else if constexpr (std::is_same_v<T, bool>)
            text = value ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, double>)
            text = QString::number(value, 'g', 17);
        else if constexpr (std::is_same_v<T, QString>)
            text = value;
        else if constexpr (std::is_same_v<T, File>)
            text = value ? value->path() : QString();
        else
            text = QStringLiteral("?");
        fields.insert(QString::fromLatin1(name), text);
    });
    return fields;
}

// The names of the fields whose texts differ.
inline QStringList changedFields(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList names;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            names << it.key();
    return names;
}

class AdvancedWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delete WindowAdvancedSettings::existing();
        delete WindowVideoSettings::existing();
        initialiseModuleState();
        batchScheduler().reset();
        BatchItems.clear();
        setAppearanceSourceForTesting(&appearance);
        answer = 0;
        setDialogsForTesting(&fakeDialogs);
        item = makeBuiltinMovPresetItem();
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = 0;
    }

    void TearDown() override
    {
        WindowAdvancedSettings::setPageMenuHandlerForTesting({});
        setDialogsForTesting(nullptr);
        setAppearanceSourceForTesting(nullptr);
        delete WindowAdvancedSettings::existing();
        delete WindowVideoSettings::existing();
        BatchItems.clear();
        LoadingSettings = false;
    }

    // The window, loaded from the item.
    WindowAdvancedSettings& loaded()
    {
        EXPECT_TRUE(LoadAdvancedSettings(item));
        return WindowAdvancedSettings::instance();
    }

    AdvancedObject& advanced() { return *item->advanced(); }
    VideoObject& video() { return *item->video(); }

    static void pressKey(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    static void loseFocus(QWidget* widget)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }

    FixedAppearance appearance{false};
    BatchItemPtr item;
    // The dialogs answer instead of a person: what they showed, and the
    // question's answer and the files chosen that the test sets.
    FakeDialogs fakeDialogs;
    QStringList& messages = fakeDialogs.messages;
    QStringList& questions = fakeDialogs.questions;
    QStringList& questionButtons = fakeDialogs.questionButtons;
    int& answer = fakeDialogs.answer;
    QStringList& chooserTitles = fakeDialogs.chooserTitles;
    QStringList& chosenFiles = fakeDialogs.chosenFiles;
};

} // namespace kestrova::test
