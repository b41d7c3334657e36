// What happens to a user's file beyond what they chose is told where they
// look, through the real main window, the real import, the scheduler and
// real ffmpeg, with a trash that takes the sources away: a preset picked
// after a trim says on the row that it reset the trim.

#include "user_choices_fixture.h"

#include "controls/time_selector.h"
#include "engine/after_job.h"
#include "presets/preset_resets.h"
#include "support/cut_and_multitrack_media.h"
#include "ui/tools/window_trimming.h"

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
    static double durationOf(const QString& path)
    {
        return probe(path)
            .value(QStringLiteral("format"))
            .toObject()
            .value(QStringLiteral("duration"))
            .toString()
            .toDouble();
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
    EXPECT_NEAR(durationOf(item->outputFile->path()), 8.0, 0.2) << "the whole source";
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

} // namespace
} // namespace kestrova::test
