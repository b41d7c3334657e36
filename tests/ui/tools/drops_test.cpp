// Files dropped on the main window: a subtitle file attached to the row it
// was dropped on after the subtitles wizard's question, every other drop
// walked and imported after the drop's event.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/window_wait.h"
#include "media/import_host.h"
#include "media/wizard_answers.h"
#include "ui/tools/dropped_files.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QElapsedTimer>
#include <QLabel>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Drives drops on the main window through AddDroppedFiles and checks which of two paths they take.
// A subtitle file dropped on a row opens the subtitles wizard, whose answer may add to that item's
// EncodeSubtitleObjects. Other drops end in the import hook set by the fixture, which records
// names and times instead of importing. That hook runs from the event loop, so a test has to run
// events before it reads imported or importAfterMs. The wizard and the wait window are shared
// through existing(), so TearDown removes both before the next test.
class DropsTest : public MainWindowToolsTest {
protected:
    void SetUp() override
    {
        MainWindowToolsTest::SetUp();
        // Dots stand on both sides of each entry. "txt" is not in the list, so notes.txt is passed
        // over; "srt" is not in it either, yet a subtitle file on a row still reaches the wizard.
        droppedFileTypes().DropExtensions = QStringLiteral(".prf.flv.mov.mkv.mp4.avi.");
        setDroppedFilesImportForTesting([this](std::vector<File> files) {
            importAfterMs << clock.elapsed();
            for (const File& f : files)
                imported << f->name();
            // Read before the wait window is closed on the next line; in the other order this
            // would record false every time.
            waitOpenAtImport = WindowWait::existing() != nullptr;
            WindowWait::closeIfOpen();
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        setDroppedFilesImportForTesting({});
        delete WindowSubtitlesWizard::existing();
        WindowWait::closeIfOpen();
        MainWindowToolsTest::TearDown();
    }

    // Makes an empty file and returns its full path. The folder is created first because QFile
    // does not create one: "F/y.mov" needs F to exist.
    QString touch(const QString& name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    // Three items; the subtitle drops go to row 2 while row 0 is selected.
    BatchItemPtr threeItems()
    {
        addMediaItem(QStringLiteral("/m/a.mp4"));
        addMediaItem(QStringLiteral("/m/b.mp4"));
        auto clip = addMediaItem(QStringLiteral("/m/clip.mp4"));
        batchListView().SelectedBatchIndex = 0;
        window->ClickedRow = 0;
        // Set directly in place of a real drag. Selected and clicked row are both 0, so a subtitle
        // that followed either of them would land on a.mp4 and not on clip.mp4.
        batchListView().DragOverRow = 2;
        return clip;
    }

    // Drops the subtitle together with other.mkv, whose extension is an accepted one, so the tests
    // can tell that the subtitle claims the whole drop. The reference is good only until the
    // wizard is answered, after which existing() gives null.
    WindowSubtitlesWizard& dropSubtitle(const QString& name)
    {
        AddDroppedFiles({makeFile(touch(name)), makeFile(touch(QStringLiteral("other.mkv")))});
        WindowSubtitlesWizard* wizard = WindowSubtitlesWizard::existing();
        EXPECT_TRUE(wizard && wizard->isVisible());
        return *wizard;
    }

    QElapsedTimer clock;
    // One entry for each call of the import hook, in milliseconds since clock.start(), so its size
    // is also the number of imports.
    QList<qint64> importAfterMs;
    QStringList imported;
    bool waitOpenAtImport = false;
};

} // namespace

TEST_F(DropsTest, ASubtitleFileOnARowIsAskedAboutAndBurnedIn)
{
    auto clip = threeItems();
    WindowSubtitlesWizard& wizard = dropSubtitle(QStringLiteral("Movie.SRT"));
    // The upper-case ".SRT" still gets both choices, so the case of the extension does not matter.
    EXPECT_EQ(wizard.LabelDescription->text(),
              QStringLiteral("Subtitles file dropped on clip.mp4\r\n"
                             "Do you want to use this as Hardburning subtitles or Soft Subtitles?"));
    EXPECT_TRUE(wizard.PushButtonAudioPassthru->isEnabled());
    EXPECT_TRUE(wizard.isModal());
    EXPECT_EQ(wizard.pos(),
              wizardPlacement(window->geometry().x(), window->geometry().y(), window->height(),
                              window->BatchListBox->width(), 676, 180));
    // Despite its name, this button gives the hard subtitle answer; PushButtonVideoPassthru gives
    // the soft one.
    wizard.PushButtonAudioPassthru->click();
    ASSERT_EQ(clip->EncodeSubtitleObjects.size(), 1u);
    const SubtitleObject& hard = *clip->EncodeSubtitleObjects[0];
    EXPECT_EQ(hard.Type, QStringLiteral("Hard"));
    EXPECT_EQ(hard.ExternalHardburningSubtitleFile->name(), QStringLiteral("Movie.SRT"));
    EXPECT_EQ(hard.CharsetEncoding, QStringLiteral("UTF-8"));
    EXPECT_TRUE(hard.HardburningUseExternalFile);
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    EXPECT_TRUE(BatchItems.at(0)->EncodeSubtitleObjects.empty());
    // The other file of the drop is neither attached nor imported.
    runEventsUntil([] { return false; }, 300);
    // The predicate above never turns true, so the full 300 ms pass and a delayed import would
    // have had time to arrive.
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_FALSE(WindowSubtitlesWizard::existing());

    // A second hard subtitle is refused.
    dropSubtitle(QStringLiteral("again.ass")).PushButtonAudioPassthru->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("There is already a hardburning subtitle.")});
    EXPECT_EQ(clip->EncodeSubtitleObjects.size(), 1u);
}

