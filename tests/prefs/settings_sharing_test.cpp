// The settings file shared with another program on the same per-user
// folder, saved as values change, and a settings path that links to
// someone else's file.

#include "settings_fixture.h"

#include "platform/checked_save.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The text another program on the same folder writes: this file's text with
// the values given, entry by entry.
QString writtenElsewhere(QString text, const std::vector<std::pair<QString, QString>>& values)
{
    for (const auto& [name, value] : values) {
        const auto match = QRegularExpression(QStringLiteral("<key>") + QRegularExpression::escape(name)
                                              + QStringLiteral(" (.*?)</key>"))
                               .match(text);
        EXPECT_TRUE(match.hasMatch()) << name.toStdString();
        text.replace(match.capturedStart(1), match.capturedLength(1), value);
    }
    return text;
}

} // namespace

// Another program saved its changes since this one read the file: this
// one's save writes what it changed and keeps every other entry as that
// program wrote it, at this save and at every later one.
TEST_F(SettingsTest, ASaveKeepsWhatAnotherProgramChangedMeanwhile)
{
    const QString theirFolder = makeFolder(QStringLiteral("Theirs"));
    const QString ourFolder = makeFolder(QStringLiteral("Ours"));
    restart();
    writeSettingsText(writtenElsewhere(settingsText(),
                                       {{QStringLiteral("PrefMaxBatchThreads"), QStringLiteral("3")},
                                        {QStringLiteral("PrefSendtoTrash"), QStringLiteral("1")},
                                        {QStringLiteral("PrefPrefixText"), QStringLiteral("theirs")},
                                        {QStringLiteral("PrefSubFolderName"), QStringLiteral("theirs")},
                                        {QStringLiteral("outputPath"), theirFolder},
                                        {QStringLiteral("currentEncodepresetName"), QStringLiteral("Their Preset")}}));
    // This program's own changes: one the other made too, one it did not.
    prefs().PrefAfterFinished = AfterFinishedShowAll;
    prefs().PrefSuffix = true;
    prefs().PrefSubFolderName = QStringLiteral("ours");
    workingFolders().OutputPath = makeFile(ourFolder);
    ASSERT_EQ(SavePreferences(), std::nullopt);
    // Saved again without a change: the other program's values stay.
    ASSERT_EQ(SavePreferences(), std::nullopt);
    EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();

    startFresh();
    LoadPreferences();
    EXPECT_EQ(prefs().PrefMaxBatchThreads, 3);
    EXPECT_TRUE(prefs().PrefSendtoTrash);
    EXPECT_EQ(prefs().PrefPrefixText, QStringLiteral("theirs"));
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("Their Preset"));
    EXPECT_EQ(prefs().PrefAfterFinished, AfterFinishedShowAll);
    EXPECT_TRUE(prefs().PrefSuffix);
    EXPECT_EQ(prefs().PrefSubFolderName, QStringLiteral("ours"));
    ASSERT_TRUE(workingFolders().OutputPath);
    EXPECT_EQ(workingFolders().OutputPath->path(), ourFolder);
    // The file is whole and in its order: read back and written again, it
    // is the same text.
    const QString text = settingsText();
    restart();
    EXPECT_EQ(settingsText(), text);
}

// What stands in the file's place since this program read it and holds no
// settings text is written over as a whole; but where the settings path has
// become a link, the file it leads to is someone else's and is not written.
TEST_F(SettingsTest, AFileThatBecameNoSettingsIsReplacedButNeverThroughALink)
{
    restart();
    writeSettingsBytes("not the settings any more");
    prefs().PrefMaxBatchThreads = 5;
    ASSERT_EQ(SavePreferences(), std::nullopt);
    startFresh();
    LoadPreferences();
    EXPECT_EQ(prefs().PrefMaxBatchThreads, 5);
    EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();

    const QString notes = makeFileAt(home() + QStringLiteral("/notes.txt"), "the user's notes\n");
    ASSERT_TRUE(QFile::remove(settingsFilePath()));
    ASSERT_TRUE(QFile::link(notes, settingsFilePath()));
    prefs().PrefMaxBatchThreads = 6;
    for (int save = 0; save < 2; ++save) {
        const std::optional<QString> failure = SavePreferences();
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->contains(QStringLiteral("it is a link to %1, which holds no settings of Kestrova's")
                                          .arg(QDir::toNativeSeparators(notes))))
            << failure->toStdString();
    }
    EXPECT_EQ(prefsHost.messages.size(), 1) << "told once";
    EXPECT_EQ(settingsBytes(), QByteArray("the user's notes\n"));
    EXPECT_TRUE(QFileInfo(settingsFilePath()).isSymLink());
}

