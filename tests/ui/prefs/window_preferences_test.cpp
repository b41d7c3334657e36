/*
 * Works the preferences window through mouse and key events or direct calls of its button actions,
 * and checks what arrives in prefs(), the working folders, the settings file and the preset list.
 * The window is a single shared instance: window() fetches it and puts recorders in place of its
 * notices and folder dialog, and TearDown() destroys it so that the next test starts with a new
 * one. Values travel both ways: controls write to prefs() at once, and changes made elsewhere
 * reach the window through the host's preferencesChanged(). A destination folder is examined
 * beside the window, so the tests run events until lookingAtDestination() is false before they
 * check the result.
 */
#include "prefs/settings_fixture.h"

#include "app/fake_main_window_host.h"
#include "app/theme.h"
#include "batch/batch_list.h"
#include "controls/list_box.h"
#include "controls/page_panel.h"
#include "platform/file_manager.h"
#include "prefs/fake_prefs_host.h"
#include "prefs/settings_file.h"
#include "prefs/user_preset_menu.h"
#include "prefs/working_folders.h"
#include "records/batch_item.h"
#include "ui/prefs/window_preferences.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <set>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Records what the preferences ask of the windows and, as the main
// window's host does, shows changed values in the preferences window.
class WindowPrefsHost : public FakePrefsHost {
public:
    void preferencesChanged() override
    {
        FakePrefsHost::preferencesChanged();
        // existing() gives null when there is no window, so a change of preferences does not
        // create one just to show values in it.
        if (WindowPreferences* w = WindowPreferences::existing())
            w->showPreferenceValues();
    }
};

class PreferencesWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        platform::setFileManagerForTesting(&m_fileManager);
        // The hosts go in after the base has set up, so they are the ones in place when a test
        // fetches the window.
        setPrefsHost(&windowHost);
        setMainWindowHost(&mainWindow);
    }
    void TearDown() override
    {
        // The window goes first, while the file manager and hosts it may call are still set. Its
        // callbacks also capture this fixture, so it must not outlive the test.
        WindowPreferences::destroyInstanceForTesting();
        platform::setFileManagerForTesting(nullptr);
        setMainWindowHost(nullptr);
        SettingsTest::TearDown();
    }

    WindowPrefsHost windowHost;
    FakeMainWindowHost mainWindow;

    // The window with its outside services replaced: notices and quit
    // requests are recorded, the folder dialog answers `chosenFolder`.
    WindowPreferences& window()
    {
        // The first call in a test creates the window and later calls return the same one, so
        // setting the two callbacks again changes nothing. isFolderWritable is left alone here, so
        // a test's own replacement survives further calls.
        WindowPreferences& w = WindowPreferences::instance();
        w.showNotice = [this](bool warning, const QString& text) { notices.push_back({warning, text}); };
        // The member is read when the dialog is asked for, so a test can change `chosenFolder`
        // between two actions. An empty string means cancelled.
        w.chooseDestinationFolder = [this] { return chosenFolder; };
        return w;
    }

    // Reads column 0, the file name as shown. Column 1 holds the full path of the same file.
    QStringList presetRows()
    {
        QStringList rows;
        ListBox* list = window().UserPresetList;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->cellText(row, 0);
        return rows;
    }
    // Gives the first row with this name, or -1 when there is none. Tests look rows up by name
    // because the order of the list is not fixed for them, and because rows move when one is
    // removed.
    int rowOf(const QString& name)
    {
        ListBox* list = window().UserPresetList;
        for (int row = 0; row < list->rowCount(); ++row) {
            if (list->cellText(row, 0) == name)
                return row;
        }
        return -1;
    }

    // The first part is true for a warning and false for plain information; the second is the text
    // of the notice.
    std::vector<std::pair<bool, QString>> notices;
    QString chosenFolder;
    platform::FakeFileManager m_fileManager;
};

