#pragma once

// The "Disclaimer" window: Kestrova's end-user licence agreement, whose
// first section is the disclaimer about ffmpeg, read-only in one text
// area. The About window's link opens it; a second click brings the open
// window to the front. It is an ordinary window of its own (closing the
// About window leaves it open); closing it ends it.

#include "ui/aux/aux_window.h"

#include <QWidget>

class QPlainTextEdit;

namespace kestrova {

class WindowDiscl : public QWidget, public aux::OneOpenWindow<WindowDiscl> {
    Q_OBJECT
public:
    // The open window; a new one, shown, when there is none.
    static WindowDiscl& instance();

    // The agreement, one paragraph per line, every line ended by CR LF.
    static QString agreementText();

    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 400;

    QPlainTextEdit* DisclaimerText = nullptr;

private:
    WindowDiscl();
};

} // namespace kestrova
