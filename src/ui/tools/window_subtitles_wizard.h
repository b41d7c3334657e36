#pragma once

// The subtitles wizard (676 x 180): what to do with a subtitle file found
// beside an imported video or dropped on a batch row: "Soft Subtitles",
// "Hardburn" or "Ignore" (also Enter, Escape and closing). Its answer goes
// into wizardAnswers().WizardSubtitlesSoft / wizardAnswers().WizardSubtitlesHard; the caller applies it.
// One instance, created hidden on first use; every answer destroys it, so
// each showing starts from the design.

#include "controls/control_layer.h"

#include "ui/tools/disposable_window.h"

#include <QDialog>

#include <functional>

namespace kestrova {

class WindowSubtitlesWizard : public QDialog, public DisposableWindow<WindowSubtitlesWizard> {
    Q_OBJECT
public:
    ~WindowSubtitlesWizard() override;

    PushButton* PushButtonVideoPassthru = nullptr; // "Soft Subtitles"
    PushButton* PushButtonAudioPassthru = nullptr; // "Hardburn"
    PushButton* PushButtonIgnore = nullptr;
    CheckBox* DontShowAgainCheckBox = nullptr; // "Don't show anymore"
    QWidget* PictureCanvas = nullptr;          // the thumbnail of the item it asks for
    Label* LabelDescription = nullptr;

    // Puts the wizard over the main window: its lower edge at the main
    // window's middle, centred over the batch list.
    void placeOverMainWindow();
    // Shows the wizard modally and returns once it has been answered.
    void runModal();
    // Shows it modally without waiting; `answered` runs once it has been
    // answered (and the wizard is gone).
    void ask(std::function<void()> answered);

    void PushButtonVideoPassthru_Action();
    void PushButtonAudioPassthru_Action();
    void PushButtonIgnore_Action();
    void DontShowAgainCheckBox_Action();

    void reject() override; // Escape
protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class DisposableWindow<WindowSubtitlesWizard>;
    WindowSubtitlesWizard();
    void answer(bool hard, bool soft);

    std::function<void()> m_answered;
    bool m_done = false;
};

} // namespace kestrova
