// The merge and DVD windows offscreen: their pages, Escape and closing,
// the format taken from the first source, and the names Start proposes.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/disc_burner.h"
#include "engine/running_job_state.h"
#include "prefs/output_choice.h"
#include "prefs/working_folders.h"
#include "tools/preview_job.h"
#include "tools/save_names.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"
#include "ui/tools/window_preview.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Drives the merge, DVD, image-export, images-to-movie and preview windows through their own
// widgets and checks what the user would see. Tests fill the batch, fetch a window with
// instance(), choose a page or set fields, click a button and then run the event loop until the
// asynchronous part has answered. The dialogs are the base fixture's fakes: savePath is what the
// save dialog returns, fakeDialogs.answers replies to questions, and messages and questions
// collect the texts shown. The windows are singletons that outlive a test body, so TearDown
// deletes them before the base fixture clears the batch.
class MergeWindowTest : public MainWindowToolsTest {
protected:
    void TearDown() override
    {
        deleteToolWindow<WindowMerge>();
        deleteToolWindow<WindowMakeISO>();
        deleteToolWindow<WindowMovieToImages>();
        deleteToolWindow<WindowImagesToMovie>();
        deleteToolWindow<WindowPreview>();
        // The fake burners are locals of the test bodies, so the installed pointer has to be taken
        // back before another test opens a DVD window.
        engine::setDiscBurnerForTesting(nullptr);
        MainWindowToolsTest::TearDown();
    }
};

TEST_F(MergeWindowTest, EscapeIsCancelExceptWhileTheMergeRuns)
{
    auto first = addMediaItem(dir.filePath(QStringLiteral("talk.wmv")));
    addMediaItem(dir.filePath(QStringLiteral("b.wmv")));
    WindowMerge& merge = WindowMerge::instance();
    EXPECT_EQ(merge.size(), QSize(582, 236));
    // Each addMediaItem selects the item it appends, so the selection stands on b.wmv by now; this
    // moves it back to the first source.
    batchListView().SelectedBatchIndex = 0;
    const QString choiceBefore = outputChoices().CurrentEncodePreset;
    // addMediaItem gave this item the container MP4 although its file is a .wmv. The ASF expected
    // below therefore cannot be a plain copy of the item's container, and the item must still say
    // MP4 afterwards.
    const QString containerBefore = first->EncodeContainer;
    merge.takeSettingsOf(first);
    merge.checkContainerSettings();
    // The merge's own settings take the source's format; the item keeps its own.
    ASSERT_TRUE(merge.toolSettings().settings());
    EXPECT_EQ(merge.toolSettings().settings()->EncodeContainer, QStringLiteral("ASF"));
    EXPECT_EQ(merge.toolSettings().settings()->EncodeFileExtension, QStringLiteral(".wmv"));
    EXPECT_EQ(first->EncodeContainer, containerBefore);
    // The merge's own load leaves the choice for new items as it was.
    EXPECT_EQ(outputChoices().CurrentEncodePreset, choiceBefore);

    // Pages 0 and 1 come before the merge runs, so Escape must both hide the window and release
    // LeftPaneBusy. The flag is set by hand because the window is shown directly here and not
    // through a click in the left pane.
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        merge.pages().panel->setSelectedPanelIndex(page);
        runningJobState().LeftPaneBusy = true;
        merge.show();
        sendKey(&merge, Qt::Key_Escape);
        EXPECT_FALSE(merge.isVisible());
        EXPECT_FALSE(runningJobState().LeftPaneBusy);
    }
    // Page 2 is the progress page. Escape and close() are tried one after the other, and neither
    // may hide the window or clear the busy flag while a merge would be running.
    merge.pages().panel->setSelectedPanelIndex(2);
    runningJobState().LeftPaneBusy = true;
    merge.show();
    sendKey(&merge, Qt::Key_Escape);
    merge.close();
    EXPECT_TRUE(merge.isVisible()) << "Stop is the way out of the progress page";
    EXPECT_TRUE(runningJobState().LeftPaneBusy);
    // hide() sends no close event, so it gets past the refusal that close() has just met.
    merge.hide();

    // "Same Format as Source" off: Choose Format opens, the item keeps its format.
    merge.MergingSameFormatAsSource->setValue(false);
    EXPECT_TRUE(merge.chooseFormatButton->isEnabled());
    merge.MergingSameFormatAsSource->setValue(true);
    EXPECT_FALSE(merge.chooseFormatButton->isEnabled());
}