// A press and release of the left button in the middle of a widget, as the
// window system delivers them.
void click(QWidget* widget)
{
    // Sends both events synchronously, so their direct effects can be checked as soon as click()
    // returns.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The last two mouse arguments differ from the press: the left button is named as the one that
    // changed, but Qt reports the buttons still held after the event, which are none.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Text fields insert the event's text, not its key code. A key sent without text, such as Delete
// or Return, acts by its code alone.
void key(QWidget* widget, Qt::Key k, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Sends one press and release for each character, so a field that filters input judges them one at
// a time. The key code stays unknown, since the character travels in the text.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        key(widget, Qt::Key_unknown, QString(c));
}

// Drops the order, for checks where it matters which files are listed or left but not in what
// sequence.
std::set<QString> asSet(const QStringList& list)
{
    return {list.begin(), list.end()};
}

} // namespace

TEST_F(PreferencesWindowTest, CreatedHiddenWithTheDesignTimeValues)
{
    WindowPreferences& w = window();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(w.size(), QSize(550, 600));
    EXPECT_EQ(w.PrefMaxBatchThreads->selectedText(), QStringLiteral("1"));
    EXPECT_EQ(w.PrefCoreSelecting->selectedText(), QStringLiteral("FFmpeg default use of CPU Cores"));
    EXPECT_EQ(w.PrefPreviewPlayer->selectedText(), QStringLiteral("FFplay"));
    EXPECT_EQ(w.PrefSubsCharsetEncoding->selectedText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(w.PrefSubsCharsetEncoding->rowCount(), 98);
    EXPECT_EQ(w.PrefSubsAutoAdding->selectedText(), QStringLiteral("Ask to Add as Soft or Hard burning subtitles"));
    EXPECT_EQ(w.PrefAfterFinished->selectedRowIndex(), 1);
    EXPECT_EQ(w.PrefPrefixText->text(), QStringLiteral("<video codec>"));
    EXPECT_EQ(w.PrefSuffixText->text(), QStringLiteral("<video codec>"));
    EXPECT_EQ(w.PrefProbeSize->text(), QStringLiteral("50"));
    EXPECT_EQ(w.PrefAnalyzeduration->text(), QStringLiteral("100"));
    EXPECT_EQ(w.PrefSubFolderName->text(), QString());
    // The window itself is hidden, so isVisible() would be false for any of its children.
    // isVisibleTo() asks whether the button would show if the window did.
    EXPECT_FALSE(w.CheckLatestFFmpegButton->isVisibleTo(&w));
    EXPECT_EQ(w.PagePanelPreferences->selectedPanelIndex(), WindowPreferences::GeneralPage);

    // Collects the captions of all checked boxes, so a box that is wrongly on fails the comparison
    // just as one that is wrongly off.
    std::set<QString> checked;
    for (CheckBox* box : w.findChildren<CheckBox*>()) {
        if (box->value())
            checked.insert(box->text());
    }
    EXPECT_EQ(checked,
              (std::set<QString>{QStringLiteral("Close Settings window when starting encoding"),
                                 QStringLiteral("Show Message when Metadata Rotation is detected"),
                                 QStringLiteral("Use PassThru Wizard when adding files"),
                                 QStringLiteral("Show Edit window when adding Audio, Subtitle, Filter, .."),
                                 QStringLiteral("Delete target file after quitting converting"),
                                 QStringLiteral("Delete target file after FFmpeg error")}));

    // eight processors: the two fixed rows and "Use 1 Cores" .. "Use 8 Cores"
    ASSERT_EQ(w.PrefCoreSelecting->rowCount(), 10);
    EXPECT_EQ(w.PrefCoreSelecting->rowText(2), QStringLiteral("Use 1 Cores"));
    EXPECT_EQ(w.PrefCoreSelecting->rowText(9), QStringLiteral("Use 8 Cores"));
    ASSERT_EQ(w.PrefPreviewPlayer->rowCount(), 2);
    EXPECT_EQ(w.PrefPreviewPlayer->rowText(1), QStringLiteral("VLC Player"));
}

TEST_F(PreferencesWindowTest, MachineRowsWithoutProcessorsOrVLC)
{
    // Set before window() creates the window, which fills its rows from these values. Zero
    // processors leave the two fixed rows, and without VLC only FFplay remains.
    setMachineRowsForTesting(0, false);
    WindowPreferences& w = window();
    EXPECT_EQ(w.PrefCoreSelecting->rowCount(), 2);
    EXPECT_EQ(w.PrefPreviewPlayer->rowCount(), 1);
}

TEST_F(PreferencesWindowTest, ControlsEditThePreferences)
{
    WindowPreferences& w = window();
    w.show();
    click(w.PrefKeepDate); // a real click, not a set
    EXPECT_TRUE(prefs().PrefKeepDate);
    // The preference holds the row's index, not its caption, so choosing row 4 stores 4.
    w.PrefMaxBatchThreads->setSelectedRowIndex(4);
    EXPECT_EQ(prefs().PrefMaxBatchThreads, 4);
    w.PrefProbeSize->setFocus();
    // Moves the caret behind the "50" already there without selecting it. Typing 7, x, 8 then
    // gives "507", "507" again as the letter is refused, and "5078".
    w.PrefProbeSize->end(false);
    type(w.PrefProbeSize, QStringLiteral("7x8"));
    EXPECT_EQ(prefs().PrefProbeSize, QStringLiteral("5078")) << "digits only";
    w.PrefSuffixText->setText(QStringLiteral("_done"));
    EXPECT_EQ(prefs().PrefSuffixText, QStringLiteral("_done"));

    // a change made elsewhere shows in the window
    prefs().PrefSendtoTrash = true;
    // Writing to prefs() directly does not tell the window anything; the call of
    // preferencesChanged() below does.
    prefs().PrefSubsAutoAdding = SubsAutoAddingSoft;
    kestrova::prefsHost().preferencesChanged();
    EXPECT_TRUE(w.PrefSendtoTrash->value());
    EXPECT_EQ(w.PrefSubsAutoAdding->selectedText(), QStringLiteral("Add as Soft Subtitles"));
}

TEST_F(PreferencesWindowTest, TheReaderFillsAnOpenWindow)
{
    prefs().PrefEditCommandLine = true;
    prefs().PrefPreviewPlayer = 1;
    prefs().PrefPrefixText = QStringLiteral("<preset name>");
    SavePreferences();
    // Goes back to fresh values after the file is written, so the box is off when the window is
    // created and the change seen later comes from LoadPreferences().
    startFresh();
    WindowPreferences& w = window();
    EXPECT_FALSE(w.PrefEditCommandLine->value());
    LoadPreferences();
    EXPECT_TRUE(w.PrefEditCommandLine->value());
    EXPECT_EQ(w.PrefPreviewPlayer->selectedText(), QStringLiteral("VLC Player"));
    EXPECT_EQ(w.PrefPrefixText->text(), QStringLiteral("<preset name>"));
    EXPECT_EQ(w.PrefOutputFolder->text(), workingFolders().OutputPath->nativePath());
}

TEST_F(PreferencesWindowTest, HidingThumbnailsSetsTheBatchListMargin)
{
    // A reference to the host's record, so each later look sees the margins reported up to then.
    std::vector<qint64>& margins = windowHost.margins;
    WindowPreferences& w = window();
    EXPECT_TRUE(margins.empty()) << "creating the window reports nothing";
    w.show();
    // Discards whatever showing the window may have reported, so the list below holds only what
    // the clicks cause.
    margins.clear();
    click(w.PrefHideVideoThumbnail);
    EXPECT_EQ(margins, std::vector<qint64>{32});
    EXPECT_EQ(batchListLeftMargin(), 32);
    click(w.PrefHideVideoThumbnail);
    // The record is not cleared between the clicks: hiding reports 32, showing the thumbnails
    // again adds 158.
    EXPECT_EQ(margins, (std::vector<qint64>{32, 158}));
    EXPECT_EQ(batchListLeftMargin(), 158);
}

TEST_F(PreferencesWindowTest, ClosingHidesAndKeepsPageAndValues)
{
    WindowPreferences& w = window();
    w.show();
    click(w.ConvertTab);
    EXPECT_EQ(w.PagePanelPreferences->selectedPanelIndex(), WindowPreferences::ConvertPage);
    w.PrefKeepDate->setValue(true);
    // The argument tells whether the application is quitting. With false the close is refused,
    // returned as true, and the window is only hidden.
    EXPECT_TRUE(w.Event_CancelClose(false));
    EXPECT_FALSE(w.isVisible());
    // It is still the same object, which is why the chosen page and the values are there when it
    // is shown again.
    EXPECT_EQ(WindowPreferences::existing(), &w);
    w.show();
    EXPECT_EQ(w.PagePanelPreferences->selectedPanelIndex(), WindowPreferences::ConvertPage);
    EXPECT_TRUE(w.PrefKeepDate->value());
    EXPECT_FALSE(w.Event_CancelClose(true)) << "the application quits: the window closes";
    click(w.GeneralTab);
    EXPECT_EQ(w.PagePanelPreferences->selectedPanelIndex(), WindowPreferences::GeneralPage);
}

TEST_F(PreferencesWindowTest, DestinationFolder)
{
    WindowPreferences& w = window();
    const QString before = workingFolders().OutputPath->path();

    chosenFolder.clear(); // cancelled
    // The action returns before the folder has been dealt with, so the wait is needed ahead of the
    // checks, even to show that a cancelled dialog changed nothing.
    w.DestinationFolderButton_Action();
    ASSERT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    EXPECT_EQ(workingFolders().OutputPath->path(), before);
    EXPECT_TRUE(notices.empty());

    chosenFolder = makeFolder(QStringLiteral("dest one"));
    w.DestinationFolderButton_Action();
    ASSERT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    EXPECT_EQ(workingFolders().OutputPath->path(), chosenFolder);
    EXPECT_EQ(w.PrefOutputFolder->text(), QDir::toNativeSeparators(chosenFolder));
    // The preference keeps the path in the platform's notation, while OutputPath->path() above is
    // compared with the plain one.
    EXPECT_EQ(prefs().PrefOutputFolder, QDir::toNativeSeparators(chosenFolder));
    EXPECT_TRUE(notices.empty()) << "no message with an empty batch";

    auto item = std::make_shared<BatchItem>();
    // One item is enough to make the batch non-empty, and that alone brings up the notice about
    // files already added.
    BatchItems.append(item);
    chosenFolder = makeFolder(QStringLiteral("dest two"));
    w.DestinationFolderButton_Action();
    ASSERT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    EXPECT_EQ(workingFolders().OutputPath->path(), chosenFolder);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].first);
    EXPECT_EQ(notices[0].second,
              QStringLiteral("The new destination directory will be used for newly added batch files.\n\n"
                             "The current batch file(s) will use the previous destination directory."));

    // Every folder now counts as not writable. Real permissions would not do, as they do not stop
    // a test run by root.
    w.isFolderWritable = [](const QString&) { return false; };
    const QString kept = workingFolders().OutputPath->path();
    chosenFolder = makeFolder(QStringLiteral("locked"));
    w.DestinationFolderButton_Action();
    ASSERT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(notices[1].first);
    EXPECT_TRUE(notices[1].second.endsWith(QStringLiteral("you do not have writting permission for this directory")));
    EXPECT_TRUE(notices[1].second.startsWith(QDir::toNativeSeparators(chosenFolder)));
    // A refused folder leaves the old destination in use, and the field must show that one and not
    // the refused choice.
    EXPECT_EQ(workingFolders().OutputPath->path(), kept);
    EXPECT_EQ(w.PrefOutputFolder->text(), QDir::toNativeSeparators(kept));
}

