/*
 * Asks in a modal dialog which streams of a batch item are copied unchanged and which subtitle
 * stream goes along, then applies the answer to the item. InitialiseWizard fills the single
 * instance for the item; checkPassThru works out what can be offered, shows the window through
 * showModally and applies the result once exec has returned. The button handlers do not touch the
 * item: they record the answers in wizardAnswers(), which outlives the window, and in the members
 * skipped and SelectedSubtitleStream. The shared flags therefore have to be brought in line with
 * the buttons before each showing.
 */
#include "ui/tools/window_passthru_wizard.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "app/shown_title.h"
#include "app/ui_services.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/item_target.h"
#include "controls/window_wait.h"
#include "media/wizard_answers.h"
#include "platform/native_names.h"
#include "prefs/preferences.h"
#include "prefs/prefs_host.h"
#include "prefs/settings_file.h"
#include "records/batch_item.h"
#include "tools/wizard_rules.h"
#include "ui/tools/thumbnail_canvas.h"

#include <QCloseEvent>
#include <QGroupBox>

#include <type_traits>

namespace kestrova {

namespace {

// A control inside a group box, placed by its window coordinates.
template <class Control>
Control* inGroup(QGroupBox* group, const char* name, const QString& caption, const QRect& windowGeometry)
{
    auto* control = new Control(group);
    control->setObjectName(QLatin1String(name));
    // The caption is set only on classes derived from QAbstractButton. For another class the call
    // is not compiled at all, so the popup can come through here with an empty caption.
    if constexpr (std::is_base_of_v<QAbstractButton, Control>)
        control->setText(caption);
    // A child is placed relative to its group, so the group's corner is taken off: "Soft
    // Subtitles" at (200, 148) in the group at (188, 80) lands at (12, 68). The group needs its
    // own geometry before this runs.
    control->setGeometry(windowGeometry.translated(-group->pos()));
    return control;
}

} // namespace

// The initial values are set before the signals are connected, so building the window runs none of
// the handlers. Event_Open comes last and sets the shared subtitle flags to match the Soft button
// selected here.
WindowWizard::WindowWizard() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WindowWizard"));
    setShownTitle(*this, QStringLiteral("Wizard"));
    setFixedSize(714, 239);
    setModal(true);

    CheckBoxDontshowanymore = new CheckBox(QStringLiteral("Don't show anymore"), this);
    CheckBoxDontshowanymore->setObjectName(QStringLiteral("CheckBoxDontshowanymore"));
    CheckBoxDontshowanymore->setGeometry(20, 205, 156, 20);
    ContinueButton = new PushButton(QStringLiteral("Continue"), this);
    ContinueButton->setObjectName(QStringLiteral("ContinueButton"));
    ContinueButton->setGeometry(614, 202, 80, 24);
    // Without auto-default, Enter on a focused Continue button goes on to the dialog's default
    // button, which is Skip.
    ContinueButton->setAutoDefault(false);
    SkipButton = new PushButton(QStringLiteral("Skip"), this);
    SkipButton->setObjectName(QStringLiteral("SkipButton"));
    SkipButton->setGeometry(522, 202, 80, 24);
    SkipButton->setAutoDefault(false);
    SkipButton->setDefault(true); // Enter skips

    SubtitlesGroupBox = new QGroupBox(QStringLiteral("Subtitles"), this);
    SubtitlesGroupBox->setObjectName(QStringLiteral("SubtitlesGroupBox"));
    SubtitlesGroupBox->setGeometry(188, 80, 515, 96);
    RadioButtonSubSoft = inGroup<RadioButton>(SubtitlesGroupBox, "RadioButtonSubSoft", QStringLiteral("Soft Subtitles"),
                                              QRect(200, 148, 117, 20));
    RadioButtonSubSoft->setValue(true);
    RadioButtonSubHard = inGroup<RadioButton>(SubtitlesGroupBox, "RadioButtonSubHard",
                                              QStringLiteral("Hardburn Subtitles"), QRect(336, 148, 144, 20));
    PopupMenuSelectSubtitleStream =
        inGroup<PopupMenu>(SubtitlesGroupBox, "PopupMenuSelectSubtitleStream", QString(), QRect(200, 109, 494, 20));

