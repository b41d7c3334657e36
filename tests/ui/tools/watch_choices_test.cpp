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

} // namespace
} // namespace kestrova::test
