/*
 * Builds the ffmpeg arguments for finding a picture's borders and for drawing a cropped preview
 * frame, and runs them asynchronously. Plain functions turn the source's texts and a cropdetect
 * report into numbers, and those into edges or a filter chain. PreviewJob ties them together: its
 * constructor starts a DetectionRun whose rectangle goes to render, or calls render at once with
 * an empty rectangle. render starts the picture run, and finish hands the image over. Detection
 * and filter must use the same square pixel choice, as the rectangle is measured in the frame that
 * cropdetect saw.
 */
#include "engine/crop_runs.h"

#include "batch/time_helpers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace kestrova::crop {

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

// A ratio as ffmpeg reads it back to the same double (C locale).
QString ratioText(double ratio)
{
    return QString::number(ratio, 'g', QLocale::FloatingPointShortest);
}

qint64 integerOf(const QString& text)
{
    return clampedInteger(leadingNumber(text));
}

} // namespace

double RoundAspectRatio(double ratio)
{
    static const double ratios[16] = {1.2, 1.25,      4.0 / 3.0, 1.5, 5.0 / 3.0, 16.0 / 9.0, 1.85, 2.0,
                                      2.1, 7.0 / 3.0, 2.35,      2.4, 2.76,      3.5,        3.6,  4.0};
    // By distance alone 1.28 would go to 1.25 (0.03 away) and not to 4/3 (0.053 away).
    if (ratio > 1.26 && ratio < 4.0 / 3.0)
        return 4.0 / 3.0;
    double best = ratios[0];
    for (const double entry : ratios) {
        // The strict comparison keeps the earlier entry on a tie. For NaN or infinity it is false
        // each time, so the first entry stays.
        if (std::fabs(ratio - best) > std::fabs(ratio - entry))
            best = entry;
    }
    return best;
}

CropRect readCropRect(const QString& output)
{
    // cropdetect reports again and again as frames pass, and its rectangle settles with them, so
    // the last report counts.
    const qsizetype at = output.lastIndexOf(QStringLiteral("crop="), -1, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString report = output.mid(at + 5);
    // Progress text can follow the report and has colons of its own; cut off here, it cannot fill
    // up the fields of an incomplete report.
    const qsizetype end = report.indexOf(QStringLiteral("frame="), 0, Qt::CaseInsensitive);
    if (end >= 0)
        report.truncate(end);
    const QStringList fields = report.split(QLatin1Char(':'));
    if (fields.size() < 4)
        return {};
    // "crop=320:176:0:32" gives width 320, height 176, x 0 and y 32.
    return {integerOf(fields[0]), integerOf(fields[1]), integerOf(fields[2]), integerOf(fields[3])};
}

SourceFrame sourceFrame(const QString& resolution, const QString& sarDar)
{
    SourceFrame frame;
    const qsizetype x = resolution.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    // Without an "x" the whole text is read as the width and the height is 0.
    frame.width = integerOf(x < 0 ? resolution : resolution.left(x));
    frame.height = x < 0 ? 0 : integerOf(resolution.mid(x + 1));

    const qsizetype sarAt = sarDar.indexOf(QStringLiteral("SAR"), 0, Qt::CaseInsensitive);
    const qsizetype darAt = sarDar.indexOf(QStringLiteral("DAR"), 0, Qt::CaseInsensitive);
    if (sarAt >= 0 && darAt > sarAt) {
        const QString sar = sarDar.mid(sarAt + 3, darAt - sarAt - 3).trimmed();
        const qsizetype colon = sar.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            // "SAR 16:15 DAR 4:3" gives 16 / 15, about 1.067. A zero on either side makes 0,
            // infinity or NaN, which the check below turns away, so the ratio stays 1.
            const double ratio = leadingNumber(sar.left(colon)) / leadingNumber(sar.mid(colon + 1));
            if (std::isfinite(ratio) && ratio > 0)
                frame.sar = ratio;
        }
    }
    return frame;
}

qint64 frameWidth(const SourceFrame& frame, bool squarePixels)
{
    // Only the width is scaled, as in the filter "scale=iw*sar:ih": 720 at a ratio of 1.5 becomes
    // 1080, and the height holds in both units.
    return squarePixels ? clampedInteger(double(frame.width) * frame.sar) : frame.width;
}

