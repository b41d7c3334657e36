// The "+Subs" menu: where it opens, what a choice adds or refuses, and the
// editor of the new record.

#include "tools_ui_fixture.h"

#include "batch/batch_list_view.h"
#include "batch/editing_selection.h"
#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "ui/tools/subtitles_menu.h"

#include <QMenu>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Opens the subtitle menu as a click would, triggers its rows and checks the records, messages and
// editor that follow. openMenu finds the menu as the active popup and gives null when none opened;
// choose triggers a row by its text, and addRecord puts a record into the item directly, past the
// menu's checks, to prepare a state.
class SubtitlesMenuTest : public MainWindowToolsTest {
protected:
    QMenu* openMenu(qint64 x)
    {
        ShowSubtitlesMenu(x, 17);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    void choose(const char* row)
    {
        QMenu* menu = openMenu(30);
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == QLatin1String(row))
                action->trigger();
        }
        // trigger() runs the action without closing the popup as a mouse click would, so the menu
        // is closed by hand before the next one is opened.
        menu->close();
    }

    static void addRecord(const BatchItemPtr& item, const char* type)
    {
        item->EncodeSubtitleObjects.push_back(std::make_shared<SubtitleObject>());
        item->EncodeSubtitleObjects.back()->Type = QLatin1String(type);
    }
};

} // namespace

TEST_F(SubtitlesMenuTest, OpensLeftOfTheClickAndAddsAHardRecordWithItsEditor)
{
    window->show();
    auto item = addMediaItem(QStringLiteral("/m/clip.mp4"));
    QMenu* menu = openMenu(30);
    ASSERT_TRUE(menu);
    QStringList rows;
    for (QAction* action : menu->actions())
        rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(rows, QStringList({"Hard Subtitles", "Soft Subtitles", "-"}));
    const QPoint bar = window->mapToGlobal(window->CanvasTopIcons->mapTo(window, QPoint(0, 0)));
    // The click at x 30 gives x 20, ten to its left, and the menu starts two below the top of the
    // bar; the click's y is not part of the reckoning.
    EXPECT_EQ(subtitlesMenuPoint(30), bar + QPoint(20, 2));
    // (The bar lies at the window's right: the screen may push the menu left.)
    EXPECT_EQ(menu->pos().y(), subtitlesMenuPoint(30).y());
    menu->close(); // dismissed: nothing changes
    EXPECT_TRUE(item->EncodeSubtitleObjects.empty());

    // An index that fits no record, so that the 0 expected below must have been set by the choice.
    editingSelection().SelectedSubtitleIndex = 7;
    choose("Hard Subtitles");
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    const SubtitleObject& hard = *item->EncodeSubtitleObjects[0];
    EXPECT_EQ(hard.Type, QStringLiteral("Hard"));
    EXPECT_TRUE(hard.HardburningUseExternalFile);
    EXPECT_EQ(hard.CharsetEncoding, QStringLiteral("Auto"));
    EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 0);
    WindowSettings& settings = *WindowSettings::existing();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(520, 530));
    // The title counts from one, so index 0 reads Subtitle 1, and index 2 in the next test reads
    // Subtitle 3.
    EXPECT_EQ(settings.windowTitle(), QStringLiteral(" Subtitle 1 (Hard)"));
    // Hard records are edited on page 4 and soft ones on page 3.
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 4);
}

TEST_F(SubtitlesMenuTest, ASoftRecordAfterTwoOthersOpensOnTheSoftPage)
{
    prefs().PrefSubsCharsetEncoding = 2; // "UTF-16"
    auto item = addMediaItem(QStringLiteral("/m/film.mkv"), QStringLiteral("MKV"));
    addRecord(item, "Soft");
    addRecord(item, "Soft");
    item->video()->codec = QStringLiteral("PassThru"); // soft does not look at the video
    choose("Soft Subtitles");
    ASSERT_EQ(item->EncodeSubtitleObjects.size(), 3u);
    EXPECT_EQ(item->EncodeSubtitleObjects[2]->ExternalSubtitleCharEncoding, QStringLiteral("UTF-16"));
    EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 2);
    WindowSettings& settings = *WindowSettings::existing();
    EXPECT_EQ(settings.size(), QSize(520, 470));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral(" Subtitle 3 (Soft)"));
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 3);
    EXPECT_TRUE(messages.isEmpty());

    // Without "Show Edit window ..." the record comes, the editor does not.
    settings.hide();
    prefs().PrefOpenOptionWindow = false;
    editingSelection().SelectedSubtitleIndex = 5;
    choose("Soft Subtitles");
    EXPECT_EQ(item->EncodeSubtitleObjects.size(), 4u);
    // The selected index moves only together with the editor: with the window switched off, the 5
    // set above stays although a fourth record was added.
    EXPECT_EQ(editingSelection().SelectedSubtitleIndex, 5);
    EXPECT_FALSE(settings.isVisible());
}

TEST_F(SubtitlesMenuTest, RefusalsShowTheirMessagesAndAddNothing)
{
    auto item = addMediaItem(QStringLiteral("/m/clip.mp4"));
    item->video()->codec = QStringLiteral("PassThru");
    addRecord(item, "Hard");
    choose("Hard Subtitles");
    // The item breaks both rules for a hard subtitle, and both messages come, the passthru one
    // first: the first refusal does not end the checks. The soft choice below meets only the rule
    // about mixing.
    EXPECT_EQ(messages,
              QStringList({"Video Passthru is enabled.\r\n\r\nYou cannot add hardburn subttitles when video "
                           "passthru is enabled.",
                           "There is already a hardburning subtitle."}));
    messages.clear();
    choose("Soft Subtitles");
    EXPECT_EQ(messages,
              QStringList{"There is already a hardburning subtitle.\r\n\r\nMixing soft subtitles and hardburn "
                          "subtitles is not adviced."});
    EXPECT_EQ(item->EncodeSubtitleObjects.size(), 1u);
    // The editor may never have been created in this test, so the pointer is tested before it is
    // asked whether it is visible.
    EXPECT_FALSE(WindowSettings::existing() && WindowSettings::existing()->isVisible());

    // No selected item: no menu.
    batchListView().SelectedBatchIndex = -1;
    EXPECT_FALSE(openMenu(30));
}
