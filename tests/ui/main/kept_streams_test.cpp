// What a source holds beyond what the output keeps, told on its row before
// the start: the tracks of a Matroska rip, an MP3's cover, an interlaced
// camera recording; the choice that keeps them all a click away on that
// row; an audio-only output keeping the cover where its container can; and
// the audio track chosen in the audio window kept through a later preset.
// Each source is imported, given a built-in preset and started as a user
// does, and the outputs are probed.

#include "batch_list_fixture.h"

#include "media/import_driver.h"
#include "support/cut_and_multitrack_media.h"
#include "ui/filters/add_filter_menu.h"
#include "ui/presets/preset_apply.h"
#include "ui/settings/settings_loaders.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrova::test {
namespace {

class KeptStreamsTest : public BatchListFixture {
protected:
    void SetUp() override
    {
        BatchListFixture::SetUp();
        if (findTool(QStringLiteral("ffmpeg")).isEmpty() || findTool(QStringLiteral("ffprobe")).isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(sources.isValid());
        prefs().PrefMaxBatchThreads = 3;
    }

    // Imports the files as Add Files does and waits for the import.
    static void importFiles(const QStringList& paths)
    {
        ASSERT_EQ(MainWindowFixture::importFiles(paths).size(), size_t(paths.size()));
        ASSERT_EQ(BatchItems.count(), paths.size());
    }

    static void applyPreset(int row, const char* entry)
    {
        batchListView().SelectedBatchIndex = row;
        PresetApplySteps steps;
        applyPresetChoice({QLatin1String(entry), QString()}, {}, steps);
    }

    // The source notice the row draws, empty when it draws none.
    QString noticeOf(int row)
    {
        for (const auto& text : rowTexts(row)) {
            if (text.text.startsWith(QLatin1String("Not kept")) || text.text.startsWith(QLatin1String("Interlaced")))
                return text.text;
        }
        return {};
    }

    // Start All in the left pane, then the wait until every job has ended.
    void startAllAndWait()
    {
        clickLeftPane(120);
        ASSERT_TRUE(runUntil([] { return jobsEnded(BatchItems); }, 180000));
        for (const BatchItemPtr& item : BatchItems)
            ASSERT_TRUE(item->IsConverted) << item->plan.encodeLine.toStdString() << "\n"
                                           << item->EncodeTerminalOutput.right(1500).toStdString();
    }

    // The kinds of an output's streams ("video", "audio", "subtitle",
    // "attachment"), a cover as "cover".
    static QStringList streamKinds(const QString& path)
    {
        QStringList kinds;
        for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            const bool cover =
                stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt()
                == 1;
            kinds << (cover ? QStringLiteral("cover") : stream.value(QStringLiteral("codec_type")).toString());
        }
        return kinds;
    }

    static int audioChannels(const QString& path)
    {
        for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio"))
                return stream.value(QStringLiteral("channels")).toInt();
        }
        return 0;
    }

    QTemporaryDir sources;
};

