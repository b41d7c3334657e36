/*
 * Answers whether the machine has a network from Qt's reachability backend when that is definite,
 * else from the interface list, unless a test's object is installed to answer instead.
 */
#include "platform/network_status.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace kestrova::platform {

namespace {
NetworkStatus* g_statusForTesting = nullptr;
}

bool DesktopNetworkStatus::isConnected()
{
    if (QNetworkInformation::instance()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            switch (info->reachability()) {
            // Site is a network without confirmed internet access, so true does not promise that a
            // remote server can be reached.
            case QNetworkInformation::Reachability::Online:
            case QNetworkInformation::Reachability::Site:
                return true;
            case QNetworkInformation::Reachability::Disconnected:
            case QNetworkInformation::Reachability::Local:
                return false;
            // Leaves only the switch, so the interfaces below decide.
            case QNetworkInformation::Reachability::Unknown:
                break;
            }
        }
    }
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // An interface that is up and running but has no address yet does not count.
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack) && !iface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool networkIsConnected()
{
    if (g_statusForTesting)
        return g_statusForTesting->isConnected();
    static DesktopNetworkStatus desktop;
    return desktop.isConnected();
}

void setNetworkStatusForTesting(NetworkStatus* status)
{
    // The object must outlive its use here: each later networkIsConnected call goes through this
    // pointer until it is replaced.
    g_statusForTesting = status;
}

} // namespace kestrova::platform
