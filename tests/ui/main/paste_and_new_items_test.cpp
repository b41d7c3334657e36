// Copy and paste of settings, and the settings of new items, through the
// real batch list, the real import and real ffmpeg: pasted rows carry what
// the copied row carries on their own streams, new items take their
// settings whole from one source, and a subtitle file of one source never
// reaches another's output.

#include "user_choices_fixture.h"

#include <QFile>
#include <QKeyEvent>

namespace kestrova::test {
namespace {

class PasteAndNewItemsTest : public UserChoicesTest {
protected:
    // A key with Ctrl on the batch list, pressed and released.
    void ctrlKey(Qt::Key key, const char* text)
    {
        window->BatchListBox->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QLatin1String(text));
        QApplication::sendEvent(window->BatchListBox, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, QLatin1String(text));
        QApplication::sendEvent(window->BatchListBox, &release);
        runPendingEvents();
    }
    QString tone(const QString& name)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(runTool(findTool(QStringLiteral("ffmpeg")),
                          {QStringLiteral("-hide_banner"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=300:sample_rate=48000:duration=1"), path}),
                  0);
        return path;
    }
    void startAllAndWait()
    {
        clickEntry(StartAll);
        ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 120000));
        for (const BatchItemPtr& item : BatchItems)
            ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
    }
};

const QString AC3 = QStringLiteral("AC3 [.ac3]|AC3|.ac3|-|AC3");

TEST_F(PasteAndNewItemsTest, PastedRowsCarryTheCopiedRowsVideoAndAudioOnTheirOwnStreams)
{
    // New items under an audio-only choice: AC3 picked for a first file,
    // which then goes.
    addByHand({clip(QStringLiteral("first.mp4"))});
    clickRow(0);
    pickPreset(QStringLiteral("Audio Only"), QStringLiteral("AC3 [.ac3]"));
    answer = 0; // "Remove All"
    clickEntry(RemoveAll);
    ASSERT_TRUE(BatchItems.isEmpty());
    addByHand({clip(QStringLiteral("a.mp4")), clip(QStringLiteral("b.mp4")), tone(QStringLiteral("tone.wav"))});
    const QString AC3FromWav = QStringLiteral("AC3 [.ac3]|AC3|.ac3|-|AC3");
    EXPECT_EQ(rows(), (QStringList{AC3, AC3, AC3FromWav}));

    // The first to MP4, copied onto all.
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    ctrlKey(Qt::Key_C, "\x03");
    ctrlKey(Qt::Key_A, "\x01");
    ctrlKey(Qt::Key_V, "\x16");
    // The sound file's row carries no video: it has none to carry.
    EXPECT_EQ(rows(), (QStringList{MP4, MP4, QStringLiteral("MP4 Container [.mp4]|MP4|.mp4|-|AAC")}));

    startAllAndWait();
    const QStringList movie{QStringLiteral("video:h264"), QStringLiteral("audio:aac")};
    EXPECT_EQ(streamKinds(BatchItems.at(0)->outputFile->path()), movie);
    EXPECT_EQ(streamKinds(BatchItems.at(1)->outputFile->path()), movie);
    EXPECT_EQ(streamKinds(BatchItems.at(2)->outputFile->path()), QStringList{QStringLiteral("audio:aac")});
}

TEST_F(PasteAndNewItemsTest, NewItemsTakeTheSelectedRowsSettingsWholeAndNoneOfItsSubtitleFiles)
{
    // The first file comes with a subtitle file beside it, taken as soft
    // subtitles.
    prefs().PrefSubsAutoAdding = SubsAutoAddingSoft;
    {
        QFile srt(dir.filePath(QStringLiteral("talk.srt")));
        ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
        srt.write("1\n00:00:00,000 --> 00:00:00,800\nHello\n\n");
    }
    addByHand({clip(QStringLiteral("talk.mp4")), clip(QStringLiteral("other.mp4"))});
    ASSERT_EQ(BatchItems.count(), 2);
    ASSERT_EQ(BatchItems.at(0)->EncodeSubtitleObjects.size(), 1u);
    // The user's last pick from the menu is MP3 (for the second row); the
    // first row is on MP4 with H.264 and AAC.
    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    clickRow(1);
    pickPreset(QStringLiteral("Audio Only"), QStringLiteral("MP3 [.mp3]"));
    ASSERT_EQ(choice(), QStringLiteral("MP3 [.mp3]|MP3|1"));

    // A video and a sound file added with the MP4 row selected: MP4 whole,
    // the video with its video; neither takes the row's subtitle file.
    clickRow(0);
    addByHand({clip(QStringLiteral("video.mp4")), tone(QStringLiteral("sound.wav"))});
    ASSERT_EQ(BatchItems.count(), 4);
    EXPECT_EQ(rows().value(2), MP4);
    EXPECT_EQ(rows().value(3), QStringLiteral("MP4 Container [.mp4]|MP4|.mp4|-|AAC"));
    EXPECT_TRUE(BatchItems.at(2)->EncodeSubtitleObjects.empty());
    EXPECT_TRUE(BatchItems.at(3)->EncodeSubtitleObjects.empty());

    startAllAndWait();
    EXPECT_EQ(
        streamKinds(BatchItems.at(0)->outputFile->path()),
        (QStringList{QStringLiteral("video:h264"), QStringLiteral("audio:aac"), QStringLiteral("subtitle:mov_text")}));
    EXPECT_EQ(streamKinds(BatchItems.at(2)->outputFile->path()),
              (QStringList{QStringLiteral("video:h264"), QStringLiteral("audio:aac")}));
    EXPECT_EQ(streamKinds(BatchItems.at(3)->outputFile->path()), QStringList{QStringLiteral("audio:aac")});
}

} // namespace
} // namespace kestrova::test
