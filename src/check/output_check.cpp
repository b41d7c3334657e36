#include "check/output_check.h"

#include "platform/null_device.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestrova::engine {

namespace {

// Muxers that write nothing, or many files of their own naming.
bool writesNoSingleFile(const QString& format)
{
    static const QStringList formats{QStringLiteral("null"),     QStringLiteral("tee"),
                                     QStringLiteral("segment"),  QStringLiteral("stream_segment"),
                                     QStringLiteral("ssegment"), QStringLiteral("fifo")};
    return formats.contains(format);
}

// "%d", "%03d" (numbered images) or a strftime field: what the image muxer
// writes numbered files of. Every other muxer that writes one file writes
// it under the name as it stands, "%" and all.
bool isNamePattern(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("%(\\d*d|[YmdHMSsjF])"));
    return pattern.match(name).hasMatch();
}

// A protocol in front of a name ("pipe:", "udp://"); made once, as every
// ending reads the run's outputs.
const QRegularExpression& urlScheme()
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme;
}

} // namespace

QString reportedOutputFile(const QString& head)
{
    static const QString start = QStringLiteral("Output #");
    static const QString to = QStringLiteral(", to '");
    static const QString end = QStringLiteral("':");
    if (!head.startsWith(start) || !head.endsWith(end))
        return {};
    const qsizetype firstComma = head.indexOf(QLatin1Char(','));
    const qsizetype toAt = head.indexOf(to);
    if (firstComma < 0 || toAt < firstComma)
        return {};
    const QString format = head.mid(firstComma + 1, toAt - firstComma - 1).trimmed();
    QString name = head.mid(toAt + to.size(), head.size() - toAt - to.size() - end.size());
    if (name.isEmpty() || writesNoSingleFile(format) || name == QLatin1String("-"))
        return {};
    if (name.startsWith(QLatin1String("file:")))
        name.remove(0, 5);
    else if (urlScheme().match(name).hasMatch())
        return {}; // pipe:, udp://, ...
    if (format == QLatin1String("image2") && isNamePattern(name))
        return {};
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(name));
    if (path == platform::nullDevice())
        return {};
    return path;
}

QString missingOutputReason(const QStringList& files)
{
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists())
            return QStringLiteral("The output file \"%1\" is missing: it was removed or never written.")
                .arg(QDir::toNativeSeparators(file));
        if (info.isFile() && info.size() == 0)
            return QStringLiteral("The output file \"%1\" is empty.").arg(QDir::toNativeSeparators(file));
    }
    return {};
}

} // namespace kestrova::engine
