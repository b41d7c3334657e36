#include "app/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>

namespace kestrova {

namespace {

AppearanceSource* g_sourceForTesting = nullptr;

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceGroup = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr int kPortalTimeoutMs = 500;

// Only a session bus that is already there is used: asking for one where
// none runs could start a bus daemon on the user's behalf.
bool sessionBusAvailable()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The portal wraps the value in one or two variants.
int schemeFromVariant(QVariant value)
{
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? int(scheme) : DesktopAppearance::NoPreference;
}

} // namespace

bool IsDarkAppearance()
{
    if (g_sourceForTesting)
        return g_sourceForTesting->isDark();
    return DesktopAppearance::instance().isDark();
}

void setAppearanceSourceForTesting(AppearanceSource* source)
{
    g_sourceForTesting = source;
}

DesktopAppearance& DesktopAppearance::instance()
{
    static DesktopAppearance* appearance = new DesktopAppearance; // lives for the run
    return *appearance;
}

DesktopAppearance::DesktopAppearance() = default;

bool DesktopAppearance::paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

bool DesktopAppearance::decide(int scheme, const QPalette& palette)
{
    if (scheme == PreferDark)
        return true;
    if (scheme == PreferLight)
        return false;
    return paletteIsDark(palette);
}

bool DesktopAppearance::isDark()
{
    if (!m_portalRead)
        readPortal();
    return decide(m_scheme, QGuiApplication::palette());
}

void DesktopAppearance::readPortal()
{
    m_portalRead = true;
    if (!sessionBusAvailable())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString service = QString::fromLatin1(kPortalService);
    const QString path = QString::fromLatin1(kPortalPath);
    const QString iface = QString::fromLatin1(kPortalSettings);
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, QString::fromLatin1(method));
        call << QString::fromLatin1(kAppearanceGroup) << QString::fromLatin1(kColorSchemeKey);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            m_scheme = schemeFromVariant(reply.arguments().constFirst());
            break;
        }
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            break; // no portal, or no such setting: the palette decides
    }
    bus.connect(service, path, iface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String(kAppearanceGroup) || key != QLatin1String(kColorSchemeKey))
        return;
    const int scheme = schemeFromVariant(QVariant::fromValue(value));
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit changed();
}

} // namespace kestrova
