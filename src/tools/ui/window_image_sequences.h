#pragma once

// The movie-to-images window (WindowMTI, on the selected item) and the
// images-to-movie window (WindowITM, on the first two batch items as the
// first and last picture of a numbered sequence). One instance each,
// created hidden on first use, shown without waiting for them.

#include "controls/control_layer.h"
#include "controls/single_window.h"
#include "records/records.h"

namespace kestrova {

class WindowMTI : public SingleWindow<WindowMTI> {
    Q_OBJECT
    friend class SingleWindow<WindowMTI>;

protected:
    // Closing this window closes it (the tool windows' close only hides).
    void closeEvent(QCloseEvent* event) override { QWidget::closeEvent(event); }

private:
    WindowMTI();
};

class WindowITM : public SingleWindow<WindowITM> {
    Q_OBJECT
    friend class SingleWindow<WindowITM>;

public:
    // Takes batch items 0 and 1 as the first and last picture: the counter
    // width and start number from the trailing digits of the first one's
    // name, the end number from the second one's, the default frame rate;
    // then batch row 0 becomes the selected and clicked row.
    void initialise();

    Integer CounterWidth = 0;
    Integer StartNumber = 0;
    Integer EndNumber = 0;
    TextField* FrameRate = nullptr;

protected:
    // Closing this window closes it (the tool windows' close only hides).
    void closeEvent(QCloseEvent* event) override { QWidget::closeEvent(event); }

private:
    WindowITM();
};

} // namespace kestrova
