#include "ui/ffmpeg/window_ffmpeg_manager.h"

#include "app/shown_title.h"
#include "app/theme.h"
#include "app/ui_services.h"
#include "controls/window_focus.h"
#include "ffmpeg/checksum.h"
#include "ffmpeg/diagnosis.h"
#include "ffmpeg/executables.h"
#include "ffmpeg/measured_tables.h"
#include "ffmpeg/registration_notice.h"
#include "prefs/ffmpeg_capabilities.h"
#include "records/batch_item.h"
#include "ui/ffmpeg/window_install_ffmpeg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrova {

namespace {

QPointer<WindowFFmpegManager> g_instance;

// The name column's own width; wider while a row tells of a measurement.
constexpr int kNameColumnWidth = 100;
// What a cell takes beside its text (its margins and focus frame).
constexpr int kCellMargins = 16;
// What the name column leaves at least of the path column.
constexpr int kPathColumnLeast = 60;

// Even rows get the list's row colour; the selection highlight stays the list's.
class RowColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() % 2 == 0)
            painter->fillRect(option.rect, FFmpegListRowColor);
        QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(24);
        return size;
    }
};

} // namespace

WindowFFmpegManager& WindowFFmpegManager::instance()
{
    if (!g_instance)
        g_instance = new WindowFFmpegManager;
    return *g_instance;
}

WindowFFmpegManager* WindowFFmpegManager::existing()
{
    return g_instance;
}

WindowFFmpegManager::WindowFFmpegManager()
    : QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setShownTitle(*this, QStringLiteral("FFmpeg Manager"));
    resize(944, 710);
    setMinimumSize(800, 500);
    setMaximumSize(1300, 900);

    InstalledFilesLabel = new Label(QStringLiteral("Installed FFmpeg Files"), this);
    InstalledFilesLabel->setGeometry(9, 1, 376, 28);

    FFmpegVersionList = new QTreeWidget(this);
    FFmpegVersionList->setGeometry(0, 36, 385, 632);
    FFmpegVersionList->setColumnCount(2);
    FFmpegVersionList->setHeaderHidden(true);
    FFmpegVersionList->setRootIsDecorated(false);
    FFmpegVersionList->setUniformRowHeights(true);
    FFmpegVersionList->setFrameShape(QFrame::NoFrame);
    FFmpegVersionList->setSelectionMode(QAbstractItemView::SingleSelection);
    FFmpegVersionList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FFmpegVersionList->setColumnWidth(0, kNameColumnWidth);
    // A path too long for its column loses its middle, not its file name.
    FFmpegVersionList->setTextElideMode(Qt::ElideMiddle);
    FFmpegVersionList->header()->setStretchLastSection(true);
    FFmpegVersionList->header()->setSectionResizeMode(QHeaderView::Interactive);
    FFmpegVersionList->setItemDelegate(new RowColourDelegate(FFmpegVersionList));
    QFont listFont = font();
    listFont.setPointSize(11);
    FFmpegVersionList->setFont(listFont);

    FFmpegInfoScreen = new TextArea(this);
    FFmpegInfoScreen->setGeometry(386, 0, 558, 668);
    FFmpegInfoScreen->setReadOnly(true);
    FFmpegInfoScreen->setFrameShape(QFrame::NoFrame);
    FFmpegInfoScreen->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FFmpegInfoScreen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette infoPalette = FFmpegInfoScreen->palette();
    infoPalette.setColor(QPalette::Base, QColor(255, 255, 255));
    infoPalette.setColor(QPalette::Text, QColor(0, 0, 0));
    FFmpegInfoScreen->setPalette(infoPalette);

    AddButton = new PushButton(QStringLiteral("Add FFmpeg"), this);
    AddButton->setGeometry(9, 676, 94, 24);
    RemoveButton = new PushButton(QStringLiteral("Remove FFmpeg"), this);
    RemoveButton->setGeometry(131, 676, 124, 24);
    DiagnosticButton = new PushButton(QStringLiteral("Diagnostic"), this);
    DiagnosticButton->setGeometry(282, 676, 92, 24);
    ChecksumCheckLabel = new Label(QStringLiteral("FFmpeg SHA/MD5 Check"), this);
    ChecksumCheckLabel->setGeometry(555, 678, 206, 20);
    ChecksumCheckLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PopupMenuSHA = new PopupMenu(this);
    PopupMenuSHA->setGeometry(773, 676, 151, 20);
    PopupMenuSHA->addRows(
        {QStringLiteral("SHA1"), QStringLiteral("SHA256"), QStringLiteral("SHA512"), QStringLiteral("MD5")});
    PopupMenuSHA->setSelectedRowIndex(int(chosenChecksumRow()));
    connect(PopupMenuSHA, &PopupMenu::changed, this, [this] { chooseChecksumRow(PopupMenuSHA->selectedRowIndex()); });
    PopupMenuSHA->installEventFilter(this);

    setTabOrder(FFmpegVersionList, FFmpegInfoScreen);
    setTabOrder(FFmpegInfoScreen, AddButton);
    setTabOrder(AddButton, RemoveButton);
    setTabOrder(RemoveButton, DiagnosticButton);
    setTabOrder(DiagnosticButton, PopupMenuSHA);

    connect(FFmpegVersionList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        FFmpegVersionList_CellClick(FFmpegVersionList->indexOfTopLevelItem(item));
    });
    connect(AddButton, &QPushButton::clicked, this, &WindowFFmpegManager::AddButton_Action);
    connect(RemoveButton, &QPushButton::clicked, this, &WindowFFmpegManager::RemoveButton_Action);
    connect(DiagnosticButton, &QPushButton::clicked, this, &WindowFFmpegManager::DiagnosticButton_Action);
    // Every registration lists its row, shows its check and brings the window up.
    connect(&executableRegistrations(), &ExecutableRegistrations::registered, this,
            &WindowFFmpegManager::showRegistration);
    // The rows tell how far the measurement of their executable has come.
    connect(&measuredTables(), &MeasuredTables::progressed, this, [this] { showMeasuring(); });

    reloadRows();
}

