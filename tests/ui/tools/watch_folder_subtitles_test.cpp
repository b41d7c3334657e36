// A clip dropped into a watched folder beside a subtitle file of its name,
// with other clips: nobody is asked, every clip is sent and encoded, and
// the subtitle file goes in as the folder's preset can carry it.

#include "watch_window_fixture.h"

#include "prefs/preferences.h"
#include "records/subtitle_record.h"
#include "ui/tools/window_subtitles_wizard.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace kestrova::test {
namespace {

// The kinds of the streams ffprobe reads in a file ("video", "audio",
// "subtitle"), in order.
QStringList streamKinds(const QString& path)
{
    QStringList kinds;
    for (const auto& stream : probe(path).value(QStringLiteral("streams")).toArray())
        kinds << stream.toObject().value(QStringLiteral("codec_type")).toString();
    return kinds;
}

TEST_F(WatchEncodeTest, ASubtitleFileBesideAWatchedClipIsTakenUnaskedAndTheOtherClipsGoOn)
{
    prefs().PrefSubsAutoAdding = SubsAutoAddingAsk;
    // The question would hold the import, and every file behind it, in its
    // own event loop: it is counted and answered at once should it come.
    int asked = 0;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&asked] {
        if (WindowSubtitlesWizard* wizard = WindowSubtitlesWizard::existing(); wizard && wizard->isVisible()) {
            ++asked;
            wizard->PushButtonIgnore->click();
        }
    });
    closer.start();

    const QString mkv = watchedWith(QStringLiteral("mkv"), QStringLiteral("MATROSKA Container [.mkv]"));
    const QString avi = watchedWith(QStringLiteral("avi"), QStringLiteral("AVI Container [.avi]"));
    const QByteArray srt = "1\n00:00:00,000 --> 00:00:00,800\nHello\n\n";
    // The subtitle files are there first, as a copy of a film's folder
    // brings them; the clips are moved in at once.
    write(mkv, QStringLiteral("film.srt"), srt);
    write(avi, QStringLiteral("talk.srt"), srt);
    const struct {
        QString folder;
        QString name;
    } clips[] = {{mkv, QStringLiteral("film.mp4")},
                 {mkv, QStringLiteral("other.mp4")},
                 {avi, QStringLiteral("talk.mp4")},
                 {avi, QStringLiteral("more.mp4")}};
    for (const auto& clip : clips) {
        const QString made = dir.filePath(clip.name);
        ASSERT_TRUE(makeTestClip(made));
        ASSERT_TRUE(QFile::rename(made, clip.folder + QLatin1Char('/') + clip.name));
    }
    // A check takes the changes up to a file of another kind (the .srt),
    // the next check those behind it.
    for (int check = 0; check < 3; ++check)
        scanFolders();
    ASSERT_TRUE(runUntilEncoded(4)) << statuses().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(asked, 0);

    const QString log = controller().log();
    for (const BatchItemPtr& item : BatchItems) {
        const QString name = item->sourcePath->name();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(item->outputFile);
        const QString output = item->outputFile->path();
        EXPECT_NEAR(probedSeconds(output), 1.0, 0.1);
        if (name == QStringLiteral("film.mp4")) {
            // Matroska carries the file as a subtitle stream.
            ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
            EXPECT_EQ(item->EncodeSubtitleObjects[0]->Type, QStringLiteral("Soft"));
            EXPECT_EQ(streamKinds(output),
                      (QStringList{QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("subtitle")}));
            EXPECT_TRUE(log.contains(item->sourcePath->path()
                                     + QStringLiteral("\nThe subtitle file film.srt beside "
                                                      "it is added as soft subtitles")))
                << log.toStdString();
        } else {
            // AVI carries none; nothing is burned in unasked.
            EXPECT_TRUE(item->EncodeSubtitleObjects.empty());
            EXPECT_FALSE(streamKinds(output).contains(QStringLiteral("subtitle")));
        }
    }
    EXPECT_TRUE(log.contains(avi
                             + QStringLiteral("/talk.mp4\nThe subtitle file talk.srt beside it is not added: the "
                                              "AVI container of the folder's preset does not carry it")))
        << log.toStdString();
    // The question's answers and the preference stay as the user left them.
    EXPECT_EQ(prefs().PrefSubsAutoAdding, SubsAutoAddingAsk);
}

} // namespace
} // namespace kestrova::test
