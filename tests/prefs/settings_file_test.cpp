/*
 * Drives the settings file through saves, edits and starts and compares both the bytes on disk and
 * the state read back. A test fills the shared state (preferences, output choices, window places,
 * working folders), saves it, often changes one entry in the text, then starts fresh and loads.
 * The tests rely on that order: startFresh() has to come before LoadPreferences(), or values of
 * the earlier run would pass for values read. What the user would be told is collected in
 * prefsHost.messages, and settingsGuards() holds the flags that make a save do nothing.
 */
#include "settings_fixture.h"

#include "platform/checked_save.h"
#include "support/odd_files.h"

#include "batch/flag_scope.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/output_choice.h"
#include "prefs/preference_table.h"
#include "prefs/preferences.h"
#include "prefs/settings_file.h"
#include "prefs/window_places.h"
#include "prefs/working_folders.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <tuple>
#include <variant>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QString goldenPath(const char* name)
{
    // The folder is a string literal from the build, joined to "/data/" by the compiler, so the
    // golden file is found whatever the working directory is.
    return QStringLiteral(KESTROVA_TEST_SOURCE_DIR "/data/") + QLatin1String(name);
}

// The stored options: every preference that the settings file keeps (the
// preference rows of the table), each with a value other than its first one
// that its reading takes. Texts carry the row's key, so that two rows
// swapped in the writer or reader show.
struct StoredOption {
    // Serves as the label in failure messages; the lookup goes through `field`.
    const char* name;
    // A variant of pointers to members of Preferences. It can also hold std::monostate, which the
    // two visitors below have to handle apart.
    PreferenceField field;
    // The alternative held here must be of the type `field` points to, since std::get throws
    // std::bad_variant_access on a mismatch. Keep to qint64 for rows: a plain int would not be the
    // same type.
    std::variant<bool, qint64, QString> changed;
};

// Takes its list from the preference table, so a new stored row is tested without an edit here. A
// new kind of reading does need a case in the switch: without one `changed` stays a bool false,
// which fits no text or number field.
std::vector<StoredOption> storedOptions()
{
    const Preferences first;
    std::vector<StoredOption> options;
    for (const PreferenceRow& row : settingsFileRows()) {
        // Rows that belong to a group are set and checked by hand in the round trip test, and rows
        // that are not stored have nothing to come back.
        if (row.group != SettingsGroup::None || row.reading == PreferenceReading::NotStored)
            continue;
        const QString key = QLatin1String(row.key);
        std::variant<bool, qint64, QString> changed;
        switch (row.reading) {
        case PreferenceReading::CheckedByOne:
        case PreferenceReading::ClearedByZero:
            // Both boolean readings get the opposite of the first value, whichever that is. With
            // true as the first value the test has to store false, or a reader that ignored the
            // entry would pass.
            changed = !(first.*std::get<bool Preferences::*>(row.field));
            break;
        case PreferenceReading::Row: {
            // Picks the last row, or row 0 when the last one is already the default. With four
            // rows, a default of 0 gives 3 and a default of 3 gives 0. The last row also shows a
            // reader whose upper bound is one too low.
            const qint64 last = row.rows().size() - 1;
            changed = last != first.*std::get<qint64 Preferences::*>(row.field) ? last : qint64(0);
            break;
        }
        case PreferenceReading::Digits:
            // Gives seven digits, since eight are refused by the reader. The key's length makes
            // the number differ between keys of different length: PrefProbeSize has 13 characters
            // and gets 1000013, PrefAnalyzeduration has 19 and gets 1000019.
            changed = QString::number(1000000 + key.size());
            break;
        case PreferenceReading::NamePart:
            // Blanks at both ends, angle brackets, an ampersand and non-ASCII letters show that
            // the text is neither trimmed nor escaped on its way. It holds no "/" because a name
            // part with a path in it is not taken, and no "</" because that would end the value.
            changed = QStringLiteral("  my <") + key + QStringLiteral("> & ünï ");
            break;
        case PreferenceReading::FolderName:
            changed = QStringLiteral("Converted ünïcödé ") + key;
            break;
        case PreferenceReading::Address:
            // The key goes into the host, next to a port and a path with non-ASCII letters, so an
            // address has to come back character for character.
            changed = QStringLiteral("https://") + key.toLower() + QStringLiteral(".test:8443/ünï/kestrova5.dat");
            break;
        case PreferenceReading::NotStored:
            break;
        }
        options.push_back({row.name, row.field, changed});
    }
    return options;
}

// Writes into the live preferences that the next save reads. std::visit picks the member pointer
// at run time, and the lambda is compiled once for each field type.
void setOption(const StoredOption& option)
{
    std::visit(
        [&option](auto field) {
            // The test must be `if constexpr`: for std::monostate the expression prefs().*field
            // would not compile. Such an option is skipped without a word here and shows up in
            // optionHasChangedValue().
            if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                using T = std::remove_cvref_t<decltype(prefs().*field)>;
                prefs().*field = std::get<T>(option.changed);
            }
        },
        option.field);
}

// Used in both directions: it must be false on a default-made Preferences before the save and true
// on the loaded ones after it.
bool optionHasChangedValue(const StoredOption& option, const Preferences& p)
{
    return std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), std::monostate>) {
                // An option without a field counts as not changed, so it makes the round trip test
                // fail instead of passing unseen.
                return false;
            } else {
                using T = std::remove_cvref_t<decltype(p.*field)>;
                return p.*field == std::get<T>(option.changed);
            }
        },
        option.field);
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless makes an unfinished sequence at the end of the bytes an error. A decoder with
    // state would keep it and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call alone returns a lazy object; turning it into a QString is what runs the decoder.
    // Without this variable hasError() would be asked before anything was decoded.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

// ------------------------------------------------------------ first start

TEST_F(SettingsTest, FirstStartDefaultsAndGoldenFile)
{
    // No settings file exists yet, so what follows are first values. The frame is given as left,
    // top, width and height: on a screen of 1920 x 1080, 90 % is 1728 and 75 % is 810, which
    // leaves (1920 - 1728) / 2 = 96 on the left and (1080 - 810) / 2 = 135 at the top.
    LoadPreferences();
    EXPECT_FALSE(LoadingSettings);
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath())) << "reading creates no file";
    EXPECT_TRUE(QFileInfo(userFolder()).isDir());

    // the main window fills 90 % x 75 % of the screen, centred
    EXPECT_EQ(mainWindowFrame(), (WindowFrame{96, 135, 1728, 810}));
    EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(rowText(PrefMaxBatchThreadsRows(), prefs().PrefMaxBatchThreads), QStringLiteral("1"));
    EXPECT_EQ(prefs().PrefProbeSize, QStringLiteral("50"));
    EXPECT_EQ(prefs().PrefAnalyzeduration, QStringLiteral("100"));
    EXPECT_EQ(prefs().PrefPrefixText, QStringLiteral("<video codec>"));
    EXPECT_EQ(prefs().PrefSuffixText, QStringLiteral("<video codec>"));
    EXPECT_EQ(prefSubsCharsetEncodingText(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(prefs().FFmpegExecutables.empty());
    EXPECT_FALSE(ffmpegCapabilities().CurrentFFmpegExecutable);

    SavePreferences();
    QByteArray bytes = settingsBytes();
    // The output folder differs from one run and machine to the next, so it is swapped for the
    // mark that stands in the golden file. The bytes are searched for the native form, the one the
    // writer uses.
    bytes.replace(workingFolders().OutputPath->nativePath().toUtf8(), "@OUTPUT_PATH@");
    // The maker's addresses are chosen when the program is built (none by
    // default).
    for (const auto& [key, address, mark] :
         {std::tuple{"UpdateVersionFileAddress", DefaultUpdateVersionFileAddress(), "@VERSION_FILE_ADDRESS@"},
          std::tuple{"DownloadPageAddress", DefaultDownloadPageAddress(), "@DOWNLOAD_PAGE_ADDRESS@"},
          std::tuple{"WebSiteAddress", DefaultWebSiteAddress(), "@WEB_SITE_ADDRESS@"}}) {
        // The match covers the whole entry from "<key>" to "</key>", so it works for an empty
        // address too: "<key>WebSiteAddress </key>" becomes "<key>WebSiteAddress
        // @WEB_SITE_ADDRESS@</key>". A replace of the bare address would have nothing to hold on
        // to when it is empty.
        const QByteArray start = QByteArray("<key>") + key + ' ';
        bytes.replace(start + address.toUtf8() + "</key>", start + mark + "</key>");
    }
    QFile golden(goldenPath("default_settings.ini"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // Compares bytes, so line ends and the order of entries count as well. A change to the writer
    // or to a default value needs the golden file changed with it.
    EXPECT_EQ(bytes, golden.readAll());
}

TEST_F(SettingsTest, FirstStartTakesFFmpegFromTheUserFolder)
{
    // The file has to exist before the load, which looks for it in the user folder. With no
    // settings file it is listed and marked as the default; when a settings file exists that lists
    // no executables, the same file stays unmarked, as the last test shows.
    const QString ffmpeg = makeFileAt(userFolder() + QStringLiteral("/ffmpeg"));
    LoadPreferences();
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 1u);
    EXPECT_EQ(prefs().FFmpegExecutables[0].name, QStringLiteral("FFmpeg"));
    EXPECT_EQ(prefs().FFmpegExecutables[0].path, ffmpeg);
    EXPECT_TRUE(prefs().FFmpegExecutables[0].isDefault);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), ffmpeg);
}

