#pragma once

// The small window through which the user registers an ffmpeg build chosen
// on disk: its path and checksum, then copy it into the per-user folder and
// use the copy, use it where it is, or cancel. It closes itself once an
// executable is registered.

#include "controls/control_layer.h"

#include <QDialog>

#include <functional>

namespace kestrova {

struct CheckJudgement;

class WindowAddFFmpeg : public QDialog {
    Q_OBJECT
public:
    static WindowAddFFmpeg& instance();

    Label* LabelChecksum = nullptr;
    PushButton* UseAndCopyButton = nullptr; // "Use and Copy to User Data Folder (Recommended)"
    PushButton* UseButton = nullptr;        // "Use"
    PushButton* CancelButton = nullptr;     // "Cancel"

    QString addFFmpegPath; // the chosen file, empty when none

    // Asks for the file, shows its path and checksum and opens the window
    // modally; nothing when no file was chosen.
    void SelectFFmpeg();
    // The same with a file already chosen (the dialog is skipped). The
    // checksum is worked out beside the window and shown once it is known;
    // where the file's folder does not answer, the window says so.
    void prepareFor(const QString& path);
    // True until the checksum of the file chosen last is shown.
    bool workingOutChecksum() const { return m_checksumPending; }

    // Each checks the file (runs it) beside the window, then registers it
    // (the first as a copy in the per-user folder, made beside the window
    // too); the buttons wait meanwhile.
    void UseAndCopyButton_Action();
    void UseButton_Action();
    bool registering() const { return m_registering; }
    void CancelButton_Action();

protected:
    void showEvent(QShowEvent* event) override;

private:
    WindowAddFFmpeg();
    bool registerChecked(const QString& file, const CheckJudgement& check);
    void copyAndRegister(const QString& source, quint64 turn);
    // Looks at `file` beside the window (telling a folder that does not
    // answer), then runs `then` here.
    void lookThen(const QString& file, std::function<void()> then);
    void setRegistering(bool registering);
    // Says on the window which folder a look or a check waits on.
    void tellHeld(const QString& heldOn);

    bool m_registering = false;
    quint64 m_registration = 0; // the registration under way; a later one or a cancel drops it

    quint64 m_checksumRead = 0; // the checksum read of the file chosen last
    bool m_checksumPending = false;
};

} // namespace kestrova