TEST_F(PreferencesWindowTest, ResetDeletesTheSettingsFileAndAsksToQuit)
{
    SavePreferences();
    // A preset of the user's own. The reset may delete the settings file but not this one.
    makeFileAt(userFolder() + QStringLiteral("/mine.prf"));
    WindowPreferences& w = window();
    w.ResetSettingsButton_Action();
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
    EXPECT_TRUE(QFileInfo::exists(userFolder() + QStringLiteral("/mine.prf")));
    // With this flag set, the save at the end of the test must not write the file again, or
    // quitting would undo the reset.
    EXPECT_TRUE(settingsGuards().SettingsWereReset);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].second,
              QStringLiteral("Kestrova settings are now reset.\n\nPlease Quit Kestrova and restart."));
    EXPECT_EQ(mainWindow.quitRequests, 1);
    SavePreferences(); // e.g. the quit was refused and the program quits later
    EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));
}

TEST_F(PreferencesWindowTest, PresetListShowsOnlyPresetFiles)
{
    WindowPreferences& w = window();
    SavePreferences();
    // only the settings file: the list stays as it was (empty)
    click(w.PresetManagerTab);
    EXPECT_EQ(w.PagePanelPreferences->selectedPanelIndex(), WindowPreferences::PresetManagerPage);
    EXPECT_TRUE(presetRows().isEmpty());

    for (const char* name : {"a.prf", "B.PRF", ".prf", "x.prf.bak", "watchFolders.dat"})
        makeFileAt(userFolder() + QLatin1Char('/') + QLatin1String(name));
    // A folder whose name ends like a preset's must not be listed, so the ending alone is not
    // enough.
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/folder.prf")));
    // Clicking the tab is what loads the list. Of the names above, "B.PRF" counts in spite of its
    // capitals and ".prf" without anything before the dot, while "x.prf.bak" only contains the
    // ending.
    click(w.PresetManagerTab);
    const QStringList first = presetRows();
    EXPECT_EQ(asSet(first),
              (std::set<QString>{QStringLiteral("a.prf"), QStringLiteral("B.PRF"), QStringLiteral(".prf")}));
    // every row keeps the path of its own file
    for (int row = 0; row < w.UserPresetList->rowCount(); ++row)
        EXPECT_EQ(w.UserPresetList->cellText(row, 1),
                  userFolder() + QLatin1Char('/') + w.UserPresetList->cellText(row, 0));
    // a second load gives the same rows; the other tabs load nothing
    click(w.PresetManagerTab);
    EXPECT_EQ(presetRows(), first);
    makeFileAt(userFolder() + QStringLiteral("/late.prf"));
    click(w.ConvertTab);
    click(w.GeneralTab);
    EXPECT_EQ(presetRows(), first);

    // down to the settings file alone: the earlier rows stay
    for (const QString& name : QDir(userFolder()).entryList(QDir::Files | QDir::Hidden)) {
        // The settings file has to stay: this is the case of a folder with nothing else in it. The
        // Hidden filter above is needed for ".prf", which is a hidden file on Unix because of its
        // leading dot.
        if (name != QLatin1String("kestrova5.ini"))
            QFile::remove(userFolder() + QLatin1Char('/') + name);
    }
    QDir(userFolder() + QStringLiteral("/folder.prf")).removeRecursively();
    click(w.PresetManagerTab);
    EXPECT_EQ(presetRows(), first);
}