// The rip keeps its video and first audio under the Matroska preset; the
// row says what stays behind, and its notice opens the general options,
// whose all-streams choice then keeps every track and the font.
TEST_F(KeptStreamsTest, TheRowTellsWhatARipLosesAndOneClickKeepsItAll)
{
    const QString rip = sources.filePath(QStringLiteral("rip.mkv"));
    ASSERT_TRUE(makeMultiTrackMkv(rip));
    importFiles({rip});
    applyPreset(0, "MATROSKA Container [.mkv]");
    const BatchItemPtr item = BatchItems.at(0);
    EXPECT_EQ(noticeOf(0), QStringLiteral("Not kept: 1 audio, 2 subtitle tracks, 1 attachment"));

    // A click on the notice: the general options of this item.
    showList();
    const QRect area = rowSourceNoticeArea(*item, 0, list().width(), int(window->InfoButtonPosX));
    ASSERT_FALSE(area.isEmpty());
    const QPoint at = area.center() + QPoint(0, list().rowTop(0));
    mouse(list().viewport(), QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_FALSE(list().toolTip().isEmpty()) << "the notice names what it opens";
    mouse(list().viewport(), QEvent::MouseButtonPress, at);
    mouse(list().viewport(), QEvent::MouseButtonRelease, at);
    WindowSettings* settings = WindowSettings::existing();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_EQ(settings->PagePanelSettings->selectedPanelIndex(), WindowSettings::GeneralPage);
    EXPECT_EQ(settings->targetItem(), item);
    ASSERT_TRUE(settings->Convert_AllwayAllStream->isVisible());
    settings->Convert_AllwayAllStream->click();
    settings->close();
    EXPECT_TRUE(item->general()->EncodeOption_AllwayAllStream);
    EXPECT_EQ(noticeOf(0), QString());

    startAllAndWait();
    EXPECT_EQ(streamKinds(item->outputFile->path()),
              (QStringList{"video", "audio", "audio", "subtitle", "subtitle", "attachment"}));
}

// The German stereo track chosen in the audio window stays chosen when
// another preset is applied, and is the one the output carries.
TEST_F(KeptStreamsTest, TheAudioTrackChosenSurvivesAnotherPreset)
{
    const QString rip = sources.filePath(QStringLiteral("rip.mkv"));
    ASSERT_TRUE(makeMultiTrackMkv(rip));
    importFiles({rip});
    applyPreset(0, "MATROSKA Container [.mkv]");
    const BatchItemPtr item = BatchItems.at(0);

    // The audio window, as the summary's audio row opens it.
    batchListView().SelectedBatchIndex = 0;
    ASSERT_TRUE(LoadAudioSettings(BatchItems.at(0), 0));
    WindowAudioSettings& audio = WindowAudioSettings::instance();
    audio.show();
    ASSERT_EQ(audio.Convert_AudioStream->rowCount(), 2);
    audio.Convert_AudioStream->setSelectedRowIndex(1);
    audio.close();
    ASSERT_EQ(item->EncodeAudioStreamsObjects.front()->streamID, 1);

    applyPreset(0, "MP4 Container [.mp4]");
    ASSERT_FALSE(item->EncodeAudioStreamsObjects.empty());
    EXPECT_EQ(item->EncodeAudioStreamsObjects.front()->streamID, 1);
    EXPECT_EQ(item->EncodePresetName, QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_EQ(noticeOf(0), QStringLiteral("Not kept: 1 audio, 2 subtitle tracks, 1 attachment"));

    startAllAndWait();
    EXPECT_EQ(audioChannels(item->outputFile->path()), 2) << "the German stereo track, not the English 5.1";
}

// The cover of an MP3, and of a film's MP4 whose picture the output drops,
// stays in an audio-only output whose container holds one, and the row of
// one that cannot says it goes.
TEST_F(KeptStreamsTest, AnAudioOnlyOutputKeepsTheCoverWhereItsContainerCan)
{
    struct Case {
        bool film;
        const char* preset;
        const char* extension;
        QStringList kinds;
        QString notice;
    };
    const Case cases[] = {
        {false, "MP3 [.mp3]", ".mp3", {"audio", "cover"}, {}},
        {false, "AAC [.m4a]", ".m4a", {"audio", "cover"}, {}},
        {false, "FLAC [.flac]", ".flac", {"audio", "cover"}, {}},
        {false, "WAV [.wav]", ".wav", {"audio"}, QStringLiteral("Not kept: 1 cover picture")},
        {true, "MP3 [.mp3]", ".mp3", {"audio", "cover"}, QStringLiteral("Not kept: 1 video")},
        {true, "AAC [.m4a]", ".m4a", {"audio", "cover"}, QStringLiteral("Not kept: 1 video")},
        {true, "FLAC [.flac]", ".flac", {"audio", "cover"}, QStringLiteral("Not kept: 1 video")},
        {true, "WAV [.wav]", ".wav", {"audio"}, QStringLiteral("Not kept: 1 video, 1 cover picture")},
    };
    QStringList files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].film) {
            files << sources.filePath(QStringLiteral("film%1.mp4").arg(i));
            ASSERT_TRUE(makeFilmWithCover(files.last()));
        } else {
            files << sources.filePath(QStringLiteral("song%1.mp3").arg(i));
            ASSERT_TRUE(makeMp3WithCover(files.last()));
        }
    }
    importFiles(files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        applyPreset(int(i), cases[i].preset);
        EXPECT_EQ(noticeOf(int(i)), cases[i].notice) << cases[i].preset;
    }
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        EXPECT_TRUE(output.endsWith(QLatin1String(cases[i].extension))) << output.toStdString();
        EXPECT_EQ(streamKinds(output), cases[i].kinds) << cases[i].preset;
        // The cover is the 64x64 picture, not a frame of the film.
        for (const auto& value : probe(output).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
                EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 64) << cases[i].preset;
            }
        }
    }
}

