#pragma once

// Showing a file (or folder) selected in the desktop's file manager.

#include <QString>
#include <QStringList>

namespace kestrova::platform {

class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    // Opens the folder holding `path` with `path` selected. Does nothing for
    // an empty path; the caller has seen that it exists. Reports nothing.
    virtual void reveal(const QString& path) = 0;
};

// The desktop's file manager: org.freedesktop.FileManager1.ShowItems over the
// session bus; when that is not available, the containing folder is opened
// with the desktop's default handler. No program is started by this code.
class DesktopFileManager : public FileManagerService {
public:
    void reveal(const QString& path) override;

    // The file: URI handed to the file manager for `path` (made absolute,
    // percent-encoded).
    static QString itemUri(const QString& path);
    // The folder opened when the file manager service is missing.
    static QString containingFolder(const QString& path);
};

// Records the paths it was asked to show; opens nothing.
class FakeFileManager : public FileManagerService {
public:
    void reveal(const QString& path) override { revealed << path; }
    QStringList revealed;
};

// The service in use: the desktop's, unless a test installed another.
FileManagerService& fileManager();
// Installs `service` (not owned); nullptr restores the desktop's.
void setFileManagerForTesting(FileManagerService* service);

} // namespace kestrova::platform
