#pragma once

// The install help window: where to get an ffmpeg, and the ways to add one
// (a build chosen on disk, the distribution's package, the one on the PATH,
// a locally installed build). Shown modally; every request makes a new one,
// which closes itself once an executable is registered.

#include "controls/control_layer.h"
#include "ffmpeg/package_builds.h"

#include <QDialog>

class QGroupBox;

namespace kestrova {

class WindowInstallFFmpeg : public QDialog {
    Q_OBJECT
public:
    // Shows a new install window modally over `parent`.
    static void showModal(QWidget* parent = nullptr);

    explicit WindowInstallFFmpeg(QWidget* parent = nullptr);
    ~WindowInstallFFmpeg() override;

    // The addresses of the page buttons, in the order of the buttons
    // "Download 1" to "Download 4", "Scripts" (left), "Scripts" (right).
    static QStringList pageAddresses();

    QWidget* Canvas1 = nullptr;
    Label* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    Label* Label2 = nullptr;
    Label* Label4 = nullptr;
    QWidget* Canvas2 = nullptr;
    Label* Label5 = nullptr;
    PushButton* PushButton7 = nullptr;  // "Download 1"
    PushButton* PushButton8 = nullptr;  // "Download 2"
    PushButton* PushButton9 = nullptr;  // "Download 3"
    PushButton* PushButton5 = nullptr;  // "Scripts"
    PushButton* PushButton16 = nullptr; // "Download 4"
    PushButton* PushButton6 = nullptr;  // "Scripts"
    QGroupBox* GroupBox2 = nullptr;
    PushButton* PushButton1 = nullptr;  // "Add an ffmpeg executable… (Recommended)"
    PushButton* PushButton4 = nullptr;  // "Cancel"
    PushButton* PushButton10 = nullptr; // the distribution's build
    PushButton* PushButton11 = nullptr; // "?"
    PushButton* PushButton12 = nullptr; // the build on the PATH
    PushButton* PushButton13 = nullptr; // "?"
    PushButton* PushButton14 = nullptr; // a local build, chosen
    PushButton* PushButton15 = nullptr; // "?"

    void PushButton1_Action();
    void PushButton4_Action();
    void PushButton10_Action();
    void PushButton12_Action();
    void PushButton14_Action();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape presses no button here (there is no cancel button); Return
    // presses the default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addBuild(PackageBuild build, const QString& path);
};

} // namespace kestrova
