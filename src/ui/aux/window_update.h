#pragma once

// The "Software Update" window and the reports of the program's update
// check. The window is made, shown, the first time an answer reaches it; a
// later answer refills the open window in place (it is neither moved nor
// raised). "Go to Download Site" (or Escape while it shows) opens the
// maker's download page and closes the window.

#include "ui/aux/aux_window.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrova {

class HttpSocket;
struct UpdateAnswer;

class WindowUpdate : public QWidget, public aux::OneOpenWindow<WindowUpdate> {
    Q_OBJECT
public:
    // The open window; a new one, shown over the main window, when there is
    // none.
    static WindowUpdate& instance();

    static constexpr int DesignWidth = 584;
    static constexpr int DesignHeight = 114;

    QPushButton* DownloadSiteButton = nullptr; // "Go to Download Site"
    QLabel* UpdateHeadlineLabel = nullptr;     // the headline
    QLabel* UpdateVersionLabel = nullptr;      // the versions

    void DownloadSiteButton_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit WindowUpdate(QWidget* owner);
};

// Sends the update check's request for the version file on `socket`. An
// address that is not https is not requested; the check then fails (told
// only when the user asked for it). Without an address (a build made
// without one) nothing is requested: the check the user asked for says so
// in the window (showNoUpdateCheck), the silent one shows nothing.
// `silent`: the check at start-up.
bool requestVersionFile(HttpSocket& socket, bool silent);
// The window's word that this build checks for no updates and asks nothing
// of the network.
void showNoUpdateCheck();

// The answer of a check: a newer version is announced in both modes; else
// the check the user asked for says the program is up to date, the silent
// one shows nothing. An answer that is no version file is a failed check.
void reportUpdateAnswer(const UpdateAnswer& answer, bool silent);

// A failed check: "The update check failed.", an empty line and the
// reason, only when the user asked for the check.
void reportUpdateFailure(const QString& reason, bool silent);

} // namespace kestrova
