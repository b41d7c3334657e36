// Sources whose names are Latin-1 bytes, not UTF-8 ("caf\xe9.mkv" from an
// old camera card or a zip made on Windows), each beside a decoy under the
// UTF-8 name Qt alone would take it for (U+FFFD in its place): added by Add
// Files, dropped on the list from a file manager (in a folder of such a name
// too) and dropped into a watched folder, encoded through the real window,
// scheduler and ffmpeg with "Send Source File to the Trash" on, the real
// trash of the test's home. Each output is under its source's own name, its
// bytes, and holds its own source's pictures and sound, every picture and
// the sound's length; each source went to the trash with an information
// file that names it by its bytes, and every decoy stayed.

#include "user_choices_fixture.h"

#include "app/dialogs.h"
#include "app/file_chooser.h"
#include "platform/native_names.h"
#include "rules/container_rules.h"
#include "support/decoded_length.h"
#include "support/modal_answers.h"
#include "support/test_clip.h"
#include "tools/save_names.h"
#include "tools/watch_folders.h"
#include "ui/tools/window_extract_subtitles.h"
#include "ui/tools/window_image_sequences.h"
#include "ui/tools/window_watch_folder.h"

#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

#include <sys/stat.h>

namespace kestrova::test {
namespace {

using platform::nameOfNative;
using platform::nativeName;

bool existsAsBytes(const QByteArray& path)
{
    struct ::stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

class Latin1NamesTest : public SourcesToTrashTest {
protected:
    void SetUp() override
    {
        SourcesToTrashTest::SetUp();
        if (IsSkipped())
            return;
        root = QFile::encodeName(dir.path());
    }

    // A clip made under a plain name, then given `bytes` as its name.
    bool clipAs(const QByteArray& bytes, const TestClip& shape)
    {
        const QString plain =
            dir.filePath(QStringLiteral("making/clip.") + QFileInfo(QFile::decodeName(bytes)).suffix());
        QDir().mkpath(QFileInfo(plain).absolutePath());
        if (!makeTestClip(plain, shape))
            return false;
        const QByteArray folder = bytes.left(bytes.lastIndexOf('/'));
        ::mkdir(folder.constData(), 0755);
        return ::rename(QFile::encodeName(plain).constData(), bytes.constData()) == 0;
    }

    // A source and its decoy: 1 s at 160x120 with sound, the decoy 2 s at
    // 320x240 without.
    bool sourceWithDecoy(const QByteArray& bytes)
    {
        TestClip decoy;
        decoy.seconds = 2;
        decoy.size = QStringLiteral("320x240");
        decoy.withAudio = false;
        return clipAs(bytes, TestClip()) && clipAs(QFile::encodeName(QFile::decodeName(bytes)), decoy);
    }

    // What the output holds, read through a link of a plain name: its own
    // source's size, its pictures and its sound, `seconds` of each.
    void expectItsOwnPicturesAndSound(const QString& output, double seconds = 1.0)
    {
        const QString link = dir.filePath(QStringLiteral("look/plain.") + QFileInfo(output).suffix());
        QDir().mkpath(QFileInfo(link).absolutePath());
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(output, link));
        QString streams;
        ASSERT_EQ(runTool(findTool(QStringLiteral("ffprobe")),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                           QStringLiteral("stream=codec_type,width,height"), QStringLiteral("-of"),
                           QStringLiteral("csv=p=0"), link},
                          &streams),
                  0);
        EXPECT_EQ(streams.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << streams.toStdString();
        EXPECT_TRUE(streams.contains(QLatin1String("video,160,120"))) << streams.toStdString();
        const std::optional<DecodedStream> picture = decodedStream(link, QStringLiteral("v:0"));
        const std::optional<DecodedStream> sound = decodedStream(link, QStringLiteral("a:0"));
        ASSERT_TRUE(picture && sound);
        EXPECT_EQ(picture->frames, qRound(25 * seconds));
        EXPECT_NEAR(picture->seconds, seconds, 0.05);
        EXPECT_NEAR(sound->seconds, seconds, 0.05);
    }

    // The source in the trash of the test's home, named by its bytes.
    void expectInTheTrash(const QByteArray& source)
    {
        EXPECT_FALSE(existsAsBytes(source));
        const QByteArray trash = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                                   + QStringLiteral("/Trash"));
        const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
        EXPECT_TRUE(existsAsBytes(trash + "/files/" + name)) << name.toHex(' ').toStdString();
        QFile info(nameOfNative(trash + "/info/" + name + ".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        EXPECT_TRUE(info.readAll().contains("\nPath=" + source.toPercentEncoding("/") + '\n'));
    }

    BatchItemPtr itemOf(const QString& source) const
    {
        for (const BatchItemPtr& item : BatchItems) {
            if (item->sourcePath && item->sourcePath->path() == source)
                return item;
        }
        return nullptr;
    }

    QByteArray root;
};

bool holdsPrivateUse(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xEF80 && c.unicode() <= 0xEFFF; });
}

// The fixture's dialogs but for the save dialogs, which are the program's
// own as the desktop shows them: each one's name field is read, then the
// name is taken as it stands, or the dialog cancelled.
class ShownSaveDialogs : public FakeDialogs {
public:
    std::optional<QString> saveFileName(QWidget* parent, const SaveFileRequest& request) override
    {
        answerNext();
        return DesktopDialogs().saveFileName(parent, request);
    }
    void askSaveFileName(QWidget* parent, const QString& folder, const QString& name, const platform::ShownText& title,
                         std::function<void(const QString& path)> answered) override
    {
        answerNext();
        DesktopDialogs().askSaveFileName(parent, folder, name, title, std::move(answered));
    }

