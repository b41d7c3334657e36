// The audio window: the channel rows of a stream, the source stream and
// an external audio file (read beside the window), the codec's limits and
// refusal, and the item's own audio settings.

#include "settings_fixture.h"

#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "controls/gui_helpers.h"
#include "platform/path_look.h"
#include "support/main_thread_beat.h"
#include "ui/settings/channel_mapping.h"

#include <QJsonArray>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Fixture for tests that drive the audio window's controls and then check the item's records, or
// write the records and check the controls. The window comes from WindowAudioSettings::instance()
// and is shared, so a test gets it through window(), which resets the popup rows and loads the
// selected item. audio() reaches the stream record behind the controls and rows() reads a whole
// popup for comparison. An item has to be in place before window() is called.
class AudioWindowTest : public SettingsFixture {
protected:
    // Call it after the item and its records are set up, because its last step loads the selected
    // item into the controls. A record field changed later shows only after another
    // LoadAudioSettings, as SourceStreamChoice does for streamID.
    WindowAudioSettings& window()
    {
        WindowAudioSettings& w = WindowAudioSettings::instance();
        // The tests choose by row number, so these popups must hold exactly the rows given here
        // and nothing left from before. For the codec, row 0 is PassThru, 1 AAC, 2 MP2 and 3 DTS;
        // adding or reordering rows changes what each setSelectedRowIndex call means.
        w.Convert_AudioCodec->deleteAllRows();
        w.Convert_AudioCodec->addRows(
            {QStringLiteral("PassThru"), QStringLiteral("AAC"), QStringLiteral("MP2"), QStringLiteral("DTS")});
        w.Convert_AudioBitrate->deleteAllRows();
        // Row 4 is 256kbit/s, the value the MP2 test starts from, and row 3 is 128kbit/s.
        w.Convert_AudioBitrate->addRows({QStringLiteral("Original"), QStringLiteral("64kbit/s"),
                                         QStringLiteral("96kbit/s"), QStringLiteral("128kbit/s"),
                                         QStringLiteral("256kbit/s")});
        w.Convert_AudioChannels->deleteAllRows();
        // Rows 0, 1, 2 and 4 (Original, Mono, Stereo, 5.1) are the ones chosen by number in the
        // DTS checks.
        w.Convert_AudioChannels->addRows({QStringLiteral("Original"), QStringLiteral("Mono"), QStringLiteral("Stereo"),
                                          QStringLiteral("Dolby Surround"), QStringLiteral("5.1")});
        LoadAudioSettings(selectedItem(), editingSelection().SelectedAudioStreamIndex);
        return w;
    }
    // Gives the record itself, not a copy, so tests can also write to it. It looks the record up
    // again at each call; the index must be one the item has.
    AudioObject& audio(size_t i = 0) { return *item()->EncodeAudioStreamsObjects[i]; }

    // The texts in row order, so that one comparison covers the count, the order and the wording.
    static QStringList rows(const PopupMenu* popup)
    {
        QStringList texts;
        for (int i = 0; i < popup->rowCount(); ++i)
            texts << popup->rowText(i);
        return texts;
    }
};

} // namespace