TEST_F(MergeWindowTest, StartProposesTheMergedNameAndACancelledDialogStaysOnTheOptions)
{
    addMediaItem(dir.filePath(QStringLiteral("holiday.final.mp4")));
    addMediaItem(dir.filePath(QStringLiteral("b.mp4")));
    WindowMerge& merge = WindowMerge::instance();
    savePath.clear(); // the dialog is cancelled
    workingFolders().OutputPath = makeFile(dir.path());
    // The window's look at the output folder, beside it, has answered.
    toolfiles::lookAtSaveDialogFolder();
    ASSERT_TRUE(runEventsUntil(toolfiles::saveDialogFolderLookedAt));
    merge.pages().panel->setSelectedPanelIndex(1);
    merge.pages().start->click();
    EXPECT_EQ(fakeDialogs.saveFolders, QStringList{dir.path()});
    // Only the last extension is cut: holiday.final.mp4 becomes holiday.final, and -merged is
    // added. The second source, b.mp4, has no part in the name.
    EXPECT_EQ(fakeDialogs.saveSuggestions, QStringList{QStringLiteral("holiday.final-merged")});
    EXPECT_EQ(fakeDialogs.saveTitles, QStringList{QStringLiteral("Merging")});
    // An empty answer from the save dialog counts as cancel, so the window stays on page 1 instead
    // of moving to the progress page, and the first item is not touched.
    EXPECT_EQ(merge.pages().panel->selectedPanelIndex(), 1);
    EXPECT_EQ(BatchItems.at(0)->status, StatusIdle);
}

TEST_F(MergeWindowTest, TheDVDWindowAsksBeforeReplacingAnImageAndBurnsOnlyWithADrive)
{
    engine::FakeDiscBurner burner;
    // The first half of the test has no drive at all; the list is filled later to see the burn box
    // come back.
    burner.driveList.clear();
    engine::setDiscBurnerForTesting(&burner);
    addMediaItem(dir.filePath(QStringLiteral("movie.final.mkv")));
    WindowMakeISO& iso = WindowMakeISO::instance();
    EXPECT_EQ(iso.size(), QSize(582, 234));
    // The drives are looked for asynchronously, so every scanBatchFiles() needs this wait before
    // the burn box can be checked. It gives false when the look does not end in time.
    const auto drivesKnown = [&iso] { return runEventsUntil([&iso] { return !iso.lookingForDrives(); }); };
    // The box is ticked before the scan so that the scan has something to undo: without a drive it
    // must be cleared as well as disabled.
    iso.VideoDVDWriting->setValue(true);
    iso.scanBatchFiles();
    ASSERT_TRUE(drivesKnown());
    EXPECT_FALSE(iso.VideoDVDWriting->isEnabled());
    EXPECT_FALSE(iso.VideoDVDWriting->value()) << "no drive: no burn";
    // Changing the fake's list alone does nothing to the window; the next scan is what brings the
    // new drive in.
    burner.driveList = {QStringLiteral("/dev/sr0")};
    iso.scanBatchFiles();
    ASSERT_TRUE(drivesKnown());
    EXPECT_TRUE(iso.VideoDVDWriting->isEnabled());

    const QString existing = dir.filePath(QStringLiteral("movie.final-DVD.iso"));
    // The image must really be on disk, as the question about replacing it is only expected for an
    // existing file.
    writeText(QStringLiteral("movie.final-DVD.iso"), QStringLiteral("keep me"));
    savePath = dir.filePath(QStringLiteral("movie.final-DVD")); // the extension is added
    fakeDialogs.answers = {1};                                  // "No": keep the image
    iso.pages().panel->setSelectedPanelIndex(1);
    iso.pages().start->click();
    // Start looks for an existing image asynchronously, so the question has been asked and
    // answered only once lookingAtImage() is false.
    ASSERT_TRUE(runEventsUntil([&] { return !iso.lookingAtImage(); }));
    EXPECT_EQ(fakeDialogs.saveSuggestions, QStringList{QStringLiteral("movie.final-DVD")});
    EXPECT_EQ(fakeDialogs.saveTitles, QStringList{QStringLiteral("Create DVD ISO File")});
    // savePath had no extension, yet the question names the file with .iso. The extension is thus
    // added before the look at the disk; otherwise movie.final-DVD would be looked for and the
    // existing image missed.
    EXPECT_EQ(questions, QStringList{existing + QStringLiteral(" already exists. Replace it?")});
    EXPECT_EQ(iso.pages().panel->selectedPanelIndex(), 1) << "nothing started";
    // A job would have given the item an Engine, so a null one shows that the "No" stopped
    // everything.
    EXPECT_FALSE(BatchItems.at(0)->Engine);

    // Escape on the progress page does nothing; on the options it cancels.
    runningJobState().LeftPaneBusy = true;
    iso.show();
    iso.pages().panel->setSelectedPanelIndex(2);
    sendKey(&iso, Qt::Key_Escape);
    EXPECT_TRUE(iso.isVisible());
    iso.pages().panel->setSelectedPanelIndex(1);
    sendKey(&iso, Qt::Key_Escape);
    EXPECT_FALSE(iso.isVisible());
    EXPECT_FALSE(runningJobState().LeftPaneBusy);
    // Cancelling also turns the window back to its first page, so the next opening does not begin
    // on the options.
    EXPECT_EQ(iso.pages().panel->selectedPanelIndex(), 0);
}

