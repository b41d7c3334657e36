#include "ui/aux/media_info_window.h"

#include "media/mediainfo.h"

#include <QPlainTextEdit>

namespace kestrova {

void ShowMediaInfo(const QString& path, bool full)
{
    const QString tool = MediaInfoToolPath();
    const std::optional<QStringList> lines = tool.isEmpty() ? std::nullopt : RunMediaInfo(tool, path, full);
    auto* window = new QPlainTextEdit;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("WindowMediaInfo"));
    window->setWindowTitle(QStringLiteral("Media Information"));
    window->setReadOnly(true);
    window->setPlainText(lines ? lines->join(QLatin1Char('\n')) : QString());
    window->resize(600, 500);
    window->show();
}

} // namespace kestrova
