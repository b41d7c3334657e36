#pragma once

#include "support/test_support.h"

#include "batch/state_reset.h"
#include "platform/user_folders.h"
#include "prefs/fake_prefs_host.h"
#include "prefs/key_lines.h"
#include "prefs/output_choice.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace kestrova::test {

// Every test gets a home folder of its own (the standard paths' test mode
// puts the per-user folder under it), a 1920 x 1080 screen, eight
// processors and a VLC player, and starts as the program does: module
// initialisers, start-up choices, then (when the test says so) the reader.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_home = std::make_unique<ScopedHome>();
        ASSERT_TRUE(m_home->isValid());
        ASSERT_TRUE(QDir().mkpath(m_home->path() + QStringLiteral("/Desktop")));
        ASSERT_TRUE(platform::userDataFolder().startsWith(m_home->path()));
        ASSERT_TRUE(platform::ensureUserDataFolder());
        setPrefsHost(&prefsHost);
        startFresh();
    }

    void TearDown() override
    {
        setPrefsHost(nullptr);
        m_home.reset();
        setMainScreenSizeForTesting(QSize());
        resetWindowPlacesForTesting();
    }

    // The state of a program that has just started, before the reader runs.
    void startFresh(bool vlcFound = true, int processors = 8)
    {
        initialiseModuleState();
        prefs() = Preferences{};
        resetWindowPlacesForTesting();
        setMainScreenSizeForTesting(QSize(1920, 1080));
        setMachineRowsForTesting(processors, vlcFound);
        applyStartupChoices();
        workingFolders().OutputPath = makeFile(defaultOutputFolderPath());
        prefs().PrefOutputFolder = workingFolders().OutputPath->nativePath();
    }

    // Quit and start again: write, forget everything, read.
    void restart(bool vlcFound = true, int processors = 8)
    {
        SavePreferences();
        startFresh(vlcFound, processors);
        LoadPreferences();
    }

    QString home() const { return m_home->path(); }
    QString userFolder() const { return platform::userDataFolder(); }

    // A folder or file of the test's own home folder (created).
    QString makeFolder(const QString& name) const
    {
        const QString path = home() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static QString makeFileAt(const QString& path, const QByteArray& content = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QFileInfo(path).absoluteFilePath();
    }

    static QByteArray settingsBytes()
    {
        QFile file(settingsFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    static void writeSettingsBytes(const QByteArray& bytes)
    {
        QFile file(settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QString settingsText() { return QString::fromUtf8(settingsBytes()); }
    static void writeSettingsText(const QString& text) { writeSettingsBytes(text.toUtf8()); }

    // Reads a settings text as a start-up would.
    void loadText(const QString& text, bool vlcFound = true, int processors = 8)
    {
        writeSettingsText(text);
        startFresh(vlcFound, processors);
        LoadPreferences();
    }

    // Helpers on settings texts. An entry is "<key>name ...</key>" with its
    // trailing "<false/>" element(s) and line ends.
    static QRegularExpression entryPattern(const QString& name)
    {
        return QRegularExpression(QStringLiteral("<key>") + QRegularExpression::escape(name)
                                  + QStringLiteral(" .*?</key>(\\r\\n <false/>\\r\\n|<false/>\\r\\n|<false/>\\r)"));
    }
    static QString withoutEntry(QString text, const QString& name)
    {
        const auto match = entryPattern(name).match(text);
        EXPECT_TRUE(match.hasMatch()) << name.toStdString();
        text.remove(match.capturedStart(), match.capturedLength());
        return text;
    }
    static QString entryOf(const QString& text, const QString& name)
    {
        return entryPattern(name).match(text).captured(0);
    }
    static QString withValue(QString text, const QString& name, const QString& value)
    {
        const auto match = QRegularExpression(QStringLiteral("<key>") + QRegularExpression::escape(name)
                                              + QStringLiteral(" (.*?)</key>"))
                               .match(text);
        EXPECT_TRUE(match.hasMatch()) << name.toStdString();
        text.replace(match.capturedStart(1), match.capturedLength(1), value);
        return text;
    }
    // The key names of a settings text in file order.
    static QStringList keyNames(const QString& text)
    {
        QStringList names;
        auto it = QRegularExpression(QStringLiteral("<key>([A-Za-z0-9_]+) ")).globalMatch(text);
        while (it.hasNext())
            names << it.next().captured(1);
        return names;
    }

    // What the settings code asks of the windows (notices).
    FakePrefsHost prefsHost;

private:
    std::unique_ptr<ScopedHome> m_home;
};

} // namespace kestrova::test