// Make DVD's click shows the window at once: the drives are looked for
// beside the main thread, the burn box waiting disabled until they are
// known. A look the window started again drops the answer of the one
// before, and a window gone before its answer hears none.
TEST_F(MergeWindowTest, MakeDVDShowsItsWindowWhileTheDrivesAreLookedFor)
{
    engine::FakeDiscBurner burner;
    // While holdListings is set, the fake keeps each request for the drives in held until
    // answerHeldListings(). That lets the test look at the window between the question and its
    // answer.
    burner.holdListings = true;
    engine::setDiscBurnerForTesting(&burner);
    addMediaItem(dir.filePath(QStringLiteral("movie.mkv")));
    clickWidgetAt(window->CanvasLeftPane, QPointF(20, 220));
    // existing() is used and not instance(), which would create the window itself and so hide a
    // click that opened nothing.
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso);
    EXPECT_TRUE(iso->isVisible());
    EXPECT_EQ(burner.listings, 1);
    EXPECT_TRUE(iso->lookingForDrives());
    EXPECT_FALSE(iso->VideoDVDWriting->isEnabled());
    burner.answerHeldListings();
    EXPECT_FALSE(iso->lookingForDrives());
    // The fake's drive list was not changed here, so the box becoming enabled also shows that the
    // list names a drive by default.
    EXPECT_TRUE(iso->VideoDVDWriting->isEnabled());

    // Opened again: the first of two looks answers nothing.
    iso->close();
    // Two looks are started without answering the first, one with no drive and one with /dev/sr1.
    // Only the second may count.
    burner.driveList.clear();
    iso->scanBatchFiles();
    burner.driveList = {QStringLiteral("/dev/sr1")};
    // Ticked so that a late "no drive" answer would show: as in the test above, such an answer
    // clears the box and disables it.
    iso->VideoDVDWriting->setValue(true);
    iso->scanBatchFiles();
    ASSERT_EQ(burner.held.size(), 2u);
    EXPECT_TRUE(burner.held.front().isNull()) << "the first look is dropped";
    burner.answerHeldListings();
    EXPECT_TRUE(iso->VideoDVDWriting->isEnabled());
    EXPECT_TRUE(iso->VideoDVDWriting->value());

    iso->scanBatchFiles();
    // The window is deleted while its request is still held. Answering afterwards must neither
    // reach the deleted window nor leave the request in the list.
    deleteToolWindow<WindowMakeISO>();
    burner.answerHeldListings(); // no window to hear it
    EXPECT_TRUE(burner.held.empty());
    // The window was deleted and not cancelled, so the flag is reset by hand to keep it from the
    // tests that follow.
    runningJobState().LeftPaneBusy = false;
}

