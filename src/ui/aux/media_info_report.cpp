#include "ui/aux/media_info_report.h"

namespace kestrova {

MediaInfoRow splitMediaInfoLine(const QString& line)
{
    MediaInfoRow row;
    const qsizetype join = line.indexOf(QStringLiteral(" :"));
    if (join >= 0) {
        // The blank before the colon ends the name; the value starts at the colon.
        row.name = line.left(join + 1).trimmed();
        row.value = line.mid(join + 1).trimmed();
    } else {
        row.value = line.trimmed();
    }
    if (row.name.isEmpty()) {
        row.name = row.value;
        row.value.clear();
    }
    return row;
}

} // namespace kestrova
