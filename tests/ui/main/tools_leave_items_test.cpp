// The tools work on their own copies: Merge, Make DVD, to Images, to Movie
// and Extract Subtitles opened and called off, and Merge and Make DVD
// carried out through the real windows, the real scheduler and real
// ffmpeg, leave every item's settings as they were, field for field; the
// files added afterwards take the user's settings, never a tool's.

#include "user_choices_fixture.h"

#include "batch/tool_settings.h"
#include "controls/page_panel.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/main/batch_list_view.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_make_iso.h"
#include "ui/tools/window_merge.h"

#include <QFile>
#include <QLabel>

namespace kestrova::test {
namespace {

class ToolsLeaveItemsTest : public UserChoicesTest {
protected:
    // A clip with a sound track and an SRT subtitle stream.
    QString clipWithSubtitles(const QString& name)
    {
        const QString srt = dir.filePath(name + QStringLiteral(".srt"));
        QFile file(srt);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:00,800\nHello\n\n");
        file.close();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(makeTestClip(path, 1.0, true,
                                 {QStringLiteral("-i"), srt, QStringLiteral("-map"), QStringLiteral("0:v"),
                                  QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                                  QStringLiteral("2:s"), QStringLiteral("-c:s"), QStringLiteral("srt"),
                                  QStringLiteral("-s"), QStringLiteral("160x120")}));
        return path;
    }
    // The video stream of a file, as ffprobe reports it.
    QJsonObject videoOf(const QString& file)
    {
        for (const auto& stream : probe(file).value(QStringLiteral("streams")).toArray()) {
            if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
                return stream.toObject();
        }
        return {};
    }
    // What each row shows of its own run: its state, whether it was
    // encoded or failed, its figures and the length of its terminal text.
    static QStringList rowStates()
    {
        QStringList states;
        for (const BatchItemPtr& item : BatchItems)
            states << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                          .arg(item->status)
                          .arg(item->IsConverted ? QStringLiteral("Restart") : QStringLiteral("Start"))
                          .arg(item->failure.isSet() ? item->failure.reason() : QStringLiteral("-"))
                          .arg(item->Encoding_Progress)
                          .arg(item->EncodedFileSize, item->EncodeElapsedTime)
                          .arg(item->EncodeTerminalOutput.size());
        return states;
    }
    // Clicks every row, then the first.
    void loadEveryRow()
    {
        for (int row = int(BatchItems.count()) - 1; row >= 0; --row)
            clickRow(row);
    }
};

TEST_F(ToolsLeaveItemsTest, ToolsCalledOffOrCarriedOutLeaveEveryItemAsItWas)
{
    // Two files, the first with sound, the second silent; the user gives
    // the first MP4.
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("silent.mp4"), false)});
    ASSERT_EQ(BatchItems.count(), 2);
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_EQ(rows().value(0), MP4);
    // The loaders of a clicked row fill the shown defaults into the empty
    // texts of its record: the user's clicks, before the snapshot.
    loadEveryRow();
    QStringList before = recordsOfAll();

    // to Movie, opened and closed.
    clickEntry(ToMovie);
    ASSERT_TRUE(WindowImagesToMovie::existing() && WindowImagesToMovie::existing()->isVisible());
    EXPECT_EQ(changedRecords(before), QStringList());
    WindowImagesToMovie::existing()->imageCloseButton->click();
    EXPECT_EQ(changedRecords(before), QStringList());

    // A third file, with subtitles, added with the first row selected.
    clickRow(0);
    addByHand({clipWithSubtitles(QStringLiteral("subs.mkv"))});
    ASSERT_EQ(BatchItems.count(), 3);
    loadEveryRow();
    before = recordsOfAll();

    // Merge: Cancel, then Escape. Nothing changes while it is open either.
    clickEntry(Merge);
    WindowMerge* merge = WindowMerge::existing();
    ASSERT_TRUE(merge && merge->isVisible());
    EXPECT_EQ(changedRecords(before), QStringList()) << "the merge works on its own copy";
    EXPECT_EQ(rows().value(0), MP4);
    merge->pages().scanCancel->click();
    EXPECT_FALSE(merge->isVisible());
    EXPECT_EQ(changedRecords(before), QStringList());
    clickEntry(Merge);
    ASSERT_TRUE(merge->isVisible());
    merge->nextClicked();
    merge->reject();
    EXPECT_FALSE(merge->isVisible());
    EXPECT_EQ(changedRecords(before), QStringList());

    // Make DVD: Cancel on both pages.
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        clickEntry(MakeDVD);
        WindowMakeISO* iso = WindowMakeISO::existing();
        ASSERT_TRUE(iso && iso->isVisible());
        EXPECT_EQ(iso->toolSettings().settings()->EncodeContainer, QStringLiteral("VOB"));
        EXPECT_EQ(changedRecords(before), QStringList()) << "the DVD works on its own copy";
        if (page == 0) {
            iso->pages().scanCancel->click();
        } else {
            iso->pages().next->click();
            iso->pages().optionsCancel->click();
        }
        EXPECT_FALSE(iso->isVisible());
        EXPECT_EQ(changedRecords(before), QStringList());
    }

    // to Images and Extract Subtitles on the third row, opened and closed.
    clickRow(2);
    clickEntry(ToImages);
    ASSERT_TRUE(WindowMovieToImages::existing() && WindowMovieToImages::existing()->isVisible());
    WindowMovieToImages::existing()->imageCloseButton->click();
    EXPECT_FALSE(WindowMovieToImages::existing()->isVisible());
    EXPECT_EQ(changedRecords(before), QStringList());
    // Carried out: the images are named after the source, the item keeps
    // its own output name.
    clickEntry(ToImages);
    ASSERT_TRUE(WindowMovieToImages::existing()->isVisible());
    WindowMovieToImages::existing()->imageStartButton->click();
    // The images are named beside the window, then made; the window hides
    // once the job has told what it wrote.
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy() && !WindowMovieToImages::existing()->isVisible(); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("out/subs-00001.png"))));
    EXPECT_EQ(changedRecords(before), QStringList());
    EXPECT_EQ(window->filecountLabel->text(), QStringLiteral("3 Files 0 Queues")) << "nothing is encoding";
    if (WindowMovieToImages::existing()->isVisible())
        WindowMovieToImages::existing()->imageCloseButton->click();
    clickEntry(ExtractSub);
    ASSERT_TRUE(WindowExtractSubtitles::existing() && WindowExtractSubtitles::existing()->isVisible());
    WindowExtractSubtitles::existing()->CancelButton->click();
    EXPECT_EQ(changedRecords(before), QStringList());

    // Merge carried out: the silent file gets a silent stretch, the sound
    // of the others stays.
    clickRow(1);
    const QString merged = dir.filePath(QStringLiteral("out/merged"));
    ASSERT_TRUE(startMergeInto(merged));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_EQ(streamKinds(merged + QStringLiteral(".mp4")),
              (QStringList{QStringLiteral("video:h264"), QStringLiteral("audio:aac")}));
    EXPECT_EQ(changedRecords(before), QStringList()) << "a merge carried out leaves the first item as it was";
    EXPECT_TRUE(fakeDialogs.passingMessages.join(u'|').contains(QStringLiteral("The batch files were merged into")))
        << fakeDialogs.passingMessages.join(u'|').toStdString();

    // Make DVD carried out.
    const QString image = dir.filePath(QStringLiteral("out/disc.iso"));
    ASSERT_TRUE(startDVDInto(image));
    EXPECT_EQ(changedRecords(before), QStringList()) << "the DVD's job runs on its line";
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_EQ(changedRecords(before), QStringList()) << "a DVD carried out leaves the first item as it was";

    // Two files added with the first row selected take the user's MP4, no
    // padding, no DVD or merge settings; they encode as MP4 with H.264 and AAC.
    clickRow(0);
    addByHand({clip(QStringLiteral("d.mp4"))});
    clickRow(0);
    addByHand({clip(QStringLiteral("e.mp4"))});
    ASSERT_EQ(BatchItems.count(), 5);
    for (int row : {3, 4}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows().value(row), MP4);
        EXPECT_TRUE(BatchItems.at(row)->EncodeFilterObjects.empty());
    }
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    for (int row : {3, 4}) {
        const BatchItemPtr item = BatchItems.at(row);
        ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
        EXPECT_EQ(streamKinds(item->outputFile->path()),
                  (QStringList{QStringLiteral("video:h264"), QStringLiteral("audio:aac")}));
        EXPECT_TRUE(item->outputFile->path().endsWith(QLatin1String(".mp4")));
    }
}

