#pragma once

// The one instance of an interface in use: the one a window or a test
// installed, or a default while none is. Every host and outside service
// is reached this way (xxxHost() / setXxxHost(), platform::xxx() /
// setXxxForTesting()). Not owned; main thread only.

namespace kestrova::platform {

template <class Interface, class Default = Interface>
class Installed {
public:
    Interface& get() { return m_installed ? *m_installed : m_default; }
    // nullptr puts the default back.
    void set(Interface* installed) { m_installed = installed; }

private:
    Default m_default;
    Interface* m_installed = nullptr;
};

} // namespace kestrova::platform
