#pragma once

// Whether the computer is connected to a network. Start-up asks this before
// it arms the silent update check; nothing here reaches the network itself.

namespace kestrova::platform {

class NetworkStatus {
public:
    virtual ~NetworkStatus() = default;
    virtual bool isConnected() = 0;
};

// The desktop's view: Qt's network information backend where one is
// installed, otherwise any network interface that is up and running and
// not a loopback one.
class DesktopNetworkStatus : public NetworkStatus {
public:
    bool isConnected() override;
};

bool networkIsConnected();

// Installs `status` (not owned); nullptr restores the desktop's.
void setNetworkStatusForTesting(NetworkStatus* status);

// A network a test switches on and off by hand.
class FakeNetworkStatus : public NetworkStatus {
public:
    explicit FakeNetworkStatus(bool connected = false) : connected(connected) {}
    bool isConnected() override { return connected; }
    bool connected;
};

} // namespace kestrova::platform
