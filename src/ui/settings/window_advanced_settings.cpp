#include "ui/settings/window_advanced_settings.h"

#include "batch/module_state.h"
#include "controls/control_layer.h"
#include "controls/page_panel.h"

#include <QEvent>
#include <QLineEdit>

#include <cmath>

namespace kestrova {

namespace {

struct SelectorRow {
    const char* text;
    int page;
    const char* title;
};

const SelectorRow kRows[] = {
    {"General Options", 0, "Advanced - General"},
    {"Generic Options", 5, "Advanced - Generic"},
    {"MPEG Options", 2, "Advanced - MPEG Options"},
    {"GOP and TS Options", 3, "Advanced - GOP and TS Options"},
    {"Motion Estimation Options", 4, "Advanced - Motion Estimation Options"},
    {"Quantizer Options", 1, "Advanced - Quantizer Options"},
    {"X264 Options Part 1", 24, "Advanced - X264 Options"},
    {"X264 Options Part 2", 7, "Advanced - X264 Options Part 2"},
    {"X265 Options Part 1", 25, "Advanced - X265 Options"},
    {"X265 Options Part 2", 9, "Advanced - X265 Options Part 2"},
    {"X265 Options Part 3", 18, "Advanced - X265 Options Part 3"},
    {"X265 Options Part 4", 21, "Advanced - X265 Options Part 4"},
    {"WebM Options", 12, "Advanced - WebM Options"},
    {"MPEGTS Options", 11, "Advanced - MPEGTS Options"},
    {"ProRes + DNxHD + FFV + HAP Options", 10, "Advanced - ProRes + DNxHD + FFV + HAP Options"},
    {"AV1 Options Part 1", 26, "Advanced - AV1 Options Part 1"},
    {"AV1 Options Part 2", 23, "Advanced - AV1 Options Part 2"},
    {"Animated GIF Options", 16, "Advanced - Animated GIF Options"},
    {"Decoding Options", 13, "Advanced - Decoding Options"},
    {"Audio Options", 14, "Advanced - Audio Options"},
    {"Color Options", 15, "Advanced - Color Options"},
    {"Segment Options", 17, "Advanced - Segment Options"},
    {"Hardware Accelerated De/Encoding", 19, "Advanced - Hardware Accelerated De/Encoding Options"},
    {"Bitstream Filters", 20, "Advanced - Bitstream Filters"},
    {"Dash", 6, "Advanced - DASH"},
};

// Places of the encoder controls: a caption at the left, its control at
// the right, one line after the other.
constexpr int kCaptionX = 20, kControlX = 280, kLineHeight = 34, kFirstLine = 20;
constexpr QRect caption(int line)
{
    return {kCaptionX, kFirstLine + line * kLineHeight, 250, 22};
}
constexpr QRect control(int line, int width = 250)
{
    return {kControlX, kFirstLine + line * kLineHeight, width, 22};
}
constexpr QRect wholeLine(int line)
{
    return {kCaptionX, kFirstLine + line * kLineHeight, 510, 22};
}

// Pages of the panel, and the three embedded encoder panels.
enum Page : int {
    GeneralPage = 0,
    QuantizerPage = 1,
    MpegPage = 2,
    GopPage = 3,
    MotionPage = 4,
    GenericPage = 5,
    GifPage = 16,
    X264Page = 24,
    X265Page = 25,
    AV1Page = 26,
    X264Panel = 100,
    X265Panel = 101,
};

// clang-format off
const char* const kTrellis[] = {"Disabled", "Only on final encode of a MB", "On all mode decisions"};
const char* const kGOPMultipliers[] = {"x1", "x2", "x10", "x0.5"};
const char* const kMotionEstimation[] = {
    "EPZS motion estimation", "Full motion estimation", "ESA motion estimation", "TESA motion estimation",
    "DIA motion estimation", "PHODS motion estimation", "X1 motion estimation", "HEX motion estimation",
    "UMH motion estimation", "ITER motion estimation", "ZERO motion estimation"};
const char* const kBFrames[] = {
    "Default", "Auto Depending on the Encoder", "No B-Frames", "1 Frame", "2 Frames", "3 Frames", "4 Frames",
    "5 Frames", "6 Frames", "7 Frames", "8 Frames", "9 Frames", "10 Frames", "11 Frames", "12 Frames", "13 Frames",
    "14 Frames", "15 Frames", "16 Frames"};
const char* const kMBD[] = {"Simple", "Fewest Bits", "Rate Distortion"};
const char* const kGIFLoops[] = {"Indefinitely", "No loop", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                 "13", "14", "15", "16", "17", "18", "19", "20"};
const char* const kDirectPrediction[] = {"None", "Spatial", "Temporal", "Auto"};
const char* const kX265ME[] = {"DIA", "HEX", "UMH", "STAR", "FULL"};
const char* const kX265SUBME[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
const char* const kX265Presets[] = {"Disable", "Utra Fast", "Super Fast", "Very Fast", "Faster", "Fast", "Medium",
                                    "Slow", "Slower", "Very Slow", "Placebo"};

using W = WindowAdvancedSettings;
#define CTRL(m) .name = #m, .member = &W::m

const FormControl<W> kForm[] = {
    {CTRL(Convert_AdvancedCopyTimestamp), .page = GeneralPage, .place = wholeLine(0), .text = "Copy timestamps", .tooltip = "FFmpeg command: -copyts", .handler = &W::Convert_AdvancedCopyTimestamp_Action},

    {CTRL(LabelQcompress), .page = QuantizerPage, .place = caption(0), .text = "Quantizer Curve Compression"},
    {CTRL(Convert_AdvancedQcompress), .page = QuantizerPage, .place = control(0), .tooltip = "FFmpeg command: -qcomp", .handler = &W::Convert_AdvancedQcompress_valueChanged, .minimum = 0, .maximum = 100, .value = 0},
    {CTRL(LabelQDiff), .page = QuantizerPage, .place = caption(1), .text = "Max Quantizer Difference"},
    {CTRL(Convert_AdvancedQDiff), .page = QuantizerPage, .place = control(1), .tooltip = "FFmpeg command: -qdiff", .handler = &W::Convert_AdvancedQDiff_valueChanged, .minimum = 0, .maximum = 100, .value = 0},

    {CTRL(Convert_AdvancedLoop), .page = MpegPage, .place = wholeLine(0), .text = "Loop Filter", .tooltip = "FFmpeg command: -loop", .handler = &W::Convert_AdvancedLoop_Action},
    {CTRL(Convert_AdvancedILDCT), .page = MpegPage, .place = wholeLine(1), .text = "Interlaced DCT", .tooltip = "FFmpeg command: -ildct", .handler = &W::Convert_AdvancedILDCT_Action},
    {CTRL(LabelBFrames), .page = MpegPage, .place = caption(2), .text = "B-Frames"},
    {CTRL(VideoBFrames), .page = MpegPage, .place = control(2), .rows = kBFrames, .selected = 0, .tooltip = "FFmpeg command: -bf", .handler = &W::VideoBFrames_Change},

    {CTRL(GroupText33), .page = GopPage, .place = caption(0), .text = "GOP Size"},
    {CTRL(VideoGOPSize), .page = GopPage, .place = control(0, 100), .tooltip = "FFmpeg command: -g", .handler = &W::VideoGOPSize_TextChange},
    {CTRL(Convert_AdvancedGOPAutoSet), .page = GopPage, .place = wholeLine(1), .text = "Auto set GOP size and length", .tooltip = "Calculates best GOP size and length.", .handler = &W::Convert_AdvancedGOPAutoSet_Action},
    {CTRL(GroupText34), .page = GopPage, .place = caption(2), .text = "Frame Rate Multiplier"},
    {CTRL(Convert_AdvancedGOPAutoMultiplier), .page = GopPage, .place = control(2, 100), .rows = kGOPMultipliers, .selected = 1, .handler = &W::Convert_AdvancedGOPAutoMultiplier_Change},
    {CTRL(LabelKeyintMin), .page = GopPage, .place = caption(3), .text = "Minimum GOP Size"},
    {CTRL(VideoKeyintMin), .page = GopPage, .place = control(3), .tooltip = "FFmpeg command: -keyint_min", .handler = &W::VideoKeyintMin_valueChanged, .minimum = 0, .maximum = 250, .value = 0},
    {CTRL(LabelRCLookAhead), .page = GopPage, .place = caption(4), .text = "Rate Control Lookahead"},
    {CTRL(VideoRCLookAhead), .page = GopPage, .place = control(4, 100), .tooltip = "FFmpeg command: -rc_lookahead", .handler = &W::VideoRCLookAhead_TextChange},

    {CTRL(LabelMotionEstimation), .page = MotionPage, .place = caption(0), .text = "Motion Estimation Method"},
    {CTRL(VideoMotionEstimation), .page = MotionPage, .place = control(0), .rows = kMotionEstimation, .selected = 0, .tooltip = "FFmpeg command: -me_method", .handler = &W::VideoMotionEstimation_Change},

    {CTRL(LabelTrellis), .page = GenericPage, .place = caption(0), .text = "Trellis Quantization"},
    {CTRL(Convert_AdvancedTrellis), .page = GenericPage, .place = control(0), .rows = kTrellis, .selected = 0, .tooltip = "FFmpeg command: -trellis", .handler = &W::Convert_AdvancedTrellis_Change},
    {CTRL(LabelMBD), .page = GenericPage, .place = caption(1), .text = "Macroblock Decision"},
    {CTRL(VideoMBD), .page = GenericPage, .place = control(1), .rows = kMBD, .selected = 0, .tooltip = "FFmpeg command: -mbd", .handler = &W::VideoMBD_Change},

    {CTRL(LabelGIFLoops), .page = GifPage, .place = caption(0), .text = "Loops"},
    {CTRL(Convert_GIFLoops), .page = GifPage, .place = control(0, 150), .rows = kGIFLoops, .selected = 0, .handler = &W::Convert_GIFLoops_TextChanged},

    {CTRL(LabelDirectPrediction), .page = X264Panel, .place = caption(0), .text = "Direct Prediction"},
    {CTRL(VideoDirectPrediction), .page = X264Panel, .place = control(0), .rows = kDirectPrediction, .tooltip = "FFmpeg command: -directpred", .handler = &W::VideoDirectPrediction_Change},
    {CTRL(Videox264ForceConstantFPS), .page = X264Panel, .place = wholeLine(1), .text = "Force Constant Frame Rate", .handler = &W::Videox264ForceConstantFPS_Action},

    {CTRL(LabelX265EMRange), .page = X265Panel, .place = caption(0), .text = "Motion Search Range"},
    {CTRL(VideoX265EMRange), .page = X265Panel, .place = control(0), .handler = &W::VideoX265EMRange_valueChanged, .minimum = 0, .maximum = 100, .value = 0},
    {CTRL(LabelX265ME), .page = X265Panel, .place = caption(1), .text = "Motion Search Method"},
    {CTRL(VideoX265ME), .page = X265Panel, .place = control(1), .rows = kX265ME, .tooltip = "x265 option: --me", .handler = &W::VideoX265ME_Change},
    {CTRL(LabelX265SUBME), .page = X265Panel, .place = caption(2), .text = "Subpel Refinement"},
    {CTRL(VideoX265SUBME), .page = X265Panel, .place = control(2), .rows = kX265SUBME, .tooltip = "x265 option: --subme", .handler = &W::VideoX265SUBME_Change},
    {CTRL(LabelX265Preset), .page = X265Panel, .place = caption(3), .text = "Preset"},
    {CTRL(Videox265Preset), .page = X265Panel, .place = control(3), .rows = kX265Presets, .handler = &W::Videox265Preset_Change},
};
// clang-format on

#undef CTRL

// A panel of encoder options, filling its page.
QWidget* makePanel(const char* name, QWidget* page)
{
    auto* panel = new QWidget(page);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(0, 0, 550, 602);
    return panel;
}

} // namespace

WindowAdvancedSettings::WindowAdvancedSettings()
{
    setObjectName(QStringLiteral("WindowAdvancedSettings"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Advanced Options"));
    resize(550, 642);
    AdvancedPanel = new PagePanel(27, this);
    AdvancedPanel->setObjectName(QStringLiteral("AdvancedPanel"));
    AdvancedPanel->setGeometry(0, 40, 550, 602);
    AdvancedPageSelector = new PopupMenu(this);
    AdvancedPageSelector->setObjectName(QStringLiteral("AdvancedPageSelector"));
    AdvancedPageSelector->setGeometry(150, 8, 260, 26);
    for (const SelectorRow& row : kRows)
        AdvancedPageSelector->addRow(QString::fromLatin1(row.text));
    Convert_H264Bitstream = new CheckBox(
        QStringLiteral("Convert H264 or HEVC bitstream from length to start code prefixed mode"), AdvancedPanel->page(20));
    Convert_H264Bitstream->setObjectName(QStringLiteral("Convert_H264Bitstream"));
    Convert_H264Bitstream->setGeometry(20, 20, 510, 20);
    Container11 = makePanel("Container11", AdvancedPanel->page(X264Page));
    Containerx2651 = makePanel("Containerx2651", AdvancedPanel->page(X265Page));
    ContainerAV11 = makePanel("ContainerAV11", AdvancedPanel->page(AV1Page));
    buildForm<W>(*this, kForm, [this](int page) -> QWidget* {
        if (page == X264Panel)
            return Container11;
        if (page == X265Panel)
            return Containerx2651;
        return AdvancedPanel->page(page);
    });
    // Typing a loop count stores it as picking a row does.
    Convert_GIFLoops->lineEdit()->installEventFilter(this);

    connect(AdvancedPageSelector, &PopupMenu::changed, this, &WindowAdvancedSettings::AdvancedPageSelector_Change);
    connect(Convert_H264Bitstream, &CheckBox::changed, this, &WindowAdvancedSettings::Convert_H264Bitstream_Action);
    connectForm<W>(*this, kForm);
}

std::shared_ptr<AdvancedObject> WindowAdvancedSettings::advanced() const
{
    const BatchItemPtr item = m_item.item();
    return item ? item->advanced() : nullptr;
}

void WindowAdvancedSettings::Convert_AdvancedCopyTimestamp_Action()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_CopyTimestamp, Convert_AdvancedCopyTimestamp->value());
}

void WindowAdvancedSettings::Convert_AdvancedQcompress_valueChanged()
{
    Convert_AdvancedQcompress->DisplayDeler = 100;
    Convert_AdvancedQcompress->update();
    storeField(advanced(), &AdvancedObject::EncodeOption_Qcompress, double(Convert_AdvancedQcompress->value()) / 100.0);
}

void WindowAdvancedSettings::Convert_AdvancedQDiff_valueChanged()
{
    // Shown in hundredths as the curve compression is, stored as it stands.
    Convert_AdvancedQDiff->DisplayDeler = 100;
    Convert_AdvancedQDiff->update();
    storeField(advanced(), &AdvancedObject::EncodeOption_QDiff, double(Convert_AdvancedQDiff->value()));
}

void WindowAdvancedSettings::Convert_AdvancedLoop_Action()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_Loop, Convert_AdvancedLoop->value());
}