// A silent clip among clips with sound, first or in the middle: through
// Make DVD and Start, every title keeps the same streams, the silent one
// a silent track as long as its picture (the VOB files kept and probed).
TEST_F(MergeWindowTest, ADVDOfSilentAndSoundingClipsHasSoundInEveryTitle)
{
    requireFFmpeg();
    // Both programs are needed to get from the clips to an image, so a machine without one of them
    // skips the test instead of failing it.
    for (const char* tool : {"dvdauthor", "genisoimage"}) {
        if (findTool(QLatin1String(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    engine::FakeDiscBurner burner;
    burner.driveList.clear();
    engine::setDiscBurnerForTesting(&burner);
    workingFolders().OutputPath = makeFile(dir.path());
    prefs().PrefShowPassthruWizard = false;
    const struct {
        const char* name;
        std::vector<bool> sound; // of each clip, in the batch's order
    } cases[] = {{"silent first", {false, true}}, {"silent in the middle", {true, false, true}}};
    int disc = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty batch, because all the items in it become titles of the
        // disc. The disc counter keeps the file names of the two cases apart.
        BatchItems.clear();
        RefreshBatchList();
        std::vector<double> seconds;
        for (size_t i = 0; i < c.sound.size(); ++i) {
            const QString clip = dir.filePath(QStringLiteral("clip %1-%2.mp4").arg(disc).arg(i));
            // The clips last 1.0, 1.5 and 2.0 seconds. Neighbours differ by 0.5, more than the
            // tolerance of 0.3 below, so a title or silent track with the length of the wrong clip
            // is noticed.
            seconds.push_back(1.0 + 0.5 * double(i));
            ASSERT_TRUE(makeTestClip(clip, seconds.back(), c.sound[i]));
            ASSERT_TRUE(importFile(clip));
        }
        // As Make DVD opens it.
        WindowMakeISO& iso = WindowMakeISO::instance();
        iso.setUpFor(BatchItems.at(0));
        iso.VideoDVDRemoveVOBfiles->setValue(false);
        iso.pages().panel->setSelectedPanelIndex(1);
        savePath = dir.filePath(QStringLiteral("disc %1").arg(disc));
        // The kept VOB files leave the first case's work folder in place, so the folders are
        // listed before the start and the new one is found as the difference.
        const QStringList before = QDir(dir.path()).entryList({QStringLiteral("kestrova-dvd-*")}, QDir::Dirs);
        // The job is followed through the first item. Holding the shared pointer keeps that item
        // alive for the wait below, whatever happens to the batch.
        const BatchItemPtr first = BatchItems.at(0);
        iso.pages().start->click();
        // This wait has to come first: before the job is queued the first item is idle anyway, and
        // the condition below could hold before any work was done.
        ASSERT_TRUE(runEventsUntil([&] { return !iso.lookingAtImage(); }));
        ASSERT_TRUE(runEventsUntil(
            [&] {
                // No single flag is enough, since the item may be queued without an Engine yet, or
                // have lost its Engine while it still counts as converting. The wait ends when all
                // four say that nothing is left to do.
                return !batchScheduler().isQueued(first) && !first->Engine && !first->IsConverting
                    && first->status == StatusIdle;
            },
            120000));
        // QFileInfo gives the size 0 for a file that does not exist, so this catches a missing
        // image as well as an empty one. The job's output is printed to explain a failure.
        EXPECT_GT(QFileInfo(savePath + QStringLiteral(".iso")).size(), 0) << first->EncodeTerminalOutput.toStdString();
        QStringList folders = QDir(dir.path()).entryList({QStringLiteral("kestrova-dvd-*")}, QDir::Dirs);
        for (const QString& old : before)
            folders.removeAll(old);
        // Exactly one new folder is needed, as the VOB paths below are built from folders[0].
        ASSERT_EQ(folders.size(), 1);
        for (size_t i = 0; i < c.sound.size(); ++i) {
            SCOPED_TRACE(i);
            // The VOB files are numbered from 0 in the batch's order, so index i belongs to the
            // clip made with seconds[i] and sound[i].
            const QString vob = dir.filePath(folders[0] + QStringLiteral("/makeisotemp%1.vob").arg(i));
            const QJsonObject description = probe(vob);
            int audio = 0;
            double audioSeconds = 0;
            for (const QJsonValue& stream : description.value(QStringLiteral("streams")).toArray()) {
                if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
                    ++audio;
                    audioSeconds = stream.toObject().value(QStringLiteral("duration")).toString().toDouble();
                }
            }
            // One audio stream is expected for every clip, also where sound[i] is false: the
            // silent title has to carry a track like the others.
            EXPECT_EQ(audio, 1) << first->EncodeTerminalOutput.toStdString();
            const double length = description.value(QStringLiteral("format"))
                                      .toObject()
                                      .value(QStringLiteral("duration"))
                                      .toString()
                                      .toDouble();
            EXPECT_NEAR(length, seconds[i], 0.3);
            // The length is compared only if the probe named one for the audio stream; the stream
            // count above is checked in either case.
            if (audioSeconds > 0) {
                EXPECT_NEAR(audioSeconds, seconds[i], 0.3);
            }
        }
        ++disc;
    }
}

TEST_F(MergeWindowTest, ExportToImagesFieldsAndItsClose)
{
    addMediaItem(dir.filePath(QStringLiteral("clip.mp4")));
    WindowMovieToImages& mti = WindowMovieToImages::instance();
    EXPECT_EQ(mti.size(), QSize(582, 172));
    EXPECT_EQ(mti.windowTitle(), QStringLiteral("Export to images"));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false here in
    // any case, because the window has not been shown.
    EXPECT_TRUE(mti.MovieToImagesProgressBar->isHidden());
    // A fixed row fills both size fields, here with 1280 and 720, while row 0 empties and disables
    // the width field.
    mti.imageResolution->setSelectedRowIndex(7);
    EXPECT_EQ(mti.imagesWidth->text(), QStringLiteral("1280"));
    EXPECT_EQ(mti.imagesHeight->text(), QStringLiteral("720"));
    mti.imageResolution->setSelectedRowIndex(0);
    EXPECT_FALSE(mti.imagesWidth->isEnabled());
    EXPECT_TRUE(mti.imagesWidth->text().isEmpty());
    // Empty text, zero, a negative number, a fraction below one and a word all fall back to 1. A
    // fraction above one, such as the 2.5 below, is kept as typed.
    for (const char* typed : {"", "0", "-3", "0.5", "x"}) {
        mti.imagesFramesSecs->setText(QLatin1String(typed));
        mti.correctNumberField(mti.imagesFramesSecs);
        EXPECT_EQ(mti.imagesFramesSecs->text(), QStringLiteral("1")) << typed;
    }
    mti.imagesFramesSecs->setText(QStringLiteral("2.5"));
    mti.correctNumberField(mti.imagesFramesSecs);
    EXPECT_EQ(mti.imagesFramesSecs->text(), QStringLiteral("2.5"));

    // "x Frames" without a whole number: told, nothing starts.
    mti.imageFrames->setSelectedRowIndex(1);
    mti.imageStartButton->click();
    // ASSERT and not EXPECT, because the next line reads messages[0] and would go out of range on
    // an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("whole number"))) << messages[0].toStdString();
    EXPECT_FALSE(BatchItems.at(0)->IsConverting);

    // Escape is Close: the next opening has the defaults again.
    mti.show();
    // Closing deletes the window, but only once events run, so the QPointer is what tells when it
    // is gone. After that the reference mti is dangling and must not be used.
    QPointer<WindowMovieToImages> open(&mti);
    sendKey(&mti, Qt::Key_Escape);
    runEventsUntil([&] { return open.isNull(); }, 2000);
    EXPECT_TRUE(open.isNull());
    // instance() builds a new window here. The old one was left on row 1, so row 0 shows that
    // nothing was carried over.
    EXPECT_EQ(WindowMovieToImages::instance().imageFrames->selectedRowIndex(), 0);
}

TEST_F(MergeWindowTest, ImagesToMovieReadsTheSequenceAndRefusesAnEndlessLoop)
{
    addMediaItem(dir.filePath(QStringLiteral("frame-00001.PNG")));
    addMediaItem(dir.filePath(QStringLiteral("frame-00120.PNG")));
    // A recognisable value, set so that the check further down can tell whether the tool wrote its
    // own rate into the item.
    BatchItems.at(0)->video()->fps = QStringLiteral("Original");
    WindowImagesToMovie& itm = WindowImagesToMovie::instance();
    EXPECT_EQ(itm.size(), QSize(582, 304));
    EXPECT_EQ(itm.ImageSourceCounterFormat->rowCount(), 20);
    // Rows count from zero, so row 9 is the tenth format, the one for ten digits.
    EXPECT_EQ(itm.ImageSourceCounterFormat->rowText(9), QStringLiteral("%10d"));
    itm.initialise();
    // The second addMediaItem left row 1 selected; initialise() moves the selection to the first
    // image.
    EXPECT_EQ(batchListView().SelectedBatchIndex, 0);
    // The sequence comes from the file names alone, as no such files were created: 00001 and 00120
    // give start 1 and end 120, and their five digits give %05d.
    EXPECT_EQ(itm.ImageSourceStart->text(), QStringLiteral("1"));
    EXPECT_EQ(itm.ImageSourceEnd->text(), QStringLiteral("120"));
    EXPECT_EQ(itm.ImageSourceCounterFormat->text(), QStringLiteral("%05d"));
    EXPECT_EQ(itm.ImageSourceFPS->text(), QStringLiteral("25"));
    // The digits of the first name are replaced by the counter format, while the folder, the
    // prefix and the upper-case extension stay as they are.
    EXPECT_EQ(itm.InputFileForImagesToMovie, dir.path() + QStringLiteral("/frame-%05d.PNG"));
    // The rate is the tool's own: no item's record takes it.
    itm.ImageSourceFPS->setText(QStringLiteral("12.5"));
    EXPECT_EQ(BatchItems.at(0)->video()->fps, QStringLiteral("Original"));

    savePath = dir.filePath(QStringLiteral("movie"));
    // A looped sequence has no end of its own, so without a movie length Start must refuse it with
    // a message.
    itm.ImageSourceLoop->setValue(true);
    itm.imageStartButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !itm.lookingAtImages(); }));
    EXPECT_EQ(fakeDialogs.saveSuggestions, QStringList{QStringLiteral("frame-00001-movie")});
    EXPECT_EQ(fakeDialogs.saveTitles, QStringList{QStringLiteral("Images to Movie")});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("Movie Length"))) << messages[0].toStdString();
    EXPECT_FALSE(BatchItems.at(0)->Engine);
    EXPECT_TRUE(itm.ImagesToMovieProgressBar->isHidden());
}