    QStringList nameFields; // as each save dialog showed its name
    bool take = true;

private:
    void answerNext()
    {
        answerNextModal<FileChooser>([this](FileChooser& dialog) {
            nameFields << dialog.NameField->text();
            if (take)
                QMetaObject::invokeMethod(&dialog, "accept");
            else
                dialog.reject();
        });
    }
};

TEST_F(Latin1NamesTest, AddedOrDroppedEachIsEncodedAsItselfAndTrashedByItsBytes)
{
    const QByteArray added = root + "/in/caf\xe9.mkv";
    const QByteArray dropped = root + "/in/\xc9t\xe9/r\xe9sum\xe9 d\xe9mo.mp4";
    ASSERT_TRUE(sourceWithDecoy(added));
    ASSERT_TRUE(sourceWithDecoy(dropped));
    const QString addedName = nameOfNative(added);
    const QString droppedName = nameOfNative(dropped);

    addByHand({addedName});
    dropUrls(window->BatchListBox->viewport(), {QUrl::fromEncoded("file://" + dropped.toPercentEncoding("/"))},
             QPoint(40, 40));
    ASSERT_TRUE(runEventsUntil([] { return BatchItems.count() == 2 && !importIsRunning(); }, 60000));
    runPendingEvents();
    const BatchItemPtr first = itemOf(addedName);
    const BatchItemPtr second = itemOf(droppedName);
    ASSERT_TRUE(first && second);
    for (const BatchItemPtr& item : {first, second})
        EXPECT_TRUE(item->VideoStreams.contains(QLatin1String("160x120"))) << item->VideoStreams.toStdString();
    ApplyContainerRules(first, QStringLiteral("MP4"), false);
    LoadPreset(*first, QStringLiteral("MP4 Container [.mp4]"), 1);
    ApplyContainerRules(second, QStringLiteral("MATROSKA"), false);
    LoadPreset(*second, QStringLiteral("MATROSKA Container [.mkv]"), 1);

    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));

    const std::pair<BatchItemPtr, QByteArray> outputs[] = {{first, "caf\xe9.mp4"},
                                                           {second, "r\xe9sum\xe9 d\xe9mo.mkv"}};
    for (const auto& [item, name] : outputs) {
        SCOPED_TRACE(name.toHex(' ').toStdString());
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                            << nativeName(item->plan.encodeLine).toStdString() << "\n"
                                            << nativeName(item->EncodeTerminalOutput.left(3000)).toStdString();
        ASSERT_TRUE(item->outputFile);
        EXPECT_EQ(item->outputFile->name(), nameOfNative(name));
        EXPECT_TRUE(existsAsBytes(root + "/out/" + name));
        expectItsOwnPicturesAndSound(item->outputFile->path());
    }
    expectInTheTrash(added);
    expectInTheTrash(dropped);
    // The decoys, under the names Qt alone would have read, stayed.
    EXPECT_TRUE(existsAsBytes(QFile::encodeName(QFile::decodeName(added))));
    EXPECT_TRUE(existsAsBytes(QFile::encodeName(QFile::decodeName(dropped))));
}