void WindowFFmpegManager::reloadRows()
{
    const QSignalBlocker block(FFmpegVersionList);
    FFmpegVersionList->clear();
    for (const FFmpegExecutableEntry& entry : ffmpegExecutableList()) {
        // A file that is gone stays listed, greyed and marked, until removed.
        auto* item = new QTreeWidgetItem({rowName(FFmpegVersionList->topLevelItemCount()), entry.path});
        if (entry.missing) {
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
            item->setForeground(1, palette().color(QPalette::Disabled, QPalette::Text));
        }
        FFmpegVersionList->addTopLevelItem(item);
    }
    showMeasuring();
    selectRowSilently(selectedExecutableRow());
}

QString WindowFFmpegManager::rowName(qint64 row) const
{
    const auto& list = ffmpegExecutableList();
    if (row < 0 || row >= qint64(list.size()))
        return {};
    const FFmpegExecutableEntry& entry = list[size_t(row)];
    if (entry.missing)
        return entry.name + QStringLiteral(" (missing)");
    const QString measuring = measuredTables().measuringText(entry.path);
    return measuring.isEmpty() ? entry.name : entry.name + QStringLiteral(" (%1)").arg(measuring);
}

void WindowFFmpegManager::showMeasuring()
{
    const auto& list = ffmpegExecutableList();
    int widest = 0;
    for (int row = 0; row < FFmpegVersionList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = FFmpegVersionList->topLevelItem(row);
        item->setText(0, rowName(row));
        // The whole name and path where a column cuts them short, what its
        // measurement is, and what the user is told of the files kept for
        // the executable's stream table.
        QStringList tip;
        if (row < qint64(list.size())) {
            tip << measuredTables().measuringTip(list[size_t(row)].path);
            tip << measuredTables().tableNotices(list[size_t(row)].path);
            tip.removeAll(QString());
        }
        item->setToolTip(0, (QStringList{item->text(0)} + tip).join(QLatin1Char('\n')));
        item->setToolTip(1, (QStringList{item->text(1)} + tip).join(QLatin1Char('\n')));
        if (measuredTables().percentDone(item->text(1)))
            widest = std::max(widest, FFmpegVersionList->fontMetrics().horizontalAdvance(item->text(0)));
    }
    // A measurement's progress is shown whole: the name column widens for
    // it while it lasts (only as its text grows, so that a width the user
    // gave it stays), the paths giving way (cut in their middle), and goes
    // back to its own width after.
    const int room = FFmpegVersionList->viewport()->width() - kPathColumnLeast;
    const int wanted = widest > 0 ? std::min(widest + kCellMargins, room) : 0;
    if (wanted > m_measuringWidth || (wanted == 0 && m_measuringWidth > 0)) {
        m_measuringWidth = wanted;
        FFmpegVersionList->setColumnWidth(0, std::max(kNameColumnWidth, wanted));
    }
}

