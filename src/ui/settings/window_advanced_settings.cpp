#include "ui/settings/window_advanced_settings.h"

#include "batch/module_state.h"
#include "controls/control_layer.h"
#include "ui/main/page_panel.h"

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

    connect(AdvancedPageSelector, &PopupMenu::changed, this, &WindowAdvancedSettings::AdvancedPageSelector_Change);
    connect(Convert_H264Bitstream, &CheckBox::changed, this, &WindowAdvancedSettings::Convert_H264Bitstream_Action);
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