void WindowAdvancedSettings::Convert_AdvancedILDCT_Action()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_ILDCT, Convert_AdvancedILDCT->value());
}

void WindowAdvancedSettings::VideoBFrames_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_BFrames, Integer(VideoBFrames->selectedRowIndex()));
}

void WindowAdvancedSettings::VideoGOPSize_TextChange()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_GOPSize, VideoGOPSize->text());
}

void WindowAdvancedSettings::Convert_AdvancedGOPAutoSet_Action()
{
    const bool automatic = Convert_AdvancedGOPAutoSet->value();
    Convert_AdvancedGOPAutoMultiplier->setEnabled(automatic);
    GroupText34->setEnabled(automatic);
    VideoGOPSize->setEnabled(!automatic);
    GroupText33->setEnabled(!automatic);
    storeField(advanced(), &AdvancedObject::EncodeOption_GOPAutoSet, automatic);
}

void WindowAdvancedSettings::Convert_AdvancedGOPAutoMultiplier_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_AutoGOPMultiplier,
               Integer(Convert_AdvancedGOPAutoMultiplier->selectedRowIndex()));
}

void WindowAdvancedSettings::VideoKeyintMin_valueChanged()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_KeyintMin, VideoKeyintMin->value());
}

void WindowAdvancedSettings::VideoRCLookAhead_TextChange()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_RCLookAhead, VideoRCLookAhead->text());
}