TEST_F(Latin1NamesTest, AWatchedFolderTakesSuchANameAsItsFile)
{
    const QString watched = dir.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    WatchFolderController& folders = WindowWatchFolderNew::instance().controller();
    folders.addFolder(watched);
    ASSERT_TRUE(runEventsUntil([&folders] { return !folders.looking(); }));
    ASSERT_EQ(folders.WatchFolder.size(), 1u);
    ASSERT_TRUE(folders.setEnabled(true));
    const QByteArray source = QFile::encodeName(watched) + "/na\xefve.mkv";
    ASSERT_TRUE(clipAs(source, TestClip()));
    const QString sourceName = nameOfNative(source);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const BatchItemPtr item = itemOf(sourceName);
            return item && item->IsConverted && !anyBusy();
        },
        180000))
        << folders.log().toStdString();
    const BatchItemPtr item = itemOf(sourceName);
    ASSERT_TRUE(item && item->outputFile);
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
    EXPECT_EQ(item->outputFile->nameWithoutExtension(), nameOfNative("na\xefve"));
    EXPECT_TRUE(existsAsBytes(nativeName(item->outputFile->path())));
    expectItsOwnPicturesAndSound(item->outputFile->path());
    expectInTheTrash(source);
    folders.setEnabled(false);
}

// Merged from the action pane: the merge's list names each clip by its
// bytes, so the joined file holds both clips, not their decoys.
TEST_F(Latin1NamesTest, AMergeJoinsTheClipsOfSuchNames)
{
    prefs().PrefSendtoTrash = false;
    const QByteArray first = root + "/in/\xe9t\xe9 1.mkv";
    const QByteArray second = root + "/in/\xe9t\xe9 2.mkv";
    ASSERT_TRUE(sourceWithDecoy(first));
    ASSERT_TRUE(sourceWithDecoy(second));
    addByHand({nameOfNative(first), nameOfNative(second)});
    ASSERT_EQ(BatchItems.count(), 2);

    ASSERT_TRUE(startMergeInto(dir.filePath(QStringLiteral("out/merged"))));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 120000));
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                        << nativeName(item->EncodeTerminalOutput.right(1500)).toStdString();
    const QStringList written = QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("merged.*")});
    ASSERT_EQ(written.size(), 1) << written.join(u' ').toStdString();
    expectItsOwnPicturesAndSound(dir.filePath(QStringLiteral("out/") + written.front()), 2.0);
}