// Merge and Make DVD carry their jobs on the first row without being its
// encode: every row shows afterwards what it showed before (a row never
// encoded offers "Start", an encoded one keeps its "Restart" and its own
// figures), and the keys are never left on a row's start button: the keys
// the batch list held go to the tool's entry of the action pane, keys
// there stay there, and the Return after the tool opens the tool again and
// starts no encode.
TEST_F(ToolsLeaveItemsTest, MergeAndMakeDVDLeaveEveryRowAndTheKeysAsTheyWere)
{
    addByHand({clip(QStringLiteral("d1_clip.mp4")), clip(QStringLiteral("d2_clip.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    activate(window);
    // A click on a row, which gives the list the keys as the window
    // system's click does.
    const auto clickRowWithKeys = [this](int row) {
        clickRow(row);
        window->BatchListBox->setFocus(Qt::MouseFocusReason);
    };
    // The row's start button pressed with Return, and its encode.
    const auto encodeRow = [&](int row) {
        clickRowWithKeys(row);
        key(Qt::Key_Return);
        const BatchItemPtr item = BatchItems.at(row);
        EXPECT_TRUE(runEventsUntil([&item] { return item->IsConverted && !anyBusy(); }, 60000))
            << item->EncodeTerminalOutput.toStdString();
    };
    // The user encodes the second file; the first was never encoded.
    encodeRow(1);
    QStringList before = rowStates();
    ASSERT_EQ(before.value(0).section(u'|', 1, 1), QStringLiteral("Start"));
    ASSERT_EQ(before.value(1).section(u'|', 1, 1), QStringLiteral("Restart"));

    // Merge, clicked with the keys on the second row.
    ASSERT_TRUE(focusIs(window->BatchListBox));
    const QString merged = dir.filePath(QStringLiteral("out/merged"));
    ASSERT_TRUE(startMergeInto(merged));
    EXPECT_FALSE(focusIs(window->BatchListBox));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 90000));
    EXPECT_GT(QFileInfo(merged + QStringLiteral(".mp4")).size(), 0);
    EXPECT_EQ(rowStates(), before) << "the merge was no row's encode";
    activate(window);
    EXPECT_TRUE(focusIs(window->CanvasLeftPane) && window->CanvasLeftPane->keyButton() == 3)
        << "the keys are on the Merge entry";

    // The Return after the merge opens the merge window again; nothing is
    // encoded.
    key(Qt::Key_Return);
    WindowMerge* merge = WindowMerge::existing();
    ASSERT_TRUE(merge && merge->isVisible());
    merge->pages().scanCancel->click();
    runPendingEvents();
    activate(window);
    EXPECT_FALSE(anyBusy());
    EXPECT_EQ(rowStates(), before);

    // The first file encoded by the user too; the keys then go to Make DVD
    // and start it.
    encodeRow(0);
    before = rowStates();
    window->CanvasLeftPane->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 4; ++step)
        key(Qt::Key_Down);
    ASSERT_EQ(window->CanvasLeftPane->keyButton(), 4);
    key(Qt::Key_Return);
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso && iso->isVisible());
    iso->pages().next->click();
    const QString image = dir.filePath(QStringLiteral("out/disc.iso"));
    fakeDialogs.savedFile = image;
    iso->pages().start->click();
    ASSERT_TRUE(runEventsUntil([&] { return !iso->lookingAtImage(); }));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_EQ(rowStates(), before) << "the DVD was no row's encode";
    activate(window);
    EXPECT_TRUE(focusIs(window->CanvasLeftPane) && window->CanvasLeftPane->keyButton() == 4)
        << "the keys are where the user had them";
    key(Qt::Key_Return);
    ASSERT_TRUE(iso->isVisible());
    iso->pages().scanCancel->click();
    runPendingEvents();
    activate(window);
    EXPECT_FALSE(anyBusy());
    EXPECT_EQ(rowStates(), before);
}