TEST_F(PreferencesWindowTest, RemovingAPresetDeletesOnlyItsFile)
{
    // The name is full of characters a shell would act on, and its "*.prf" would match "keep.prf"
    // as a pattern. The file is removed correctly only if the name is taken literally.
    const QString odd = QStringLiteral("my preset; rm -rf $HOME & del *.prf.prf");
    for (const QString& name : {QStringLiteral("keep.prf"), odd, QStringLiteral("zz.txt")})
        makeFileAt(userFolder() + QLatin1Char('/') + name);
    SavePreferences();
    const QByteArray settings = settingsBytes();
    WindowPreferences& w = window();
    w.show();
    click(w.PresetManagerTab);
    ASSERT_EQ(asSet(presetRows()), (std::set<QString>{QStringLiteral("keep.prf"), odd}));

    // A count other than 0 makes both outcomes visible: it stays 7 when nothing is selected and
    // goes to 0 once a preset is removed.
    userPresetMenu().UserPresetFolderCount = 7;
    w.RemovePresetButton_Action(); // nothing selected: nothing happens
    EXPECT_EQ(presetRows().size(), 2);
    EXPECT_EQ(userPresetMenu().UserPresetFolderCount, 7);

    w.UserPresetList->selectRow(rowOf(odd));
    w.RemovePresetButton_Action();
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QLatin1Char('/') + odd));
    EXPECT_EQ(presetRows(), QStringList{QStringLiteral("keep.prf")});
    EXPECT_EQ(userPresetMenu().UserPresetFolderCount, 0);
    // Looks at the whole folder, so a file deleted by mistake shows up, the one that is not a
    // preset included.
    EXPECT_EQ(
        asSet(QDir(userFolder()).entryList(QDir::Files)),
        (std::set<QString>{QStringLiteral("keep.prf"), QStringLiteral("zz.txt"), QStringLiteral("kestrova5.ini")}));
    EXPECT_EQ(settingsBytes(), settings);
}