TEST_F(SettingsTest, FreshFileHasTheExactTextForm)
{
    // Saves the state the fixture starts with, without a load before it.
    SavePreferences();
    const QString text = settingsText();
    EXPECT_TRUE(text.startsWith(keyFileHeaderLine() + QStringLiteral("\r\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<key>PrefSubFolderName </key><false/>\r\n<key>UpdateVersionFileAddress ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("<key>DownloadPageAddress ") + DefaultDownloadPageAddress()
                              + QStringLiteral("</key>\r\n <false/>\r\n<key>LeftPaneOpen 1</key>\r\n <false/>\r\n"
                                               " <false/>\r\n</dict>\r\n</plist>\r\n")));
    // the prefix and suffix lines end in CR alone, their neighbours in CR LF
    EXPECT_TRUE(text.contains(
        QStringLiteral("<key>PrefHideVideoThumbnail 0</key>\r\n <false/>\r\n"
                       "<key>PrefPrefix 0</key><false/>\r<key>PrefPrefixText <video codec></key><false/>\r"
                       "<key>PrefSuffix 0</key><false/>\r<key>PrefSuffixText <video codec></key><false/>\r"
                       "<key>PrefAskForFileName 0</key>\r\n")));
    // The count is written with a blank before "</key>", so its value reads as "0 " and has to be
    // taken as a number with that blank in it.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryCount 0 </key>\r\n <false/>\r\n")));
    // The stored key is spelled differently from the member PrefShowNotification. It is part of
    // the file format: spelled otherwise, the setting in existing files would no longer be found.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>PrefShowNortification 0</key>")));
    // Checks the first three bytes: the file begins with its header and carries no UTF-8 byte
    // order mark.
    EXPECT_FALSE(settingsBytes().startsWith("\xEF\xBB\xBF"));
}

// ------------------------------------------------------------ round trip

TEST_F(SettingsTest, EveryStoredOptionSurvivesARestart)
{
    const auto options = storedOptions();
    ASSERT_FALSE(options.empty());
    for (const auto& option : options) {
        // A precondition of the whole test. If the changed value were the default, an entry that
        // was lost would read back as equal, as would happen with a table row that offers a single
        // choice.
        ASSERT_FALSE(optionHasChangedValue(option, Preferences{})) << option.name;
        setOption(option);
    }
    // the rest of what the file keeps
    const QString out = makeFolder(QStringLiteral("Out put"));
    // The folder is really made, and with a blank in its name. An output folder that does not
    // exist would be replaced by the default one at the load.
    workingFolders().OutputPath = makeFile(out);
    // Left, top, width and height. The numbers lie inside the limits the reader sets for the test
    // screen, so they come back unadjusted.
    setMainWindowFrame({120, 80, 1100, 700});
    // A left of -30 is allowed for the preview window. The two zeros are its size, which is not
    // compared after the restart.
    setPreviewWindowFrame({-30, 200, 0, 0});
    // The settings window has two pairs of members: the writer takes the Saved pair, and the
    // reader's result is checked in SettingsWindowTop and SettingsWindowLeft. The advanced window
    // uses one pair for both.
    windowPlaces().SettingsWindowSavedTop = 60;
    windowPlaces().SettingsWindowSavedLeft = 70;
    windowPlaces().AdvancedWindowTop = 90;
    windowPlaces().AdvancedWindowLeft = 110;
    subtitleExtraction().ExtractSubtitlesFormat = 3;
    // A preset with load method 0 is a file in the user folder. Without it the reader would fall
    // back to the MOV preset and the checks on "My preset" would fail.
    makeFileAt(userFolder() + QStringLiteral("/My preset.prf"));
    outputChoices().CurrentEncodeContainer = QStringLiteral("MKV");
    outputChoices().CurrentEncodePreset = QStringLiteral("My preset [.mkv]");
    outputChoices().CurrentEncodePresetName = QStringLiteral("My preset");
    outputChoices().CurrentEncodeLoadMethode = 0;
    outputChoices().WatchFolderEncodeContainer = QStringLiteral("MP4");
    outputChoices().WatchFolderEncodepreset = QStringLiteral("MP4 Container [.mp4]");
    outputChoices().WatchFolderEncodepresetName = QStringLiteral("MP4 Container [.mp4]");
    // The watch folder gets the other load method, container and preset, so a reader that copied
    // the current choices over it would show.
    outputChoices().WatchFolderEncodeLoadMethode = 1;
    // Both files have to exist, since a missing one loses its mark at the load. The blank in the
    // second name checks that a path is read to its end.
    const QString first = makeFileAt(home() + QStringLiteral("/bin/ffmpeg-a"));
    const QString second = makeFileAt(home() + QStringLiteral("/bin/ffmpeg b"));
    prefs().FFmpegExecutables = {{QStringLiteral("First"), first, false}, {QStringLiteral("Second one"), second, true}};

    // Saves, begins with fresh state and loads again; no separate save comes before it, so the
    // values set above reach the file here.
    restart();

    for (const auto& option : options)
        EXPECT_TRUE(optionHasChangedValue(option, prefs())) << option.name;
    ASSERT_TRUE(workingFolders().OutputPath);
    EXPECT_EQ(workingFolders().OutputPath->path(), out);
    // PrefOutputFolder was not set in this test. The load fills it from the output path, in native
    // form.
    EXPECT_EQ(prefs().PrefOutputFolder, QDir::toNativeSeparators(out));
    EXPECT_EQ(mainWindowFrame(), (WindowFrame{120, 80, 1100, 700}));
    EXPECT_EQ(previewWindowFrame().top, 200);
    EXPECT_EQ(previewWindowFrame().left, -30);
    EXPECT_EQ(windowPlaces().SettingsWindowTop, 60);
    EXPECT_EQ(windowPlaces().SettingsWindowLeft, 70);
    EXPECT_EQ(windowPlaces().AdvancedWindowTop, 90);
    EXPECT_EQ(windowPlaces().AdvancedWindowLeft, 110);
    EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 3);
    EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("My preset [.mkv]"));
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("My preset"));
    EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, 0);
    EXPECT_EQ(outputChoices().WatchFolderEncodeContainer, QStringLiteral("MP4"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepresetName, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1);
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 2u);
    EXPECT_EQ(prefs().FFmpegExecutables[0].name, QStringLiteral("First"));
    EXPECT_EQ(prefs().FFmpegExecutables[0].path, first);
    EXPECT_FALSE(prefs().FFmpegExecutables[0].isDefault);
    EXPECT_EQ(prefs().FFmpegExecutables[1].name, QStringLiteral("Second one"));
    EXPECT_TRUE(prefs().FFmpegExecutables[1].isDefault);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), second);

    // and a second round gives the same bytes
    const QByteArray once = settingsBytes();
    restart();
    // Shows that reading and writing settle at once: a value the reader changed, or an entry the
    // writer added, would differ in the second file.
    EXPECT_EQ(settingsBytes(), once);
}

// A file written before the maker's addresses were kept keeps the addresses
// the program was built with; the rest of it reads as before.
TEST_F(SettingsTest, AFileWithoutTheAddressesKeepsTheBuiltInOnes)
{
    prefs().PrefKeepDate = true;
    // A value that is neither the built-in one nor empty. If it were found after the load, the
    // address would have been left over from the earlier run.
    prefs().UpdateVersionFileAddress = QStringLiteral("https://elsewhere.test/kestrova5.dat");
    SavePreferences();
    QString text = settingsText();
    for (const char* name : {"UpdateVersionFileAddress", "WebSiteAddress", "DownloadPageAddress"})
        text = withoutEntry(text, QString::fromLatin1(name));
    // Just the three address entries are gone from the text; PrefKeepDate below shows that their
    // absence does not stop the reading of the rest.
    loadText(text);
    EXPECT_EQ(prefs().UpdateVersionFileAddress, DefaultUpdateVersionFileAddress());
    EXPECT_EQ(prefs().WebSiteAddress, DefaultWebSiteAddress());
    EXPECT_EQ(prefs().DownloadPageAddress, DefaultDownloadPageAddress());
    EXPECT_TRUE(prefs().PrefKeepDate);
    // A build has none (the default) or https ones.
    for (const QString& address :
         {DefaultUpdateVersionFileAddress(), DefaultWebSiteAddress(), DefaultDownloadPageAddress()})
        EXPECT_TRUE(address.isEmpty() || address.startsWith(QLatin1String("https://"))) << address.toStdString();
}

// A file an earlier build wrote holds the addresses that build had for its
// own, which lead nowhere: they read as this build's (none, by default),
// while addresses the user set stay.
TEST_F(SettingsTest, AnEarlierBuildsAddressesReadAsNoneAndTheUsersStay)
{
    struct Case {
        // A pointer to the member, so one loop body sets and checks each address through
        // prefs().*c.field.
        QString Preferences::*field;
        QString earlier;
        QString usersOwn;
        QString builtIn;
    };
    const Case cases[] = {
        {&Preferences::UpdateVersionFileAddress, QStringLiteral("https://kestrova.example/kestrova5.dat"),
         QStringLiteral("https://updates.maker.test/kestrova5.dat"), DefaultUpdateVersionFileAddress()},
        {&Preferences::WebSiteAddress, QStringLiteral("https://kestrova.example/"),
         QStringLiteral("https://maker.test/"), DefaultWebSiteAddress()},
        {&Preferences::DownloadPageAddress, QStringLiteral("https://kestrova.example/download.html"),
         QStringLiteral("https://maker.test/get.html"), DefaultDownloadPageAddress()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earlier.toStdString());
        prefs().*c.field = c.earlier;
        // The save writes the earlier address as it is set, and the start after it has to
        // recognise it and put the built-in one in its place.
        restart();
        EXPECT_EQ(prefs().*c.field, c.builtIn);
        prefs().*c.field = c.usersOwn;
        restart();
        EXPECT_EQ(prefs().*c.field, c.usersOwn);
        // Puts the address back, so the next case runs with its own address as the one thing
        // changed.
        prefs().*c.field = c.builtIn;
    }
}