// Make DVD on a batch whose files run at 29.97 fps, through the
// action pane: the DVD's own settings get the NTSC format (its row, rate,
// size and target), the target size and the padding to 16:9, the first
// item none of them; carried out, every file is encoded at the NTSC rate
// and size, into an image, and the first item is still as it was.
TEST_F(ToolsLeaveItemsTest, MakeDVDTakesTheNTSCFormatOfA2997FpsBatch)
{
    QStringList files;
    for (const char* name : {"ntsc.mp4", "ntsc2.mp4"}) {
        files << dir.filePath(QLatin1String(name));
        ASSERT_TRUE(makeTestClip(
            files.last(), 1.0, true,
            {QStringLiteral("-s"), QStringLiteral("160x120"), QStringLiteral("-r"), QStringLiteral("30000/1001")}));
    }
    addByHand(files);
    ASSERT_EQ(BatchItems.count(), 2);
    loadEveryRow();
    const QStringList before = recordsOfAll();

    clickEntry(MakeDVD);
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso && iso->isVisible());
    EXPECT_EQ(iso->VideoDVDPALNTSC->selectedRowIndex(), 2);
    const BatchItem& dvd = *iso->toolSettings().settings();
    EXPECT_EQ(dvd.EncodeContainer, QStringLiteral("VOB"));
    EXPECT_EQ(dvd.general()->EncodeOption_TargetFileSize, QStringLiteral("4500"));
    EXPECT_EQ(dvd.general()->EncodeOption_TargetType, QStringLiteral("NTSC-DVD"));
    EXPECT_TRUE(dvd.video()->fps.contains(QLatin1String("29.97"))) << dvd.video()->fps.toStdString();
    EXPECT_TRUE(dvd.video()->resolution.startsWith(QLatin1String("720x480"))) << dvd.video()->resolution.toStdString();
    ASSERT_EQ(dvd.EncodeFilterObjects.size(), 1u);
    EXPECT_EQ(dvd.EncodeFilterObjects[0]->filterType, QStringLiteral("Padding"));
    EXPECT_TRUE(dvd.EncodeFilterObjects[0]->PadAutoto196);
    EXPECT_EQ(changedRecords(before), QStringList()) << "the DVD works on its own copy";

    iso->pages().next->click();
    const QString image = dir.filePath(QStringLiteral("out/ntsc.iso"));
    fakeDialogs.savedFile = image;
    iso->pages().start->click();
    ASSERT_TRUE(runEventsUntil([&] { return !iso->lookingAtImage(); }));
    const QString line = BatchItems.at(0)->plan.encodeLine;
    EXPECT_TRUE(line.contains(QLatin1String("-target ntsc-dvd"))
                && line.contains(QLatin1String("-r 30000/1001 -vsync cfr -s 720x480")))
        << line.toStdString();
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_EQ(changedRecords(before), QStringList()) << "a DVD carried out leaves the first item as it was";
}

