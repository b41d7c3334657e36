// The presets menu: its shape, the user presets it lists, what a choice
// applies and records, and the order of the rules and loads of each kind of
// built-in entry.

#include "ui/main/frame_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "ffmpeg/ffmpeg_check.h"
#include "platform/user_folders.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/user_preset_menu.h"
#include "presets/builtin_presets.h"
#include "presets/preset_loader.h"
#include "presets/preset_saver.h"
#include "rules/rules_host.h"
#include "support/menu_helpers.h"
#include "support/odd_files.h"
#include "support/test_support.h"
#include "ui/presets/preset_apply.h"
#include "ui/presets/preset_menu.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrova::test {
namespace {

// An empty result means that no ffmpeg was found on this machine; the caller then skips its test
// instead of failing.
QString cmdlineFFmpeg()
{
    return findTool(QStringLiteral("ffmpeg"));
}

// Replaces what the file held and returns false when it cannot be opened or takes fewer bytes than
// given. The file closes as the function returns, so a reader that comes next finds the whole
// content.
bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Whether `expected` stand in `lines` in this order, other lines between.
bool inOrder(const QStringList& lines, const QStringList& expected)
{
    // The index from which the next expected line is searched; it only moves forward, which is
    // what makes the check one of order.
    qsizetype at = 0;
    for (const QString& e : expected) {
        at = lines.indexOf(e, at);
        if (at < 0)
            return false;
        // Steps past the match, so a line expected twice must stand there twice. With lines {a, b}
        // and expected {a, a}, the first match is at 0, the search goes on from 1 and finds
        // nothing, and the result is false.
        ++at;
    }
    return true;
}

// An entry of a submenu of the open menu, by its key.
QAction* entry(QMenu* root, const QString& title, const QString& key)
{
    QMenu* sub = submenuOf(root, title);
    // An absent submenu gives null as well, so choose() can fail with the key in its message
    // instead of following a null pointer.
    return sub ? entryWithKey(sub, key) : nullptr;
}

// Gives each test a home folder of its own, a window at a known place and one selected batch item.
// Tests open the menu with open(), pick with choose() and then read what the choice left in
// `item`.
class PresetMenuTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        home = std::make_unique<ScopedHome>();
        // The per-user folder lies inside the home folder that ScopedHome sets up, so `home` has
        // to exist before this call.
        ASSERT_TRUE(platform::ensureUserDataFolder());
        makeWindow();
        // The window needs room above it, because one check expects the menu 2 pixels higher than
        // the window.
        window->move(150, 120);
        item = addItem();
        // A choice goes to the selected item, so the selection has to be on `item`, or the tests
        // would read an item that the choice never touched.
        batchListView().SelectedBatchIndex = 0;
        window->ClickedRow = 0;
    }
    void TearDown() override
    {
        // The menu goes while the window still exists. The home folder goes last, so whatever the
        // base teardown does still runs with the test's own folder in place.
        closeMenu();
        FrameTest::TearDown();
        home.reset();
    }

    // Deletes the open menu and builds a new one, so changed capabilities or files can show.
    // Actions and submenus taken from the earlier menu are dangling after this call.
    QMenu* open()
    {
        closeMenu();
        menu = ShowPresetMenu(true, 100, 100);
        return menu;
    }
    // May be called at any time, also twice in a row. `menu` is a QPointer: it turns null if
    // closing already deleted the menu, and deleting null does nothing.
    void closeMenu()
    {
        if (menu)
            menu->close();
        delete menu.data();
    }
    // Chooses an entry of the open menu as a click would.
    void choose(const QString& title, const QString& key)
    {
        ASSERT_NE(menu, nullptr);
        // Looks the entry up by its key, not by the text shown, since the text doubles an "&" that
        // the key holds once.
        QAction* action = entry(menu, title, key);
        ASSERT_NE(action, nullptr) << key.toStdString();
        // Fires the action directly, without a mouse event going through the menu, so several
        // choices can follow a single open().
        action->trigger();
    }

    // A user preset of an item of its own, told apart by its extension.
    void saveUserPreset(const QString& name, const QString& extension)
    {
        auto source = std::make_shared<BatchItem>();
        source->EncodeGeneralObject = {std::make_shared<GeneralObject>()};
        source->EncodeAdvancedObject = {std::make_shared<AdvancedObject>()};
        // The extension is the mark by which a test sees which file was loaded; the container is
        // the same for every preset saved here.
        source->EncodeFileExtension = extension;
        source->EncodeContainer = QStringLiteral("MKV");
        // The item stands at the end of the list only while it is saved. Taking it out again
        // leaves the indexes of the other items, and so the selection, as they were.
        BatchItems.append(source);
        ASSERT_TRUE(SavePreset(name, BatchItems.at(BatchItems.lastIndex())));
        BatchItems.removeAt(BatchItems.lastIndex());
    }
    static QString userFile(const QString& name) { return platform::userDataFolder() + QLatin1Char('/') + name; }

    // Held by pointer so that it can be made after the base set-up and released after the base
    // teardown.
    std::unique_ptr<ScopedHome> home;
    BatchItemPtr item;
    QPointer<QMenu> menu;
};

