/*
 * Builds a one-shot modal dialog and turns whichever way the user leaves it into a pair of flags
 * in wizardAnswers(). The three buttons, reject() and closeEvent() all end in answer(), which acts
 * on its first call alone. A caller either waits in runModal() or hands a callback to ask(), and
 * reads the flags once control comes back; the dialog's result code tells nothing. After its
 * answer the window is spent: it takes itself out of use with forget() and is deleted on a later
 * turn of the event loop.
 */
#include "ui/tools/window_subtitles_wizard.h"

#include "app/main_window_host.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "media/wizard_answers.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_file.h"
#include "tools/wizard_rules.h"
#include "ui/tools/thumbnail_canvas.h"

#include <QCloseEvent>

namespace kestrova {

namespace {

PushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new PushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
    // then take Enter away from the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

WindowSubtitlesWizard::WindowSubtitlesWizard()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowSubtitlesWizard"));
    setShownTitle(*this, QStringLiteral("Subtitles Wizard"));
    setFixedSize(676, 180);
    setModal(true);

    PushButtonVideoPassthru =
        makeButton(this, "PushButtonVideoPassthru", QStringLiteral("Soft Subtitles"), QRect(531, 139, 125, 20));
    PushButtonAudioPassthru =
        makeButton(this, "PushButtonAudioPassthru", QStringLiteral("Hardburn"), QRect(394, 139, 125, 20));
    PushButtonIgnore = makeButton(this, "PushButtonIgnore", QStringLiteral("Ignore"), QRect(292, 139, 90, 20));
    // Enter answers "Ignore" (and Escape, through reject()).
    PushButtonIgnore->setDefault(true);
    DontShowAgainCheckBox = new CheckBox(QStringLiteral("Don't show anymore"), this);
    DontShowAgainCheckBox->setObjectName(QStringLiteral("DontShowAgainCheckBox"));
    DontShowAgainCheckBox->setGeometry(20, 140, 195, 20);
    PictureCanvas = new ThumbnailCanvas(ThumbnailCanvas::Placement::TopLeft, this);
    PictureCanvas->setObjectName(QStringLiteral("PictureCanvas"));
    PictureCanvas->setGeometry(20, 20, 164, 114);
    LabelDescription =
        new Label(QStringLiteral("Associated subtitle file found.\r\n\r\n"
                                 "Do you want to use this as Hardburning subtitles or Soft Subtitles?\r\n"),
                  this);
    LabelDescription->setObjectName(QStringLiteral("LabelDescription"));
    LabelDescription->setGeometry(212, 20, 444, 107);
    LabelDescription->setWordWrap(true);
    LabelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDescription->setTextFormat(Qt::PlainText);

    connect(PushButtonVideoPassthru, &QPushButton::clicked, this,
            &WindowSubtitlesWizard::PushButtonVideoPassthru_Action);
    connect(PushButtonAudioPassthru, &QPushButton::clicked, this,
            &WindowSubtitlesWizard::PushButtonAudioPassthru_Action);
    connect(PushButtonIgnore, &QPushButton::clicked, this, &WindowSubtitlesWizard::PushButtonIgnore_Action);
    connect(DontShowAgainCheckBox, &CheckBox::changed, this, &WindowSubtitlesWizard::DontShowAgainCheckBox_Action);

    // Event_Open: the light appearance has a white window.
    applySecondaryWindowBackground(this);
}

WindowSubtitlesWizard::~WindowSubtitlesWizard()
{
    forget(this);
}

void WindowSubtitlesWizard::placeOverMainWindow()
{
    const QWidget* main = mainWindowHost().window();
    if (!main)
        return;
    const QRect frame = main->geometry();
    move(wizardPlacement(frame.x(), frame.y(), frame.height(), mainWindowHost().batchListWidth(), width(), height()));
}

void WindowSubtitlesWizard::runModal()
{
    exec();
}

void WindowSubtitlesWizard::ask(std::function<void()> answered)
{
    // Stored before the dialog opens, as open() returns at once and the answer comes from the
    // event loop later.
    m_answered = std::move(answered);
    open();
}

void WindowSubtitlesWizard::PushButtonVideoPassthru_Action()
{
    answer(false, true);
}

void WindowSubtitlesWizard::PushButtonAudioPassthru_Action()
{
    answer(true, false);
}

void WindowSubtitlesWizard::PushButtonIgnore_Action()
{
    answer(false, false);
}

// QDialog's own reject() is not called: it would hide the window with the flags still at whatever
// an earlier wizard left in them.
void WindowSubtitlesWizard::reject()
{
    answer(false, false);
}

void WindowSubtitlesWizard::closeEvent(QCloseEvent* event)
{
    // answer() hides the window and schedules its deletion itself, so Qt's own closing is turned
    // down.
    event->ignore();
    answer(false, false);
}

void WindowSubtitlesWizard::DontShowAgainCheckBox_Action()
{
    // Takes effect with the tick itself, so it stands whichever answer follows.
    if (DontShowAgainCheckBox->value()) {
        prefs().PrefSubsAutoAdding = SubsAutoAddingIgnore;
        prefsHost().preferencesChanged();
    }
    SavePreferences();
}

void WindowSubtitlesWizard::answer(bool hard, bool soft)
{
    if (m_done)
        return;
    // Set before hide() and done(), so that a close or reject arriving before the deletion cannot
    // overwrite the flags.
    m_done = true;
    wizardAnswers().WizardSubtitlesHard = hard;
    wizardAnswers().WizardSubtitlesSoft = soft;
    // The next use makes a new wizard from the design.
    forget(this);
    hide();
    done(QDialog::Accepted);
    deleteLater();
    if (m_answered) {
        // Moved into a local, so the running callback no longer lives in the window; with forget()
        // already called, it may ask for a new wizard.
        const std::function<void()> answered = std::move(m_answered);
        answered();
    }
}

} // namespace kestrova