void WindowAdvancedSettings::VideoMotionEstimation_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_MotionEstimation,
               Integer(VideoMotionEstimation->selectedRowIndex()));
}

void WindowAdvancedSettings::Convert_AdvancedTrellis_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_Trellis, Integer(Convert_AdvancedTrellis->selectedRowIndex()));
}

void WindowAdvancedSettings::VideoMBD_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_MBD, Integer(VideoMBD->selectedRowIndex()));
}

void WindowAdvancedSettings::Convert_GIFLoops_TextChanged()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_GIFLoops, Convert_GIFLoops->text());
}

void WindowAdvancedSettings::VideoDirectPrediction_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_DirectPrediction,
               Integer(VideoDirectPrediction->selectedRowIndex()));
}

void WindowAdvancedSettings::Videox264ForceConstantFPS_Action()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_264ForceConstantFPS, Videox264ForceConstantFPS->value());
}

void WindowAdvancedSettings::VideoX265EMRange_valueChanged()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_265EMRange, VideoX265EMRange->value());
}

void WindowAdvancedSettings::VideoX265ME_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_265ME, Integer(VideoX265ME->selectedRowIndex()));
}

void WindowAdvancedSettings::VideoX265SUBME_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_265SUBME, Integer(VideoX265SUBME->selectedRowIndex()));
}

