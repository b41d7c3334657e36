#pragma once

// Whether the desktop shows the dark appearance. Qt 6.4 has no colour-scheme
// query of its own, so the answer comes from the desktop portal's
// "org.freedesktop.appearance color-scheme" setting where a portal answers,
// and otherwise from the lightness of the application palette's window
// colour.

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QPalette>

#include <optional>

class QDBusVariant;

namespace kestrova {

class AppearanceSource {
public:
    virtual ~AppearanceSource() = default;
    virtual bool isDark() = 0;
};

// The appearance in effect now, from the source in use.
bool isDarkAppearance();

// Installs `source` (not owned); nullptr restores the desktop's.
void setAppearanceSourceForTesting(AppearanceSource* source);

// A source a test sets by hand.
class FixedAppearance : public AppearanceSource {
public:
    explicit FixedAppearance(bool dark = false) : dark(dark) {}
    bool isDark() override { return dark; }
    bool dark;
};

// The desktop's appearance. It asks the portal once, without waiting for the
// answer, and then follows the portal's change signal. Until the answer is
// in (and where no portal answers) the palette decides; an answer that
// comes after the appearance was first asked for, and changes it, is told
// by changed() as a change of the desktop is (palette changes reach the
// application object as events).
class DesktopAppearance : public QObject, public AppearanceSource {
    Q_OBJECT
public:
    // The one on the session bus, when the desktop has one running.
    static DesktopAppearance& instance();
    // One that asks the portal on `bus` (a test's private bus); none asks
    // no portal.
    explicit DesktopAppearance(std::optional<QDBusConnection> bus);

    // Sends the portal its question, once. The program asks as its
    // application object is made, so that a running portal's answer is in
    // when the main window first asks.
    void ask();
    bool isDark() override;

    // The portal's colour-scheme values: 1 prefers dark, 2 prefers light,
    // anything else states no preference.
    enum Scheme { NoPreference = 0, PreferDark = 1, PreferLight = 2 };
    static bool paletteIsDark(const QPalette& palette);
    // Decides from a portal scheme (NoPreference falls back on the palette).
    static bool decide(int scheme, const QPalette& palette);

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void send(const char* method);
    // Takes the reply of the call in flight, if it is in: the scheme, or
    // the next question (the older portals know only "Read").
    void takeReply();
    void setScheme(int scheme);

    std::optional<QDBusConnection> m_bus;
    bool m_asked = false;
    bool m_told = false; // isDark() has answered
    const char* m_method = nullptr;
    std::optional<QDBusPendingCall> m_call;
    int m_callSerial = 0;
    int m_scheme = NoPreference;
};

} // namespace kestrova
