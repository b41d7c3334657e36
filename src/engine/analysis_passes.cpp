/*
 * Builds the ffmpeg argument lists of the passes that measure a source before its encode, reads
 * the numbers back out of the text those passes print, and turns them into filter text or options
 * for the encode. Each measurement goes the same way: arguments, the run (started elsewhere), a
 * reader for its output, then a builder for the filter. The functions keep nothing between calls
 * and do not start ffmpeg; LoudnormReader alone gathers values from chunk to chunk. Crop detection
 * and crop building must be given the same crop choice and item, since the detected numbers are
 * counted in the pixels that choice produced.
 */
#include "engine/analysis_passes.h"

#include "batch/picture_turn.h"
#include "batch/time_helpers.h"
#include "check/output_length.h"
#include "engine/engine_text.h"
#include "engine/markers.h"
#include "ffmpeg/ffmpeg_args.h"
#include "records/batch_item.h"
#include "records/filter_record.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrova::engine {

namespace {

QString number(qint64 value)
{
    return QString::number(value);
}

// The text after `marker` up to the next blank; empty when no blank follows.
QString valueUpToBlank(const QString& output, qsizetype markerPos, qsizetype markerLength)
{
    const qsizetype start = markerPos + markerLength;
    const qsizetype blank = output.indexOf(QLatin1Char(' '), start);
    // A value with no blank after it may have been cut short with the output, so it is not taken
    // as a shorter number.
    if (blank < 0)
        return QString();
    return output.mid(start, blank - start);
}

// Goes in front of both the detection and the final crop, so that the two count in the same
// pixels. With squareType 0 a 1440x1080 picture of SAR 4:3 is widened to 1920x1080 first.
QString squarePixelPrefix(const CropDetection& crop)
{
    return crop.squareType == 0 ? QStringLiteral("scale=iw*sar:ih,") : QString();
}

} // namespace

// The index of the first filter of this type, compared without regard to case, or -1. With
// `loudNormDualPassOnly` a filter whose LoudNormMode is not 1 is passed over and the search goes
// on.
qsizetype findFilter(const BatchItem& item, QStringView type, bool loudNormDualPassOnly)
{
    for (size_t i = 0; i < item.EncodeFilterObjects.size(); ++i) {
        const FilterObject& filter = requireObject(item.EncodeFilterObjects[i], "null filter record");
        if (filter.filterType.compare(type, Qt::CaseInsensitive) != 0)
            continue;
        if (loudNormDualPassOnly && filter.LoudNormMode != 1)
            continue;
        return qsizetype(i);
    }
    return -1;
}

// ---- Measuring through the line's own chain -------------------------------------

namespace {

// Where the filter holding position `pos` of a chain begins and ends: the
// separators are commas outside single quotes and not escaped.
std::pair<qsizetype, qsizetype> filterBounds(const QString& chain, qsizetype pos)
{
    // A separator before `pos` moves the beginning past itself; the first one at or after it ends
    // the filter. In "scale=2:2,crop=1,fps=5" a position inside "crop" gives 10 and 16. A chain
    // without separators is one filter, from 0 to its size. Semicolons separate as commas do.
    qsizetype begin = 0;
    qsizetype end = chain.size();
    bool quoted = false;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QChar c = chain.at(i);
        // The character after a backslash is skipped unseen, so an escaped comma does not split
        // the filter and an escaped quote does not open a quoted part.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            if (i < pos)
                begin = i + 1;
            else {
                end = i;
                break;
            }
        }
    }
    return {begin, end};
}

