// A source is the one file its name names, and an output is written under
// the name its row shows: red pictures and clips under names that ffmpeg's
// image reader would take for patterns ("%d", "%03d", "*", "?", "%*") or that
// hold "[", "]" and "%%", each beside blue decoys under the names the
// pattern would reach, added by Add Files and encoded through the real
// window, the real scheduler and real ffmpeg into every output kind
// (MP4, GIF, animated WEBP, segments), with "Send Source File to the Trash"
// on (the trash a fake that takes the file away). Each output is decoded
// through a plain name of its own: it holds its own source's red; each
// source went to the trash, every decoy stayed. A file dropped into a
// watched folder under such a name beside its decoys is its own file too.

#include "user_choices_fixture.h"

#include "records/advanced_record.h"
#include "rules/container_rules.h"
#include "support/movie_images.h"
#include "tools/images_to_movie_job.h"
#include "tools/movie_to_images_job.h"
#include "tools/watch_folders.h"
#include "ui/tools/window_watch_folder.h"

#include <QDirIterator>

namespace kestrova::test {
namespace {

enum class OutputKind { MP4, GIF, WEBP, Segments };

const char* kindName(OutputKind kind)
{
    switch (kind) {
    case OutputKind::MP4:
        return "mp4";
    case OutputKind::GIF:
        return "gif";
    case OutputKind::WEBP:
        return "webp";
    case OutputKind::Segments:
        return "segments";
    }
    return "";
}

class OneFileNamesTest : public SourcesToTrashTest {
protected:
    void SetUp() override
    {
        SourcesToTrashTest::SetUp();
        if (IsSkipped())
            return;
        QDir().mkpath(dir.filePath(QStringLiteral("trash")));
        trash = std::make_unique<MovingTrash>(dir.filePath(QStringLiteral("trash")), true);
        platform::setTrashServiceForTesting(trash.get());
    }

    // A picture (or a 0.4 s clip) of one colour at `path`.
    static bool paint(const QString& path, const char* colour, const char* size, bool clip = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QStringList args{QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("color=%1:s=%2:r=10:d=0.4").arg(QLatin1String(colour), QLatin1String(size))};
        if (clip)
            args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
                 << QStringLiteral("yuv420p");
        else
            args << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update")
                 << QStringLiteral("1");
        args << QStringLiteral("-y") << path;
        return runTool(findTool(QStringLiteral("ffmpeg")), args) == 0;
    }

    // The colour of the first picture of `file`, read through a link of a
    // plain name, so that no reader can take the file's own name for
    // anything but itself.
    QString colourOf(const QString& file)
    {
        const QString link = dir.filePath(QStringLiteral("look/plain.") + QFileInfo(file).suffix());
        QDir().mkpath(QFileInfo(link).absolutePath());
        QFile::remove(link);
        if (!QFile::link(file, link))
            return QStringLiteral("(no link)");
        const QString raw = dir.filePath(QStringLiteral("look/first.rgb"));
        if (runTool(findTool(QStringLiteral("ffmpeg")),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), link,
                     QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                     QStringLiteral("scale=1:1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-y"), raw})
            != 0)
            return QStringLiteral("(not decoded)");
        const QByteArray rgb = fileBytes(raw);
        if (rgb.size() != 3)
            return QStringLiteral("(no picture)");
        const int r = quint8(rgb.at(0)), g = quint8(rgb.at(1)), b = quint8(rgb.at(2));
        if (r > 180 && g < 90 && b < 90)
            return QStringLiteral("red");
        if (b > 180 && r < 90)
            return QStringLiteral("blue");
        return QStringLiteral("rgb %1 %2 %3").arg(r).arg(g).arg(b);
    }

    // Every file under the folder with its size and time, to tell that the
    // decoys were neither moved nor written.
    static QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo info(it.next());
            files << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                    + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        files.sort();
        return files;
    }

    BatchItemPtr itemOf(const QString& source) const
    {
        for (const BatchItemPtr& item : BatchItems) {
            if (item->sourcePath && item->sourcePath->path() == source)
                return item;
        }
        return nullptr;
    }

    static void giveOutput(const BatchItemPtr& item, OutputKind kind)
    {
        switch (kind) {
        case OutputKind::MP4:
        case OutputKind::Segments:
            ApplyContainerRules(item, QStringLiteral("MP4"), false);
            LoadPreset(*item, QStringLiteral("MP4 Container [.mp4]"), 1);
            item->advanced()->EncodeOption_SegmentsUse = kind == OutputKind::Segments;
            break;
        case OutputKind::GIF:
            ApplyContainerRules(item, QStringLiteral("GIF"), false);
            LoadPreset(*item, QStringLiteral("Animated GIF [.gif]"), 1);
            break;
        case OutputKind::WEBP:
            ApplyContainerRules(item, QStringLiteral("WEBP"), false);
            item->EncodeContainer = QStringLiteral("WEBP");
            item->EncodeFileExtension = QStringLiteral(".webp");
            item->video()->codec = QStringLiteral("WEBP");
            break;
        }
    }

    std::unique_ptr<MovingTrash> trash;
};