TEST_F(PresetMenuTest, ShapeEntriesAndPlace)
{
    // Qt shifts a popup that does not fit the screen. On a narrow screen the position check below
    // would then fail although the menu was placed as asked.
    ASSERT_GE(QGuiApplication::primaryScreen()->geometry().width(), 600);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(menu->isVisible()) << "the menu is still open when the call returns";
    EXPECT_EQ(menu->pos(), QPoint(100, 100));

    QStringList top;
    // Separators are written as "-" so that their places are compared too. The four spaces that
    // end the first title belong to it, and every lookup of that submenu must include them.
    for (QAction* action : menu->actions())
        top << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(
        top,
        (QStringList{"Containers/Format    ", "-", "Common Presets", "Devices", "Audio Only", "-", "User Presets"}));
    // Compares each submenu with the table, order included. The fixed counts after it catch what
    // this comparison cannot: an entry lost from the table would be lost from the menu too, and
    // both would still agree.
    const std::vector<BuiltinPresetSubmenu>& builtin = builtinPresetMenu();
    for (const BuiltinPresetSubmenu& sub : builtin)
        EXPECT_EQ(entryKeys(submenuOf(menu, sub.title)), sub.entries) << sub.title.toStdString();
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("Containers/Format    "))).size(), 18);
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("Common Presets"))).size(), 29);
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("Devices"))).size(), 30);
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("Audio Only"))).size(), 9);
    // The home folder is new, so there are no user presets yet; the submenu is there all the same,
    // only empty.
    EXPECT_TRUE(submenuOf(menu, QStringLiteral("User Presets"))->actions().isEmpty());

    // Without the AVS encoder both AVS entries are shown but cannot be chosen.
    ffmpegCapabilities().FFmpegHasLibxavs = false;
    open();
    EXPECT_FALSE(
        entry(menu, QStringLiteral("Containers/Format    "), QStringLiteral("AVS Container [.cavs]"))->isEnabled());
    EXPECT_FALSE(entry(menu, QStringLiteral("Common Presets"), QStringLiteral("AVS [.cavs]"))->isEnabled());
    // An entry beside the AVS one stays enabled, which shows that the capability turns off single
    // entries and not their whole submenu.
    EXPECT_TRUE(entry(menu, QStringLiteral("Common Presets"), QStringLiteral("WMV2 [.wmv]"))->isEnabled());
    ffmpegCapabilities().FFmpegHasLibxavs = true;
    open();
    EXPECT_TRUE(entry(menu, QStringLiteral("Common Presets"), QStringLiteral("AVS [.cavs]"))->isEnabled());

    // Without a point of its own the menu opens 2 pixels above the window.
    closeMenu();
    // Called directly because open() always passes a point. With false as the first argument the
    // two zeros are no position: the menu must not land at (0, 0).
    menu = ShowPresetMenu(false, 0, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pos(), window->mapToGlobal(QPoint(0, -2)));

    // Dismissed: nothing stored, the flag as it was.
    item->EncodePreset = QStringLiteral("before");
    closeMenu();
    EXPECT_EQ(item->EncodePreset, QStringLiteral("before"));
    EXPECT_FALSE(LoadingSettings);

    // No selected item: no menu.
    batchListView().SelectedBatchIndex = -1;
    EXPECT_EQ(ShowPresetMenu(true, 100, 100), nullptr);
}