    PassthruGroupBox = new QGroupBox(QStringLiteral("Audio/Video Passthru"), this);
    PassthruGroupBox->setObjectName(QStringLiteral("PassthruGroupBox"));
    PassthruGroupBox->setGeometry(188, 13, 515, 60);
    RadioButtonAudioPassthru = inGroup<RadioButton>(PassthruGroupBox, "RadioButtonAudioPassthru",
                                                    QStringLiteral("Audio Passthru"), QRect(278, 41, 118, 20));
    RadioButtonVideoPassthru = inGroup<RadioButton>(PassthruGroupBox, "RadioButtonVideoPassthru",
                                                    QStringLiteral("Video Passthru"), QRect(406, 41, 116, 20));
    RadioButtonAudioVideoPassthru =
        inGroup<RadioButton>(PassthruGroupBox, "RadioButtonAudioVideoPassthru",
                             QStringLiteral("Video + Audio Passthru"), QRect(530, 41, 170, 20));
    RadioButtonAudioVideoIgnore = inGroup<RadioButton>(PassthruGroupBox, "RadioButtonAudioVideoIgnore",
                                                       QStringLiteral("Ignore"), QRect(199, 41, 70, 20));
    RadioButtonAudioVideoIgnore->setValue(true);
    // These stay disabled until checkPassThru knows what is possible; "Ignore" is left enabled as
    // the answer that fits in any case.
    for (RadioButton* answer : {RadioButtonAudioPassthru, RadioButtonVideoPassthru, RadioButtonAudioVideoPassthru})
        answer->setEnabled(false);
    // From left to right "Ignore" comes first; in the tab order it is last.
    setTabOrder(RadioButtonAudioPassthru, RadioButtonVideoPassthru);
    setTabOrder(RadioButtonVideoPassthru, RadioButtonAudioVideoPassthru);
    setTabOrder(RadioButtonAudioVideoPassthru, RadioButtonAudioVideoIgnore);

    PictureCanvas = new ThumbnailCanvas(ThumbnailCanvas::Placement::Centred, this);
    PictureCanvas->setObjectName(QStringLiteral("PictureCanvas"));
    PictureCanvas->setGeometry(11, 0, 165, 195);

    connect(CheckBoxDontshowanymore, &CheckBox::changed, this, &WindowWizard::CheckBoxDontshowanymore_Action);
    connect(ContinueButton, &QPushButton::clicked, this, &WindowWizard::ContinueButton_Action);
    connect(SkipButton, &QPushButton::clicked, this, &WindowWizard::SkipButton_Action);
    connect(RadioButtonSubSoft, &RadioButton::changed, this, &WindowWizard::RadioButtonSubSoft_Action);
    connect(RadioButtonSubHard, &RadioButton::changed, this, &WindowWizard::RadioButtonSubHard_Action);
    connect(PopupMenuSelectSubtitleStream, &PopupMenu::changed, this,
            &WindowWizard::PopupMenuSelectSubtitleStream_Change);
    connect(RadioButtonAudioPassthru, &RadioButton::changed, this, &WindowWizard::RadioButtonAudioPassthru_Action);
    connect(RadioButtonVideoPassthru, &RadioButton::changed, this, &WindowWizard::RadioButtonVideoPassthru_Action);
    connect(RadioButtonAudioVideoPassthru, &RadioButton::changed, this,
            &WindowWizard::RadioButtonAudioVideoPassthru_Action);
    connect(RadioButtonAudioVideoIgnore, &RadioButton::changed, this,
            &WindowWizard::RadioButtonAudioVideoIgnore_Action);
    Event_Open();
}

WindowWizard::~WindowWizard()
{
    // For a wizard that was shown, checkPassThru has already called this; here it covers an
    // instance that ends in another way.
    forget(this);
}

// Runs once per instance, from the constructor. An instance kept for a later item does not pass
// here again, which is why showModally sets the two flags anew.
void WindowWizard::Event_Open()
{
    applySecondaryWindowBackground(this);
    wizardAnswers().WizardSubtitlesHard = false;
    wizardAnswers().WizardSubtitlesSoft = true;
}

bool WindowWizard::InitialiseWizard(const BatchItemPtr& item, bool run)
{
    // Left before instance() is reached, so a call with run false does not create the window.
    if (!run)
        return false;
    return instance().initialise(item, run);
}

bool WindowWizard::InitialiseWizard(bool run)
{
    return InitialiseWizard(selectedItem(), run);
}

