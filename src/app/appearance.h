#pragma once

// Whether the desktop shows the dark appearance. Qt 6.4 has no colour-scheme
// query of its own, so the answer comes from the desktop portal's
// "org.freedesktop.appearance color-scheme" setting where a portal answers,
// and otherwise from the lightness of the application palette's window
// colour.

#include <QObject>
#include <QPalette>

class QDBusVariant;

namespace kestrova {

class AppearanceSource {
public:
    virtual ~AppearanceSource() = default;
    virtual bool isDark() = 0;
};

// The appearance in effect now, from the source in use.
bool IsDarkAppearance();

// Installs `source` (not owned); nullptr restores the desktop's.
void setAppearanceSourceForTesting(AppearanceSource* source);

// A source a test sets by hand.
class FixedAppearance : public AppearanceSource {
public:
    explicit FixedAppearance(bool dark = false) : dark(dark) {}
    bool isDark() override { return dark; }
    bool dark;
};

// The desktop's appearance. It reads the portal once and then follows the
// portal's change signal; changed() is emitted when the portal reports a new
// colour scheme (palette changes reach the application object as events).
class DesktopAppearance : public QObject, public AppearanceSource {
    Q_OBJECT
public:
    static DesktopAppearance& instance();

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
    DesktopAppearance();
    void readPortal();

    bool m_portalRead = false;
    int m_scheme = NoPreference;
};

} // namespace kestrova
