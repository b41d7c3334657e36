#include "ui/settings/window_stream_settings.h"

#include "batch/module_state.h"

namespace kestrova {

WindowVideoSettings::WindowVideoSettings()
{
    setObjectName(QStringLiteral("WindowVideoSettings"));
    setWindowTitle(QStringLiteral("Video"));
    resize(520, 560);
    VideoBitRatePreset = new PopupMenu(this);
    VideoBitRatePreset->setObjectName(QStringLiteral("VideoBitRatePreset"));
    VideoBitRatePreset->setGeometry(20, 20, 200, 24);
    VideoBitRatePreset->addRows({QStringLiteral("Manual"), QStringLiteral("Same as Source"),
                                 QStringLiteral("Very Low Quality"), QStringLiteral("Low Quality"),
                                 QStringLiteral("Medium Quality"), QStringLiteral("High Quality"),
                                 QStringLiteral("Very High Quality")});
    connect(VideoBitRatePreset, &PopupMenu::changed, this, &WindowVideoSettings::VideoBitRatePreset_Change);
    Convert_VideoCodec = new PopupMenuAdv(this);
    Convert_VideoCodec->setObjectName(QStringLiteral("Convert_VideoCodec"));
    Convert_VideoCodec->setGeometry(20, 60, 200, 24);
    connect(Convert_VideoCodec, &PopupMenu::changed, this, &WindowVideoSettings::Convert_VideoCodec_Change);
}

void WindowVideoSettings::VideoBitRatePreset_Change()
{
    if (LoadingSettings || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    if (const auto video = BatchItems.at(SelectedBatchIndex)->video())
        video->bitratePreset = VideoBitRatePreset->selectedRowIndex();
}

WindowAudioSettings::WindowAudioSettings()
{
    setObjectName(QStringLiteral("WindowAudioSettings"));
    setWindowTitle(QStringLiteral("Audio"));
    resize(520, 480);
    Convert_AudioCodec = new PopupMenuAdv(this);
    Convert_AudioCodec->setObjectName(QStringLiteral("Convert_AudioCodec"));
    Convert_AudioCodec->setGeometry(20, 20, 200, 24);
    connect(Convert_AudioCodec, &PopupMenu::changed, this, &WindowAudioSettings::Convert_AudioCodec_Change);
}

void LoadAudioSettings(Integer itemIndex, Integer streamIndex)
{
    Q_UNUSED(itemIndex);
    SelectedAudioStreamIndex = streamIndex;
    // Lowered at the end, not put back: this ends the loading that the add
    // bar's "+Audio" leaves raised.
    LoadingSettings = true;
    WindowAudioSettings::instance();
    LoadingSettings = false;
}

} // namespace kestrova
