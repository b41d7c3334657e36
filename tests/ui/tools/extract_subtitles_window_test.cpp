// The subtitle extraction window: its rows, the remembered format, and the
// extraction runs on generated sources.

#include "tools_ui_fixture.h"

#include "batch/batch_list.h"
#include "controls/window_focus.h"
#include "prefs/preferences.h"
#include "tools/subtitle_extraction.h"
#include "ui/tools/window_extract_subtitles.h"

#include <QFileInfo>
#include <QProgressBar>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Opens the extraction window on an item, presses its button and compares ffmpeg's arguments, the
// messages and the files left on disk. The item's stream texts decide the window's rows while the
// movie decides what ffmpeg can deliver, so a test can make the two disagree to force a failure.
// savePath and answer are the user's replies to the save dialog and the replace question and must
// be set before the button is pressed. The window is destroyed once the extraction ends, so a
// reference to it must not be used after extract().
class ExtractWindowTest : public ToolsUiTest {
protected:
    void TearDown() override
    {
        deleteToolWindow<WindowExtractSubtitles>();
        ToolsUiTest::TearDown();
    }

    // Each line becomes one row of the window, and the number in the selected one is what ffmpeg
    // is told to map: the first row gives "0:2".
    const QString streams = QStringLiteral("  Stream #0:2: Subtitle: subrip\r\n  Stream #0:3: Subtitle: ass\r\n");

    WindowExtractSubtitles& open()
    {
        WindowExtractSubtitles::openForSelectedItem(nullptr);
        return *WindowExtractSubtitles::existing();
    }

    // Presses "Extract Subtitles" and waits until the window is gone.
    void extract(WindowExtractSubtitles& window)
    {
        // Turns null when the window is deleted, which a plain reference could not show. The
        // window also goes when the user declines to replace a file, so this wait serves that case
        // too.
        QPointer<WindowExtractSubtitles> watched(&window);
        window.ExtractButton->click();
        EXPECT_TRUE(runEventsUntil([&] { return watched.isNull(); }, 30000));
    }

    // A missing file and an empty one both give an empty array, so tests that a file is absent use
    // QFileInfo::exists instead.
    QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ExtractWindowTest, AStreamToSrtAndTheRememberedFormat)
{
    requireFFmpeg();
    const QString source = makeSubtitledMovie(dir.filePath(QStringLiteral("movie.mkv")));
    addItem(source)->SubtitlesStreams = streams;
    WindowExtractSubtitles& window = open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ListSubtitlesStreams->rowCount(), 2);
    EXPECT_EQ(window.ExtractToFormat->selectedText(), QStringLiteral("ASS")); // no settings file
    window.ExtractToFormat->setSelectedRowIndex(1);                           // the user picks "SRT"
    // Given without an extension; the chosen format adds it, so "movie" becomes movie.srt.
    savePath = dir.filePath(QStringLiteral("movie"));
    extract(window);

    EXPECT_EQ(saveDialogs, QStringList{QStringLiteral("movie | Extract Subtitles")});
    ASSERT_EQ(runs.size(), 1);
    // The window asks about an existing file itself before ffmpeg starts, so "-y" can be passed
    // here without overwriting unasked.
    EXPECT_EQ(runs[0],
              QStringList({"-i", source, "-map", "0:2", "-vn", "-an", "-c:s", "srt", "-y",
                           dir.filePath(QStringLiteral("movie.srt"))}));
    EXPECT_TRUE(contents(dir.filePath(QStringLiteral("movie.srt"))).contains("Hello <i>world</i>"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();

    SavePreferences();
    // The row index is written into the key's text, so row 1 is stored as "SubsExtractToFormat 1".
    EXPECT_TRUE(contents(settingsFilePath()).contains("<key>SubsExtractToFormat 1</key><false/>"));
    // The next opening starts from the remembered row.
    EXPECT_EQ(open().ExtractToFormat->selectedText(), QStringLiteral("SRT"));
}

TEST_F(ExtractWindowTest, APictureFormatOfATextStreamFailsAndLeavesNoFile)
{
    requireFFmpeg();
    const QString source = makeSubtitledMovie(dir.filePath(QStringLiteral("movie.mkv")));
    addItem(source)->SubtitlesStreams = streams;
    WindowExtractSubtitles& window = open();
    // This row writes a .sub file of pictures, and ffmpeg cannot turn a text stream such as subrip
    // into pictures, so the run is bound to fail.
    window.ExtractToFormat->setSelectedRowIndex(3);
    savePath = dir.filePath(QStringLiteral("movie"));
    QPointer<WindowExtractSubtitles> watched(&window);
    window.ExtractButton->click();
    // While ffmpeg runs the window paints on, with its buttons off and its
    // close refused (it runs once the output's name is looked at, beside
    // the window).
    EXPECT_FALSE(window.ExtractButton->isEnabled());
    // Also stops when the window is already gone; otherwise a very quick failure would have
    // isBusy() called on a deleted window. The next line then tells the two outcomes apart.
    ASSERT_TRUE(runEventsUntil([&] { return watched.isNull() || window.isBusy(); }));
    ASSERT_FALSE(watched.isNull()) << "ffmpeg ended before its run was seen";
    EXPECT_FALSE(window.ExtractButton->isEnabled());
    EXPECT_FALSE(window.CancelButton->isEnabled());
    EXPECT_TRUE(window.ExtractProgressBar->isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(runEventsUntil([&] { return watched.isNull(); }, 30000));

    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("movie.sub"))));
    EXPECT_EQ(messages,
              QStringList{
                  QStringLiteral("Error extracting subtitles.\r\n\r\nExtracting the embedded subtitle format (probably "
                                 "image subtitles) is not supported by the current FFmpeg file.")});
}

