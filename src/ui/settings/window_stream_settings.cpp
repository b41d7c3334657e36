/*
 * Builds a video and an audio settings window control by control and writes the video window's
 * pixel format and bitrate preset into the selected batch item. Controls are filled before they
 * are connected, so setting them up does not run their handlers. The video handlers depend on
 * shared state: LoadingSettings must be down and SelectedBatchIndex must point into BatchItems, or
 * they write nothing. LoadAudioSettings records the chosen stream and then brings up the audio
 * window with LoadingSettings raised.
 */
#include "ui/settings/window_stream_settings.h"

#include "batch/module_state.h"

namespace kestrova {

namespace {

// The position is the row number, and "Default" must stay first because the constructor selects
// row 0. The spelling counts too: the handler stores the row's text in the record, not its number.
const char* const kPixelFormats[] = {
    "Default", "YUV410p", "YUV411p", "YUV420p", "YUV420p10le", "YUV422p", "YUV422p10le", "YUV440p", "YUV444p",
    "YUV444p10le", "RGB24", "BGR24", "RGB48le", "BGR48le", "Gray", "Monow", "Monob", "YUVJ420p", "YUVJ422p",
    "YUVJ444p", "UYVY422", "YUV4444p10le", "ARGB", "RGBA", "ABGR", "BGRA", "YUV420p9be", "YUV420p9le", "YUV422p9be",
    "YUV422p9le", "YUV444p9be", "YUV444p9le", "YUV420p12be", "YUV420p12le", "YUV422p12be", "YUV422p12le",
    "YUV444p12be", "YUV444p12le", "YUV440p12le", "YUV440p12be", "YUV420p14be", "YUV420p14le", "YUV422p14be",
    "YUV422p14le", "YUV444p14be", "YUV444p14le", "YUV420p16le", "YUV420p16be", "YUV422p16le", "YUV422p16be",
    "YUV444p16le", "YUV444p16be", "YUVA420p", "YUVA420p9be", "YUVA420p9le", "YUVA422p9be", "YUVA422p9le",
    "YUVA444p9be", "YUVA444p9le", "YUVA420p10be", "YUVA420p10le", "YUVA422p10be", "YUVA422p10le", "YUVA444p10be",
    "YUVA444p10le", "YUVA420p16be", "YUVA420p16le", "YUVA422p16be", "YUVA422p16le", "YUVA444p16be", "YUVA444p16le",
    "RGB565be", "RGB565le", "RGB555be", "RGB555le", "BGR565be", "BGR565le", "BGR555be", "BGR555le", "RGB444le",
    "RGB444be", "BGR444le", "BGR444be", "RGBA64be", "RGBA64le", "BGRA64be", "BGRA64le", "XYZ12le", "XYZ12be", "NV12",
    "NV21"};

} // namespace

// The controls are created with this window as their parent, so Qt deletes them together with it.
WindowVideoSettings::WindowVideoSettings()
{
    setObjectName(QStringLiteral("WindowVideoSettings"));
    setWindowTitle(QStringLiteral("Video"));
    resize(520, 560);
    VideoBitRatePreset = new PopupMenu(this);
    VideoBitRatePreset->setObjectName(QStringLiteral("VideoBitRatePreset"));
    VideoBitRatePreset->setGeometry(20, 20, 200, 24);
    // The handler stores the row number, so the order is part of the data: counted from 0, "Medium
    // Quality" is 4. A row inserted before it would change the meaning of values already stored.
    VideoBitRatePreset->addRows({QStringLiteral("Manual"), QStringLiteral("Same as Source"),
                                 QStringLiteral("Very Low Quality"), QStringLiteral("Low Quality"),
                                 QStringLiteral("Medium Quality"), QStringLiteral("High Quality"),
                                 QStringLiteral("Very High Quality")});
    connect(VideoBitRatePreset, &PopupMenu::changed, this, &WindowVideoSettings::VideoBitRatePreset_Change);
    Convert_VideoCodec = new PopupMenuAdv(this);
    Convert_VideoCodec->setObjectName(QStringLiteral("Convert_VideoCodec"));
    Convert_VideoCodec->setGeometry(20, 60, 200, 24);
    connect(Convert_VideoCodec, &PopupMenu::changed, this, &WindowVideoSettings::Convert_VideoCodec_Change);
    Convert_VideoPixFormat = new PopupMenuAdv(this);
    Convert_VideoPixFormat->setObjectName(QStringLiteral("Convert_VideoPixFormat"));
    Convert_VideoPixFormat->setGeometry(20, 100, 200, 24);
    for (const char* format : kPixelFormats)
        Convert_VideoPixFormat->addRow(QString::fromLatin1(format));
    // Selected before the connect below, so this first choice is not written to a batch item.
    Convert_VideoPixFormat->setSelectedRowIndex(0);
    connect(Convert_VideoPixFormat, &PopupMenu::changed, this, &WindowVideoSettings::Convert_VideoPixFormat_Change);
}

void WindowVideoSettings::Convert_VideoPixFormat_Change()
{
    // The index has to be checked before at() is called. The item is looked up again on each
    // change, so the value goes to whichever item is selected at that moment; an item without a
    // video record is left alone.
    if (LoadingSettings || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    if (const auto video = BatchItems.at(SelectedBatchIndex)->video())
        video->PixelFormat = Convert_VideoPixFormat->selectedText();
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

// The item index has no effect here, and SelectedBatchIndex stays as it is.
void LoadAudioSettings(Integer itemIndex, Integer streamIndex)
{
    Q_UNUSED(itemIndex);
    // Set before the window is asked for, so code run by instance() already sees the new stream.
    SelectedAudioStreamIndex = streamIndex;
    // Lowered at the end, not put back: this ends the loading that the add
    // bar's "+Audio" leaves raised.
    LoadingSettings = true;
    // Called for its effect, as the result is dropped. No return may be added before the flag is
    // lowered again, because the video handlers write nothing while it is raised.
    WindowAudioSettings::instance();
    LoadingSettings = false;
}

} // namespace kestrova
