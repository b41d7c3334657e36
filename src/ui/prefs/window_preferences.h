#pragma once

// The preferences window "Options". Its option controls (named Pref...) show
// and edit prefs(), the store of every preference: a change in a control is
// stored there at once, and the window shows prefs() again whenever it is
// shown and whenever the settings reader or another part of the program
// reports a change (prefsHost().preferencesChanged(), which the main
// window's host hands to showPreferenceValues()).
//
// There is one instance, created hidden on first use and kept for the whole
// run: closing the window only hides it.

#include "controls/control_layer.h"
#include "prefs/preferences.h"

#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QPainter;

namespace kestrova {

class ListBox;
class PagePanel;

// A label that acts as a tab: pressed, then released, it runs its handlers.
class TabLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void(int x, int y)> onMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

class WindowPreferences : public QWidget {
    Q_OBJECT
public:
    // The window, created hidden (with its controls, its rows and its
    // opening steps) on the first call.
    static WindowPreferences& instance();
    // The window if it was created, else null.
    static WindowPreferences* existing();
    // Tests: destroys the instance so that the next call makes a new one.
    static void destroyInstanceForTesting();

    ~WindowPreferences() override;

    // Pages of PagePanelPreferences.
    enum Page { GeneralPage = 0, ConvertPage = 1, LatestVersionPage = 2, PresetManagerPage = 3 };

    // --- Controls, in creation order -------------------------------------
    PagePanel* PagePanelPreferences = nullptr;
    PushButton* ResetSettingsButton = nullptr; // "Reset Settings"
    PopupMenu* PrefPreviewPlayer = nullptr;
    Label* PreviewPlayerLabel = nullptr;
    TextField* PrefAnalyzeduration = nullptr;
    Label* AnalyzeDurationLabel = nullptr;
    TextField* PrefProbeSize = nullptr;
    Label* ProbeSizeLabel = nullptr;
    CheckBox* PrefShowPassthruWizard = nullptr;
    CheckBox* PrefHideVideoThumbnail = nullptr;
    CheckBox* PrefStartEncodingAfterAddingFiles = nullptr;
    CheckBox* PrefEditMessageMetadataRotate = nullptr;
    CheckBox* PrefSCloseSettingsWindowWhenConverting = nullptr;
    QFrame* GeneralOptionsSeparator = nullptr;
    PopupMenu* PrefCoreSelecting = nullptr;
    Label* CPUCoresLabel = nullptr;
    PopupMenu* PrefMaxBatchThreads = nullptr;
    Label* MaxBatchThreadsLabel = nullptr;
    PopupMenu* PrefSubsAutoAdding = nullptr;
    Label* RelatedSubtitlesLabel = nullptr;
    PopupMenu* PrefSubsCharsetEncoding = nullptr;
    Label* SubsCharsetLabel = nullptr;
    QFrame* SubtitleDefaultsSeparator = nullptr;
    CheckBox* PrefShowNotification = nullptr;
    CheckBox* PrefSendtoTrash = nullptr;
    PopupMenu* PrefAfterFinished = nullptr;
    Label* WhenFinishedLabel = nullptr;
    QFrame* WhenFinishedSeparator = nullptr;
    CheckBox* PrefEditCommandLine = nullptr;
    QFrame* CommandLineSeparator = nullptr;
    ComboBox* PrefSuffixText = nullptr;
    CheckBox* PrefSuffix = nullptr;
    ComboBox* PrefPrefixText = nullptr;
    CheckBox* PrefPrefix = nullptr;
    CheckBox* PrefKeepDate = nullptr;
    CheckBox* PrefDeleteTargetFileafterError = nullptr;
    CheckBox* PrefDeleteTargetFile = nullptr;
    CheckBox* PrefOverwriteFiles = nullptr;
    TextField* PrefSubFolderName = nullptr;
    Label* SubFolderNameLabel = nullptr;
    CheckBox* PrefUseSubFolder = nullptr;
    CheckBox* PrefOutputFolderSameAsSource = nullptr;
    CheckBox* PrefAskForFileName = nullptr;
    TextField* PrefOutputFolder = nullptr;
    PushButton* DestinationFolderButton = nullptr; // "Destination Folder"
    PushButton* CheckLatestFFmpegButton = nullptr; // "Check For Latest FFmpeg" (hidden)
    PushButton* RemovePresetButton = nullptr;      // "Remove Preset"
    PushButton* OpenPresetFolderButton = nullptr;  // "Open Preset Folder"
    ListBox* UserPresetList = nullptr;
    QFrame* PreviewPlayerSeparator = nullptr;
    CheckBox* PrefOpenOptionWindow = nullptr;
    TabLabel* GeneralTab = nullptr;       // "General"
    TabLabel* ConvertTab = nullptr;       // "Convert"
    TabLabel* PresetManagerTab = nullptr; // "Preset Manager"

