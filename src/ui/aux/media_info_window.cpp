#include "ui/aux/media_info_window.h"

#include "app/shown_title.h"
#include "app/ui_services.h"
#include "controls/anchors.h"
#include "media/mediainfo.h"
#include "media/probe_run.h"
#include "platform/native_names.h"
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
// text before its first ": " and the rest, under a heading row.
QList<MediaInfoRow> ffmpegReportRows(const QString& path)
{
    QList<MediaInfoRow> rows;
    if (!ffmpegCapabilities().CurrentFFmpegExecutable || path.isEmpty())
        return rows;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const ProbeOutcome probe =
        runProbe(ffmpegCapabilities().CurrentFFmpegExecutable->path(), argumentsToProbe(absolute), absolute);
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

void ShowMediaInfo(const QString& path, bool full, const QString& whyGone)
{
    // A file that is gone has no report: the window says why instead of
    // staying empty.
    const QFileInfo file(path);
    const bool gone = !path.isEmpty() && !file.exists() && !file.isSymLink();
    // The report comes from the tool's own output: no log file is left
    // anywhere, and none from an earlier run can stand in for this one.
    const QString tool = mediaInfoToolPath();
    const std::optional<QStringList> lines = tool.isEmpty() || gone ? std::nullopt : runMediaInfo(tool, path, full);

    WindowMediaInfo* window = WindowMediaInfo::create();
    setShownTitle(*window,
                  path.isEmpty() ? QString() : platform::shownName(QDir::toNativeSeparators(file.absoluteFilePath())));
    window->MediaInfoTable->setRowCount(0);
    if (gone) {
        // One line across the window, wrapped where the path is long.
        window->addRow(mediaInfoFileGoneText(file.absoluteFilePath(), whyGone), QString());
        window->MediaInfoTable->setSpan(0, 0, 1, 2);
        window->MediaInfoTable->setWordWrap(true);
        return;
    }
    if (tool.isEmpty()) {
        // Without the tool the window says so and shows ffmpeg's own report.
        window->addRow(QStringLiteral("MediaInfo is not installed"),
                       QStringLiteral("Install the \"mediainfo\" package (for example: sudo apt install mediainfo) "
                                      "for its full report."));
        for (const MediaInfoRow& row : ffmpegReportRows(path))
            window->addRow(row.name, row.value);
        return;
    }
    if (!lines)
        return;
    for (const QString& line : *lines) {
        const MediaInfoRow row = splitMediaInfoLine(line);
        window->addRow(row.name, row.value);
    }
}

} // namespace kestrova