bool isOneOf(const QString& arg, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (arg == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

// Turns the encode's own arguments into a measuring run: the same inputs, the same cuts and the
// filters ahead of the one holding `marker`, then what `measure` makes of that filter's text, and
// no output file. The measurement thus sees what the filter will get in the encode. There is no
// answer without an input, without a chain holding the marker, or when an earlier filter still
// contains "***".
std::optional<QStringList> chainMeasureArguments(const QStringList& lineArgs, MeasuredStream stream, QStringView marker,
                                                 const std::function<QString(const QString& filter)>& measure,
                                                 const QStringList& leadingInputOptions)
{
    qsizetype lastInput = -1;
    // The last "-i" parts the line: what stands up to its value belongs to the inputs and is
    // copied whole, what follows belongs to the output and is picked through below.
    for (qsizetype i = 0; i + 1 < lineArgs.size(); ++i) {
        if (lineArgs.at(i) == QLatin1String("-i"))
            lastInput = i;
    }
    if (lastInput < 0)
        return std::nullopt;
    const bool audio = stream == MeasuredStream::Audio;
    const QLatin1String chainOption = audio ? QLatin1String("-af") : QLatin1String("-vf");
    QStringList args = leadingInputOptions;
    args += lineArgs.mid(0, lastInput + 2);
    // The output's length (-t) cuts what leaves the chain; pictures already
    // in it when the output ends would still reach a measuring filter (the
    // crop detection keeps the widest picture it saw), so the measured
    // video is cut to that length inside the chain too. Audio is not: the
    // few samples past the end do not move a loudness, and loudnorm reads
    // an atrim'd end as a change of level.
    QString cut;
    // The last "-t" after the inputs wins. The value is escaped because a time such as 00:01:00
    // holds colons, which would split the trim filter's options.
    for (qsizetype i = lastInput + 2; !audio && i + 1 < lineArgs.size(); ++i) {
        if (lineArgs.at(i) == QLatin1String("-t"))
            cut = QStringLiteral("trim=duration=") + escapeFilterValue(lineArgs.at(i + 1)) + QLatin1Char(',');
    }
    bool found = false;
    for (qsizetype i = lastInput + 2; i + 1 < lineArgs.size(); ++i) {
        const QString& arg = lineArgs.at(i);
        // A mapped label in brackets comes from a filter graph, which is not copied here, so such
        // a map would name nothing; maps of plain input streams stay.
        if (isOneOf(arg, {"-ss", "-t", "-to"})
            || (arg == QLatin1String("-map") && !lineArgs.at(i + 1).startsWith(u'['))) {
            args << arg << lineArgs.at(i + 1);
            ++i;
        } else if (arg == chainOption && !found) {
            const QString& chain = lineArgs.at(i + 1);
            const qsizetype at = chain.indexOf(marker, 0, Qt::CaseInsensitive);
            // A chain without the marker is left out, and a later chain option may still hold it.
            if (at < 0)
                continue;
            const auto [begin, end] = filterBounds(chain, at);
            const QString before = chain.left(begin);
            if (before.contains(QLatin1String("***")))
                return std::nullopt;
            // `before` is empty or ends with its comma, and `cut` brings its own, so the parts
            // join as they are. With "-t 12.5" the chain "yadif,X,scale=640:360", X holding the
            // marker, becomes "yadif,trim=duration=12.5," and then the measuring filter. What
            // follows X is dropped: it would change the pictures only after the point measured.
            args << chainOption << before + cut + measure(chain.mid(begin, end - begin));
            found = true;
            ++i;
        }
    }
    if (!found)
        return std::nullopt;
    // The other kinds of stream are switched off so that they are not processed for nothing, and
    // the null format writes no file.
    args << (audio ? QStringLiteral("-vn") : QStringLiteral("-an")) << QStringLiteral("-sn") << QStringLiteral("-dn")
         << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    return args;
}

// The indexes of `markers` in the order their filters stand in the chain, so that an earlier
// filter can be settled before a later one is measured through it. With the markers {a, b} and the
// chain "b,a" the answer is {1, 0}.
std::vector<qsizetype> markersInChainOrder(const QStringList& lineArgs, MeasuredStream stream,
                                           const std::vector<QStringView>& markers)
{
    const QLatin1String chainOption = stream == MeasuredStream::Audio ? QLatin1String("-af") : QLatin1String("-vf");
    QString chain;
    // The first chain option that holds one of the markers is the one looked at; the search stops
    // once it is found.
    for (qsizetype i = 0; i + 1 < lineArgs.size() && chain.isEmpty(); ++i) {
        if (lineArgs.at(i) != chainOption)
            continue;
        for (const QStringView marker : markers)
            if (lineArgs.at(i + 1).contains(marker, Qt::CaseInsensitive))
                chain = lineArgs.at(i + 1);
    }
    std::vector<qsizetype> order(markers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    const auto place = [&](qsizetype index) {
        const qsizetype at = chain.indexOf(markers[size_t(index)], 0, Qt::CaseInsensitive);
        // One past the chain's size is beyond every place a marker can be found at, so absent
        // markers sort last, and the stable sort keeps them in the order given.
        return at < 0 ? chain.size() + 1 : at;
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return place(a) < place(b); });
    return order;
}

// ---- Black frames ----------------------------------------------------------

qint64 framesPerMinute(const QString& videoFps)
{
    // A rate read as a huge number is held at the largest count: llround
    // has no result beyond qint64's range.
    const double frames = numericValue(videoFps) * 60.0;
    // "25" gives 1500 pictures and "23.976" gives 1439 (1438.56 rounded).
    return std::isfinite(frames) ? clampedInteger(std::round(frames)) : 0;
}

// Looks for black in the first minute's worth of pictures. d=0 reports a black stretch however
// short, and pix_th=0.00 counts a pixel as black only at the very bottom of the luma range.
QStringList blackStartArguments(const QString& source, const QString& videoFps)
{
    return ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-vframes"), number(framesPerMinute(videoFps)),
                      QStringLiteral("-vf"),      QStringLiteral("blackdetect=d=0:pix_th=0.00"),
                      QStringLiteral("-f"),       QStringLiteral("null"),
                      QStringLiteral("-")};
}

// The black at the end is looked for in the last five seconds: a play time of 00:01:30 gives 85.
qint64 blackEndSeek(const QString& playTime)
{
    // A play time read as the lowest number there is stays there.
    return clampedSub(timeTextWholeSeconds(playTime), 5);
}

// The seek stands before the input, so ffmpeg jumps there instead of decoding the whole file up to
// it.
QStringList blackEndArguments(const QString& source, qint64 seek)
{
    return QStringList{QStringLiteral("-ss"), number(seek)} + ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-vf"), QStringLiteral("blackdetect=d=0:pix_th=0.00"), QStringLiteral("-f"),
                      QStringLiteral("null"), QStringLiteral("-")};
}

