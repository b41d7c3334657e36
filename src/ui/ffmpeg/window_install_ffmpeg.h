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

    QWidget* LogoCanvas = nullptr;
    Label* TitleLabel = nullptr;
    QGroupBox* DownloadGroupBox = nullptr;
    Label* NeedFFmpegLabel = nullptr;
    Label* CompileLabel = nullptr;
    QWidget* ExecutableIconCanvas = nullptr;
    Label* DownloadLabel = nullptr;
    PushButton* GitHubBuildsButton = nullptr;    // "Download 1"
    PushButton* StaticBuildsButton = nullptr;    // "Download 2"
    PushButton* FFmpegDownloadsButton = nullptr; // "Download 3"
    PushButton* BuildScriptButton = nullptr;     // "Scripts"
    PushButton* VideoHelpButton = nullptr;       // "Download 4"
    PushButton* CompileGuideButton = nullptr;    // "Scripts"
    QGroupBox* AddGroupBox = nullptr;
    PushButton* AddExecutableButton = nullptr;     // "Add an ffmpeg executable… (Recommended)"
    PushButton* CancelButton = nullptr;            // "Cancel"
    PushButton* DistributionBuildButton = nullptr; // the distribution's build
    PushButton* DistributionHelpButton = nullptr;  // "?"
    PushButton* PathBuildButton = nullptr;         // the build on the PATH
    PushButton* PathHelpButton = nullptr;          // "?"
    PushButton* LocalBuildButton = nullptr;        // a local build, chosen
    PushButton* LocalHelpButton = nullptr;         // "?"

    void AddExecutableButton_Action();
    void CancelButton_Action();
    void DistributionBuildButton_Action();
    void PathBuildButton_Action();
    void LocalBuildButton_Action();
    // True while a build is looked at and checked beside the window.
    bool addingBuild() const { return m_adding; }

protected:
    void showEvent(QShowEvent* event) override;
    // Escape presses no button here (there is no cancel button); Return
    // presses the default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Adds the build, found where it lies or the file chosen, beside the
    // window.
    void addBuild(PackageBuild build, const QString& chosen);
    bool m_adding = false;
};

} // namespace kestrova
