#pragma once

// "FFmpeg Manager": the registered ffmpeg executables, the information of
// the chosen one (checksum and codec list), removal and the set-up
// diagnosis. One instance, created hidden on first use, hidden when closed.

#include "controls/control_layer.h"

#include <QWidget>

class QTreeWidget;

namespace kestrova {

class WindowFFmpegManager : public QWidget {
    Q_OBJECT
public:
    static WindowFFmpegManager& instance();
    static WindowFFmpegManager* existing();

    QTreeWidget* FFmpegVersionList = nullptr;
    TextArea* FFmpegInfoScreen = nullptr;
    PushButton* AddButton = nullptr;        // "Add FFmpeg"
    PushButton* RemoveButton = nullptr;     // "Remove FFmpeg"
    PushButton* DiagnosticButton = nullptr; // "Diagnostic"
    Label* ChecksumCheckLabel = nullptr;
    Label* InstalledFilesLabel = nullptr;
    PopupMenu* PopupMenuSHA = nullptr;

    // Makes row `row`'s executable the one in use and shows its information:
    // at once when it is known, else when its file has been read beside the
    // main thread (infoShown).
    void loadFFmpegInfo(qint64 row);
    // Rebuilds the rows from the list of registered executables (the
    // selected row is the one marked default).
    void reloadRows();
    // After a registration: the new row selected, the check's text in the
    // information pane, the window shown.
    void showRegistration(const QString& checkText);
    // The main window's FFmpeg button: shows the window and row 0's information.
    void showForHeaderButton();
    // The checksum algorithm of the popup's row.
    QString selectedAlgorithm() const;

    void FFmpegVersionList_CellClick(int row);
    void AddButton_Action();
    void RemoveButton_Action();
    void DiagnosticButton_Action();
    void PopupMenuSHA_MouseDown();

signals:
    void diagnosisFinished();
    // The text of a row read beside the main thread is in (loadFFmpegInfo).
    void infoShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFFmpegManager();
    void setInfo(const QString& text);
    void selectRowSilently(qint64 row);
    // The name column of row `row`: the executable's name, and how far its
    // measurement has come while it is measured.
    QString rowName(qint64 row) const;
    // The rows' names and tips as their measurements stand, the name column
    // wide enough for them.
    void showMeasuring();

    bool m_diagnosisRunning = false;
    int m_measuringWidth = 0;  // the name column's width for a measurement's progress, 0 for none
    quint64 m_infoRequest = 0; // the last row whose text was asked for
};

} // namespace kestrova
