// The Chapters page: the chapter list read from and written to the item's
// chapter metadata file, the generated and hand-made chapters, and the
// chapters ffmpeg writes from them.

#include "batch/batch_list.h"
#include "records/chapters_record.h"
#include "settings_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class ChaptersPageTest : public SettingsFixture {
protected:
    BatchItemPtr chapteredItem(const QString& name = QStringLiteral("clip.mov"))
    {
        BatchItemPtr it = addItem(name);
        it->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
        return it;
    }
    // The page opened for the item, as its opener does.
    WindowSettings& open(const BatchItemPtr& it)
    {
        LoadChapterMetadataFile(it);
        WindowSettings& w = WindowSettings::instance();
        w.PagePanelSettings->setSelectedPanelIndex(WindowSettings::ChaptersPage);
        w.show();
        return w;
    }
    static QStringList rowsOf(WindowSettings& w)
    {
        QStringList rows;
        for (const ChapterRow& r : w.chapterRows())
            rows << r.title + QLatin1Char('|') + r.start + QLatin1Char('|') + r.end + QLatin1Char('|') + r.timeBase;
        return rows;
    }
    // A 2 s clip with the chapters "One" (0-1 s) and "Two" (1-2 s), under a
    // title that imitates chapter keys.
    bool makeChapteredClip(const QString& path)
    {
        const QString metadata = dir.filePath(QStringLiteral("meta.txt"));
        QFile file(metadata);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(";FFMETADATA1\ntitle=Whole\\=file [CHAPTER] START\\=99\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
                   "END=1000\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n");
        file.close();
        return makeTestClip(path, 2.0, false,
                            {QStringLiteral("-f"), QStringLiteral("ffmetadata"), QStringLiteral("-i"), metadata,
                             QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map_metadata"),
                             QStringLiteral("1"), QStringLiteral("-map_chapters"), QStringLiteral("1")});
    }
    static QString fileText(const BatchItemPtr& it)
    {
        QFile file(chapterMetadataFilePath(*it));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The chapter titles of a file, as ffprobe reads them.
QStringList chapterTitles(const QString& path)
{
    QString text;
    runTool(findTool(QStringLiteral("ffprobe")),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
             QStringLiteral("-show_chapters"), path},
            &text);
    QStringList titles;
    const QJsonArray chapters =
        QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("chapters")).toArray();
    for (const auto& chapter : chapters)
        titles << chapter.toObject().value(QStringLiteral("tags")).toObject().value(QStringLiteral("title")).toString();
    return titles;
}

} // namespace

// Closing the window on the Chapters page writes the list, exactly; closing
// it on another page or with the program quitting writes nothing.
TEST_F(ChaptersPageTest, CloseWritesTheList)
{
    BatchItemPtr it = chapteredItem();
    WindowSettings& w = open(it);
    w.showChapterRows({{QStringLiteral("Intro"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:00.050"),
                        QStringLiteral("1/10000")}});
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(
        fileText(it),
        QStringLiteral(";FFMETADATA1\r\n[CHAPTER]\r\nTIMEBASE=1/10000\r\nSTART=2\r\nEND=502\r\ntitle=Intro\r\n\r\n"));

    // Read back: the same row, its title and times editable.
    open(it);
    EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("Intro|00:00:00.000|00:00:00.050|1/10000")});
    EXPECT_TRUE(w.Convert_ChapterListbox->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(w.Convert_ChapterListbox->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(w.Convert_ChapterListbox->item(0, 4)->flags() & Qt::ItemIsEditable);

    // An edit still open in a cell is written too.
    w.Convert_ChapterListbox->setCurrentCell(0, 1);
    w.Convert_ChapterListbox->editItem(w.Convert_ChapterListbox->item(0, 1));
    auto* editor = w.Convert_ChapterListbox->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Opening"));
    w.close();
    EXPECT_TRUE(fileText(it).contains(QStringLiteral("\r\ntitle=Opening\r\n")));

    const QString written = fileText(it);
    open(it);
    w.showChapterRows({});
    w.PagePanelSettings->setSelectedPanelIndex(WindowSettings::GeneralPage);
    w.close();
    EXPECT_EQ(fileText(it), written);
    w.PagePanelSettings->setSelectedPanelIndex(WindowSettings::ChaptersPage);
    EXPECT_FALSE(w.Event_CancelClose(true));
    EXPECT_EQ(fileText(it), written);
}

// A list that cannot be written is told at the close; the window hides
// all the same, and nothing in the way of the file is replaced.
TEST_F(ChaptersPageTest, AListThatCannotBeWrittenIsTold)
{
    BatchItemPtr it = chapteredItem();
    ASSERT_TRUE(QDir().mkpath(chapterMetadataFilePath(*it)));
    WindowSettings& w = open(it);
    w.showChapterRows({{QStringLiteral("Intro"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"),
                        QStringLiteral("1/1000")}});
    w.close();
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("The chapter list could not be saved.\n\n")));
    EXPECT_TRUE(messages.first().contains(QDir::toNativeSeparators(chapterMetadataFilePath(*it))));
    EXPECT_TRUE(QFileInfo(chapterMetadataFilePath(*it)).isDir());
}

