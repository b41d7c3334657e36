/*
 * Builds the preview window around its range slider, which takes its total length from a play time
 * text.
 */
#include "tools/ui/window_preview.h"

#include "batch/time_helpers.h"

namespace kestrova {

TimeSlidePreview::TimeSlidePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimeSlidePreview1"));
}

void TimeSlidePreview::Initialise(const QString& length)
{
    // Kept as a double though the value is whole seconds; update() only schedules the repaint.
    totalPlayTimeSeconds = double(timeTextWholeSeconds(length));
    update();
}

WindowPreview::WindowPreview()
{
    setObjectName(QStringLiteral("WindowPreview"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Preview"));
    resize(600, 200);
    TimeSlidePreview1 = new TimeSlidePreview(this);
    TimeSlidePreview1->setGeometry(10, 40, 580, 120);
}

} // namespace kestrova
