/*
 * Builds one Edit menu and runs its items on whichever text widget target() picks. The first
 * editMenu() call makes the menu, and each bar shows that same one. From then on, a focus change
 * or opening the menu runs updateItems(), which reads the widget's state and switches the items; a
 * triggered item goes through perform(), which picks the widget afresh. Both depend on
 * lastTextWidget, because an open menu may hold the focus itself.
 */
#include "controls/mini_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace kestrova {

namespace {

// Becomes null if the menu is deleted, and editMenu() then builds a new one.
QPointer<QMenu> sharedMenu;
QPointer<QWidget> lastTextWidget; // the text widget that had the focus before a menu opened

// Null gives false, since qobject_cast passes null through; target() relies on this when nothing
// has the focus.
bool isTextWidget(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w);
}

// The text widget the items act on: the focused one, or, while a menu has
// taken the focus, the one that had it before.
QWidget* target()
{
    QWidget* focus = QApplication::focusWidget();
    if (isTextWidget(focus))
        return focus;
    if (!focus || qobject_cast<QMenu*>(focus) || qobject_cast<QMenuBar*>(focus))
        return lastTextWidget.data();
    // Another kind of widget, such as a button, has the focus: the items are disabled instead of
    // acting on the earlier text.
    return nullptr;
}

struct TextState {
    bool readOnly = true;
    bool selection = false;
    bool undo = false;
    bool empty = true;
};

TextState stateOf(QWidget* w)
{
    TextState s;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        // The braces fill TextState by position, so the order here must follow its field order.
        s = {line->isReadOnly(), line->hasSelectedText(), line->isUndoAvailable(), line->text().isEmpty()};
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        s = {plain->isReadOnly(), plain->textCursor().hasSelection(), plain->document()->isUndoAvailable(),
             plain->document()->isEmpty()};
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        s = {rich->isReadOnly(), rich->textCursor().hasSelection(), rich->document()->isUndoAvailable(),
             rich->document()->isEmpty()};
    }
    return s;
}

enum class Edit { Undo, Cut, Copy, Paste, Clear, SelectAll };

void perform(Edit edit)
{
    QWidget* w = target();
    if (!w)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        switch (edit) {
        case Edit::Undo:
            line->undo();
            break;
        case Edit::Cut:
            line->cut();
            break;
        case Edit::Copy:
            line->copy();
            break;
        case Edit::Paste:
            line->paste();
            break;
        case Edit::Clear:
            // Without a selection, del() would remove the character right of the cursor.
            if (line->hasSelectedText() && !line->isReadOnly())
                line->del();
            break;
        case Edit::SelectAll:
            line->selectAll();
            break;
        }
        return;
    }
    // QPlainTextEdit and QTextEdit share these method names but no base class that declares them,
    // hence the generic lambda.
    const auto onText = [edit](auto* text) {
        switch (edit) {
        case Edit::Undo:
            text->undo();
            break;
        case Edit::Cut:
            text->cut();
            break;
        case Edit::Copy:
            text->copy();
            break;
        case Edit::Paste:
            text->paste();
            break;
        case Edit::Clear:
            // Edits through a cursor ignore the widget's read-only state, so it is tested here.
            // textCursor() returns a copy, hence the setTextCursor().
            if (!text->isReadOnly()) {
                QTextCursor cursor = text->textCursor();
                cursor.removeSelectedText();
                text->setTextCursor(cursor);
            }
            break;
        case Edit::SelectAll:
            text->selectAll();
            break;
        }
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        onText(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        onText(rich);
}

QMenu* buildMenu()
{
    auto* menu = new QMenu(QStringLiteral("&Edit"));
    menu->setObjectName(QStringLiteral("EditMenu"));
    // updateItems() finds the actions by these names, so a rename must be made in both places.
    const auto add = [menu](const char* name, const QString& text, const QString& shortcut, Edit edit) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(shortcut));
        QObject::connect(action, &QAction::triggered, action, [edit] { perform(edit); });
    };
    const auto separator = [menu](const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    add("EditUndo", QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"), Edit::Undo);
    separator("EditSeparator1");
    add("EditCut", QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"), Edit::Cut);
    add("EditCopy", QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"), Edit::Copy);
    add("EditPaste", QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"), Edit::Paste);
    add("EditClear", QStringLiteral("&Delete"), QString(), Edit::Clear);
    separator("EditSeparator2");
    add("EditSelectAll", QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"), Edit::SelectAll);

    // Selection, undo and clipboard can change without a focus change, so the state is read again
    // on opening.
    QObject::connect(menu, &QMenu::aboutToShow, menu, &MiniMenuBar::updateItems);
    QObject::connect(qApp, &QApplication::focusChanged, menu, [](QWidget*, QWidget* now) {
        // Set before updateItems(), and only for text widgets, so a menu taking the focus leaves
        // the earlier widget remembered.
        if (isTextWidget(now))
            lastTextWidget = now;
        MiniMenuBar::updateItems();
    });
    return menu;
}

} // namespace

MiniMenuBar::MiniMenuBar(QWidget* parent) : QMenuBar(parent)
{
    // addMenu() does not take ownership, so the shared menu outlives a bar that is destroyed.
    addMenu(editMenu());
    updateItems();
}

QMenu* MiniMenuBar::editMenu()
{
    if (!sharedMenu)
        sharedMenu = buildMenu();
    return sharedMenu;
}

QAction* MiniMenuBar::item(const QString& name)
{
    return editMenu()->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void MiniMenuBar::updateItems()
{
    if (!sharedMenu)
        return;
    QWidget* w = target();
    const TextState s = w ? stateOf(w) : TextState{};
    const bool editable = w && !s.readOnly;
    item(QStringLiteral("EditUndo"))->setEnabled(editable && s.undo);
    item(QStringLiteral("EditCut"))->setEnabled(editable && s.selection);
    item(QStringLiteral("EditCopy"))->setEnabled(w && s.selection);
    item(QStringLiteral("EditPaste"))->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    item(QStringLiteral("EditClear"))->setEnabled(editable && s.selection);
    // Non-empty read-only text with nothing selected leaves just this item enabled.
    item(QStringLiteral("EditSelectAll"))->setEnabled(w && !s.empty);
}

} // namespace kestrova
