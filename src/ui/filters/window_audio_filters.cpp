#include "ui/filters/window_audio_filters.h"

#include "controls/page_panel.h"

namespace kestrova {

WindowAudioFilters::WindowAudioFilters()
{
    setObjectName(QStringLiteral("WindowAudioFilters"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(480, 200);
    PagePanel1 = new PagePanel(16, this);
    PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
    PagePanel1->setGeometry(0, 0, 480, 400);
}

} // namespace kestrova
