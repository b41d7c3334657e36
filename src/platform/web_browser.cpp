#include "platform/web_browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrova::platform {

namespace {

DesktopWebBrowser g_desktop;
WebBrowser* g_installed = nullptr;

} // namespace

void DesktopWebBrowser::open(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

WebBrowser& webBrowser()
{
    return g_installed ? *g_installed : g_desktop;
}

void setWebBrowserForTesting(WebBrowser* browser)
{
    g_installed = browser;
}

} // namespace kestrova::platform
