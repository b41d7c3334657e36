// Copy and paste of settings, and the settings of new items, through the
// real batch list, the real import and real ffmpeg: pasted rows carry what
// the copied row carries on their own streams, new items take their
// settings whole from one source, and a subtitle file of one source never
// reaches another's output.

#include "user_choices_fixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>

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
    // A sound of 1 s at 96 kHz, written with the given options.
    QString sound(const QString& name, const QStringList& options)
    {
        const QString path = dir.filePath(name);
        QStringList arguments{
            QStringLiteral("-hide_banner"), QStringLiteral("-y"),
            QStringLiteral("-f"),           QStringLiteral("lavfi"),
            QStringLiteral("-i"),           QStringLiteral("sine=frequency=300:sample_rate=96000:duration=1")};
        EXPECT_EQ(runTool(findTool(QStringLiteral("ffmpeg")), arguments + options + QStringList{path}), 0);
        return path;
    }
    // An entry of the row's own preset menu (the button on the row), picked
    // as the user does.
    void pickRowPreset(int row, const QString& title, const QString& key)
    {
        const int height = int(batchListView().BatchRowHeight);
        const int G = window->BatchListBox->viewport()->width();
        const int top = window->BatchListBox->rowTop(row);
        const QPointF at = height == 180 ? QPointF(G - 250, top + 40) : QPointF(G - 200, top + height * 0.7);
        clickWidgetAt(window->BatchListBox->viewport(), at);
        runPendingEvents();
        QMenu* menu = nullptr;
        for (QMenu* shown : window->findChildren<QMenu*>()) {
            if (shown->isVisible() && !shown->parentWidget()->inherits("QMenu"))
                menu = shown;
        }
        ASSERT_NE(menu, nullptr);
        QMenu* submenu = submenuOf(menu, title);
        ASSERT_NE(submenu, nullptr) << title.toStdString();
        QAction* action = entryWithKey(submenu, key);
        ASSERT_NE(action, nullptr) << key.toStdString();
        action->trigger();
        menu->close();
        runPendingEvents();
    }
    // Shift+Up on the batch list, and the pause of a user before the next
    // key: the pane shows the row moved onto.
    void shiftUp()
    {
        window->BatchListBox->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
        QApplication::sendEvent(window->BatchListBox, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::ShiftModifier);
        QApplication::sendEvent(window->BatchListBox, &release);
        ASSERT_TRUE(runEventsUntil([this] { return !window->followedRowWaits(); }, 10000));
        runPendingEvents();
    }
    // What the row shows of its sound: the summary's first word (the codec).
    static QString shownCodec(const BatchItem& item)
    {
        return AudioSummaryText(item, rowCodecPlan(item)).section(QLatin1Char(' '), 0, 0);
    }
    // The output's format, sound codec and sample format, as ffprobe reads
    // them: "flac|flac|s32".
    static QString soundOf(const QString& path)
    {
        const QJsonObject probed = probe(path);
        const QJsonArray streams = probed.value(QStringLiteral("streams")).toArray();
        if (streams.size() != 1)
            return QStringLiteral("%1 streams").arg(streams.size());
        const QJsonObject sound = streams.at(0).toObject();
        return probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString()
            + QLatin1Char('|') + sound.value(QStringLiteral("codec_name")).toString() + QLatin1Char('|')
            + sound.value(QStringLiteral("sample_fmt")).toString();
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

// The upper rows of a range take the copied row's format while the pane
// shows them: each row writes what it shows, whatever format the windows'
// lists held for it before.
TEST_F(PasteAndNewItemsTest, APasteOverARangeWritesOnEachRowWhatItsRowShows)
{
    addByHand({sound(QStringLiteral("song.mp3"), {QStringLiteral("-ar"), QStringLiteral("44100")})});
    clickRow(0);
    pickPreset(QStringLiteral("Audio Only"), QStringLiteral("MP3 [.mp3]"));
    const QStringList deep{QStringLiteral("-sample_fmt"), QStringLiteral("s32")};
    addByHand({sound(QStringLiteral("a.flac"), deep), sound(QStringLiteral("b.flac"), deep)});
    const QString MP3 = QStringLiteral("MP3 [.mp3]|MP3|.mp3|-|MP3");
    ASSERT_EQ(rows(), (QStringList{MP3, MP3, MP3}));
    ASSERT_EQ(batchListView().SelectedBatchIndex, 2);

    // FLAC on the last row's own menu, copied onto it and the row above.
    pickRowPreset(2, QStringLiteral("Audio Only"), QStringLiteral("FLAC [.flac]"));
    ctrlKey(Qt::Key_C, "\x03");
    shiftUp();
    ASSERT_EQ(batchListView().SelectedBatchIndex, 1);
    ctrlKey(Qt::Key_V, "\x16");
    const QString FLAC = QStringLiteral("FLAC [.flac]|FLAC|.flac|-|FLAC");
    EXPECT_EQ(rows(), (QStringList{MP3, FLAC, FLAC}));
    for (const BatchItemPtr& item : BatchItems)
        EXPECT_EQ(shownCodec(*item), item->EncodeAudioStreamsObjects.at(0)->codec);

    // WAV on the last row, over the same two rows: the upper one is shown
    // with FLAC's lists.
    pickRowPreset(2, QStringLiteral("Audio Only"), QStringLiteral("WAV [.wav]"));
    ctrlKey(Qt::Key_C, "\x03");
    shiftUp();
    ctrlKey(Qt::Key_V, "\x16");
    const QString WAV = QStringLiteral("WAV [.wav]|WAV|.wav|-|PCM_S16LE");
    EXPECT_EQ(rows(), (QStringList{MP3, WAV, WAV}));
    for (const BatchItemPtr& item : BatchItems)
        EXPECT_EQ(shownCodec(*item), item->EncodeAudioStreamsObjects.at(0)->codec);

    startAllAndWait();
    EXPECT_EQ(soundOf(BatchItems.at(0)->outputFile->path()).section(QLatin1Char('|'), 0, 1), QStringLiteral("mp3|mp3"));
    EXPECT_EQ(soundOf(BatchItems.at(1)->outputFile->path()), QStringLiteral("wav|pcm_s16le|s16"));
    EXPECT_EQ(soundOf(BatchItems.at(2)->outputFile->path()), QStringLiteral("wav|pcm_s16le|s16"));
}

} // namespace
} // namespace kestrova::test
