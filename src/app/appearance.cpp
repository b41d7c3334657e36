#include "app/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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

bool isDarkAppearance()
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
    static DesktopAppearance* appearance = [] { // lives for the run
        std::optional<QDBusConnection> bus;
        if (sessionBusAvailable())
            bus = QDBusConnection::sessionBus();
        return new DesktopAppearance(bus);
    }();
    return *appearance;
}

DesktopAppearance::DesktopAppearance(std::optional<QDBusConnection> bus) : m_bus(std::move(bus)) {}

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
    ask();
    // An answer that has come in is taken now, before its turn of the
    // event loop, so that a quick portal decides the first frame.
    if (m_call && m_call->isFinished())
        takeReply();
    m_told = true;
    return decide(m_scheme, QGuiApplication::palette());
}

void DesktopAppearance::ask()
{
    if (m_asked)
        return;
    m_asked = true;
    if (!m_bus || !m_bus->isConnected())
        return;
    m_bus->connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                   QString::fromLatin1(kPortalSettings), QStringLiteral("SettingChanged"), this,
                   SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    send("ReadOne");
}

void DesktopAppearance::send(const char* method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                       QString::fromLatin1(kPortalSettings), QString::fromLatin1(method));
    call << QString::fromLatin1(kAppearanceGroup) << QString::fromLatin1(kColorSchemeKey);
    m_method = method;
    m_call = m_bus->asyncCall(call, kPortalTimeoutMs);
    const int serial = ++m_callSerial;
    auto* watcher = new QDBusPendingCallWatcher(*m_call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        // Unless isDark() took this answer already, or a change of the
        // setting came first.
        if (m_call && serial == m_callSerial)
            takeReply();
    });
}

void DesktopAppearance::takeReply()
{
    const QDBusMessage reply = m_call->reply();
    m_call.reset();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        setScheme(schemeFromVariant(reply.arguments().constFirst()));
        return;
    }
    if (qstrcmp(m_method, "ReadOne") == 0
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        send("Read");
    // Otherwise no portal, or no such setting: the palette decides.
}

void DesktopAppearance::setScheme(int scheme)
{
    if (scheme == m_scheme)
        return;
    const QPalette palette = QGuiApplication::palette();
    const bool wasDark = decide(m_scheme, palette);
    m_scheme = scheme;
    if (m_told && decide(scheme, palette) != wasDark)
        emit changed();
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String(kAppearanceGroup) || key != QLatin1String(kColorSchemeKey))
        return;
    m_call.reset(); // the change is newer than any answer still to come
    const int scheme = schemeFromVariant(QVariant::fromValue(value));
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit changed();
}

} // namespace kestrova
