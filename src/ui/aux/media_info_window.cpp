#include "ui/aux/media_info_window.h"

#include "app/shown_title.h"
#include "app/ui_services.h"
#include "controls/anchors.h"
#include "media/mediainfo.h"
#include "media/probe_run.h"
#include "platform/native_names.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/aux/aux_window.h"
#include "ui/aux/media_info_report.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>

namespace kestrova {

namespace {

// The window opened last: the next one opens offset from it.
QPointer<WindowMediaInfo> g_last;
constexpr int StaggerStep = 22;

void placeStaggered(WindowMediaInfo* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!g_last || !screen) {
        aux::centreOnScreen(window);
        return;
    }
    QPoint at = g_last->pos() + QPoint(StaggerStep, StaggerStep);
    const QRect area = screen->availableGeometry();
    // Running off the screen's lower right: start again near its top left.
    constexpr int KeptInView = 120;
    if (at.x() > area.right() - KeptInView || at.y() > area.bottom() - KeptInView)
        at = area.topLeft() + QPoint(StaggerStep, StaggerStep);
    window->move(at);
}

// ffmpeg's report of the file (what the import reads), one line a row: the
// text before its first ": " and the rest, under a heading row. `ffmpeg` and
// `arguments` are taken on the main thread; the run may be on any.
QList<MediaInfoRow> ffmpegReportRows(const QString& ffmpeg, const QStringList& arguments, const QString& absolute)
{
    QList<MediaInfoRow> rows;
    if (ffmpeg.isEmpty() || absolute.isEmpty())
        return rows;
    const ProbeOutcome probe = runProbe(ffmpeg, arguments, absolute);
    rows << MediaInfoRow{QStringLiteral("FFmpeg report"), QString()};
    for (const QString& line : probe.text.split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        const qsizetype colon = text.indexOf(QLatin1String(": "));
        rows << (colon <= 0 ? MediaInfoRow{text, QString()}
                            : MediaInfoRow{text.left(colon).trimmed(), text.mid(colon + 2).trimmed()});
    }
    return rows;
}

// What the window lists of a file, made beside the window: every call in
// it may wait on the file's folder (the look at the file, the tool found on
// the PATH, the tool's and ffmpeg's runs on it).
struct MediaInfoReport {
    bool gone = false;
    QList<MediaInfoRow> rows;
};

MediaInfoReport readMediaInfoReport(const QString& path, const QString& absolute, bool full, const QString& ffmpeg,
                                    const QStringList& probeArguments)
{
    MediaInfoReport report;
    const QFileInfo file(path);
    report.gone = !path.isEmpty() && !file.exists() && !file.isSymLink();
    if (report.gone)
        return report;
    // The report comes from the tool's own output: no log file is left
    // anywhere, and none from an earlier run can stand in for this one.
    const QString tool = mediaInfoToolPath();
    if (tool.isEmpty()) {
        // Without the tool the window says so and shows ffmpeg's own report.
        report.rows << MediaInfoRow{QStringLiteral("MediaInfo is not installed"),
                                    QStringLiteral("Install the \"mediainfo\" package (for example: sudo apt install "
                                                   "mediainfo) for its full report.")};
        report.rows << ffmpegReportRows(ffmpeg, probeArguments, absolute);
        return report;
    }
    if (const std::optional<QStringList> lines = runMediaInfo(tool, path, full)) {
        for (const QString& line : *lines)
            report.rows << splitMediaInfoLine(line);
    }
    return report;
}

} // namespace

WindowMediaInfo::WindowMediaInfo(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMinMaxButtonsHint)
{
    aux::setUpWindow(this, QStringLiteral("WindowMediaInfo"), QStringLiteral("Info"), false);
    m_content = aux::contentBelowMenuBar(this, QSize(DesignWidth, DesignHeight), QSize(400, 200));

    m_anchors = new Anchors(this);
    using E = Anchors::Edge;
    MediaInfoTable = new QTableWidget(0, 2, m_content);
    MediaInfoTable->setObjectName(QStringLiteral("MediaInfoTable"));
    MediaInfoTable->setFont(aux::systemFont(14));
    MediaInfoTable->horizontalHeader()->hide();
    MediaInfoTable->verticalHeader()->hide();
    // The two columns share the width equally and cannot be resized.
    MediaInfoTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    MediaInfoTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    MediaInfoTable->setSortingEnabled(false);
    MediaInfoTable->setShowGrid(true);
    MediaInfoTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MediaInfoTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MediaInfoTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MediaInfoTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    MediaInfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MediaInfoTable->setDragDropMode(QAbstractItemView::NoDragDrop);
    MediaInfoTable->setWordWrap(false);
    aux::place(*m_anchors, MediaInfoTable, 0, 0, 794, 458, E::Left | E::Top | E::Right | E::Bottom);

    applySecondaryWindowBackground(this);
}