QStringList detectionArguments(const QString& source, bool squarePixels, qint64 threshold, qint64 reset,
                               const QString& videoFps)
{
    // 23.976 frames a second make 239.76, rounded to 240 frames below; a rate that is not finite
    // asks for 0.
    const double frames = leadingNumber(videoFps) * 10.0;
    // The scaling stands before cropdetect so that the reported rectangle is already in square
    // pixels. The fixed 2 keeps the reported sizes even.
    const QString filter = (squarePixels ? QStringLiteral("scale=iw*sar:ih,") : QString())
        + QStringLiteral("cropdetect=") + number(threshold) + QStringLiteral(":2:") + number(reset);
    return ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-an"),
                      QStringLiteral("-vf"),
                      filter,
                      QStringLiteral("-vframes"),
                      number(std::isfinite(frames) ? clampedInteger(std::round(frames)) : 0),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-")};
}

// Left and top are the rectangle's own in every mode but the symmetric one; modes differ in how
// right and bottom follow. frameWidth must be in the rectangle's units, as frameWidth() gives it.
CropEdges edgesForMode(const CropRect& d, qint64 frameWidth, qint64 frameHeight, qint64 mode, qint64 modulus)
{
    const qint64 rightMargin = clampedSub(frameWidth, clampedAdd(d.x, d.width));
    const qint64 bottomMargin = clampedSub(clampedSub(frameHeight, d.height), d.y);
    switch (mode) {
    case 0: {
        // A modulus of 0 or less would break the division and the remainder below.
        const qint64 m = std::max<qint64>(modulus, 1);
        const double ratio = RoundAspectRatio(double(d.width) / double(d.height));
        const qint64 first = clampedMul(m, d.width / m);
        qint64 width = first;
        qint64 height = clampedInteger(double(first) / ratio);
        // Steps the width down by the modulus until the height fits it too. A 700x466 rectangle
        // with modulus 16 has ratio 1.5 and starts at 688, whose height of about 458 does not fit;
        // 672 gives 448, which does. If none of the nine widths fits, the first one stays with its
        // unfitted height.
        for (qint64 k = 0; k < 9; ++k) {
            const qint64 w = clampedSub(first, clampedMul(k, m));
            const qint64 h = clampedInteger(double(w) / ratio);
            if (h % m == 0) {
                width = w;
                height = h;
                break;
            }
        }
        // What the fitting takes off goes to the right and bottom edges. With 672x448 at x 10, y 7
        // in a 720x480 frame, right is 38 and bottom 25.
        return {d.x, clampedSub(clampedSub(frameWidth, width), d.x), d.y,
                clampedSub(clampedSub(frameHeight, height), d.y)};
    }
    case 2:
    case 3:
    case 4:
        return {d.x, rightMargin, d.y, bottomMargin};
    default: {
        // Margins of 10 and 30 both become 30, which keeps the picture's centre at the frame's
        // centre.
        const qint64 side = std::max(d.x, rightMargin);
        const qint64 topBottom = std::max(d.y, bottomMargin);
        return {side, side, topBottom, topBottom};
    }
    }
}

// Row 4 cuts the typed edges and needs the detection only for the ratio crop after them.
bool previewNeedsDetection(int cropRow)
{
    return cropRow == 0 || cropRow == 1 || cropRow == 4;
}

QString previewFilter(const PreviewChoices& c, const CropRect& d, const SourceFrame& frame)
{
    const bool square = c.squareRow == 0;
    QString filter = square ? QStringLiteral("scale=iw*sar:ih,") : QString();
    // Starts with a comma, so it may only follow another crop. The backslash keeps the comma
    // inside min() from ending the filter; ow is the width just computed, so the height follows
    // from it.
    const auto ratioCrop = [&] {
        const QString r = ratioText(RoundAspectRatio(double(d.width) / double(d.height)));
        return QStringLiteral(",crop=min(iw\\,ih*(") + r + QStringLiteral(")):ow/(") + r + QLatin1Char(')');
    };
    // The first two values are totals cut from both sides together, the last two the offset from
    // the left and top.
    const auto crop = [](qint64 cutWidth, qint64 cutHeight, qint64 x, qint64 y) {
        return QStringLiteral("crop=in_w-") + number(cutWidth) + QStringLiteral(":in_h-") + number(cutHeight)
            + QLatin1Char(':') + number(x) + QLatin1Char(':') + number(y);
    };
    const qint64 width = frameWidth(frame, square);
    switch (c.cropRow) {
    case 0:
        if (d.usable())
            filter += crop(width - d.width, frame.height - d.height, d.x, d.y) + ratioCrop();
        break;
    case 1:
        if (d.usable()) {
            // The wider margin is cut on both sides: with margins of 10 and 30 the width loses 60
            // and the crop starts at 30.
            const qint64 mx = std::max(d.x, clampedSub(width, clampedAdd(d.x, d.width)));
            const qint64 my = std::max(d.y, clampedSub(frame.height, clampedAdd(d.y, d.height)));
            filter += crop(clampedMul(2, mx), clampedMul(2, my), mx, my) + ratioCrop();
        }
        break;
    case 2:
        // Rows 2 and 3 crop to a fixed ratio about the centre, as crop without x and y does; no
        // detected rectangle enters here.
        filter += QStringLiteral("crop=min(iw\\,ih*(4/3)):ow/(4/3)");
        break;
    case 3:
        filter += QStringLiteral("crop=min(iw\\,ih*(16/9)):ow/(16/9)");
        break;
    case 4: {
        // The typed edges as numbers: a text that is not one cannot reach
        // the filter chain.
        const qint64 left = integerOf(c.left);
        const qint64 top = integerOf(c.top);
        filter += crop(clampedAdd(left, integerOf(c.right)), clampedAdd(top, integerOf(c.bottom)), left, top);
        if (d.usable())
            filter += ratioCrop();
        break;
    }
    default:
        break;
    }
    // The chain may be empty, end in the comma of the square pixel scaling, or end in a crop; only
    // the last needs a comma before the final scale.
    if (!filter.isEmpty() && !filter.endsWith(QLatin1Char(',')))
        filter += QLatin1Char(',');
    return filter + QStringLiteral("scale=400:-1");
}

