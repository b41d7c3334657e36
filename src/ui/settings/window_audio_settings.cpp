/*
 * Builds the form that edits one output audio stream of a batch item and writes changes straight
 * into the records. A static table gives the controls their places, rows and handlers; the
 * constructor turns it into widgets and connects them. setTarget decides where the handlers write:
 * the stream options go to the audio record, while normalisation, channel splitting and sync go to
 * the item. Handlers ask m_audio for the target at each change, so one has to be set first, by a
 * caller or by aimAtSelectedItemIfNone from the current selection.
 */
#include "ui/settings/window_audio_settings.h"

#include "app/shown_title.h"
#include "batch/editing_selection.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "ui/settings/choice_availability.h"
#include "ui/settings/settings_lists.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kestrova {

namespace {

// clang-format off
const char* const kSyncs[] = {"Disable", "Only on start", "Only on first timestamp", "Match every timestamp"};
// The index of the row is what gets stored, so the order is part of the value: row n stands for n
// dB below zero, for example 3 for "-3 dB". A row put in between would change what stored numbers
// mean.
const char* const kThresholds[] = {"0 dB", "-1 dB", "-2 dB", "-3 dB", "-4 dB", "-5 dB"};
const char* const kTipSync = "FFmpeg command: -async\n\nEnabling this can resolve audio sync issues.";
const char* const kTipSplit =
    "Enable this for saving every audio channel into seperate files.\n\nFor example : A movie with 5.1 audio results "
    "in 1 video file, and 6 audio files (left,mid,right,sideleft,sideright and sub.";

// Ties an entry to a window member, once as a string and once as a member pointer:
// CTRL(CodecLabel) gives .name = "CodecLabel" and .member = &WindowAudioSettings::CodecLabel.
// Renaming the member therefore changes the string too.
#define CTRL(m) .name = #m, .member = &WindowAudioSettings::m

// The controls in the order they are made, which is also the focus order.
const FormControl<WindowAudioSettings> kForm[] = {
    {CTRL(Convert_AudioBitrate), .page = -1, .place = {177, 256, 200, 20}, .handler = &WindowAudioSettings::Convert_AudioBitrate_Change},
    {CTRL(Convert_AudioChannels), .page = -1, .place = {177, 290, 200, 20}, .handler = &WindowAudioSettings::Convert_AudioChannels_Change},
    {CTRL(Convert_AudioCodec), .page = -1, .place = {177, 184, 200, 20}, .handler = &WindowAudioSettings::Convert_AudioCodec_Change},
    {CTRL(Convert_AudioExternalFileDisplay), .page = -1, .place = {177, 10, 287, 25}, .flags = AlignCentre | ReadOnly},
    {CTRL(Convert_Audioitoffset), .page = -1, .place = {177, 44, 100, 25}, .flags = AlignCentre, .handler = &WindowAudioSettings::Convert_Audioitoffset_TextChange},
    {CTRL(Convert_AudioLanguage), .page = -1, .place = {177, 324, 200, 22}, .rows = settings_lists::audioLanguages(), .selected = 0, .handler = &WindowAudioSettings::Convert_AudioLanguage_Change},
    {CTRL(Convert_AudioMapChannelMapping), .page = -1, .place = {177, 128, 290, 20}, .handler = &WindowAudioSettings::Convert_AudioMapChannelMapping_Change},
    {CTRL(Convert_AudioMetaDataName), .page = -1, .place = {177, 358, 319, 25}, .flags = AlignCentre, .handler = &WindowAudioSettings::Convert_AudioMetaDataName_TextChange},
    {CTRL(Convert_AudioNormalisation), .page = -1, .place = {177, 512, 230, 20}, .text = "Perform Audio Peak Normalisation", .handler = &WindowAudioSettings::Convert_AudioNormalisation_Action},
    {CTRL(Convert_AudioNormalisationTreshold), .page = -1, .place = {413, 510, 60, 20}, .rows = kThresholds, .selected = 0, .handler = &WindowAudioSettings::Convert_AudioNormalisationTreshold_Change},
    {CTRL(Convert_AudioSampleRate), .page = -1, .place = {177, 222, 200, 20}, .handler = &WindowAudioSettings::Convert_AudioSampleRate_Change},
    {CTRL(Convert_AudioSaveSeperate), .page = -1, .place = {177, 424, 271, 20}, .text = "Save Audio to separate file", .handler = &WindowAudioSettings::Convert_AudioSaveSeperate_Action},
    {CTRL(Convert_AudioSetAsDefault), .page = -1, .place = {177, 395, 271, 20}, .text = "Set as default Audio Stream", .handler = &WindowAudioSettings::Convert_AudioSetAsDefault_Action},
    {CTRL(Convert_AudioSplitChannels), .page = -1, .place = {177, 540, 282, 20}, .text = "Split Audio Channels into separate files", .tooltip = kTipSplit, .handler = &WindowAudioSettings::Convert_AudioSplitChannels_Action},
    {CTRL(Convert_AudioStream), .page = -1, .place = {177, 96, 290, 20}, .handler = &WindowAudioSettings::Convert_AudioStream_Change},
    {CTRL(Convert_AudioSync), .page = -1, .place = {177, 475, 200, 20}, .rows = kSyncs, .selected = 0, .tooltip = kTipSync, .handler = &WindowAudioSettings::Convert_AudioSync_Change},
    {CTRL(CodecLabel), .page = -1, .place = {20, 187, 145, 20}, .text = "Codec", .flags = AlignRight},
    {CTRL(SampleRateLabel), .page = -1, .place = {12, 222, 153, 20}, .text = "Samplerate", .flags = AlignRight},
    {CTRL(BitrateLabel), .page = -1, .place = {12, 256, 153, 20}, .text = "Bitrate", .flags = AlignRight},
    {CTRL(ChannelsLabel), .page = -1, .place = {12, 290, 153, 20}, .text = "Channels", .flags = AlignRight},
    {CTRL(LanguageLabel), .page = -1, .place = {12, 324, 153, 22}, .text = "Language", .flags = AlignRight},
    {CTRL(AudioSyncLabel), .page = -1, .place = {12, 475, 153, 20}, .text = "Audio Sync", .flags = AlignRight},
    {CTRL(StreamLabel), .page = -1, .place = {20, 97, 145, 20}, .text = "Stream", .flags = AlignRight},
    {CTRL(GeneralSettingsLabel), .page = -1, .place = {12, 445, 156, 20}, .text = "General Audio Settings"},
    {CTRL(ChannelSpecifierLabel), .page = -1, .place = {20, 129, 145, 20}, .text = "Channel Specifier", .flags = AlignRight},
    {CTRL(TrackNameLabel), .page = -1, .place = {12, 359, 153, 22}, .text = "Track Name", .flags = AlignRight},
    {CTRL(AddExternalFileButton), .page = -1, .place = {12, 10, 158, 25}, .text = "Add External File", .handler = &WindowAudioSettings::AddExternalFileButton_Action},
    {CTRL(AudioStreamSeparator), .page = -1, .place = {20, 71, 480, 18}},
    {CTRL(AudioCodecSeparator), .page = -1, .place = {20, 158, 480, 18}},
    {CTRL(GeneralSettingsSeparator), .page = -1, .place = {177, 448, 319, 18}},
    {CTRL(AudioTimeOffsetLabel), .page = -1, .place = {8, 47, 157, 18}, .text = "Time Offset (millisecs)", .flags = AlignRight},
};
// clang-format on

#undef CTRL

} // namespace

