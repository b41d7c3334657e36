// What happens to a user's file beyond what they chose is told where they
// look, through the real main window, the real import, the scheduler and
// real ffmpeg, with a trash that takes the sources away: a preset picked
// after a trim says on the row that it reset the trim; what an output
// cannot keep of its source (an alpha plane, 39 of 40 sound tracks) is on
// the row before the start and in the job's log after it, and the output
// carries no tag of an alpha plane it lacks.

#include "user_choices_fixture.h"

#include "controls/time_selector.h"
#include "engine/after_job.h"
#include "presets/preset_resets.h"
#include "support/cut_and_multitrack_media.h"
#include "ui/aux/terminal_window.h"
#include "ui/settings/settings_loaders.h"
#include "ui/settings/window_stream_settings.h"
#include "ui/tools/window_trimming.h"

#include <QPlainTextEdit>
#include <QProcess>

namespace kestrova::test {
namespace {

class ToldWhereTheUserLooksTest : public UserChoicesTest {
protected:
    void SetUp() override
    {
        UserChoicesTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(trashFolder.isValid());
        platform::setTrashServiceForTesting(&trash);
        prefs().PrefSendtoTrash = true;
    }
    void TearDown() override
    {
        platform::setTrashServiceForTesting(nullptr);
        UserChoicesTest::TearDown();
    }

    void startAllAndWait()
    {
        clickEntry(StartAll);
        ASSERT_TRUE(runEventsUntil([] { return !anyBusy(); }, 180000));
    }
    // A click on one of row `row`'s buttons, `fromG` pixels left of the
    // info buttons' place, as the pointer reaches it.
    void clickRowButton(int row, int fromG)
    {
        const int G = int(window->InfoButtonPosX);
        clickWidgetAt(window->BatchListBox->viewport(), QPointF(G - fromG, window->BatchListBox->rowTop(row) + 150));
        runPendingEvents();
    }
    // The text of the row's terminal window, opened by its button.
    QString terminalTextOf(int row)
    {
        clickRowButton(row, 290);
        TerminalWindow& terminal = TerminalWindow::of(BatchItems.at(row));
        EXPECT_TRUE(terminal.isVisible());
        const QString text = terminal.TerminalScreen->toPlainText();
        terminal.hide();
        return text;
    }
    // The add bar's "Trim", then the Edit button of the summary's trimming
    // row: the trimming window of the selected item.
    WindowTrimming& trimFromTheAddBar()
    {
        clickWidgetAt(window->CanvasTopIcons, QPointF(162, 20));
        for (int row = 0; row < window->SettingsListbox->rowCount(); ++row) {
            if (window->SettingsListbox->cellText(row, 2).startsWith(QLatin1Char('T'))) {
                const QRect edit(170, 11, 58, 20);
                clickWidgetAt(window->SettingsListbox->viewport(),
                              QPointF(edit.center().x(), window->SettingsListbox->rowTop(row) + edit.center().y()));
                break;
            }
        }
        runPendingEvents();
        return WindowTrimming::instance();
    }
    // The notice the row draws on its header strip; empty when it draws none.
    static QString drawnNotice(MainWindow& window, int row)
    {
        const BatchItem& item = *BatchItems.at(row);
        if (rowSourceNoticeArea(item, row, window.BatchListBox->width(), int(window.InfoButtonPosX)).isEmpty())
            return {};
        return rowSourceNotice(item);
    }
    // The stream tags of an output's first video stream, as ffprobe reads
    // them ("ALPHA_MODE=1"), upper case.
    static QStringList videoTags(const QString& path)
    {
        QStringList tags;
        for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
                continue;
            const QJsonObject t = stream.value(QStringLiteral("tags")).toObject();
            for (auto it = t.begin(); it != t.end(); ++it)
                tags << it.key().toUpper() + QLatin1Char('=') + it.value().toString();
            break;
        }
        return tags;
    }
    // The mean of the alpha plane of a VP8 or VP9 file's first picture, as
    // `decoder` (libvpx's: ffmpeg's own decoders drop the plane) gives it,
    // a picture without one made opaque (255); -1 when it does not decode.
    static double meanAlpha(const QString& path, const QString& decoder, int width, int height)
    {
        QProcess run;
        run.start(findTool(QStringLiteral("ffmpeg")),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-c:v"), decoder, QStringLiteral("-i"),
                   path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("yuva420p"),
                   QStringLiteral("-")});
        if (!waitForEnd(run))
            return -1;
        const QByteArray frame = run.readAllStandardOutput();
        const qsizetype plane = qsizetype(width) * height;
        if (frame.size() != plane * 2 + plane / 2)
            return -1;
        double sum = 0;
        for (qsizetype i = frame.size() - plane; i < frame.size(); ++i)
            sum += quint8(frame[i]);
        return sum / double(plane);
    }
    static int audioTracks(const QString& path)
    {
        int n = 0;
        for (const auto& value : probe(path).value(QStringLiteral("streams")).toArray())
            n += value.toObject().value(QStringLiteral("codec_type")).toString() == QLatin1String("audio") ? 1 : 0;
        return n;
    }

