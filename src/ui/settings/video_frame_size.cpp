// The frame-size group of the video window: a size row fills the width and
// height fields, a width gives the height by the aspect ratio, and each
// control stores its own value.

#include "ui/settings/window_video_settings.h"

#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "rules/rule_frames.h"
#include "rules/stream_rules.h"

namespace kestrova {

namespace {

// The height that aspect row 3 to 11 gives for a width, to the nearest even
// number; null for the rows that leave the height alone.
QString heightFor(double width, int aspectRow)
{
    double value = 0;
    switch (aspectRow) {
    case 3:
        value = width * 2 / 3;
        break;
    case 4:
        value = width / 2.2;
        break;
    case 5:
        value = width / 1.37;
        break;
    case 6:
        value = width / 2.35;
        break;
    case 7:
        value = width / 2.4;
        break;
    case 8:
        value = width / 1.78;
        break; // not 16:9: 1920 gives 1078 here
    case 9:
        value = width / 1.85;
        break;
    case 10:
        value = width * 9 / 16;
        break;
    case 11:
        value = width * 3 / 4;
        break;
    default:
        return QString();
    }
    return QString::number(qRound64(value / 2) * 2);
}

} // namespace

void WindowVideoSettings::VideoResolutionX_TextChange()
{
    const QString width = VideoResolutionX->text();
    if (width == QLatin1String("0"))
        return;
    const int row = Convert_ASpectratio->selectedRowIndex();
    if (row == 2) {
        VideoResolutionY->setText(width);
    } else {
        const QString height = heightFor(leadingNumber(width), row);
        if (!height.isNull())
            VideoResolutionY->setText(height);
    }
    storeField(video(), &VideoObject::resolutionX, width);
}

void WindowVideoSettings::VideoResolutionY_TextChange()
{
    storeField(video(), &VideoObject::resolutionY, VideoResolutionY->text());
}

void WindowVideoSettings::Convert_ASpectratio_Change()
{
    storeField(video(), &VideoObject::aspectratio, qint64(Convert_ASpectratio->selectedRowIndex()));
}

void WindowVideoSettings::VideoResolutionX_KeyUp()
{
    updateVideoBitrateInWindowSettings();
}

void WindowVideoSettings::VideoResolution_Change()
{
    // The codec's own limits follow the size first, also while loading; the
    // rules read the row shown here.
    const QString row = VideoResolution->selectedText();
    if (const CodecRulesToRun run = codecRulesAfterSize(video().get()); run.dnxhdBitrates || run.dvFrameRates) {
        // The rules act on the window's item.
        const RuleItemScope given(m_video.item());
        rulesHost().picked(ctl::VideoResolution, row);
        if (run.dnxhdBitrates)
            ApplyDNxHDBitrateRules();
        if (run.dvFrameRates)
            ApplyDVFrameRateRules();
    }
    // The row's own stores, then the fields it fills (whose handlers store
    // the same again).
    const FrameSizeEffect size = changeVideoResolution(video().get(), row);
    VideoResolutionX->setEnabled(size.editable);
    VideoResolutionY->setEnabled(size.editable);
    VideoResolutionX->setText(size.width);
    VideoResolutionY->setText(size.height);
    Convert_ASpectratio->setSelectedRowIndex(int(size.aspectRow));
    if (LoadingSettings)
        return;
    updateVideoBitrateInWindowSettings();
}

} // namespace kestrova
