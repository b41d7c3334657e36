#pragma once

// What the three settings editor windows (general, video, audio) share: a
// fixed-size tool window in front of the main window, with a close box
// only; its own white background in the light appearance and none in the
// dark one (decided once, when it opens); Escape closes it; and closing it
// hides it while the program runs, so that the one instance and its
// controls serve the next opening.

#include "controls/single_window.h"

#include <QKeyEvent>

namespace kestrova {

namespace settings_window_detail {
// Window flags of the settings editors.
Qt::WindowFlags editorFlags();
// The background by the appearance (Event_Open).
void applyBackground(QWidget* window);
// Keeps the window in front of the main window while it is shown.
void keepInFront(QWidget* window);
// The first showing: over the middle of the main screen, unless the window
// was placed already (at its saved position).
void placeFirstTime(QWidget* window);
// True once the program has begun to quit.
bool programQuitting();
} // namespace settings_window_detail

template <class W>
class SettingsWindow : public SingleWindow<W> {
public:
    // The close request: true refuses the close and hides the window (while
    // the program runs); false lets it close with the quitting program.
    virtual bool Event_CancelClose(bool appQuitting)
    {
        if (appQuitting)
            return false;
        this->hide();
        return true;
    }

    // Escape (character code 27) closes the window; no key is marked as
    // handled.
    bool Event_KeyDown(const QString& key)
    {
        if (!key.isEmpty() && key.at(0).unicode() == 27)
            this->close();
        return false;
    }

protected:
    SettingsWindow(int width, int height) : SingleWindow<W>(settings_window_detail::editorFlags())
    {
        this->setAttribute(Qt::WA_QuitOnClose, false);
        this->setFixedSize(width, height);
    }

    // Runs once, after the controls are made.
    void Event_Open()
    {
        this->setVisible(false);
        settings_window_detail::applyBackground(this);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (Event_CancelClose(settings_window_detail::programQuitting()))
            event->ignore();
        else
            event->accept();
    }

    // A window shown before any loader or rule gave it a target (the option
    // search shows one so) stores into the selected item, so that no edit
    // is lost.
    virtual void aimAtSelectedItemIfNone() = 0;

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            Event_KeyDown(QString(QChar(27)));
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        if (!m_shown) {
            m_shown = true;
            settings_window_detail::placeFirstTime(this);
        }
        aimAtSelectedItemIfNone();
        settings_window_detail::keepInFront(this);
        QWidget::showEvent(event);
    }

private:
    bool m_shown = false;
};

} // namespace kestrova
