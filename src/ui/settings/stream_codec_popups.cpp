// The codec popups of the stream settings windows: a codec chosen there
// (also from the settings summary's codec menu) goes into the selected
// item's stream record.

#include "ui/settings/window_stream_settings.h"

#include "app/main_window_host.h"
#include "app/messages.h"
#include "batch/module_state.h"
#include "batch/text_compare.h"

namespace kestrova {

// Puts a codec picked in either popup into the record of the item at SelectedBatchIndex, then has
// the main window rebuild its settings list. Both handlers return early while LoadingSettings is
// up, so filling the windows stores nothing back, and both need a valid selection and a chosen
// row.
void WindowVideoSettings::Convert_VideoCodec_Change()
{
    if (LoadingSettings || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    const BatchItemPtr& item = BatchItems.at(SelectedBatchIndex);
    const auto video = item ? item->video() : nullptr;
    if (!video || Convert_VideoCodec->selectedRowIndex() < 0)
        return;
    // Back to the first audio stream, where a later Convert_AudioCodec_Change then stores unless
    // the index moves again.
    SelectedAudioStreamIndex = 0;
    video->codec = Convert_VideoCodec->selectedText();
    mainWindowHost().rebuildSettingsList();
}

void WindowVideoSettings::updateVideoBitrateInWindowSettings() {}

void WindowAudioSettings::Convert_AudioCodec_Change()
{
    if (LoadingSettings || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    const BatchItemPtr& item = BatchItems.at(SelectedBatchIndex);
    if (!item || Convert_AudioCodec->selectedRowIndex() < 0)
        return;
    // Row 0 copies the stream undecoded, which leaves filters nothing to work on, so one audio
    // filter refuses it and the record keeps its codec.
    if (Convert_AudioCodec->selectedRowIndex() == 0) {
        for (const auto& filter : item->EncodeFilterObjects) {
            if (filter && sameText(filter->filterKind, QStringLiteral("Audio"))) {
                ShowMessage(QStringLiteral("You cannot set the audio codec to 'Passthru' when audio filters are "
                                           "present.\n\nFirst remove all audio filters in the right pane."));
                return;
            }
        }
    }
    // Without audio streams even index 0 stops here, since 0 >= 0.
    if (SelectedAudioStreamIndex < 0 || SelectedAudioStreamIndex >= Integer(item->EncodeAudioStreamsObjects.size()))
        return;
    if (const auto& audio = item->EncodeAudioStreamsObjects[size_t(SelectedAudioStreamIndex)])
        audio->codec = Convert_AudioCodec->selectedText();
    mainWindowHost().rebuildSettingsList();
}

} // namespace kestrova
