// Handlers of the video filter window's pages that keep other controls of
// their page in step (the plain stores are the page tables' own).

#include "batch/module_state.h"
#include "ui/filters/window_filters.h"

namespace kestrova {

// ---------------------------------------------------------------- Scale

void WindowFilters::fillScaleFields()
{
    const int row = Convert_FilterScalePreset->selectedRowIndex();
    QString width;
    QString height;
    if (row == 0) {
        // "Original": the source's size as probed, texts as they stand.
        const BatchItemPtr item = selectedItem();
        std::tie(width, height) = splitSize(item ? item->VideoResolution : QString());
    } else if (row > 1) {
        // "1920x1080 (HD1080)": the size is in the row's text.
        const auto [before, after] = splitSize(Convert_FilterScalePreset->rowText(row));
        width = before.trimmed();
        height = after.left(after.indexOf(QLatin1Char('('))).trimmed();
    } else {
        return; // "Manual", or no row: the fields stay
    }
    Convert_FilterScaleWidth->setText(width);
    Convert_FilterScaleHeight->setText(height);
}

void WindowFilters::Convert_FilterScalePreset_Fill()
{
    fillScaleFields();
}

void WindowFilters::Convert_FilterScaleKeepAspectRatio_Fill()
{
    // A load sets the stored sizes itself, after the preset: refilling them
    // from the preset row here would show sizes the record does not hold.
    if (LoadingSettings)
        return;
    if (Convert_FilterScaleKeepAspectRatio->value())
        Convert_FilterScaleHeight->setText(QStringLiteral("-1"));
    else
        fillScaleFields();
}

// ---------------------------------------------------------------- Render Timecode

void WindowFilters::Convert_FilterRenderTimecodeType_Fill()
{
    // The drop-frame types separate the frames with a semicolon.
    switch (Convert_FilterRenderTimecodeType->selectedRowIndex()) {
    case 0:
    case 2:
    case 3:
        Convert_FilterRenderTimeCodeStart->setText(QStringLiteral("09:57:00:00"));
        break;
    case 1:
    case 4:
        Convert_FilterRenderTimeCodeStart->setText(QStringLiteral("09:57:00;00"));
        break;
    default:
        break;
    }
}

} // namespace kestrova
