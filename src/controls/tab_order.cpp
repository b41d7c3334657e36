/*
 * Chains the focusable controls of each parent in table order; tabs must hold at least one entry
 * per control.
 */
#include "controls/tab_order.h"

#include <algorithm>
#include <vector>

namespace kestrova {

void applyTabOrder(std::span<QWidget* const> controls, std::span<const int> tabs)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < controls.size(); ++i)
        if (tabs[i] >= 0 && controls[i]->focusPolicy() != Qt::NoFocus)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Comparing parent addresses only brings siblings together; which parent comes first does
        // not matter, since no link is made across parents.
        if (controls[a]->parentWidget() != controls[b]->parentWidget())
            return controls[a]->parentWidget() < controls[b]->parentWidget();
        return tabs[a] < tabs[b];
    });
    QWidget* previous = nullptr;
    for (size_t i : order) {
        if (previous && previous->parentWidget() == controls[i]->parentWidget())
            QWidget::setTabOrder(previous, controls[i]);
        previous = controls[i];
    }
}

} // namespace kestrova
