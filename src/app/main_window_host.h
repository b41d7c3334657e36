#pragma once

// What the secondary windows (the tool windows, the settings and filter
// windows, the preferences and preset windows) ask of the main window. The
// main window depends on them, never the reverse: it installs its host here
// when it is made (ui/main/main_window_hosts.cpp). Without a main window (a
// window's own tests) the quiet host answers: no parent, nothing to rebuild,
// and a quit request quits the application.

#include "records/records_fwd.h"

#include <QPoint>
#include <QStringList>

#include <vector>

class QItemSelectionModel;
class QWidget;

namespace kestrova {

class ToolSettings;

// A row of the settings summary list: its caption ("Video", " Audio (AAC)")
// and its tag ("V0", "A1", "S0", "F2").
struct SettingsListRow {
    QString caption;
    QString tag;
};

class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window, as the parent of menus and dialogs; null without one.
    virtual QWidget* window() { return nullptr; }
    // A point of the top icon bar (the add bar), in global coordinates.
    virtual QPoint topIconsToGlobal(QPoint point) { return point; }
    // Rebuilds the settings summary list of the selected item.
    virtual void rebuildSettingsList() {}
    // Repaints the preset selector (after a preset was applied).
    virtual void repaintPresetSelector() {}
    // The rows of the settings summary list, first to last.
    virtual std::vector<SettingsListRow> settingsListRows() { return {}; }
    // Opens the editor of the subtitle record at `index` as the summary's
    // row with `caption` does.
    virtual void openSubtitleEditor(qint64 index, const QString& caption, bool hard) {}
    // Selects the batch list's row (the selected item from now on) and makes
    // it the clicked row.
    virtual void selectBatchRow(qint64 row) {}
    // Repaints every row of the batch list.
    virtual void repaintBatchList() {}
    // The width of the batch list (the wizards are placed by it); 0 without one.
    virtual int batchListWidth() { return 0; }
    // The batch list's selection, which some windows follow; null without one.
    virtual QItemSelectionModel* batchListSelection() { return nullptr; }
    // The audio stream chosen in the audio settings window, as its popup
    // shows it ("Stream #0:1: Audio: ..."); empty without one.
    virtual QString chosenAudioStream() { return {}; }
    // The most frames the averaging denoiser may take for the item's output
    // (twice the frames it has); 0 when that is not known.
    virtual qint64 averagingFramesMost(const BatchItemPtr& item) { return 0; }
    // The batch counts label: a text of its own ("Importing.."), or the counts.
    virtual void showFileCountText(const QString& text) {}
    virtual void updateFileCountLabel() {}
    // Pops up the presets menu at a global point; the chosen preset is
    // applied to the selected item.
    virtual void showPresetMenu(QPoint globalAt) {}
    // The same for a tool's own format: the chosen preset goes into the
    // tool's settings (lent to their item, the selected one, for it) and is
    // no choice for new items.
    virtual void showToolPresetMenu(QPoint globalAt, ToolSettings& settings) {}
    // Ends the program through the main window's close path (which refuses
    // while an item converts), after the event that asked for it.
    virtual void requestQuit();
};

// The host in use; the quiet one until setMainWindowHost() installs another.
MainWindowHost& mainWindowHost();
// Installs `host` (not owned); nullptr restores the quiet one.
void setMainWindowHost(MainWindowHost* host);

} // namespace kestrova
