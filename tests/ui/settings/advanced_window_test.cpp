// The advanced settings window as built: its frame, its controls by kind,
// its pages, its left pane, its closing and the scrolling of its panels.

#include "advanced_fixture.h"

#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "prefs/window_places.h"
#include "ui/settings/advanced_selection.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"

#include <QMenu>
#include <QWheelEvent>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The kinds of a control table's controls, counted.
template <class Owner>
QMap<QString, int> kindsOf(const Owner& owner)
{
    QMap<QString, int> kinds;
    for (const auto& row : Owner::controlTable()) {
        QWidget* control = controlOf(owner, row);
        EXPECT_EQ(control->objectName(), QString::fromLatin1(row.name));
        QString kind;
        if (qobject_cast<PopupMenuAdv*>(control))
            kind = QStringLiteral("PopupMenuAdv");
        else if (qobject_cast<PopupMenu*>(control))
            kind = QStringLiteral("PopupMenu");
        else if (qobject_cast<SliderHUDCenter*>(control))
            kind = QStringLiteral("SliderHUDCenter");
        else
            kind = QString::fromLatin1(control->metaObject()->className()).section(QLatin1String("::"), -1);
        ++kinds[kind];
    }
    return kinds;
}

int total(const QMap<QString, int>& kinds)
{
    int n = 0;
    for (int count : kinds)
        n += count;
    return n;
}

} // namespace

TEST_F(AdvancedWindowTest, IsBuiltHiddenWithItsControlsByKindAndStoresNothing)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(550, 642));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Advanced Options"));
    EXPECT_EQ(w.AdvancedPanel->pageCount(), 28);
    EXPECT_EQ(w.AdvancedPanel->selectedPanelIndex(), 0);
    // The page panel stands right of the left pane and reaches 2 pixels
    // below the content.
    EXPECT_EQ(w.AdvancedPanel->geometry(), QRect(50, 0, 500, 644));

    QMap<QString, int> kinds = kindsOf(w);
    kinds[QStringLiteral("PagePanel")] += 1; // AdvancedPanel, made before the table
    const QMap<QString, int> expected{
        {QStringLiteral("QLabel"), 120},        {QStringLiteral("CheckBox"), 83},
        {QStringLiteral("PopupMenu"), 63},      {QStringLiteral("PopupMenuAdv"), 9},
        {QStringLiteral("TextField"), 11},      {QStringLiteral("QFrame"), 16},
        {QStringLiteral("PagePanel"), 1},       {QStringLiteral("SliderHUD"), 24},
        {QStringLiteral("SliderHUDCenter"), 1}, {QStringLiteral("Canvas"), 10},
        {QStringLiteral("ComboBox"), 5},        {QStringLiteral("RadioButton"), 4},
        {QStringLiteral("QScrollBar"), 3},      {QStringLiteral("DashList"), 1},
        {QStringLiteral("Containerx264"), 1},   {QStringLiteral("Containerx265"), 1},
        {QStringLiteral("ContainerAV1"), 1},
    };
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(total(kinds), 354);
    EXPECT_EQ(total(kindsOf(*w.X264Panel)), 49);
    EXPECT_EQ(total(kindsOf(*w.AV1Panel)), 57);
    EXPECT_EQ(total(kindsOf(*w.X265Panel)), 109);

    // Building ran no handler: the design values show, and nothing the
    // handlers do to other controls happened.
    EXPECT_EQ(w.Convert_AdvancedGOPAutoMultiplier->selectedText(), QStringLiteral("x2"));
    EXPECT_TRUE(w.VideoTimeCodeStart->text().isEmpty());
    EXPECT_TRUE(w.VideoProresVendor->text().isEmpty());
    EXPECT_TRUE(w.VideoGOPSize->isEnabled());
    EXPECT_TRUE(w.Convert_AdvancedGOPAutoMultiplier->isEnabled());
    EXPECT_EQ(w.Convert_AdvancedPsyTrellis->DisplayDeler, 1);
    EXPECT_EQ(w.Convert_DashListbox->rowCount(), 0);
    EXPECT_FALSE(WindowVideoSettings::existing());
    EXPECT_EQ(w.VideoMpegTSPMTStart->text(), QStringLiteral("-"));
    EXPECT_TRUE(w.VideoNoHW->value());
    EXPECT_FALSE(w.VideoHWAsyncDepth->isEnabled());
    EXPECT_EQ(w.VideoHWAsyncDepth->selectedText(), QStringLiteral("4 (Default)"));
    EXPECT_TRUE(w.VideoDashManifestFile->value());
    EXPECT_FALSE(w.VideoDashManifestFile->isEnabled());
    EXPECT_EQ(w.Convert_GIFLoops->text(), QStringLiteral("Indefinitely"));
}

TEST_F(AdvancedWindowTest, SelectorRowsShowTheirPagesUnderTheirTitles)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    struct Case {
        int row;
        int panel;
        const char* title;
    };
    const Case cases[] = {
        {1, 5, "Advanced - Generic"},
        {6, 24, "Advanced - X264 Options"},
        {24, 6, "Advanced - DASH"},
        {5, 1, "Advanced - Quantizer Options"},
        {22, 19, "Advanced - Hardware Accelerated De/Encoding Options"},
        {10, 18, "Advanced - X265 Options Part 3"},
    };
    for (const Case& c : cases) {
        w.selectPage(c.row);
        EXPECT_EQ(w.AdvancedPanel->selectedPanelIndex(), c.panel) << c.row;
        EXPECT_EQ(w.windowTitle(), QString::fromLatin1(c.title)) << c.row;
    }
    ASSERT_EQ(w.AdvancedPageSelector->rowCount(), 25);
    EXPECT_EQ(w.AdvancedPageSelector->rowText(24), QStringLiteral("Dash"));
    // No row: page and title stay.
    w.selectPage(-1);
    EXPECT_EQ(w.AdvancedPanel->selectedPanelIndex(), 18);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Advanced - X265 Options Part 3"));
    // Pages without controls of their own are blank.
    for (int panel : {7, 8, 9, 18, 21, 22, 23, 27})
        EXPECT_TRUE(w.AdvancedPanel->page(panel)->children().isEmpty()) << panel;
}

