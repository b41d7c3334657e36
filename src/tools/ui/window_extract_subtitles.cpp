#include "tools/ui/window_extract_subtitles.h"

#include "batch/module_state.h"

#include <QCloseEvent>

namespace kestrova {

namespace {
WindowExtractSubtitles* g_window = nullptr;
} // namespace

WindowExtractSubtitles& WindowExtractSubtitles::instance()
{
    if (!g_window)
        g_window = new WindowExtractSubtitles;
    return *g_window;
}

WindowExtractSubtitles* WindowExtractSubtitles::existing()
{
    return g_window;
}

WindowExtractSubtitles::WindowExtractSubtitles() : QWidget(nullptr, Qt::Window)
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
    ExtractToFormat->addRows({QStringLiteral("ASS"), QStringLiteral("SRT"), QStringLiteral("SRT Without Styling Info"),
                              QStringLiteral("DVD_SUBTITLE")});
    connect(ListSubtitlesStreams, &PopupMenu::changed, this, &WindowExtractSubtitles::ListSubtitlesStreams_Change);
    connect(ExtractToFormat, &PopupMenu::changed, this, &WindowExtractSubtitles::ExtractToFormat_Change);
    connect(this, &QObject::destroyed, [] { g_window = nullptr; });
    // Opening: the format chosen last.
    ExtractToFormat->setSelectedRowIndex(int(ExtractSubtitlesFormat));
}

void WindowExtractSubtitles::ListSubtitlesStreams_Change() {}

void WindowExtractSubtitles::ExtractToFormat_Change()
{
    ExtractSubtitlesFormat = ExtractToFormat->selectedRowIndex();
}

void WindowExtractSubtitles::showWithin(QWidget* parent)
{
    if (parent)
        move(parent->geometry().center() - rect().center());
    show();
    raise();
}

void WindowExtractSubtitles::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace kestrova
