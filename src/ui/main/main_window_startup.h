#pragma once

// The main window as the application's start-up sees it.

#include "app/application.h"

namespace kestrova {

class MainWindowStartup : public StartupWindow {
public:
    void open() override;
    void showInstallPage() override;
    void armUpdateCheck() override;
    void show() override;
    void afterFirstFrame(std::function<void()> step) override;
    void quitWhenJobsHaveStopped() override;
    void close() override;
};

} // namespace kestrova