// A song with a cover under the preset of every container that takes it:
// the row's video line says what the file holds of the cover (none where
// it is left out, the cover copied where the container keeps one, the
// cover as the one picture of an animated GIF), with no rate of the
// cover's time base, its notice what is left out, and its audio line the
// sound's channels and rate.
TEST_F(KeptStreamsTest, ASongsRowSaysWhatItsFileHoldsOfTheCover)
{
    struct Case {
        const char* preset;
        QString videoLine; // empty: the row draws none
        QString notice;
        QStringList kinds;
    };
    const QString leftOut = QStringLiteral("Not kept: 1 cover picture");
    const Case cases[] = {
        {"MP4 Container [.mp4]", QStringLiteral("MJPEG 64x64 cover"), {}, {"audio", "cover"}},
        {"MOV Container [.mov]", {}, leftOut, {"audio"}},
        {"MATROSKA Container [.mkv]", {}, leftOut, {"audio"}},
        {"AVI Container [.avi]", {}, leftOut, {"audio"}},
        {"MPEG Container [.mpg]", {}, leftOut, {"audio"}},
        {"MPEG TS Container [.ts]", {}, leftOut, {"audio"}},
        {"MPEG PS Container [.ps]", {}, leftOut, {"audio"}},
        {"AVCHD Container [.m2ts]", {}, leftOut, {"audio"}},
        {"VOB Container [.vob]", {}, leftOut, {"audio"}},
        {"WEBM Container [.webm]", {}, leftOut, {"audio"}},
        {"FLV Container [.flv]", {}, leftOut, {"audio"}},
        {"OGG Container [.ogg]", {}, leftOut, {"audio"}},
        {"3GP Container [.3gp]", {}, leftOut, {"audio"}},
        {"ASF Container [.asf]", {}, leftOut, {"audio"}},
        {"RealMedia Container [.rm]", {}, leftOut, {"audio"}},
        {"MP3 [.mp3]", QStringLiteral("MJPEG 64x64 cover"), {}, {"audio", "cover"}},
        {"Animated GIF [.gif]", QStringLiteral("GIF 64x64 cover"), QStringLiteral("Not kept: 1 audio"), {"video"}},
    };
    QStringList files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        files << sources.filePath(QStringLiteral("song%1.mp3").arg(i));
        ASSERT_TRUE(makeMp3WithCover(files.last()));
    }
    importFiles(files);
    // The output summary's video line stands above its audio line.
    const auto summaryLineOf = [this](int row, int baseline) {
        for (const auto& text : rowTexts(row)) {
            if (std::abs(text.at.y() - baseline) < 1 && text.at.x() > list().viewport()->width() - 300)
                return text.text;
        }
        return QString();
    };
    std::vector<QString> audioLines;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].preset);
        applyPreset(int(i), cases[i].preset);
        EXPECT_EQ(summaryLineOf(int(i), 95), cases[i].videoLine);
        EXPECT_EQ(noticeOf(int(i)), cases[i].notice);
        audioLines.push_back(summaryLineOf(int(i), 116));
    }
    startAllAndWait();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].preset);
        const QString output = BatchItems.at(qint64(i))->outputFile->path();
        EXPECT_EQ(streamKinds(output), cases[i].kinds);
        for (const auto& value : probe(output).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
                // The sound's channels and rate as the row names them.
                const int channels = stream.value(QStringLiteral("channels")).toInt();
                const QString rate = stream.value(QStringLiteral("sample_rate")).toString();
                const QString& line = audioLines[i];
                EXPECT_TRUE(line.contains(channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"),
                                          Qt::CaseInsensitive))
                    << line.toStdString() << " " << channels;
                EXPECT_TRUE(line.contains(rate + QStringLiteral("Hz"), Qt::CaseInsensitive))
                    << line.toStdString() << " " << rate.toStdString();
                continue;
            }
            EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), 64);
            EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), 64);
        }
    }
    // The GIF is the cover, one frame of it.
    QString frames;
    runTool(findTool(QStringLiteral("ffprobe")),
            {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
             "csv=p=0", BatchItems.at(qint64(std::size(cases)) - 1)->outputFile->path()},
            &frames);
    EXPECT_EQ(frames.trimmed(), QStringLiteral("1"));
}

// A camera's interlaced recording encoded as it stands: the row says so
// until a deinterlacer is in the chain.
TEST_F(KeptStreamsTest, AnInterlacedSourceWithoutADeinterlacerIsTold)
{
    const QString recording = sources.filePath(QStringLiteral("camera.ts"));
    ASSERT_TRUE(makeInterlacedTs(recording));
    importFiles({recording});
    applyPreset(0, "MP4 Container [.mp4]");
    EXPECT_EQ(noticeOf(0), QStringLiteral("Interlaced source, no deinterlace filter"));

    batchListView().SelectedBatchIndex = 0;
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Yadif")));
    EXPECT_EQ(noticeOf(0), QString());
}

} // namespace
} // namespace kestrova::test
