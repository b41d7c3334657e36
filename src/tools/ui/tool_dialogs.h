#pragma once

// The file dialogs the tool windows ask through. Each opens without waiting
// (no event loop of its own) and hands its answer to `done` once the user
// has answered; tests install answers of their own.

#include <QString>

#include <functional>

class QWidget;

namespace kestrova {

struct ToolDialogs {
    // A save-file dialog in `folder` suggesting `name`; done gets the chosen
    // path, or an empty text when the user cancelled.
    std::function<void(QWidget* parent, const QString& folder, const QString& name, const QString& title,
                       std::function<void(const QString& path)> done)>
        saveFile;
    // A folder chooser titled `title` with the accept button `accept`,
    // starting in `folder`; done gets the chosen folder, or an empty text
    // when the user cancelled.
    std::function<void(QWidget* parent, const QString& folder, const QString& title, const QString& accept,
                       std::function<void(const QString& path)> done)>
        chooseFolder;
};

// The dialogs in use.
ToolDialogs& toolDialogs();
// Puts the desktop's dialogs back.
void resetToolDialogs();

} // namespace kestrova
