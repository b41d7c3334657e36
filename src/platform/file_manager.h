#pragma once

// Showing a file (or folder) selected in the desktop's file manager.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>

namespace kestrova::platform {

class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    // Opens the folder holding `path` with `path` selected. Does nothing for
    // an empty path; the caller has seen that it exists. It may wait (on the
    // session bus, on the program that opens the folder), so it is called
    // beside the window, never on its thread. Returns why nothing could show
    // the file ("no file manager answers and no xdg-open was found"); empty
    // once it is shown, or handed to a program that shows it.
    virtual QString reveal(const QString& path) = 0;
};

// The desktop's file manager: org.freedesktop.FileManager1.ShowItems over the
// session bus; when no file manager answers there, the containing folder is
// opened with the desktop's handler for folders, xdg-open from the PATH,
// started directly with the folder's URI as its one argument (no shell).
class DesktopFileManager : public FileManagerService {
public:
    // How long xdg-open is waited for: one that ends within it says by its
    // exit status whether it found a program for folders; one still running
    // then is that program, showing the folder, and is left to run.
    static constexpr std::chrono::milliseconds kOpenerWait{3000};

    // `askTheBus` false leaves the session bus out (tests, which must not
    // open a real file manager's window).
    explicit DesktopFileManager(bool askTheBus = true, std::chrono::milliseconds openerWait = kOpenerWait)
        : m_askTheBus(askTheBus), m_openerWait(openerWait)
    {}

    QString reveal(const QString& path) override;

    // The file: URI handed to the file manager for `path` (made absolute,
    // percent-encoded).
    static QString itemUri(const QString& path);
    // The folder opened when the file manager service is missing.
    static QString containingFolder(const QString& path);

private:
    bool m_askTheBus;
    std::chrono::milliseconds m_openerWait;
};

// Records the paths it was asked to show and the threads it was asked on;
// opens nothing. With `notShown` set, it answers every reveal with it.
// Reveals come from threads beside the window, so it is held under a lock.
class FakeFileManager : public FileManagerService {
public:
    QString reveal(const QString& path) override;
    QStringList revealed() const;
    // Whether a reveal was asked for on the program's main thread.
    bool askedOnTheMainThread() const;
    void setNotShown(const QString& why);

private:
    mutable QMutex m_mutex;
    QStringList m_revealed;
    bool m_onMainThread = false;
    QString m_notShown;
};

// The service in use: the desktop's, unless a test installed another.
FileManagerService& fileManager();
// Installs `service` (not owned); nullptr restores the desktop's.
void setFileManagerForTesting(FileManagerService* service);

} // namespace kestrova::platform
