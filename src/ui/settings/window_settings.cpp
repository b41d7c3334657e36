#include "ui/settings/window_settings.h"

#include "batch/module_state.h"
#include "controls/list_box.h"
#include "controls/page_panel.h"

namespace kestrova {

WindowSettings::WindowSettings()
{
    setObjectName(QStringLiteral("WindowSettings"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("General Options"));
    resize(520, 615);
    PagePanel1 = new PagePanel(5, this);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    PagePanel1->setGeometry(0, 0, 520, 615);
    Convert_ChapterListbox = new ListBox(5, QStringLiteral("40,*,100,100,0"), 22, PagePanel1->page(2));
    Convert_ChapterListbox->setObjectName(QStringLiteral("Convert_ChapterListbox"));
    Convert_ChapterListbox->setGeometry(10, 60, 500, 340);
    VideoFileSize = new TextField(PagePanel1->page(1));
    VideoFileSize->setObjectName(QStringLiteral("VideoFileSize"));
    VideoFileSize->setGeometry(20, 20, 80, 22);
    connect(VideoFileSize, &TextField::changed, this, &WindowSettings::VideoFileSize_TextChange);
}

void WindowSettings::VideoFileSize_TextChange()
{
    if (LoadingSettings || !BatchItems.isValidIndex(SelectedBatchIndex))
        return;
    if (const auto general = BatchItems.at(SelectedBatchIndex)->general())
        general->EncodeOption_TargetFileSize = VideoFileSize->text();
}

void WindowSettings::closeEvent(QCloseEvent* event)
{
    SettingsWindowSavedLeft = x();
    SettingsWindowSavedTop = y();
    SingleWindow::closeEvent(event);
}

} // namespace kestrova
