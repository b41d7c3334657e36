#pragma once

// The ffmpeg builds installed by the system rather than chosen as a static
// file: the distribution's package, an ffmpeg found on the PATH, and a build
// the user installed locally (~/.local/bin, /opt). A system ffmpeg is used
// where it is, never copied, so that it keeps its security updates.

#include "ffmpeg/ffmpeg_check.h"

#include <QString>

namespace kestrova {

enum class PackageBuild {
    Distribution, // the distribution's package (apt install ffmpeg): /usr/bin/ffmpeg
    OnPath,       // the first "ffmpeg" on the PATH
    Local,        // chosen by the user, starting in ~/.local/bin or /opt
};

struct PackageBuildTexts {
    QString caption;  // the install window's button
    QString notFound; // also shown for any failure
    QString success;
    QString helpUrl; // opened by the button's "?"
};

PackageBuildTexts packageBuildTextsFor(PackageBuild build);

// For the local build: the chooser's title, its start folder, and the text
// shown when the chosen file is no ffmpeg.
QString localBuildChooserTitle();
QString localBuildStartFolder();
QString notAnFFmpegBuildText(); // "This does not seems to be a FFmpeg file."

// Where the fixed-path builds lie: the distribution's path, or the ffmpeg
// on the PATH; empty when there is none.
QString packageBuildPath(PackageBuild build);
// The distribution's path, for tests and the window.
QString distributionFFmpegPath();

struct PackageBuildResult {
    bool added = false;
    QString message;   // the success, not-found or rejection message to show
    QString checkText; // the version check's text, for the manager's information pane
};

// Adds the build at `path` (the fixed path of the build, or the file the
// user chose for the local build): not found when there is no file there;
// rejected with notAnFFmpegBuildText() when its check is not a real
// ffmpeg's; otherwise registered (the batch is emptied) with the success
// message. The display name is the file's name.
PackageBuildResult addPackageBuild(PackageBuild build, const QString& path);

// The same in two steps, for a window that looks at the file beside itself:
// the look (whether a file is there, and its check, which runs it) may run
// on any thread; the adding, from the look, on the main thread.
struct PackageBuildLook {
    QString path;
    bool isFile = false;
    CheckJudgement check;
};
PackageBuildLook lookAtPackageBuild(const QString& path);
PackageBuildResult addLookedPackageBuild(PackageBuild build, const PackageBuildLook& look);

} // namespace kestrova