// Here the capabilities come from checking an installed ffmpeg, not from a value set by the test.
// The expectation holds for a build without the AVS encoder, and the test is skipped where no
// ffmpeg is found.
TEST_F(PresetMenuTest, OnDebiansFFmpegTheAVSEntriesAreDisabled)
{
    if (cmdlineFFmpeg().isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ffmpegCapabilities().CurrentFFmpegExecutable = makeFile(cmdlineFFmpeg());
    CheckFFmpegExecutable(false);
    open();
    EXPECT_FALSE(
        entry(menu, QStringLiteral("Containers/Format    "), QStringLiteral("AVS Container [.cavs]"))->isEnabled());
    EXPECT_FALSE(entry(menu, QStringLiteral("Common Presets"), QStringLiteral("AVS [.cavs]"))->isEnabled());
}

TEST_F(PresetMenuTest, UserPresetsAreListedAfreshAndLoadTheirOwnFile)
{
    const QString folder = platform::userDataFolder();
    writeText(folder + QStringLiteral("/kestrova5.ini"), "settings");
    saveUserPreset(QStringLiteral("b"), QStringLiteral(".b"));
    // Listed as "A", without the leading "preset ", while its file stays "preset A.prf". Loading
    // by the name shown would look for "A.prf", which does not exist, so getting ".a" below proves
    // that the entry kept its file name.
    saveUserPreset(QStringLiteral("preset A"), QStringLiteral(".a"));
    saveUserPreset(QStringLiteral("Rock & Roll"), QStringLiteral(".rr"));
    // Renamed, it is no longer the file the program saved: checked as a
    // preset from elsewhere, with an extension its container writes.
    saveUserPreset(QStringLiteral("upper"), QStringLiteral(".mkv"));
    ASSERT_TRUE(QFile::rename(userFile(QStringLiteral("upper.prf")), userFile(QStringLiteral("X.PRF"))));
    // Contains ".prf" but does not end with it, so it must not be listed; the settings file above
    // must stay out as well.
    writeText(folder + QStringLiteral("/x.prf.txt"), "not a preset");

    open();
    QMenu* users = submenuOf(menu, QStringLiteral("User Presets"));
    ASSERT_NE(users, nullptr);
    // The order ignores letter case: sorted by character code, "b" would come last, after "X". The
    // suffix is recognised and dropped in capitals too, as "X.PRF" shows.
    EXPECT_EQ(entryKeys(users), (QStringList{"A", "b", "Rock & Roll", "X"}));
    // "&" shows as itself.
    EXPECT_EQ(users->actions().at(2)->text(), QStringLiteral("Rock && Roll"));
    EXPECT_EQ(userPresetMenu().UserPresetNames, (QStringList{"A", "b", "Rock & Roll", "X"}));

    // "A" loads the file it was listed from; "X" too, whatever its letters.
    choose(QStringLiteral("User Presets"), QStringLiteral("A"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".a"));
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("A"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber3, 0);
    choose(QStringLiteral("User Presets"), QStringLiteral("X"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mkv"));
    // The third user preset.
    choose(QStringLiteral("User Presets"), QStringLiteral("Rock & Roll"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".rr"));
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("Rock & Roll"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber1, -1);
    EXPECT_EQ(item->EncodePresetSubCheckedNumber2, -1);
    // The third number is the place among the user presets, counted from 0: A is 0, b is 1, Rock &
    // Roll is 2. The numbers of the built-in submenus stay at -1.
    EXPECT_EQ(item->EncodePresetSubCheckedNumber3, 2);
    EXPECT_EQ(item->EncodePresetMenuCheckedNumber, -1);
    EXPECT_FALSE(LoadingSettings);

    // One preset removed and another saved keeps the folder's count: the
    // next opening shows the change.
    ASSERT_TRUE(QFile::remove(userFile(QStringLiteral("b.prf"))));
    saveUserPreset(QStringLiteral("c"), QStringLiteral(".c"));
    open();
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("User Presets"))), (QStringList{"A", "c", "Rock & Roll", "X"}));
}