// ------------------------------------------------------------ damaged files

TEST_F(SettingsTest, DamagedFilesNeverStopTheStart)
{
    // A file with non-default values, in which each row damages something.
    const QString out = makeFolder(QStringLiteral("out"));
    const QString gone = makeFolder(QStringLiteral("gone"));
    // The value 3 is used in several rows to tell an entry that was read from one that fell back
    // to the default.
    prefs().PrefMaxBatchThreads = 3;
    prefs().PrefKeepDate = true;
    prefs().PrefSendtoTrash = true;
    prefs().PrefPrefixText = QStringLiteral("pre");
    // This player is available only when startFresh() is told that VLC was found, which is what
    // the row with `false` takes away.
    prefs().PrefPreviewPlayer = 1;
    outputChoices().CurrentEncodeContainer = QStringLiteral("MKV");
    workingFolders().OutputPath = makeFile(out);
    SavePreferences();
    const QString good = settingsText();
    // Taken from the undamaged file. Whatever a row did to its input, the next save must give this
    // same list of keys in this order.
    const QStringList allKeys = keyNames(good);

    struct Row {
        const char* what;
        QByteArray bytes;
        bool vlcFound;
        // Runs after the load. The functions capture locals of the test by reference, so they must
        // not outlive it.
        std::function<void()> expect;
        // Runs between writing the file and the start, for damage outside the file. Rows that give
        // nothing get the empty function.
        std::function<void()> beforeStart = [] {};
    };
    const Preferences defaults;
    // "<key>" has 5 characters, so 12 of them leave "<key>PrefKee": the cut goes through the name
    // itself. Entries before it are whole and must be read, and those after it keep their
    // defaults.
    const qsizetype cut = good.indexOf(QStringLiteral("<key>PrefKeepDate")) + 12;
    QByteArray badUtf8 = good.toUtf8();
    // 0xFF and 0xFE occur nowhere in valid UTF-8. They are put in at byte level, because a QString
    // could not carry them through toUtf8().
    badUtf8.replace("<key>PrefPrefixText pre", "<key>PrefPrefixText p\xFF\xFEre");
    QString reordered = withoutEntry(good, QStringLiteral("PrefMaxBatchThreads"));
    // Moves the entry to a place before the presets. The reader cuts off what lies before the last
    // value it took, so by the time it asks for this entry it is gone.
    reordered.insert(reordered.indexOf(QStringLiteral("<key>currentEncodeContainer")),
                     entryOf(good, QStringLiteral("PrefMaxBatchThreads")));
    // A row number is an index into a list that can change, so one past its end has to give the
    // default and not the nearest row.
    const QString rowPastEnd = withValue(good, QStringLiteral("PrefMaxBatchThreads"), QStringLiteral("12"));
    const QString outputGone = withValue(good, QStringLiteral("outputPath"), QDir::toNativeSeparators(gone));

    const std::vector<Row> rows = {
        {"cut in the middle of a key", good.left(cut).toUtf8(), true,
         [&] {
             EXPECT_EQ(prefs().PrefMaxBatchThreads, 3) << "read before the cut";
             EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MKV"));
             EXPECT_EQ(prefs().PrefKeepDate, defaults.PrefKeepDate) << "cut off: keeps its default";
             EXPECT_EQ(prefs().PrefSendtoTrash, defaults.PrefSendtoTrash);
             EXPECT_EQ(prefs().PrefPrefixText, defaults.PrefPrefixText);
             EXPECT_EQ(workingFolders().OutputPath->path(), defaultOutputFolderPath());
         }},
        {"bytes that are not UTF-8", badUtf8, true,
         [&] {
             EXPECT_EQ(prefs().PrefPrefixText, defaults.PrefPrefixText) << "the damaged value is not taken";
             EXPECT_EQ(prefs().PrefMaxBatchThreads, 3);
             EXPECT_TRUE(prefs().PrefSendtoTrash) << "entries after the damage are read";
             EXPECT_EQ(workingFolders().OutputPath->path(), out);
         }},
        {"entries out of order", reordered.toUtf8(), true,
         [&] {
             EXPECT_EQ(prefs().PrefMaxBatchThreads, defaults.PrefMaxBatchThreads)
                 << "an entry before the presets is not seen";
             EXPECT_EQ(outputChoices().CurrentEncodeContainer, QStringLiteral("MKV"));
             EXPECT_TRUE(prefs().PrefKeepDate);
         }},
        {"a pop-up row past the end", rowPastEnd.toUtf8(), true,
         [&] {
             EXPECT_EQ(prefs().PrefMaxBatchThreads, defaults.PrefMaxBatchThreads);
             EXPECT_TRUE(prefs().PrefKeepDate);
         }},
        {"a player that is no longer installed", good.toUtf8(), false,
         [&] {
             EXPECT_EQ(prefs().PrefPreviewPlayer, PreviewPlayerDefault);
             EXPECT_EQ(prefs().PrefMaxBatchThreads, 3);
         }},
        {"a deleted output folder", outputGone.toUtf8(), true,
         [&] {
             EXPECT_EQ(workingFolders().OutputPath->path(), defaultOutputFolderPath());
             EXPECT_EQ(prefs().PrefOutputFolder, QDir::toNativeSeparators(defaultOutputFolderPath()));
             EXPECT_TRUE(prefs().PrefKeepDate);
         },
         [&] { ASSERT_TRUE(QDir(gone).removeRecursively()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The order matters: the file first, then the damage around it, then the fresh state with
        // the chosen players, then the load.
        writeSettingsBytes(row.bytes);
        row.beforeStart();
        startFresh(row.vlcFound);
        LoadPreferences();
        row.expect();
        // LoadingSettings must be down again on the damaged paths as well, not just after a clean
        // read.
        EXPECT_FALSE(LoadingSettings);

        // the next quit writes a whole, valid file
        SavePreferences();
        // Checks repair by the normal save: valid UTF-8, the trailer at the end and the full list
        // of keys, so the damage does not live on into the next run.
        const QByteArray written = settingsBytes();
        EXPECT_TRUE(isValidUtf8(written));
        EXPECT_TRUE(written.endsWith(keyFileTrailer().toUtf8()));
        EXPECT_EQ(keyNames(QString::fromUtf8(written)), allKeys);
    }
}

// A file that cannot be read whole is kept beside the new one, and the
// start says once what was not read and where the old file is; the values
// that could be read survive the start and the quit.
TEST_F(SettingsTest, AFileThatCannotBeReadWholeIsKeptAndTold)
{
    const QString ffmpeg = makeFileAt(home() + QStringLiteral("/bin/ffmpeg"));
    const QString out = makeFolder(QStringLiteral("out"));
    prefs().PrefMaxBatchThreads = 3;
    prefs().PrefKeepDate = true;
    prefs().PrefSendtoTrash = true;
    prefs().PrefSuffix = true;
    prefs().PrefSuffixText = QStringLiteral("end");
    prefs().FFmpegExecutables = {{QStringLiteral("Mine"), ffmpeg, true}};
    workingFolders().OutputPath = makeFile(out);
    SavePreferences();
    const QString good = settingsText();
    const Preferences defaults;

    QByteArray random(16 * 1024, '\0');
    // The fixed seed gives the same bytes in each run, so a failure with them can be repeated.
    QRandomGenerator gen(61);
    // bounded(256) gives 0 to 255, so the data holds zero bytes, control characters and broken
    // UTF-8.
    for (char& c : random)
        c = char(gen.bounded(256));
    // 20 * 1024 * 1024 bytes, which the message has to give as "20.0 MB". The size is counted in
    // units of 1024.
    const QByteArray huge(20 * 1024 * 1024, 'x');
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* told;    // in the one message; nullptr: no message, no copy
        bool userValuesRead; // the values above come back
    };
    // An oversized value costs its own entry alone, and the entries after it still come back. The
    // cut file is told but not compared with the user's values, since part of them lies after the
    // cut. A wrong count of -5 or 0 is no damage: the one listed executable is found all the same
    // and nothing is told.
    const Case cases[] = {
        {"a 20 MB first value", withValue(good, QStringLiteral("Window_Height"), QString::fromLatin1(huge)).toUtf8(),
         "Window_Height (20.0 MB)", true},
        {"a 20 MB prefix text", withValue(good, QStringLiteral("PrefPrefixText"), QString::fromLatin1(huge)).toUtf8(),
         "PrefPrefixText (20.0 MB)", true},
        {"16 KB of random bytes", random, "not Kestrova's settings", false},
        {"an INI-style text", "[General]\nPrefKeepDate=true\nFFmpegBinaryCount=1\n", "not Kestrova's settings", false},
        {"the first 60 % of the file", good.toUtf8().left(good.toUtf8().size() * 6 / 10), "cut off", false},
        {"a count of -5", withValue(good, QStringLiteral("FFmpegBinaryCount"), QStringLiteral("-5 ")).toUtf8(), nullptr,
         true},
        {"a count of 0", withValue(good, QStringLiteral("FFmpegBinaryCount"), QStringLiteral("0 ")).toUtf8(), nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copies of the case before, so that the counts below are about this case.
        for (const QString& copy : QDir(userFolder()).entryList({QStringLiteral("*.damaged")}))
            QFile::remove(userFolder() + QLatin1Char('/') + copy);
        prefsHost.messages.clear();
        writeSettingsBytes(c.bytes);
        startFresh();
        LoadPreferences();
        // Something stands between the file name and ".damaged", so the copy is found by pattern
        // and its exact name is taken from the folder.
        const QStringList copies = QDir(userFolder()).entryList({QStringLiteral("kestrova5.ini.*.damaged")});
        if (!c.told) {
            EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(copies.isEmpty());
        } else {
            // Stops the test here when there is no message; reading messages[0] from an empty list
            // would be out of range.
            ASSERT_EQ(prefsHost.messages.size(), 1);
            const QString& message = prefsHost.messages[0];
            EXPECT_TRUE(message.contains(QLatin1String(c.told))) << message.left(2000).toStdString();
            ASSERT_EQ(copies.size(), 1);
            const QString copy = userFolder() + QLatin1Char('/') + copies[0];
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(copy))) << message.left(2000).toStdString();
            // Compared inside EXPECT_TRUE, so that a mismatch does not print up to 20 MB of bytes.
            // The cuts to 2000 characters on the messages have the same effect.
            EXPECT_TRUE(fileBytes(copy) == c.bytes) << "the copy holds the file as it was";
            // A second start before a quit keeps the one copy.
            startFresh();
            LoadPreferences();
            EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.damaged")}).size(), 1);
        }
        // Called after the damaged start and again after the save and next start. An ASSERT in it
        // leaves the lambda alone; the test goes on after the call.
        const auto expectUserValues = [&] {
            EXPECT_EQ(prefs().PrefMaxBatchThreads, 3);
            EXPECT_TRUE(prefs().PrefKeepDate);
            EXPECT_TRUE(prefs().PrefSendtoTrash);
            EXPECT_TRUE(prefs().PrefSuffix);
            EXPECT_EQ(prefs().PrefSuffixText, QStringLiteral("end"));
            // The prefix was left at its default in the good file, and an oversized prefix is not
            // taken, so the same expectation holds for each case that comes here.
            EXPECT_EQ(prefs().PrefPrefixText, defaults.PrefPrefixText);
            ASSERT_EQ(prefs().FFmpegExecutables.size(), 1u);
            EXPECT_EQ(prefs().FFmpegExecutables[0].path, ffmpeg);
            ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
            EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), ffmpeg);
            EXPECT_EQ(workingFolders().OutputPath->path(), out);
        };
        if (c.userValuesRead)
            expectUserValues();
        // The quit writes a whole file, the copy stays, and the next start
        // reads the new file without a word.
        ASSERT_EQ(SavePreferences(), std::nullopt);
        EXPECT_TRUE(settingsBytes().endsWith(keyFileTrailer().toUtf8()));
        // The 20 MB value must not be carried into the new file; a normal one stays well below 64
        // KB.
        EXPECT_LT(settingsBytes().size(), 64 * 1024);
        prefsHost.messages.clear();
        startFresh();
        LoadPreferences();
        EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
        if (c.userValuesRead)
            expectUserValues();
        // The same names as before the save: the copy was neither removed by the quit nor joined
        // by another one.
        EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.damaged")}), copies);
    }
}

