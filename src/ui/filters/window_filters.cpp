#include "ui/filters/window_filters.h"

#include "batch/module_state.h"
#include "controls/page_panel.h"

namespace kestrova {

WindowFilters::WindowFilters()
{
    setObjectName(QStringLiteral("WindowFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 400);
    PagePanelFilters = new PagePanel(88, this);
    PagePanelFilters->setObjectName(QStringLiteral("PagePanelFilters"));
    PagePanelFilters->setGeometry(0, 0, 480, 660);
}

void WindowFilters::closeEvent(QCloseEvent* event)
{
    FiltersWindowLeft = x();
    FiltersWindowTop = y();
    SingleWindow::closeEvent(event);
}

} // namespace kestrova
