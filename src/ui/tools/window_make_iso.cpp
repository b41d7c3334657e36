#include "ui/tools/window_make_iso.h"

#include "app/shown_title.h"
#include "records/batch_item.h"
#include "tools/save_names.h"
#include "ui/tools/batch_job_pages.h"
#include "ui/tools/own_settings_view.h"
#include "ui/tools/start_click.h"
#include "ui/tools/tool_window_controls.h"

#include "app/dialogs.h"
#include "app/main_window_host.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/flag_scope.h"
#include "batch/paste_settings.h"
#include "controls/page_panel.h"
#include "engine/batch_scheduler.h"
#include "engine/disc_burner.h"
#include "engine/main_engine.h"
#include "engine/running_job_state.h"
#include "platform/path_look.h"
#include "tools/dvd_job.h"
#include "tools/dvd_setup.h"
#include "tools/merge_job.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace kestrova {

namespace {

const toolwindow::BatchJobPagesLayout kLayout = {
    .panel = {0, 0, 582, 238},
    .filesCaptionText = "Files to add",
    .filesValueText = "Files to merge :",
    .filesCaption = {53, 24, 134, 18},
    .filesValue = {198, 24, 204, 18},
    .videoCodecCaption = {54, 55, 133, 18},
    .videoCodecValue = {198, 56, 343, 18},
    .resolutionCaption = {53, 86, 134, 18},
    .resolutionValue = {198, 87, 339, 18},
    .fpsCaption = {53, 117, 133, 18},
    .fpsValue = {198, 118, 336, 18},
    .audioCodecCaption = {53, 148, 133, 18},
    .audioCodecValue = {198, 149, 341, 18},
    .next = {462, 198, 100, 26},
    .scanCancel = {349, 198, 100, 26},
    .optionsCancel = {349, 198, 100, 26},
    .start = {462, 198, 100, 26},
    .stop = {462, 198, 100, 26},
    .timeElapsed = {20, 109, 66, 20},
    .timeLeft = {482, 109, 66, 20},
    .fileSize = {104, 136, 366, 20},
    .startNotice = {20, 160, 542, 32},
    .progressBarName = "MakeIsoProgressBar",
    .progressBar = {104, 109, 366, 22},
};

} // namespace

using toolwindow::label;
using toolwindow::placed;

