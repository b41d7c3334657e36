#pragma once

// The watch-folders window. One instance, created hidden on first use,
// shown without waiting for it.

#include <QWidget>

namespace kestrova {

class WindowWatchFolderNew : public QWidget {
    Q_OBJECT
public:
    static WindowWatchFolderNew& instance();
    static WindowWatchFolderNew* existing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowWatchFolderNew();
};

} // namespace kestrova