// The channel rows of ffmpeg 5.1's stream descriptions.
TEST_F(AudioWindowTest, ChannelRowsOfStreamDescriptions)
{
    // The row count includes the leading default row: a known layout gives one row more than it
    // has channels, as with stereo, 2 + 1 = 3.
    struct Case {
        const char* stream;
        int rows;
        const char* first;
        const char* name; // null: the item's AudioChannels stays
    };
    // The layouts with the same number of channels differ in their speakers: 5.1(side) ends in
    // SL+SR and 5.1 in BL+BR, both with 6 + 1 = 7 rows. A bare count such as "3 channels" still
    // gives rows but no layout name. A description that matches nothing, an empty one included,
    // leaves the single row "Default".
    const Case cases[] = {
        {"Stream #0:1: Audio: aac (LC), 48000 Hz, stereo, fltp", 3, "Default (Stereo)", "Stereo"},
        {"Stream #0:1: Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s", 7, "Default (FL+FR+FC+LFE+SL+SR)",
         "5.1(side)"},
        {"Stream #0:1: Audio: aac, 48000 Hz, 5.1, fltp", 7, "Default (FL+FR+FC+LFE+BL+BR)", "5.1"},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, quad, s16", 5, "Default (FL+FR+BL+BR)", "Quad"},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, quad(side), s16", 5, "Default (FL+FR+SL+SR)", "quad(side)"},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, hexagonal, s16", 7, "Default (FL+FR+FC+BL+BR+BC)", "hexadecagonal"},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, octagonal, s16", 1, "Default", nullptr},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, 3 channels, s16", 4, "Default", nullptr},
        {"Stream #0:1: Audio: pcm_s16le, 48000 Hz, 12 channels, s16", 1, "Default", nullptr},
        {"No Codec", 1, "Default", nullptr},
        {"", 1, "Default", nullptr},
    };
    // Filling the popup also writes the item's AudioChannels, so the item has to exist first.
    addItem();
    WindowAudioSettings& w = window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        // A marker value put back before each case: it tells a case that leaves AudioChannels
        // alone from one that writes it, and keeps the name of the previous case from passing for
        // this one.
        item()->AudioChannels = QStringLiteral("before");
        // Emptied so that the count below comes from this case's fill alone.
        w.Convert_AudioMapChannelMapping->deleteAllRows();
        FillChannelMappingPopup(QString::fromLatin1(c.stream));
        EXPECT_EQ(w.Convert_AudioMapChannelMapping->rowCount(), c.rows);
        EXPECT_EQ(w.Convert_AudioMapChannelMapping->rowText(0), QString::fromLatin1(c.first));
        EXPECT_EQ(w.Convert_AudioMapChannelMapping->selectedRowIndex(), 0);
        EXPECT_EQ(item()->AudioChannels, c.name ? QString::fromLatin1(c.name) : QStringLiteral("before"));
    }
    // Without a layout name the channels are numbered from 1. The text needs no "Stream #" start
    // for its channel field to be found.
    EXPECT_EQ(channelMappingRows(QStringLiteral("x, 3 channels, s16")).rows,
              (QStringList{QStringLiteral("Default"), QStringLiteral("Channel 1"), QStringLiteral("Channel 2"),
                           QStringLiteral("Channel 3")}));
    // The layout is recognised with a capital letter too, while the table above has it in lower
    // case.
    EXPECT_EQ(
        channelMappingRows(QStringLiteral("x, Stereo, fltp")).rows,
        (QStringList{QStringLiteral("Default (Stereo)"), QStringLiteral("Front Left"), QStringLiteral("Front Right")}));
}