WindowMakeISO::WindowMakeISO() : SingleWindow(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowMakeISO"));
    setShownTitle(*this, QStringLiteral("Create DVD ISO"));
    setFixedSize(582, 234);
    m_pages = toolwindow::buildBatchJobPages(this, kLayout);
    QWidget* options = m_pages.options;
    const Qt::Alignment right = Qt::AlignRight;

    ChaptersCaption = label(options, "ChaptersCaption", QStringLiteral("Create Chapters"), {90, 78, 176, 18}, right);
    AspectRatioCaption = label(options, "AspectRatioCaption", QStringLiteral("Aspect Ratio"), {90, 47, 176, 18}, right);
    VideoDVDWriting =
        placed(new CheckBox(QStringLiteral("Burn .iso file to DVD"), options), "VideoDVDWriting", {278, 167, 293, 18});
    VideoDVDSARForce = placed(new PopupMenu(options), "VideoDVDSARForce", {278, 45, 186, 20});
    VideoDVDSARForce->addRows({QStringLiteral("16:9"), QStringLiteral("4:3"), QStringLiteral("Full Resolution"),
                               QStringLiteral("Panavision 2.35:1")});
    VideoDVDSARForce->setSelectedRowIndex(0);
    VideoDVDRemoveVOBfiles = placed(new CheckBox(QStringLiteral("Remove VOB files after creating .iso file."), options),
                                    "VideoDVDRemoveVOBfiles", {278, 142, 284, 18});
    VideoDVDRemoveVOBfiles->setValue(true);
    VideoDVDChapters = placed(new PopupMenu(options), "VideoDVDChapters", {278, 76, 186, 20});
    VideoDVDChapters->addRows({QStringLiteral("None"), QStringLiteral("Every 5 minutes"),
                               QStringLiteral("Every 10 minutes"), QStringLiteral("Every File")});
    VideoDVDChapters->setSelectedRowIndex(0);
    VideoDVDPALNTSC = placed(new PopupMenu(options), "VideoDVDPALNTSC", {278, 15, 186, 20});
    VideoDVDPALNTSC->addRows(
        {QStringLiteral("25fps PAL"), QStringLiteral("23.97fps NTSC"), QStringLiteral("29.97fps NTSC")});
    VideoDVDPALNTSC->setSelectedRowIndex(0);
    FormatCaption = label(options, "FormatCaption", QStringLiteral("Format"), {90, 17, 176, 18}, right);
    VideoDVDBorders = placed(new PopupMenu(options), "VideoDVDBorders", {278, 107, 186, 20});
    VideoDVDBorders->addRows({QStringLiteral("None"), QStringLiteral("Auto Padding"), QStringLiteral("Auto Cropping")});
    VideoDVDBorders->setSelectedRowIndex(1);
    BordersCaption = label(options, "BordersCaption", QStringLiteral("Borders"), {90, 108, 176, 22}, right);
    // Start comes after the options in the focus chain, before Borders.
    setTabOrder(VideoDVDPALNTSC, m_pages.stop);
    setTabOrder(m_pages.stop, m_pages.start);

    connect(m_pages.next, &PushButton::clicked, this, &WindowMakeISO::NextButton_Action);
    connect(m_pages.scanCancel, &PushButton::clicked, this, &WindowMakeISO::ScanCancelButton_Action);
    connect(m_pages.optionsCancel, &PushButton::clicked, this, &WindowMakeISO::OptionsCancelButton_Action);
    connect(VideoDVDPALNTSC, &PopupMenu::changed, this, &WindowMakeISO::VideoDVDPALNTSC_Change);
    connect(m_pages.stop, &PushButton::clicked, this, &WindowMakeISO::StopButton_Action);
    connect(m_pages.start, &PushButton::clicked, this, &WindowMakeISO::StartButton_Action);

    applySecondaryWindowBackground(this);
}

void WindowMakeISO::setStartControlsVisible(bool visible)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_pages.start, m_pages.progressBar, m_pages.timeElapsed,
                                                            m_pages.timeLeft, m_pages.fileSize})
        control->setVisible(visible);
}

merge::ScanResult WindowMakeISO::scanBatchFiles()
{
    // The merge's comparison: every title keeps its sound (a silent file
    // gets a silent track); the DVD's settings lose their audio only when
    // no file has any.
    merge::ScanResult found = toolwindow::scanBatchInto(m_settings, m_pages);
    updateBurnBox();
    return found;
}

void WindowMakeISO::updateBurnBox()
{
    VideoDVDWriting->setEnabled(false);
    // The look before this one answers nothing now.
    m_driveListing.reset();
    m_driveListing = engine::discBurner().listDrives([this](const QStringList& drives) { drivesFound(drives); });
}

void WindowMakeISO::drivesFound(const QStringList& drives)
{
    // The answer comes from inside the listing: it goes on a later turn.
    if (m_driveListing)
        m_driveListing.release()->deleteLater();
    const bool drive = !drives.isEmpty();
    if (!drive)
        VideoDVDWriting->setValue(false);
    VideoDVDWriting->setEnabled(drive);
}

void WindowMakeISO::NextButton_Action()
{
    mainWindowHost().repaintBatchList();
    m_pages.panel->setSelectedPanelIndex(1);
}