TEST_F(PreferencesWindowTest, BackspaceAndDeleteRemoveTheSelectedPreset)
{
    for (const char* name : {"one.prf", "two.prf", "three.prf"})
        makeFileAt(userFolder() + QLatin1Char('/') + QLatin1String(name));
    WindowPreferences& w = window();
    w.show();
    click(w.PresetManagerTab);
    ListBox* list = w.UserPresetList;
    list->setFocus();

    // Without a selected row the key must not fall back to some other row, such as the first.
    key(list, Qt::Key_Delete); // no row selected
    EXPECT_EQ(presetRows().size(), 3);

    // The row is looked up anew before each removal, because the rows below a removed one move up.
    list->selectRow(rowOf(QStringLiteral("two.prf")));
    key(list, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(presetRows().size(), 3) << "other keys do nothing";
    key(list, Qt::Key_Backspace);
    EXPECT_EQ(asSet(presetRows()), (std::set<QString>{QStringLiteral("one.prf"), QStringLiteral("three.prf")}));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/two.prf")));

    list->selectRow(rowOf(QStringLiteral("one.prf")));
    key(list, Qt::Key_Delete);
    EXPECT_EQ(presetRows(), QStringList{QStringLiteral("three.prf")});
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/one.prf")));
}

TEST_F(PreferencesWindowTest, OpenPresetFolderShowsTheUserFolder)
{
    ASSERT_TRUE(platform::ensureUserDataFolder());
    window().OpenPresetFolderButton_Action();
    // The file manager is asked beside the window.
    EXPECT_TRUE(runEventsUntil([&] { return !m_fileManager.revealed().isEmpty(); }));
    EXPECT_EQ(m_fileManager.revealed(), QStringList{platform::userDataFolder()});
    // The request must come from another thread, so that a slow file manager cannot freeze the
    // window.
    EXPECT_FALSE(m_fileManager.askedOnTheMainThread());
}

TEST_F(PreferencesWindowTest, EvenPresetRowsTakeTheListBackground)
{
    WindowPreferences& w = window();
    // A colour that differs clearly from the magenta filled in below, so painted and untouched
    // cells can be told apart.
    ListBackgroundColor = QColor(0x11, 0x11, 0x11);
    for (int row : {0, 1, 2, 5}) {
        QImage cell(40, 24, QImage::Format_RGB32);
        cell.fill(Qt::magenta);
        QPainter g(&cell);
        // False is expected for odd rows as well as even ones, whether the handler has painted or
        // not.
        EXPECT_FALSE(w.UserPresetList_CellBackgroundPaint(g, row, 0));
        // The painter is ended before the image is read, so the drawing is complete. Rows 0 and 2
        // then show the list colour, and rows 1 and 5 are still magenta.
        g.end();
        EXPECT_EQ(cell.pixelColor(5, 5), row % 2 == 0 ? QColor(0x11, 0x11, 0x11) : QColor(Qt::magenta)) << row;
    }
}

// A folder typed into the destination field is taken when the typing ends,
// as the button's choice is: kept when it is there or can be made and may be
// written, refused with a notice otherwise; the settings file keeps what was
// taken.
TEST_F(PreferencesWindowTest, ATypedDestinationFolderIsKeptOrRefused)
{
    WindowPreferences& w = window();
    w.show();
    // Replaces the field's text by key events, as a user would. With `byReturn` false the typing
    // is left open, so that something else can end it.
    const auto typeInto = [&](const QString& text, bool byReturn = true) {
        w.PrefOutputFolder->setFocus();
        w.PrefOutputFolder->selectAll();
        key(w.PrefOutputFolder, Qt::Key_Delete);
        type(w.PrefOutputFolder, text);
        if (byReturn)
            key(w.PrefOutputFolder, Qt::Key_Return);
        // The folder is looked at beside the window.
        EXPECT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    };
    // Saves, then returns up to 400 characters of the settings file from the destination's key on,
    // or an empty string when the file cannot be read or lacks the key. Searching that piece for a
    // path avoids depending on how the file writes its values.
    const auto savedDestination = [] {
        SavePreferences();
        QFile file(settingsFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype at = text.indexOf(QStringLiteral("outputPath"));
        return at < 0 ? QString() : text.mid(at, 400);
    };

    const QString existing = makeFolder(QStringLiteral("typed"));
    typeInto(existing);
    EXPECT_EQ(workingFolders().OutputPath->path(), existing);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(savedDestination().contains(existing)) << savedDestination().toStdString();

    // A folder that is not there yet is made.
    const QString made = existing + QStringLiteral("/new/deeper");
    // Two levels are missing, "new" and "deeper", so the whole chain has to be made. The slash at
    // the end is typed on purpose: the stored path must come out without it.
    typeInto(made + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(workingFolders().OutputPath->path(), made);
    EXPECT_EQ(w.PrefOutputFolder->text(), QDir::toNativeSeparators(made));

    // Refused: the destination stays, the field shows it again.
    QFile file(existing + QStringLiteral("/a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // `reason` is a part of the notice that tells this refusal from the others, not its full text.
    struct Refusal {
        QString typed;
        const char* reason;
    };
    // The third path is a full one, but Linux allows no new folders directly under /proc, even for
    // root, so making it is sure to fail.
    const Refusal refusals[] = {
        {existing + QStringLiteral("/a file"), "it is a file, not a folder"},
        {QStringLiteral("relative/folder"), "it is not a full folder path"},
        {QStringLiteral("/proc/kestrova-cannot-be-made"), "could not be made"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.typed.toStdString());
        // Cleared for each case, so exactly one notice has to come from each refusal.
        notices.clear();
        typeInto(r.typed);
        EXPECT_EQ(workingFolders().OutputPath->path(), made);
        EXPECT_EQ(w.PrefOutputFolder->text(), QDir::toNativeSeparators(made));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].first);
        EXPECT_TRUE(notices[0].second.contains(QLatin1String(r.reason))) << notices[0].second.toStdString();
    }
    notices.clear();
    // `existing` was accepted earlier, so the replaced check is the reason it is refused now.
    w.isFolderWritable = [](const QString&) { return false; };
    typeInto(existing);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].second.contains(QStringLiteral("writing permission")));
    EXPECT_EQ(workingFolders().OutputPath->path(), made);
    // Folders count as writable again; otherwise the last part would end in a refusal too.
    w.isFolderWritable = [](const QString&) { return true; };

    // Closing the window ends the typing too.
    notices.clear();
    // The destination is still `made` at this point, so a close that dropped the typed text would
    // leave the wrong path and fail the check.
    typeInto(existing, false);
    w.close();
    ASSERT_TRUE(runEventsUntil([&] { return !w.lookingAtDestination(); }));
    EXPECT_EQ(workingFolders().OutputPath->path(), existing);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(savedDestination().contains(existing));
}
