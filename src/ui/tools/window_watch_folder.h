#pragma once

// The watch-folders window ("Watch Folders", 678 x 478): the watched
// folders, each drawn with its eye (watched or not), its path, "Encode to"
// its preset and a "Set Preset" button; Add Folder, Remove Folder, "Enable
// Watch Folder", "Hide Kestrova window", "Keep Window always on top.",
// Clear Log and the log.
//
// One instance, created hidden on first use (also by the import and the
// engine, which ask whether watching is enabled): creating it loads the
// stored folders and watches them. The work is done by its controller
// (tools/watch_folders.h); the window shows it and passes the user's
// actions on.
//
// The user's close hides the window while watching is enabled, and
// watching goes on; otherwise it stops every folder and the window goes
// (the next use makes a new one, which loads the folders again). The
// program's own close (the application quitting) is always accepted.

#include "controls/single_window.h"
#include "tools/watch_folders.h"

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;

namespace kestrova {

class Anchors;
class OwnerDrawList;

class WindowWatchFolderNew : public SingleWindow<WindowWatchFolderNew> {
    Q_OBJECT
    friend class SingleWindow<WindowWatchFolderNew>;

public:
    static constexpr int DesignWidth = 678;
    static constexpr int DesignHeight = 478;

    ~WindowWatchFolderNew() override;

    WatchFolderController& controller() { return *m_controller; }

    OwnerDrawList* ListboxWatchFolders = nullptr;
    QPushButton* AddFolderButton = nullptr;    // "Add Folder"
    QPushButton* RemoveFolderButton = nullptr; // "Remove Folder"
    QCheckBox* CheckBoxEnableWatchFolder = nullptr;
    QCheckBox* HideMainWindowCheckBox = nullptr; // "Hide Kestrova window"
    QCheckBox* AlwaysOnTopCheckBox = nullptr;    // "Keep Window always on top."
    QPushButton* ClearLogButton = nullptr;       // "Clear Log"
    QPlainTextEdit* WatchFolderLog = nullptr;

    // ---- Handlers ----
    bool ListboxWatchFolders_CellClick(int row, int column, int x, int y);
    bool ListboxWatchFolders_CellTextPaint(QPainter& g, int row, int column);
    bool ListboxWatchFolders_CellBackgroundPaint(QPainter& g, int row, int column);
    void AddFolderButton_Action();
    void RemoveFolderButton_Action();
    void ClearLogButton_Action();
    void CheckBoxEnableWatchFolder_Action();
    void HideMainWindowCheckBox_Action();
    void AlwaysOnTopCheckBox_Action();
    void Event_Open();
    // True keeps the window open.
    bool Event_CancelClose(bool appQuitting);

    // The preset menu of a folder's row, popped up at the pointer without
    // waiting; the chosen row is given to the folder when it is triggered.
    // Returns the open menu (null for a row without a folder).
    QMenu* selectPreset(int row);
    void refreshListBox();

    // The services the next window is made with (tests); none puts the
    // program's back.
    static void setServicesForTesting(std::function<WatchFolderServices()> make);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowWatchFolderNew();
    void createControls();
    void showLog();

    std::unique_ptr<WatchFolderController> m_controller;
    Anchors* m_anchors = nullptr;
};

} // namespace kestrova