WindowAudioSettings::WindowAudioSettings() : SettingsWindow(520, 580)
{
    setObjectName(QStringLiteral("WindowAudioSettings"));
    setShownTitle(*this, QStringLiteral("Audio Options"));
    // Has to come before any step that touches a control: the members are nullptr until the form
    // is built, and the lines below dereference them. There are no pages here, so the lambda
    // ignores the page number (-1 throughout the table) and answers with the window itself.
    buildForm<WindowAudioSettings>(*this, kForm, [this](int) { return this; });

    // A sign or digit, then up to five digits, as typed; the loader's text
    // is shown as it is stored.
    Convert_Audioitoffset->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+0-9]?[0-9]{0,5}")), Convert_Audioitoffset));
    // A click still gives this read-only field the focus, to select and copy its text, but Tab
    // skips it.
    Convert_AudioExternalFileDisplay->setFocusPolicy(Qt::ClickFocus);
    // Keys typed into an editable combo box go to its inner line edit, not to the box, so the
    // filter has to sit there.
    Convert_AudioBitrate->lineEdit()->installEventFilter(this);

    connectForm<WindowAudioSettings>(*this, kForm);
    watchChoicesOf(this);
    Event_Open();
}

// An index outside the item's list leaves the record null, but the item is still set. With two
// streams, index 1 gives the second record, while 2 and -1 give none, and then only the options of
// the whole item have a target.
void WindowAudioSettings::setTarget(const BatchItemPtr& item, qint64 streamIndex)
{
    std::shared_ptr<AudioObject> record;
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index; casting
    // the size to qint64 keeps the comparison signed.
    if (item && streamIndex >= 0 && streamIndex < qint64(item->EncodeAudioStreamsObjects.size()))
        record = item->EncodeAudioStreamsObjects[size_t(streamIndex)];
    m_audio.set(item, record);
    scheduleChoiceRefresh();
}