// What stands under a preset's name in the per-user folder but is no file
// (a named pipe, a device, a socket, a folder, a link to one or to
// nothing) is left out of the list: it is never opened, and picking
// something else reads only the presets.
TEST_F(PresetMenuTest, WhatIsNoFileIsLeftOutOfTheUserPresets)
{
    // Under another name through a link, a preset is checked as one from
    // elsewhere: an extension its container writes.
    saveUserPreset(QStringLiteral("A"), QStringLiteral(".mkv"));
    // Each name ends in ".prf" like that of a real preset, so only the kind of thing behind it can
    // keep it out of the list.
    const std::vector<std::pair<OddKind, const char*>> odd{
        {OddKind::NamedPipe, "U1 [.mp4].prf"}, {OddKind::Device, "U2 [.mp4].prf"}, {OddKind::Folder, "U3 [.mp4].prf"}};
    for (auto [kind, name] : odd)
        ASSERT_TRUE(makeOddFile(kind, userFile(QLatin1String(name))));
    const BoundSocket socket(userFile(QStringLiteral("U4 [.mp4].prf")));
    ASSERT_TRUE(socket.isBound());
    // Three links with three targets: the pipe, a name that was never created, and a real preset.
    // Only the last may be listed, so links are judged by what they lead to.
    ASSERT_TRUE(QFile::link(userFile(QStringLiteral("U1 [.mp4].prf")), userFile(QStringLiteral("U5 [.mp4].prf"))));
    ASSERT_TRUE(QFile::link(userFile(QStringLiteral("gone.prf")), userFile(QStringLiteral("U6 [.mp4].prf"))));
    ASSERT_TRUE(QFile::link(userFile(QStringLiteral("A.prf")), userFile(QStringLiteral("linked.prf"))));
    // Noted before the menu opens and compared at the end, to show that listing and choosing left
    // the pipe in place.
    const FileKind pipe = fileKindAt(userFile(QStringLiteral("U1 [.mp4].prf")));

    open();
    QMenu* users = submenuOf(menu, QStringLiteral("User Presets"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(entryKeys(users), (QStringList{"A", "linked"}));
    choose(QStringLiteral("User Presets"), QStringLiteral("linked"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mkv"));
    EXPECT_EQ(fileKindAt(userFile(QStringLiteral("U1 [.mp4].prf"))), pipe);
}

// A user preset that is cut, or whose keys say two things, is refused with
// the key named when it is chosen: the item keeps its preset, its name and
// its settings.
TEST_F(PresetMenuTest, AUserPresetThatIsNotWholeIsRefusedWithItsKeyNamed)
{
    // The damaged presets are made from a built-in one, so that each differs from a whole preset
    // only by the damage its case is about.
    const QByteArray mp4 = fileBytes(platform::programPresetsFolder() + QStringLiteral("/MP4 Container [.mp4].prf"));
    ASSERT_FALSE(mp4.isEmpty());
    QByteArray repeated = mp4;
    // Adds a second container key right after the first, so the file says both MP4 and MKV. The
    // extension is changed to ".exe" as well, but the message is expected to name the container.
    repeated.replace("<key>EncodeContainer MP4</key><false/>",
                     "<key>EncodeContainer MP4</key><false/><key>EncodeContainer MKV</key><false/>");
    repeated.replace("<key>FileExtension .mp4</key>", "<key>FileExtension .exe</key>");
    ASSERT_TRUE(writeText(userFile(QStringLiteral("cut.prf")), mp4.left(mp4.size() / 2)));
    ASSERT_TRUE(writeText(userFile(QStringLiteral("twice.prf")), repeated));
    // An MP4 preset naming a codec that does not exist, for its video and
    // for its sound.
    for (const char* key : {"VideoCodec0", "AudioCodec0"}) {
        QByteArray unknown = mp4;
        // Matches the key and whatever codec name follows, up to the next tag, so the test need
        // not know the preset's codec. The entry then reads "VideoCodec0 NOPE_CODEC".
        const QRegularExpression entry(QStringLiteral("<key>%1 [^<]*<").arg(QLatin1String(key)));
        const QString text =
            QString::fromUtf8(unknown).replace(entry, QStringLiteral("<key>%1 NOPE_CODEC<").arg(QLatin1String(key)));
        // Makes sure that the pattern matched; otherwise an undamaged preset would be written and
        // the case would check nothing.
        ASSERT_NE(text.toUtf8(), mp4);
        ASSERT_TRUE(writeText(userFile(QLatin1String(key) + QStringLiteral(".prf")), text.toUtf8()));
    }
    item->EncodePreset = QStringLiteral("MOV Container [.mov]");
    item->EncodePresetName = QStringLiteral("MOV Container [.mov]");
    item->EncodeContainer = QStringLiteral("MOV");
    item->EncodeFileExtension = QStringLiteral(".mov");
    // Counted beforehand so that a refused preset can be shown to have added or removed no stream
    // records.
    const size_t videoRecords = item->EncodeVideoStreamsObjects.size();
    const size_t audioRecords = item->EncodeAudioStreamsObjects.size();
    // The texts are only parts of the messages. The codec cases stop at the opening bracket, which
    // leaves what follows it unchecked.
    const struct {
        const char* preset;
        const char* key;
    } cases[] = {{"cut", "\"VideoStreamsCount\" is missing"},
                 {"twice", "\"EncodeContainer\" is given twice"},
                 {"VideoCodec0", "its entry \"VideoCodec0\" (\"NOPE_CODEC\") names no codec Kestrova offers for MP4 ("},
                 {"AudioCodec0",
                  "its entry \"AudioCodec0\" (\"NOPE_CODEC\") names no codec Kestrova offers for MP4 "
                  "with H264 ("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Emptied for each case, so that the count of one below means one message for this choice
        // alone.
        messages.clear();
        open();
        choose(QStringLiteral("User Presets"), QString::fromLatin1(c.preset));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.key))) << messages[0].toStdString();
        EXPECT_EQ(item->EncodePreset, QStringLiteral("MOV Container [.mov]"));
        EXPECT_EQ(item->EncodePresetName, QStringLiteral("MOV Container [.mov]"));
        EXPECT_EQ(item->EncodeContainer, QStringLiteral("MOV"));
        EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mov"));
        EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), videoRecords);
        EXPECT_EQ(item->EncodeAudioStreamsObjects.size(), audioRecords);
        EXPECT_FALSE(LoadingSettings);
    }
}

