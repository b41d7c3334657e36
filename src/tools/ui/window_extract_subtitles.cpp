/*
 * Builds the subtitle extraction window and keeps its format popup in step with
 * ExtractSubtitlesFormat, which is read on creation and written on a change, so the choice
 * outlives the window.
 */
#include "tools/ui/window_extract_subtitles.h"

#include "batch/module_state.h"
#include "prefs/preferences.h"

namespace kestrova {

WindowExtractSubtitles::WindowExtractSubtitles() : SingleWindow(Qt::Window)
{
    setObjectName(QStringLiteral("WindowExtractSubtitles"));
    setWindowTitle(QStringLiteral("Extract Subtitles"));
    setFixedSize(500, 152);
    ListSubtitlesStreams = new PopupMenu(this);
    ListSubtitlesStreams->setObjectName(QStringLiteral("ListSubtitlesStreams"));
    ListSubtitlesStreams->setGeometry(20, 20, 460, 24);
    ExtractToFormat = new PopupMenu(this);
    ExtractToFormat->setObjectName(QStringLiteral("ExtractToFormat"));
    ExtractToFormat->setGeometry(20, 60, 220, 24);
    // The rows go in before the signals are connected, so filling the list cannot reach
    // ExtractToFormat_Change and overwrite the stored format before it is read below. They must
    // also exist before a row can be selected.
    ExtractToFormat->addRows(SubtitleExtractFormatRows());
    connect(ListSubtitlesStreams, &PopupMenu::changed, this, &WindowExtractSubtitles::ListSubtitlesStreams_Change);
    connect(ExtractToFormat, &PopupMenu::changed, this, &WindowExtractSubtitles::ExtractToFormat_Change);
    // Opening: the format chosen last.
    ExtractToFormat->setSelectedRowIndex(int(ExtractSubtitlesFormat));
}

void WindowExtractSubtitles::ListSubtitlesStreams_Change() {}

void WindowExtractSubtitles::ExtractToFormat_Change()
{
    ExtractSubtitlesFormat = ExtractToFormat->selectedRowIndex();
}

} // namespace kestrova
