// The codec, bitrate and channels of the audio window: stream copy greys
// out what only a re-encode uses and is refused while the item has audio
// filters; MP2 and DTS bring their bitrate and channel limits.

#include "ui/settings/window_audio_settings.h"

#include "batch/text_compare.h"
#include "app/main_window_host.h"
#include "ui/settings/passthru_check.h"

namespace kestrova {

void WindowAudioSettings::Convert_AudioCodec_Change()
{
    const int row = Convert_AudioCodec->selectedRowIndex();
    const bool reencode = row != 0;
    // The language stays open for stream copy (its label does not).
    for (QWidget* control : std::initializer_list<QWidget*>{
             Convert_AudioSampleRate, Convert_AudioBitrate, Convert_AudioChannels, Convert_AudioSync,
             Convert_AudioNormalisation, Convert_AudioSplitChannels, Convert_AudioMetaDataName, Label7, Label8, Label9,
             Label10, Label11, Label287})
        control->setEnabled(reencode);
    Convert_AudioLanguage->setEnabled(true);

    const QString codec = Convert_AudioCodec->selectedText();
    if (sameText(codec, QStringLiteral("mp2")))
        Convert_AudioBitrate->setSelectedRowIndex(3);
    if (sameText(codec, QStringLiteral("DTS"))) {
        const int channels = Convert_AudioChannels->selectedRowIndex();
        if (channels > 3 || channels < 1)
            Convert_AudioChannels->setSelectedRowIndex(2);
    }
    if (LoadingSettings)
        return;
    const BatchItemPtr item = m_audio.item();
    const auto record = audio();
    if (!item || !record)
        return;
    if (row == 0 && CheckPassthruConflicts(*item, QStringLiteral("Audio")))
        return;
    record->codec = codec;
    mainWindowHost().rebuildSettingsList();
}

void WindowAudioSettings::Convert_AudioBitrate_Change()
{
    storeField(audio(), &AudioObject::bitrate, Convert_AudioBitrate->text());
}

void WindowAudioSettings::Convert_AudioBitrate_KeyUp()
{
    storeField(audio(), &AudioObject::bitrate, Convert_AudioBitrate->text());
}

void WindowAudioSettings::Convert_AudioChannels_Change()
{
    storeField(audio(), &AudioObject::channels, Convert_AudioChannels->selectedText());
}

} // namespace kestrova
