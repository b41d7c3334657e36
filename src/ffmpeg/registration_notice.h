#pragma once

// Told once an executable has been registered (RegisterFFmpegExecutable):
// the windows that show the list or offer a registration follow it (the
// manager's list refreshes, the install and add windows close), none of
// them reaching into another.

#include <QObject>
#include <QString>

namespace kestrova {

class ExecutableRegistrations : public QObject {
    Q_OBJECT
signals:
    // An executable was registered and is now the one in use; `checkText` is
    // its version check's text.
    void registered(const QString& checkText);
};

// The one notifier of the program.
ExecutableRegistrations& executableRegistrations();

} // namespace kestrova
