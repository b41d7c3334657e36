/*
 * Keeps the browser in use in one file-wide holder, through which webBrowser() reads and tests
 * swap it; the desktop's implementation passes addresses to QDesktopServices.
 */
#include "platform/web_browser.h"

#include "platform/installed.h"

#include <QDesktopServices>
#include <QUrl>

namespace kestrova::platform {

namespace {

Installed<WebBrowser, DesktopWebBrowser> g_installed;

} // namespace

void DesktopWebBrowser::open(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

WebBrowser& webBrowser()
{
    return g_installed.get();
}

void setWebBrowserForTesting(WebBrowser* browser)
{
    g_installed.set(browser);
}

} // namespace kestrova::platform