// The tools on a clip of such a name, from the action pane: each one's save
// dialog proposes the name as its Latin-1 characters ("café-DVD"), the name
// it proposed is the output's own (its bytes), and every end box says
// "café", as the row does.
TEST_F(Latin1NamesTest, EveryToolShowsSuchANameAsTheRowDoes)
{
    if (findTool(QStringLiteral("dvdauthor")).isEmpty() || findTool(QStringLiteral("genisoimage")).isEmpty())
        GTEST_SKIP() << "dvdauthor or genisoimage is not installed";
    prefs().PrefSendtoTrash = false;
    const QByteArray source = root + "/in/caf\xe9.mkv";
    const QByteArray second = root + "/in/caf\xe9 2.mkv";
    ASSERT_TRUE(clipAs(source, TestClip()));
    ASSERT_TRUE(clipAs(second, TestClip()));
    addByHand({nameOfNative(source), nameOfNative(second)});
    ASSERT_EQ(BatchItems.count(), 2);
    ShownSaveDialogs shown;
    setDialogsForTesting(&shown);
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out")));

    // Make DVD: the image under the name proposed, the end box naming it.
    clickEntry(MakeDVD);
    WindowMakeISO* iso = WindowMakeISO::existing();
    ASSERT_TRUE(iso && iso->isVisible());
    iso->pages().next->click();
    // The window's look at the output folder has answered, as it has by
    // the time a user clicks.
    ASSERT_TRUE(runEventsUntil(toolfiles::saveDialogFolderLookedAt));
    iso->pages().start->click();
    ASSERT_TRUE(runEventsUntil([&] { return !iso->lookingAtImage(); }));
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    EXPECT_EQ(shown.nameFields, QStringList{QStringLiteral("café-DVD")});
    EXPECT_TRUE(existsAsBytes(out + "/caf\xe9-DVD.iso"));
    EXPECT_TRUE(shown.passingMessages.contains(QStringLiteral("The DVD image was written to ")
                                               + dir.filePath(QStringLiteral("out/café-DVD.iso")) + u'.'))
        << shown.passingMessages.join(u'\n').toStdString() << shown.messages.join(u'\n').toStdString();

    // to Images: the end box names the first image.
    batchListView().SelectedBatchIndex = 0;
    clickEntry(ToImages);
    // Each tool's window goes once it closes.
    const QPointer<WindowMovieToImages> images = WindowMovieToImages::existing();
    ASSERT_TRUE(images && images->isVisible());
    images->imageStartButton->click();
    ASSERT_TRUE(runEventsUntil([&] { return !anyBusy() && (!images || !images->isVisible()); }, 120000));
    EXPECT_TRUE(existsAsBytes(out + "/caf\xe9-00001.png"));
    EXPECT_TRUE(shown.messages.join(u'\n').contains(QStringLiteral("café-00001.png")))
        << shown.messages.join(u'\n').toStdString();

    // Extract Sub and Merge: their save dialogs, cancelled.
    shown.take = false;
    BatchItems.at(0)->SubtitlesStreams = QStringLiteral("Stream #0:2: Subtitle: subrip\r\n");
    clickEntry(ExtractSub);
    const QPointer<WindowExtractSubtitles> extract = WindowExtractSubtitles::existing();
    ASSERT_TRUE(extract && extract->isVisible());
    extract->ExtractButton->click();
    ASSERT_TRUE(
        runEventsUntil([&] { return shown.nameFields.size() == 2 && (!extract || !extract->isVisible()); }, 20000));
    clickEntry(Merge);
    WindowMerge* merge = WindowMerge::existing();
    ASSERT_TRUE(merge && merge->isVisible());
    merge->nextClicked();
    merge->pages().start->click();
    ASSERT_TRUE(runEventsUntil([&] { return shown.nameFields.size() == 3; }, 20000));
    merge->close();
    EXPECT_EQ(shown.nameFields,
              (QStringList{QStringLiteral("café-DVD"), QStringLiteral("café"), QStringLiteral("café-merged")}));

    for (const QStringList* texts : {&shown.messages, &shown.passingMessages, &shown.questions})
        for (const QString& text : *texts)
            EXPECT_FALSE(holdsPrivateUse(text)) << text.toStdString();
    setDialogsForTesting(&fakeDialogs);
}

} // namespace
} // namespace kestrova::test