WindowMediaInfo* WindowMediaInfo::create()
{
    auto* window = new WindowMediaInfo(aux::ownerWindow());
    placeStaggered(window);
    g_last = window;
    window->show();
    window->raise();
    return window;
}

void WindowMediaInfo::addRow(const QString& name, const QString& value)
{
    const int row = MediaInfoTable->rowCount();
    MediaInfoTable->insertRow(row);
    MediaInfoTable->setItem(row, 0, new QTableWidgetItem(name));
    MediaInfoTable->setItem(row, 1, new QTableWidgetItem(value));
}

void WindowMediaInfo::closeEvent(QCloseEvent* event)
{
    aux::hideUnlessQuitting(this, event);
}

QString mediaInfoFileGoneText(const QString& path, const QString& whyGone)
{
    if (!whyGone.isEmpty())
        return whyGone;
    return QStringLiteral("%1 is not there: it was moved, renamed or deleted.").arg(QDir::toNativeSeparators(path));
}

void WindowMediaInfo::showReport(const QList<MediaInfoRow>& rows)
{
    m_reportShown = true;
    MediaInfoTable->setRowCount(0);
    MediaInfoTable->clearSpans();
    MediaInfoTable->setWordWrap(false);
    for (const MediaInfoRow& row : rows)
        addRow(row.name, row.value);
}

void WindowMediaInfo::showReportLine(const QString& line)
{
    m_reportShown = true;
    showLine(line);
}

void WindowMediaInfo::showNotice(const QString& line)
{
    if (!m_reportShown)
        showLine(line);
}

void WindowMediaInfo::showLine(const QString& line)
{
    // One line across the window, wrapped where the path is long.
    MediaInfoTable->setRowCount(0);
    addRow(line, QString());
    MediaInfoTable->setSpan(0, 0, 1, 2);
    MediaInfoTable->setWordWrap(true);
}

void ShowMediaInfo(const QString& path, bool full, const QString& whyGone)
{
    // The window opens at once, titled and empty; the file is looked at and
    // reported on beside it, so that a folder that does not answer holds
    // neither the window nor the program: the window says so once the look
    // has waited past its bound, and lists the report when it comes.
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    WindowMediaInfo* window = WindowMediaInfo::create();
    setShownTitle(*window, path.isEmpty() ? QString() : platform::shownName(QDir::toNativeSeparators(absolute)));
    window->MediaInfoTable->setRowCount(0);
    const QString ffmpeg =
        ffmpegCapabilities().CurrentFFmpegExecutable ? ffmpegCapabilities().CurrentFFmpegExecutable->path() : QString();
    const QStringList probeArguments = absolute.isEmpty() ? QStringList() : argumentsToProbe(absolute);
    const QPointer<WindowMediaInfo> shown(window);
    platform::valueBeside<MediaInfoReport>(
        window, absolute.isEmpty() ? QStringList() : QStringList{absolute},
        [path, absolute, full, ffmpeg, probeArguments] {
            return readMediaInfoReport(path, absolute, full, ffmpeg, probeArguments);
        },
        [shown, absolute, whyGone](const MediaInfoReport& report) {
            if (!shown)
                return;
            // A file that is gone has no report: the window says why
            // instead of staying empty.
            if (report.gone)
                shown->showReportLine(mediaInfoFileGoneText(absolute, whyGone));
            else
                shown->showReport(report.rows);
        },
        [shown](const QString& heldOn) {
            if (shown)
                shown->showNotice(platform::notAnsweringText(heldOn));
        });
}

} // namespace kestrova
