#pragma once

// The advanced encoder-options window ("Advanced Options") of an item: one
// page at a time of its page panel AdvancedPanel (x 50 to 550), chosen by
// the page selector AdvancedPageSelector, which lies above the content and
// is never seen: the eight drawn buttons of the left pane, the settings
// summary list and the option search set its row (selectPage). Three pages
// hold the x264, x265 and AV1 option panels, which slide up and down with
// the scroll bars beside them and the mouse wheel.
//
// One instance, made hidden on first use; closing it (also by Escape) hides
// it and records its place in windowPlaces().AdvancedWindowTop/Left, so that its page and
// values stay for the next showing. Every change is stored at once into the
// advanced record of the window's target item (set by the loader or a
// format rule), unless LoadingSettings is raised; the work some handlers do
// on other controls (enabling, default texts, the video window's pixel
// format) also happens while a loader fills the window.
//
// The controls are made from one control table (advanced_controls.inc),
// by the same table part as the panels' (TableControls, option_panel.h).

#include "batch/item_target.h"
#include "controls/control_table.h"
#include "controls/single_window.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/panels/option_panel.h"

#include <functional>

class QMenu;

namespace kestrova {

class Canvas;
class ContainerAV1;
class Containerx264;
class Containerx265;
class DashList;
class PagePanel;
class WindowAdvancedSettings;

// A row of the window's control table.
using AdvancedWindowRow = ControlRow<WindowAdvancedSettings, AdvancedObject, Label, CheckBox, RadioButton, PopupMenu,
                                     PopupMenuAdv, TextField, ComboBox, Separator, SliderHUD, SliderHUDCenter,
                                     ScrollBar, Canvas, DashList, Containerx264, Containerx265, ContainerAV1>;

class WindowAdvancedSettings : public SingleWindow<WindowAdvancedSettings>,
                               public PanelHost,
                               public TableControls<WindowAdvancedSettings, AdvancedWindowRow> {
    Q_OBJECT
    friend class SingleWindow<WindowAdvancedSettings>;
    friend class TableControls<WindowAdvancedSettings, AdvancedWindowRow>;

public:
    PagePanel* AdvancedPanel = nullptr; // 28 pages

#define X(kind, id, ...) kind* id = nullptr;
#include "ui/settings/advanced_controls.inc"
#undef X

    using Row = AdvancedWindowRow;
    static std::span<const Row> controlTable();
    static constexpr RuleWindow kRuleWindow = RuleWindow::Advanced;

    // One row of the page selector: its text, the page it shows and the
    // window title of that page.
    struct PageRow {
        const char* text;
        int panel;
        const char* title;
    };
    static std::span<const PageRow> pageRows();

    // Shows the page of a selector row (its change does the rest).
    void selectPage(int row);

    // The item (and its advanced record) the handlers store into.
    void setTarget(const BatchItemPtr& item)
    {
        m_item.set(item);
        scheduleChoiceRefresh();
    }
    BatchItemPtr targetItem() const
    {
        return m_item.item();
    }

    // The controls of the window and of its three panels by where they are.
    enum class Place : std::uint8_t { Window, X264Panel, X265Panel, AV1Panel };
    // Shows the record's value of one control in it; false when there is no
    // such control.
    bool loadControl(Place place, const QString& name, const AdvancedObject& record);

    // Hover flags of the left-pane buttons and of the DASH list's buttons.
    bool active1 = false, active2 = false, active3 = false, active4 = false;
    bool active5 = false, active6 = false, active7 = false, active8 = false;
    bool Overcanvas1 = false, Overcanvas2 = false;

    // Window events.
    void Event_Opening();
    bool Event_KeyDown(const QString& key);
    bool Event_CancelClosing(bool appQuitting);
    // Repaints the eight left-pane buttons.
    void InvalidateAll();

    // Page navigation
    void AdvancedPageSelector_Change();
    void LeftCanvasButton_MouseUp(int number);
    // The intra DC precision
    void Convert_AdvancedIntraDCprecision_Change();
    // GOP and time codes
    void Convert_AdvancedGOPAutoSet_Action();
    void VideoTimecodeType_Change();
    // ProRes and DNxHD
    void VideoProresProfile_Change();
    void VideoProresVendor_TextChange();
    void VideoDNxHRProfile_Change();
    void VideoDNXHDopatom_Action();
    // MPEG-TS
    void VideoMpegTSPMTStart_TextChange();
    // WebM, colours, segments, DASH
    void VideoVP8AlphaMode_Action();
    void Convert_VideoUseColorsFromSource_Action();
    void Convert_UseSegment_Action();
    void VideoDashEnable_Action();
    // Hardware encoder families
    void VideoNoHW_Action();
    void VideoHWIntelQEncoding_Action();
    void VideoHWNVEncEncoding_Action();
    void VideoHWAMFEncoding_Action();
    // The H.264 bitstream box stores into the item's general options.
    void Convert_H264Bitstream_Action();

    // The video page menu of the first left-pane button pops up without
    // waiting; a test may take it instead (the menu is the window's until it
    // is closed).
    using PageMenuHandler = std::function<void(QMenu& menu, const QPoint& screenPosition)>;
    static void setPageMenuHandlerForTesting(PageMenuHandler handler);

    // PanelHost
    std::shared_ptr<AdvancedObject> panelRecord() const override;
    std::shared_ptr<VideoObject> panelVideoRecord() const override;
    void selectPixelFormatRow(int row) override;
    QWidget* dialogParent() override
    {
        return this;
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowAdvancedSettings();

    void buildForm();
    void connectLeftPane();
    void connectDashButtons();
    // The record changes go to while no loader runs; null otherwise.
    std::shared_ptr<AdvancedObject> storeTarget() const;
    void paintLeftButton(int number, QPainter& g);
    void setHardwareFamily(bool nvenc, bool intel, bool amf);

    ItemTarget m_item;
};

} // namespace kestrova