// MP2 and DTS bring their limits, stream copy greys out what a re-encode
// uses and is refused while the item has audio filters.
TEST_F(AudioWindowTest, CodecLimitsAndStreamCopy)
{
    BatchItemPtr it = addItem();
    WindowAudioSettings& w = window();
    // The bitrate goes first, since it is the choice of the codec that applies the limit:
    // 256kbit/s chosen here becomes 128kbit/s in the record once MP2 is set.
    w.Convert_AudioBitrate->setSelectedRowIndex(4);
    w.Convert_AudioCodec->setSelectedRowIndex(2); // MP2
    EXPECT_EQ(audio().bitrate, QStringLiteral("128kbit/s"));
    EXPECT_EQ(audio().codec, QStringLiteral("MP2"));
    // 5.1 (row 4) and Original (row 0) are both brought to Stereo under DTS, and Stereo (row 2)
    // stays. The codec is chosen again in each pass, after the channels.
    for (int channels : {4, 0, 2}) {
        SCOPED_TRACE(channels);
        w.Convert_AudioChannels->setSelectedRowIndex(channels);
        w.Convert_AudioCodec->setSelectedRowIndex(3); // DTS
        EXPECT_EQ(audio().channels, QStringLiteral("Stereo"));
    }
    // The DTS limit is an upper one: Mono lies below it and is kept.
    w.Convert_AudioChannels->setSelectedRowIndex(1);
    w.Convert_AudioCodec->setSelectedRowIndex(3);
    EXPECT_EQ(audio().channels, QStringLiteral("Mono"));

    // Two filters, yet the message list compared below holds one entry: the refusal is told once,
    // not once for each filter.
    for (int i = 0; i < 2; ++i) {
        auto filter = std::make_shared<FilterObject>();
        filter->filterKind = QStringLiteral("Audio");
        it->EncodeFilterObjects.push_back(filter);
    }
    w.Convert_AudioCodec->setSelectedRowIndex(0);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("You cannot set the audio codec to 'Passthru' when audio filters "
                                         "are present.\n\nFirst remove all audio filters in the right pane.")});
    // The refused choice does not reach the record, which keeps the codec set before.
    EXPECT_EQ(audio().codec, QStringLiteral("DTS"));
    // The element type is spelled out because a bare brace list is only deduced when its elements
    // share one type; here they are converted to QWidget*.
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.Convert_AudioSampleRate, w.Convert_AudioBitrate, w.Convert_AudioChannels,
                                         w.Convert_AudioSync, w.Convert_AudioMetaDataName, w.LanguageLabel})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(w.Convert_AudioLanguage->isEnabled());
    // With the filters gone, the same choice is accepted and reaches the record.
    it->EncodeFilterObjects.clear();
    w.Convert_AudioCodec->setSelectedRowIndex(0);
    EXPECT_EQ(audio().codec, QStringLiteral("PassThru"));
    w.Convert_AudioCodec->setSelectedRowIndex(1);
    EXPECT_TRUE(w.LanguageLabel->isEnabled());

    // The offset takes a sign and digits as typed.
    for (const auto& [key, text] : {std::pair{Qt::Key_Minus, "-"}, {Qt::Key_A, "a"}, {Qt::Key_5, "5"}})
        typeKey(w.Convert_Audioitoffset, key, QString::fromLatin1(text));
    // The keys were "-", "a" and "5": the letter is dropped, and the record follows the typing
    // without the field being left.
    EXPECT_EQ(audio().AudioItOffset, QStringLiteral("-5"));

    // Typed bitrates as they stand; the item-wide settings for every stream.
    w.Convert_AudioBitrate->setText(QString());
    // Typed into the popup's own line edit after its text was cleared, so the record ends with
    // "19" alone, with no unit added and no listed rate put in its place.
    typeKey(w.Convert_AudioBitrate->lineEdit(), Qt::Key_1, QStringLiteral("1"));
    typeKey(w.Convert_AudioBitrate->lineEdit(), Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(audio().bitrate, QStringLiteral("19"));
    // A second stream, so that settings shared by the whole item can be told from those of one
    // stream.
    it->EncodeAudioStreamsObjects.push_back(std::make_shared<AudioObject>());
    // Row 3 reads "-3 dB", and the item stores the row number, not the text.
    w.Convert_AudioNormalisationTreshold->setSelectedRowIndex(3);
    w.Convert_AudioSetAsDefault->click();
    // Loading stream 1 also turns the controls to its record. The threshold still shows, as it
    // belongs to the item, while the default tick set on stream 0 is off here and stays on in
    // stream 0's record.
    LoadAudioSettings(BatchItems.at(0), 1);
    EXPECT_EQ(w.Convert_AudioNormalisationTreshold->selectedText(), QStringLiteral("-3 dB"));
    EXPECT_EQ(it->EncodeAudioNormalisationTreshold, 3);
    EXPECT_FALSE(w.Convert_AudioSetAsDefault->value());
    EXPECT_TRUE(audio(0).EncodeAudioSetAsDefault);
    w.Convert_AudioLanguage->setString(QStringLiteral("English [eng]"));
    // The language was chosen after stream 1 was loaded, so it lands in that stream's record.
    EXPECT_EQ(audio(1).language, QStringLiteral("English [eng]"));
    // The window's own language list: the subtitle page's, with three codes
    // of its own.
    EXPECT_EQ(w.Convert_AudioLanguage->rowCount(), 109);
    for (const char* own : {"Galician [gig]", "Northern Sami [smi]", "Tongan [tog]"})
        EXPECT_GE(w.Convert_AudioLanguage->indexOfRow(QString::fromLatin1(own)), 0) << own;
    // Row 108 is the last of the 109, counted from 0.
    EXPECT_EQ(w.Convert_AudioLanguage->rowText(108), QStringLiteral("Yiddish [yid]"));
    // The two lists name the same language with different codes: "gig" in this window and "glg" on
    // the subtitle page.
    EXPECT_GE(WindowSettings::instance().Convert_SubtitleLanguage->indexOfRow(QStringLiteral("Galician [glg]")), 0);
}