TEST_F(DropsTest, SoftOnlyFilesAndTheIgnoreAnswer)
{
    auto clip = threeItems();
    WindowSubtitlesWizard& idx = dropSubtitle(QStringLiteral("film.idx"));
    // An .idx file can only be a soft subtitle: the hard button is off and the question leaves out
    // the hardburning choice.
    EXPECT_FALSE(idx.PushButtonAudioPassthru->isEnabled());
    EXPECT_TRUE(idx.LabelDescription->text().endsWith(QLatin1String("Do you want to use this as Soft Subtitles?")));
    // Enter and Escape answer "Ignore".
    sendKey(&idx, Qt::Key_Escape);
    EXPECT_FALSE(WindowSubtitlesWizard::existing());
    WindowSubtitlesWizard& enter = dropSubtitle(QStringLiteral("film.srt"));
    EXPECT_TRUE(enter.PushButtonAudioPassthru->isEnabled()); // a new wizard from the design
    sendKey(&enter, Qt::Key_Return);
    EXPECT_TRUE(clip->EncodeSubtitleObjects.empty());
    // Ignoring leaves both answers false, so neither kind can be taken for chosen.
    EXPECT_FALSE(wizardAnswers().WizardSubtitlesHard || wizardAnswers().WizardSubtitlesSoft);

    dropSubtitle(QStringLiteral("film.srt")).PushButtonVideoPassthru->click();
    ASSERT_EQ(clip->EncodeSubtitleObjects.size(), 1u);
    const SubtitleObject& soft = *clip->EncodeSubtitleObjects[0];
    EXPECT_EQ(soft.Type, QStringLiteral("Soft"));
    EXPECT_TRUE(soft.SoftUseExternalFile);
    EXPECT_EQ(soft.ExternalSoftSubtitleFile->name(), QStringLiteral("film.srt"));
    EXPECT_EQ(soft.StreamLangauge, QStringLiteral("English [eng]"));

    // VOB output takes ".sub" files only.
    clip->EncodeContainer = QStringLiteral("VOB");
    // The container changed after film.srt was attached, so the count stays at 1: the earlier soft
    // subtitle is kept and only the new file is refused.
    dropSubtitle(QStringLiteral("film.ass")).PushButtonVideoPassthru->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith(QLatin1String("FFmpeg does not support adding text based soft")));
    EXPECT_EQ(clip->EncodeSubtitleObjects.size(), 1u);
}