// No copy can be made (a full disk): the damaged file is not replaced in
// this run, and the user is told so.
TEST_F(SettingsTest, ADamagedFileThatCannotBeCopiedIsLeftAsItIs)
{
    prefs().PrefKeepDate = true;
    SavePreferences();
    // Half of the file has no trailer, which is what makes the start want a copy of it.
    const QByteArray cut = settingsBytes().left(settingsBytes().size() / 2);
    writeSettingsBytes(cut);
    // The function is asked with the path of a save. A text makes that save fail with it as the
    // reason, and nullopt lets it go on. Here just the copy fails; a save of the settings file
    // itself would go through.
    platform::setSaveFaultForTesting([](const QString& path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String(".damaged")))
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    startFresh();
    LoadPreferences();
    // Taken out before the checks. An ASSERT that ends the test early would otherwise leave the
    // fault set for later tests, and the save further down has to be held back by the guard and
    // not by this fault.
    platform::setSaveFaultForTesting({});
    ASSERT_EQ(prefsHost.messages.size(), 1);
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("does not save its settings")));
    // The star after ".damaged" also catches a temporary file left by the failed copy.
    EXPECT_TRUE(QDir(userFolder()).entryList({QStringLiteral("*.damaged*")}).isEmpty());
    prefs().PrefMaxBatchThreads = 2;
    SavePreferences();
    // The changed thread row was not written: the only record of the user's settings is still the
    // cut file, byte for byte.
    EXPECT_TRUE(settingsBytes() == cut);
}

// A settings path where no regular file stands (a folder, a named pipe, a
// device node, a socket, or a link to one or to nothing) is neither opened for its
// content nor written: the start says so once and goes on at once, the quit
// writes nothing, and the thing stays what it was. A link to a regular file
// is read and written through: the link stays a link, its target gets the
// settings.
TEST_F(SettingsTest, ASettingsPathThatIsNoRegularFileIsLeftAsItIsAndTold)
{
    // Lies outside the user folder, so the targets of links do not appear when that folder is
    // listed below.
    const QString elsewhere = makeFolder(QStringLiteral("elsewhere"));
    for (OddKind kind : {OddKind::Folder, OddKind::NamedPipe, OddKind::Device, OddKind::Socket}) {
        for (const bool linked : {false, true}) {
            // The kind and the link flag go into the name because targets are left in place after
            // their round; just the link is removed. A fixed name would collide with the node of
            // an earlier round.
            const QString node = elsewhere + QStringLiteral("/node-%1-%2").arg(int(kind)).arg(linked);
            ASSERT_TRUE(makeOddFile(kind, linked ? node : settingsFilePath()));
            if (linked) {
                ASSERT_TRUE(QFile::link(node, settingsFilePath()));
            }
            SCOPED_TRACE(std::string(oddKindName(kind)) + (linked ? " through a link" : ""));
            // Taken before the start, so that both the load and the saves are covered by the later
            // comparisons.
            const FileKind before = fileKindAt(settingsFilePath());
            prefsHost.messages.clear();
            startFresh();
            LoadPreferences();
            ASSERT_EQ(prefsHost.messages.size(), 1) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
            const QString& message = prefsHost.messages[0];
            EXPECT_TRUE(message.contains(QLatin1String(oddKindName(kind)))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("Kestrova leaves ")
                                         + QDir::toNativeSeparators(settingsFilePath())
                                         + QStringLiteral(" as it is and does not save its settings in this run.")))
                << message.toStdString();
            // Nothing was read from the path, so no copy is made, and the message must not speak
            // of one.
            EXPECT_FALSE(message.contains(QStringLiteral("copy"))) << message.toStdString();
            // The quit writes nothing and tells nothing more.
            prefs().PrefMaxBatchThreads = 2;
            // Returns nullopt although nothing is written: the user was told at the start, so a
            // held-back save does not count as a new failure.
            EXPECT_EQ(SavePreferences(SaveFailureNotice::Caller), std::nullopt);
            EXPECT_EQ(fileKindAt(settingsFilePath()), before);
            // QDir::System is needed in the filter, since pipes, sockets, device nodes and broken
            // links are left out of a listing without it. The single name shows that no temporary
            // and no copy was made.
            EXPECT_EQ(QDir(userFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                      QStringList{QStringLiteral("kestrova5.ini")});
            EXPECT_EQ(prefsHost.messages.size(), 1);
            // Put in place after the start: the save refuses it with the reason.
            settingsGuards().DamagedFileNotKept = false;
            // With the guard flag down, the save itself has to look at what stands at the path.
            // This time it returns a reason that names the kind, and the thing stays as it was.
            const std::optional<QString> refused = SavePreferences(SaveFailureNotice::Caller);
            ASSERT_TRUE(refused);
            EXPECT_TRUE(refused->contains(QLatin1String(oddKindName(kind)))) << refused->toStdString();
            EXPECT_EQ(fileKindAt(settingsFilePath()), before);
            // A folder standing at the path itself needs removeRecursively(). With a link, even
            // one to a folder, QFile::remove() takes away the link and leaves its target.
            if (kind == OddKind::Folder && !linked) {
                ASSERT_TRUE(QDir(settingsFilePath()).removeRecursively());
            } else {
                ASSERT_TRUE(QFile::remove(settingsFilePath()));
            }
        }
    }

    // A link to nothing: told the same way, and nothing is made where it
    // points.
    const QString nowhere = elsewhere + QStringLiteral("/gone/kestrova5.ini");
    // The folder "gone" does not exist either, so a save that followed the link would have to
    // create it first. The check below that it is still absent shows that nothing tried.
    ASSERT_TRUE(QFile::link(nowhere, settingsFilePath()));
    prefsHost.messages.clear();
    startFresh();
    LoadPreferences();
    ASSERT_EQ(prefsHost.messages.size(), 1) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("it is a link to nothing (") + nowhere
                                               + QStringLiteral("), not to a regular file")))
        << prefsHost.messages[0].toStdString();
    EXPECT_TRUE(
        prefsHost.messages[0].contains(QStringLiteral(" as it is and does not save its settings in this run.")));
    EXPECT_EQ(SavePreferences(SaveFailureNotice::Caller), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/gone")));
    EXPECT_TRUE(QFileInfo(settingsFilePath()).isSymLink());
    ASSERT_TRUE(QFile::remove(settingsFilePath()));
    // The start raised this flag for the dangling link. Left up, it would hold back the next save
    // without a word, and there would be no file to move to the target.
    settingsGuards().DamagedFileNotKept = false;

    // A link to a regular file: read, and written through.
    prefs().PrefMaxBatchThreads = 3;
    SavePreferences();
    const QString target = elsewhere + QStringLiteral("/kestrova5.ini");
    // The file is saved in its normal place, then moved out and linked back, so the target is a
    // real settings file and the link is the only thing at the settings path.
    ASSERT_TRUE(QFile::rename(settingsFilePath(), target));
    ASSERT_TRUE(QFile::link(target, settingsFilePath()));
    prefsHost.messages.clear();
    startFresh();
    LoadPreferences();
    EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prefs().PrefMaxBatchThreads, 3);
    prefs().PrefMaxBatchThreads = 4;
    ASSERT_EQ(SavePreferences(), std::nullopt);
    // Writing a new file and renaming it onto the settings path would replace the link with a
    // regular file. The save has to go to the link's target instead.
    EXPECT_TRUE(QFileInfo(settingsFilePath()).isSymLink());
    EXPECT_EQ(QFileInfo(settingsFilePath()).symLinkTarget(), target);
    // The pattern with a star after the name would also show a temporary left beside the target.
    EXPECT_EQ(QDir(elsewhere).entryList({QStringLiteral("kestrova5.ini*")}),
              QStringList{QStringLiteral("kestrova5.ini")});
    startFresh();
    LoadPreferences();
    EXPECT_EQ(prefs().PrefMaxBatchThreads, 4);
}

