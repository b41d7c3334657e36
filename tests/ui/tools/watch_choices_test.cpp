// Every file keeps the choice it came with, through the real window, the
// watch folders, the import, the builder, the scheduler and ffmpeg: a
// watched file its folder's preset whatever row is selected and however
// many files come at once, a file the user adds the selected row's
// settings even while watched files import.

#include "watch_window_fixture.h"

#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "records/metadata_record.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrova::test {
namespace {

class WatchChoicesTest : public WatchEncodeTest {
protected:
    // "mp4|h264,aac": the container ffprobe names first and the codecs of
    // the streams, in order.
    static QString containerAndCodecs(const QString& path)
    {
        const QJsonObject description = probe(path);
        return description.value(QStringLiteral("format"))
                   .toObject()
                   .value(QStringLiteral("format_name"))
                   .toString()
                   .section(QLatin1Char(','), 0, 0)
            + QLatin1Char('|') + codecNames(description).join(QLatin1Char(','));
    }
    static QString titleTag(const QString& path)
    {
        return probe(path)
            .value(QStringLiteral("format"))
            .toObject()
            .value(QStringLiteral("tags"))
            .toObject()
            .value(QStringLiteral("title"))
            .toString();
    }
};

TEST_F(WatchChoicesTest, WatchedFilesTakeTheirFoldersPresetAndAddedFilesTheSelectedRowsSettings)
{
    prefs().PrefShowPassthruWizard = false;
    prefs().PrefAfterFinished = 0;
    window->show();
    const QString source = dir.filePath(QStringLiteral("source.mov"));
    ASSERT_TRUE(makeTestClip(source));

    // The user's row: AVI, with a title of its own, selected.
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("mine.mov"))));
    ASSERT_NE(importFile(dir.filePath(QStringLiteral("mine.mov"))), nullptr);
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("AVI Container [.avi]"));
    const BatchItemPtr mine = BatchItems.at(0);
    ASSERT_EQ(mine->EncodePresetName, QStringLiteral("AVI Container [.avi]"));
    auto title = std::make_shared<MetadataObject>();
    title->Title = QStringLiteral("Mine");
    mine->EncodeMetadataObjects = {title};

    // Two folders of different presets; files dropped into both at once.
    const QString mp4 = watchedWith(QStringLiteral("mp4 in"), QStringLiteral("MP4 Container [.mp4]"));
    const QString mkv = watchedWith(QStringLiteral("mkv in"), QStringLiteral("MATROSKA Container [.mkv]"));
    std::map<QString, QString> presetOf;
    for (int i = 0; i < 4; ++i) {
        const QString copy = mp4 + QStringLiteral("/m%1.mov").arg(i);
        ASSERT_TRUE(QFile::copy(source, copy));
        presetOf[copy] = QStringLiteral("MP4 Container [.mp4]");
    }
    for (int i = 0; i < 3; ++i) {
        const QString copy = mkv + QStringLiteral("/k%1.mov").arg(i);
        ASSERT_TRUE(QFile::copy(source, copy));
        presetOf[copy] = QStringLiteral("MATROSKA Container [.mkv]");
    }
    scanFolders();
    ASSERT_EQ(controller().pendingFiles().size(), 7u);
    tick();
    tick();
    // Settled and read whole: handed over together.
    ASSERT_TRUE(runEventsUntil([] { return importIsRunning(); }, 60000)) << statuses().join(u',').toStdString();

    // While they import, the user adds two files with the AVI row selected.
    QStringList added;
    for (const char* name : {"added a.mov", "added b.mov"}) {
        added << dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(source, added.back()));
    }
    clickRow(0);
    ASSERT_EQ(selectedItem(), mine);
    ASSERT_TRUE(importIsRunning());
    fakeDialogs.chosenFiles = added;
    clickWidgetAt(window->CanvasLeftPane, QPointF(20, 20)); // Add Files
    fakeDialogs.chosenFiles.clear();

    for (int i = 0; i < 8; ++i)
        settle();
    ASSERT_TRUE(runEventsUntil(
        [] {
            return BatchItems.count() == 10 && std::all_of(BatchItems.begin(), BatchItems.end(), [](const auto& item) {
                       return !item->fromWatchFolder || (item->IsConverted && item->status == StatusIdle);
                   });
        },
        180000))
        << statuses().join(u',').toStdString();

    const QString log = controller().log();
    int watched = 0;
    for (const BatchItemPtr& item : BatchItems) {
        const QString path = item->sourcePath->path();
        SCOPED_TRACE(path.toStdString());
        if (!item->fromWatchFolder) {
            // Mine, and the two the user added: the selected row's settings.
            EXPECT_EQ(item->EncodePresetName, QStringLiteral("AVI Container [.avi]"));
            EXPECT_EQ(item->EncodeContainer, QStringLiteral("AVI"));
            EXPECT_EQ(item->EncodeFileExtension, QStringLiteral(".avi"));
            ASSERT_EQ(item->EncodeMetadataObjects.size(), 1u);
            EXPECT_EQ(item->EncodeMetadataObjects[0]->Title, QStringLiteral("Mine"));
            continue;
        }
        ++watched;
        const QString preset = presetOf.at(path);
        const bool isMp4 = preset.startsWith(QLatin1String("MP4"));
        EXPECT_EQ(item->EncodePresetName.compare(preset, Qt::CaseInsensitive), 0)
            << item->EncodePresetName.toStdString();
        EXPECT_EQ(item->EncodeContainer, isMp4 ? QStringLiteral("MP4") : QStringLiteral("MKV"));
        EXPECT_TRUE(item->EncodeMetadataObjects.empty() || item->EncodeMetadataObjects[0]->Title.isEmpty());
        const QString output = item->outputFile->path();
        EXPECT_TRUE(output.endsWith(isMp4 ? QLatin1String(".mp4") : QLatin1String(".mkv"))) << output.toStdString();
        EXPECT_EQ(containerAndCodecs(output),
                  isMp4 ? QStringLiteral("mov|h264,aac") : QStringLiteral("matroska|h264,aac"));
        EXPECT_EQ(titleTag(output), QString()) << "no title of the selected row";
        // The log names the preset the file was encoded with.
        EXPECT_EQ(log.count(path + QStringLiteral("\nSent to Kestrova for encoding to ") + preset + u'\n'), 1)
            << log.toStdString();
    }
    EXPECT_EQ(watched, 7);
    // The added files came in behind the watched ones, after the drop.
    EXPECT_EQ(BatchItems.at(8)->sourcePath->path(), added[0]);
    EXPECT_EQ(BatchItems.at(9)->sourcePath->path(), added[1]);
}