double readBlackEnd(const QString& output)
{
    const qsizetype pos = findText(output, u"black_end:");
    if (pos < 0)
        return 0.0;
    return numericValue(valueUpToBlank(output, pos, 10));
}

// 0.0 is returned both for no black at all and for black from the first picture on; `found` tells
// the two apart.
double readBlackStart(const QString& output, bool* found)
{
    const qsizetype pos = findText(output, u"black_start:");
    if (found)
        *found = pos >= 0;
    if (pos < 0)
        return 0.0;
    return numericValue(valueUpToBlank(output, pos, 12));
}

// `start` and `end` are positions in seconds, 0.0 meaning there is nothing to cut on that side.
// Mode 0 cuts both sides, 1 the start, 2 the end; another mode leaves both options empty. Each
// option begins with a blank, so it can be put into a command line as it is.
BlackFrameOptions blackFrameOptions(qint64 mode, double start, double end)
{
    BlackFrameOptions options;
    switch (mode) {
    case 0:
        if (start != 0.0)
            options.ss = QStringLiteral(" -ss ") + decimalText(start);
        // "-t" is a length counted from the seek, not a position: a start of 1.5 and an end of 60
        // give a length of 58.5. Mode 2 has no seek, so there the end itself is the length.
        if (end != 0.0)
            options.t = QStringLiteral(" -t ") + decimalText(end - start);
        break;
    case 1:
        if (start != 0.0)
            options.ss = QStringLiteral(" -ss ") + decimalText(start);
        break;
    case 2:
        if (end != 0.0)
            options.t = QStringLiteral(" -t ") + decimalText(end);
        break;
    default:
        break;
    }
    return options;
}

// Carries the trim over into what is expected of the output. A start is taken only where the plan
// has none, and a length only where the plan has none or a longer one, so a cut already planned is
// never loosened. Empty options change nothing.
void takeBlackFrameTrim(PlannedOutput& planned, const QString& ss, const QString& t)
{
    const auto value = [](const QString& option) -> std::optional<double> {
        const QStringList parts = option.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return parts.size() == 2 ? ffmpegDurationSeconds(parts[1]) : std::nullopt;
    };
    const std::optional<double> seek = value(ss);
    const std::optional<double> length = value(t);
    bool moved = false;
    if (seek && *seek > 0 && planned.trimStart <= 0) {
        planned.trimStart = *seek;
        moved = true;
    }
    if (length && *length > 0 && (!planned.trimLength || *length < *planned.trimLength)) {
        planned.trimLength = *length;
        moved = true;
    }
    if (!moved)
        return;
    // These facts were found for the span before it moved. Kept, they would hold the output to
    // pictures that the trim has taken away.
    for (PlannedStream& stream : planned.streams) {
        stream.endsNamed = false;
        stream.firstFromSource.reset();
        stream.lastFromSource.reset();
        stream.sourcePicturesInSpan.reset();
    }
}