// ------------------------------------------------------------ the writer's guards

TEST_F(SettingsTest, AfterACrashTheFileStaysByteIdentical)
{
    prefs().PrefKeepDate = true;
    SavePreferences();
    const QByteArray before = settingsBytes();
    ASSERT_FALSE(before.isEmpty());

    // an exception escaped an event: from then on nothing is written
    settingsGuards().UnhandledExceptionOccurred = true;
    // Three kinds of state are changed after the flag is up, so a save that went through would
    // surely give other bytes.
    prefs().PrefKeepDate = false;
    prefs().PrefMaxBatchThreads = 5;
    setMainWindowFrame({1, 2, 300, 400});
    SavePreferences();
    EXPECT_EQ(settingsBytes(), before);
    // A save that turns back early must not leave its own flag up, since SavingSettings itself
    // makes later saves do nothing.
    EXPECT_FALSE(settingsGuards().SavingSettings);
    EXPECT_FALSE(LoadingSettings);
}

TEST_F(SettingsTest, RefusedSavesLeaveFileAndFlags)
{
    SavePreferences();
    const QByteArray before = settingsBytes();
    prefs().PrefKeepDate = true;
    // Loops over pointers to the two flags, so both get the same steps. SavingSettings stands for
    // a save that begins while another is running.
    for (bool* flag : {&settingsGuards().SettingsWereReset, &settingsGuards().SavingSettings}) {
        *flag = true;
        SavePreferences();
        EXPECT_EQ(settingsBytes(), before);
        // The refused save must leave the flag as it found it. Clearing SavingSettings here would
        // open the way for a third save while the first is still at work.
        EXPECT_TRUE(*flag);
        EXPECT_FALSE(LoadingSettings);
        *flag = false;
    }
}

TEST_F(SettingsTest, SaveRestoresTheLoadingFlagAndLeavesNoTemporaryFile)
{
    // The save has to put back the value it found, not simply false. Otherwise a window that is
    // still filling its controls would be taken as loaded.
    LoadingSettings = true;
    SavePreferences();
    EXPECT_TRUE(LoadingSettings) << "a save during a window's loading keeps that loading on";
    EXPECT_FALSE(settingsGuards().SavingSettings);
    LoadingSettings = false;
    SavePreferences();
    // Hidden files are listed too, so a temporary whose name begins with a dot would be seen.
    EXPECT_EQ(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kestrova5.ini")});
}

// A save that fails at its flush (an injected full disk) leaves the old
// file byte for byte, and the user is told once which file and why, until
// the file is saved again.
TEST_F(SettingsTest, AFailedSaveKeepsTheOldFileAndIsToldOnce)
{
    prefs().PrefKeepDate = true;
    SavePreferences();
    const QByteArray before = settingsBytes();
    ASSERT_FALSE(before.isEmpty());
    // The fault is tied to the settings path alone; saves to other paths go on.
    platform::setSaveFaultForTesting([](const QString& path) -> std::optional<QString> {
        if (path == settingsFilePath())
            return QStringLiteral("No space left on device");
        return std::nullopt;
    });
    prefs().PrefKeepDate = false;
    prefs().PrefMaxBatchThreads = 5;
    // Two failing saves in a row, where the second must add no message. The result of the first is
    // kept to show that the failure is returned as well as told.
    const std::optional<QString> failure = SavePreferences();
    SavePreferences();
    EXPECT_EQ(settingsBytes(), before);
    ASSERT_TRUE(failure);
    ASSERT_EQ(prefsHost.messages.size(), 1) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prefsHost.messages[0].contains(QDir::toNativeSeparators(settingsFilePath())));
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("No space left on device")));
    // The quit tells it itself (it cannot wait for the event loop): the
    // message comes back and the host is not asked.
    const std::optional<QString> atQuit = SavePreferences(SaveFailureNotice::Caller);
    // The failure comes back to the caller although the host was already told of it; being told
    // once limits the messages, not the return value.
    ASSERT_TRUE(atQuit);
    EXPECT_TRUE(atQuit->contains(QDir::toNativeSeparators(settingsFilePath())));
    EXPECT_EQ(prefsHost.messages.size(), 1);
    EXPECT_EQ(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kestrova5.ini")});

    platform::setSaveFaultForTesting({});
    // A save that works also ends the silence, so the next failure counts as a new one.
    EXPECT_EQ(SavePreferences(), std::nullopt);
    EXPECT_NE(settingsBytes(), before);
    // Saved again: a later failure is told again.
    platform::setSaveFaultForTesting([](const QString&) { return std::optional<QString>(QStringLiteral("EIO")); });
    SavePreferences();
    platform::setSaveFaultForTesting({});
    // One message from the first failing pair and one from the failure after the good save.
    EXPECT_EQ(prefsHost.messages.size(), 2);
}

// The quit on a real full disk: a 1 MB tmpfs on the per-user folder, filled
// with dd (root only; skipped elsewhere).
TEST_F(SettingsTest, AFullDiskAtQuitKeepsTheOldFile)
{
    test::FullDiskFolder disk(userFolder());
    if (!disk.isMounted()) {
        GTEST_SKIP() << disk.skipReason().toStdString();
    }
    prefs().PrefKeepDate = true;
    // The good save has to come before the disk is filled, so that there is an old file to keep.
    ASSERT_EQ(SavePreferences(), std::nullopt);
    const QByteArray before = settingsBytes();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());

    prefs().PrefKeepDate = false;
    const std::optional<QString> failure = SavePreferences(SaveFailureNotice::Caller);
    EXPECT_EQ(settingsBytes(), before);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QDir::toNativeSeparators(settingsFilePath()))) << failure->toStdString();
    // The reason is the system's own text for a full disk, not one set by the test, so it shows
    // that the real error reaches the message.
    EXPECT_TRUE(failure->contains(QStringLiteral("No space left on device"))) << failure->toStdString();
    // A temporary left behind would go on filling the disk. The pattern asks for a dot after the
    // file name, so the settings file itself does not match.
    EXPECT_FALSE(QDir(userFolder())
                     .entryList(QDir::Files | QDir::Hidden)
                     .contains(QRegularExpression(QStringLiteral("^kestrova5\\.ini\\."))));
    // The next start reads what the last good save wrote.
    startFresh();
    LoadPreferences();
    EXPECT_TRUE(prefs().PrefKeepDate);
}

// A kill between the write and the rename leaves "kestrova5.ini.XXXXXX";
// the next start removes it (and only such files).
TEST_F(SettingsTest, AStaleTemporaryIsRemovedAtTheStart)
{
    SavePreferences();
    const QByteArray before = settingsBytes();
    makeFileAt(userFolder() + QStringLiteral("/kestrova5.ini.q7Zx0a"), "half");
    makeFileAt(userFolder() + QStringLiteral("/mine.prf.Ab12Cd"), "half");
    makeFileAt(userFolder() + QStringLiteral("/mine.prf"), "preset");
    // Returns what it removed: the two temporaries, and neither of the whole files.
    EXPECT_EQ(removeStaleUserSaveTemporaries().size(), 2);
    QStringList left = QDir(userFolder()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("kestrova5.ini"), QStringLiteral("mine.prf")}));
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SettingsTest, SaveWithoutTheUserFolderWritesNothing)
{
    // The folder goes away while the program runs. The save must neither create it again nor leave
    // one of its flags up.
    ASSERT_TRUE(QDir(userFolder()).removeRecursively());
    SavePreferences();
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
    EXPECT_FALSE(QFileInfo::exists(userFolder()));
    EXPECT_FALSE(settingsGuards().SavingSettings);
    EXPECT_FALSE(LoadingSettings);
}

