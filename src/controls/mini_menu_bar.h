#pragma once

// The Edit menu bar of the text windows (command-line editor, media
// information, ffmpeg error log). The Edit menu and its items exist once for
// the whole run and are shared by the bars of all those windows; each item
// acts on the focused text widget (line edit, plain or rich text edit) and
// is enabled only when that widget can carry it out.

#include <QMenuBar>

class QAction;
class QMenu;

namespace kestrova {

class MiniMenuBar : public QMenuBar {
    Q_OBJECT
public:
    // A bar holding the shared Edit menu; give it to the window with
    // QMainWindow::setMenuBar (or a layout's setMenuBar).
    explicit MiniMenuBar(QWidget* parent = nullptr);

    // The shared Edit menu ("EditMenu"), made on first use.
    static QMenu* editMenu();
    // An item by its name: "EditUndo", "EditCut", "EditCopy", "EditPaste",
    // "EditClear", "EditSelectAll", "EditSeparator1", "EditSeparator2".
    static QAction* item(const QString& name);
    // Enables the items for the focused text widget.
    static void updateItems();
};

} // namespace kestrova
