// The Cropping and Padding pages of the video filter window: the crop
// choices, the edge fields, the preview canvas and the crop runs.

#include "app/dialogs.h"
#include "batch/batch_list.h"
#include "batch/picture_turn.h"
#include "engine/crop_runs.h"
#include "prefs/ffmpeg_capabilities.h"
#include "ui/filters/window_filters.h"

#include <QPainter>

namespace kestrova {

namespace {

crop::PreviewChoices choicesOf(const WindowFilters& w)
{
    return {w.Convert_FilterSquarePixelMode->selectedRowIndex(),
            w.Convert_FilterAutoCropTypes->selectedRowIndex(),
            w.Convert_FilterCropLeft->text(),
            w.Convert_FilterCropRight->text(),
            w.Convert_FilterCropTop->text(),
            w.Convert_FilterCropBottom->text()};
}

// The frame the crop detection sees: ffmpeg turns the source's pictures by
// its rotation as it decodes them.
crop::SourceFrame displayedFrame(const BatchItem& item)
{
    return crop::sourceFrame(displayedVideoResolution(item), turnedSarDar(item.VideoSARDAR, sourceQuarterTurn(item)));
}

} // namespace

void WindowFilters::CanvasCropPreview_Paint(QPainter& painter)
{
    if (PreviewCropbeeld.isNull())
        return;
    const double left = double(CanvasCropPreview->width() - PreviewCropbeeld.width()) * 0.5;
    painter.drawImage(QPointF(left, 0), PreviewCropbeeld);
}

void WindowFilters::Convert_FilterAutoCropTypes_Edges()
{
    // The edge fields are typed into for "Manual" only; otherwise their
    // text takes the colour of their background, so that it does not show.
    const bool manual = Convert_FilterAutoCropTypes->selectedRowIndex() > 3;
    for (TextField* field :
         {Convert_FilterCropTop, Convert_FilterCropBottom, Convert_FilterCropLeft, Convert_FilterCropRight}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, manual ? formTextColor() : palette.color(QPalette::Base));
        field->setPalette(palette);
        field->setEnabled(manual);
    }
}

void WindowFilters::cropChoiceStored()
{
    if (const BatchItemPtr item = currentItem())
        item->VideoCropValuesKnown = false;
    if (isVisible())
        UpdateCropPreview();
    CanvasCropPreview->update();
}

void WindowFilters::Convert_FilterCropEdge_KeyUp()
{
    if (isVisible())
        UpdateCropPreview();
}

void WindowFilters::UpdateCropPreview()
{
    const BatchItemPtr item = currentItem();
    const std::shared_ptr<FilterObject> entry = currentEntry();
    if (!item || !entry || !ffmpegCapabilities().CurrentFFmpegExecutable || !item->sourcePath)
        return;
    crop::PreviewJob::Input input;
    input.ffmpeg = ffmpegCapabilities().CurrentFFmpegExecutable->path();
    input.source = item->sourcePath->path();
    input.choices = choicesOf(*this);
    input.frame = displayedFrame(*item);
    input.threshold = item->checkCropThreshold;
    input.reset = item->checkCropReset;
    input.videoFps = item->VideoFPS;
    const crop::PreviewChoices choices = input.choices;
    // One preview at a time: the newer one stops the older.
    m_cropJob.reset();
    m_cropJob =
        std::make_unique<crop::PreviewJob>(std::move(input), [this, item, entry, choices](const QImage& picture) {
            if (m_cropJob) {
                m_lastPreviewRuns = m_cropJob->runs();
                m_cropJob.release()->deleteLater();
            }
            // Dropped when the page shows another record or other choices by now.
            if (currentEntry() != entry || choicesOf(*this) != choices)
                return;
            PreviewCropbeeld = picture;
            CanvasCropPreview->update();
        });
}

void WindowFilters::UpdateCustomCropsizeFields(const QString& sourcePath, qint64 mode)
{
    const BatchItemPtr item = selectedItem();
    if (!item || item->VideoCropValuesKnown || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return;
    const std::shared_ptr<FilterObject> entry = currentEntry();
    const bool square = Convert_FilterSquarePixelMode->selectedRowIndex() == 0;
    const QString modulusText = Convert_FilterCropModulus->selectedText();
    const QStringList arguments = crop::detectionArguments(sourcePath, square, 36, 0, item->VideoFPS);
    m_sizeRuns << arguments;
    m_sizeRun.reset();
    m_sizeRun = std::make_unique<crop::DetectionRun>(
        ffmpegCapabilities().CurrentFFmpegExecutable->path(), arguments, [=, this](const crop::CropRect& detected) {
            if (m_sizeRun)
                m_sizeRun.release()->deleteLater();
            // Black input, a failed run, or choices changed meanwhile: the
            // edges stay as they were.
            if (!detected.usable() || currentEntry() != entry || !BatchItems.contains(item)
                || (Convert_FilterSquarePixelMode->selectedRowIndex() == 0) != square
                || Convert_FilterCropModulus->selectedText() != modulusText)
                return;
            const crop::SourceFrame frame = displayedFrame(*item);
            const crop::CropEdges edges = crop::edgesForMode(detected, crop::frameWidth(frame, square), frame.height,
                                                             mode, wholeNumber(modulusText));
            item->VideoCropLeft = edges.left;
            item->VideoCropRight = edges.right;
            item->VideoCropTop = edges.top;
            item->VideoCropBottom = edges.bottom;
            item->VideoCropValuesKnown = true;
            Convert_FilterCropLeft->setText(QString::number(edges.left));
            Convert_FilterCropRight->setText(QString::number(edges.right));
            Convert_FilterCropTop->setText(QString::number(edges.top));
            Convert_FilterCropBottom->setText(QString::number(edges.bottom));
        });
}

// ---------------------------------------------------------------- padding

void WindowFilters::setPadExclusion(CheckBox* box)
{
    // A padding mode that is ticked locks the other two; untied, it frees
    // both, whatever they show.
    CheckBox* const modes[] = {Convert_FilterAutoPad169, Convert_FilterAutoPad43, Convert_FilterCustomPadding};
    for (CheckBox* other : modes) {
        if (other != box)
            other->setEnabled(!box->value());
    }
}

void WindowFilters::Convert_FilterAutoPad169_Exclude()
{
    setPadExclusion(Convert_FilterAutoPad169);
}

void WindowFilters::Convert_FilterAutoPad43_Exclude()
{
    setPadExclusion(Convert_FilterAutoPad43);
}

void WindowFilters::Convert_FilterCustomPadding_Exclude()
{
    setPadExclusion(Convert_FilterCustomPadding);
}

void WindowFilters::pickSwatchColour(Rectangle* swatch, const QString& prompt)
{
    // A cancelled picker hands the colour back as it was.
    swatch->setFillColor(dialogs().chooseColor(this, prompt, swatch->fillColor()));
}

void WindowFilters::Convert_FiltertpaddingColor_Pick()
{
    pickSwatchColour(Convert_FiltertpaddingColor, QStringLiteral("Choose a color"));
}

} // namespace kestrova