// ---- EBU R128 ----------------------------------------------------------------

QStringList ebur128Arguments(const QString& source)
{
    // "-nostats" keeps ffmpeg's progress line out of the text that readIntegratedLoudness
    // searches.
    return QStringList{QStringLiteral("-nostats")} + ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-af"), QStringLiteral("ebur128"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-vn"), QStringLiteral("-sn"),     QStringLiteral("-")};
}

// The target loudness in LUFS for a row of the choice. An unknown row gives 0.0, which
// ebur128VolumeFilter would take as a target like the others.
double ebur128Target(qint64 row)
{
    switch (row) {
    case 0:
        return -14.0;
    case 1:
        return -16.0;
    case 2:
        return -18.0;
    case 3:
        return -23.0;
    case 4:
        return -24.0;
    default:
        return 0.0;
    }
}

double readIntegratedLoudness(const QString& output)
{
    const qsizetype summary = output.lastIndexOf(QStringLiteral("Summary:"), -1, Qt::CaseInsensitive);
    if (summary >= 0) {
        // The filter's running lines carry an "I:" too, so the search narrows step by step: the
        // last summary, its heading, then the value after the heading, whose 20 characters are
        // stepped over.
        const qsizetype integrated = findText(output, u"Integrated loudness:", summary);
        if (integrated >= 0) {
            const qsizetype value = findText(output, u"I:", integrated + 20);
            if (value >= 0)
                return numericValue(output.mid(value + 2, 19));
        }
    }
    // No summary (ffmpeg was cut short): the running value of the last frame.
    const qsizetype last = output.lastIndexOf(QStringLiteral(" i: "), -1, Qt::CaseInsensitive);
    if (last < 0)
        return 0.0;
    // Stepping over three of the four characters leaves the blank in front of the number. Output
    // with neither form gives 0.0.
    return numericValue(output.mid(last + 3, 19));
}

QString ebur128VolumeFilter(qint64 row, double measured)
{
    return QStringLiteral("volume=") + decimalText(ebur128Target(row) - measured) + QStringLiteral("dB");
}

// ---- Loudness normalisation -----------------------------------------------------

QStringList loudnormArguments(const QString& source, const QString& i, const QString& tp, const QString& lra)
{
    // `i` and `tp` come without their sign, which is written here: "16" becomes I=-16. The summary
    // format prints the labels that LoudnormReader looks for.
    return ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-af"),
                      QStringLiteral("loudnorm=I=-") + i + QStringLiteral(":TP=-") + tp + QStringLiteral(":LRA=") + lra
                          + QStringLiteral(":print_format=summary"),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-vn"),
                      QStringLiteral("-sn"),
                      QStringLiteral("-")};
}

QString tenthsText(qint64 tenths)
{
    return decimalText(double(tenths) / 10.0);
}

namespace {

// These labels, the options below and raw_ share one index. Moving an entry in one table alone
// would write a measured value under another option's name.
const QStringView kLoudnormLabels[5] = {u"Input Integrated:", u"Input LRA:", u"Input True Peak:", u"Input Threshold:",
                                        u"Target Offset:"};
const char* const kLoudnormOptions[5] = {
    ":measured_I=", ":measured_LRA=", ":measured_TP=", ":measured_thresh=", ":offset="};

} // namespace

// May be called for each piece of output as it comes: a label found again replaces its earlier
// text, and a piece without the label leaves that text alone. A label and its value have to arrive
// in the same piece.
void LoudnormReader::feed(const QString& chunk)
{
    for (int i = 0; i < 5; ++i) {
        const qsizetype pos = findText(chunk, kLoudnormLabels[i]);
        if (pos >= 0)
            raw_[i] = chunk.mid(pos + kLoudnormLabels[i].size(), 20).trimmed();
    }
}

// The number in front of the unit, "-23.4" from "-23.4 LUFS". The blank before the unit shows that
// the number is whole; without it, or with other text in its place, the answer is empty. "inf"
// with or without a sign passes, as silence measures so.
QString LoudnormReader::value(int index) const
{
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]+)?|inf)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString& raw = raw_[index];
    const qsizetype blank = raw.indexOf(QLatin1Char(' '));
    const QString cut = blank < 0 ? QString() : raw.left(blank);
    return plainNumber.match(cut).hasMatch() ? cut : QString();
}

