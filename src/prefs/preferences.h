#pragma once

// The preference values the program reads while it runs. The preferences
// window edits them and the settings file stores them; code that needs no
// window reads them here, at the moment it acts.
//
// Kinds: a check box is a bool; a pop-up menu is the selected row's index
// (Integer, counted from 0, the design-time row as first value; the row
// texts are the lists below, whose order is part of the settings file); a
// text field or combo box is its text.

#include "records/record_types.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace kestrova {

// One known ffmpeg executable, as the settings file stores it. The entry
// marked isDefault is the one in use (CurrentFFmpegExecutable); at most one
// entry carries the mark.
struct FFmpegExecutableEntry {
    QString name;  // display name
    QString path;  // full native path of the executable
    bool isDefault = false;
};

// The addresses the program is built with.
QString DefaultUpdateVersionFileAddress();
QString DefaultWebSiteAddress();
QString DefaultDownloadPageAddress();

struct Preferences {
    // ---- "General" page ----
    // "Max. batch threads": row i lets i + 1 jobs run at once.
    Integer PrefMaxBatchThreads = 0;
    // CPU cores: row 0 no thread option, row 1 all cores, row k >= 2 k - 1 cores.
    Integer PrefCoreSelecting = 0;
    // "Close Settings window when starting encoding"
    bool PrefSCloseSettingsWindowWhenConverting = true;
    // "Show Message when Metadata Rotation is detected"
    bool PrefEditMessageMetadataRotate = true;
    // "Start Encoding after adding files"
    bool PrefStartEncodingAfterAddingFiles = false;
    // "Hide Video Thumbnail" (see BatchListLeftMargin)
    bool PrefHideVideoThumbnail = false;
    // "Use PassThru Wizard when adding files"
    bool PrefShowPassthruWizard = true;
    // "Show Edit window when adding Audio, Subtitle, Filter, .."
    bool PrefOpenOptionWindow = true;
    // "Probe Size" and "Analyze Duration": digits only (at most seven);
    // a number other than 0 adds " -probesize <n>M" / " -analyzeduration <n>M".
    QString PrefProbeSize = QStringLiteral("50");
    QString PrefAnalyzeduration = QStringLiteral("100");
    // "Preview Player": row 0 "WM Player", row 1 "VLC Player" when VLC was found.
    Integer PrefPreviewPlayer = 0;

    // ---- "Convert" page ----
    // Shows the default destination folder's path (OutputPath); nothing reads it.
    QString PrefOutputFolder;
    // "Always request for destination filename"
    bool PrefAskForFileName = false;
    // "Destination folder is same as source"
    bool PrefOutputFolderSameAsSource = false;
    // "Convert to sub folder" and the sub-folder's name
    bool PrefUseSubFolder = false;
    QString PrefSubFolderName;
    // "Always overwrite files" (only stored)
    bool PrefOverwriteFiles = false;
    // "Delete target file after quitting converting"
    bool PrefDeleteTargetFile = true;
    // "Delete target file after FFmpeg error"
    bool PrefDeleteTargetFileafterError = true;
    // "Keep Original Creation/Modified Date from source file"
    bool PrefKeepDate = false;
    // "Prefix" / "Suffix" of output names; the texts are free text or one of
    // PrefPrefixTextRows() ("<video codec>", "<encoding date>", "<preset name>").
    bool PrefPrefix = false;
    QString PrefPrefixText = QStringLiteral("<video codec>");
    bool PrefSuffix = false;
    QString PrefSuffixText = QStringLiteral("<video codec>");
    // "Enable FFmpeg commandline editing"
    bool PrefEditCommandLine = false;
    // "When Finished": rows of PrefAfterFinishedRows(), see AfterFinished* below.
    Integer PrefAfterFinished = 1;
    // "Send Source File to the Trash"
    bool PrefSendtoTrash = false;
    // "Show Notification" (stored under the key "PrefShowNortification")
    bool PrefShowNotification = false;
    // "Default Subs Charset Encoding": read by its row text
    // (PrefSubsCharsetEncodingText()); row 1 is "UTF-8".
    Integer PrefSubsCharsetEncoding = 1;
    // "Related Subtitle Files": rows of PrefSubsAutoAddingRows(), see SubsAutoAdding*.
    Integer PrefSubsAutoAdding = 1;

    // ---- The maker's addresses (the settings file keeps them; no window
    // shows them). The update check fetches the version file; the help
    // menu opens the web site, the update window the download page. Only
    // https addresses are used.
    QString UpdateVersionFileAddress = DefaultUpdateVersionFileAddress();
    QString WebSiteAddress = DefaultWebSiteAddress();
    QString DownloadPageAddress = DefaultDownloadPageAddress();

    // ---- Known ffmpeg executables (the ffmpeg manager's list) ----
    std::vector<FFmpegExecutableEntry> FFmpegExecutables;
};

// The one shared instance.
Preferences& prefs();

// ---- Rows of the pop-up menus and combo boxes, in order ----
const QStringList& PrefMaxBatchThreadsRows();     // "1" .. "8"
const QStringList& PrefAfterFinishedRows();
const QStringList& PrefSubsAutoAddingRows();
const QStringList& PrefSubsCharsetEncodingRows(); // 98 encoding names
const QStringList& PrefPrefixTextRows();          // also the rows of PrefSuffixText
// Rows that depend on the machine, made once per run on first use: the two
// fixed rows, then "Use k Cores" for k = 1 .. the processor count; and
// "WM Player", then "VLC Player" when a VLC player is found.
const QStringList& PrefCoreSelectingRows();
const QStringList& PrefPreviewPlayerRows();
// Tests fix the machine-dependent rows (processorCount 0: no core rows).
void setMachineRowsForTesting(int processorCount, bool vlcFound);

// Rows of PrefAfterFinished.
inline constexpr Integer AfterFinishedDoNothing = 0;
inline constexpr Integer AfterFinishedShowFile = 1;     // each converted file, after its job
inline constexpr Integer AfterFinishedShowAll = 2;      // when nothing converts or waits
inline constexpr Integer AfterFinishedQuit = 3;
inline constexpr Integer AfterFinishedShutdown = 4;
inline constexpr Integer AfterFinishedShutdownOnce = 5; // set back to row 0 before it runs
// Rows of PrefSubsAutoAdding.
inline constexpr Integer SubsAutoAddingIgnore = 0;
inline constexpr Integer SubsAutoAddingAsk = 1;
inline constexpr Integer SubsAutoAddingSoft = 2;
inline constexpr Integer SubsAutoAddingHard = 3;
// Rows of PrefPreviewPlayer.
inline constexpr Integer PreviewPlayerDefault = 0; // "WM Player"
inline constexpr Integer PreviewPlayerVLC = 1;

// The text of a row, empty outside the rows.
QString rowText(const QStringList& rows, Integer row);
// The selected character encoding's name ("UTF-8" by default).
QString PrefSubsCharsetEncodingText();

// The VLC player found on PATH ("vlc"), empty when there is none.
QString findVlcPlayer();

// The batch list's left margin: 32 with thumbnails hidden, 158 with them shown
// (thumbnails are drawn only at 158).
inline Integer BatchListLeftMargin()
{
    return prefs().PrefHideVideoThumbnail ? 32 : 158;
}

// The processor count the core rows are made from (0 when unknown).
int processorCountForRows();

} // namespace kestrova