// Generated chapters, and "+" and "-" by hand.
TEST_F(ChaptersPageTest, GeneratedAndHandMadeChapters)
{
    BatchItemPtr it = chapteredItem();
    it->PlayTime = QStringLiteral("00:10:12.34");
    WindowSettings& w = open(it);
    w.ChapterIntervalSelector->setSelectedRowIndex(2); // every 5 minutes
    EXPECT_EQ(rowsOf(w),
              (QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:05:00.000|1/10000"),
                           QStringLiteral("Chapter  2|00:05:00.000|00:10:00.000|1/10000"),
                           QStringLiteral("Chapter  3|00:10:00.000|00:10:12.340|1/10000")}));
    EXPECT_TRUE(w.Convert_CreateChapterMarkers->value());
    EXPECT_TRUE(it->chapters()->ChaptersCreateChapterMarkers);

    // "-" on the middle row leaves the others; "+" splits the last one at
    // its middle and runs to the end.
    w.Convert_ChapterListbox->selectRow(1);
    w.RemoveChapterButton->click();
    w.AddChapterButton->click();
    EXPECT_EQ(rowsOf(w),
              (QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:05:00.000|1/10000"),
                           QStringLiteral("Chapter  3|00:10:00.000|00:10:06.000|1/10000"),
                           QStringLiteral("Chapter  3|00:10:06.000|00:10:12.340|1/10000")}));
    // The last row gone, the markers go with it.
    w.Convert_ChapterListbox->clearSelection();
    w.RemoveChapterButton->click();
    EXPECT_EQ(w.chapterRows().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        w.Convert_ChapterListbox->selectRow(0);
        w.RemoveChapterButton->click();
    }
    EXPECT_FALSE(w.Convert_CreateChapterMarkers->value());
    EXPECT_FALSE(it->chapters()->ChaptersCreateChapterMarkers);

    // With "None" showing, "+" gives one-minute chapters of the item.
    it->PlayTime = QStringLiteral("00:02:30.00");
    w.ChapterIntervalSelector->setSelectedRowIndex(0);
    w.AddChapterButton->click();
    EXPECT_EQ(w.ChapterIntervalSelector->selectedText(), QStringLiteral("Every minute"));
    EXPECT_EQ(rowsOf(w),
              (QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:01:00.000|1/10000"),
                           QStringLiteral("Chapter  2|00:01:00.000|00:02:00.000|1/10000"),
                           QStringLiteral("Chapter  3|00:02:00.000|00:02:30.000|1/10000")}));
    EXPECT_TRUE(it->chapters()->ChaptersCreateChapterMarkers);

    // On an empty list with an interval showing: one row over the whole item.
    w.showChapterRows({});
    w.AddChapterButton->click();
    EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:02:30.000|1/10000")});

    // An item of a whole number of intervals: its last chapter ends it, and
    // no chapter of no length follows.
    it->PlayTime = QStringLiteral("00:10:00.00");
    w.ChapterIntervalSelector->setSelectedRowIndex(3); // every 10 minutes
    EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:10:00.000|1/10000")});
    w.ChapterIntervalSelector->setSelectedRowIndex(2); // every 5 minutes
    EXPECT_EQ(rowsOf(w),
              (QStringList{QStringLiteral("Chapter  1|00:00:00.000|00:05:00.000|1/10000"),
                           QStringLiteral("Chapter  2|00:05:00.000|00:10:00.000|1/10000")}));
}