TEST_F(OneFileNamesTest, EveryOddNameEncodesItsOwnSourceIntoEveryOutputKindAndOnlyItGoesToTheTrash)
{
    struct Source {
        const char* name;                // the odd name, folders and extension
        std::vector<const char*> decoys; // blue, beside it
        bool clip = false;
    };
    const std::vector<Source> sources{
        {"p%03d.png", {"p000.png", "p001.png"}}, {"poster%d.png", {"poster0.png", "poster1.png"}},
        {"a*%%b.png", {"a*%b.png", "aX%b.png"}}, {"s%*.png", {"s.png", "sX.png"}},
        {"a?[b].png", {"aXb.png", "aX[b].png"}}, {"shots%02d/x.png", {"shots00/x.png", "shots01/x.png"}},
        {"v%03d.mp4", {"v000.mp4"}, true},
    };
    const std::vector<OutputKind> kinds{OutputKind::MP4, OutputKind::GIF, OutputKind::WEBP, OutputKind::Segments};

    // Each source once for each output kind, in a folder of its own with
    // its decoys; the decoys of the outputs' names stand in the output
    // folder too.
    QStringList added;
    std::map<QString, std::pair<const Source*, OutputKind>> made;
    for (const Source& source : sources) {
        for (const OutputKind kind : kinds) {
            // ffmpeg decodes no animated WEBP to look at: the clip goes
            // into the other kinds.
            if (source.clip && kind == OutputKind::WEBP)
                continue;
            const QString folder = dir.filePath(QStringLiteral("in/") + QLatin1String(kindName(kind)));
            for (const char* decoy : source.decoys)
                ASSERT_TRUE(paint(folder + QLatin1Char('/') + QLatin1String(decoy), "blue", "32x32", source.clip));
            const QString own = folder + QLatin1Char('/') + QLatin1String(source.name);
            ASSERT_TRUE(paint(own, "red", "64x48", source.clip));
            added << own;
            made[own] = {&source, kind};
        }
    }
    ASSERT_TRUE(paint(dir.filePath(QStringLiteral("out/p000.webp")), "blue", "32x32"));
    ASSERT_TRUE(paint(dir.filePath(QStringLiteral("out/p001.gif")), "blue", "32x32"));
    QStringList decoysBefore = filesUnder(dir.filePath(QStringLiteral("in")));
    for (const QString& own : added)
        decoysBefore.removeIf([&own](const QString& line) { return line.startsWith(own + QLatin1Char(' ')); });
    const QStringList outputDecoys = filesUnder(dir.filePath(QStringLiteral("out")));

    addByHand(added);
    ASSERT_EQ(BatchItems.count(), added.size());
    for (const auto& [own, what] : made) {
        const BatchItemPtr item = itemOf(own);
        ASSERT_TRUE(item) << own.toStdString();
        // The probe read the red picture: its own size.
        EXPECT_TRUE(item->VideoStreams.contains(QLatin1String("64x48"))) << own.toStdString() << "\n"
                                                                         << item->VideoStreams.toStdString();
        giveOutput(item, what.second);
    }
    clickEntry(StartAll);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 300000));

    for (const auto& [own, what] : made) {
        const BatchItemPtr item = itemOf(own);
        const OutputKind kind = what.second;
        SCOPED_TRACE(own.toStdString() + " into " + kindName(kind));
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString() << "\n"
                                            << item->plan.encodeLine.toStdString() << "\n"
                                            << item->EncodeTerminalOutput.right(1500).toStdString();
        ASSERT_TRUE(item->outputFile);
        // The row's output name is the source's own, "%" and all.
        const QString stem = QFileInfo(own).completeBaseName();
        const QString shown = item->outputFile->name();
        QString written = item->outputFile->path();
        if (kind == OutputKind::Segments) {
            EXPECT_EQ(shown, stem + QStringLiteral("%02d.mp4"));
            written = QFileInfo(written).absolutePath() + QLatin1Char('/') + stem + QStringLiteral("00.mp4");
        } else {
            EXPECT_EQ(shown, stem + QLatin1Char('.') + QLatin1String(kind == OutputKind::MP4 ? "mp4" : kindName(kind)));
        }
        ASSERT_TRUE(QFileInfo::exists(written)) << written.toStdString();
        EXPECT_EQ(colourOf(written), QStringLiteral("red"));
        EXPECT_TRUE(trash->moved().contains(own)) << item->sourceKept.toStdString();
    }
    EXPECT_EQ(filesUnder(dir.filePath(QStringLiteral("in"))), decoysBefore);
    const QStringList outputsAfter = filesUnder(dir.filePath(QStringLiteral("out")));
    for (const QString& decoy : outputDecoys)
        EXPECT_TRUE(outputsAfter.contains(decoy)) << decoy.toStdString();
}