void WindowMakeISO::setUpFor(const BatchItemPtr& first)
{
    toolfiles::lookAtSaveDialogFolder();
    m_settings.take(first);
    m_pages.panel->setSelectedPanelIndex(0);
    // The scan first: the sound a silent first file takes from the batch
    // is then put into the VOB format with the rest.
    const merge::ScanResult found = scanBatchFiles();
    m_settings.lend([&first](BatchItem&) { dvd::applyVOBFormat(first); });
    // The row's handler gives the DVD's settings the format, also for a
    // rate that names none, where the row stays the one the window shows.
    VideoDVDPALNTSC->setSelectedRowIndex(dvd::formatRowForRate(found.fps, VideoDVDPALNTSC->selectedRowIndex()));
    setStartControlsVisible(true);
    if (BatchItem* settings = m_settings.settings())
        dvd::giveDVDFrame(*settings, {VideoDVDBorders->selectedRowIndex(), VideoDVDSARForce->selectedRowIndex()});
    showSelectedItemSettingsAgain();
}

void WindowMakeISO::dropSettings()
{
    m_settings.drop();
}

void WindowMakeISO::ScanCancelButton_Action()
{
    callOffImageLook();
    dropSettings();
    hide();
    m_pages.progressBar->setValue(0);
    runningJobState().LeftPaneBusy = false;
}

void WindowMakeISO::OptionsCancelButton_Action()
{
    callOffImageLook();
    dropSettings();
    hide();
    m_pages.panel->setSelectedPanelIndex(0);
    m_pages.progressBar->setValue(0);
    runningJobState().LeftPaneBusy = false;
}

void WindowMakeISO::StartButton_Action()
{
    if (BatchItems.isEmpty() || lookingAtImage())
        return;
    const BatchItemPtr first = BatchItems.at(0);
    if (!first->sourcePath)
        return;
    const std::optional<QString> chosen =
        dialogs().saveFileName(this,
                               {toolfiles::saveDialogFolder(*first), dvd::suggestedSaveName(first->sourcePath->name()),
                                QStringLiteral("Create DVD ISO File")});
    if (!chosen || chosen->isEmpty() || BatchItems.isEmpty() || BatchItems.at(0) != first)
        return;
    const QString iso = toolfiles::withExtension(*chosen, QStringLiteral(".iso"));
    // Whether a file stands there is asked beside the window, which stays
    // live meanwhile: where its folder does not answer in a moment, the
    // progress page says so, and the start goes on once it answers (or
    // the user stops it).
    const StartRequest request = startRequestAtClick(first);
    const quint64 look = ++m_imageLook;
    m_lookingAtImage = true;
    platform::valueBeside<bool>(
        this, {iso}, [iso] { return QFileInfo::exists(iso); },
        [this, look, request, iso](bool there) {
            if (look != m_imageLook || !m_lookingAtImage)
                return;
            m_lookingAtImage = false;
            m_pages.startNotice->clear();
            // The options the image is started with, waited on or not.
            if (m_pages.panel->selectedPanelIndex() == 2)
                m_pages.panel->setSelectedPanelIndex(1);
            startImage(request, iso, there);
        },
        [this, look](const QString& heldOn) {
            if (look != m_imageLook || !m_lookingAtImage || m_pages.panel->selectedPanelIndex() != 1)
                return;
            m_pages.timeElapsed->clear();
            m_pages.timeLeft->clear();
            m_pages.fileSize->clear();
            m_pages.progressBar->setValue(0);
            m_pages.startNotice->setText(platform::notAnsweringText(heldOn));
            m_pages.panel->setSelectedPanelIndex(2);
        });
}

void WindowMakeISO::callOffImageLook()
{
    m_lookingAtImage = false;
    ++m_imageLook;
    m_pages.startNotice->clear();
}