TEST_F(PresetMenuTest, ALonePresetShowsAtTheFirstOpening)
{
    saveUserPreset(QStringLiteral("solo"), QStringLiteral(".s"));
    ASSERT_EQ(QDir(platform::userDataFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2)
        << "the preset and the list of saved presets";
    open();
    EXPECT_EQ(entryKeys(submenuOf(menu, QStringLiteral("User Presets"))), QStringList{"solo"});
}

TEST_F(PresetMenuTest, AChoiceIsRecordedWithItsPlace)
{
    struct Case {
        const char* title;
        const char* entry;
        // Places in the Containers and Common Presets submenus, counted from 0, with -1 for a
        // choice made elsewhere. "Whatsapp [.mp4]" is the last of 29 common presets, hence 28.
        qint64 sub1, sub2;
    };
    const Case cases[] = {
        {"Containers/Format    ", "MOV Container [.mov]", 1, -1},
        {"Common Presets", "YouTube [.mp4]", -1, 25},
        {"Common Presets", "Whatsapp [.mp4]", -1, 28},
        {"Devices", "iPhone5 [.mp4]", -1, -1},
        {"Audio Only", "MP3 [.mp3]", -1, -1},
    };
    // All rows use the same item, so each choice must also clear what the one before it recorded:
    // after MOV sets the first number to 1, YouTube has to put it back to -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        open();
        choose(QLatin1String(c.title), QLatin1String(c.entry));
        EXPECT_EQ(item->EncodePresetName, QLatin1String(c.entry));
        EXPECT_EQ(item->EncodePreset, QLatin1String(c.entry));
        EXPECT_EQ(item->EncodePresetSubCheckedNumber1, c.sub1);
        EXPECT_EQ(item->EncodePresetSubCheckedNumber2, c.sub2);
        EXPECT_EQ(item->EncodePresetSubCheckedNumber3, -1);
        EXPECT_EQ(item->EncodePresetMenuCheckedNumber, -1);
        EXPECT_FALSE(LoadingSettings);
    }
    // The built-in file was loaded: the audio-only preset left no video.
    EXPECT_TRUE(item->EncodeVideoStreamsObjects.empty());
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP3"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mp3"));
}