void WindowFFmpegManager::selectRowSilently(qint64 row)
{
    const QSignalBlocker block(FFmpegVersionList);
    FFmpegVersionList->clearSelection();
    if (row >= 0 && row < FFmpegVersionList->topLevelItemCount()) {
        QTreeWidgetItem* item = FFmpegVersionList->topLevelItem(int(row));
        item->setSelected(true);
        FFmpegVersionList->setCurrentItem(item);
    }
}

void WindowFFmpegManager::setInfo(const QString& text)
{
    FFmpegInfoScreen->setText(text);
    FFmpegInfoScreen->moveCursor(QTextCursor::Start);
    FFmpegInfoScreen->ensureCursorVisible();
}

QString WindowFFmpegManager::selectedAlgorithm() const
{
    return chosenChecksumAlgorithm();
}

void WindowFFmpegManager::loadFFmpegInfo(qint64 row)
{
    const FFmpegRowUse use = chooseFFmpegRow(row);
    if (use.read.isEmpty()) {
        if (use.text)
            setInfo(*use.text);
        return;
    }
    // The window shows its list and buttons at once; the row's text comes
    // when its file has been read, beside the main thread.
    setInfo(QString());
    const QString path = use.read;
    const QString algorithm = selectedAlgorithm();
    const quint64 request = ++m_infoRequest;
    auto* watcher = new QFutureWatcher<FFmpegRowReading>(this);
    connect(watcher, &QFutureWatcher<FFmpegRowReading>::finished, this, [this, watcher, path, algorithm, request] {
        watcher->deleteLater();
        const QString text = takeFFmpegRowInfo(path, algorithm, watcher->result());
        // Only the last row asked for is shown.
        if (request == m_infoRequest)
            setInfo(text);
        emit infoShown();
    });
    watcher->setFuture(QtConcurrent::run([path, algorithm] { return readFFmpegRowInfo(path, algorithm); }));
}

void WindowFFmpegManager::FFmpegVersionList_CellClick(int row)
{
    if (row < 0)
        return;
    if (!executableChangeAllowed())
        return;
    const auto& list = ffmpegExecutableList();
    if (row < qint64(list.size()) && list[size_t(row)].missing) {
        // Selected in the list only, so that it can be removed; the one in
        // use stays.
        selectRowSilently(row);
        setInfo(QStringLiteral("This FFmpeg file was not found:\r\n%1\r\n\r\nRemove it with \"Remove FFmpeg\".")
                    .arg(list[size_t(row)].path));
        return;
    }
    selectExecutableRow(row);
    selectRowSilently(row);
    loadFFmpegInfo(row);
}

void WindowFFmpegManager::showRegistration(const QString& checkText)
{
    reloadRows();
    setInfo(checkText);
    show();
    raise();
}

void WindowFFmpegManager::showForHeaderButton()
{
    reloadRows();
    // Also when a registration has left it open behind another window.
    showInFront(*this);
    loadFFmpegInfo(0);
}

void WindowFFmpegManager::AddButton_Action()
{
    WindowInstallFFmpeg::showModal(this);
    reloadRows();
}