// A window whose "Add Chapter" shows "None" (a fresh one) shows an item
// with markers on as its file holds it; loading replaces nothing.
TEST_F(ChaptersPageTest, LoadingKeepsTheRowsRead)
{
    BatchItemPtr it = chapteredItem();
    it->chapters()->ChaptersCreateChapterMarkers = true;
    it->PlayTime = QStringLiteral("00:05:00.00");
    ASSERT_TRUE(writeChapterMetadataFile(chapterMetadataFilePath(*it),
                                         {{QStringLiteral("Only"), QStringLiteral("00:00:00.000"),
                                           QStringLiteral("00:00:03.000"), QStringLiteral("1/1000")}}));
    WindowSettings& w = open(it);
    EXPECT_EQ(w.ChapterIntervalSelector->selectedText(), QStringLiteral("None"));
    EXPECT_EQ(rowsOf(w), QStringList{QStringLiteral("Only|00:00:00.000|00:00:03.000|1/1000")});
    EXPECT_TRUE(w.Convert_CreateChapterMarkers->value());
    // A source without chapters: an empty selector, the chapter choice off.
    EXPECT_EQ(w.Convert_ChapterSelector->rowCount(), 0);
    EXPECT_FALSE(w.Convert_ChaptersEncodeSelectedChapter->isEnabled());
}

// The list's chapters, titles with ffmpeg's special characters included,
// become the output's chapters.
TEST_F(ChaptersPageTest, ListedChaptersReachTheOutput)
{
    SKIP_WITHOUT_FFMPEG();
    BatchItemPtr it = importGeneratedClip(QStringLiteral("three.mov"), 3.0);
    ASSERT_NE(it, nullptr);
    it->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    WindowSettings& w = open(it);
    const QString hostile = QStringLiteral("C:\\dir\\x=1; #2");
    w.ChapterIntervalSelector->setSelectedRowIndex(1); // generated, and the markers ticked
    w.showChapterRows(
        {{QStringLiteral("Intro"), QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"),
          QStringLiteral("1/1000")},
         {hostile, QStringLiteral("00:00:01.000"), QStringLiteral("00:00:03.000"), QStringLiteral("1/1000")}});
    ASSERT_TRUE(it->chapters()->ChaptersCreateChapterMarkers);
    w.close();
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_EQ(chapterTitles(outputOf(it)), (QStringList{QStringLiteral("Intro"), hostile}));
}

