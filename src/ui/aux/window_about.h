#pragma once

// The "About" window: the product name, the version, the maker and the
// FFmpeg trademark notice, with a "Disclaimer" link that opens the
// disclaimer window (on the release of a press on it). One window at a
// time: a second request brings the open one to the front. It is an
// ordinary window, not modal; closing it ends it.

#include "ui/aux/aux_window.h"

#include <QWidget>

class QLabel;

namespace kestrova {

class WindowAbout : public QWidget, public aux::OneOpenWindow<WindowAbout> {
    Q_OBJECT
public:
    // The open window; a new one, hidden, when there is none.
    static WindowAbout& instance();
    // Shows it over the main window (where it opens) and brings it to the front.
    void showOverOwner();

    static constexpr int DesignWidth = 438;
    static constexpr int DesignHeight = 221;

    QLabel* TitleLabel = nullptr;      // "Kestrova"
    QLabel* CreditsLabel = nullptr;    // holds AuthorLabel
    QLabel* AuthorLabel = nullptr;     // "Written by Quillmar"
    QLabel* VersionLabel = nullptr;    // the version line
    QLabel* TrademarkLabel = nullptr;  // the trademark notice
    QLabel* DisclaimerLabel = nullptr; // the "Disclaimer" link

    void VersionLabel_Open();
    void DisclaimerLabel_MouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowAbout();
    bool m_placed = false;
};

} // namespace kestrova
