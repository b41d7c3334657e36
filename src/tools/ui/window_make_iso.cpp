/*
 * Builds the DVD window with a scan page and an options page, and checks whether the batch shares
 * one frame rate. ScannenBatchfiles puts its result on the scan page and returns it to the caller.
 * Both Cancel buttons and the window's own close end in Cancel_Action, which hides the window and
 * clears the shared LeftPaneBusy flag. The window object stays alive, so its popups keep their
 * rows for the next showing.
 */
#include "tools/ui/window_make_iso.h"

#include "batch/module_state.h"
#include "controls/page_panel.h"

#include <QProgressBar>

namespace kestrova {

WindowMakeISO::WindowMakeISO() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowMakeISO"));
    setWindowTitle(QStringLiteral("Make DVD"));
    setFixedSize(540, 360);
    PagePanel1 = new PagePanel(2, this);
    PagePanel1->setGeometry(0, 0, 540, 360);
    QWidget* scan = PagePanel1->page(0);
    QWidget* options = PagePanel1->page(1);

    mergeFPSLabel = new Label(scan);
    mergeFPSLabel->setGeometry(20, 20, 300, 22);
    CancelButtonScan = new PushButton(QStringLiteral("Cancel"), scan);
    CancelButtonScan->setGeometry(420, 310, 100, 26);

    VideoDVDPALNTSC = new PopupMenu(options);
    VideoDVDPALNTSC->setGeometry(20, 20, 200, 24);
    // The order of these rows fixes the row numbers: 0 is PAL, 1 and 2 are the NTSC rates.
    VideoDVDPALNTSC->addRows(
        {QStringLiteral("25fps PAL"), QStringLiteral("23.97fps NTSC"), QStringLiteral("29.97fps NTSC")});
    VideoDVDPALNTSC->setSelectedRowIndex(0);
    VideoDVDBorders = new PopupMenu(options);
    VideoDVDBorders->setGeometry(20, 60, 200, 24);
    VideoDVDBorders->addRows({QStringLiteral("None"), QStringLiteral("Auto Padding"), QStringLiteral("Auto Cropping")});
    VideoDVDBorders->setSelectedRowIndex(1);
    VideoDVDSARForce = new PopupMenu(options);
    VideoDVDSARForce->setGeometry(20, 100, 200, 24);
    VideoDVDSARForce->addRows({QStringLiteral("16:9"), QStringLiteral("4:3"), QStringLiteral("Full Resolution"),
                               QStringLiteral("Panavision 2.35:1")});
    VideoDVDSARForce->setSelectedRowIndex(0);
    HUDButtonStartMakeISO = new PushButton(QStringLiteral("Start"), options);
    HUDButtonStartMakeISO->setGeometry(300, 310, 100, 26);
    MakeIsoProgressBar = new QProgressBar(options);
    MakeIsoProgressBar->setGeometry(20, 200, 500, 20);
    LabelTimeElapsed = new Label(options);
    LabelTimeElapsed->setGeometry(20, 230, 160, 20);
    LabelTimeLeft = new Label(options);
    LabelTimeLeft->setGeometry(190, 230, 160, 20);
    LabelFileSize = new Label(options);
    LabelFileSize->setGeometry(360, 230, 160, 20);
    // The five controls must exist by now, as the call uses each pointer. Without an explicit
    // hide, Qt would show them together with their page.
    setStartControlsVisible(false);
    CancelButtonOptions = new PushButton(QStringLiteral("Cancel"), options);
    CancelButtonOptions->setGeometry(420, 310, 100, 26);

    connect(VideoDVDPALNTSC, &PopupMenu::changed, this, &WindowMakeISO::VideoDVDPALNTSC_Change);
    connect(CancelButtonScan, &PushButton::clicked, this, &WindowMakeISO::Cancel_Action);
    connect(CancelButtonOptions, &PushButton::clicked, this, &WindowMakeISO::Cancel_Action);
}

void WindowMakeISO::setStartControlsVisible(bool visible)
{
    // The element type is spelled out because the pointers are of different classes and share only
    // the QWidget base. Showing them has no visible effect until page 1 is shown too.
    for (QWidget* control : std::initializer_list<QWidget*>{HUDButtonStartMakeISO, MakeIsoProgressBar,
                                                            LabelTimeElapsed, LabelTimeLeft, LabelFileSize})
        control->setVisible(visible);
}

bool WindowMakeISO::ScannenBatchfiles()
{
    // An empty batch counts as agreeing; this also keeps at(0) below from being reached without an
    // item.
    if (BatchItems.isEmpty()) {
        mergeFPSLabel->clear();
        return true;
    }
    const QString rate = BatchItems.at(0)->VideoFPS;
    // Comparing with the first item is enough, since items equal to it are equal to each other.
    // The rates are compared as text, so "25" and "25.00" count as different, and the first
    // mismatch ends the scan.
    for (const BatchItemPtr& item : BatchItems) {
        if (item->VideoFPS != rate) {
            mergeFPSLabel->setText(QStringLiteral("Different Framerates Found."));
            return false;
        }
    }
    mergeFPSLabel->setText(rate);
    return true;
}

void WindowMakeISO::VideoDVDPALNTSC_Change() {}

void WindowMakeISO::Cancel_Action()
{
    hide();
    LeftPaneBusy = false;
}

void WindowMakeISO::closeEvent(QCloseEvent* event)
{
    // Closing the window is its Cancel: the action pane is freed again.
    event->ignore();
    Cancel_Action();
}

} // namespace kestrova
