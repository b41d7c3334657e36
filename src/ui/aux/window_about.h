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

    QLabel* Label1 = nullptr; // "Kestrova"
    QLabel* Label2 = nullptr; // holds Label6
    QLabel* Label6 = nullptr; // "Written by Quillmar"
    QLabel* Label3 = nullptr; // the version line
    QLabel* Label4 = nullptr; // the trademark notice
    QLabel* Label7 = nullptr; // the "Disclaimer" link

    void Label3_Open();
    void Label7_MouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowAbout();
    bool m_placed = false;
};

} // namespace kestrova