    QTemporaryDir trashFolder;
    MovingTrash trash{trashFolder.path()};
};

// Trimmed to 2-7 s with the add bar's Trim, then given another preset: the
// preset holds no trim, so the trim goes, and the row says so, naming the
// range it had. The encode is of the whole source; a new trim ends the
// notice. A filter the preset's chain leaves out is named the same way.
TEST_F(ToldWhereTheUserLooksTest, APresetPickedAfterATrimSaysOnTheRowThatItResetTheTrim)
{
    const QString source = dir.filePath(QStringLiteral("holiday.mp4"));
    ASSERT_TRUE(makeWholeClip(source, 8));
    addByHand({source});
    ASSERT_EQ(BatchItems.count(), 1);
    const BatchItemPtr item = BatchItems.at(0);
    clickRow(0);

    WindowTrimming& trimming = trimFromTheAddBar();
    ASSERT_TRUE(trimming.isVisible());
    const auto setField = [](TimeSelector& field, qint64 seconds) {
        field.setCurDate(ClockTime(seconds));
        emit field.Changed();
    };
    setField(*trimming.TrimTimeSlide->TextFieldStartTime, 2);
    setField(*trimming.TrimTimeSlide->TextFieldStopTime, 7);
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, 30000));
    trimming.close();
    ASSERT_TRUE(item->EncodeTrimming);
    ASSERT_EQ(item->EncodeTrimmingStart, QStringLiteral("00:00:02"));
    ASSERT_EQ(item->EncodeTrimmingStop, QStringLiteral("00:00:07"));
    EXPECT_EQ(drawnNotice(*window, 0), QString());

    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    EXPECT_FALSE(item->EncodeTrimming) << "the preset's own trimming stands";
    EXPECT_EQ(drawnNotice(*window, 0), QStringLiteral("The preset's pick reset the trim (00:00:02-00:00:07)"));

    startAllAndWait();
    ASSERT_TRUE(item->IsConverted) << item->EncodeTerminalOutput.right(800).toStdString();
    EXPECT_NEAR(probedSeconds(item->outputFile->path()), 8.0, 0.2) << "the whole source";
    EXPECT_EQ(drawnNotice(*window, 0),
              engine::sourceInTrashText() + QStringLiteral("; The preset's pick reset the trim (00:00:02-00:00:07)"));

    // Back from the trash, trimmed again and given a Yadif filter: the
    // notice of the old trim goes; the next pick names the filter.
    ASSERT_TRUE(QFile::rename(trashFolder.filePath(QStringLiteral("holiday.mp4")), source));
    clickRow(0);
    trimFromTheAddBar();
    ASSERT_TRUE(runEventsUntil([&] { return !trimming.grabsFrame(); }, 30000));
    trimming.close();
    ASSERT_TRUE(item->EncodeTrimming);
    EXPECT_EQ(presetResetText(*item), QString());
    ASSERT_TRUE(addFilterEntry(QStringLiteral("Yadif")));
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MATROSKA Container [.mkv]"));
    EXPECT_EQ(drawnNotice(*window, 0),
              engine::sourceInTrashText()
                  + QStringLiteral("; The preset's pick reset the trim (00:00:00-00:00:08) and the filter Yadif"));
}