// A file the user adds takes the settings of the row selected at that
// moment, as they are then; a watched import between two additions changes
// neither which row that is nor what it holds.
TEST_F(WatchChoicesTest, AWatchedImportLeavesTheRowWhoseSettingsAddedFilesTake)
{
    prefs().PrefShowPassthruWizard = false;
    prefs().PrefAfterFinished = 0;
    window->show();
    const QString source = dir.filePath(QStringLiteral("source.mov"));
    ASSERT_TRUE(makeTestClip(source));
    const auto addFiles = [&](const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(source, path));
        fakeDialogs.chosenFiles = {path};
        clickWidgetAt(window->CanvasLeftPane, QPointF(20, 20)); // Add Files
        fakeDialogs.chosenFiles.clear();
        EXPECT_TRUE(runEventsUntil([] { return !importIsRunning(); }, 60000));
    };
    const auto titleOf = [](const BatchItemPtr& item) {
        return item->EncodeMetadataObjects.empty() ? QString() : item->EncodeMetadataObjects[0]->Title;
    };
    const auto giveTitle = [](const BatchItemPtr& item, const QString& text) {
        auto title = std::make_shared<MetadataObject>();
        title->Title = text;
        item->EncodeMetadataObjects = {title};
    };

    // x1 on AVI, titled; x2 added with it selected.
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("x1.mov"))));
    ASSERT_NE(importFile(dir.filePath(QStringLiteral("x1.mov"))), nullptr);
    const BatchItemPtr x1 = BatchItems.at(0);
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("AVI Container [.avi]"));
    giveTitle(x1, QStringLiteral("First"));
    clickRow(0);
    addFiles(QStringLiteral("x2.mov"));
    ASSERT_EQ(BatchItems.count(), 2);
    EXPECT_EQ(BatchItems.at(1)->EncodePresetName, QStringLiteral("AVI Container [.avi]"));

    // x1 switched to MOV and titled anew, selected.
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MOV Container [.mov]"));
    ASSERT_EQ(x1->EncodePresetName, QStringLiteral("MOV Container [.mov]"));
    giveTitle(x1, QStringLiteral("Second"));
    ASSERT_EQ(selectedItem(), x1);

    // A drop into a watched folder, imported and encoded.
    const QString in = watchedWith(QStringLiteral("in"), QStringLiteral("MP4 Container [.mp4]"));
    ASSERT_TRUE(QFile::copy(source, in + QStringLiteral("/dropped.mov")));
    scanFolders();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            settle();
            return BatchItems.count() == 3 && BatchItems.at(2)->IsConverted;
        },
        120000))
        << statuses().join(u',').toStdString();
    EXPECT_EQ(selectedItem(), x1) << "the user's row stays selected";

    // x3: the settings of the row selected now, as they are now.
    addFiles(QStringLiteral("x3.mov"));
    ASSERT_EQ(BatchItems.count(), 4);
    const BatchItemPtr x3 = BatchItems.at(3);
    EXPECT_EQ(x3->EncodePresetName, QStringLiteral("MOV Container [.mov]"));
    EXPECT_EQ(x3->EncodeContainer, QStringLiteral("MOV"));
    EXPECT_EQ(titleOf(x3), QStringLiteral("Second"));
}

} // namespace
} // namespace kestrova::test
