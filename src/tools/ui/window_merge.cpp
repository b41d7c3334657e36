/*
 * Builds the merge window and holds the checks on the batch that come before a merge.
 * checkContainerSettings looks at the selected item alone and keeps its container for
 * sourceContainer(), while ScannenBatchfiles compares the whole batch and lists the differences on
 * page 0. Each way of leaving the window runs through Cancel_Action, which also clears the shared
 * LeftPaneBusy flag.
 */
#include "tools/ui/window_merge.h"

#include "batch/module_state.h"
#include "controls/page_panel.h"

#include <QProgressBar>

namespace kestrova {

WindowMerge::WindowMerge()
{
    setObjectName(QStringLiteral("WindowMerge"));
    setWindowTitle(QStringLiteral("Merge"));
    setFixedSize(500, 300);
    PagePanel1 = new PagePanel(3, this);
    PagePanel1->setGeometry(0, 0, 500, 300);
    ScanResultLabel = new Label(PagePanel1->page(0));
    ScanResultLabel->setGeometry(20, 20, 460, 120);
    ScanResultLabel->setWordWrap(true);
    ContainerLabel = new Label(PagePanel1->page(0));
    ContainerLabel->setGeometry(20, 150, 460, 22);
    CancelButton1 = new PushButton(QStringLiteral("Cancel"), PagePanel1->page(0));
    CancelButton1->setGeometry(380, 250, 100, 26);
    MergeProgressBar = new QProgressBar(PagePanel1->page(2));
    MergeProgressBar->setGeometry(20, 120, 460, 20);
    MergeProgressBar->setValue(0);
    // Pages 0 and 2 each need a Cancel button of their own, since a control is seen only with its
    // page; both lead to the same slot.
    CancelButton2 = new PushButton(QStringLiteral("Cancel"), PagePanel1->page(2));
    CancelButton2->setGeometry(380, 250, 100, 26);
    connect(CancelButton1, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
    connect(CancelButton2, &PushButton::clicked, this, &WindowMerge::Cancel_Action);
}

bool WindowMerge::checkContainerSettings()
{
    // Cleared first, so that after a failed check sourceContainer() is empty rather than the
    // container of an earlier item.
    m_sourceContainer.clear();
    if (!BatchItems.isValidIndex(SelectedBatchIndex))
        return false;
    const File source = BatchItems.at(SelectedBatchIndex)->sourcePath;
    if (!source)
        return false;
    // Upper case makes the match independent of the file's spelling: "mkv" gives "MKV". The whole
    // extension must match, so "m2ts" is not taken for TS.
    const QString extension = source->extension().toUpper();
    if (extension == QLatin1String("MOV") || extension == QLatin1String("MP4") ||
        extension == QLatin1String("MKV") || extension == QLatin1String("AVI") ||
        extension == QLatin1String("WEBM") || extension == QLatin1String("FLV") ||
        extension == QLatin1String("VOB") || extension == QLatin1String("TS"))
        m_sourceContainer = extension;
    ContainerLabel->setText(m_sourceContainer);
    return !m_sourceContainer.isEmpty();
}

bool WindowMerge::ScannenBatchfiles()
{
    QStringList found;
    // Tells whether some item's field differs from the first item's; the field is picked by the
    // function passed in. A single item never differs, as the loop starts at 1.
    auto differs = [](auto field) {
        for (qint64 i = 1; i < BatchItems.count(); ++i) {
            if (field(*BatchItems.at(i)) != field(*BatchItems.at(0)))
                return true;
        }
        return false;
    };
    if (BatchItems.isEmpty()) {
        ScanResultLabel->clear();
        return true;
    }
    // The four checks are independent, so several lines can appear. Sizes 1920x1080 and 1280x720
    // with the rest equal give just the resolution line and a result of false.
    if (differs([](const batchObject& b) { return b.VideoResolution; }))
        found << QStringLiteral("Different Resolutions Found.");
    if (differs([](const batchObject& b) { return b.VideoFPS; }))
        found << QStringLiteral("Different Framerates Found.");
    if (differs([](const batchObject& b) { return b.VideoCodec; }))
        found << QStringLiteral("Different Video Codecs Found.");
    if (differs([](const batchObject& b) { return b.AudioCodec; }))
        found << QStringLiteral("Different Audio Codecs Found.");
    ScanResultLabel->setText(found.join(QLatin1Char('\n')));
    return found.isEmpty();
}

void WindowMerge::Cancel_Action()
{
    hide();
    MergeProgressBar->setValue(0);
    LeftPaneBusy = false;
}

void WindowMerge::reject()
{
    // QDialog::reject() is not called, so closing this way hides the window without emitting
    // rejected() or finished().
    Cancel_Action();
}

} // namespace kestrova