QStringList previewArguments(const QString& source, const QString& filter, const QString& picture)
{
    return ffmpeg::frameGrabArguments(
        QStringLiteral("00:00:01.00"), source,
        {QStringLiteral("-vf"), filter, QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-an")}, {}, picture);
}

// ---------------------------------------------------------------- runs

DetectionRun::DetectionRun(const QString& ffmpeg, const QStringList& arguments, Done done)
    : m_run(std::make_unique<platform::AsyncRun>(
        ffmpeg, arguments, kRunLimitMs, [done = std::move(done)](const platform::RunResult& result) {
            // A run that failed may still have printed a report; its rectangle is dropped for an
            // empty one, so done is called either way.
            const bool ran = result.started && !result.crashed && !result.timedOut && result.exitCode == 0;
            done(ran ? readCropRect(result.output) : CropRect());
        }))
{}

DetectionRun::~DetectionRun() = default;

PreviewJob::PreviewJob(Input input, Done done) : m_input(std::move(input)), m_done(std::move(done))
{
    if (!previewNeedsDetection(m_input.choices.cropRow)) {
        render({});
        return;
    }
    const QStringList arguments = detectionArguments(m_input.source, m_input.choices.squareRow == 0, m_input.threshold,
                                                     m_input.reset, m_input.videoFps);
    m_runs << arguments;
    // render runs inside this run's callback, so m_detection is left in place there and goes with
    // the job.
    m_detection = std::make_unique<DetectionRun>(m_input.ffmpeg, arguments,
                                                 [this](const CropRect& detected) { render(detected); });
}

PreviewJob::~PreviewJob() = default;

void PreviewJob::render(const CropRect& detected)
{
    // A folder of its own for every run, readable by the user alone.
    platform::ensureUserDataFolder();
    m_folder =
        std::make_unique<QTemporaryDir>(QDir(platform::userDataFolder()).filePath(QStringLiteral("crop-XXXXXX")));
    if (!m_folder->isValid()) {
        // render may still be inside the constructor here, when no detection was needed. Queued,
        // the answer comes after the caller has its job, and not at all if the job is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { finish({}); }, Qt::QueuedConnection);
        return;
    }
    const QString picture = m_folder->filePath(QStringLiteral("croppreview.png"));
    const QStringList arguments =
        previewArguments(m_input.source, previewFilter(m_input.choices, detected, m_input.frame), picture);
    m_runs << arguments;
    m_render = std::make_unique<platform::AsyncRun>(
        m_input.ffmpeg, arguments, kRunLimitMs, [this, picture](const platform::RunResult& result) {
            // ffmpeg ends with 0 also when it wrote nothing (a source of a
            // second or less): the picture must be there as well.
            QImage image;
            if (result.started && !result.crashed && !result.timedOut && result.exitCode == 0 && QFile::exists(picture))
                image.load(picture);
            finish(image);
        });
}

void PreviewJob::finish(const QImage& picture)
{
    // The image is already loaded into memory, so the folder and its picture file can go before
    // done is called.
    m_folder.reset();
    if (m_done) {
        // `done` may end this job: nothing of it is used after.
        Done done = std::move(m_done);
        done(picture);
    }
}

} // namespace kestrova::crop