    // --- Handlers ----------------------------------------------------------
    void ResetSettingsButton_Action();
    void PrefPreviewPlayer_Open();
    void PrefHideVideoThumbnail_Action();
    void DestinationFolderButton_Action();
    // A destination folder typed into PrefOutputFolder, taken when the
    // typing ends (Return, leaving the field, closing the window): kept
    // when it is a full path of a folder that exists or can be made and
    // that may be written; otherwise refused with a notice, and the field
    // shows the destination in use again.
    void PrefOutputFolder_EditingFinished();
    void CheckLatestFFmpegButton_Action();
    void RemovePresetButton_Action();
    void OpenPresetFolderButton_Action();
    bool UserPresetList_KeyDown(const QString& key);
    bool UserPresetList_CellBackgroundPaint(QPainter& g, int row, int column);
    bool GeneralTab_MouseDown(int x, int y);
    void GeneralTab_MouseUp(int x, int y);
    bool ConvertTab_MouseDown(int x, int y);
    void ConvertTab_MouseUp(int x, int y);
    bool PresetManagerTab_MouseDown(int x, int y);
    void PresetManagerTab_MouseUp(int x, int y);
    // True cancels the close (the window is hidden instead).
    bool Event_CancelClose(bool appQuitting);
    void Event_Open();

    // Refills UserPresetList from the per-user folder. Always false.
    bool loadUserPresetsIntoList();

    // Shows the values of prefs() in the controls.
    void showPreferenceValues();
    // True while a destination folder chosen or typed is looked at beside
    // the window.
    bool lookingAtDestination() const { return m_destinationLooks > 0; }

    // --- Outside services (tests put their own in place) -----------------
    // The folder chosen in the destination dialog; empty when cancelled.
    std::function<QString()> chooseDestinationFolder;
    // Whether the program may write into a folder.
    std::function<bool(const QString& folder)> isFolderWritable;
    // A modal notice: plain, or a warning with the exclamation icon.
    std::function<void(bool warning, const QString& text)> showNotice;
    // Starts the online lookup of the latest ffmpeg version; none is set
    // until the ffmpeg management offers one.
    std::function<void()> startLatestVersionLookup;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Escape closes the window as its close box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the look beside the window found of a destination folder.
    struct DestinationLook {
        bool isFile = false;   // a file stands under the name
        bool there = false;    // the folder is there (or was made)
        bool writable = false; // and the program may write into it
    };
    // Looks at `folder` beside the window (makes it when `make`), and runs
    // `then` with what it found unless another folder was asked for since.
    void lookAtDestination(const QString& folder, bool make, std::function<void(const DestinationLook& look)> then);
    quint64 m_destinationAsked = 0;
    int m_destinationLooks = 0; // under way
    // The typed folder whose look is under way.
    QString m_destinationTyped;

    WindowPreferences();

    void Layout();
    void CreateControls();
    void createPagePanel();
    void createPageControls();
    void bindToPreferences();
    void bindControl(CheckBox* box, bool Preferences::*field);
    void bindControl(PopupMenu* popup, qint64 Preferences::*field);
    void bindControl(TextField* field, QString Preferences::*member);
    void bindControl(ComboBox* combo, QString Preferences::*member);
    template <class TextControl>
    void bindText(TextControl* control, QString Preferences::*field);
    void removeSelectedPresets();
    // Makes the folder the destination of new items and shows it.
    void useDestination(const QString& folder);

    bool m_showingValues = false;
    bool m_takingDestination = false;
    // Shows one preference in its control, one per bound control.
    std::vector<std::function<void()>> m_showValues;
};

} // namespace kestrova
