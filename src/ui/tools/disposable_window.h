#pragma once

// A dialog the program keeps one of while it asks, made anew for every
// question: the first use makes it (hidden), and its answer forgets it, so
// that the next use starts from its design. A dialog that had nothing to
// ask is kept for the next use.
//
//     class WindowSubtitlesWizard : public QDialog, public DisposableWindow<WindowSubtitlesWizard> { ... };

namespace kestrova {

template <class Window>
class DisposableWindow {
public:
    static Window& instance()
    {
        if (!s_window)
            s_window = new Window;
        return *s_window;
    }
    static Window* existing() { return s_window; }

protected:
    // The next use makes a new one (the window destroys itself later).
    static void forget(const Window* window)
    {
        if (s_window == window)
            s_window = nullptr;
    }

private:
    static inline Window* s_window = nullptr;
};

} // namespace kestrova