TEST_F(PresetMenuTest, AUserPresetNamedLikeABuiltInOneAppliesTheBuiltInOne)
{
    // Sorts before the other preset and moves it to place 1, so the place checked below cannot be
    // mistaken for a plain 0.
    saveUserPreset(QStringLiteral("a first"), QStringLiteral(".first"));
    saveUserPreset(QStringLiteral("mp4 container [.MP4]"), QStringLiteral(".mine"));
    open();
    ASSERT_EQ(entryKeys(submenuOf(menu, QStringLiteral("User Presets"))),
              (QStringList{"a first", "mp4 container [.MP4]"}));
    choose(QStringLiteral("User Presets"), QStringLiteral("mp4 container [.MP4]"));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".mp4")) << "the built-in file, not the user's";
    EXPECT_EQ(item->EncodeContainer, QStringLiteral("MP4"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber1, -1);
    // The file comes from the built-in preset, but the place recorded is the one in the user list,
    // where the entry was picked.
    EXPECT_EQ(item->EncodePresetSubCheckedNumber3, 1);
    EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
}

// Records the steps beside the rules' own calls, in one order.
class RecordingSteps : public PresetApplySteps {
public:
    explicit RecordingSteps(RecordingRulesHost& rules) : rules(rules) {}

    // With `readable` off every built-in file counts as unreadable; otherwise the real check
    // decides.
    bool builtinPresetReadable(const QString& fileName) override
    {
        return readable && PresetApplySteps::builtinPresetReadable(fileName);
    }
    bool loadPresetFile(BatchItem& item, const QString& fileName, qint64 source) override
    {
        // Recorded before the throw, so a load that fails still leaves its line. The last argument
        // is 1 for a built-in file and 0 for one of the user's.
        rules.ruleCalled(QStringLiteral("LoadPresetFile"), {fileName, QString::number(source)});
        if (throws)
            throw std::runtime_error("a damaged preset");
        return PresetApplySteps::loadPresetFile(item, fileName, source);
    }
    // This step and the two after it are only recorded, not carried out, so these tests touch no
    // settings windows or wizard.
    void closeSettingsEditors() override { rules.ruleCalled(QStringLiteral("closeSettingsEditors"), {}); }
    void initialiseWizard() override { rules.ruleCalled(QStringLiteral("initialiseWizard"), {}); }
    void buildSettingsList() override { rules.ruleCalled(QStringLiteral("buildSettingsList"), {}); }

    // The same host that records the rules, so that steps and rules share one sequence. It must
    // outlive this object.
    RecordingRulesHost& rules;
    bool readable = true;
    bool throws = false;
};

// Calls applyPresetChoice() directly, without a menu, and reads the order of rules and steps from
// the recording host.
class PresetApplyTest : public PresetMenuTest {
protected:
    void SetUp() override
    {
        PresetMenuTest::SetUp();
        // Installed after the base set-up, so that calls made there do not enter the trace.
        setRulesHost(&rules);
    }
    void TearDown() override
    {
        // `rules` is a member of this fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        setRulesHost(nullptr);
        PresetMenuTest::TearDown();
    }
    // The entry points called, in order, with the steps of the procedure.
    QStringList calls()
    {
        QStringList out;
        for (const RuleTraceEntry& e : rules.trace()) {
            if (e.kind == RuleTraceEntry::Kind::Call)
                out << e.line();
        }
        return out;
    }
    // Keeps the order of the trace, whatever the order of `names`, and keeps repeated calls.
    QStringList callsOf(std::initializer_list<const char*> names)
    {
        QStringList out;
        for (const QString& line : calls()) {
            for (const char* name : names) {
                // The bracket makes the whole name match, so a name that is only the start of a
                // longer one does not pick up the longer one's calls.
                if (line.startsWith(QLatin1String(name) + QLatin1Char('(')))
                    out << line;
            }
        }
        return out;
    }
    void apply(const QString& text, const QStringList& users = {}, const QString& file = {})
    {
        // `users` stands for the list the menu would show, in which the place of a user preset is
        // found; `file` stays empty for built-in entries.
        applyPresetChoice({text, file}, users, steps);
    }

    // Must stay declared before `steps`, which takes a reference to it; members are initialised in
    // the order of their declaration.
    RecordingRulesHost rules;
    RecordingSteps steps{rules};
};

