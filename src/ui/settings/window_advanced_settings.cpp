// The advanced settings window's frame: its page panel and controls, the
// page selector and the left pane, the option panels with their scroll bars,
// and its closing.

#include "ui/settings/window_advanced_settings.h"

#include "app/appearance.h"
#include "app/image_assets.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "controls/canvas.h"
#include "controls/page_panel.h"
#include "prefs/window_places.h"
#include "records/advanced_record.h"
#include "ui/settings/advanced_selection.h"
#include "ui/settings/dash_list.h"
#include "ui/settings/panels/containerav1.h"
#include "ui/settings/panels/containerx264.h"
#include "ui/settings/panels/containerx265.h"
#include "ui/settings/window_stream_settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace kestrova {

namespace {

// clang-format off

// The video pages of the first left-pane button's menu and the selector
// rows they show (no selector row is named after WEBP: its entry shows the
// colour page).
struct MenuEntry {
    const char* text;
    int row;
};
const MenuEntry kVideoMenu[] = {
    {"General Options", 0}, {"Generic Options", 1}, {"MPEG Options", 2},
    {"GOP, Timestamp and TimeScale Options", 3}, {"Motion Estimation Options", 4}, {"Quantizer Options", 5},
    {"X264 Options", 6}, {"X265 Options", 8}, {"WebM Options", 12}, {"MPEGTS Options", 13},
    {"Prores + DNxHD + FFV + HAP + CineForm Options", 14}, {"AV1 Options", 15}, {"Animated GIF Options", 17},
    {"WEBP Options", 20},
};

// The selector rows of left-pane buttons 2 to 8.
const int kButtonRows[] = {19, 20, 22, 24, 21, 23, 18};

// The icons of the eight buttons: for the dark appearance, for the light one.
using Icon = PictureRef (*)();
const Icon kDarkIcons[] = {ImageAssets::video_26_wt, ImageAssets::volume26x1_wt, ImageAssets::color26,
                           ImageAssets::hardware26, ImageAssets::dasg26, ImageAssets::segments26,
                           ImageAssets::filter26, ImageAssets::decode26};
const Icon kLightIcons[] = {ImageAssets::video_26_bl, ImageAssets::volume26x1_bl, ImageAssets::color26_bl,
                            ImageAssets::hardware26_bl, ImageAssets::dasg26_bl, ImageAssets::segments26_bl,
                            ImageAssets::filter26_bl, ImageAssets::decode26_bl};
// clang-format on

WindowAdvancedSettings::PageMenuHandler& pageMenuHandler()
{
    static WindowAdvancedSettings::PageMenuHandler handler;
    return handler;
}

bool s_quitting = false;

} // namespace

void WindowAdvancedSettings::setPageMenuHandlerForTesting(PageMenuHandler handler)
{
    pageMenuHandler() = std::move(handler);
}

WindowAdvancedSettings::WindowAdvancedSettings()
    : SingleWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WindowAdvancedSettings"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setShownTitle(*this, QStringLiteral("Advanced Options"));
    setFixedSize(550, 642);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [] { s_quitting = true; });
    buildForm();
    Event_Opening();
}

void WindowAdvancedSettings::buildForm()
{
    AdvancedPanel = new PagePanel(28, this);
    AdvancedPanel->setObjectName(QStringLiteral("AdvancedPanel"));
    AdvancedPanel->setGeometry(50, 0, 500, 644);
    AdvancedPanel->setSelectedPanelIndex(0);
    const QPoint panelOrigin = AdvancedPanel->pos();
    buildTable([this](int page) { return page < 0 ? static_cast<QWidget*>(this) : AdvancedPanel->page(page); },
               [panelOrigin](int page) { return page < 0 ? QPoint() : panelOrigin; });

    // The fields that get a text of their own when they lose the focus.
    for (QWidget* field : {static_cast<QWidget*>(VideoGOPSize), static_cast<QWidget*>(VideoRCLookAhead),
                           static_cast<QWidget*>(VideoMpegTSPMTStart), static_cast<QWidget*>(VideoMpegTSStart_pid),
                           static_cast<QWidget*>(VideoMpegTSPayloadSize),
                           static_cast<QWidget*>(VideoMpegTSResendHeaders), static_cast<QWidget*>(Videompegtsmuxrate)})
        field->installEventFilter(this);

    // The three panels with their scroll bars.
    for (auto [panel, bar, pageStep] : {std::tuple<OptionPanel*, ScrollBar*, int>{X264Panel, X264ScrollBar, 500},
                                        {X265Panel, X265ScrollBar, 1250},
                                        {AV1Panel, AV1ScrollBar, 600}}) {
        panel->setHost(this);
        panel->followScrollBar(bar, pageStep);
    }
    connectLeftPane();
    connectDashButtons();
    connectTable();
    watchChoicesOf(this);
}

bool WindowAdvancedSettings::loadControl(Place place, const QString& name, const AdvancedObject& record)
{
    switch (place) {
    case Place::X264Panel:
        return X264Panel->loadControl(name, record);
    case Place::X265Panel:
        return X265Panel->loadControl(name, record);
    case Place::AV1Panel:
        return AV1Panel->loadControl(name, record);
    case Place::Window:
        break;
    }
    return loadTableControl(name, record);
}

std::shared_ptr<AdvancedObject> WindowAdvancedSettings::storeTarget() const
{
    if (LoadingSettings)
        return nullptr;
    return panelRecord();
}

std::shared_ptr<AdvancedObject> WindowAdvancedSettings::panelRecord() const
{
    const BatchItemPtr item = m_item.item();
    return item ? item->advanced() : nullptr;
}