void WindowMakeISO::startImage(const StartRequest& request, const QString& iso, bool imageThere)
{
    const BatchItemPtr& first = request.item;
    // The batch or the window changed while the name was looked at.
    if (BatchItems.isEmpty() || BatchItems.at(0) != first || m_pages.panel->selectedPanelIndex() != 1)
        return;
    // The image replaces no file unasked.
    const QString replace = QStringLiteral("%1 already exists. Replace it?").arg(QDir::toNativeSeparators(iso));
    if (imageThere
        && dialogs().question(this, replace, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1) != 0)
        return;
    dvd::Choices choices;
    choices.formatRow = VideoDVDPALNTSC->selectedRowIndex();
    choices.aspectRow = VideoDVDSARForce->selectedRowIndex();
    choices.chaptersRow = VideoDVDChapters->selectedRowIndex();
    choices.removeVOBs = VideoDVDRemoveVOBfiles->value();
    choices.isoFile = makeFile(iso);
    m_pages.timeElapsed->clear();
    m_pages.timeLeft->clear();
    m_pages.fileSize->clear();
    m_pages.startNotice->clear();
    m_jobItem = first;
    m_pages.panel->setSelectedPanelIndex(2);
    // The DVD's line is built from its settings; the job reads only that
    // line, so the first item has its own settings back as it starts.
    // A window shown without its opener has no settings of its own yet.
    if (m_settings.item() != first)
        m_settings.take(first);
    // The start looks at its folders beside the window and answers on a
    // later turn.
    m_starting = first;
    StartMakeISO(
        request, choices,
        [window = QPointer<WindowMakeISO>(this), first](StartOutcome outcome) {
            if (window && window->m_starting.lock() == first)
                window->startAnswered(outcome);
        },
        m_settings.lender(first));
}

void WindowMakeISO::showStartNotice(const BatchItemPtr& item, const QString& notice)
{
    if (item && m_starting.lock() == item)
        m_pages.startNotice->setText(notice);
}

void WindowMakeISO::startAnswered(StartOutcome outcome)
{
    m_starting.reset();
    m_pages.startNotice->clear();
    showSelectedItemSettingsAgain();
    if (outcome == StartOutcome::Cancelled) {
        dropSettings();
        m_pages.panel->setSelectedPanelIndex(0);
        hide();
        runningJobState().LeftPaneBusy = false;
    } else if (outcome == StartOutcome::Refused) {
        m_pages.panel->setSelectedPanelIndex(1);
    } else {
        dropSettings();
    }
}

void WindowMakeISO::StopButton_Action()
{
    // Stopped while the image's folder does not answer: nothing starts,
    // and the options are there again.
    if (m_lookingAtImage) {
        callOffImageLook();
        m_pages.panel->setSelectedPanelIndex(1);
        return;
    }
    const BatchItemPtr item = m_jobItem.lock();
    if (!item || batchScheduler().takeOff(item))
        return;
    if (item->Engine && !item->Engine->hasEnded())
        item->Engine->requestStop();
}

void WindowMakeISO::VideoDVDPALNTSC_Change()
{
    const int row = VideoDVDPALNTSC->selectedRowIndex();
    if (row < 0 || row > 2)
        return;
    const QString text = VideoDVDPALNTSC->selectedText();
    // The DVD's settings, lent to the first item, take the format.
    const bool shownAgain = !m_settings.lending();
    m_settings.lend([&](BatchItem&) { dvd::applyFormatRow(m_settings.item(), row, text); });
    // A change while the window is open (not inside the set-up's own lend)
    // leaves the windows on the selected item's own settings.
    if (shownAgain)
        showSelectedItemSettingsAgain();
}

void WindowMakeISO::resetAfterJob()
{
    hide();
    m_pages.panel->setSelectedPanelIndex(0);
    m_pages.progressBar->setValue(0);
    runningJobState().LeftPaneBusy = false;
}

void WindowMakeISO::closeEvent(QCloseEvent* event)
{
    event->ignore();
    const int page = m_pages.panel->selectedPanelIndex();
    if (page == 0)
        ScanCancelButton_Action();
    else if (page == 1)
        OptionsCancelButton_Action();
}

void WindowMakeISO::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        QCloseEvent close;
        closeEvent(&close);
        return;
    }
    SingleWindow::keyPressEvent(event);
}

} // namespace kestrova