TEST_F(PresetApplyTest, EachKindOfEntryRunsItsRulesAroundTheLoad)
{
    const auto outer = {"closeSettingsEditors", "ApplyContainerRules",       "ApplyMOVVideoRules",
                        "ApplyMOVAudioRules",   "ApplyAudioOnlyFormatRules", "ApplyMP3AudioOnlyRules",
                        "LoadPresetFile",       "initialiseWizard",          "buildSettingsList"};
    prefs().PrefShowPassthruWizard = true;

    // Load first.
    apply(QStringLiteral("FLV Container [.flv]"));
    EXPECT_EQ(callsOf(outer).mid(0, 3),
              (QStringList{"closeSettingsEditors()", "LoadPresetFile(FLV Container [.flv].prf, 1)",
                           "ApplyContainerRules(FLV, false)"}));
    EXPECT_EQ(callsOf(outer).last(), QStringLiteral("buildSettingsList()"));
    EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);

    // The MOV rules of the row's codec, then the load.
    rules.clear();
    apply(QStringLiteral("DNxHD [.mov]"));
    EXPECT_TRUE(
        inOrder(calls(),
                {"closeSettingsEditors()", "ApplyContainerRules(MOV, false)", "ApplyMOVVideoRules(DNxHD, false)",
                 "ApplyMOVAudioRules(DNxHD)", "LoadPresetFile(DNxHD [.mov].prf, 1)", "buildSettingsList()"}))
        << calls().join(QLatin1Char('\n')).toStdString();
    // The load must not also run ahead of the rules, as it does for a user preset; inOrder() alone
    // would let such an extra call pass.
    EXPECT_EQ(callsOf({"LoadPresetFile"}).size(), 1);

    // Rules first, with the wizard step of the first twelve containers.
    rules.clear();
    apply(QStringLiteral("matroska container [.MKV]"));
    // The text was given in other letter case, yet the file loaded has the built-in spelling:
    // entries are matched without regard to case.
    EXPECT_EQ(callsOf({"ApplyContainerRules", "LoadPresetFile", "initialiseWizard"}),
              (QStringList{"ApplyContainerRules(MKV, false)", "LoadPresetFile(Matroska Container [.mkv].prf, 1)",
                           "initialiseWizard()"}));
    rules.clear();
    // The wizard preference is still on here, so its absence is due to the entry, which is a
    // device and not a container.
    apply(QStringLiteral("iPhone7 [.mp4]"));
    EXPECT_EQ(callsOf({"initialiseWizard"}), QStringList());
    prefs().PrefShowPassthruWizard = false;
    rules.clear();
    apply(QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(callsOf({"initialiseWizard"}), QStringList());

    // Audio only: no video record, no container rules; the format's rules
    // after the load.
    auto audio = addItem();
    // A new item is selected because the first one already has a video record from the choices
    // above, and the check is that an audio-only preset creates none.
    batchListView().SelectedBatchIndex = BatchItems.indexOf(audio);
    rules.clear();
    apply(QStringLiteral("MP3 [.mp3]"));
    EXPECT_TRUE(audio->EncodeVideoStreamsObjects.empty());
    // The whole filtered list is compared, so a call to the container rules, which `outer`
    // includes, would fail here.
    EXPECT_EQ(callsOf(outer),
              (QStringList{"closeSettingsEditors()", "LoadPresetFile(MP3 [.mp3].prf, 1)", "ApplyMP3AudioOnlyRules()",
                           "buildSettingsList()"}));
    EXPECT_FALSE(LoadingSettings);
}

