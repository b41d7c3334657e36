#include "platform/bounded_read.h"

#include <QtGlobal>

namespace kestrova::platform {

QByteArray readAtMost(QIODevice& device, qint64 limit)
{
    QByteArray bytes;
    while (bytes.size() < limit) {
        // A file tells how much it holds: that much and a byte more (to see
        // it grow while it is read); a stream is read in blocks.
        const qint64 want =
            device.isSequential() ? qint64(64 * 1024) : qMax<qint64>(device.size() - device.pos(), 0) + 1;
        const QByteArray part = device.read(qMin(want, limit - bytes.size()));
        if (part.isEmpty())
            break;
        bytes += part;
    }
    return bytes;
}

} // namespace kestrova::platform