bool WindowAudioSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Waits for the release because the line edit takes in the character on the press, so its text
    // is up to date by now. The event then goes on to the base class and is not swallowed here.
    if (event->type() == QEvent::KeyRelease && watched == Convert_AudioBitrate->lineEdit())
        Convert_AudioBitrate_KeyUp();
    return SettingsWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- plain options

void WindowAudioSettings::Convert_Audioitoffset_TextChange()
{
    storeField(audio(), &AudioObject::AudioItOffset, Convert_Audioitoffset->text());
}

void WindowAudioSettings::Convert_AudioLanguage_Change()
{
    storeField(audio(), &AudioObject::language, Convert_AudioLanguage->selectedText());
}

void WindowAudioSettings::Convert_AudioMapChannelMapping_Change()
{
    storeField(audio(), &AudioObject::ChannelMapping, qint64(Convert_AudioMapChannelMapping->selectedRowIndex()));
}

void WindowAudioSettings::Convert_AudioMetaDataName_TextChange()
{
    storeField(audio(), &AudioObject::MetadataName, Convert_AudioMetaDataName->text());
}

void WindowAudioSettings::Convert_AudioSampleRate_Change()
{
    // The shared_ptr that audio() returns lives until the end of this statement, which keeps the
    // raw pointer valid during the call. The new rate is stored before the rows are worked out
    // again below.
    storeControlValue({.audio = audio().get()}, ctl::Convert_AudioSampleRate,
                      {.text = Convert_AudioSampleRate->selectedText()});
    showRowsForCodec(); // a bitrate window may depend on the rate
}

void WindowAudioSettings::Convert_AudioSaveSeperate_Action()
{
    storeField(audio(), &AudioObject::EncodeAudioSaveSeperate, Convert_AudioSaveSeperate->value());
}

void WindowAudioSettings::Convert_AudioSetAsDefault_Action()
{
    storeField(audio(), &AudioObject::EncodeAudioSetAsDefault, Convert_AudioSetAsDefault->value());
}

void WindowAudioSettings::Convert_AudioNormalisation_Action()
{
    // Goes to the item and not to the stream's record, so it needs no selected stream and holds
    // for the item as a whole.
    storeField(m_audio.item(), &BatchItem::EncodeAudioNormalisation, Convert_AudioNormalisation->value());
}

void WindowAudioSettings::Convert_AudioNormalisationTreshold_Change()
{
    storeField(m_audio.item(), &BatchItem::EncodeAudioNormalisationTreshold,
               qint64(Convert_AudioNormalisationTreshold->selectedRowIndex()));
}

void WindowAudioSettings::Convert_AudioSplitChannels_Action()
{
    storeField(m_audio.item(), &BatchItem::EncodeAudioSplitChannels, Convert_AudioSplitChannels->value());
}

void WindowAudioSettings::Convert_AudioSync_Change()
{
    // Fills .item where the sample rate handler fills .audio, since this value belongs to the
    // whole item. The row travels with its text, for example 0 with "Disable".
    storeControlValue({.item = m_audio.item().get()}, ctl::Convert_AudioSync,
                      {.row = Convert_AudioSync->selectedRowIndex(), .rowText = Convert_AudioSync->selectedText()});
}

void WindowAudioSettings::aimAtSelectedItemIfNone()
{
    // A target that is already set wins over the selection. The index is passed on unchecked
    // because setTarget does the range check; an index of -1 sets the item without a record.
    if (const BatchItemPtr item = selectedItem(); item && !m_audio.isSet())
        setTarget(item, editingSelection().SelectedAudioStreamIndex);
}

} // namespace kestrova