// A settings path that is a link to a file that is no settings file (a
// picture, the user's notes, a file cut short): the start tells it once and
// leaves both the link and that file as they are, no copy made, nothing
// written in this run.
TEST_F(SettingsTest, ASettingsLinkToAFileOfAnotherKindIsLeftAsItIs)
{
    restart();
    const QByteArray whole = settingsBytes();
    struct Case {
        const char* name;
        QByteArray content;
    };
    for (const Case& c :
         {Case{"picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
          Case{"notes.txt", QByteArray("the user's notes\n")}, Case{"cut.ini", whole.left(whole.size() / 2)}}) {
        SCOPED_TRACE(c.name);
        const QString target = makeFileAt(home() + QStringLiteral("/elsewhere/") + QLatin1String(c.name), c.content);
        QFile::remove(settingsFilePath());
        ASSERT_TRUE(QFile::link(target, settingsFilePath()));
        prefsHost.messages.clear();
        startFresh();
        LoadPreferences();
        ASSERT_EQ(prefsHost.messages.size(), 1);
        EXPECT_TRUE(prefsHost.messages[0].contains(
            QStringLiteral("%1 is a link to %2, which Kestrova could not read whole as its settings: Kestrova leaves "
                           "both as they are and does not save its settings in this run.")
                .arg(QDir::toNativeSeparators(settingsFilePath()), QDir::toNativeSeparators(target))))
            << prefsHost.messages[0].toStdString();

        prefs().PrefSendtoTrash = true;
        EXPECT_EQ(SavePreferences(), std::nullopt);
        saveSettingsSoon();
        EXPECT_TRUE(runEventsUntil([] { return !settingsSavePending(); }));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content);
        EXPECT_TRUE(QFileInfo(settingsFilePath()).isSymLink());
        EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.damaged")}, QDir::Files), QStringList());
        EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QLatin1String(c.name)});
        ASSERT_TRUE(QFile::remove(target));
    }
}

// saveSettingsSoon: the changes of a moment are saved once, a moment later,
// and a save that fails is told once however often it is tried.
TEST_F(SettingsTest, ChangesAreSavedOnceAMomentLater)
{
    restart();
    int saves = 0;
    std::optional<QString> fault;
    platform::setSaveFaultForTesting([&](const QString& path) -> std::optional<QString> {
        if (path != settingsFilePath())
            return std::nullopt;
        ++saves;
        return fault;
    });
    for (qint64 row = 1; row <= 5; ++row) {
        prefs().PrefMaxBatchThreads = row;
        saveSettingsSoon();
    }
    EXPECT_TRUE(settingsSavePending());
    EXPECT_EQ(saves, 0) << "saved before the moment passed";
    ASSERT_TRUE(runEventsUntil([] { return !settingsSavePending(); }));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(settingsText().contains(QStringLiteral("<key>PrefMaxBatchThreads 5</key>")));

    // A save now writes what was pending: nothing is saved after it.
    prefs().PrefMaxBatchThreads = 6;
    saveSettingsSoon();
    ASSERT_EQ(SavePreferences(), std::nullopt);
    EXPECT_FALSE(settingsSavePending());
    EXPECT_EQ(saves, 2);

    fault = QStringLiteral("No space left on device");
    for (int burst = 0; burst < 3; ++burst) {
        prefs().PrefMaxBatchThreads = burst;
        saveSettingsSoon();
        ASSERT_TRUE(runEventsUntil([] { return !settingsSavePending(); }));
    }
    EXPECT_EQ(saves, 5);
    ASSERT_EQ(prefsHost.messages.size(), 1) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("<key>PrefMaxBatchThreads 6</key>")));
    platform::setSaveFaultForTesting({});
}