TEST_F(SettingsTest, ResetDeletesTheFileAndStopsLaterSaves)
{
    SavePreferences();
    // A preset in the same folder, to show that the reset takes the settings file and nothing of
    // the user's beside it.
    makeFileAt(userFolder() + QStringLiteral("/keep.prf"));
    resetSettingsFile();
    EXPECT_TRUE(settingsGuards().SettingsWereReset);
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
    EXPECT_TRUE(QFileInfo::exists(userFolder() + QStringLiteral("/keep.prf")));
    // Without the guard flag the save at the quit would write the old values straight back and
    // undo the reset.
    SavePreferences();
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
}

// ------------------------------------------------------------ writer details

TEST_F(SettingsTest, WriterEdgeCases)
{
    // executable rows: every row is written, under the indexes 0 to n - 1,
    // and the count equals the rows written
    prefs().FFmpegExecutables = {{QStringLiteral("a"), QStringLiteral("/x/A"), false},
                                 {QStringLiteral("a2"), QStringLiteral("/x/a"), false},
                                 {QStringLiteral("b"), QStringLiteral("/x/B"), false}};
    // Without a destination the entry is left out altogether; an empty one would be a different
    // text. The check below pins its two neighbours standing directly together.
    workingFolders().OutputPath.reset();
    setMainWindowFrame({-5, -7, 800, 600});
    // The writer puts "</key>" and a line break into the file unchanged. A reader ends such a
    // value at its first "</", so this text does not come back whole.
    prefs().PrefPrefixText = QStringLiteral("a</key>b<c\nd");
    SavePreferences();
    QString text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryCount 3 </key>")));
    // The paths "/x/A" and "/x/a" differ in case alone and are kept as two rows. None of these
    // files exists, and the writer does not ask.
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryName0 a</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryPath1 /x/a</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryPath2 /x/B</key>")));
    EXPECT_EQ(keyNames(text).filter(QStringLiteral("FFmpegBinaryPath")).size(), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryDefault2 0</key>"))) << "no row in use";
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<key>PrefSubsCharsetEncoding 1</key>\r\n <false/>\r\n<key>SubsExtractToFormat 0</key><false/>\r\n")))
        << "no outputPath entry without a destination folder";
    EXPECT_TRUE(text.contains(QStringLiteral("<key>Window_Pos_Top -7</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>PrefPrefixText a</key>b<c\nd</key><false/>\r")));

    // the marked row carries 1
    prefs().FFmpegExecutables = {{QStringLiteral("a"), QStringLiteral("/x/A"), false},
                                 {QStringLiteral("b"), QStringLiteral("/x/B"), true},
                                 {QStringLiteral("c"), QStringLiteral("/x/C"), false}};
    SavePreferences();
    text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryName2 c</key>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<key>FFmpegBinaryDefault1 1</key>")));
    // Looks for an entry ending in 1 directly before a name entry. The default flag of a row is
    // followed by the name of the next, so the marked row 1 is seen before FFmpegBinaryName2. The
    // third row is needed for this: after the last row no name follows.
    EXPECT_EQ(text.count(QStringLiteral(" 1</key>\r\n <false/>\r\n<key>FFmpegBinaryName")), 1);
}

// ------------------------------------------------------------ reader details

TEST_F(SettingsTest, WindowPlacesAreCheckedAgainstTheScreen)
{
    SavePreferences();
    const QString good = settingsText();
    struct Row {
        const char* key;
        const char* value;
        std::function<void()> expect;
    };
    const WindowFrame start = mainWindowFrame(); // {0, 0, 1000, 580}
    // For a 1920 x 1080 screen. A height of 100 is too small and gives the start value, while 1060
    // is cut to 75 % of 1080, which is 810; a width of 1900 is cut to 1728. A top of 33.9 loses
    // its fraction. The preview may begin at column 1919, the last one, but a top of 1080 lies
    // below the screen and gives 50.
    const std::vector<Row> rows = {
        {"Window_Height", "100", [&] { EXPECT_EQ(mainWindowFrame().height, start.height); }},
        {"Window_Height", "1060", [&] { EXPECT_EQ(mainWindowFrame().height, 810); }},
        {"Window_Height", "many", [&] { EXPECT_EQ(mainWindowFrame().height, start.height); }},
        {"Window_Width", "250", [&] { EXPECT_EQ(mainWindowFrame().width, 250); }},
        {"Window_Width", "1900", [&] { EXPECT_EQ(mainWindowFrame().width, 1728); }},
        {"Window_Pos_Top", "0", [&] { EXPECT_EQ(mainWindowFrame().top, start.top); }},
        {"Window_Pos_Top", "900", [&] { EXPECT_EQ(mainWindowFrame().top, start.top); }},
        {"Window_Pos_Top", "33.9", [&] { EXPECT_EQ(mainWindowFrame().top, 33); }},
        {"Settings_Pos_Top", "500", [&] { EXPECT_EQ(windowPlaces().SettingsWindowTop, mainWindowFrame().top + 20); }},
        {"Settings_Pos_Top", "300", [&] { EXPECT_EQ(windowPlaces().SettingsWindowTop, 300); }},
        {"Settings_Pos_Left", "0", [&] { EXPECT_EQ(windowPlaces().SettingsWindowLeft, mainWindowFrame().left + 50); }},
        {"Advanced_Pos_Top", "-4", [&] { EXPECT_EQ(windowPlaces().AdvancedWindowTop, mainWindowFrame().top + 20); }},
        {"Preview_Pos_Top", "0", [&] { EXPECT_EQ(previewWindowFrame().top, 50); }},
        {"Preview_Pos_Left", "-30", [&] { EXPECT_EQ(previewWindowFrame().left, -30); }},
        // far outside the screen: the first places
        {"Preview_Pos_Top", "9000000000000000", [&] { EXPECT_EQ(previewWindowFrame().top, 50); }},
        {"Preview_Pos_Top", "1080", [&] { EXPECT_EQ(previewWindowFrame().top, 50); }},
        {"Preview_Pos_Left", "-9000000000000000", [&] { EXPECT_EQ(previewWindowFrame().left, 0); }},
        {"Preview_Pos_Left", "1919", [&] { EXPECT_EQ(previewWindowFrame().left, 1919); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.value);
        // Each row starts again from the same good text with one entry changed, so the rows do not
        // depend on their order.
        loadText(withValue(good, QLatin1String(row.key), QLatin1String(row.value)));
        row.expect();
    }

    // without "Settings_Pos_Top": 20 below where the main window was at the start
    setMainWindowFrame({0, 0, 1000, 580});
    writeSettingsText(withoutEntry(withValue(good, QStringLiteral("Window_Pos_Top"), QStringLiteral("300")),
                                   QStringLiteral("Settings_Pos_Top")));
    startFresh();
    // Set after startFresh(), where the load will find it. The window is at 44 when the load
    // begins and at 300 after it, yet the settings window goes to 44 + 20 = 64 and not to 320: the
    // fallback comes from the place before the stored one was applied.
    setMainWindowFrame({0, 44, 1000, 580});
    LoadPreferences();
    EXPECT_EQ(mainWindowFrame().top, 300);
    EXPECT_EQ(windowPlaces().SettingsWindowTop, 64);
}

TEST_F(SettingsTest, PresetChoicesAreChecked)
{
    SavePreferences();
    const QString good = settingsText();
    // Writes one name into both the preset and the preset name entry. withValue() gives back a
    // changed text, so the calls build on each other and `good` stays as it is.
    const auto withPreset = [&](const char* container, const char* name, const char* method) {
        QString t = withValue(good, QStringLiteral("currentEncodeContainer"), QLatin1String(container));
        t = withValue(t, QStringLiteral("currentEncodepreset"), QLatin1String(name));
        t = withValue(t, QStringLiteral("currentEncodepresetName"), QLatin1String(name));
        return withValue(t, QStringLiteral("currentEncodeLoadMethode"), QLatin1String(method));
    };
    // The one preset file that exists. The rows with load method 0 stand or fall with it.
    makeFileAt(userFolder() + QStringLiteral("/Mine.prf"));
    struct Row {
        const char* what;
        QString text;
        const char* expectedName;
        qint64 expectedMethod;
    };
    // Method 0 needs a preset file of that name, and method 1 a plain name. When the container is
    // empty, the file is gone or the name holds a path, the whole choice becomes the MOV preset
    // with method 1. A method outside 0 and 1 changes just the method: with 7 the name "Mine"
    // stays and the method reads as 1.
    const std::vector<Row> rows = {
        {"user preset that exists", withPreset("MKV", "Mine", "0"), "Mine", 0},
        {"user preset that is gone", withPreset("MKV", "Gone", "0"), "MOV Container [.mov]", 1},
        {"empty container", withPreset("", "Mine", "1"), "MOV Container [.mov]", 1},
        {"a name that leaves the folder", withPreset("MKV", "../Mine", "0"), "MOV Container [.mov]", 1},
        {"a path as built-in name", withPreset("MKV", "/etc/passwd", "1"), "MOV Container [.mov]", 1},
        {"a load method that is neither 0 nor 1", withPreset("MKV", "Mine", "7"), "Mine", 1},
        {"a huge load method", withPreset("MKV", "Mine", "-9000000000000000"), "Mine", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        loadText(row.text);
        EXPECT_EQ(outputChoices().CurrentEncodePresetName, QLatin1String(row.expectedName));
        EXPECT_EQ(outputChoices().CurrentEncodeLoadMethode, row.expectedMethod);
    }

    // an empty watch-folder preset name: all four come from the current preset
    QString t = withPreset("MKV", "Mine", "0");
    // An empty name, not a missing entry. The container and method stored for the watch folder are
    // then given up too, so the four values always fit together.
    t = withValue(t, QStringLiteral("WatchFolderEncodepresetName"), QString());
    loadText(t);
    EXPECT_EQ(outputChoices().WatchFolderEncodeContainer, QStringLiteral("MKV"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepreset, QStringLiteral("Mine"));
    EXPECT_EQ(outputChoices().WatchFolderEncodepresetName, QStringLiteral("Mine"));
    EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 0);

    // without "currentEncodepreset" the lookup does not land in the name entry
    loadText(withoutEntry(withPreset("MKV", "Mine", "0"), QStringLiteral("currentEncodepreset")));
    // The two checks differ because the entries are separate: the name is read from its own entry,
    // while the missing preset entry leaves the start value.
    EXPECT_EQ(outputChoices().CurrentEncodePresetName, QStringLiteral("Mine"));
    EXPECT_EQ(outputChoices().CurrentEncodePreset, QStringLiteral("MOV Container [.mov]")) << "the start value stays";
}

TEST_F(SettingsTest, ExecutableListIsRebuilt)
{
    // Makes the file and returns its path, so a file deleted in one round is there again in the
    // next.
    const auto exe = [&](int i) { return makeFileAt(home() + QStringLiteral("/ff/ffmpeg%1").arg(i)); };
    // Writes a list of n rows with row `marked` in use, then starts again. The file to delete goes
    // after the save and before the start, so the settings name a path that is gone by then; -1
    // deletes nothing. The list is returned as it was written, since the load replaces the one in
    // the preferences.
    const auto listOf = [&](int n, int marked, int deleted) {
        std::vector<FFmpegExecutableEntry> list;
        for (int i = 0; i < n; ++i)
            list.push_back({QStringLiteral("build %1").arg(i), exe(i), i == marked});
        prefs().FFmpegExecutables = list;
        SavePreferences();
        if (deleted >= 0)
            QFile::remove(list[size_t(deleted)].path);
        startFresh();
        LoadPreferences();
        return list;
    };

    // entry 1 is gone and was the one in use: it stays listed, marked
    // missing; row 0 is in use now, and the user is told
    auto written = listOf(3, 1, 1);
    // A missing file keeps its row, so the indexes of the others do not move: "build 2" is still
    // row 2.
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 3u);
    EXPECT_TRUE(prefs().FFmpegExecutables[1].missing);
    EXPECT_FALSE(prefs().FFmpegExecutables[1].isDefault);
    EXPECT_EQ(prefs().FFmpegExecutables[2].name, QStringLiteral("build 2"));
    EXPECT_TRUE(prefs().FFmpegExecutables[0].isDefault);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), written[0].path);
    ASSERT_EQ(prefsHost.messages.size(), 1);
    // The message names the path that was in use, not the one that took its place.
    EXPECT_TRUE(prefsHost.messages[0].contains(QDir::toNativeSeparators(written[1].path)));
    prefsHost.messages.clear();

    // entry 1 in use stays in use after entry 2 is added
    written = listOf(3, 1, -1);
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 3u);
    EXPECT_TRUE(prefs().FFmpegExecutables[1].isDefault);
    EXPECT_FALSE(prefs().FFmpegExecutables[0].isDefault);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), written[1].path);

    // twelve entries: 10 and 11 keep their own names and paths
    written = listOf(12, 11, -1);
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 12u);
    // Index 1 is the beginning of 10 and 11, so these are the rows that would get each other's
    // values if a lookup matched part of a name.
    for (int i : {1, 10, 11}) {
        EXPECT_EQ(prefs().FFmpegExecutables[size_t(i)].name, written[size_t(i)].name);
        EXPECT_EQ(prefs().FFmpegExecutables[size_t(i)].path, written[size_t(i)].path);
    }
    EXPECT_TRUE(prefs().FFmpegExecutables[11].isDefault);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), written[11].path);
}

