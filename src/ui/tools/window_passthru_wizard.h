#pragma once

// The add-file wizard (714 x 239) for the selected item: whether its video,
// its audio or both are copied unchanged ("PassThru") into its output
// container, offering only what the container takes, and whether one of the
// source's subtitle streams is added as soft subtitles or burned in.
//
// It is shown modally only when the item's preset is a built-in one and
// something can be passed through; "Continue" applies the answer, "Skip"
// (also Enter, Escape and closing) leaves the item as it was.
// One instance, created hidden on first use; every showing ends with its
// destruction, while an instance that had nothing to ask is kept.

#include "controls/control_layer.h"
#include "records/records_fwd.h"

#include "ui/tools/disposable_window.h"

#include <QDialog>

class QGroupBox;

namespace kestrova {

struct PassthruCheck;

class WindowWizard : public QDialog, public DisposableWindow<WindowWizard> {
    Q_OBJECT
public:
    ~WindowWizard() override;

    // Prepares the wizard for the item (its subtitle streams after "None")
    // and asks, as checkPassThru tells; returns once the answer has been
    // applied. Always false. Without an item, for the selected one.
    static bool InitialiseWizard(const BatchItemPtr& item, bool run);
    static bool InitialiseWizard(bool run);

    CheckBox* CheckBoxDontshowanymore = nullptr;
    PushButton* ContinueButton = nullptr;   // "Continue"
    PushButton* SkipButton = nullptr;       // "Skip"
    QGroupBox* SubtitlesGroupBox = nullptr; // "Subtitles"
    RadioButton* RadioButtonSubSoft = nullptr;
    RadioButton* RadioButtonSubHard = nullptr;
    PopupMenu* PopupMenuSelectSubtitleStream = nullptr;
    QGroupBox* PassthruGroupBox = nullptr; // "Audio/Video Passthru"
    RadioButton* RadioButtonAudioPassthru = nullptr;
    RadioButton* RadioButtonVideoPassthru = nullptr;
    RadioButton* RadioButtonAudioVideoPassthru = nullptr;
    RadioButton* RadioButtonAudioVideoIgnore = nullptr;

    // The row chosen in the stream popup: 0 "None", n the n-th stream.
    qint64 SelectedSubtitleStream = 0;
    // The user left with "Skip".
    bool skipped = false;

    void CheckBoxDontshowanymore_Action();
    void ContinueButton_Action();
    void SkipButton_Action();
    void RadioButtonSubSoft_Action();
    void RadioButtonSubHard_Action();
    void PopupMenuSelectSubtitleStream_Change();
    void RadioButtonAudioPassthru_Action();
    void RadioButtonVideoPassthru_Action();
    void RadioButtonAudioVideoPassthru_Action();
    void RadioButtonAudioVideoIgnore_Action();

    void reject() override; // Escape: "Skip"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class DisposableWindow<WindowWizard>;
    WindowWizard();
    void Event_Open();
    bool initialise(const BatchItemPtr& item, bool run);
    // For the item and its audio record audioIndex: what can be passed
    // through, the wizard shown when something can, the answer
    // applied. True when passthru was possible.
    bool checkPassThru(BatchItemPtr item, qint64 audioIndex, bool run);
    bool checkSubtitlesCompatibility(const BatchItemPtr& item, const QString& rowText);
    void showModally(const BatchItemPtr& item);

    QWidget* PictureCanvas = nullptr;
    // The item the wizard asks for.
    std::weak_ptr<BatchItem> m_item;
};

} // namespace kestrova