// Dropped into a watched folder with its decoys, a red "p%03d.png" is
// encoded as itself, and each decoy as itself (the trash off, so that the
// decoys stand beside it all the while).
TEST_F(OneFileNamesTest, AWatchedFolderSendsTheFileItsNameNames)
{
    prefs().PrefSendtoTrash = false;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    WatchFolderController& folders = WindowWatchFolderNew::instance().controller();
    folders.addFolder(watched);
    ASSERT_TRUE(runEventsUntil([&folders] { return !folders.looking(); }));
    ASSERT_EQ(folders.WatchFolder.size(), 1u);
    ASSERT_TRUE(folders.setEnabled(true));
    const std::vector<std::pair<const char*, const char*>> files{
        {"p000.png", "blue"}, {"p001.png", "blue"}, {"p%03d.png", "red"}};
    for (const auto& [name, colour] : files) {
        const QString made = dir.filePath(QStringLiteral("making/") + QLatin1String(name));
        ASSERT_TRUE(paint(made, colour, "64x48"));
        ASSERT_TRUE(QFile::rename(made, watched + QLatin1Char('/') + QLatin1String(name)));
    }
    const auto sentOf = [](const QString& name) -> BatchItemPtr {
        for (const BatchItemPtr& item : BatchItems)
            if (item->fromWatchFolder && item->sourcePath && item->sourcePath->name() == name)
                return item;
        return nullptr;
    };
    ASSERT_TRUE(runEventsUntil(
        [&] {
            for (const auto& file : files) {
                const BatchItemPtr item = sentOf(QLatin1String(file.first));
                if (!item || !item->IsConverted)
                    return false;
            }
            return !anyBusy();
        },
        180000))
        << folders.log().toStdString();
    for (const auto& [name, colour] : files) {
        SCOPED_TRACE(name);
        const BatchItemPtr item = sentOf(QLatin1String(name));
        ASSERT_TRUE(item && item->outputFile);
        EXPECT_FALSE(item->failure.isSet()) << item->failure.reason().toStdString();
        EXPECT_EQ(item->outputFile->nameWithoutExtension(), QFileInfo(QLatin1String(name)).completeBaseName());
        EXPECT_EQ(colourOf(item->outputFile->path()), QLatin1String(colour));
    }
    folders.setEnabled(false);
}

// The tools: the images of a red clip "v%03d.mp4" (beside a blue
// "v000.mp4") are its own, each under the clip's name; a movie of the
// images a user chose in a folder "shots%d" (beside a folder "shots1" of
// blue ones) holds them, the pattern being ours with the folder's "%" kept.
TEST_F(OneFileNamesTest, TheToolsReadTheFilesTheUserChose)
{
    prefs().PrefSendtoTrash = false;
    const QString clipFile = dir.filePath(QStringLiteral("clips/v%03d.mp4"));
    ASSERT_TRUE(paint(dir.filePath(QStringLiteral("clips/v000.mp4")), "blue", "32x32", true));
    ASSERT_TRUE(paint(clipFile, "red", "64x48", true));
    QStringList shots;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(paint(dir.filePath(QStringLiteral("shots1/s-%1.png").arg(n)), "blue", "32x32"));
        shots << dir.filePath(QStringLiteral("shots%d/s-%1.png").arg(n));
        ASSERT_TRUE(paint(shots.last(), "red", "64x48"));
    }
    addByHand({clipFile, shots.front(), shots.back()});
    ASSERT_EQ(BatchItems.count(), 3);
    const BatchItemPtr clipItem = itemOf(clipFile);
    const BatchItemPtr shotItem = itemOf(shots.front());
    ASSERT_TRUE(clipItem && shotItem);

    QString error;
    ASSERT_TRUE(startMovieToImages(clipItem, mti::Choices(), &error)) << error.toStdString();
    ApplyContainerRules(shotItem, QStringLiteral("MP4"), false);
    LoadPreset(*shotItem, QStringLiteral("MP4 Container [.mp4]"), 1);
    const QString movie = dir.filePath(QStringLiteral("out/shots%d movie.mp4"));
    shotItem->outputFile = makeFile(movie);
    ImagesToMovieSettings sequence;
    const itm::Sequence read = itm::readSequence(makeFile(shots.front()), makeFile(shots.back()));
    sequence.startText = read.start;
    sequence.endText = read.end;
    sequence.inputPattern = read.pattern;
    ASSERT_EQ(movieStart(StartRequest(shotItem), sequence), StartOutcome::Queued);
    ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));

    const QStringList images =
        QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("v%03d-*.png")}, QDir::Files);
    EXPECT_EQ(images.size(), 4) << clipItem->EncodeTerminalOutput.right(800).toStdString();
    for (const QString& image : images)
        EXPECT_EQ(colourOf(dir.filePath(QStringLiteral("out/") + image)), QStringLiteral("red")) << image.toStdString();
    EXPECT_EQ(
        probe(movie).value(QStringLiteral("streams")).toArray().at(0).toObject().value(QStringLiteral("nb_frames")),
        QStringLiteral("3"))
        << shotItem->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_EQ(colourOf(movie), QStringLiteral("red"));
    EXPECT_TRUE(QFileInfo::exists(clipFile));
}

} // namespace
} // namespace kestrova::test
