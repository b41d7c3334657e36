#include "ui/filters/window_filters.h"

#include "batch/module_state.h"
#include "ui/main/page_panel.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowFilters* g_window = nullptr;
}

WindowFilters& WindowFilters::instance()
{
    if (!g_window)
        g_window = new WindowFilters;
    return *g_window;
}

WindowFilters* WindowFilters::existing()
{
    return g_window;
}

WindowFilters::WindowFilters() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("WindowFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 400);
    PagePanelFilters = new PagePanel(88, this);
    PagePanelFilters->setObjectName(QStringLiteral("PagePanelFilters"));
    PagePanelFilters->setGeometry(0, 0, 480, 660);
}

WindowFilters::~WindowFilters()
{
    if (g_window == this)
        g_window = nullptr;
}

void WindowFilters::closeEvent(QCloseEvent* event)
{
    FiltersWindowLeft = x();
    FiltersWindowTop = y();
    hide();
    event->ignore();
}

} // namespace kestrova
