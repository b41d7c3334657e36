#include "ui/filters/window_audio_filters.h"

#include "ui/main/page_panel.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowAudioFilters* g_window = nullptr;
}

WindowAudioFilters& WindowAudioFilters::instance()
{
    if (!g_window)
        g_window = new WindowAudioFilters;
    return *g_window;
}

WindowAudioFilters* WindowAudioFilters::existing()
{
    return g_window;
}

WindowAudioFilters::WindowAudioFilters() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("WindowAudioFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 200);
    PagePanel1 = new PagePanel(16, this);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    PagePanel1->setGeometry(0, 0, 480, 400);
}

WindowAudioFilters::~WindowAudioFilters()
{
    if (g_window == this)
        g_window = nullptr;
}

void WindowAudioFilters::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

} // namespace kestrova
