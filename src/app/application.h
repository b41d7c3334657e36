#pragma once

// The application object and the program's start-up.
//
// Start-up order: the module state's first values, the file-type sets
// (3D LUT, media, executable), the application object, then - once the
// event loop runs - the main window (whose own opening runs first) and the
// application's Open event, which puts the defaults in place, loads the
// settings and shows the window. What the first frame does not need (the
// look for a network that arms the silent update check) waits until the
// window has drawn it.
//
// An exception that escapes an event is caught centrally: it raises
// settingsGuards().UnhandledExceptionOccurred, so that the settings file is not written for
// the rest of the run, is reported on the error output, and ends the
// program.

#include <QApplication>

#include <functional>

namespace kestrova {

// What the start-up asks of the program's main window. The main window
// depends on the application, not the reverse: the program hands its own
// (ui/main/main_window_startup.h) to RunProgram.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;
    // Makes the main window (its own opening runs), showing the drop-media page.
    virtual void open() = 0;
    // Shows the page that offers to install ffmpeg (no executable is known).
    virtual void showInstallPage() = 0;
    // Arms the silent update check.
    virtual void armUpdateCheck() = 0;
    // Shows and activates the main window.
    virtual void show() = 0;
    // Runs `step` on a later turn of the event loop, once the shown window
    // has drawn its first frame; dropped when the window goes first.
    virtual void afterFirstFrame(std::function<void()> step) = 0;
    // An end asked for by the system: the user's way out (running jobs
    // stopped first), or a plain quit while there is no window yet.
    virtual void quitWhenJobsHaveStopped() = 0;
    // Deletes the main window, at the program's end, and what it leaves
    // running (an import, with its work folder).
    virtual void close() = 0;
};

class Kestrova : public QApplication {
    Q_OBJECT
public:
    Kestrova(int& argc, char** argv);

    // The one application object; null before it exists (and in tests).
    static Kestrova* instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // The application never refuses to quit; only the main window can.
    bool Event_CancelClose();
    // The start-up sequence with the main window given to RunProgram; runs
    // once, when the event loop starts.
    void Event_Open();
    // Records an unhandled error; returns false (not handled).
    bool Event_UnhandledException(const QString& what);
    // The desktop switched between light and dark.
    void Event_AppearanceChanged();

    void setStartupWindow(StartupWindow* window) { m_startupWindow = window; }

protected:
    bool event(QEvent* event) override;

private:
    StartupWindow* m_startupWindow = nullptr;
};

// The work of the application's Open event, without the object (tests run
// it in their own application).
void runApplicationOpen(StartupWindow& window);

// The application object's own events: a palette change of the desktop
// (light or dark) re-applies the theme; a request to quit is never refused
// here. Returns true when the event is taken (not passed on).
bool handleApplicationEvent(QEvent* event);

// Delivers an event through `app`'s own notify, catching whatever escapes it
// and handing it to HandleUnhandledException. Returns the delivery's result,
// false after an exception.
bool notifyGuarded(QApplication* app, QObject* receiver, QEvent* event);

// Raises settingsGuards().UnhandledExceptionOccurred, reports `what`, and ends the program
// (QCoreApplication::exit(1), unless a test installed another ending).
void handleUnhandledException(const QString& what);
void setProgramEndForTesting(std::function<void()> end);

// How long after a quit signal the program ends at the latest, whatever its
// main thread is doing (1.9 s; a test program on a machine busy with other
// tests, whose threads cannot be put first, may give its own).
void setEndDeadlineForTesting(int msecs);

// The whole program: start-up with `window` as the main window, event loop,
// exit code.
int runProgram(int argc, char** argv, StartupWindow& window);

} // namespace kestrova