TEST_F(SettingsTest, OptionValuesAreChecked)
{
    SavePreferences();
    const QString good = settingsText();
    const Preferences defaults;
    struct Row {
        const char* what;
        QString text;
        std::function<void()> expect;
    };
    // A bad value gives the default or the empty text, not a repaired piece: "5 -i /etc/passwd"
    // does not become 5. For booleans a missing entry has two meanings: the close-settings option
    // is then on, as just a 0 turns it off, while command-line editing is off, as just a 1 turns
    // it on. Blanks are part of a sub-folder name, but ".." is refused.
    const std::vector<Row> rows = {
        {"empty probe size", withValue(good, QStringLiteral("PrefProbeSize"), QString()),
         [] { EXPECT_EQ(prefs().PrefProbeSize, QStringLiteral("50")); }},
        {"empty analyze duration", withValue(good, QStringLiteral("PrefAnalyzeduration"), QString()),
         [] { EXPECT_EQ(prefs().PrefAnalyzeduration, QStringLiteral("100")); }},
        {"probe size that is not a number",
         withValue(good, QStringLiteral("PrefProbeSize"), QStringLiteral("5 -i /etc/passwd")),
         [&] { EXPECT_EQ(prefs().PrefProbeSize, defaults.PrefProbeSize); }},
        {"probe size with eight digits", withValue(good, QStringLiteral("PrefProbeSize"), QStringLiteral("12345678")),
         [&] { EXPECT_EQ(prefs().PrefProbeSize, defaults.PrefProbeSize); }},
        {"probe size missing", withoutEntry(good, QStringLiteral("PrefProbeSize")),
         [&] { EXPECT_EQ(prefs().PrefProbeSize, defaults.PrefProbeSize); }},
        {"close-settings entry holding 1",
         withValue(good, QStringLiteral("PrefSCloseSettingsWindowWhenConverting"), QStringLiteral("1")),
         [] { EXPECT_TRUE(prefs().PrefSCloseSettingsWindowWhenConverting); }},
        {"close-settings entry missing", withoutEntry(good, QStringLiteral("PrefSCloseSettingsWindowWhenConverting")),
         [] { EXPECT_TRUE(prefs().PrefSCloseSettingsWindowWhenConverting); }},
        {"close-settings entry holding 0",
         withValue(good, QStringLiteral("PrefSCloseSettingsWindowWhenConverting"), QStringLiteral("0")),
         [] { EXPECT_FALSE(prefs().PrefSCloseSettingsWindowWhenConverting); }},
        {"command-line editing missing", withoutEntry(good, QStringLiteral("PrefEditCommandLine")),
         [] { EXPECT_FALSE(prefs().PrefEditCommandLine); }},
        {"notification under its stored key",
         withValue(good, QStringLiteral("PrefShowNortification"), QStringLiteral("1")),
         [] { EXPECT_TRUE(prefs().PrefShowNotification); }},
        {"prefix text missing", withoutEntry(good, QStringLiteral("PrefPrefixText")),
         [] { EXPECT_EQ(prefs().PrefPrefixText, QString()); }},
        {"prefix text holding a path", withValue(good, QStringLiteral("PrefPrefixText"), QStringLiteral("../../x/")),
         [] { EXPECT_EQ(prefs().PrefPrefixText, QString()); }},
        {"sub-folder name that climbs", withValue(good, QStringLiteral("PrefSubFolderName"), QStringLiteral("..")),
         [] { EXPECT_EQ(prefs().PrefSubFolderName, QString()); }},
        {"sub-folder name", withValue(good, QStringLiteral("PrefSubFolderName"), QStringLiteral(" done ")),
         [] { EXPECT_EQ(prefs().PrefSubFolderName, QStringLiteral(" done ")); }},
        {"stored rows select their rows",
         withValue(withValue(good, QStringLiteral("PrefSubsAutoAdding"), QStringLiteral("2")),
                   QStringLiteral("PrefAfterFinished"), QStringLiteral("5")),
         [] {
             // Files keep the number of the row and not its text. Changing the order of these
             // lists would give existing files another meaning, which these two texts would show.
             EXPECT_EQ(rowText(PrefSubsAutoAddingRows(), prefs().PrefSubsAutoAdding),
                       QStringLiteral("Add as Soft Subtitles"));
             EXPECT_EQ(rowText(PrefAfterFinishedRows(), prefs().PrefAfterFinished),
                       QStringLiteral("Shutdown System Once"));
         }},
        {"a row that is not a number", withValue(good, QStringLiteral("PrefAfterFinished"), QStringLiteral("x")),
         [&] { EXPECT_EQ(prefs().PrefAfterFinished, defaults.PrefAfterFinished); }},
        {"a negative row", withValue(good, QStringLiteral("PrefSubsAutoAdding"), QStringLiteral("-1")),
         [&] { EXPECT_EQ(prefs().PrefSubsAutoAdding, defaults.PrefSubsAutoAdding); }},
        {"a relative output path", withValue(good, QStringLiteral("outputPath"), QStringLiteral("Desktop")),
         [] { EXPECT_EQ(workingFolders().OutputPath->path(), defaultOutputFolderPath()); }},
        {"a subtitle format row", withValue(good, QStringLiteral("SubsExtractToFormat"), QStringLiteral("3")),
         [] { EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 3); }},
        {"a subtitle format past the rows",
         withValue(good, QStringLiteral("SubsExtractToFormat"), QStringLiteral("9000000000000000")),
         [] { EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 0); }},
        {"a watch-folder load method out of range",
         withValue(good, QStringLiteral("WatchFolderEncodeLoadMethode"), QStringLiteral("2")),
         [] { EXPECT_EQ(outputChoices().WatchFolderEncodeLoadMethode, 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        loadText(row.text);
        row.expect();
    }

    // fewer processors than the stored core row: the row stays the first one
    prefs().PrefCoreSelecting = 9;
    SavePreferences();
    // The second argument is the number of processors. The row list for cores follows from it, so
    // row 9, stored on a larger machine, has no counterpart with 4 and falls back to 0.
    startFresh(true, 4);
    LoadPreferences();
    EXPECT_EQ(prefs().PrefCoreSelecting, 0);
}

TEST_F(SettingsTest, HandEditedFilesReadTheSame)
{
    prefs().PrefKeepDate = true;
    prefs().PrefMaxBatchThreads = 2;
    prefs().PrefSuffix = true;
    prefs().PrefSuffixText = QStringLiteral("end");
    SavePreferences();
    const QString good = settingsText();
    // other line ends, no header and no trailer; the file keeps reading
    for (const QString& lineEnd : {QStringLiteral("\n"), QStringLiteral("\r")}) {
        QString text = good;
        text.replace(QStringLiteral("\r\n"), lineEnd);
        // The header text holds no line end, so an empty first line stays behind, which the reader
        // has to pass over.
        text.remove(keyFileHeaderLine());
        loadText(text);
        // Other line ends and a missing header are no damage: nothing is told, and no copy is
        // made.
        EXPECT_TRUE(prefsHost.messages.isEmpty()) << prefsHost.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(QDir(userFolder()).entryList({QStringLiteral("*.damaged")}).isEmpty());
        EXPECT_TRUE(prefs().PrefKeepDate);
        EXPECT_EQ(prefs().PrefMaxBatchThreads, 2);
        EXPECT_TRUE(prefs().PrefSuffix);
        EXPECT_EQ(prefs().PrefSuffixText, QStringLiteral("end"));
    }
}

// Values are written unescaped, so these texts do appear in the file as "PrefSuffix 1" and the
// like. The lookup takes a key only where an entry begins; the three flags checked at the end
// would turn true if it searched the plain text.
TEST_F(SettingsTest, KeyTextsInsideValuesStayValues)
{
    // The prefix text is written before the suffix entries and holds their
    // key texts; a save and a restart give both texts back unchanged.
    prefs().PrefPrefixText = QStringLiteral("PrefSuffixText mine <key>PrefSuffix 1 PrefUseSubFolder 1");
    prefs().PrefSuffixText = QStringLiteral("<encoding date>");
    // The same for a text that looks like a flag with no "<key>" before it, in an entry of the
    // one-line form.
    prefs().PrefSubFolderName = QStringLiteral("PrefAskForFileName 1");
    restart();
    EXPECT_EQ(prefs().PrefPrefixText, QStringLiteral("PrefSuffixText mine <key>PrefSuffix 1 PrefUseSubFolder 1"));
    EXPECT_EQ(prefs().PrefSuffixText, QStringLiteral("<encoding date>"));
    EXPECT_FALSE(prefs().PrefSuffix);
    EXPECT_FALSE(prefs().PrefUseSubFolder);
    EXPECT_FALSE(prefs().PrefAskForFileName);
}

// A start and a close with nothing done in between leave the file as it
// was, from the first start on: the places of windows that were never
// opened are written back as they were read.
TEST_F(SettingsTest, AStartAndCloseWithoutChangesLeaveTheFileByteIdentical)
{
    LoadPreferences(); // the first start: no file
    SavePreferences();
    const QByteArray first = settingsBytes();
    // Several rounds, so that a value that moves a little with each start, such as a place
    // computed from another place, is seen as well.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        restart();
        EXPECT_EQ(settingsText().toStdString(), QString::fromUtf8(first).toStdString());
    }

    // places the reader adjusts (out of range, so they take their
    // fallbacks) are also written back as they were
    QString text = QString::fromUtf8(first);
    // withValue() puts -5 and 5000 into the file. The reader does not use such places, but the
    // writer has to keep them.
    text = withValue(text, QStringLiteral("Settings_Pos_Left"), QStringLiteral("-5"));
    text = withValue(text, QStringLiteral("Advanced_Pos_Top"), QStringLiteral("5000"));
    writeSettingsText(text);
    startFresh();
    LoadPreferences();
    // In the running program the place is the fallback, 20 below the main window; the file is
    // compared after the save and still says 5000.
    EXPECT_EQ(windowPlaces().AdvancedWindowTop, mainWindowFrame().top + 20);
    SavePreferences();
    EXPECT_EQ(settingsText().toStdString(), text.toStdString());

    // a window moved in this run writes its new place
    windowPlaces().AdvancedWindowTop = 77;
    // The place now differs from the one the load set, and that is what makes the writer give up
    // the stored 5000 for 77.
    SavePreferences();
    EXPECT_TRUE(settingsText().contains(QStringLiteral("<key>Advanced_Pos_Top 77</key>")));
}

