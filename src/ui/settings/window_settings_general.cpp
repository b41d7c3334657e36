// The General page: each control stores its value at once into the target
// item's general options (or its file extension); the size presets and the
// pass choice also switch constant quality off.

#include "ui/settings/window_settings.h"

#include "app/messages.h"
#include "app/ui_services.h"
#include "batch/flag_scope.h"
#include "batch/time_helpers.h"
#include "records/general_record.h"
#include "rules/control_effects.h"
#include "rules/rule_controls.h"
#include "ui/settings/window_stream_settings.h"

#include <cmath>

namespace kestrova {

namespace {

// The source's size text ("734.52 MB", "1.50 GB") in megabytes; 0 without
// a number. The unit is known by its first letter, so that the media
// information tool's "MiB" and "GiB" read as well.
double sizeInMegabytes(const QString& sizeText)
{
    const QString text = sizeText.trimmed();
    const double number = leadingNumber(text);
    qsizetype end = 0;
    while (end < text.size()
           && (text[end].isDigit() || text[end] == QLatin1Char('.') || text[end] == QLatin1Char('-')
               || text[end] == QLatin1Char('+')))
        ++end;
    const QString unit = text.mid(end).trimmed().left(1).toUpper();
    if (unit == QLatin1String("B"))
        return number / 1048576.0;
    if (unit == QLatin1String("K"))
        return number / 1024.0;
    if (unit == QLatin1String("G"))
        return number * 1024.0;
    if (unit == QLatin1String("T"))
        return number * 1048576.0;
    return number;
}

// The bitrate preset row "Medium Quality": an estimate from size and rate.
constexpr qint64 kMediumQualityEstimate = 4;

QString plainNumber(double value)
{
    return QString::number(value, 'g', 12);
}

// The two-choice question of the pass popup; true when constant quality is
// to be switched off.
bool askDisableCrf(QWidget* parent, qint64 passes)
{
    const QString n = QString::number(passes);
    const QStringList buttons{QStringLiteral("Disable CRF and use ") + n + QStringLiteral(" pass encoding"),
                              QStringLiteral("Cancel")};
    const int answer =
        askQuestionBox(parent, n + QStringLiteral(" pass encoding does not work when Constant Rate Factor is enabled."),
                       QString(), buttons, 0, 1);
    return answer == 0;
}

} // namespace

void WindowSettings::Convert_AllwayAllStream_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_AllwayAllStream, Convert_AllwayAllStream->value());
}

void WindowSettings::Convert_CopyAllDataStreams_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_CopyAllDataStreams, Convert_CopyAllDataStreams->value());
}

void WindowSettings::Convert_FinishShortestStream_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_FinishShortestStream, Convert_FinishShortestStream->value());
}

void WindowSettings::Convert_ForceKeyFramesChapter_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_ForceKeyFramesChapter, Convert_ForceKeyFramesChapter->value());
}

void WindowSettings::Convert_WriteMoovAtom_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_WriteMoovAtom, Convert_WriteMoovAtom->value());
}

void WindowSettings::Convert_WriteSeparateMoov_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_WriteSeparateMoov, Convert_WriteSeparateMoov->value());
}

void WindowSettings::Convert_AddRTP_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_AddRTP, Convert_AddRTP->value());
}

void WindowSettings::Convert_ForceQTCompatibility_Action()
{
    storeField(general(), &GeneralObject::EncodeOption_ForceQTCompatible, Convert_ForceQTCompatibility->value());
}

void WindowSettings::VideoFOURCC_TextChange()
{
    storeControlValue({.general = general().get()}, ctl::VideoFOURCC, {.text = VideoFOURCC->text()});
}

void WindowSettings::VideoBrand_TextChange()
{
    storeField(general(), &GeneralObject::EncodeOption_Brand, VideoBrand->text());
}

void WindowSettings::VideoFileSize_TextChange()
{
    storeField(general(), &GeneralObject::EncodeOption_TargetFileSize, VideoFileSize->text());
}

void WindowSettings::VideoMaxMuxingQueueSize_TextChange()
{
    storeField(general(), &GeneralObject::EncodeOptionMaxMuxingQueueSize, VideoMaxMuxingQueueSize->text());
}

void WindowSettings::VideoUserDecodeOptions_TextChange()
{
    storeField(general(), &GeneralObject::EncodeOption_Customdecodeoptions, VideoUserDecodeOptions->text());
}

void WindowSettings::VideoUserencodeOptions_TextChange()
{
    storeField(general(), &GeneralObject::EncodeOption_CustomEncodeoptions, VideoUserencodeOptions->text());
}

void WindowSettings::VideoTargetsType_Change()
{
    storeControlValue({.general = general().get()}, ctl::VideoTargetsType,
                      {.row = VideoTargetsType->selectedRowIndex(), .rowText = VideoTargetsType->selectedText()});
}

void WindowSettings::Convert_SetEncodeandTagedDate_Change()
{
    storeField(general(), &GeneralObject::EncodeOption_AlwaysSetEncodeandTagDate,
               Convert_SetEncodeandTagedDate->selectedRowIndex());
}

void WindowSettings::Convert_FileExtension_Change()
{
    storeField(m_item.item(), &BatchItem::EncodeFileExtension, Convert_FileExtension->selectedText());
}

