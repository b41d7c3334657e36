#pragma once

// The tool windows the program keeps one of (settings, filters, the tools
// of the action pane). Each is made, hidden, on the first instance() call,
// is forgotten again when it is destroyed, and closing it only hides it.
// A window that must do more when it is closed overrides closeEvent and
// ends with SingleWindow::closeEvent.
//
//     class WindowWatchFolderNew : public SingleWindow<WindowWatchFolderNew> {
//         Q_OBJECT
//         friend class SingleWindow<WindowWatchFolderNew>;
//         WindowWatchFolderNew(); // only instance() makes one
//     };

#include <QCloseEvent>
#include <QWidget>

namespace kestrova {

template <class Window, class Base = QWidget>
class SingleWindow : public Base {
public:
    // The window, made on the first call.
    static Window& instance()
    {
        if (!s_window)
            s_window = new Window;
        return *s_window;
    }
    // The window when it has been made, else null; makes none.
    static Window* existing() { return s_window; }

    // Moves the window over the middle of `parent` (when given), then shows
    // and raises it without waiting for it.
    void showWithin(QWidget* parent)
    {
        if (parent)
            this->move(parent->geometry().center() - this->rect().center());
        this->show();
        this->raise();
    }

protected:
    explicit SingleWindow(Qt::WindowFlags flags = {}) : Base(nullptr, flags) {}
    // Only instance() makes the window, so the one destroyed is the one kept.
    ~SingleWindow() override { s_window = nullptr; }

    void closeEvent(QCloseEvent* event) override
    {
        this->hide();
        event->ignore();
    }

private:
    static inline Window* s_window = nullptr;
};

} // namespace kestrova