// Starts with a colon, so it can be added after a loudnorm filter's other options. A value that
// was not read leaves its option's name with nothing after the equals sign.
QString LoudnormReader::result() const
{
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QLatin1String(kLoudnormOptions[i]) + value(i);
    return text;
}

// ---- Crop detection ----------------------------------------------------------------

QStringList cropDetectArguments(const QString& source, const BatchItem& item, const CropDetection& crop)
{
    // The 2 between threshold and reset makes the detected width and height even.
    const QString filter = squarePixelPrefix(crop) + QStringLiteral("cropdetect=") + number(crop.threshold)
        + QStringLiteral(":2:") + number(crop.reset);
    return ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-an"),
                      QStringLiteral("-vf"),
                      filter,
                      QStringLiteral("-vframes"),
                      number(framesPerMinute(item.VideoFPS)),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-")};
}

QString readDetectedCrop(const QString& output)
{
    // The last report is the one wanted, since the detection refines its answer as it sees more
    // pictures.
    const qsizetype pos = output.lastIndexOf(QStringLiteral("crop="), -1, Qt::CaseInsensitive);
    if (pos < 0)
        return QString();
    // A progress text may follow the report and is cut off. The "crop=" in front stays in the
    // answer; buildCropFilter takes it off.
    const qsizetype end = findText(output, u"frame=", pos);
    QString value = end < 0 ? output.mid(pos) : output.mid(pos, end - pos);
    value.remove(QLatin1Char('-'));
    return value;
}

// The nearest ratio of the table: 1920:804 (about 2.388) becomes 2.4. On a tie the earlier entry
// stays. A ratio that is no finite number, as from a height of 0, never compares as nearer and
// ends as 4:3.
double RoundDetectedAspectRatio(double ratio)
{
    static const double ratios[23] = {4.0 / 3.0, 1.375, 1.5,        1.55, 14.0 / 9.0, 5.0 / 3.0, 16.0 / 9.0, 1.8,
                                      1.85,      1.875, 17.0 / 9.0, 1.9,  2.0,        2.1,       2.2,        7.0 / 3.0,
                                      2.35,      2.4,   2.5,        2.76, 3.5,        3.6,       4.0};
    double best = ratios[0];
    for (const double entry : ratios) {
        if (std::fabs(ratio - best) > std::fabs(ratio - entry))
            best = entry;
    }
    return best;
}

// Steps down from the largest multiple of `modulus` within `startWidth` to the first width whose
// height is even, a multiple as well, and gives exactly `ratio`. From 1916 with modulus 16 and
// 16:9 it starts at 1904 and answers 1792x1008. `modulus` must not be 0, as it divides.
ScaledSize modulusSearch(qint64 startWidth, qint64 modulus, double ratio)
{
    const qint64 first = clampedMul(modulus, truncToInteger(double(startWidth) / double(modulus)));
    for (qint64 k = 0; k < 99; ++k) {
        const qint64 width = clampedSub(first, clampedMul(k, modulus));
        if (width < 1)
            break;
        const qint64 height = truncToInteger(double(width) / ratio);
        if (height > 0 && height % modulus == 0 && height % 2 == 0 && double(width) / double(height) == ratio)
            return {width, height};
    }
    // None of the 99 widths fits exactly: the width stays a multiple, while the height is merely
    // cut to a whole number and may not be one.
    return {first, truncToInteger(double(first) / ratio)};
}