// The source stream chosen sets the record's stream and channel; a stream
// the list does not hold is the first one.
TEST_F(AudioWindowTest, SourceStreamChoice)
{
    BatchItemPtr it = addItem();
    it->AudioStreams = QStringLiteral("Stream #0:1: Audio: aac, 48000 Hz, stereo, fltp\r\n"
                                      "Stream #0:2: Audio: ac3, 48000 Hz, 5.1(side), fltp\r\n"
                                      "Stream #0:3: Audio: mp3, 44100 Hz, mono, fltp");
    // Set before window() loads them. Stream ids count from 0 within the list, so 1 is the
    // 5.1(side) line, which gives 1 + 6 = 7 channel rows, and the stored channel choice 2 has to
    // survive the filling of that popup.
    audio().streamID = 1;
    audio().ChannelMapping = 2;
    WindowAudioSettings& w = window();
    EXPECT_EQ(w.Convert_AudioStream->rowCount(), 2); // the last line has no line end
    EXPECT_EQ(w.Convert_AudioStream->selectedRowIndex(), 1);
    EXPECT_EQ(w.Convert_AudioMapChannelMapping->rowCount(), 7);
    EXPECT_EQ(w.Convert_AudioMapChannelMapping->selectedRowIndex(), 2);
    EXPECT_EQ(audio().ChannelMapping, 2);

    // Another stream has other channels, so choosing it sets the channel choice back to 0 and
    // replaces the rows: the stored 2 must not carry over from 5.1(side) to stereo.
    w.Convert_AudioStream->setSelectedRowIndex(0);
    EXPECT_EQ(audio().streamID, 0);
    EXPECT_EQ(audio().ChannelMapping, 0);
    EXPECT_EQ(
        rows(w.Convert_AudioMapChannelMapping),
        (QStringList{QStringLiteral("Default (Stereo)"), QStringLiteral("Front Left"), QStringLiteral("Front Right")}));
    w.Convert_AudioMapChannelMapping->setSelectedRowIndex(2);
    EXPECT_EQ(audio().ChannelMapping, 2);

    audio().streamID = 2; // the list holds rows 0 and 1
    // The stale id is corrected in the record as well as in the popup, so both name row 0 after
    // the load.
    LoadAudioSettings(BatchItems.at(0), 0);
    EXPECT_EQ(audio().streamID, 0);
    EXPECT_EQ(w.Convert_AudioStream->selectedRowIndex(), 0);
}

