#pragma once

// A MainWindowHost for tests of a secondary window alone: records the calls
// and answers with what the test set.

#include "app/main_window_host.h"

#include <vector>

namespace kestrova {

class FakeMainWindowHost : public MainWindowHost {
public:
    QWidget* window() override { return parent; }
    void rebuildSettingsList() override { ++settingsListRebuilds; }
    void repaintPresetSelector() override { ++presetSelectorRepaints; }
    std::vector<SettingsListRow> settingsListRows() override { return rows; }
    void openSubtitleEditor(qint64 index, const QString& caption, bool) override
    {
        subtitleEditors.push_back(index);
        subtitleEditorCaptions << caption;
    }
    // Recorded only: the selection belongs to the batch list view, which a
    // test sets itself where it needs one.
    void selectBatchRow(qint64 row) override { selectedRows.push_back(row); }
    void repaintBatchList() override { ++batchListRepaints; }
    int batchListWidth() override { return listWidth; }
    QString chosenAudioStream() override { return audioStream; }
    qint64 averagingFramesMost(const BatchItemPtr&) override { return framesMost; }
    void showFileCountText(const QString& text) override { fileCountTexts << text; }
    void updateFileCountLabel() override { ++fileCountUpdates; }
    void requestQuit() override { ++quitRequests; }
    void showToolPresetMenu(QPoint, ToolSettings&) override { ++toolPresetMenus; }

    QWidget* parent = nullptr;
    std::vector<SettingsListRow> rows;
    int listWidth = 0;
    QString audioStream;
    qint64 framesMost = 0;
    std::vector<qint64> subtitleEditors;
    QStringList subtitleEditorCaptions;
    int batchListRepaints = 0;
    QStringList fileCountTexts;
    int fileCountUpdates = 0;
    int settingsListRebuilds = 0;
    int presetSelectorRepaints = 0;
    std::vector<qint64> selectedRows;
    int quitRequests = 0;
    int toolPresetMenus = 0;
};

} // namespace kestrova
