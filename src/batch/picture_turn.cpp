/*
 * Reads a source's rotation metadata as a quarter turn and swaps the sides in resolution and
 * aspect ratio texts to match. The displayed size follows the source's turn, while the output
 * texts follow outputQuarterTurn, which is 0 when the general record's rotate option is set, so
 * the two can differ for one item.
 */
#include "batch/picture_turn.h"

#include "records/batch_item.h"
#include "records/general_record.h"

#include <QRegularExpression>

#include <cmath>

namespace kestrova {

namespace {

bool swapsSides(int turn)
{
    return turn == 90 || turn == 270;
}

} // namespace

int sourceQuarterTurn(const BatchItem& item)
{
    bool ok = false;
    const double angle = item.VideoRotateMetadata.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(angle))
        return 0;
    // The remainder keeps its sign, so -90 needs the addition to become 270; 450 becomes 90
    // directly.
    double clockwise = std::fmod(angle, 360.0);
    if (clockwise < 0)
        clockwise += 360.0;
    // Less than one degree off still counts: 89.5 gives 90, while 45 gives no turn.
    for (const int turn : {90, 180, 270})
        if (std::fabs(clockwise - turn) < 1.0)
            return turn;
    return 0;
}

int outputQuarterTurn(const BatchItem& item)
{
    const auto general = item.general();
    if (general && general->EncodeOption_MetadataRotate)
        return 0;
    return sourceQuarterTurn(item);
}

QString turnedResolution(const QString& resolution, int turn)
{
    if (!swapsSides(turn))
        return resolution;
    const qsizetype x = resolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    // Text is needed on both sides of the separator. "1920x1080" turned by 90 gives "1080x1920".
    if (x <= 0 || x + 1 >= resolution.size())
        return resolution;
    return resolution.mid(x + 1).trimmed() + resolution.at(x) + resolution.left(x).trimmed();
}

QString turnedSarDar(const QString& sarDar, int turn)
{
    if (!swapsSides(turn))
        return sarDar;
    // "SAR 4:3 DAR 16:9" becomes "SAR 3:4 DAR 9:16"; text around the matches is kept as it stands.
    static const QRegularExpression ratio(QStringLiteral("((?:SAR|DAR)\\s+)(\\d+):(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString turned;
    qsizetype from = 0;
    for (auto it = ratio.globalMatch(sarDar); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        turned += sarDar.mid(from, m.capturedStart() - from) + m.captured(1) + m.captured(3) + QLatin1Char(':')
            + m.captured(2);
        from = m.capturedEnd();
    }
    return turned + sarDar.mid(from);
}

QString displayedVideoResolution(const BatchItem& item)
{
    return turnedResolution(item.VideoResolution, sourceQuarterTurn(item));
}

QString outputPictureResolution(const BatchItem& item)
{
    return turnedResolution(item.VideoResolution, outputQuarterTurn(item));
}

QString outputPictureSarDar(const BatchItem& item)
{
    return turnedSarDar(item.VideoSARDAR, outputQuarterTurn(item));
}

} // namespace kestrova