void WindowAdvancedSettings::Videox265Preset_Change()
{
    storeField(advanced(), &AdvancedObject::EncodeOption_265Preset, Integer(Videox265Preset->selectedRowIndex()));
}

void WindowAdvancedSettings::showAdvancedRecord(const AdvancedObject& a)
{
    Convert_AdvancedCopyTimestamp->setValue(a.EncodeOption_CopyTimestamp);
    Convert_AdvancedQcompress->setValue(Integer(std::lround(a.EncodeOption_Qcompress * 100.0)));
    Convert_AdvancedQDiff->setValue(Integer(std::lround(a.EncodeOption_QDiff)));
    Convert_AdvancedLoop->setValue(a.EncodeOption_Loop);
    Convert_AdvancedILDCT->setValue(a.EncodeOption_ILDCT);
    VideoBFrames->setSelectedRowIndex(int(a.EncodeOption_BFrames));
    VideoGOPSize->setText(a.EncodeOption_GOPSize);
    Convert_AdvancedGOPAutoSet->setValue(a.EncodeOption_GOPAutoSet);
    Convert_AdvancedGOPAutoMultiplier->setSelectedRowIndex(int(a.EncodeOption_AutoGOPMultiplier));
    VideoKeyintMin->setValue(a.EncodeOption_KeyintMin);
    VideoRCLookAhead->setText(a.EncodeOption_RCLookAhead);
    VideoMotionEstimation->setSelectedRowIndex(int(a.EncodeOption_MotionEstimation));
    Convert_AdvancedTrellis->setSelectedRowIndex(int(a.EncodeOption_Trellis));
    VideoMBD->setSelectedRowIndex(int(a.EncodeOption_MBD));
    Convert_GIFLoops->setText(a.EncodeOption_GIFLoops);
    VideoDirectPrediction->setSelectedRowIndex(int(a.EncodeOption_DirectPrediction));
    Videox264ForceConstantFPS->setValue(a.EncodeOption_264ForceConstantFPS);
    VideoX265EMRange->setValue(a.EncodeOption_265EMRange);
    VideoX265ME->setSelectedRowIndex(int(a.EncodeOption_265ME));
    VideoX265SUBME->setSelectedRowIndex(int(a.EncodeOption_265SUBME));
    Videox265Preset->setSelectedRowIndex(int(a.EncodeOption_265Preset));
}

bool WindowAdvancedSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && watched == Convert_GIFLoops->lineEdit())
        Convert_GIFLoops_TextChanged();
    return SingleWindow::eventFilter(watched, event);
}

void WindowAdvancedSettings::Convert_H264Bitstream_Action()
{
    const BatchItemPtr item = m_item.item();
    storeField(item ? item->general() : nullptr, &GeneralObject::EncodeOption_H264Bitstream,
               Convert_H264Bitstream->value());
}

void WindowAdvancedSettings::AdvancedPageSelector_Change()
{
    const int row = AdvancedPageSelector->selectedRowIndex();
    if (row < 0 || row >= int(std::size(kRows)))
        return;
    AdvancedPanel->setSelectedPanelIndex(kRows[row].page);
    resize(550, height());
    setWindowTitle(QString::fromLatin1(kRows[row].title));
}

void WindowAdvancedSettings::closeEvent(QCloseEvent* event)
{
    AdvancedWindowLeft = x();
    AdvancedWindowTop = y();
    SingleWindow::closeEvent(event);
}

} // namespace kestrova
