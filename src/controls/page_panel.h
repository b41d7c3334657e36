#pragma once

// A panel of numbered pages (from 0), one of them shown. Controls are put on
// a page as children of page(i).

#include <QStackedWidget>

namespace kestrova {

class PagePanel : public QStackedWidget {
    Q_OBJECT
public:
    PagePanel(int pages, QWidget* parent = nullptr);

    int pageCount() const { return count(); }
    QWidget* page(int index) const { return widget(index); }
    int selectedPanelIndex() const { return currentIndex(); }
    // An index outside the pages changes nothing.
    void setSelectedPanelIndex(int index);
};

} // namespace kestrova