// Turns the detection's "crop=w:h:x:y" into the encode's crop. The borders on the four sides are
// worked out from the picture size the detection saw; the mode then takes the rectangle as
// detected or makes it symmetrical, and a modulus above 1 adds a crop to a standard ratio and a
// scale.
QString buildCropFilter(const QString& detected, const BatchItem& item, const CropDetection& cropChoice)
{
    // The size and aspect of the pictures the crop detection saw: turned by
    // the source's rotation as the output's are.
    const QString resolution = outputPictureResolution(item);
    const qsizetype x = findText(resolution, u"x");
    // Without an "x" the whole text is read as the width, and the height is 0.
    const qint64 sourceWidth = truncToInteger(numericValue(x < 0 ? resolution : resolution.left(x)));
    const qint64 sourceHeight = x < 0 ? 0 : truncToInteger(numericValue(resolution.mid(x + 1)));

    const QString aspect = outputPictureSarDar(item);
    const qsizetype sarPos = findText(aspect, u"SAR");
    const qsizetype darPos = findText(aspect, u"DAR");
    QString sarText;
    // From "SAR 4:3 DAR 16:9" this takes "4:3"; when either name is missing or they stand the
    // other way round, square pixels are assumed.
    if (sarPos >= 0 && darPos >= sarPos + 3)
        sarText = aspect.mid(sarPos + 3, darPos - (sarPos + 3)).trimmed();
    if (sarText.isEmpty())
        sarText = QStringLiteral("1:1");
    const qsizetype colon = sarText.indexOf(QLatin1Char(':'));
    double sar = numericValue(colon < 0 ? sarText : sarText.left(colon))
        / numericValue(colon < 0 ? QString() : sarText.mid(colon + 1));
    // An unknown aspect ("0:1", or no second number) counts as square pixels.
    if (!std::isfinite(sar) || sar <= 0)
        sar = 1.0;
    // With squareType 0 the detection ran on the widened picture, so the right border has to be
    // counted from the widened width: 1440 at 4:3 counts as 1920.
    const qint64 effectiveWidth = cropChoice.squareType != 0 ? sourceWidth : truncToInteger(double(sourceWidth) * sar);

    const QStringList fields = detected.split(QLatin1Char(':'));
    QString firstField = fields.value(0);
    const qsizetype cropPos = findText(firstField, u"crop=");
    if (cropPos >= 0)
        firstField.remove(cropPos, 5);
    const qint64 w = truncToInteger(numericValue(firstField));
    const qint64 h = truncToInteger(numericValue(fields.value(1)));
    const qint64 left = truncToInteger(numericValue(fields.value(2)));
    const qint64 top = truncToInteger(numericValue(fields.value(3)));
    // The numbers are ffmpeg's report and the item's facts: outside input.
    const qint64 right = clampedSub(effectiveWidth, clampedAdd(left, w));
    // In a 1920x1080 picture, crop=1904:800:6:140 leaves 6 on the left, 10 on the right, and 140
    // above and below.
    const qint64 bottom = clampedSub(sourceHeight, clampedAdd(top, h));
    const double ratio = RoundDetectedAspectRatio(double(w) / double(h));
    const QString prefix = squarePixelPrefix(cropChoice);

    // Offsets of zero mean no border was found at the left or the top. The detected size is then
    // set aside for the largest centred picture of the source's display aspect, and mode and
    // modulus play no part. The backslash keeps the comma inside min() from ending the filter.
    if (containsText(detected, u":0:0"))
        return prefix + QStringLiteral("crop=\"min(iw\\,ih*(dar)):ow/(dar)\"");

    // A modulus below 1 counts as 1, which asks for no scaling and keeps the division in
    // modulusSearch sound.
    const qint64 modulus = cropChoice.modulus < 1 ? 1 : cropChoice.modulus;
    qint64 cropWidth = w;
    QString crop;
    if (cropChoice.mode == 0) {
        crop = QStringLiteral("crop=%1:%2:%3:%4").arg(w).arg(h).arg(left).arg(top);
    } else {
        // The wider border of each pair is cut from both sides, so the picture stays centred. The
        // borders 6, 10, 140 and 140 of a 1920x1080 picture give crop=1900:800:10:140.
        const qint64 mx = std::max(left, right);
        const qint64 my = std::max(top, bottom);
        cropWidth = clampedSub(effectiveWidth, clampedMul(2, mx));
        crop = QStringLiteral("crop=%1:%2:%3:%4")
                   .arg(cropWidth)
                   .arg(clampedSub(sourceHeight, clampedMul(2, my)))
                   .arg(mx)
                   .arg(my);
    }
    if (modulus == 1)
        return prefix + crop;
    // The second crop brings the picture to the same ratio the size was searched with, so the
    // scale changes its size with next to no distortion, and the pixels are then declared square.
    const ScaledSize size = modulusSearch(cropWidth, modulus, ratio);
    const QString c = decimalText(ratio);
    return prefix + crop + QStringLiteral(",crop=\"min(iw\\,ih*(") + c + QStringLiteral(")):ow/(") + c
        + QStringLiteral(")\",scale=") + number(size.width) + QLatin1Char(':') + number(size.height)
        + QStringLiteral(",setsar=1:1");
}