TEST_F(ExtractWindowTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    requireFFmpeg();
    const QString source = makeSubtitledMovie(dir.filePath(QStringLiteral("movie.mkv")));
    // The movie has no stream 0:9. The text alone gives the window its row, so the failure shows
    // only once ffmpeg runs.
    addItem(source)->SubtitlesStreams = QStringLiteral("Stream #0:9: Subtitle: subrip\r\n");
    const QString old = writeText(QStringLiteral("old.ass"), QStringLiteral("seventeen bytes.."));
    // With the default ASS format this becomes old.ass, the file written above, so the question
    // appears.
    savePath = dir.filePath(QStringLiteral("old"));

    answer = 1; // "Cancel"
    extract(open());
    EXPECT_EQ(questions, QStringList{QStringLiteral("old.ass already exists.")});
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(contents(old), QByteArray("seventeen bytes.."));

    // Replaced, but the stream is not there: the old file is no success.
    answer = 0;
    extract(open());
    ASSERT_EQ(runs.size(), 1);
    // The old file is removed rather than left behind, since its presence after the failed run
    // could be taken for a fresh result.
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ExtractWindowTest, HostileSourceNamesGiveOneOutputFile)
{
    requireFFmpeg();
    // The first name would add options and a second output, copy.mkv, if it were split like a
    // command line; the second starts with a dash like an option. Both must reach ffmpeg as one
    // argument.
    for (const char* name : {"x\" -map 0 -c copy -y \"copy.mkv", "-s.mkv"}) {
        SCOPED_TRACE(name);
        // A new folder for each name, so that the listing below holds nothing but the source and
        // what this run wrote.
        QTemporaryDir folder;
        BatchItems.clear();
        addItem(makeSubtitledMovie(folder.filePath(QLatin1String(name))))->SubtitlesStreams = streams;
        savePath = folder.filePath(QStringLiteral("out"));
        extract(open());
        QStringList expected{QLatin1String(name), QStringLiteral("out.ass")};
        // Brings the names into the listing's order: "-s.mkv" comes before "out.ass", but the name
        // starting with "x" comes after it.
        expected.sort();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ExtractWindowTest, CaptionsOfTheVideo)
{
    requireFFmpeg();
    QDir(dir.path()).mkpath(QStringLiteral("a,b"));
    // The comma and the equals sign both have a meaning in ffmpeg's filter syntax, and this path
    // ends up inside a filter description.
    const QString source = dir.filePath(QStringLiteral("a,b/h=q.mkv"));
    ASSERT_EQ(runTool(ffmpeg(), videoSource(0.5) << QStringLiteral("-y") << source), 0);
    auto item = addItem(source);
    // The words "Closed Captions" in this text are what give the row; the item has no subtitle
    // streams and the generated video no captions.
    item->VideoStreams = QStringLiteral("Stream #0:0: Video: h264 (High), yuv420p, 160x120, Closed Captions");
    WindowExtractSubtitles& window = open();
    ASSERT_EQ(window.ListSubtitlesStreams->rowCount(), 1);
    EXPECT_EQ(window.ListSubtitlesStreams->selectedText(), QStringLiteral("Embedded Closed Captions"));
    window.ExtractToFormat->setSelectedRowIndex(1);
    savePath = dir.filePath(QStringLiteral("cc"));
    extract(window);
    ASSERT_EQ(runs.size(), 1);
    // The captions are the second output of the movie filter, hence "0:1". The comma in the path
    // is escaped with one backslash, while the equals sign stays as it is.
    EXPECT_EQ(runs[0],
              QStringList({"-f", "lavfi", "-i", "movie=filename=" + dir.path() + "/a\\,b/h=q.mkv[out+subcc]", "-map",
                           "0:1", "-vn", "-an", "-c:s", "srt", "-y", dir.filePath("cc.srt")}));
    // The source opened; it carries no captions, so nothing was written.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error extracting Closed Capsion.")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("cc.srt"))));
}

// The window has neither a default nor a cancel button and no close box:
// Return and Escape leave it open, also with the program's own handling of
// the keys of its windows (Escape closes the windows that leave the key).
TEST_F(ExtractWindowTest, ReturnAndEscapePressNoButton)
{
    followWindowKeys(nullptr);
    addItem(dir.filePath(QStringLiteral("m.mkv")))->SubtitlesStreams = streams;
    WindowExtractSubtitles& window = open();
    // With the focus on the extract button, a key that presses the focused button would open the
    // save dialog, which saveDialogs would record.
    window.ExtractButton->setFocus();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        sendKey(window.ExtractButton, key);
        sendKey(&window, key);
    }
    EXPECT_TRUE(saveDialogs.isEmpty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // "Cancel" destroys the window; the choice made in it stays remembered.
    window.ExtractToFormat->setSelectedRowIndex(2);
    QPointer<WindowExtractSubtitles> watched(&window);
    window.CancelButton->click();
    EXPECT_TRUE(runEventsUntil([&] { return watched.isNull(); }));
    // The format is remembered when the row changes, not when an extraction runs, since "Cancel"
    // led to no run at all.
    EXPECT_EQ(subtitleExtraction().ExtractSubtitlesFormat, 2);
    EXPECT_TRUE(runs.isEmpty());
}
