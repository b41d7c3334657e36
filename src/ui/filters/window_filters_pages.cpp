// Handlers of the video filter window's pages that keep other controls of
// their page in step (the plain stores are the page tables' own).

#include "batch/flag_scope.h"
#include "batch/picture_turn.h"
#include "ui/filters/window_filters.h"

namespace kestrova {

// ---------------------------------------------------------------- Scale

void WindowFilters::fillScaleFields()
{
    const int row = Convert_FilterScalePreset->selectedRowIndex();
    QString width;
    QString height;
    if (row == 0) {
        // "Original": the source's size as probed (turned by its rotation, as
        // the filters get its pictures), texts as they stand.
        const BatchItemPtr item = selectedItem();
        std::tie(width, height) = splitSize(item ? outputPictureResolution(*item) : QString());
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

namespace kestrova {

// ---------------------------------------------------------------- Draw Text

void WindowFilters::Convert_FilterDrawTextColor_Pick()
{
    pickSwatchColour(Convert_FilterDrawTextColor, QStringLiteral("Choose a Font color"));
}

void WindowFilters::Convert_FilterDrawTextShadowColor_Pick()
{
    pickSwatchColour(Convert_FilterDrawTextShadowColor, QStringLiteral("Choose a Font color"));
}

void WindowFilters::Convert_FilterDrawTextBoxColor_Pick()
{
    pickSwatchColour(Convert_FilterDrawTextBoxColor, QStringLiteral("Choose a Font color"));
}

void WindowFilters::Convert_FilterDrawTextSetText_Enable()
{
    // Only "Custom" draws the typed text; the field keeps its text either
    // way. A load leaves the field as it was.
    if (LoadingSettings)
        return;
    Convert_FilterDrawTextText->setEnabled(Convert_FilterDrawTextSetText->selectedRowIndex() < 1);
}

// ---------------------------------------------------------------- motion interpolation

void WindowFilters::Convert_FilterMInterpolateMiMode_Enable()
{
    // The motion search settings serve "Motion compensated interpolation"
    // alone; the variable-size block box is never offered.
    const bool compensated = Convert_FilterMInterpolateMiMode->selectedRowIndex() > 1;
    for (QWidget* search : std::initializer_list<QWidget*>{
             Convert_FilterMInterpolatemcmode, Convert_FilterMInterpolatememode, Convert_FilterMInterpolateme,
             Convert_FilterMInterpolatembsize, Convert_FilterMInterpolatesearchparam})
        search->setEnabled(compensated);
    Convert_FilterMInterpolatevsmbc->setEnabled(false);
}

// ---------------------------------------------------------------- Color Space

void WindowFilters::Convert_FilterColorSpaceInAll_Enable()
{
    // A standard chosen for all input properties locks the single ones.
    const bool manual = Convert_FilterColorSpaceInAll->selectedRowIndex() < 1;
    for (QWidget* single :
         std::initializer_list<QWidget*>{Convert_FilterColorspaceInputColorSpace, Convert_FilterColorSpaceInputtransfer,
                                         Convert_FilterColorSpaceInPrimaries, Convert_FilterColorSpaceInRange})
        single->setEnabled(manual);
}

void WindowFilters::Convert_FilterColorSpaceOutAll_Enable()
{
    const bool manual = Convert_FilterColorSpaceOutAll->selectedRowIndex() < 1;
    for (QWidget* single : std::initializer_list<QWidget*>{
             Convert_FilterColorspaceOuputColorSpace, Convert_FilterColorSpaceOutputtransfer,
             Convert_FilterColorSpaceOutputPrimaries, Convert_FilterColorSpaceOutputRange,
             Convert_FilterColorSpaceOutputFormat})
        single->setEnabled(manual);
}

// ---------------------------------------------------------------- (Un)Sharpen

// ffmpeg takes a matrix whose two sides add up to 26 at most: a side made
// longer shortens the other (to an odd size, as the sliders step).
void WindowFilters::fitUnsharpenSide(const HudSliderBase* changed, HudSliderBase* other)
{
    const qint64 room = 26 - changed->value();
    if (other->value() > room)
        other->setValue(room % 2 == 0 ? room - 1 : room);
}

void WindowFilters::Convert_FilterUnsharpenlumamsizex_Fit()
{
    fitUnsharpenSide(Convert_FilterUnsharpenlumamsizex, Convert_FilterUnsharpenlumamsizey);
}

void WindowFilters::Convert_FilterUnsharpenlumamsizey_Fit()
{
    fitUnsharpenSide(Convert_FilterUnsharpenlumamsizey, Convert_FilterUnsharpenlumamsizex);
}

void WindowFilters::Convert_FilterUnsharpenChromamsizex_Fit()
{
    fitUnsharpenSide(Convert_FilterUnsharpenChromamsizex, Convert_FilterUnsharpenChromamsizey);
}

void WindowFilters::Convert_FilterUnsharpenChromamsizey_Fit()
{
    fitUnsharpenSide(Convert_FilterUnsharpenChromamsizey, Convert_FilterUnsharpenChromamsizex);
}

// ---------------------------------------------------------------- Detelecine

// The start frame lies within one cycle of the pattern: the slider reaches
// the pattern's last field (a pattern of other text leaves the whole range).
void WindowFilters::Convert_FilterDetelecinePattern_Fields()
{
    const QString pattern = Convert_FilterDetelecinePattern->text().trimmed();
    qint64 fields = 0;
    bool digits = !pattern.isEmpty();
    for (const QChar c : pattern) {
        if (c.isDigit())
            fields += c.digitValue();
        else
            digits = false;
    }
    Convert_FilterDetelecineStartField->setRange(0, digits && fields >= 1 ? std::min<qint64>(13, fields - 1) : 13);
    // A load sets the start frame before the pattern, within the range of
    // the pattern shown before: it shows the record's number again.
    if (LoadingSettings)
        if (const std::shared_ptr<FilterObject> entry = currentEntry())
            Convert_FilterDetelecineStartField->setValue(entry->DeTelecineStartFrame);
}

} // namespace kestrova