TEST_F(PresetApplyTest, AUserPresetIsLoadedAroundTheRulesOfItsContainer)
{
    prefs().PrefShowPassthruWizard = true;
    saveUserPreset(QStringLiteral("mine"), QStringLiteral(".m"));
    apply(QStringLiteral("mine"), {QStringLiteral("mine")}, QStringLiteral("mine.prf"));
    // The file is loaded twice: the first load gives the container, MKV, for which the rules then
    // run, and the second follows the rules, so the item ends with the preset's own values such as
    // ".m". Closing the editors is among the names asked for but not in the result, so this path
    // does not call it.
    EXPECT_EQ(callsOf({"closeSettingsEditors", "ApplyContainerRules", "LoadPresetFile", "initialiseWizard",
                       "buildSettingsList"}),
              (QStringList{"LoadPresetFile(mine.prf, 0)", "ApplyContainerRules(MKV, true)",
                           "LoadPresetFile(mine.prf, 0)", "initialiseWizard()", "buildSettingsList()"}));
    EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".m"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber3, 0);

    // A file gone since the listing changes nothing, and says so once: the
    // item keeps the name of the preset it holds.
    rules.clear();
    messages.clear();
    const QString shown = item->EncodePreset;
    // "gone" has place 1 in the list given here, so the number still being 0 afterwards shows that
    // nothing was recorded for it.
    apply(QStringLiteral("gone"), {QStringLiteral("mine"), QStringLiteral("gone")}, QStringLiteral("gone.prf"));
    EXPECT_EQ(callsOf({"ApplyContainerRules"}), QStringList());
    EXPECT_EQ(item->EncodePreset, shown);
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("mine"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber3, 0);
    EXPECT_EQ(messages, QStringList{missingPresetMessage(QStringLiteral("gone"), 0)});

    // A submenu title in any letter case changes nothing.
    rules.clear();
    apply(QStringLiteral("devices"), {QStringLiteral("devices")}, QStringLiteral("devices.prf"));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("mine"));
}

TEST_F(PresetApplyTest, TheLoadingFlagIsDownAfterAThrowingLoad)
{
    // The three throws take three paths: a container, an audio-only format and a user preset. On
    // each one the exception must reach the caller and the flag must still come down, or the
    // program would go on as if it were loading.
    steps.throws = true;
    EXPECT_THROW(apply(QStringLiteral("MOV Container [.mov]")), std::runtime_error);
    EXPECT_FALSE(LoadingSettings);
    EXPECT_THROW(apply(QStringLiteral("MP3 [.mp3]")), std::runtime_error);
    EXPECT_FALSE(LoadingSettings);
    EXPECT_THROW(apply(QStringLiteral("mine"), {}, QStringLiteral("mine.prf")), std::runtime_error);
    EXPECT_FALSE(LoadingSettings);
}

TEST_F(PresetApplyTest, AnUnreadableBuiltInFileChangesNothing)
{
    steps.readable = false;
    item->EncodePreset = QStringLiteral("MKV Container");
    item->EncodePresetName = QStringLiteral("MKV Container");
    item->EncodePresetSubCheckedNumber1 = 2;
    apply(QStringLiteral("YouTube [.mp4]"));
    EXPECT_EQ(messages, QStringList{builtinPresetUnreadableMessage(QStringLiteral("YouTube [.mp4]"))});
    // The wording is checked on its own too, since comparing with the function that builds the
    // message would accept any text it returns.
    EXPECT_EQ(messages.value(0), QStringLiteral("The built-in preset YouTube [.mp4] could not be read."));
    // Not even the closing of the editors is recorded, so the file is checked before the first
    // step is taken.
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(item->EncodePreset, QStringLiteral("MKV Container"));
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("MKV Container"));
    EXPECT_EQ(item->EncodePresetSubCheckedNumber1, 2);
    EXPECT_TRUE(item->EncodeVideoStreamsObjects.empty());
}

TEST_F(PresetApplyTest, OpenEditorsAreClosedAndStayClosed)
{
    WindowVideoSettings::instance().show();
    // Only creates the window, without showing it, so that both a visible and a hidden editor are
    // there when the preset is applied.
    WindowSettings::instance();
    ASSERT_FALSE(WindowSettings::instance().isVisible());
    // Uses the real steps in place of the recording ones, so windows are really closed. The
    // temporary lives until the end of the full expression, which covers the whole call.
    applyPresetChoice({QStringLiteral("MP4 Container [.mp4]"), QString()}, {}, *std::make_unique<PresetApplySteps>());
    EXPECT_FALSE(WindowVideoSettings::instance().isVisible());
    EXPECT_FALSE(WindowSettings::instance().isVisible());
    EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
    // An item with a video record gets no second one.
    applyPresetChoice({QStringLiteral("MOV Container [.mov]"), QString()}, {}, *std::make_unique<PresetApplySteps>());
    EXPECT_EQ(item->EncodeVideoStreamsObjects.size(), 1u);
}

} // namespace
} // namespace kestrova::test