// An external audio file: its own streams, read as the import reads a
// report, feed the record.
TEST_F(AudioWindowTest, ExternalAudioFiles)
{
    SKIP_WITHOUT_FFMPEG();
    const QString ext = dir.filePath(QStringLiteral("ext.mka"));
    // Both inputs are mapped by hand because ffmpeg by default takes only one audio stream into
    // the output. The layouts differ, stereo first and 5.1 second, so later checks can tell which
    // stream was used.
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=300:duration=1,aformat=channel_layouts=stereo"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=500:duration=1,aformat=channel_layouts=5.1"),
                       QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), ext}),
              0);
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mov"));
    ASSERT_NE(it, nullptr);
    WindowAudioSettings& w = window();
    // The answer the file chooser will give; it has to stand before the click that asks for it.
    chosenFiles = {ext};
    w.AddExternalFileButton->click();
    // ffmpeg reads the file beside the window.
    ASSERT_TRUE(runEventsUntil([&w] { return !w.readingExternalFile(); }, 60000));
    EXPECT_EQ(chooserTitle, QStringLiteral("Select audio file."));
    EXPECT_EQ(chooserFolder, dir.path());
    EXPECT_EQ(w.Convert_AudioStream->rowCount(), 2);
    // The numbering is that of the external file, whose first stream is 0:0, not that of the
    // item's source.
    EXPECT_TRUE(w.Convert_AudioStream->rowText(0).startsWith(QStringLiteral("Stream #0:0")));
    EXPECT_EQ(audio().streamID, 0);
    EXPECT_EQ(audio().AudioExternalFileDisplay, QStringLiteral("ext.mka"));
    EXPECT_EQ(w.Convert_AudioExternalFileDisplay->text(), QStringLiteral("ext.mka"));
    // Two line ends for two streams: each line is terminated, the last one too, which the list
    // needs in order to show it.
    EXPECT_EQ(audio().ExternalaudioStreams.count(QStringLiteral("\r\n")), 2);
    // Its streams' facts, read once as it is added, which the plan takes.
    ASSERT_NE(audio().externalSource, nullptr);
    const std::vector<const SourceStream*> sounds = audio().externalSource->ofKind(SourceStream::Kind::Sound);
    ASSERT_EQ(sounds.size(), 2U);
    EXPECT_EQ(sounds[0]->channels, 2);
    EXPECT_EQ(sounds[1]->channels, 6);
    EXPECT_EQ(sounds[1]->index, 1);
    EXPECT_EQ(
        rows(w.Convert_AudioMapChannelMapping),
        (QStringList{QStringLiteral("Default (Stereo)"), QStringLiteral("Front Left"), QStringLiteral("Front Right")}));
    EXPECT_EQ(it->AudioChannels, QStringLiteral("Stereo"));

    // The second stream is chosen for the encode below as well: 6 channels in the output can then
    // come only from this stream, not from the stereo one.
    w.Convert_AudioStream->setSelectedRowIndex(1);
    EXPECT_EQ(w.Convert_AudioMapChannelMapping->rowText(0), QStringLiteral("Default (FL+FR+FC+LFE+BL+BR)"));
    EXPECT_EQ(w.Convert_AudioMapChannelMapping->rowCount(), 7);
    // The stored probe report gives the same rows again.
    LoadAudioSettings(BatchItems.at(0), 0);
    EXPECT_EQ(w.Convert_AudioStream->rowCount(), 2);
    EXPECT_EQ(w.Convert_AudioStream->selectedRowIndex(), 1);
    ASSERT_TRUE(encode(it)) << it->EncodeTerminalOutput.right(1500).toStdString();
    const QJsonArray streams = probe(outputOf(it)).value(QStringLiteral("streams")).toArray();
    // Starts at 0, so an output without an audio stream fails the check instead of passing
    // unnoticed.
    int channels = 0;
    for (const auto& stream : streams)
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
            channels = stream.toObject().value(QStringLiteral("channels")).toInt();
    EXPECT_EQ(channels, 6);

    // A title that reads like a stream line is none; a file without audio
    // is refused and the record drops its external file.
    const QString titled = dir.filePath(QStringLiteral("titled.mka"));
    // The title has a line break, and its second line has the full form of a stream description
    // with 5.1 channels. One row starting with "Stream #0:0" shows that neither line of the title
    // was counted.
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=duration=1"), QStringLiteral("-metadata"),
                       QStringLiteral("title=Best audio: live\nStream #0:7: Audio: fake, 48000 Hz, 5.1, fltp"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), titled}),
              0);
    chosenFiles = {titled};
    w.AddExternalFileButton->click();
    ASSERT_TRUE(runEventsUntil([&w] { return !w.readingExternalFile(); }, 60000));
    EXPECT_EQ(rows(w.Convert_AudioStream).size(), 1);
    EXPECT_TRUE(rows(w.Convert_AudioStream).value(0).startsWith(QStringLiteral("Stream #0:0")));

    const QString silent = dir.filePath(QStringLiteral("silent.mov"));
    ASSERT_TRUE(makeTestClip(silent, 1.0, false));
    chosenFiles = {silent};
    w.AddExternalFileButton->click();
    ASSERT_TRUE(runEventsUntil([&w] { return !w.readingExternalFile(); }, 60000));
    // value() gives an empty string when there is no message at all, so the check fails without
    // reading outside the list.
    EXPECT_EQ(messages.value(messages.size() - 1), QStringLiteral("The selected file has no audio streams!"));
    // The refusal also takes away titled.mka, which was accepted before: path, shown name, report
    // and stream facts go together, so the record is not left with part of one file.
    EXPECT_EQ(audio().ExternalFile, nullptr);
    EXPECT_TRUE(audio().AudioExternalFileDisplay.isEmpty());
    EXPECT_TRUE(audio().AudioExternalFileFFmpegOutput.isEmpty());
    EXPECT_EQ(audio().externalSource, nullptr);
    EXPECT_TRUE(w.Convert_AudioExternalFileDisplay->text().isEmpty());
    EXPECT_EQ(w.Convert_AudioStream->rowCount(), 0);

    // Cancelled: nothing changes.
    chosenFiles = {};
    w.AddExternalFileButton->click();
    EXPECT_EQ(audio().ExternalFile, nullptr);
}

