#pragma once

// The option search's results: a pop-up list under the search field, one
// row per option. It is never taller than the room between the field and
// the foot of the screen (a longer list scrolls) and never wider than the
// screen. Up and Down move through the rows, Return or a click chooses
// one; Escape, or a click outside, closes it without a choice. A key that
// types closes it and goes on to the field, so that typing goes on there.

#include <QListWidget>
#include <QPointer>

namespace kestrova {

class SearchResults : public QListWidget {
    Q_OBJECT
public:
    // `field`: where typed keys go on to.
    explicit SearchResults(QWidget* field);

    void setRows(const QStringList& rows);
    QStringList rows() const;

    // Shows the list with its top left corner at `at` (screen), within
    // `area` (the available area of the screen): as high as its rows, at
    // most down to the area's foot.
    void popUp(const QPoint& at, const QRect& area);

    // Chooses a row as a click on it does.
    void choose(int row);

signals:
    void chosen(const QString& row);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_field;
};

} // namespace kestrova
