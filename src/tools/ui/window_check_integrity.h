#pragma once

// The integrity check of the selected item's source file. One instance,
// created on first use. So far only the window; the check itself comes with
// the window's own work.

#include <QWidget>

namespace kestrova {

class WindowCheckIntegrity : public QWidget {
    Q_OBJECT
public:
    static WindowCheckIntegrity& instance();
    static WindowCheckIntegrity* existing();
    ~WindowCheckIntegrity() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowCheckIntegrity();
};

} // namespace kestrova