bool WindowWizard::initialise(const BatchItemPtr& item, bool run)
{
    // A caller can still hold an item that has left the batch list; such an item is turned away
    // like a null one.
    if (!item || !BatchItems.contains(item))
        return false;
    // The popup's handler finds its item here, so this is set before the popup is refilled. The
    // reference is weak: the window does not keep a removed item alive.
    m_item = item;
    // The member is declared as a plain QWidget; the cast relies on the constructor having made a
    // ThumbnailCanvas.
    static_cast<ThumbnailCanvas*>(PictureCanvas)->setItem(item);
    // An instance that had nothing to ask still holds the previous item's rows. "None" takes row
    // 0, so with two streams the rows run from 0 to 2.
    PopupMenuSelectSubtitleStream->deleteAllRows();
    PopupMenuSelectSubtitleStream->addRow(QStringLiteral("None"));
    PopupMenuSelectSubtitleStream->addRows(subtitleStreamRows(item->SubtitlesStreams));
    PopupMenuSelectSubtitleStream->setSelectedRowIndex(0);
    checkPassThru(item, 0, run);
    return false;
}

// The item is taken by value, so this call keeps it alive through the modal loop even if it leaves
// the batch list meanwhile.
bool WindowWizard::checkPassThru(BatchItemPtr item, qint64 audioIndex, bool run)
{
    if (!run || !item)
        return false;
    if (item->EncodePresetLoadMethode == 0)
        return false;
    const PassthruCheck check = wizardPassthruOffer(*item, audioIndex);
    for (RadioButton* answer : {RadioButtonVideoPassthru, RadioButtonAudioPassthru, RadioButtonAudioVideoPassthru})
        answer->setEnabled(false);
    // Nothing can be copied unchanged: the item goes to fallBackFromPassthru without a question,
    // and the instance is kept for the next item.
    if (!check.anyPossible()) {
        fallBackFromPassthru(*item, audioIndex, check);
        return false;
    }
    // The widest choice the container allows, selected.
    const auto offer = [](RadioButton* answer, bool audio, bool video) {
        wizardAnswers().WizardAudioPassthru = audio;
        wizardAnswers().WizardVideoPassthru = video;
        answer->setEnabled(true);
        answer->setValue(true);
    };
    // The order runs from narrow to wide, each call overwriting the flags and the selection of the
    // one before. With all three possible, all three buttons are enabled, "Video + Audio Passthru"
    // is selected and both flags are true; with audio alone, only the audio flag is.
    if (check.videoPossible)
        offer(RadioButtonVideoPassthru, false, true);
    if (check.audioPossible)
        offer(RadioButtonAudioPassthru, true, false);
    if (check.bothPossible())
        offer(RadioButtonAudioVideoPassthru, true, true);

    // wizardAnswers().WizardPassthruState is never given another value than 0 (ask).
    showModally(item);
    // Both members are copied out before the instance is given up, so nothing below depends on the
    // window.
    const bool wasSkipped = skipped;
    const qint64 stream = SelectedSubtitleStream;
    // A shown wizard ends with its window; the next use makes a new one.
    forget(this);
    deleteLater();

    // Still true, because the result tells that passthru was possible, not that it was chosen.
    if (wasSkipped)
        return true;
    // Reached with "Ignore" too: both passthru flags are then false, but the chosen subtitle row
    // is still handed on, 0 standing for "None".
    addWizardSubtitle(*item, stream, wizardAnswers().WizardSubtitlesSoft, wizardAnswers().WizardSubtitlesHard,
                      prefSubsCharsetEncodingText(), wizardAnswers().WizardVideoPassthru);
    applyPassthruAnswer(*item, audioIndex, wizardAnswers().WizardVideoPassthru, wizardAnswers().WizardAudioPassthru,
                        check);
    return true;
}

void WindowWizard::showModally(const BatchItemPtr& item)
{
    // Without a main window there is nothing to align with, and the dialog keeps its default
    // position.
    if (const QWidget* main = mainWindowHost().window()) {
        const QRect frame = main->geometry();
        move(wizardPlacement(frame.x(), frame.y(), frame.height(), mainWindowHost().batchListWidth(), width(),
                             height()));
    }
    setShownTitle(*this,
                  QStringLiteral("Wizard for ")
                      + (item->sourcePath ? platform::shownName(item->sourcePath->name()) : QString()));
    skipped = false;
    // The subtitle answer follows the button shown selected, whatever an
    // earlier wizard left in the flags.
    wizardAnswers().WizardSubtitlesSoft = RadioButtonSubSoft->value();
    wizardAnswers().WizardSubtitlesHard = RadioButtonSubHard->value();
    // exec returns only when the wizard has been answered, so the wait window is closed before it.
    WindowWait::closeIfOpen();
    exec();
}

