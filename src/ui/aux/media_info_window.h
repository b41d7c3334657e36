#pragma once

// The media information window: the MediaInfo tool's report on one file,
// one report line per row of a two-column list (name, value), titled with
// the file's path. Every report opens a new window, offset from the one
// opened before it; the close box only hides it. It floats over the main
// window and carries the shared Edit menu bar.

#include "ui/aux/media_info_report.h"

#include <QList>
#include <QWidget>

class QTableWidget;

namespace kestrova {

class Anchors;

class WindowMediaInfo : public QWidget {
    Q_OBJECT
public:
    // A new window, shown, titled "Info", with an empty list.
    static WindowMediaInfo* create();

    static constexpr int DesignWidth = 794;
    static constexpr int DesignHeight = 458;

    QTableWidget* MediaInfoTable = nullptr;
    QWidget* content() const { return m_content; }

    // Adds a row at the end of the list.
    void addRow(const QString& name, const QString& value);
    // True once the report of ShowMediaInfo is listed (or what stands in
    // its place: the file gone).
    bool reportShown() const { return m_reportShown; }
    // The report listed: its rows, or one line across the window in their
    // place.
    void showReport(const QList<MediaInfoRow>& rows);
    void showReportLine(const QString& line);
    // A line across the window until the report comes.
    void showNotice(const QString& line);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowMediaInfo(QWidget* owner);
    void showLine(const QString& line);

    bool m_reportShown = false;

    Anchors* m_anchors = nullptr;
    QWidget* m_content = nullptr;
};

// Opens a new window titled with the absolute path of the file at `path`
// and lists the MediaInfo tool's report on it (its full report when
// `full`); a tool that gives nothing leaves the window empty. When the tool
// is not installed the window says so, how to get it, and lists ffmpeg's
// own report of the file. A file that is not there runs nothing: the window
// says so, with `whyGone` where the caller knows where it went. The window
// opens at once and never waits: the look at the file, the tool's lookup
// and the runs (each bounded) are made beside it, and the report is listed
// on a later turn (reportShown()); a folder that does not answer within
// the look's bound is said in the window until it does.
void ShowMediaInfo(const QString& path, bool full, const QString& whyGone = {});

// The window's row for a file that is not there: "<path> is not there: it
// was moved, renamed or deleted." unless `whyGone` says more.
QString mediaInfoFileGoneText(const QString& path, const QString& whyGone);

} // namespace kestrova