// A source whose own title imitates chapter keys: only its real chapters
// come into the list. Two items of one source name keep their own lists.
TEST_F(ChaptersPageTest, ExportedChaptersAndItemsOfOneName)
{
    SKIP_WITHOUT_FFMPEG();
    const QString mp4 = dir.filePath(QStringLiteral("clip.mp4"));
    const QString mkv = dir.filePath(QStringLiteral("clip.mkv"));
    for (const QString& path : {mp4, mkv})
        ASSERT_TRUE(makeChapteredClip(path));
    BatchItemPtr first = importFile(mp4);
    BatchItemPtr second = importFile(mkv);
    ASSERT_TRUE(first && second);
    QStringList shown[2];
    int n = 0;
    for (const BatchItemPtr& it : {first, second}) {
        it->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
        // The opener's first export of the source's chapters.
        ASSERT_EQ(runTool(ffmpegPath(),
                          {QStringLiteral("-i"), it->sourcePath->path(), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("ffmetadata"), chapterMetadataFilePath(*it)}),
                  0);
        WindowSettings& w = open(it);
        shown[n++] = rowsOf(w);
        w.showChapterRows({{it == first ? QStringLiteral("first") : QStringLiteral("second"),
                            QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000"), QStringLiteral("1/1000")}});
        w.close();
    }
    // (In ffmpeg's own time base, which the rows keep.)
    for (QStringList& rows : shown) {
        for (QString& row : rows)
            row = row.section(QLatin1Char('|'), 0, 2);
        EXPECT_EQ(rows,
                  (QStringList{QStringLiteral("One|00:00:00.000|00:00:01.000"),
                               QStringLiteral("Two|00:00:01.000|00:00:02.000")}));
    }
    EXPECT_EQ(readChapterMetadataFile(chapterMetadataFilePath(*first)).front().title, QStringLiteral("first"));
    EXPECT_EQ(readChapterMetadataFile(chapterMetadataFilePath(*second)).front().title, QStringLiteral("second"));
}

// Markers asked for, but no list was ever written for the item (a batch
// list loaded again, or chapter settings taken from another item): the run
// goes through with the source's own chapters instead of failing on the
// missing file.
TEST_F(ChaptersPageTest, MarkersWithoutAWrittenListKeepTheSourceChapters)
{
    SKIP_WITHOUT_FFMPEG();
    const QString source = dir.filePath(QStringLiteral("marked.mov"));
    ASSERT_TRUE(makeChapteredClip(source));
    BatchItemPtr it = importFile(source);
    ASSERT_NE(it, nullptr);
    auto chapters = std::make_shared<ChaptersObject>();
    chapters->ChaptersCreateChapterMarkers = true;
    it->EncodeChaptersObjects.push_back(chapters);
    ASSERT_FALSE(QFileInfo::exists(chapterMetadataFilePath(*it)));
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_FALSE(it->plan.encodeLine.contains(QStringLiteral("chaptermetadata")));
    EXPECT_FALSE(it->plan.encodeLine.contains(QStringLiteral("-map_chapters")));
    EXPECT_EQ(chapterTitles(outputOf(it)), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
}

// Markers ticked on an item whose list is empty make its list at the
// interval the page shows: on a second item after the first one's list
// was made, and again after every row was removed. The output has the
// chapters.
TEST_F(ChaptersPageTest, TickedMarkersOnAnEmptyListMakeTheList)
{
    SKIP_WITHOUT_FFMPEG();
    const BatchItemPtr first = importGeneratedClip(QStringLiteral("first.mov"), 3.0);
    const BatchItemPtr second = importGeneratedClip(QStringLiteral("second.mov"), 3.0);
    ASSERT_TRUE(first && second);
    for (const BatchItemPtr& it : {first, second})
        it->EncodeChaptersObjects.push_back(std::make_shared<ChaptersObject>());
    WindowSettings& w = open(first);
    w.ChapterIntervalSelector->setSelectedRowIndex(1); // every minute
    ASSERT_EQ(w.chapterRows().size(), 1u);
    w.close();

    // The second item: its own empty list, and no interval of the first.
    open(second);
    EXPECT_EQ(w.ChapterIntervalSelector->selectedText(), QStringLiteral("None"));
    EXPECT_TRUE(w.chapterRows().empty());
    const QString whole = QStringLiteral("Chapter  1|00:00:00.000|") + second->PlayTime + QStringLiteral("0|1/10000");
    w.Convert_CreateChapterMarkers->click();
    EXPECT_EQ(rowsOf(w), QStringList{whole});
    // Every row removed: the markers go; ticked again with "Every minute"
    // showing, the list is made again.
    w.Convert_ChapterListbox->selectRow(0);
    w.RemoveChapterButton->click();
    ASSERT_FALSE(w.Convert_CreateChapterMarkers->value());
    ASSERT_EQ(w.ChapterIntervalSelector->selectedText(), QStringLiteral("Every minute"));
    w.Convert_CreateChapterMarkers->click();
    EXPECT_EQ(rowsOf(w), QStringList{whole});
    EXPECT_TRUE(second->chapters()->ChaptersCreateChapterMarkers);
    w.close();

    ASSERT_TRUE(encode(second)) << second->EncodeTerminalOutput.right(1500).toStdString();
    EXPECT_EQ(chapterTitles(outputOf(second)), QStringList{QStringLiteral("Chapter  1")});
}
