#pragma once

// Opening a page in the desktop's web browser.

#include <QString>
#include <QStringList>

namespace kestrova::platform {

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // Opens `address`; reports nothing.
    virtual void open(const QString& address) = 0;
};

// The desktop's default browser (QDesktopServices).
class DesktopWebBrowser : public WebBrowser {
public:
    void open(const QString& address) override;
};

// Records the addresses it was asked to open; opens nothing.
class FakeWebBrowser : public WebBrowser {
public:
    void open(const QString& address) override { opened << address; }
    QStringList opened;
};

// The browser in use: the desktop's, unless a test installed another.
WebBrowser& webBrowser();
// Installs `browser` (not owned); nullptr restores the desktop's.
void setWebBrowserForTesting(WebBrowser* browser);

} // namespace kestrova::platform