// Merge and Make DVD on a batch whose second file went away after its row
// was added (the trash takes a source after its encode): the job names that
// file before it makes anything (not ffmpeg's "No such file or
// directory"), and leaves no output, no work folder and no image in the
// output folder.
TEST_F(ToolsLeaveItemsTest, MergeAndMakeDVDNameASourceThatIsGoneAndLeaveNothingBehind)
{
    const QString gone = clip(QStringLiteral("gone.mp4"));
    addByHand({clip(QStringLiteral("kept.mp4")), gone});
    ASSERT_EQ(BatchItems.count(), 2);
    ASSERT_TRUE(QFile::remove(gone));
    const QStringList before = rowStates();
    const QDir out(dir.filePath(QStringLiteral("out")));
    struct Case {
        const char* tool;
        QString again;
        std::function<bool()> start;
    };
    const Case cases[] = {
        {"Merge", QStringLiteral("merge the files"),
         [&] { return startMergeInto(out.filePath(QStringLiteral("merged"))); }},
        {"Make DVD", QStringLiteral("make the DVD"),
         [&] { return startDVDInto(out.filePath(QStringLiteral("disc.iso"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(c.start());
        ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
        EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        WindowFFmpegLog* log = WindowFFmpegLog::existing();
        ASSERT_TRUE(log);
        const QString text = log->ffmpegErrorTxt->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("The source of batch item 2, %1, is not there: it was moved, renamed, "
                                                 "deleted or sent to the Trash. Remove its row or put the file back, "
                                                 "then %2 again.")
                                      .arg(gone, c.again)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("No such file or directory"))) << "ffmpeg never ran";
        EXPECT_EQ(rowStates(), before) << "the tool's job was no row's encode";
        log->OKButton->click();
        runPendingEvents();
    }
}

// to Movie with img1.png ... img20.png (numbers not padded): the window
// proposes "%01d", the counter format the user leaves in the field is the
// one the movie reads the pictures by, the movie holds all twenty pictures
// at the rate chosen, the row shows that rate while the job runs, and the
// end is told.
TEST_F(ToolsLeaveItemsTest, ToMovieTakesEveryImageAtTheChosenRate)
{
    QStringList args{QStringLiteral("-hide_banner"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=160x120:rate=20:duration=1"),
                     QStringLiteral("-start_number"),
                     QStringLiteral("1"),
                     dir.filePath(QStringLiteral("img%d.png"))};
    ASSERT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), args), 0);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("img20.png"))));
    addByHand({dir.filePath(QStringLiteral("img1.png")), dir.filePath(QStringLiteral("img20.png"))});
    ASSERT_EQ(BatchItems.count(), 2);
    loadEveryRow();
    const QStringList before = recordsOfAll();

    // "%02d" picked over the proposal: the movie reads the pictures by the
    // format picked, which of img1 ... img20 names only img10 ... img20.
    clickEntry(ToMovie);
    WindowImagesToMovie* itm = WindowImagesToMovie::existing();
    ASSERT_TRUE(itm && itm->isVisible());
    itm->ImageSourceCounterFormat->setSelectedRowIndex(1);
    const QString padded = dir.filePath(QStringLiteral("out/padded"));
    fakeDialogs.savedFile = padded;
    itm->imageStartButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !itm->lookingAtImages(); }));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 60000));
    EXPECT_TRUE(BatchItems.at(0)->plan.encodeLine.contains(QStringLiteral("img%02d.png")))
        << BatchItems.at(0)->plan.encodeLine.toStdString();
    EXPECT_EQ(videoOf(padded + BatchItems.at(0)->EncodeFileExtension).value(QStringLiteral("nb_frames")).toString(),
              QStringLiteral("11"));
    EXPECT_EQ(changedRecords(before), QStringList());
    if (itm->isVisible())
        itm->imageCloseButton->click();
    fakeDialogs.passingMessages.clear();

    // Opened again, it proposes "%01d", and the proposal kept takes all.
    clickEntry(ToMovie);
    ASSERT_TRUE(itm->isVisible());
    EXPECT_EQ(itm->ImageSourceCounterFormat->text(), QStringLiteral("%01d"));
    EXPECT_EQ(itm->ImageSourceStart->text(), QStringLiteral("1"));
    EXPECT_EQ(itm->ImageSourceEnd->text(), QStringLiteral("20"));
    itm->ImageSourceFPS->setText(QStringLiteral("12"));
    const QString movie = dir.filePath(QStringLiteral("out/movie"));
    fakeDialogs.savedFile = movie;
    itm->imageStartButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !itm->lookingAtImages(); }));
    // The job's row shows the movie's rate once the scheduler has started it.
    ASSERT_TRUE(runEventsUntil([] { return bool(BatchItems.at(0)->Engine); }, 10000));
    EXPECT_TRUE(VideoSummaryText(*BatchItems.at(0)).contains(QStringLiteral(" 12"))
                && !VideoSummaryText(*BatchItems.at(0)).contains(QStringLiteral("25")))
        << VideoSummaryText(*BatchItems.at(0)).toStdString();
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 60000));
    EXPECT_FALSE(BatchItems.at(0)->failure.isSet()) << BatchItems.at(0)->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_TRUE(BatchItems.at(0)->plan.encodeLine.contains(QStringLiteral("img%01d.png")))
        << BatchItems.at(0)->plan.encodeLine.toStdString();
    EXPECT_EQ(changedRecords(before), QStringList()) << "the movie's settings were never the first item's";

    const QJsonObject video = videoOf(movie + BatchItems.at(0)->EncodeFileExtension);
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("12/1"));
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("20"));
    EXPECT_TRUE(fakeDialogs.passingMessages.join(u'|').contains(QStringLiteral("The images were made into the movie")))
        << fakeDialogs.passingMessages.join(u'|').toStdString();
}

} // namespace
} // namespace kestrova::test