// Twelve entries as a user's file held them: seven of one path, four files
// that are gone, one script that is no ffmpeg. After a start and a quit the
// count equals the entries written and every file that was listed is still
// listed once (the missing ones marked); the user is told once.
TEST_F(SettingsTest, ExecutableListSurvivesAStartAndAQuit)
{
    const QString ffmpeg = makeFileAt(home() + QStringLiteral("/bin/ffmpeg"));
    const QString script = makeFileAt(home() + QStringLiteral("/bin/failing.sh"), "#!/bin/sh\nexit 1\n");
    // The layout of the twelve: 0 to 6 are the same file, 7 to 10 are gone, and 11 is the script.
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths << ffmpeg;
    for (int i = 0; i < 4; ++i)
        paths << home() + QStringLiteral("/gone/ffmpeg%1").arg(i);
    paths << script;
    // Built by hand and not by the writer, which would need the list in the preferences first. It
    // has the header, the list and the trailer, and no other entry.
    QString text = keyFileHeaderLine() + QStringLiteral("\r\n")
        + twoLineValueEntry(QStringLiteral("FFmpegBinaryCount"), QStringLiteral("12 "));
    for (int i = 0; i < 12; ++i) {
        const QString index = QString::number(i);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryName") + index, QStringLiteral("build ") + index);
        text += twoLineValueEntry(QStringLiteral("FFmpegBinaryPath") + index, paths[i]);
        // Row 8 is marked, which is the second of the missing files, "/gone/ffmpeg1".
        text += twoLineBooleanEntry(QStringLiteral("FFmpegBinaryDefault") + index, i == 8); // a missing one
    }
    text += keyFileTrailer();
    loadText(text);

    const auto& list = prefs().FFmpegExecutables;
    // Seven equal paths fold into one row, and with four missing files and the script that gives 1
    // + 4 + 1 = 6.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].path, ffmpeg);
    EXPECT_FALSE(list[0].missing);
    for (size_t i = 1; i <= 4; ++i) {
        // After the folding, rows 1 to 4 hold what was written as 7 to 10, hence the step of 6:
        // row 1 is paths[7].
        EXPECT_EQ(list[i].path, paths[int(i) + 6]);
        EXPECT_TRUE(list[i].missing);
        EXPECT_FALSE(list[i].isDefault);
    }
    // The script exists as a file, so it stays listed and is not marked missing, although it is no
    // ffmpeg.
    EXPECT_EQ(list[5].path, script);
    EXPECT_TRUE(list[0].isDefault) << "the one in use is missing: the first file there takes its place";
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), ffmpeg);
    ASSERT_EQ(prefsHost.messages.size(), 1) << prefsHost.messages.join(QStringLiteral(" | ")).toStdString();
    // One message covers both facts: the missing file that was in use, and the paths listed more
    // than once.
    EXPECT_TRUE(prefsHost.messages[0].contains(paths[8]));
    EXPECT_TRUE(prefsHost.messages[0].contains(QStringLiteral("more than once")));

    // the quit writes all six, the count says six
    SavePreferences();
    const QString written = settingsText();
    EXPECT_TRUE(written.contains(QStringLiteral("<key>FFmpegBinaryCount 6 </key>")));
    EXPECT_EQ(keyNames(written).filter(QStringLiteral("FFmpegBinaryPath")).size(), 6);

    // the next start finds the same list and has nothing to tell
    prefsHost.messages.clear();
    startFresh();
    LoadPreferences();
    // The missing rows are written with the rest and marked again at this start. Since none of
    // them is in use any more and no path is doubled, there is nothing left to tell.
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 6u);
    EXPECT_TRUE(prefs().FFmpegExecutables[3].missing);
    EXPECT_TRUE(prefsHost.messages.isEmpty());
    SavePreferences();
    EXPECT_EQ(settingsText(), written);
}

// The user's own ffmpeg in the per-user folder, found when the file lists
// none, is used but not marked.
TEST_F(SettingsTest, TheUserFoldersFFmpegIsUsedUnmarked)
{
    SavePreferences();
    const QString good = settingsText();
    // Made after the save, so the text in `good` lists no executable; the load then finds this
    // file by itself.
    const QString own = makeFileAt(userFolder() + QStringLiteral("/ffmpeg"));
    loadText(good);
    ASSERT_EQ(prefs().FFmpegExecutables.size(), 1u);
    // Unlike at the first start, a settings file exists here and marks nothing. The file is still
    // the current executable, so "current" does not imply "marked".
    EXPECT_FALSE(prefs().FFmpegExecutables[0].isDefault);
    ASSERT_TRUE(ffmpegCapabilities().CurrentFFmpegExecutable);
    EXPECT_EQ(ffmpegCapabilities().CurrentFFmpegExecutable->path(), own);
    SavePreferences();
    // The found row is written into the list with a 0, so the save does not turn it into the
    // user's choice.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("<key>FFmpegBinaryDefault0 0</key>")));
}