std::shared_ptr<VideoObject> WindowAdvancedSettings::panelVideoRecord() const
{
    const BatchItemPtr item = m_item.item();
    return item ? item->video() : nullptr;
}

void WindowAdvancedSettings::selectPixelFormatRow(int row)
{
    // The video window is made (hidden) when it does not exist yet. Its
    // popup stores into the video window's own target, which must be the
    // item whose advanced options chose the row (a loader of this window
    // alone leaves the video window aimed elsewhere or nowhere).
    // A load shows what the item holds: the video window shows its own
    // record's format, which a load stores nothing into.
    if (LoadingSettings)
        return;
    WindowVideoSettings& video = WindowVideoSettings::instance();
    if (const BatchItemPtr item = m_item.item(); item && video.targetItem() != item)
        video.setTarget(item);
    video.Convert_VideoPixFormat->setSelectedRowIndex(row);
}

// ---------------------------------------------------------------- pages

void WindowAdvancedSettings::selectPage(int row)
{
    AdvancedPageSelector->setSelectedRowIndex(row);
}

void WindowAdvancedSettings::AdvancedPageSelector_Change()
{
    const int row = AdvancedPageSelector->selectedRowIndex();
    const std::span<const PageRow> pages = pageRows();
    if (row < 0 || row >= int(pages.size()))
        return;
    AdvancedPanel->setSelectedPanelIndex(pages[size_t(row)].panel);
    resize(550, height());
    setShownTitle(*this, QString::fromLatin1(pages[size_t(row)].title));
}

// ---------------------------------------------------------------- left pane

void WindowAdvancedSettings::connectLeftPane()
{
    Canvas* const buttons[] = {VideoOptionsButton,      AudioOptionsButton,   ColorOptionsButton,
                               HWEncodingOptionsButton, DashOptionsButton,    SegmentOptionsButton,
                               BitstreamFiltersButton,  DecodingOptionsButton};
    bool* const flags[] = {&active1, &active2, &active3, &active4, &active5, &active6, &active7, &active8};
    for (int i = 0; i < 8; ++i) {
        Canvas* button = buttons[i];
        const int number = i + 1;
        button->onPaint = [this, number](QPainter& g, const QRect&) { paintLeftButton(number, g); };
        button->onMouseDown = [](int, int) { return true; };
        button->onMouseEnter = [this, flags, i] {
            for (int k = 0; k < 8; ++k)
                *flags[k] = k == i;
            InvalidateAll();
        };
        button->onMouseExit = [this, flags, i] {
            *flags[i] = false;
            InvalidateAll();
        };
        button->onMouseUp = [this, number](int, int) { LeftCanvasButton_MouseUp(number); };
    }
}

void WindowAdvancedSettings::paintLeftButton(int number, QPainter& g)
{
    const bool dark = isDarkAppearance();
    if (const PictureRef icon = (dark ? kDarkIcons : kLightIcons)[number - 1]())
        icon->draw(g, QPointF(13, 14));
    const bool* const flags[] = {&active1, &active2, &active3, &active4, &active5, &active6, &active7, &active8};
    if (*flags[number - 1] || advancedSelection().AdvancedSelectedGroup == number) {
        // The overlay at transparency 90: one tenth of the appearance's ink.
        g.setOpacity(0.1);
        g.fillRect(QRect(0, 0, 50, 55), dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
        g.setOpacity(1.0);
    }
}

void WindowAdvancedSettings::InvalidateAll()
{
    for (Canvas* button : {VideoOptionsButton, AudioOptionsButton, ColorOptionsButton, HWEncodingOptionsButton,
                           DashOptionsButton, SegmentOptionsButton, BitstreamFiltersButton, DecodingOptionsButton})
        button->invalidate();
}

void WindowAdvancedSettings::LeftCanvasButton_MouseUp(int number)
{
    if (number >= 2 && number <= 8) {
        selectPage(kButtonRows[number - 2]);
        advancedSelection().AdvancedSelectedGroup = number;
        return;
    }
    // The video pages: a menu at the button's left edge, 10 below its top,
    // that pops up without waiting; a chosen entry shows its page.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AdvancedVideoPagesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : kVideoMenu)
        menu->addAction(QString::fromLatin1(entry.text))->setData(entry.row);
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { selectPage(action->data().toInt()); });
    const QPoint at = mapToGlobal(VideoOptionsButton->geometry().topLeft() + QPoint(0, 10));
    advancedSelection().AdvancedSelectedGroup = 1;
    if (pageMenuHandler())
        pageMenuHandler()(*menu, at);
    else
        menu->popup(at);
}

// ---------------------------------------------------------------- window events

void WindowAdvancedSettings::Event_Opening()
{
    applySecondaryWindowBackground(this);
    advancedSelection().AdvancedSelectedGroup = 1;
}

bool WindowAdvancedSettings::Event_KeyDown(const QString& key)
{
    if (!key.isEmpty() && key.at(0).unicode() == 27)
        close();
    return false;
}

bool WindowAdvancedSettings::Event_CancelClosing(bool appQuitting)
{
    if (appQuitting)
        return false;
    windowPlaces().AdvancedWindowTop = y();
    windowPlaces().AdvancedWindowLeft = x();
    hide();
    return true;
}

void WindowAdvancedSettings::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClosing(s_quitting || QCoreApplication::closingDown()))
        event->ignore();
    else
        event->accept();
}

void WindowAdvancedSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Event_KeyDown(QString(QChar(27)));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kestrova