// A VP8 WebM with an alpha plane and a session with 40 sound tracks, the
// trash on: before the start each row says what its output leaves out and
// that the source then goes to the Trash; after the job its log says it
// again. The WebM preset's VP9 output carries no alpha plane, nor the tag
// that would say it has one; copied into Matroska, the picture keeps its
// plane and nothing is told.
TEST_F(ToldWhereTheUserLooksTest, WhatAnOutputCannotKeepIsToldBeforeAndAfterItsJob)
{
    const QString overlay = dir.filePath(QStringLiteral("overlay.webm"));
    const QString copied = dir.filePath(QStringLiteral("overlay-copy.webm"));
    const QString session = dir.filePath(QStringLiteral("session.mkv"));
    ASSERT_TRUE(makeAlphaWebM(overlay));
    ASSERT_TRUE(QFile::copy(overlay, copied));
    ASSERT_TRUE(makeManyTrackClip(session, 40));
    addByHand({overlay, session, copied});
    ASSERT_EQ(BatchItems.count(), 3);
    EXPECT_TRUE(BatchItems.at(0)->sourceAlphaPlane);
    EXPECT_FALSE(BatchItems.at(1)->sourceAlphaPlane);

    clickRow(0);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("WEBM Container [.webm]"));
    clickRow(1);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MP4 Container [.mp4]"));
    // The copy: Matroska, its picture passed through as the video window
    // chooses it.
    clickRow(2);
    pickPreset(QStringLiteral("Containers/Format    "), QStringLiteral("MATROSKA Container [.mkv]"));
    ASSERT_TRUE(LoadVideoSettings(BatchItems.at(2)));
    WindowVideoSettings& video = WindowVideoSettings::instance();
    const int passThru = video.Convert_VideoCodec->indexOfRow(QStringLiteral("PassThru"));
    ASSERT_GE(passThru, 0);
    video.Convert_VideoCodec->setSelectedRowIndex(passThru);
    video.close();
    ASSERT_EQ(BatchItems.at(2)->video()->codec, QStringLiteral("PassThru"));

    const QString trashed = QStringLiteral("; the source goes to the Trash after the encode");
    EXPECT_EQ(drawnNotice(*window, 0), QStringLiteral("Not kept: transparency") + trashed);
    EXPECT_EQ(drawnNotice(*window, 1), QStringLiteral("Not kept: 39 audio") + trashed);
    EXPECT_EQ(drawnNotice(*window, 2), QString());

    startAllAndWait();
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(BatchItems.at(row)->IsConverted) << row;
    EXPECT_TRUE(terminalTextOf(0).contains(QStringLiteral("\nNot kept: transparency\n")));
    EXPECT_TRUE(terminalTextOf(1).contains(QStringLiteral("\nNot kept: 39 audio\n")));
    EXPECT_FALSE(terminalTextOf(2).contains(QStringLiteral("Not kept")));
    EXPECT_EQ(drawnNotice(*window, 0), engine::sourceInTrashText() + QStringLiteral("; Not kept: transparency"));
    EXPECT_EQ(drawnNotice(*window, 1), engine::sourceInTrashText() + QStringLiteral("; Not kept: 39 audio"));

    const QString webm = BatchItems.at(0)->outputFile->path();
    EXPECT_FALSE(videoTags(webm).join(u' ').contains(QStringLiteral("ALPHA_MODE")))
        << videoTags(webm).join(u' ').toStdString();
    EXPECT_EQ(meanAlpha(webm, QStringLiteral("libvpx-vp9"), 160, 120), 255) << "opaque: no alpha plane";
    EXPECT_EQ(audioTracks(BatchItems.at(1)->outputFile->path()), 1);
    const QString kept = BatchItems.at(2)->outputFile->path();
    EXPECT_TRUE(videoTags(kept).contains(QStringLiteral("ALPHA_MODE=1"))) << videoTags(kept).join(u' ').toStdString();
    EXPECT_NEAR(meanAlpha(kept, QStringLiteral("libvpx"), 160, 120), 128, 8) << "half transparent, as the source";
}

// "When Finished" at its first row shows each converted file: the file
// manager is asked beside the window, and where nothing can show the file,
// the row of its job says why, once; a job that shows it says nothing, and
// a new start of the job takes the notice away.
TEST_F(ToldWhereTheUserLooksTest, AConvertedFileThatNothingCanShowIsToldOnItsRow)
{
    prefs().PrefSendtoTrash = false;
    prefs().PrefAfterFinished = AfterFinishedShowFile;
    const QString why = QStringLiteral("no file manager answers, and there is no xdg-open to open its folder with");
    struct Case {
        const char* what;
        QString notShown;
        QString notice;
    };
    const Case cases[] = {
        {"nothing can show it", why, engine::outputNotShownText(why)},
        {"the file manager shows it", QString(), QString()},
    };
    addByHand({clip(QStringLiteral("a.mp4"))});
    ASSERT_EQ(BatchItems.count(), 1);
    int reveals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fileManager.setNotShown(c.notShown);
        BatchItems.at(0)->IsConverted = false;
        startAllAndWait();
        const BatchItem& item = *BatchItems.at(0);
        ASSERT_TRUE(item.IsConverted) << item.EncodeTerminalOutput.right(600).toStdString();
        ++reveals;
        ASSERT_TRUE(runEventsUntil([&] { return fileManager.revealed().size() == reveals; }));
        EXPECT_EQ(fileManager.revealed().last(), item.outputFile->path());
        ASSERT_TRUE(runEventsUntil([&] { return item.outputNotShown == c.notShown; }));
        EXPECT_EQ(drawnNotice(*window, 0), c.notice);
    }
    EXPECT_FALSE(fileManager.askedOnTheMainThread()) << "the file manager was asked on the window's thread";
}

} // namespace
} // namespace kestrova::test
