#pragma once

// The trimming window of the selected item (title "Video Trimming",
// 810 x 590), with its range slider TimeSlide1. One instance, created hidden
// on first use; closing it hides it.

#include "controls/single_window.h"
#include "records/records.h"

namespace kestrova {

class TimeSelector;

// The range slider of the trimming window with its time fields.
class TimeSlide : public QWidget {
    Q_OBJECT
public:
    explicit TimeSlide(QWidget* parent = nullptr);

    // Sets the slider up for the selected item with a duration text
    // ("hh:mm:ss.fff"): the item's trimming start becomes "00:00:00".
    void Initialise(const QString& duration);

    Integer Hours = 0;
    Integer Minutes = 0;
    Integer Seconds = 0;
    Integer Fraction = 0;

    // The range: its span, the end edited last (0 start, 1 stop) and the
    // start and stop fields.
    double totalPlayTimeSeconds = 0;
    Integer LeftOrRight = 0;
    TimeSelector* TextFieldStartTime = nullptr;
    TimeSelector* TextFieldStopTime = nullptr;
    // Brings the handles, the range length and the fields in line with the
    // selected item's start and stop.
    bool setTimers();
};

class WindowTrimming : public SingleWindow<WindowTrimming> {
    Q_OBJECT
    friend class SingleWindow<WindowTrimming>;

public:
    TimeSlide* TimeSlide1 = nullptr;
    // The highest frame number the frame fields of the time fields accept.
    Integer maxFPS = 0;
    // Renders the frames at the start and the stop of the range.
    void previewTrim();
    // Makes the selected item's film strip and keeps it in its sliderImages.
    void buildSliderImages();

private:
    WindowTrimming();
};

} // namespace kestrova