// The save dialogs of the merge, the DVD image and the movie open in the
// output folder, suggest names without double quotes (the dialog cuts a
// typed name at one) and add an extension only when the name lacks it.
TEST_F(MergeWindowTest, SaveDialogsOpenInTheOutputFolderAndKeepTypedExtensions)
{
    // The names have a leading dash, spaces and double quotes. In the suggestions only the quotes
    // may disappear.
    addMediaItem(dir.filePath(QStringLiteral("-dash \"dq\" frame-00001.mkv")));
    addMediaItem(dir.filePath(QStringLiteral("-dash \"dq\" frame-00002.mkv")));
    BatchItems.at(0)->EncodeFileExtension = QStringLiteral(".mkv");
    const QString output = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(output));
    workingFolders().OutputPath = makeFile(output);
    toolfiles::lookAtSaveDialogFolder();
    ASSERT_TRUE(runEventsUntil(toolfiles::saveDialogFolderLookedAt));
    WindowMerge& merge = WindowMerge::instance();
    savePath.clear(); // cancelled
    merge.pages().panel->setSelectedPanelIndex(1);
    merge.pages().start->click();

    WindowMakeISO& iso = WindowMakeISO::instance();
    savePath = output + QStringLiteral("/mydvd.iso");
    // The file exists so that the DVD window has to ask, and its question reveals the final name:
    // mydvd.iso, not mydvd.iso.iso.
    writeText(QStringLiteral("out/mydvd.iso"), QStringLiteral("keep me"));
    fakeDialogs.answers = {1}; // keep it
    iso.pages().panel->setSelectedPanelIndex(1);
    iso.pages().start->click();
    ASSERT_TRUE(runEventsUntil([&] { return !iso.lookingAtImage(); }));
    EXPECT_EQ(questions, QStringList{output + QStringLiteral("/mydvd.iso already exists. Replace it?")});

    WindowImagesToMovie& itm = WindowImagesToMovie::instance();
    itm.initialise();
    savePath = output + QStringLiteral("/frommovie.mkv");
    itm.ImageSourceLoop->setValue(true); // refused at its start: nothing runs
    // Remembered before Start, because the path chosen for the movie must not end up as the output
    // file of the item that is selected.
    const File ownOutput = BatchItems.at(0)->outputFile;
    itm.imageStartButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !itm.lookingAtImages(); }));
    EXPECT_EQ(BatchItems.at(0)->outputFile, ownOutput) << "the movie's name is never the item's";
    EXPECT_FALSE(BatchItems.at(0)->Engine);

    // One entry for each dialog, in the order merge, DVD image, movie. The extra parentheses keep
    // the macro from splitting the braced list at its commas.
    EXPECT_EQ(fakeDialogs.saveFolders, (QStringList{output, output, output}));
    EXPECT_EQ(fakeDialogs.saveSuggestions,
              (QStringList{QStringLiteral("-dash dq frame-00001-merged"), QStringLiteral("-dash dq frame-00001-DVD"),
                           QStringLiteral("-dash dq frame-00001-movie")}));
}