TEST_F(AdvancedWindowTest, EscapeHidesAndRecordsThePlaceAndShowingAgainKeepsPageAndValues)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    w.show();
    w.move(120, 140);
    w.selectPage(24);
    w.VideoTimeScale->setText(QStringLiteral("600"));
    const QPoint place = w.pos();
    pressKey(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(windowPlaces().AdvancedWindowLeft, place.x());
    EXPECT_EQ(windowPlaces().AdvancedWindowTop, place.y());
    EXPECT_EQ(WindowAdvancedSettings::existing(), &w);

    w.show();
    EXPECT_EQ(w.AdvancedPanel->selectedPanelIndex(), 6);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Advanced - DASH"));
    EXPECT_EQ(w.VideoTimeScale->text(), QStringLiteral("600"));
    // The close box hides it too, and a key other than Escape does nothing.
    pressKey(&w, Qt::Key_A);
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(WindowAdvancedSettings::existing(), &w);
}

TEST_F(AdvancedWindowTest, LeftPaneButtonsChoosePagesAndGroups)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    EXPECT_EQ(advancedSelection().AdvancedSelectedGroup, 1);
    Canvas* const buttons[] = {w.VideoOptionsButton,      w.AudioOptionsButton,   w.ColorOptionsButton,
                               w.HWEncodingOptionsButton, w.DashOptionsButton,    w.SegmentOptionsButton,
                               w.BitstreamFiltersButton,  w.DecodingOptionsButton};
    const int rows[] = {19, 20, 22, 24, 21, 23, 18};
    for (int n = 2; n <= 8; ++n) {
        buttons[n - 1]->onMouseUp(5, 5);
        EXPECT_EQ(w.AdvancedPageSelector->selectedRowIndex(), rows[n - 2]) << n;
        EXPECT_EQ(advancedSelection().AdvancedSelectedGroup, n);
    }

    // Hover: entering one button lowers the others' flags, whatever the
    // order of the exit.
    buttons[1]->onMouseEnter();
    buttons[2]->onMouseEnter();
    buttons[1]->onMouseExit();
    EXPECT_FALSE(w.active2);
    EXPECT_TRUE(w.active3);
    EXPECT_EQ(int(w.active1) + w.active4 + w.active5 + w.active6 + w.active7 + w.active8, 0);

    // The first button's menu of video pages, taken before it pops up.
    QStringList entries;
    QMenu* shown = nullptr;
    WindowAdvancedSettings::setPageMenuHandlerForTesting([&](QMenu& menu, const QPoint&) {
        shown = &menu;
        for (QAction* action : menu.actions())
            entries << action->text();
    });
    buttons[0]->onMouseUp(5, 5);
    ASSERT_TRUE(shown);
    EXPECT_EQ(entries.size(), 14);
    EXPECT_EQ(entries.value(3), QStringLiteral("GOP, Timestamp and TimeScale Options"));
    EXPECT_EQ(advancedSelection().AdvancedSelectedGroup, 1);
    // Dismissed: the page stays.
    EXPECT_EQ(w.AdvancedPageSelector->selectedRowIndex(), 18);
    // "WEBP Options" shows the colour page.
    shown->actions().last()->trigger();
    EXPECT_EQ(w.AdvancedPageSelector->selectedRowIndex(), 20);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Advanced - Color Options"));
}

TEST_F(AdvancedWindowTest, PanelsScrollByBarAndWheelWithinTheirRange)
{
    WindowAdvancedSettings& w = WindowAdvancedSettings::instance();
    EXPECT_EQ(w.X264ScrollBar->maximum(), 421);
    EXPECT_EQ(w.X265ScrollBar->maximum(), 1395);
    EXPECT_EQ(w.AV1ScrollBar->maximum(), 489);
    EXPECT_EQ(w.X264Panel->y(), 0);

    const auto wheel = [](QWidget* panel, int notches) {
        QWheelEvent event(QPointF(100, 100), panel->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &event);
    };
    // One step towards the user: value 12, which puts the panel where it
    // was made; back at 0 it stands 12 below the page's top.
    wheel(w.X264Panel, 1);
    EXPECT_EQ(w.X264ScrollBar->value(), 12);
    EXPECT_EQ(w.X264Panel->y(), 0);
    wheel(w.X264Panel, -1);
    EXPECT_EQ(w.X264Panel->y(), 12);
    wheel(w.X265Panel, 3);
    EXPECT_EQ(w.X265Panel->y(), 12 - 36);
    // At the end a further step stays at the end.
    w.AV1ScrollBar->setValue(489);
    wheel(w.AV1Panel, 1);
    EXPECT_EQ(w.AV1ScrollBar->value(), 489);
    EXPECT_EQ(w.AV1Panel->y(), 12 - 489);

    // A wheel turn over a panel's popup changes neither the popup nor the
    // scroll bar.
    const int row = w.X264Panel->Videox264Preset->selectedRowIndex();
    wheel(w.X264Panel->Videox264Preset, 1);
    EXPECT_EQ(w.X264Panel->Videox264Preset->selectedRowIndex(), row);
    EXPECT_EQ(w.X264ScrollBar->value(), 0);
}
