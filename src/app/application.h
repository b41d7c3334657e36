#pragma once

// The application object and the program's start-up.
//
// Start-up order: the module state's first values, the file-type sets
// (3D LUT, media, executable), the application object, then - once the
// event loop runs - the main window (whose own opening runs first) and the
// application's Open event, which puts the defaults in place, loads the
// settings and shows the window.
//
// An exception that escapes an event is caught centrally: it raises
// UnhandledExceptionOccurred, so that the settings file is not written for
// the rest of the run, is reported on the error output, and ends the
// program.

#include <QApplication>

#include <functional>

namespace kestrova {

class Kestrova : public QApplication {
    Q_OBJECT
public:
    Kestrova(int& argc, char** argv);

    // The one application object; null before it exists (and in tests).
    static Kestrova* instance();

    bool notify(QObject* receiver, QEvent* event) override;

    // The application never refuses to quit; only the main window can.
    bool Event_CancelClose();
    // The start-up sequence; runs once, when the event loop starts.
    void Event_Open();
    // Records an unhandled error; returns false (not handled).
    bool Event_UnhandledException(const QString& what);
    // The desktop switched between light and dark.
    void Event_AppearanceChanged();

protected:
    bool event(QEvent* event) override;
};

// The work of the application's Open event, without the object (tests run
// it in their own application).
void RunApplicationOpen();

// The application object's own events: a palette change of the desktop
// (light or dark) re-applies the theme; a request to quit is never refused
// here. Returns true when the event is taken (not passed on).
bool HandleApplicationEvent(QEvent* event);

// Delivers an event through `app`'s own notify, catching whatever escapes it
// and handing it to HandleUnhandledException. Returns the delivery's result,
// false after an exception.
bool NotifyGuarded(QApplication* app, QObject* receiver, QEvent* event);

// Raises UnhandledExceptionOccurred, reports `what`, and ends the program
// (QCoreApplication::exit(1), unless a test installed another ending).
void HandleUnhandledException(const QString& what);
void setProgramEndForTesting(std::function<void()> end);

// The whole program: start-up, event loop, exit code.
int RunProgram(int argc, char** argv);
// A step run right after the Open event (a test's child program sets up
// its batch there).
void setAfterOpenForTesting(std::function<void()> step);

} // namespace kestrova
