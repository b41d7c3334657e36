/*
 * Fills a stack with empty pages named page0, page1 and so on, and switches between them, leaving
 * the current page for an index out of range.
 */
#include "controls/page_panel.h"

namespace kestrova {

PagePanel::PagePanel(int pages, QWidget* parent) : QStackedWidget(parent)
{
    for (int i = 0; i < pages; ++i) {
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        addWidget(page);
    }
    setCurrentIndex(0);
}

void PagePanel::setSelectedPanelIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    setCurrentIndex(index);
}

} // namespace kestrova
