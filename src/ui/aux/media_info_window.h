#pragma once

// The media information window: the MediaInfo tool's report on one file,
// one report line per row of a two-column list (name, value), titled with
// the file's path. Every report opens a new window, offset from the one
// opened before it; the close box only hides it. It floats over the main
// window and carries the shared Edit menu bar.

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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowMediaInfo(QWidget* owner);

    Anchors* m_anchors = nullptr;
    QWidget* m_content = nullptr;
};

// Runs the MediaInfo tool on the file at `path` (its full report when
// `full`) and opens a new window titled with the file's absolute path that
// lists the report; a tool that gives nothing leaves the window empty. When
// the tool is not installed the window says so, how to get it, and lists
// ffmpeg's own report of the file. The runs' waits are bounded. A file that
// is not there runs nothing: the window says so, with `whyGone` where the
// caller knows where it went.
void ShowMediaInfo(const QString& path, bool full, const QString& whyGone = {});

// The window's row for a file that is not there: "<path> is not there: it
// was moved, renamed or deleted." unless `whyGone` says more.
QString mediaInfoFileGoneText(const QString& path, const QString& whyGone);

} // namespace kestrova