// ---- Audio peak normalisation -------------------------------------------------------

QStringList volumeDetectArguments(const QString& source)
{
    return ffmpeg::inputArguments(source) + QStringList{QStringLiteral("-af"), QStringLiteral("volumedetect"),
                                                        QStringLiteral("-f"),  QStringLiteral("null"),
                                                        QStringLiteral("-vn"), QStringLiteral("-sn"),
                                                        QStringLiteral("-")};
}

// No value when this piece of output lacks the line, which a peak of 0.0 could not be told from
// otherwise.
std::optional<double> readMaxVolume(const QString& chunk)
{
    const qsizetype pos = findText(chunk, u"max_volume: ");
    if (pos < 0)
        return std::nullopt;
    return numericValue(chunk.mid(pos + 12, 10));
}

// With headroom the gain is what is left of it above `target`: 5.3 and 1 give 4.3 dB. With a
// headroom of 0 a target of 1 lowers the sound by 1 dB. With neither there is nothing to change
// and the text is empty.
QString audioNormalisationFilter(double headroom, qint64 target)
{
    double gain = 0;
    if (headroom > 0)
        gain = headroom - double(target);
    else if (target > 0)
        gain = -(headroom + double(target));
    else
        return QString();
    return QStringLiteral(" -af volume=") + decimalText(gain) + QStringLiteral("dB");
}

// Puts the filter where the marker stands, or into the audio chain the line already has, since a
// second "-af" for the same output would displace the first. The marker is taken out in each case.
void applyAudioNormalisation(QString& line, const QString& filter)
{
    if (filter.isEmpty()) {
        replaceFirstMarker(line, MarkerDetectedAudioNormalisation, QString());
        return;
    }
    // Quoted text is passed over, so a file name containing " -af " is not mistaken for the
    // option.
    if (findOutsideQuotes(line, u" -af ") >= 0) {
        replaceFirstMarker(line, MarkerDetectedAudioNormalisation, QString());
        // Searched for again because removing the marker may have shifted the text. The five
        // characters of " -af " give way to the filter, which brings its own, and a comma, so the
        // volume change comes first in the chain.
        const qsizetype at = findOutsideQuotes(line, u" -af ");
        if (at >= 0)
            line.replace(at, 5, filter + QLatin1Char(','));
        return;
    }
    replaceFirstMarker(line, MarkerDetectedAudioNormalisation, filter);
}

// ---- Video stabilisation ---------------------------------------------------------------

QString vidStabOptions(const FilterObject& filter)
{
    // Values equal to the filter's own defaults are left out. Each part ends with a colon, so the
    // caller has to add one more option: a shakiness of 8 alone gives "=shakiness=8:".
    QString options = QStringLiteral("=");
    if (filter.VidStabShakiness != 5)
        options += QStringLiteral("shakiness=") + number(filter.VidStabShakiness) + QLatin1Char(':');
    if (filter.VidStabAccuracy != 15)
        options += QStringLiteral("accuracy=") + number(filter.VidStabAccuracy) + QLatin1Char(':');
    if (filter.VidStabStepsize != 6)
        options += QStringLiteral("stepsize=") + number(filter.VidStabStepsize) + QLatin1Char(':');
    if (filter.VidStabMincontrast != 30)
        options +=
            QStringLiteral("mincontrast=") + decimalText(double(filter.VidStabMincontrast) / 100.0) + QLatin1Char(':');
    if (filter.VidStabTripod > 0)
        options += QStringLiteral("tripod=") + number(filter.VidStabTripod) + QLatin1Char(':');
    return options;
}

// The detection pass writes the camera's movements to `dataFile` for the later stabilising, and
// its pictures go nowhere. The path is escaped, as a colon or comma in it would otherwise end the
// option or the filter.
QStringList vidStabDetectArguments(const QString& source, const FilterObject& filter, const QString& dataFile)
{
    return ffmpeg::inputArguments(source)
        + QStringList{QStringLiteral("-vf"),
                      QStringLiteral("vidstabdetect") + vidStabOptions(filter) + QStringLiteral("result=")
                          + escapeFilterValue(dataFile),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-sn"),
                      QStringLiteral("-")};
}

} // namespace kestrova::engine
