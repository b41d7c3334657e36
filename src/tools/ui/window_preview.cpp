#include "tools/ui/window_preview.h"

#include "batch/time_helpers.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowPreview* g_window = nullptr;
}

TimeSlidePreview::TimeSlidePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimeSlidePreview1"));
}

void TimeSlidePreview::Initialise(const QString& length)
{
    totalPlayTimeSeconds = double(TimecodeToSeconds(length));
    update();
}

WindowPreview& WindowPreview::instance()
{
    if (!g_window)
        g_window = new WindowPreview;
    return *g_window;
}

WindowPreview* WindowPreview::existing()
{
    return g_window;
}

WindowPreview::WindowPreview() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("WindowPreview"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Preview"));
    resize(600, 200);
    TimeSlidePreview1 = new TimeSlidePreview(this);
    TimeSlidePreview1->setGeometry(10, 40, 580, 120);
}

WindowPreview::~WindowPreview()
{
    if (g_window == this)
        g_window = nullptr;
}

void WindowPreview::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

} // namespace kestrova