// The outcome lies in the buttons, as the result is false on every path. On "None" both are
// disabled. A stream that does not fit the container leaves only Hard enabled and selects it,
// which can lead into RadioButtonSubHard_Action and its refusal.
bool WindowWizard::checkSubtitlesCompatibility(const BatchItemPtr& item, const QString& rowText)
{
    if (!item)
        return false;
    const bool fits = subtitleStreamFitsContainer(item->EncodeContainer, item->EncodeFileExtension, rowText);
    if (PopupMenuSelectSubtitleStream->selectedRowIndex() < 1) {
        RadioButtonSubSoft->setEnabled(false);
        RadioButtonSubHard->setEnabled(false);
        return false;
    }
    RadioButtonSubSoft->setEnabled(fits);
    RadioButtonSubHard->setEnabled(true);
    if (!fits)
        RadioButtonSubHard->setValue(true);
    return false;
}

void WindowWizard::PopupMenuSelectSubtitleStream_Change()
{
    checkSubtitlesCompatibility(m_item.lock(), PopupMenuSelectSubtitleStream->selectedText());
    // Read after the check: a refused hard-burn has put the popup back on
    // "None".
    SelectedSubtitleStream = PopupMenuSelectSubtitleStream->selectedRowIndex();
}

// This handler and the one for Hard each write both flags, so the two stay opposite.
void WindowWizard::RadioButtonSubSoft_Action()
{
    wizardAnswers().WizardSubtitlesHard = false;
    wizardAnswers().WizardSubtitlesSoft = true;
}

void WindowWizard::RadioButtonSubHard_Action()
{
    // Burned-in subtitles and copied video exclude each other. With video passthru on, the
    // subtitle flags stay as they are and the stream choice goes back to "None".
    if (!wizardAnswers().WizardVideoPassthru) {
        wizardAnswers().WizardSubtitlesHard = true;
        wizardAnswers().WizardSubtitlesSoft = false;
        return;
    }
    showMessageBox(QStringLiteral("Video passthru is enabled.\r\n\r\n"
                                  "Hardburning subtitles needs video encoding. Please disable video passthru."),
                   QString(), this);
    PopupMenuSelectSubtitleStream->setSelectedRowIndex(0);
}

// Each of the four passthru handlers writes both flags, so no value is left over from the answer
// selected before. checkPassThru reads the pair after the window has closed.
void WindowWizard::RadioButtonAudioPassthru_Action()
{
    wizardAnswers().WizardAudioPassthru = true;
    wizardAnswers().WizardVideoPassthru = false;
}

void WindowWizard::RadioButtonVideoPassthru_Action()
{
    wizardAnswers().WizardAudioPassthru = false;
    wizardAnswers().WizardVideoPassthru = true;
}

void WindowWizard::RadioButtonAudioVideoPassthru_Action()
{
    wizardAnswers().WizardAudioPassthru = true;
    wizardAnswers().WizardVideoPassthru = true;
}

void WindowWizard::RadioButtonAudioVideoIgnore_Action()
{
    wizardAnswers().WizardAudioPassthru = false;
    wizardAnswers().WizardVideoPassthru = false;
}

// Only ends exec. The answer is applied afterwards in checkPassThru, where skipped is still false
// from showModally.
void WindowWizard::ContinueButton_Action()
{
    accept();
}

// Ends with accept and not with reject, since reject is overridden to call this method and would
// lead back here. What sets it apart from Continue is skipped, which has to be set before exec
// returns.
void WindowWizard::SkipButton_Action()
{
    wizardAnswers().WizardAudioPassthru = false;
    wizardAnswers().WizardVideoPassthru = false;
    skipped = true;
    accept();
}

// Takes effect on the preferences at once, whichever button ends the wizard later; the wizard on
// screen goes on.
void WindowWizard::CheckBoxDontshowanymore_Action()
{
    if (CheckBoxDontshowanymore->value()) {
        showMessageBox(
            QStringLiteral("Wizard is now disabled.\r\n\r\nYou can always enable it back in the preferences."),
            QString(), this);
        prefs().PrefShowPassthruWizard = false;
        prefs().PrefSubsAutoAdding = SubsAutoAddingIgnore;
    } else {
        prefs().PrefShowPassthruWizard = true;
    }
    prefsHost().preferencesChanged();
    SavePreferences();
}

void WindowWizard::reject()
{
    // Escape is "Skip": the item stays as it was.
    SkipButton_Action();
}

void WindowWizard::closeEvent(QCloseEvent* event)
{
    // Closing is "Skip" too (the dialog's own accept closes it already).
    event->ignore();
    // A close event that arrives once the dialog is hidden must not turn a finished "Continue"
    // into a skip.
    if (isVisible())
        SkipButton_Action();
}

} // namespace kestrova