TEST_F(DropsTest, MediaFilesAndFoldersAreImportedInWalkOrderAfterTheDrop)
{
    addMediaItem(QStringLiteral("/m/a.mp4"));
    // A row lies under this drop too, yet media files are imported and not attached to it.
    batchListView().DragOverRow = 0;
    const QString x = touch(QStringLiteral("x.mp4"));
    touch(QStringLiteral("F/y.mov"));
    touch(QStringLiteral("F/z.mkv"));
    const QString w = touch(QStringLiteral("w.avi"));
    clock.start();
    AddDroppedFiles({makeFile(x), makeFile(dir.filePath(QStringLiteral("F"))), makeFile(w)});
    EXPECT_TRUE(importAfterMs.isEmpty()) << "the import runs after the drop's event";
    ASSERT_TRUE(WindowWait::existing());
    EXPECT_EQ(WindowWait::existing()->pos(), WindowWait::placementFor(window->frameGeometry()));
    // The walk answers from beside the window.
    EXPECT_TRUE(runEventsUntil([this] { return window->filecountLabel->text() == QLatin1String("Importing.."); }))
        << window->filecountLabel->text().toStdString();
    ASSERT_TRUE(runEventsUntil([this] { return !importAfterMs.isEmpty(); }, 5000));
    runEventsUntil([] { return false; }, 300); // and only once
    ASSERT_EQ(importAfterMs.size(), 1);
    // The clock was started before the drop, so this is the least delay between drop and import;
    // the 5000 ms wait above is the upper limit.
    EXPECT_GE(importAfterMs[0], 190);
    // The folder's files take the folder's place between x.mp4 and w.avi. Inside it z.mkv comes
    // before y.mov, so neither the names nor the order of creation decide.
    EXPECT_EQ(imported, QStringList({"x.mp4", "z.mkv", "y.mov", "w.avi"}));
    EXPECT_TRUE(waitOpenAtImport);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DropsTest, TwoDropsInQuickSuccessionImportEachItsOwnFilesOnce)
{
    const QString first = touch(QStringLiteral("first.mp4"));
    const QString second = touch(QStringLiteral("second.mkv"));
    clock.start();
    AddDroppedFiles({makeFile(first)});
    // No events run between the two calls, so the second drop arrives while the first is still
    // waiting. A file list shared by both would lose first.mp4 or import a file twice.
    AddDroppedFiles({makeFile(second)});
    runEventsUntil([this] { return importAfterMs.size() >= 2; }, 2000);
    runEventsUntil([] { return false; }, 300);
    EXPECT_EQ(importAfterMs.size(), 2);
    EXPECT_EQ(imported, QStringList({"first.mp4", "second.mkv"}));
}

TEST_F(DropsTest, AFileWithoutExtensionIsSkippedWithItsMessage)
{
    clock.start();
    AddDroppedFiles({makeFile(touch(QStringLiteral("README"))), makeFile(touch(QStringLiteral("notes.txt")))});
    EXPECT_TRUE(runEventsUntil([this] { return !messages.isEmpty(); }));
    // Only README is reported. notes.txt has an extension, just not an accepted one, and is
    // skipped without a message.
    EXPECT_EQ(messages, QStringList{QStringLiteral("README has no extention.\r\n\r\nSkipping File.")});
    // Nothing taken: the counts come back, the wait window still shows and
    // the import still runs (and closes it).
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("No Files"));
    EXPECT_TRUE(WindowWait::existing());
    runEventsUntil([this] { return !importAfterMs.isEmpty(); }, 2000);
    // The hook was called with an empty list: importAfterMs has an entry while no name was
    // recorded.
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_FALSE(WindowWait::existing());
}

TEST_F(DropsTest, TheImportAsksTheSubtitlesWizardAndItsCheckBoxSwitchesItOff)
{
    auto clip = addMediaItem(QStringLiteral("/m/clip.mp4"));
    wizardAnswers().WizardSubtitlesSoft = wizardAnswers().WizardSubtitlesHard = false;
    // Has to be set up before runSubtitlesWizard, which shows the modal wizard and has its answer
    // ready when it returns.
    answerNextModal<WindowSubtitlesWizard>([](WindowSubtitlesWizard& wizard) {
        wizard.DontShowAgainCheckBox->click(); // "Don't show anymore"
        wizard.PushButtonVideoPassthru->click();
    });
    importHost().runSubtitlesWizard(clip, QStringLiteral("Associated subtitle file found.\r\nDo you want?"));
    EXPECT_TRUE(wizardAnswers().WizardSubtitlesSoft);
    EXPECT_FALSE(wizardAnswers().WizardSubtitlesHard);
    EXPECT_EQ(prefs().PrefSubsAutoAdding, SubsAutoAddingIgnore);
    QFile settings(settingsFilePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The value is part of the key's text, the name followed by 0. It is already on disk although
    // the test never calls SavePreferences.
    EXPECT_TRUE(settings.readAll().contains("<key>PrefSubsAutoAdding 0</key><false/>"));
}
