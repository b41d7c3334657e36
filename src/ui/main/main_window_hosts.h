#pragma once

// What the engine, the import, the ffmpeg executable routines and the job
// starters ask of the windows, answered by the main window. The main window
// installs these while it exists and takes them away when it goes.

#include <memory>

namespace kestrova {

class MainWindow;

class MainWindowHosts {
public:
    explicit MainWindowHosts(MainWindow& window);
    ~MainWindowHosts();
    MainWindowHosts(const MainWindowHosts&) = delete;
    MainWindowHosts& operator=(const MainWindowHosts&) = delete;

private:
    struct Hosts;
    std::unique_ptr<Hosts> m_hosts;
};

} // namespace kestrova