void WindowFFmpegManager::RemoveButton_Action()
{
    if (!executableChangeAllowed())
        return;
    if (ffmpegExecutableList().size() == 1) {
        const int answer = askQuestionBox(this, QStringLiteral("Are you sure you want to delete the last FFmpeg file?"),
                                          QStringLiteral("After doing so, you cannot process files."),
                                          {QStringLiteral("Remove FFmpeg File"), QStringLiteral("Cancel")}, 0, 1);
        if (answer != 0)
            return;
        emptyBatchForExecutableChange();
    }
    const int answer = askQuestionBox(
        this, QStringLiteral("Remove FFmpeg."), QString(),
        {QStringLiteral("Remove from FFmpeg Manager"), QStringLiteral("Cancel"), QStringLiteral("Remove FFmpeg file")},
        0, 1);
    if (answer == 1 || answer < 0)
        return;
    // The row the list shows selected: the one in use, or a missing file's.
    QTreeWidgetItem* current = FFmpegVersionList->currentItem();
    const qint64 row =
        current && current->isSelected() ? FFmpegVersionList->indexOfTopLevelItem(current) : selectedExecutableRow();
    const RemovalResult result = removeFFmpegExecutable(
        row, answer == 2 ? ExecutableRemoval::DeleteFile : ExecutableRemoval::FromManager, selectedAlgorithm());
    if (!result.removed)
        return;
    reloadRows();
    setInfo(result.infoText);
}

void WindowFFmpegManager::DiagnosticButton_Action()
{
    if (FFmpegVersionList->topLevelItemCount() == 0 || m_diagnosisRunning)
        return;
    setInfo(diagnosisWaitText());
    // Without an executable in use there is nothing to test; the wait text
    // says so no more than the missing file case does (that one is looked
    // at by the worker: the file may lie in a folder that does not answer).
    if (!ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    m_diagnosisRunning = true;
    DiagnosticButton->setEnabled(false);
    const QString executable = ffmpegCapabilities().CurrentFFmpegExecutable->path();
    const QString picture = diagnosisTestPicture();
    // The report is handed from the worker to the window under a lock.
    struct Report {
        std::mutex lock;
        std::optional<QString> text;
    };
    auto result = std::make_shared<Report>();
    // The test encodes run one after the other on a thread of their own, so
    // that the windows stay responsive; only the report comes back.
    QThread* worker = QThread::create([executable, picture, result] {
        if (!QFileInfo::exists(executable))
            return;
        std::optional<QString> text = runFFmpegDiagnosis(executable, picture);
        const std::lock_guard<std::mutex> guard(result->lock);
        result->text = std::move(text);
    });
    connect(worker, &QThread::finished, this, [this, worker, result] {
        worker->deleteLater();
        m_diagnosisRunning = false;
        DiagnosticButton->setEnabled(true);
        std::optional<QString> text;
        {
            const std::lock_guard<std::mutex> guard(result->lock);
            text = result->text;
        }
        if (text)
            setInfo(*text);
        emit diagnosisFinished();
    });
    worker->start();
}

void WindowFFmpegManager::PopupMenuSHA_MouseDown()
{
    clearExecutableInfoCache();
}

bool WindowFFmpegManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PopupMenuSHA && event->type() == QEvent::MouseButtonPress)
        PopupMenuSHA_MouseDown();
    return QWidget::eventFilter(watched, event);
}

void WindowFFmpegManager::closeEvent(QCloseEvent* event)
{
    if (QCoreApplication::closingDown()) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}

void WindowFFmpegManager::resizeEvent(QResizeEvent* event)
{
    // The controls keep their distances to the edges they are anchored to
    // (the design size is 944 by 710).
    const int w = width();
    const int h = height();
    FFmpegVersionList->setGeometry(0, 36, 385, h - 78);
    FFmpegInfoScreen->setGeometry(386, 0, w - 386, h - 42);
    AddButton->move(9, h - 34);
    RemoveButton->move(131, h - 34);
    DiagnosticButton->move(282, h - 34);
    ChecksumCheckLabel->move(w - 389, h - 32);
    PopupMenuSHA->move(w - 171, h - 34);
    QWidget::resizeEvent(event);
}

void WindowFFmpegManager::showEvent(QShowEvent* event)
{
    applySecondaryWindowBackground(this);
    QWidget::showEvent(event);
}

} // namespace kestrova
