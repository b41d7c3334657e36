/*
 * Lays out the trimming window and its slider, and splits a duration text into the slider's
 * numbers while resetting the selected item's trimming start.
 */
#include "tools/ui/window_trimming.h"

#include "batch/module_state.h"
#include "controls/time_selector.h"

namespace kestrova {

TimeSlide::TimeSlide(QWidget* parent) : QWidget(parent)
{
    TextFieldStartTime = new TimeSelector(this);
    TextFieldStartTime->setObjectName(QStringLiteral("TextFieldStartTime"));
    TextFieldStartTime->setGeometry(0, 50, 160, 26);
    TextFieldStopTime = new TimeSelector(this);
    TextFieldStopTime->setObjectName(QStringLiteral("TextFieldStopTime"));
    TextFieldStopTime->setGeometry(200, 50, 160, 26);
}

void TimeSlide::Initialise(const QString& duration)
{
    // Cut at fixed positions: "01:02:03.450" gives 1, 2, 3 and 450; a part that is missing or not
    // a number gives 0.
    Hours = duration.mid(0, 2).toLongLong();
    Minutes = duration.mid(3, 2).toLongLong();
    Seconds = duration.mid(6, 2).toLongLong();
    Fraction = duration.mid(9, 3).toLongLong();
    if (BatchItems.isValidIndex(SelectedBatchIndex))
        BatchItems.at(SelectedBatchIndex)->EncodeTrimmingStart = QStringLiteral("00:00:00");
    update();
}

WindowTrimming::WindowTrimming() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowTrimming"));
    setWindowTitle(QStringLiteral("Video Trimming"));
    resize(810, 590);
    TimeSlide1 = new TimeSlide(this);
    TimeSlide1->setGeometry(20, 400, 770, 80);
    // Looks the window up at each call instead of capturing this, so it reads the current maxFPS,
    // or 0 without a window.
    TimeSelector::setMaxFramesSource([] {
        const WindowTrimming* window = existing();
        return window ? window->maxFPS : Integer(0);
    });
}

} // namespace kestrova