TEST_F(MergeWindowTest, APreviewIsRefusedWhileTheItemConverts)
{
    auto item = addMediaItem(dir.filePath(QStringLiteral("clip.mp4")));
    WindowPreview& preview = WindowPreview::instance();
    EXPECT_EQ(preview.size(), QSize(600, 153));
    EXPECT_TRUE(preview.CheckBoxMuteAudio->isChecked());
    EXPECT_TRUE(preview.StopButton->isHidden());
    // Set by hand in place of a running conversion; the flag alone must be enough for the preview
    // to refuse.
    item->IsConverting = true;
    preview.PreviewButton->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("being converted"))) << messages[0].toStdString();
    // A started preview swaps the Preview button for Stop, so a Preview button that is not hidden
    // means no preview began.
    EXPECT_FALSE(preview.PreviewButton->isHidden());
    EXPECT_FALSE(item->Engine);
    // Cleared so that the next refusal can only come from the missing selection.
    item->IsConverting = false;

    // With nothing selected it says what to select, and starts nothing.
    messages.clear();
    batchListView().SelectedBatchIndex = -1;
    preview.PreviewButton->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("No batch file selected to preview\n\nPlease select a batchfile.")});
    EXPECT_FALSE(preview.PreviewButton->isHidden());
    EXPECT_FALSE(item->Engine);
}

