#pragma once

// A search entry: a text field with a hint, a clear button and a short
// list of recent searches. Its events are TextChanged (every change of the
// text) and KeyUp (a key released in the field).
//
// The clear button comes with the field's first showing: its picture is
// looked up in the desktop's icon theme, which costs the program's start
// several milliseconds while the field waits on a hidden page.

#include <QLineEdit>
#include <QStringList>

namespace kestrova {

class SearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);

    QStringList recentItems() const { return m_recent; }
    int maximumRecentItems() const { return m_maxRecent; }
    void setMaximumRecentItems(int count) { m_maxRecent = count; }
    // Puts a search at the head of the recent list (one entry per text).
    void addRecentItem(const QString& text);

signals:
    void keyUp(const QString& key);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_recent;
    int m_maxRecent = 5;
};

} // namespace kestrova