// An external audio file whose read does not answer (a pipe that nothing
// writes yet, as a file on a share whose server went away holds its
// reader): the window's thread waits for none of it, the field says which
// folder does not answer, and once the file comes the record takes its
// streams.
TEST_F(AudioWindowTest, AnExternalFileThatDoesNotAnswerHoldsNotTheWindow)
{
    SKIP_WITHOUT_FFMPEG();
    const QString ext = dir.filePath(QStringLiteral("ext.mka"));
    ASSERT_EQ(runTool(ffmpegPath(),
                      {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=300:duration=1,aformat=channel_layouts=stereo"),
                       QStringLiteral("-c:a"), QStringLiteral("aac"), ext}),
              0);
    // The bytes of a real audio file are kept to be fed through the pipe later, so what finally
    // arrives is a file ffmpeg can read.
    QFile made(ext);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    const QString held = dir.filePath(QStringLiteral("held.mka"));
    // Opening a pipe for reading waits until some writer opens it, which gives a reader that hangs
    // for as long as the test wants.
    ASSERT_EQ(::mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    BatchItemPtr it = importGeneratedClip(QStringLiteral("clip.mov"));
    ASSERT_NE(it, nullptr);
    WindowAudioSettings& w = window();

    // Started before the click, so that the time measured includes the click handler itself.
    MainThreadBeat beat;
    beat.startMeasuring();
    chosenFiles = {held};
    w.AddExternalFileButton->click();
    // The click has returned although nothing can be read yet, and the reading is already marked
    // as under way, so the waits on readingExternalFile() cannot end before it starts.
    EXPECT_TRUE(w.readingExternalFile());
    const QString notice = platform::notAnsweringText(held);
    ASSERT_TRUE(runEventsUntil([&] { return w.Convert_AudioExternalFileDisplay->text() == notice; }, 30000))
        << w.Convert_AudioExternalFileDisplay->text().toStdString();
    ASSERT_TRUE(beat.beatsOn()) << "the event loop stood still";
    EXPECT_LT(beat.stopMeasuring(), qint64(patientMs(300))) << "the window's thread stood still while the file held";
    // The notice does not end the read: it is still waiting and can take the file when it comes.
    EXPECT_TRUE(w.readingExternalFile());

    // The file comes: ffmpeg reads it whole and the record takes its stream.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    // Writes from its own thread, since both the open and a write to a full pipe can block while
    // the main thread has to go on running events. It uses held and bytes by reference, so it must
    // be joined before they go out of scope.
    std::thread writer([&held, &bytes] {
        const int fd = ::open(QFile::encodeName(held).constData(), O_WRONLY);
        if (fd < 0)
            return;
        qsizetype at = 0;
        // A pipe may take only part of the bytes in one call, so the position moves on by what was
        // written until all are through or a write fails.
        while (at < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(fd);
    });
    // The result is kept and asserted only after the clean-up. A failing ASSERT_TRUE here would
    // leave the function with the thread still joinable, and destroying such a thread ends the
    // program.
    const bool read = runEventsUntil([&w] { return !w.readingExternalFile(); }, 60000);
    writer.join();
    // Put back only after the join, when no more writes to the pipe can come from the thread.
    std::signal(SIGPIPE, oldPipe);
    ASSERT_TRUE(read);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The file's name has replaced the notice that stood in the same field.
    EXPECT_EQ(w.Convert_AudioExternalFileDisplay->text(), QStringLiteral("held.mka"));
    ASSERT_EQ(rows(w.Convert_AudioStream).size(), 1);
    EXPECT_TRUE(rows(w.Convert_AudioStream).value(0).contains(QStringLiteral("stereo")))
        << rows(w.Convert_AudioStream).value(0).toStdString();
    ASSERT_NE(audio().ExternalFile, nullptr);
    EXPECT_EQ(audio().ExternalFile->path(), held);
    EXPECT_EQ(audio().ExternalaudioStreams.count(QStringLiteral("\r\n")), 1);
}