TEST_F(MergeWindowTest, StopEndsThePreviewOfItsOwnItemAfterARowMove)
{
    requireFFmpeg();
    // Puts a script of the test in the place of whichever player is asked for, so no real player
    // needs to be installed.
    struct Players : PreviewPlayers {
        QString program(PreviewPlayer) override { return path; }
        QString path;
    } players;
    // The player has to be still running when Stop is clicked, hence the long sleep. With exec the
    // shell becomes the sleep, so ending the process leaves no child behind.
    players.path = writeText(QStringLiteral("player"), QStringLiteral("#!/bin/sh\nexec sleep 60\n"));
    QFile(players.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setPreviewPlayersForTesting(&players);
    workingFolders().OutputPath = makeFile(dir.path());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeTestClip(clip, 2, true, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    prefs().PrefShowPassthruWizard = false;
    const BatchItemPtr item = importFile(clip);
    ASSERT_TRUE(item);
    useContainerPreset(0, QStringLiteral("MP4"), QStringLiteral("MP4 Container [.mp4]"));
    prefs().PrefPreviewPlayer = 1;
    WindowPreview& preview = WindowPreview::instance();
    preview.PreviewButton->click();
    EXPECT_FALSE(preview.StopButton->isHidden());
    // The scheduler starts the preview on its next pass.
    ASSERT_TRUE(runEventsUntil([&] { return bool(item->Engine); }, 10000));
    // runs holds the arguments of every program started, and --no-one-instance marks the player's
    // start among them. Waiting for it makes sure that Stop meets a running player and not just
    // the encoder.
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return std::any_of(runs.cbegin(), runs.cend(), [](const QStringList& run) {
                return run.contains(QStringLiteral("--no-one-instance"));
            });
        },
        60000));

    // Another item takes row 0, and is selected.
    auto other = std::make_shared<BatchItem>();
    other->sourcePath = makeFile(dir.filePath(QStringLiteral("other.mp4")));
    BatchItems.insert(0, other);
    batchListView().SelectedBatchIndex = 0;
    preview.StopButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !item->Engine && !item->IsConverting; }, 30000));
    EXPECT_FALSE(preview.PreviewButton->isHidden()) << "the buttons are swapped back";
    EXPECT_EQ(other->status, StatusIdle);
    // players is a local of this test, so its pointer must be taken back before it goes out of
    // scope.
    setPreviewPlayersForTesting(nullptr);
}

} // namespace
