#pragma once

// The preview window: plays a short encoded part of a batch item in an
// outside player. One instance, created hidden on first use.
//
// Not built yet: the preview job; the window has the item it previews and
// the length of its time slider.

#include "controls/single_window.h"
#include "records/records.h"

namespace kestrova {

// The time slider of the preview window.
class TimeSlidePreview : public QWidget {
    Q_OBJECT
public:
    explicit TimeSlidePreview(QWidget* parent = nullptr);

    double totalPlayTimeSeconds = 0;
    // Sets the slider's range from a duration text (hours, minutes, seconds
    // and fraction).
    void Initialise(const QString& length);
};

class WindowPreview : public SingleWindow<WindowPreview> {
    Q_OBJECT
    friend class SingleWindow<WindowPreview>;

public:
    Integer previewBatchnumber = -1; // the batch row to preview
    TimeSlidePreview* TimeSlidePreview1 = nullptr;

private:
    WindowPreview();
};

} // namespace kestrova
