#pragma once

// The movie-to-images window (WindowMTI, on the selected item) and the
// images-to-movie window (WindowITM, on the first two batch items as the
// first and last picture of a numbered sequence). One instance each,
// created hidden on first use, shown without waiting for them.

#include "controls/control_layer.h"
#include "records/records.h"

#include <QWidget>

namespace kestrova {

class WindowMTI : public QWidget {
    Q_OBJECT
public:
    static WindowMTI& instance();
    static WindowMTI* existing();
    void showWithin(QWidget* parent);

private:
    WindowMTI();
};

class WindowITM : public QWidget {
    Q_OBJECT
public:
    static WindowITM& instance();
    static WindowITM* existing();

    // Takes batch items 0 and 1 as the first and last picture: the counter
    // width and start number from the trailing digits of the first one's
    // name, the end number from the second one's, the default frame rate;
    // then batch row 0 becomes the selected and clicked row.
    void initialise();
    void showWithin(QWidget* parent);

    Integer CounterWidth = 0;
    Integer StartNumber = 0;
    Integer EndNumber = 0;
    TextField* FrameRate = nullptr;

private:
    WindowITM();
};

} // namespace kestrova
