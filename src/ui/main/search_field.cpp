/*
 * Turns on the line edit's clear button at its first showing, keeps the recent list short with the
 * newest text first, and reports key releases through keyUp.
 */
#include "ui/main/search_field.h"

#include <QKeyEvent>

namespace kestrova {

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {}

void SearchField::showEvent(QShowEvent* event)
{
    if (!isClearButtonEnabled())
        setClearButtonEnabled(true);
    QLineEdit::showEvent(event);
}

void SearchField::addRecentItem(const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing first moves a repeated text to the head.
    m_recent.removeAll(text);
    m_recent.prepend(text);
    while (m_recent.size() > m_maxRecent)
        m_recent.removeLast();
}

void SearchField::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit keyUp(event->text());
}

} // namespace kestrova