void WindowSettings::Convert_XPassEncodig_Change()
{
    if (LoadingSettings)
        return;
    const BatchItemPtr item = m_item.item();
    const auto record = general();
    if (!item || !record)
        return;
    const qint64 passes = Convert_XPassEncodig->selectedRowIndex();
    const auto video = item->video();
    if (passes >= 1 && video && video->CRF >= 0) {
        // Two or three passes cannot run with a constant rate factor; a
        // closed question (Escape, the close box) counts as Cancel.
        if (!askDisableCrf(this, passes + 1)) {
            Convert_XPassEncodig->setSelectedRowIndex(0);
            return;
        }
        video->CRF = -1;
        video->QVideo = -1;
        // The passes need a bitrate: without one of the user's the item's
        // estimate at medium quality, worked out from the output's size
        // and rate when the line is built.
        const bool ownBitrate = video->bitratePreset >= 1 || leadingNumber(video->bitrateManual) > 0
            || !record->EncodeOption_TargetFileSize.isEmpty();
        if (!ownBitrate)
            video->bitratePreset = kMediumQualityEstimate;
        WindowVideoSettings* window = WindowVideoSettings::existing();
        if (window && window->targetItem() == item) {
            window->VideoCRF->setValue(-1);
            window->VideoQVideo->setValue(-1);
            if (!ownBitrate)
                window->VideoBitRatePreset->setSelectedRowIndex(int(kMediumQualityEstimate));
        }
    }
    record->EncodeOption_XPassEncoding = passes;
}

void WindowSettings::VideofourccSelector_Change()
{
    if (LoadingSettings)
        return;
    const int row = VideofourccSelector->selectedRowIndex();
    VideoFOURCC->setText(row <= 1 ? QString() : VideofourccSelector->selectedText());
}

void WindowSettings::VideobrandSelector_Change()
{
    if (LoadingSettings)
        return;
    // The row's text goes whole, "MP42 (MP4 v2 ISO 14496-14)" included: it
    // stays one argument of -brand, of which ffmpeg writes the first four
    // characters.
    const int row = VideobrandSelector->selectedRowIndex();
    VideoBrand->setText(row <= 1 ? QString() : VideobrandSelector->selectedText());
}

void WindowSettings::VideoFileSizePresets_Change()
{
    if (LoadingSettings)
        return;
    const int row = VideoFileSizePresets->selectedRowIndex();
    static const char* const sizes[] = {"700", "4700", "9400", "25000", "50000", "100000"};
    if (row == 0) {
        VideoFileSize->setText(QString());
    } else if (row == 2) {
        const BatchItemPtr item = m_item.item();
        VideoFileSize->setText(plainNumber(item ? sizeInMegabytes(item->Filesize) : 0));
    } else if (row >= 3 && row <= 8) {
        VideoFileSize->setText(QString::fromLatin1(sizes[row - 3]));
    }
    if (row < 1)
        return;
    // A target size needs a bitrate, so constant quality goes off. The
    // item's own record decides (as for the pass question), not whatever
    // the video window shows.
    const BatchItemPtr item = m_item.item();
    const auto video = item ? item->video() : nullptr;
    if (!video || video->CRF < 0)
        return;
    showMessageBox(QStringLiteral("Constant Quality (CRF) is now disabled."), QString(), this);
    WindowVideoSettings* window = WindowVideoSettings::existing();
    if (window && window->targetItem() == item) {
        window->VideoCRF->setValue(-1);
        window->VideoQVideo->setValue(-1);
    }
    video->CRF = -1;
    video->QVideo = -1;
}

void WindowSettings::setTargetTypeOf(const BatchItemPtr& item, int row)
{
    if (item && item == m_item.item()) {
        VideoTargetsType->setSelectedRowIndex(row);
        return;
    }
    storeControlValue({.general = item ? item->general().get() : nullptr}, ctl::VideoTargetsType,
                      {.row = row, .rowText = VideoTargetsType->rowText(row)});
}

void WindowSettings::setFourccOf(const BatchItemPtr& item, const QString& fourcc)
{
    if (item && item == m_item.item() && VideoFOURCC->text() != fourcc) {
        VideoFOURCC->setText(fourcc);
        return;
    }
    const auto record = item ? item->general() : nullptr;
    if (record && !LoadingSettings)
        record->EncodeOption_FOURCC = fourcc;
}

bool WindowSettings::VideoFileSize_KeyDown(const QString&)
{
    // Typing is a size of the user's own.
    if (VideoFileSizePresets->selectedRowIndex() != 1)
        VideoFileSizePresets->setSelectedRowIndex(1);
    return false;
}

void WindowSettings::VideoFileSize_LostFocus()
{
    const QString text = VideoFileSize->text();
    if (!text.isEmpty() && text != QLatin1String("0"))
        return;
    VideoFileSize->setText(QString());
    VideoFileSizePresets->setSelectedRowIndex(0);
}

bool WindowSettings::VideoMaxMuxingQueueSize_KeyDown(const QString&)
{
    return false;
}

void WindowSettings::VideoMaxMuxingQueueSize_LostFocus()
{
    if (VideoMaxMuxingQueueSize->text() == QLatin1String("0"))
        VideoMaxMuxingQueueSize->setText(QString());
}

} // namespace kestrova
