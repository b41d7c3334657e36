#pragma once

// The preference values the program reads while it runs. The preferences
// window edits them and the settings file stores them; code that needs no
// window reads them here, at the moment it acts.
//
// Kinds: a check box is a bool; a pop-up menu is the selected row's index
// (qint64, counted from 0, the design-time row as first value; the row
// texts are the lists below, whose order is part of the settings file); a
// text field or combo box is its text. The rows of the table
// (prefs/preference_rows.inc) say which is which and how each is stored.

#include "records/record_types.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

class QObject;

namespace kestrova {

// One known ffmpeg executable, as the settings file stores it. The entry
// marked isDefault is the one in use (ffmpegCapabilities().CurrentFFmpegExecutable); at most one
// entry carries the mark. An entry whose file was not there when the
// settings were read stays listed, marked missing, until the user removes
// it; it is never the one in use.
struct FFmpegExecutableEntry {
    QString name; // display name
    QString path; // full native path of the executable
    bool isDefault = false;
    bool missing = false; // not stored: the file was not found
};

// The maker's addresses the program is built with: the update check's
// version file, the web site and the download page.
QString DefaultUpdateVersionFileAddress();
QString DefaultWebSiteAddress();
QString DefaultDownloadPageAddress();

// Every preference, from the one table of them (prefs/preference_rows.inc,
// in the order of the settings file), with its first value.
struct Preferences {
#define KESTROVA_PREFERENCE(Type, Name, First, ...) Type Name = First;
#define KESTROVA_SETTINGS_GROUP(Group)
#include "prefs/preference_rows.inc"
#undef KESTROVA_PREFERENCE
#undef KESTROVA_SETTINGS_GROUP

    // ---- Known ffmpeg executables (the ffmpeg manager's list) ----
    std::vector<FFmpegExecutableEntry> FFmpegExecutables;
};

// The one shared instance.
Preferences& prefs();

struct BatchItem;
// "Destination folder is same as source" for an item's output: the
// preference, except for an item a watch folder sent (its output beside the
// source would land in the watched folder).
bool outputFolderSameAsSource(const BatchItem& item);
// "Enable FFmpeg commandline editing" for an item's start: the preference,
// except for an item a watch folder sent (nobody is there to answer).
bool editCommandLineFor(const BatchItem& item);

// ---- Rows of the pop-up menus and combo boxes, in order ----
const QStringList& PrefMaxBatchThreadsRows(); // "1" .. "8"
const QStringList& PrefAfterFinishedRows();
const QStringList& PrefSubsAutoAddingRows();
const QStringList& PrefSubsCharsetEncodingRows(); // 98 encoding names
const QStringList& prefPrefixTextRows();          // also the rows of PrefSuffixText
// The formats of the subtitle extraction window (ExtractSubtitlesFormat,
// kept in the settings file as "SubsExtractToFormat").
const QStringList& subtitleExtractFormatRows();
// The row of SubtitleExtractFormatRows the extraction window last used.
struct SubtitleExtraction {
    qint64 ExtractSubtitlesFormat = 0;
};
// The program's one choice (main thread); back to 0 with
// InitialiseModuleState.
SubtitleExtraction& subtitleExtraction();
// Rows that depend on the machine, made once per run on first use: the two
// fixed rows, then "Use k Cores" for k = 1 .. the processor count; and
// "FFplay" (ffplay, which comes with ffmpeg), then "VLC Player" when a VLC
// player is found.
const QStringList& PrefCoreSelectingRows();
const QStringList& PrefPreviewPlayerRows();
// Tests fix the machine-dependent rows (processorCount 0: no core rows).
void setMachineRowsForTesting(int processorCount, bool vlcFound);
// Tests have the rows made anew, as a start does, the PATH looked at again.
void forgetMachineRowsForTesting();
// VLC is looked for on the PATH on a thread of its own, which nothing waits
// for (a folder of the PATH may not answer): the start-up starts the look
// first thing, so that its answer is in when the settings are read. Until
// it answers, PrefPreviewPlayerRows() gives both rows, so that a stored
// choice of VLC is read as it stands; once it has, a choice of a player
// that is not there goes back to "FFplay".
void startVlcPlayerLook();
bool previewPlayerRowsKnown();
// Runs `then` on the main thread once the look has answered (at once when
// it has), unless `context` is gone by then. Main thread.
void whenPreviewPlayerRowsKnown(QObject* context, std::function<void()> then);

// Rows of PrefAfterFinished.
inline constexpr qint64 AfterFinishedDoNothing = 0;
inline constexpr qint64 AfterFinishedShowFile = 1; // each converted file, after its job
inline constexpr qint64 AfterFinishedShowAll = 2;  // when nothing converts or waits
inline constexpr qint64 AfterFinishedQuit = 3;
inline constexpr qint64 AfterFinishedShutdown = 4;
inline constexpr qint64 AfterFinishedShutdownOnce = 5; // set back to row 0 before it runs
// Rows of PrefSubsAutoAdding.
inline constexpr qint64 SubsAutoAddingIgnore = 0;
inline constexpr qint64 SubsAutoAddingAsk = 1;
inline constexpr qint64 SubsAutoAddingSoft = 2;
inline constexpr qint64 SubsAutoAddingHard = 3;
// Rows of PrefPreviewPlayer.
inline constexpr qint64 PreviewPlayerDefault = 0; // "FFplay"
inline constexpr qint64 PreviewPlayerVLC = 1;

// The text of a row, empty outside the rows.
QString rowText(const QStringList& rows, qint64 row);
// The selected character encoding's name ("UTF-8" by default).
QString prefSubsCharsetEncodingText();

// The VLC player found on PATH ("vlc"), empty when there is none.
QString findVlcPlayer();

// The batch list's left margin: 32 with thumbnails hidden, 158 with them shown
// (thumbnails are drawn only at 158).
inline qint64 batchListLeftMargin()
{
    return prefs().PrefHideVideoThumbnail ? 32 : 158;
}

// The processor count the core rows are made from (0 when unknown).
int processorCountForRows();

} // namespace kestrova
