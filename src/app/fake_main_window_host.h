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
    QStringList settingsListNames() override { return names; }
    void selectBatchRow(Integer row) override { selectedRows.push_back(row); }
    void requestQuit() override { ++quitRequests; }

    QWidget* parent = nullptr;
    QStringList names;
    int settingsListRebuilds = 0;
    int presetSelectorRepaints = 0;
    std::vector<Integer> selectedRows;
    int quitRequests = 0;
};

} // namespace kestrova
