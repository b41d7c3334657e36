// The painter of the batch list's rows: the compact row, and the large row
// with its source column, output summary, job figures and buttons.

#include "records/records.h"
#include "ui/main/batch_list_view.h"
#include "ui/main/main_window.h"

#include "app/theme.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "batch/file_helpers.h"
#include "batch/picture_turn.h"
#include "batch/text_compare.h"
#include "cmdline/codecs/video_codec_options.h"
#include "cmdline/command_line_builder.h"
#include "cmdline/common/kept_streams.h"
#include "cmdline/common/key_frame_lookup.h"
#include "cmdline/common/merge_inputs.h"
#include "cmdline/common/output_naming.h"
#include "cmdline/common/trimmed_span.h"
#include "cmdline/planned_output.h"
#include "controls/owner_draw_list.h"
#include "engine/after_job.h"
#include "platform/native_names.h"
#include "platform/path_look.h"
#include "prefs/ffmpeg_capabilities.h"
#include "prefs/preferences.h"
#include "presets/preset_resets.h"
#include "records/compact_picture.h"
#include "rules/audio_codec_limits.h"
#include "ui/main/paint_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStringBuilder>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace kestrova {

namespace {

const QFont& rowFont(int size)
{
    return paintFont(QStringLiteral("Segoe UI"), size);
}

// The room a line of text of a row font takes above and below its baseline,
// with some to spare for marks and overhanging glyphs.
struct LineExtent {
    qreal above;
    qreal below;
    qreal overhang;
};

const LineExtent& lineExtent(int size)
{
    static std::unordered_map<int, LineExtent> extents;
    const auto found = extents.find(size);
    if (found != extents.end())
        return found->second;
    const QFontMetricsF metrics(rowFont(size));
    const qreal spare = 2 + size / 4.0;
    return extents.emplace(size, LineExtent{metrics.ascent() + spare, metrics.descent() + spare, spare}).first->second;
}

// What a row draws, written down in the order it is drawn: every text,
// figure, fill, line, frame, picture and thumbnail with its place, text
// size, colour and opacity. Two rows with the same record look the same at
// the same widths, pixel ratio and pixel format. The pictures and
// thumbnails drawn are kept with it, so that none of them can be another
// one at the same address while the record stands.
struct RowRecord {
    // The drawing steps one after the other, each its letter and its values'
    // bytes. A plain vector: a row writes some hundred values on every
    // paint, each one copied in place.
    std::vector<char> ops;
    std::vector<PictureRef> pictures;
    std::vector<CompactPicture> thumbnails;

    bool operator==(const RowRecord& other) const
    {
        return ops == other.ops && pictures == other.pictures && thumbnails == other.thumbnails;
    }
    // Empties the record, keeping its room for the next one.
    void clear()
    {
        ops.clear();
        pictures.clear();
        thumbnails.clear();
    }
    // One step: the record grows once by all its values.
    template <class... Values>
    void add(char op, const Values&... values)
    {
        const size_t at = ops.size();
        ops.resize(at + 1 + (bytes(values) + ... + 0));
        char* out = ops.data() + at;
        *out++ = op;
        ((out = put(out, values)), ...);
    }

private:
    static size_t bytes(qreal) { return sizeof(qreal); }
    static size_t bytes(int) { return sizeof(int); }
    static size_t bytes(const QPointF&) { return 2 * sizeof(qreal); }
    static size_t bytes(const QRectF&) { return 4 * sizeof(qreal); }
    static size_t bytes(const QColor&) { return sizeof(quint64); }
    static size_t bytes(const QString& v) { return sizeof(int) + size_t(v.size()) * sizeof(QChar); }

    static char* put(char* out, const void* data, size_t size)
    {
        std::memcpy(out, data, size);
        return out + size;
    }
    static char* put(char* out, qreal v) { return put(out, &v, sizeof v); }
    static char* put(char* out, int v) { return put(out, &v, sizeof v); }
    static char* put(char* out, const QPointF& v) { return put(put(out, v.x()), v.y()); }
    static char* put(char* out, const QRectF& v)
    {
        return put(put(put(put(out, v.x()), v.y()), v.width()), v.height());
    }
    static char* put(char* out, const QColor& v)
    {
        const quint64 rgba = v.rgba64();
        return put(out, &rgba, sizeof rgba);
    }
    static char* put(char* out, const QString& v)
    {
        return put(put(out, int(v.size())), v.constData(), size_t(v.size()) * sizeof(QChar));
    }
};

// The drawing state the row's regions pass on to each other: the text size
// and colour stay in force until a region sets its own.
//
// Everything a row draws goes through these members: with `record` set
// they write the drawing down instead of drawing it (the painter's state
// still follows, for the texts' widths), and a row whose record has not
// changed is copied from its kept picture.
struct RowPainter {
    QPainter& g;
    int size = 14;
    QColor colour;
    // The part of the row this paint draws (the rest is clipped away).
    QRegion area;
    // The row's width: where a text of unknown length ends at most.
    qreal right = 0;
    // Set: the row is written down here, not drawn.
    RowRecord* record = nullptr;
    // The font of `size` (paintFont's place).
    const QFont* font = nullptr;
    qreal opacity = 1;
    bool penSet = false; // the painter's pen is `colour`'s

    // True when something drawn within `r` can be seen in this paint.
    bool wants(const QRectF& r) const { return area.intersects(r.toAlignedRect()); }
    // True when a text of the present size from x to `end`, on the baseline
    // y, can be seen in this paint.
    bool wantsText(qreal x, qreal y, qreal end) const
    {
        const LineExtent& e = lineExtent(size);
        return wants(QRectF(QPointF(x - e.overhang, y - e.above), QPointF(end + e.overhang, y + e.below)));
    }

    // The painter takes a font only when it changes: the regions set their
    // size and colour again and again. No one else sets the painter's font
    // while a row is painted; its pen is set back to `colour` after every
    // other use. A record needs the font (for the texts' widths), not the
    // pen.
    void setSize(int s)
    {
        const QFont* wanted = &rowFont(s);
        size = s;
        if (font == wanted)
            return;
        font = wanted;
        g.setFont(*font);
    }
    void setColour(const QColor& c)
    {
        if (record || (penSet && c == colour)) {
            colour = c;
            return;
        }
        colour = c;
        g.setPen(QPen(c, 1));
        penSet = true;
    }
    void setTransparency(qreal t)
    {
        opacity = opacityOf(t);
        g.setOpacity(opacity);
    }

    // Text with its baseline's left end at (x, y).
    void text(qreal x, qreal y, const QString& t)
    {
        if (t.isEmpty() || !wantsText(x, y, qMax(x, right)))
            return;
        if (record)
            record->add('t', x, y, size, colour, opacity, t);
        else
            drawLaidOutText(g, *font, x, y, t, &area);
    }
    // A figure of the job (a size, a clock, a rate), new on most repaints.
    void figure(qreal x, qreal y, const QString& t)
    {
        if (t.isEmpty() || !wantsText(x, y, qMax(x, right)))
            return;
        if (record)
            record->add('f', x, y, size, colour, opacity, t);
        else
            drawFigureText(g, *font, x, y, t, &area);
    }
    qreal figureWidth(const QString& t) const { return figureTextWidth(g, *font, t); }
    // Text kept on one line within w pixels, ending in an ellipsis when cut.
    void condensed(qreal x, qreal y, const QString& t, qreal w)
    {
        if (t.isEmpty())
            return;
        w = qMax<qreal>(0, w);
        if (!wantsText(x, y, x + w))
            return;
        if (record)
            record->add('c', x, y, w, size, colour, opacity, t);
        else
            drawLaidOutText(g, *font, x, y, keptElidedText(*font, t, w), &area);
    }
    qreal textWidth(const QString& t) const { return laidOutTextWidth(g, *font, t); }
    void fill(const QRectF& r, const QColor& c)
    {
        if (!wants(r))
            return;
        if (record)
            record->add('r', r, c, opacity);
        else
            fillShown(g, r, c, area);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2, const QColor& c, qreal width = 1)
    {
        if (!wants(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized().adjusted(-width, -width, width, width)))
            return;
        if (record) {
            record->add('l', QPointF(x1, y1), QPointF(x2, y2), c, width, opacity);
            return;
        }
        g.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
        g.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        g.setPen(QPen(colour, 1));
    }
    // A line in the present colour, one pixel wide (its ends squared).
    void stroke(const QPointF& from, const QPointF& to)
    {
        if (record)
            record->add('s', from, to, colour, opacity);
        else
            g.drawLine(from, to);
    }
    // A rectangle's outline in `c`, one pixel wide.
    void outline(const QRectF& r, const QColor& c)
    {
        if (record) {
            record->add('o', r, c, opacity);
            return;
        }
        g.setPen(QPen(c, 1));
        g.setBrush(Qt::NoBrush);
        g.drawRect(r);
        g.setPen(QPen(colour, 1));
    }
    // A button's rounded face filled with `c`, and its rounded frame in `c`.
    void roundedFill(const QRectF& r, const QColor& c)
    {
        if (record) {
            record->add('u', r, c, opacity);
            return;
        }
        g.setPen(Qt::NoPen);
        g.setBrush(c);
        g.drawRoundedRect(r, 2, 2);
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(colour, 1));
    }
    void roundedFrame(const QRectF& r, const QColor& c)
    {
        if (record) {
            record->add('v', r, c, opacity);
            return;
        }
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(c, 1));
        g.drawRoundedRect(r, 2, 2);
        g.setPen(QPen(colour, 1));
    }
    void picture(const PictureRef& p, qreal x, qreal y)
    {
        if (!p || !wants(QRectF(QPointF(x, y), QSizeF(p->size())).adjusted(-1, -1, 1, 1)))
            return;
        if (record) {
            record->add('p', x, y, opacity);
            record->pictures.push_back(p);
        } else {
            p->draw(g, QPointF(x, y));
        }
    }
    // The area `source` of a thumbnail scaled into `target`; the whole
    // thumbnail when `source` is null.
    void thumbnail(const CompactPicture& shot, const QRectF& target, const QRectF& source = QRectF())
    {
        if (record) {
            record->add('i', target, source, opacity);
            record->thumbnails.push_back(shot);
        } else if (source.isNull()) {
            g.drawImage(target, shot.image());
        } else {
            g.drawImage(target, shot.image(), source);
        }
    }
};

bool isBusy(const BatchItem& item)
{
    return item.IsConverting || item.status == StatusQueued;
}

// An idle item whose last job failed: drawn failed until it is started again.
bool showsFailure(const BatchItem& item)
{
    return item.status == StatusIdle && !item.IsConverting && item.failure.isSet();
}

// The source notice as the header strip shows it within `room` pixels.
QString shownSourceNotice(const BatchItem& item, qreal room, quint64 paint)
{
    return QFontMetricsF(rowFont(12)).elidedText(rowSourceNotice(item, paint), Qt::ElideRight, room + 1);
}

// The fill of a failed item's "Retry" button, in the shades of the green
// "Restart".
QColor retryFill(bool highlighted)
{
    return highlighted ? QColor(0xFF, 0x9B, 0x9B) : QColor(0xFF, 0x66, 0x66);
}

QString titleText(const BatchItem& item, int row);
// RowOutputName for a cell of the list's paint `paint` (paintNumber).
QString outputName(const BatchItemPtr& item, quint64 paint);

// The room for a note right-aligned on the header strip, up to `right`: what
// the row's title leaves, and at least half the strip.
qreal headerNoteRoom(const BatchItem& item, int row, qreal right)
{
    const qreal title = QFontMetricsF(rowFont(14)).horizontalAdvance(titleText(item, row));
    return qMax<qreal>(0, qMax(right - 8 - title - 24, qMin<qreal>(right * 0.5, right - 120)));
}

// What a row's header strip ends in: a failed row's short reason; on a
// large row, which shows no stage before its job runs, what holds a queued
// row's start (a folder that does not answer).
QString headerReason(const BatchItem& item, bool large)
{
    if (showsFailure(item))
        return item.failure.reason();
    if (large && item.status == StatusQueued && !item.IsConverting)
        return item.StatusText;
    return {};
}

// The failure's short reason, on the header strip where a busy row shows
// its stage, or else the row's source notice; the title gives way to it.
// Returns the width the title keeps.
qreal paintFailureReason(RowPainter& p, const BatchItem& item, int row, int W, qreal G, quint64 paint, bool large)
{
    const qreal titleWidth = W - 138;
    const QString shown = headerReason(item, large);
    if (shown.isEmpty()) {
        const QRect notice = rowSourceNoticeArea(item, row, W, int(G), paint);
        if (notice.isEmpty())
            return titleWidth;
        p.setSize(12);
        p.setColour(ThemeTextColor);
        if (p.wants(notice))
            p.text(notice.left(), 16, shownSourceNotice(item, notice.width(), paint));
        return qMin(titleWidth, qreal(notice.left() - 16 - 8));
    }
    p.setSize(12);
    p.setColour(ThemeTextColor);
    const qreal right = G - 40;
    const qreal room = headerNoteRoom(item, row, right);
    const QString reason = QFontMetricsF(*p.font).elidedText(platform::shownName(shown), Qt::ElideRight, room);
    const qreal width = p.textWidth(reason);
    p.text(right - width, 16, reason);
    return qMin(titleWidth, right - width - 16 - 8);
}

// The header strip of a row: its title, and the progress band and the job's
// figures of a compact row.
QRectF headerStrip(int W)
{
    return QRectF(0, 0, W, 22);
}

// The band along the header strip of a busy row.
void paintProgressBand(RowPainter& p, int W, double progress)
{
    const double shown = shownProgress(progress);
    double band = double(W - 10) * shown / 100.0;
    if (band > 0) {
        band = qMin(band, double(W - 10));
        p.setTransparency(50);
        p.fill(QRectF(1, 1, band, 20), AccentColor);
        p.setTransparency(0);
    }
}

// One of the small rounded icon buttons of the large row.
void paintIconButton(RowPainter& p, qreal frameX, qreal iconX, const PictureRef& picture, bool highlighted)
{
    const QRectF frame(frameX, 146, 26, 20);
    if (!p.wants(frame.adjusted(-1, -1, 1, 1))) {
        // Not drawn, the painter left as a drawn button leaves it.
        p.setTransparency(0);
        return;
    }
    p.setTransparency(50);
    p.roundedFill(frame, highlighted ? IconButtonHoverFillColor : IconButtonFillColor);
    p.setTransparency(0);
    p.roundedFrame(frame, IconButtonBorderColor);
    if (highlighted)
        p.setTransparency(30);
    p.picture(picture, iconX, 148);
    p.setTransparency(0);
}

void paintRemoveMark(RowPainter& p, int W)
{
    p.setColour(ThemeTextColor);
    if (!p.wants(QRectF(W - 22, 4, 12, 13)))
        return;
    p.stroke(QPointF(W - 20, 6), QPointF(W - 12, 15));
    p.stroke(QPointF(W - 20, 15), QPointF(W - 12, 6));
}

QString titleText(const BatchItem& item, int row)
{
    // A name of bytes that are not UTF-8 is read as the Latin-1 it nearly
    // always is.
    const QString name = item.sourcePath ? platform::shownName(item.sourcePath->name()) : QString();
    // Put together in one go: the row's record asks for it on every paint.
    return QLatin1Char('#') % QString::number(row + 1) % QLatin1String("  ") % name % QLatin1String("  (")
        % item.Filesize % QLatin1Char(')');
}

QString sourcePathText(const BatchItem& item)
{
    return item.sourcePath ? platform::shownName(item.sourcePath->nativePath()) : QString();
}

// ---- Frame ---------------------------------------------------------------------------

// The fills of a row's frame: its body and its header strip.
struct FrameLook {
    QRectF bodyRect;
    QColor body;
    QRectF stripRect;
    QColor strip;
};

FrameLook frameLook(int W, bool large, bool selected, bool ffmpeg)
{
    const qreal w = W - 8;
    FrameLook look;
    look.stripRect = QRectF(0, 1, w, 20);
    if (selected) {
        look.bodyRect = QRectF(0, 21, w, 151);
        if (large || ffmpeg) {
            look.body = SelectedRowFillColor;
            look.strip = SelectedRowBorderColor;
        } else {
            look.body = QColor(0xF3, 0xF3, 0xF3);
            look.strip = QColor(0xD6, 0xD6, 0xD6);
        }
    } else {
        look.bodyRect = QRectF(0, 2, w, large ? 169 : 80);
        look.body = RowFillColor;
        look.strip = (large || ffmpeg) ? RowBorderColor : QColor(0xD6, 0xD6, 0xD6);
    }
    return look;
}

void paintFrame(RowPainter& p, int W, bool large, bool selected, bool ffmpeg)
{
    const FrameLook look = frameLook(W, large, selected, ffmpeg);
    p.fill(look.bodyRect, look.body);
    p.fill(look.stripRect, look.strip);
    if (large && ffmpeg)
        p.line(W - 328, 20, W - 328, 168, look.strip, 4);
}

// ---- Compact row ---------------------------------------------------------------------

struct StatusLook {
    QString caption;
    PictureRef icon;
    QColor fill;
    QColor captionColour;
    bool fadedWhenSelected;
};

StatusLook compactStatusLook(const BatchItem& item, bool highlighted)
{
    const QColor light(0xD3, 0xD3, 0xD3);
    if (item.status == StatusIdle) {
        if (showsFailure(item))
            return StatusLook{QStringLiteral("Retry"), IconRowStart, retryFill(highlighted),
                              highlighted ? QColor(0x00, 0x00, 0xFF) : QColor(0x33, 0x33, 0x33), false};
        if (item.IsConverted)
            return highlighted ? StatusLook{QStringLiteral("Restart"), IconRowStart, QColor(0x9B, 0xFF, 0x9B),
                                            QColor(0x00, 0x00, 0xFF), false}
                               : StatusLook{QStringLiteral("Restart"), IconRowStart, QColor(0x66, 0xFF, 0x66),
                                            QColor(0x33, 0x33, 0x33), false};
        return highlighted ? StatusLook{QStringLiteral("Start"), IconRowStart, light, ThemeTextColor, true}
                           : StatusLook{QStringLiteral("Start"), IconRowStart, ButtonFillColor, ThemeTextColor, true};
    }
    if (item.status == StatusQueued)
        return highlighted ? StatusLook{QStringLiteral("Queued"), IconRowQueued, light, QColor(0, 0, 0xFF), false}
                           : StatusLook{QStringLiteral("Queued"), IconRowQueued, ButtonFillColor, ThemeTextColor, true};
    return highlighted
        ? StatusLook{QStringLiteral("Stop"), IconRowStop, light, QColor(0xFF, 0, 0), false}
        : StatusLook{QStringLiteral("Stop"), IconRowStop, ButtonFillColor, QColor(0x33, 0x33, 0x33), true};
}

void paintCompactRow(RowPainter& p, MainWindow& window, const BatchItem& item, int row, int W, qreal G, bool selected,
                     bool ffmpeg)
{
    const bool hovered = row == HoverBatchRow;
    const qreal titleWidth =
        ffmpeg ? paintFailureReason(p, item, row, W, G, window.BatchListBox->paintNumber(), false) : W - 138;
    p.setSize(14);
    p.setColour(ThemeTextColor);
    if (p.wants(headerStrip(W)))
        p.condensed(8, 16, titleText(item, row), titleWidth);

    p.setSize(13);
    p.setColour(ThemeTextColor);
    if (p.wants(QRectF(0, 30, W, 28)))
        p.condensed(qreal(window.leftMargin - 24), 50, sourcePathText(item), W - 517);

    if (window.leftMargin == 158 && !item.screenshot.isNull() && p.wants(QRectF(0, 28, 120, 120))) {
        p.thumbnail(item.screenshot, QRectF(0, 28, 120, 120), QRectF(0, 0, 240, 240));
        window.askForThumbnailPrefetch();
    }

    if (isBusy(item)) {
        paintProgressBand(p, W, item.Encoding_Progress);
        p.setColour(ThemeTextColor);
        p.setSize(12);
        const QString stage = item.StatusText.isEmpty() ? item.EncodedFileSize : item.StatusText;
        p.figure(G - 120 - p.figureWidth(stage), 16, stage);
        const QString times =
            item.EncodeElapsedTime + QStringLiteral(" (") + item.EncodeRemainingTime + QStringLiteral(")");
        p.figure(item.EncodeElapsedTime.size() > 5 ? G - 90 : G - 100, 16, times);
    } else if (ffmpeg) {
        if (selected)
            paintRemoveMark(p, W);
        const QRectF box(W - 350, 35, 225, 25);
        if (selected)
            p.setTransparency(30);
        p.fill(box, ButtonFillColor);
        p.picture(IconPresetSelector, W - 144, 40);
        p.setTransparency(0);
        p.setSize(12);
        if (PresetSelectorHighlighted && hovered) {
            p.outline(box.adjusted(0.5, 0.5, -0.5, -0.5), QColor(0x47, 0x47, 0x47));
        }
        p.setColour(ThemeTextColor);
        p.condensed(W - 340, 51, item.EncodePresetName, 200);
    }
    if (!ffmpeg || !p.wants(QRectF(G - 104, 33, 90, 28)))
        return;

    const StatusLook look = compactStatusLook(item, StatusButtonHighlighted && hovered);
    if (look.fadedWhenSelected && selected)
        p.setTransparency(30);
    p.fill(QRectF(G - 104, 33, 90, 28), look.fill);
    p.setTransparency(0);
    p.setSize(14);
    p.setColour(look.captionColour);
    p.text(G - 70, 52, look.caption);
    p.picture(look.icon, G - 100, 36);
}

// ---- Large row: header and source column -------------------------------------------

void PaintHeaderAndSource(RowPainter& p, MainWindow& window, const BatchItemPtr& handle, int row, int W, qreal G,
                          bool selected, bool ffmpeg)
{
    const BatchItem& item = *handle;
    const bool hovered = row == HoverBatchRow;
    const qreal margin = qreal(window.leftMargin);

    const qreal titleWidth =
        ffmpeg ? paintFailureReason(p, item, row, W, G, window.BatchListBox->paintNumber(), true) : W - 138;
    p.setSize(14);
    p.setColour(ThemeTextColor);
    if (p.wants(headerStrip(W)))
        p.condensed(8, 16, titleText(item, row), titleWidth);

    p.setSize(13);
    p.setColour(ThemeTextColor);
    if (p.wants(QRectF(0, 28, W, 24)))
        p.condensed(margin - 24, 46, sourcePathText(item), W - 517);

    if (ffmpeg && p.wants(QRectF(W - 390, 28, 130, 26))) {
        p.setSize(16);
        p.setColour(ThemeTextColor);
        p.text(W - 386, 49, QStringLiteral("Source"));
        p.text(W - 313, 49, QStringLiteral("Target"));
    }

    if (isBusy(item)) {
        paintProgressBand(p, W, item.Encoding_Progress);
    } else if (ffmpeg) {
        paintIconButton(p, G - 366, G - 361, IconRowInfo, window.DetailedInformationHighlightedOriginal && hovered);
        paintIconButton(p, G - 396, G - 391, IconRowSearch, window.ShowSourceInFolderHighlighted && hovered);

        if (selected) {
            paintRemoveMark(p, W);
            p.setTransparency(30);
        }
        p.picture(IconPresetSelector, W - 265, 36);
        p.setTransparency(0);
        p.setSize(15);
        p.setColour(ThemeTextColor);
        p.condensed(W - 255, 49, item.EncodePresetName, 250);

        window.destinationText = outputName(handle, window.BatchListBox->paintNumber());
        p.condensed(W - 288, 75, platform::shownName(window.destinationText), 305);

        if (window.CheckEditHighlighted && hovered) {
            p.fill(QRectF(G - 317, 60, 20, 20), QColor(0xF8, 0xF8, 0xF8));
            p.setTransparency(30);
            p.picture(IconRowEdit, W - 317, 63);
            p.setTransparency(0);
        } else {
            p.picture(IconRowEdit, W - 317, 63);
        }
    }

    if (window.leftMargin == 158 && p.wants(QRectF(0, 45, 135, 125))) {
        if (!item.screenshot.isNull()) {
            const QSize shot = item.screenshot.size();
            const QRectF target((250.0 - shot.width()) / 4.0, 50, shot.width() / 2.0, shot.height() / 2.0);
            p.thumbnail(item.screenshot, target);
            window.askForThumbnailPrefetch();
        }
        p.setColour(ThemeTextColor);
        p.setSize(13);
        p.text(34, 162, item.PlayTime);
    }

    p.setSize(12);
    p.setColour(ThemeTextColor);
    if (!p.wants(QRectF(margin - 30, 65, W - margin + 30, 78)))
        return;
    p.picture(IconAddVideo22, margin - 26, 70);
    p.condensed(margin, 85, bitRatesAsRead(item.VideoDisplayInfo), W - 485);
    p.picture(IconAddAudio22, margin - 26, 96);
    p.condensed(margin, 111, bitRatesAsRead(item.AudioDisplayInfo), W - 485);
    p.picture(IconAddSubs22, margin - 27, 123);
    p.condensed(margin, 137, item.SubtitlesStreamsLanguages, W - 485);
}

// ---- Large row: output summary ----------------------------------------------------

constexpr qreal summaryWidth = 284;
constexpr int videoMarkTop = 83;
constexpr int audioMarkTop = 104;
const QColor MendMarkColor(0xFF, 0xD0, 0x4A);

// Where the mark of the stored choices that the plan writes as their mends
// stands: at the end of the video line, or of the audio line of an output
// without one; empty when nothing is mended.
QRect mendMarkRect(const BatchItem& item, const std::optional<LinePlan>& plan, int W)
{
    if (!plan || plan->mendNotes.isEmpty())
        return {};
    const bool videoLine = !item.EncodeVideoStreamsObjects.empty() && plan->written.video;
    const bool audioLine = !item.EncodeAudioStreamsObjects.empty() && plan->written.audio;
    if (!videoLine && !audioLine)
        return {};
    constexpr int side = 15;
    return QRect(W - 5 - side, videoLine ? videoMarkTop : audioMarkTop, side, side);
}

// The row's codec plan as one paint of the batch list finds it: a row whose
// record changed is written down and then drawn in the same paint, and
// both ask for it, its summary and its header's notice. Outside a paint
// (paint 0) it is made anew.
std::optional<LinePlan> paintedCodecPlan(const BatchItem& item, quint64 paint)
{
    static quint64 madeIn = 0;
    static std::unordered_map<const BatchItem*, std::optional<LinePlan>> made;
    if (paint == 0)
        return rowCodecPlan(item);
    if (paint != madeIn) {
        made.clear();
        madeIn = paint;
    }
    if (const auto found = made.find(&item); found != made.end())
        return found->second;
    return made.emplace(&item, rowCodecPlan(item)).first->second;
}

void PaintOutputSummary(RowPainter& p, MainWindow& window, const BatchItem& item, int W)
{
    window.heightOffset = 0;
    p.setSize(12);
    p.setColour(ThemeTextColor);
    // What a build of the item writes: the lines show it.
    const std::optional<LinePlan> plan = paintedCodecPlan(item, window.BatchListBox->paintNumber());
    // A stored choice written as its mend: a mark at the end of the line,
    // its notes the mark's tooltip.
    const QRect mark = mendMarkRect(item, plan, W);
    const auto room = [&](int top) { return mark.top() == top ? summaryWidth - mark.width() - 4 : summaryWidth; };
    if (!mark.isEmpty()) {
        p.roundedFill(mark, MendMarkColor);
        p.setSize(12);
        p.setColour(ThemeTextColor);
        const QString bang = QStringLiteral("!");
        p.text(mark.left() + (mark.width() - p.textWidth(bang)) / 2, mark.top() + 12, bang);
    }
    if (!item.EncodeAudioStreamsObjects.empty() && (!plan || plan->written.audio)) {
        p.picture(IconAddAudio22, W - 317, 101);
        p.condensed(W - 289, 116, AudioSummaryText(item, plan), room(audioMarkTop));
    }
    // A song's cover copied as the output's cover: its line says so. A
    // video record over a source without pictures writes none: no line.
    const bool cover = plan && !plan->written.cover.isEmpty();
    if (!cover && (item.EncodeVideoStreamsObjects.empty() || (plan && !plan->written.video)))
        return;
    p.picture(IconAddVideo22, W - 317, 80);
    p.condensed(W - 289, 95, cover ? coverSummaryText(*plan) : VideoSummaryText(item, plan), room(videoMarkTop));

    window.leftOffset = W - 314;
    struct Entry {
        bool shown;
        QString text;
        PictureRef picture;
        int dx;
        int step;
    };
    const Entry entries[] = {
        {!item.EncodeSubtitleObjects.empty(), QString::number(item.EncodeSubtitleObjects.size()) + QStringLiteral("x"),
         IconAddSubs22, 14, 40},
        {!item.EncodeFilterObjects.empty(),
         QStringLiteral("+ ") + QString::number(item.EncodeFilterObjects.size()) + QStringLiteral("x"), IconAddFilter22,
         27, 52},
        {!item.EncodeMetadataObjects.empty(), QStringLiteral("+ "), IconMeta22, 12, 40},
        {!item.EncodeChaptersObjects.empty(), QStringLiteral("+"), IconChapters22, 13, 40},
        {item.EncodeTrimming, QStringLiteral("+"), IconTrim22, 12, 0},
    };
    for (const Entry& e : entries) {
        if (!e.shown)
            continue;
        p.text(qreal(window.leftOffset), qreal(window.heightOffset + 138), e.text);
        p.picture(e.picture, qreal(window.leftOffset + e.dx), qreal(window.heightOffset + 122));
        window.leftOffset += e.step;
    }
}

// ---- Large row: job figures ---------------------------------------------------------

void PaintJobFigures(RowPainter& p, MainWindow& window, BatchItem& item, int W)
{
    p.setSize(13);
    if (!item.IsConverting || !p.wants(jobFiguresArea(W)))
        return;
    // A line is drawn only where this paint can show it: the progress
    // repaint asks for the lines whose text changed.
    if (item.status != StatusStopRequested) {
        p.setColour(ThemeTextColor);
        if (p.wants(jobFigureLineArea(W, JobFigureLine::Size)))
            p.figure(W - 300, 96, item.EncodedFileSize);
        if (p.wants(jobFigureLineArea(W, JobFigureLine::Clock)))
            p.figure(W - 300, 120, jobFigureLineText(item, JobFigureLine::Clock));
        if (!std::isfinite(item.Encoding_Progress))
            item.Encoding_Progress = 99;
        window.procentText = jobFigureLineText(item, JobFigureLine::Percent);
        if (p.wants(jobFigureLineArea(W, JobFigureLine::Percent))) {
            p.setColour(ThemeTextColor);
            p.setSize(38);
            p.figure(W - 100, 116, window.procentText);
            p.setSize(20);
            const qreal width = p.figureWidth(window.procentText);
            p.text(W - 70 + width, 116, QStringLiteral("%"));
        }
    }
    p.setSize(12);
    p.setColour(ThemeTextColor);
    if (p.wants(jobFigureLineArea(W, JobFigureLine::Stage)))
        p.text(W - 313, 70, item.StatusText);
}

// ---- Large row: icon buttons and status button ------------------------------------

void paintLargeButtons(RowPainter& p, MainWindow& window, const BatchItem& item, int row, qreal G, bool selected)
{
    const bool hovered = row == HoverBatchRow;
    paintIconButton(p, G - 306, G - 301, IconRowTerminal, TerminalButtonHighlighted && hovered);
    if (!isBusy(item)) {
        paintIconButton(p, G - 246, G - 240, IconRowWizard, WizardButtonHighlighted && hovered);
        paintIconButton(p, G - 276, G - 270, IconRowPreview, window.CheckPreviewHighlighted && hovered);
        if (item.IsConverted) {
            paintIconButton(p, G - 216, G - 210, IconRowInfo, window.DetailedInformationHighlighted && hovered);
            paintIconButton(p, G - 186, G - 180, IconRowSearch, window.ShowOutputInFolderHighlighted && hovered);
        }
    }

    const bool highlighted = StatusButtonHighlighted && hovered;
    QString caption;
    PictureRef icon;
    QColor fill;
    if (showsFailure(item)) {
        caption = QStringLiteral("Retry");
        icon = IconRowStart;
        fill = retryFill(highlighted);
    } else if (item.status == StatusIdle && !item.IsConverted) {
        caption = QStringLiteral("Start");
        icon = IconRowStart;
        fill = highlighted ? ButtonHoverFillColor : ButtonFillColor;
    } else if (item.status == StatusIdle) {
        caption = QStringLiteral("Restart");
        icon = IconRowStart;
        fill = highlighted ? QColor(0x9B, 0xFF, 0x9B) : QColor(0x66, 0xFF, 0x66);
    } else if (item.status == StatusQueued) {
        caption = QStringLiteral("Queued");
        icon = IconRowQueued;
        fill = highlighted ? ButtonHoverFillColor : ButtonFillColor;
    } else {
        caption = QStringLiteral("Stop");
        icon = IconRowStop;
        fill = highlighted ? ButtonHoverFillColor : ButtonFillColor;
    }
    if (!highlighted && selected)
        p.setTransparency(30);
    p.fill(QRectF(G - 104, 139, 90, 28), fill);
    p.setColour(ButtonTextColor);
    p.setSize(14);
    p.setTransparency(0);
    p.text(G - 70, 158, caption);
    p.picture(icon, G - 100, 142);
}

// ---- Output names ---------------------------------------------------------------------

struct NameEntry {
    std::weak_ptr<BatchItem> item;
    QString candidate; // where the name was looked for
    bool overwrite = false;
    qint64 folderStamp = 0; // FolderLook's
    bool folderExists = false;
    QString name;
};

QHash<const BatchItem*, NameEntry>& nameCache()
{
    static QHash<const BatchItem*, NameEntry> cache;
    return cache;
}

} // namespace

// ---------------------------------------------------------------------------

QString rowSourceNotice(const BatchItem& item, quint64 paint)
{
    QStringList notices;
    if (item.sourceInTrash)
        notices << engine::sourceInTrashText();
    else if (!item.sourceKept.isEmpty())
        notices << platform::shownName(engine::sourceKeptText(item.sourceKept));
    if (!item.outputNotShown.isEmpty())
        notices << platform::shownName(engine::outputNotShownText(item.outputNotShown));
    if (const QString reset = presetResetText(item); !reset.isEmpty())
        notices << reset;
    // What the line leaves out, as the build tells it (the transparency
    // among it); the streams alone where the build refuses the choices.
    const std::optional<LinePlan> plan = paintedCodecPlan(item, paint);
    QString notKept = plan ? plan->notKept : notKeptText(item);
    // A source the trash takes after its job leaves with what the output
    // does not keep.
    if (!notKept.isEmpty() && !item.sourceInTrash && prefs().PrefSendtoTrash)
        notKept += QStringLiteral("; the source goes to the Trash after the encode");
    for (const QString& notice : {notKept, interlacedSourceText(item), copiedTrimNote(item), copiedTrimEndNote(item)}) {
        if (!notice.isEmpty())
            notices << notice;
    }
    // A copy's note names the key frame it starts at, and the picture it
    // ends with, once the source's packets were read for it, beside the
    // window.
    if ((copiedTrimStart(item) && !copiedKeyFrameAt(item)) || (copiedTrimEnd(item) && !knownCopyEnd(item))) {
        const auto held = std::find_if(BatchItems.begin(), BatchItems.end(),
                                       [&](const BatchItemPtr& row) { return row.get() == &item; });
        if (held != BatchItems.end())
            lookUpCopyStartSoon(*held);
    }
    // The sound of outside files merged is told once they were looked at,
    // beside the window.
    if (const std::optional<MergedFilesSound> files = mergedFilesSound(item); files && files->channels <= 0) {
        const auto held = std::find_if(BatchItems.begin(), BatchItems.end(),
                                       [&](const BatchItemPtr& row) { return row.get() == &item; });
        if (held != BatchItems.end())
            lookAtMergedFilesSoon(*held);
    }
    return notices.join(QStringLiteral("; "));
}

QRect rowSourceNoticeArea(const BatchItem& item, int row, int W, int G, quint64 paint)
{
    if (isBusy(item) || showsFailure(item) || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return {};
    const QString notice = rowSourceNotice(item, paint);
    if (notice.isEmpty())
        return {};
    // Right-aligned where a failure's reason stands.
    const qreal right = G - 40;
    const qreal room = headerNoteRoom(item, row, right);
    if (room <= 0)
        return {};
    const qreal width = QFontMetricsF(rowFont(12)).horizontalAdvance(shownSourceNotice(item, room, paint));
    return QRectF(right - width, 4, width, 16).toAlignedRect();
}

QRect rowMendMarkArea(const BatchItem& item, int W)
{
    if (item.IsConverting || !ffmpegCapabilities().CurrentFFmpegExecutable)
        return {};
    return mendMarkRect(item, rowCodecPlan(item), W);
}

QString rowMendNotes(const BatchItem& item)
{
    const std::optional<LinePlan> plan = rowCodecPlan(item);
    if (!plan || plan->mendNotes.isEmpty())
        return {};
    return QStringLiteral("Written otherwise than stored:\n") + plan->mendNotes.join(QLatin1Char('\n'));
}

QRect batchRowOpaqueFrame(int W, bool large, bool selected, bool ffmpeg)
{
    const FrameLook look = frameLook(W, large, selected, ffmpeg);
    if (look.body.alpha() != 255 || look.strip.alpha() != 255)
        return {};
    // The strip and the body meet or overlap: together one rectangle (of
    // the whole pixels both fills cover).
    const QRectF both = look.bodyRect | look.stripRect;
    if (look.bodyRect.top() > look.stripRect.bottom() || look.bodyRect.bottom() < look.stripRect.top()
        || look.bodyRect.left() != look.stripRect.left() || look.bodyRect.right() != look.stripRect.right())
        return {};
    return QRect(QPoint(int(std::ceil(both.left())), int(std::ceil(both.top()))),
                 QPoint(int(std::floor(both.right())) - 1, int(std::floor(both.bottom())) - 1));
}

QRect batchRowStatusButton(int G, bool largeRow)
{
    return QRect(G - 104, largeRow ? 139 : 33, 90, 28);
}

QRect rowProgressArea(int W)
{
    return headerStrip(W).toAlignedRect();
}

QRect jobFiguresArea(int W)
{
    return QRect(W - 320, 55, 320, 72);
}

namespace {

// Where PaintJobFigures draws each line: its baseline, its size and its
// left end (the texts run on to the row's right end at most).
struct FigurePlace {
    int baseline;
    int size;
    int left;
};

FigurePlace figurePlace(int W, JobFigureLine line)
{
    FigurePlace place{};
    switch (line) {
    case JobFigureLine::Stage:
        place = {70, 12, W - 313};
        break;
    case JobFigureLine::Size:
        place = {96, 13, W - 300};
        break;
    case JobFigureLine::Clock:
        place = {120, 13, W - 300};
        break;
    case JobFigureLine::Percent:
        place = {116, 38, W - 100};
        break;
    }
    return place;
}

} // namespace

QString jobFigureLineText(const BatchItem& item, JobFigureLine line)
{
    switch (line) {
    case JobFigureLine::Stage:
        return item.StatusText;
    case JobFigureLine::Size:
        return item.EncodedFileSize;
    case JobFigureLine::Clock:
        return item.EncodeElapsedTime + item.EncodeRemainingTime + QStringLiteral(" ") + item.Encoding_FPS;
    case JobFigureLine::Percent:
        return QString::number(std::round(shownProgress(item.Encoding_Progress)), 'f', 0);
    }
    return {};
}

QRect jobFigureLineArea(int W, JobFigureLine line)
{
    const FigurePlace place = figurePlace(W, line);
    // The fonts' whole-pixel ascent and descent, by size: asked for by every
    // progress repaint and every paint of the figures.
    struct Extent {
        int ascent;
        int descent;
    };
    static std::unordered_map<int, Extent> extents;
    auto found = extents.find(place.size);
    if (found == extents.end()) {
        const QFontMetrics metrics(rowFont(place.size));
        found = extents.emplace(place.size, Extent{metrics.ascent(), metrics.descent()}).first;
    }
    const int top = place.baseline - found->second.ascent - 2;
    const int bottom = place.baseline + found->second.descent + 2;
    return QRect(place.left - 2, top, W - place.left + 2, bottom - top).intersected(jobFiguresArea(W));
}

QRegion jobFigureChangeArea(int W, JobFigureLine line, const QString& before, const QString& now, QWidget& list)
{
    const QRect whole = jobFigureLineArea(W, line);
    if (line == JobFigureLine::Stage || list.layoutDirection() != Qt::LeftToRight || before.size() != now.size())
        return whole;
    qsizetype from = 0;
    while (from < now.size() && before[from] == now[from])
        ++from;
    if (from == now.size())
        return {};
    // A line whose leading characters changed is drawn again whole.
    if (from == 0)
        return whole;
    const FigurePlace place = figurePlace(W, line);
    const QFont& font = rowFont(place.size);
    QPaintDevice* device = list.isVisible() ? &list : nullptr;
    // Each run of changed characters on its own (a clock's elapsed and
    // remaining seconds, a size's two figures): what stands between them
    // stays as it is.
    QRegion changed;
    for (qsizetype at = from; at < now.size();) {
        qsizetype to = at;
        while (to < now.size() && before[to] != now[to])
            ++to;
        FigureSpan was;
        FigureSpan is;
        if (!figureSpan(font, before, at, to, device, was) || !figureSpan(font, now, at, to, device, is))
            return whole;
        // The changed characters' ink, old and new, with room for the
        // antialiasing of glyphs set at fractions of a pixel (a kerned pair
        // before them moves them, not the glyph before). When they end in
        // another place, what follows them moves: all up to the line's end
        // (the percent's sign with it).
        const QRectF ink = was.ink | is.ink;
        const qreal left = std::min({was.start, is.start, ink.isEmpty() ? is.start : ink.left()});
        qreal right = std::max({was.end, is.end, ink.isEmpty() ? is.end : ink.right()});
        // The percent's sign stands after the figure's width in the sign's
        // own, smaller size, which the figure's own places do not tell: it
        // is drawn again with any change of the figure.
        const bool moves = was.end != is.end || line == JobFigureLine::Percent;
        if (moves)
            right = qreal(W);
        constexpr int Room = 2;
        changed += QRect(QPoint(int(std::floor(place.left + left)) - Room, whole.top()),
                         QPoint(int(std::ceil(place.left + right)) + Room, whole.bottom()))
                       .intersected(whole);
        if (moves)
            break;
        at = to;
        while (at < now.size() && before[at] == now[at])
            ++at;
    }
    return changed;
}

double shownProgress(double progress)
{
    return std::isfinite(progress) ? progress : 99.0;
}

namespace {

// The texts a text function of the rows made last, by what they were made
// from: the rows on screen ask for the same few on every repaint, and a
// regular expression takes far longer than a look here. A fixed number of
// places, each text in the one its hash picks (a text that finds another
// in its place is made anew). The rows are painted on the main thread only.
template <size_t Places>
class MadeTexts {
public:
    template <class Make>
    QString get(const QString& from, Make make)
    {
        Place& place = m_places[qHash(from) % Places];
        if (!place.used || place.from != from) {
            place.made = make(from);
            place.from = from;
            place.used = true;
        }
        return place.made;
    }

private:
    struct Place {
        bool used = false;
        QString from;
        QString made;
    };
    std::array<Place, Places> m_places;
};

} // namespace

QString bitRateText(const QString& rate)
{
    // "128", "128k", "128kbit/s", "128 kb/s", "128 KB/S": all read "128 kb/s".
    static MadeTexts<64> made;
    return made.get(rate, [](const QString& text) {
        static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*(?:k|kb/s|kbit/s|kbps)?\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = form.match(text);
        return match.hasMatch() ? match.captured(1) + QStringLiteral(" kb/s") : text.trimmed();
    });
}

QString bitRatesAsRead(const QString& text)
{
    // The facts are kept as the import wrote them ("69KB/S"); only the
    // row reads them as rates are written.
    static MadeTexts<128> made;
    return made.get(text, [](const QString& facts) {
        static const QRegularExpression rate(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*(?:kb/s|kbit/s)"),
                                             QRegularExpression::CaseInsensitiveOption);
        QString shown = facts;
        shown.replace(rate, QStringLiteral("\\1 kb/s"));
        return shown;
    });
}

namespace {

bool isOriginal(const QString& value)
{
    return sameText(value, QStringLiteral("Original"));
}

QString withoutFirstBlank(QString value)
{
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value.remove(blank, 1);
    return value;
}

// The number a rate text begins with ("29.97 fps" gives 29.97, "30000/1001"
// its quotient); 0 when it begins with none.
double rateNumber(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)(?:/(\\d+(?:\\.\\d+)?))?"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return 0;
    const double number = match.captured(1).toDouble();
    const double divisor = match.captured(2).isEmpty() ? 1 : match.captured(2).toDouble();
    return divisor > 0 ? number / divisor : 0;
}

// A shown value that the line writes otherwise gives way to the written one.
bool writtenOtherwise(const QString& shown, const QString& written)
{
    return !written.isEmpty() && std::fabs(rateNumber(shown) - rateNumber(written)) >= 0.01;
}

QString numberText(double value)
{
    return QString::number(std::round(value * 1000) / 1000, 'g', 12);
}

// The shown text with the written value in place of the number it begins
// with ("27.2FPS" and 25 give "25FPS"); the value and `unit` for a text
// that begins with none.
QString withWrittenNumber(const QString& shown, const QString& written, const QString& unit)
{
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+(?:\\.\\d+)?(?:/\\d+(?:\\.\\d+)?)?"));
    const QRegularExpressionMatch match = number.match(shown);
    const QString value = numberText(rateNumber(written));
    return match.hasMatch() ? value + shown.mid(match.capturedEnd()) : value + unit;
}

QString layoutOfChannels(int channels)
{
    switch (channels) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QString::number(channels) + QStringLiteral(" channels");
    }
}

// The bits of a sample of a PCM codec ("PCM_S24LE" gives 24); 0 for
// another codec.
int pcmSampleBits(const QString& codec)
{
    if (!codec.startsWith(QLatin1String("PCM"), Qt::CaseInsensitive))
        return 0;
    if (codec.contains(QLatin1String("law"), Qt::CaseInsensitive))
        return 8;
    static const QRegularExpression bits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = bits.match(codec);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The audio codecs that keep every sample as they get it (PCM aside,
// whose rate the row gives).
bool isLosslessAudio(const QString& codec)
{
    return sameText(codec, QStringLiteral("FLAC")) || sameText(codec, QStringLiteral("ALAC"))
        || sameText(codec, QStringLiteral("TRUEHD"));
}

// How the row names the quality an option writes: x264's, x265's and
// libvpx's constant rate factor, the hardware encoders' constant
// quantiser, and the quantiser scale of the MPEG encoders and of Intel's.
QString qualityLabel(const QString& option)
{
    if (option == QLatin1String("-crf"))
        return QStringLiteral("CRF");
    if (option == QLatin1String("-qp") || option == QLatin1String("-qp_i"))
        return QStringLiteral("CQP");
    return QStringLiteral("Q");
}

} // namespace

std::optional<LinePlan> rowCodecPlan(const BatchItem& item)
{
    try {
        return codecLinePlan(item);
    } catch (const std::exception&) {
        // A choice the start refuses: the row shows the records.
        return std::nullopt;
    }
}

QString AudioSummaryText(const BatchItem& item)
{
    return AudioSummaryText(item, rowCodecPlan(item));
}

QString AudioSummaryText(const BatchItem& item, const std::optional<LinePlan>& plan)
{
    const AudioObject& a = requireObject(item.EncodeAudioStreamsObjects.front(), "null audio record");
    const WrittenStreams written = plan ? plan->written : WrittenStreams{};
    // The codec written: a stored one that the container does not take is
    // written as its mend.
    const QString codec = plan && !written.audioCodec.isEmpty() ? written.audioCodec : a.codec;
    QString text;
    if (isPassThru(codec)) {
        text = codec;
    } else {
        text = codec + QStringLiteral(" ");
        QString channels = isOriginal(a.channels) ? item.AudioChannels : a.channels;
        const int writtenChannels = written.audioChannels.toInt();
        if (writtenChannels > 0 && audioLayoutChannels(channels) != writtenChannels)
            channels = layoutOfChannels(writtenChannels);
        // The layout the file holds where it is another one than the row
        // names (a 7.1 source in ALAC's 7.1(wide), 5.1 in AC-3's
        // 5.1(side)); a row of two matrix-encoded channels keeps its name.
        const bool matrixRow = !isOriginal(a.channels) && audioLayoutChannels(a.channels) == 2;
        if (!written.audioLayout.isEmpty() && !matrixRow
            && !sameText(written.audioLayout,
                         isOriginal(a.channels) ? channels : defaultAudioLayout(audioLayoutChannels(channels))))
            channels = written.audioLayout.toUpper();
        text += channels;
        text += QStringLiteral(" ");
        QString rate = withoutFirstBlank(isOriginal(a.sampelrate) ? item.AudioSampleRate : a.sampelrate);
        if (writtenOtherwise(rate, written.audioSampleRate))
            rate = withWrittenNumber(rate, written.audioSampleRate, QStringLiteral("Hz"));
        // Opus is decoded at 48 kHz whatever rate it was coded at: that is
        // the rate its file holds.
        if (plan && sameText(codec, QStringLiteral("OPUS")))
            rate = withWrittenNumber(rate, QStringLiteral("48000"), QStringLiteral("Hz"));
        text += rate;
        QString bitrate;
        if (isOriginal(a.bitrate)) {
            bitrate = item.AudioBitrate;
            const qsizetype marker = bitrate.indexOf(QStringLiteral("(DEFAULT)"), 0, Qt::CaseInsensitive);
            if (marker >= 0)
                bitrate.remove(marker, 9);
        } else {
            bitrate = a.bitrate;
        }
        const int bits = pcmSampleBits(codec);
        const int count = writtenChannels > 0 ? writtenChannels : audioLayoutChannels(channels);
        if (!plan) {
            // A choice the start refuses: the records as they stand.
        } else if (bits > 0) {
            // PCM's rate is its samples': no bitrate is written.
            bitrate =
                count > 0 && rateNumber(rate) > 0 ? numberText(rateNumber(rate) * count * bits / 1000) : QString();
        } else if (isLosslessAudio(codec) && written.audioBitsCut > 0) {
            // A lossless codec of fewer bits than the source's samples
            // holds: what it keeps of them.
            bitrate = QStringLiteral("%1 bits").arg(written.audioBitsCut);
        } else if (isLosslessAudio(codec)) {
            bitrate = QStringLiteral("lossless");
        } else {
            // The rate written, none where the line writes none.
            bitrate = written.audioBitrate;
        }
        if (bitrate == QLatin1String("lossless") || bitrate.endsWith(QLatin1String(" bits")))
            text += QStringLiteral(" ") + bitrate;
        else if (!bitrate.isEmpty())
            text += QStringLiteral(" ") + bitRateText(bitrate);
    }
    const size_t count = item.EncodeAudioStreamsObjects.size();
    if (count >= 2)
        text += QStringLiteral("+ ") + QString::number(count - 1) + QStringLiteral(" audio stream(s)");
    return text;
}

QString coverSummaryText(const LinePlan& plan)
{
    return plan.written.cover + QStringLiteral(" cover");
}

QString VideoSummaryText(const BatchItem& item)
{
    return VideoSummaryText(item, rowCodecPlan(item));
}

QString VideoSummaryText(const BatchItem& item, const std::optional<LinePlan>& plan)
{
    const VideoObject& v = requireObject(item.EncodeVideoStreamsObjects.front(), "null video record");
    if (isPassThru(v.codec))
        return v.codec;
    const WrittenStreams written = plan ? plan->written : WrittenStreams{};
    QString text = (plan && !written.videoCodec.isEmpty() ? written.videoCodec : v.codec) + QStringLiteral(" ");
    if (!written.dashRenditions.isEmpty()) {
        // A DASH job writes each rendition of its list at its own size and
        // bitrate, at the rate chosen: one is named with its bitrate, more
        // by their count and their largest and smallest sizes (the line
        // has no room for each).
        const QStringList& renditions = written.dashRenditions;
        QString fps = withoutFirstBlank(isOriginal(v.fps) ? item.VideoFPS : v.fps);
        if (writtenOtherwise(fps, written.videoRate))
            fps = withWrittenNumber(fps, written.videoRate, QStringLiteral("fps"));
        text += fps + QStringLiteral(" DASH ");
        if (renditions.size() == 1)
            return text + renditions.first().section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')
                + bitRateText(renditions.first().section(QLatin1Char(' '), 1, 1));
        return text
            + QStringLiteral("%1 sizes %2 to %3")
                  .arg(renditions.size())
                  .arg(renditions.first().section(QLatin1Char(' '), 0, 0),
                       renditions.last().section(QLatin1Char(' '), 0, 0));
    }
    if (!written.videoSize.isEmpty()) {
        text += written.videoSize;
    } else if (written.videoSizeUntold) {
        // The filters make a size found only as the job runs (the crop
        // detected), or one of their own.
        text +=
            plan->crop.detect ? QStringLiteral("size of the detected crop") : QStringLiteral("size the filters make");
    } else {
        // The size the line writes ("Do not scale up" fits the preset's box
        // to the source), the record's text when it writes none.
        // "Original" and "Ignore" write none: the source's size as the
        // output shows it, turned by its rotation.
        const bool sourceSize = isOriginal(v.resolution) || sameText(v.resolution, QStringLiteral("Ignore"));
        const QString planned = sourceSize ? QString() : plannedVideoSizeText(item);
        text += sourceSize ? outputPictureResolution(item) : planned.isEmpty() ? v.resolution : planned;
    }
    // DV's frame holds a 4:3 or a 16:9 picture: the row says which, and that
    // a source of neither shape is padded into it.
    if (const QString dv = dvFrameText(item); !dv.isEmpty())
        text += QStringLiteral(" ") + dv;
    // A song's cover made the picture of an image output: one frame, at no
    // rate of its own.
    if (coverIsThePicture(item))
        return text + QStringLiteral(" cover");
    text += QStringLiteral(" ");
    QString fps = withoutFirstBlank(isOriginal(v.fps) ? item.VideoFPS : v.fps);
    // Where no rate is written, the frames come at the one the filters make.
    const QString& rate = written.videoRate.isEmpty() ? written.madeRate : written.videoRate;
    if (writtenOtherwise(fps, rate))
        fps = withWrittenNumber(fps, rate, QStringLiteral("fps"));
    text += fps;
    // "Original" keeps every frame's time, except in an output of one
    // constant rate: the row says so.
    const bool constant = plan ? !written.videoRate.isEmpty() : outputNeedsConstantFrameRate(item);
    // A source whose rate varies is written at its highest: the frames of
    // its slower parts are repeated.
    if (isOriginal(v.fps) && !fps.isEmpty() && constant)
        text += item.sourceHighestFrameRate > 0
                && !writtenOtherwise(QString::number(item.sourceHighestFrameRate), written.videoRate)
                && !written.videoRate.isEmpty()
            ? QStringLiteral(" (constant, frames repeated)")
            : QStringLiteral(" (constant)");
    if (!plan) {
        // A choice the start refuses: the records as they stand.
        if (v.CRF >= 0)
            return text + QStringLiteral(" CRF ") + QString::number(v.CRF);
        return text + QStringLiteral(" ") + bitRateText(v.bitrateManual);
    }
    // What the line writes of the rate: the quality where one is written,
    // else the bitrate the encoder codes to; an encoder that codes at a
    // rate of its own (ProRes, DV, the lossless ones) shows none.
    if (written.quality >= 0)
        return text + QStringLiteral(" ") + qualityLabel(written.qualityOption) + QStringLiteral(" ")
            + QString::number(written.quality);
    if (rateNumber(written.videoBitrate) > 0)
        return text + QStringLiteral(" ") + bitRateText(written.videoBitrate);
    if (written.videoLossless)
        return text + QStringLiteral(" lossless");
    // An encoder that keeps every picture as it gets it, given fewer bits
    // or less of the colour than the source's: what it keeps of them.
    if (written.videoBitsCut > 0)
        text += QStringLiteral(" %1 bits").arg(written.videoBitsCut);
    if (!written.videoColourCut.isEmpty())
        text += QLatin1Char(' ') + written.videoColourCut;
    return text;
}

namespace {

// What the name look-up knows of an output folder: whether it is there,
// and when its content last changed (its last-write time in nanoseconds);
// nothing before its first look has answered.
struct FolderLook {
    bool answered = true;
    bool exists = false;
    qint64 stamp = 0;
    bool operator==(const FolderLook&) const = default;
};

// The paths whose look beside the window is under way: a path is asked
// again only once its look has answered, so a folder that does not answer
// holds one look's thread, however often its rows are drawn.
QSet<QString>& askedPaths()
{
    static QSet<QString> asked;
    return asked;
}

quint64& newAnswers()
{
    static quint64 count = 0;
    return count;
}

quint64& looksAsked()
{
    static quint64 count = 0;
    return count;
}

// By candidate: the key of its last name look (the folder's state it was
// asked under), and the name that look last gave.
QHash<QString, QString>& pickKeys()
{
    static QHash<QString, QString> keys;
    return keys;
}
QHash<QString, QString>& lastPicks()
{
    static QHash<QString, QString> picks;
    return picks;
}
// By name look under way: the items whose rows wait for its answer.
QHash<QString, std::vector<std::weak_ptr<BatchItem>>>& nameWaiters()
{
    static QHash<QString, std::vector<std::weak_ptr<BatchItem>>> waiting;
    return waiting;
}

// What the looks last found, by path.
template <class T>
QHash<QString, T>& lastAnswers()
{
    static QHash<QString, T> answers;
    return answers;
}

// What `look` last found under `key` (of `path`), or nothing before its
// first answer. The paint never waits for the disk: it asks beside the
// window and draws what is known now, and the list is drawn again when an
// answer brings something new (the row names its output as the plain
// candidate meanwhile). A key already answered is asked again only when
// `askAgain`: what the look looks at may have changed since.
template <class T>
std::optional<T> lookedAtBeside(const QString& key, const QString& path, std::function<T()> look, bool askAgain,
                                std::function<void()> redraw = {})
{
    const QHash<QString, T>& last = lastAnswers<T>();
    const auto known = last.constFind(key);
    const bool answered = known != last.constEnd();
    if ((askAgain || !answered) && !askedPaths().contains(key)) {
        askedPaths().insert(key);
        ++looksAsked();
        platform::valueBeside<T>(
            QCoreApplication::instance(), {path}, std::move(look), [key, redraw = std::move(redraw)](T found) {
                askedPaths().remove(key);
                QHash<QString, T>& answers = lastAnswers<T>();
                if (const auto before = answers.constFind(key); before != answers.constEnd() && *before == found)
                    return;
                answers.insert(key, std::move(found));
                ++newAnswers();
                forgetRowOutputNames();
                if (redraw)
                    redraw();
                else if (MainWindow* window = MainWindow::existing())
                    window->BatchListBox->invalidateAll();
            });
    }
    if (answered)
        return *known;
    return std::nullopt;
}

// One call to the system beside the window: each look at the disk costs as
// much as the rest of a row's record.
FolderLook readFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const std::optional<FolderLook> look = lookedAtBeside<FolderLook>(
        folder + QLatin1Char('/'), folder,
        [folder] {
            FolderLook found;
            struct ::stat st {};
            if (::stat(platform::nativeName(folder).constData(), &st) != 0)
                return found;
            found.exists = true;
            found.stamp = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
            return found;
        },
        true);
    if (!look)
        return FolderLook{false, false, 0};
    return *look;
}

// How long a paint takes a folder's last answer as what the folder holds
// (kRowFolderAnswerFreshMs): within it, the rows that name a file there ask
// nothing of it, however often they are drawn (a held arrow key draws them
// 25 times a second); after it, the next paint asks again, so that a file
// made there by another program numbers the rows within a moment, as the
// watched folders' rescans do.

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// The output folders as the paints of the batch list find them: a paint
// asks for a folder's look only when the last one was asked longer ago
// than its answer stays fresh. Outside a paint (paint 0) the folder is
// looked at anew.
FolderLook folderLook(const QString& folder, quint64 paint)
{
    static QHash<QString, qint64> askedAt;
    if (paint == 0)
        return readFolder(folder);
    const qint64 now = monotonicMs();
    const auto asked = askedAt.constFind(folder);
    if (asked != askedAt.constEnd() && now - *asked < kRowFolderAnswerFreshMs) {
        const QHash<QString, FolderLook>& last = lastAnswers<FolderLook>();
        const auto known = last.constFind(folder + QLatin1Char('/'));
        return known != last.constEnd() ? *known : FolderLook{false, false, 0};
    }
    askedAt.insert(folder, now);
    return readFolder(folder);
}

QString outputName(const BatchItemPtr& item, quint64 paint)
{
    if (!item)
        return {};
    // A file being written or written already is named as it is; an idle
    // item shows the name its next encode takes.
    const bool busy = item->IsConverting || item->status != StatusIdle;
    if (item->outputFile && (busy || item->IsConverted))
        return item->outputFile->nameWithoutExtension() + item->EncodeFileExtension;
    // A failed job that kept its output (a damaged source's) names it: its
    // reason sends the user there.
    if (showsFailure(*item) && !item->failure.keptOutput().isEmpty())
        return QFileInfo(item->failure.keptOutput()).fileName();

    OutputNameRequest request;
    try {
        request = outputNameRequest(*item);
    } catch (const std::exception&) {
        // An item without source or destination has no name to show.
    }
    if (request.candidate.isEmpty())
        return {};
    const QString& candidate = request.candidate;
    QString unnumbered = QFileInfo(candidate).completeBaseName() + item->EncodeFileExtension;
    const QString folder = QFileInfo(candidate).absolutePath();
    const FolderLook look = folderLook(folder, paint);
    if (!look.answered)
        return unnumbered;
    const bool folderExists = look.exists;
    const qint64 stamp = look.stamp;
    const bool overwrite = request.overwrite;

    auto& cache = nameCache();
    auto found = cache.find(item.get());
    if (found != cache.end()) {
        const NameEntry& e = found.value();
        if (e.item.lock() == item && e.candidate == candidate && e.overwrite == overwrite
            && e.folderExists == folderExists && e.folderStamp == stamp)
            return e.name;
    }

    // The name a build would take, looked up beside the window where the
    // candidate's entry answers: asked once for the folder as its look
    // found it; until that answer, the row keeps the name it last showed.
    const QString key = candidate + QLatin1Char('\n') + QString::number(stamp) + (folderExists ? u'+' : u'-')
        + (overwrite ? u'o' : u'n');
    QString& askedKey = pickKeys()[candidate];
    if (askedKey != key) {
        lastAnswers<QString>().remove(askedKey);
        askedKey = key;
    }
    // A new name is drawn on the rows that wait for it alone: the rows of
    // other names show what they showed.
    const std::optional<QString> picked = lookedAtBeside<QString>(
        key, candidate, [request] { return pickOutputName(request, false).path; }, false,
        [key] {
            const std::vector<std::weak_ptr<BatchItem>> waiting = nameWaiters().take(key);
            MainWindow* window = MainWindow::existing();
            for (const std::weak_ptr<BatchItem>& asker : waiting) {
                const BatchItemPtr held = asker.lock();
                if (!held || !window)
                    continue;
                if (const qint64 row = BatchItems.indexOf(held); row >= 0)
                    window->BatchListBox->invalidateCell(int(row));
            }
        });
    if (!picked) {
        std::vector<std::weak_ptr<BatchItem>>& waiting = nameWaiters()[key];
        if (std::none_of(waiting.begin(), waiting.end(),
                         [&](const std::weak_ptr<BatchItem>& asker) { return asker.lock() == item; }))
            waiting.push_back(item);
        const auto shown = lastPicks().constFind(candidate);
        if (shown == lastPicks().constEnd() || shown->isEmpty())
            return unnumbered;
        return QFileInfo(*shown).completeBaseName() + item->EncodeFileExtension;
    }
    lastPicks().insert(candidate, *picked);
    QString name;
    if (!picked->isEmpty())
        name = QFileInfo(*picked).completeBaseName() + item->EncodeFileExtension;
    if (cache.size() > 64 && cache.size() > 2 * BatchItems.count()) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it.value().item.expired())
                it = cache.erase(it);
            else
                ++it;
        }
    }
    cache.insert(item.get(), NameEntry{item, candidate, overwrite, stamp, folderExists, name});
    return name;
}

} // namespace

QString rowOutputName(const BatchItemPtr& item, qint64 row)
{
    Q_UNUSED(row);
    return outputName(item, 0);
}

void forgetRowOutputNames()
{
    nameCache().clear();
}

quint64 rowOutputNewAnswers()
{
    return newAnswers();
}

bool rowOutputLooksUnderWay()
{
    return !askedPaths().isEmpty();
}

quint64 rowOutputLooksAsked()
{
    return looksAsked();
}

namespace {

// The least height of a row (the compact rows').
constexpr int LeastRowHeight = 68;
// Thumbnails decoded at one turn of the event loop (a few milliseconds).
constexpr int ThumbnailsPerTurn = 4;

// The decoded thumbnails kept at hand: the rows a screen of the largest
// window shows, for the screen shown and one screen each way.
int thumbnailsKept()
{
    int tallest = 0;
    for (const QScreen* screen : QGuiApplication::screens())
        tallest = std::max(tallest, screen->availableGeometry().height());
    if (tallest <= 0)
        tallest = 1080;
    return (tallest / LeastRowHeight + 1) * 3;
}

} // namespace

void MainWindow::askForThumbnailPrefetch()
{
    if (!m_thumbnailPrefetch) {
        m_thumbnailPrefetch = new QTimer(this);
        m_thumbnailPrefetch->setSingleShot(true);
        m_thumbnailPrefetch->setInterval(0);
        connect(m_thumbnailPrefetch, &QTimer::timeout, this, &MainWindow::prefetchThumbnails);
        setCompactPicturesKept(std::max(compactPicturesKept(), thumbnailsKept()));
    }
    if (!m_thumbnailPrefetch->isActive())
        m_thumbnailPrefetch->start();
}

void MainWindow::prefetchThumbnails()
{
    if (leftMargin != 158 || !BatchListBox->isVisible() || BatchListBox->rowCount() == 0)
        return;
    const int rowHeight = std::max(1, BatchListBox->defaultRowHeight());
    const int shown = BatchListBox->viewport()->height() / rowHeight + 1;
    const int first = std::max(0, BatchListBox->rowFromY(0));
    const int last = first + shown - 1;
    // The nearest first, below and above, up to a screen each way.
    int decoded = 0;
    for (int step = 1; step <= shown && decoded < ThumbnailsPerTurn; ++step) {
        for (const int row : {last + step, first - step}) {
            if (row >= BatchListBox->rowCount() || !BatchItems.isValidIndex(row))
                continue;
            const BatchItemPtr& item = BatchItems.at(row);
            if (!item || item->screenshot.isNull() || item->screenshot.isDecoded())
                continue;
            item->screenshot.image();
            if (++decoded == ThumbnailsPerTurn)
                break;
        }
    }
    // More may wait: the next turn goes on.
    if (decoded == ThumbnailsPerTurn)
        m_thumbnailPrefetch->start();
}

namespace {

// What a row is drawn with besides its item.
struct RowLook {
    int row;
    int W;   // the list's width
    qreal G; // the cell's width
    bool large;
    bool selected;
    bool ffmpeg;
};

void paintRow(RowPainter& p, MainWindow& window, const BatchItemPtr& item, const RowLook& look)
{
    const int W = look.W;
    const qreal G = look.G;
    paintFrame(p, W, look.large, look.selected, look.ffmpeg);
    p.setSize(14);
    p.setColour(ThemeTextColor);
    if (!look.large) {
        paintCompactRow(p, window, *item, look.row, W, G, look.selected, look.ffmpeg);
        return;
    }
    PaintHeaderAndSource(p, window, item, look.row, W, G, look.selected, look.ffmpeg);
    if (!look.ffmpeg)
        return;
    if (!item->IsConverting)
        PaintOutputSummary(p, window, *item, W);
    PaintJobFigures(p, window, *item, W);
    if (p.wants(QRectF(G - 400, 135, 400, 37)))
        paintLargeButtons(p, window, *item, look.row, G, look.selected);
}

// ---- Kept row pictures ----------------------------------------------------------------
// A row painted whole is drawn into a picture of its own, background and
// all, and copied from it on the later paints for as long as its record
// stays the same (RowRecord: every text, figure, fill, line, picture and
// thumbnail it draws, where, in which size, colour and opacity), at the same
// widths, pixel ratio and pixel format. Scrolling and selecting then draw
// only the rows that changed. Only the rows on screen keep a picture.
//
// The picture a row last gave up for a new look is kept beside them: a row
// that shows again what it showed before (the row a held arrow key leaves,
// unselected again as it was a step before; a button the pointer passed
// over) is copied from it.

struct RowPicture {
    RowRecord record;
    QImage image; // the cell's pixels
    int listWidth = 0;
};

struct RowPictures {
    bool on = true;
    std::unordered_map<int, RowPicture> rows;
    RowPicture givenUp; // the last picture a row drew a new look over
    RowRecord scratch;  // the record of the row being painted
};

RowPictures& rowPictures()
{
    static RowPictures pictures;
    return pictures;
}

// The pixel format of the image a painter draws a cell into, when a kept
// picture copied there shows the same pixels as the painting itself: plain
// raster painting, at whole device pixels, of a cell of whole device pixels
// (an invalid format otherwise).
QImage::Format pictureFormat(const QPainter& g, QSize cell)
{
    const QPaintEngine* engine = g.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || g.opacity() != 1.0
        || g.compositionMode() != QPainter::CompositionMode_SourceOver)
        return QImage::Format_Invalid;
    const QPaintDevice* target = engine->paintDevice();
    if (!target || target->devType() != QInternal::Image)
        return QImage::Format_Invalid;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return QImage::Format_Invalid;
    const qreal ratio = g.device()->devicePixelRatio();
    const QTransform t = g.deviceTransform();
    const auto whole = [](qreal v) { return v == std::round(v); };
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio || !whole(t.dx()) || !whole(t.dy())
        || !whole(cell.width() * ratio) || !whole(cell.height() * ratio))
        return QImage::Format_Invalid;
    return format;
}

// The kept picture for a row that has none: the picture of a row off the
// screen when there is one (its pixels are drawn anew; a row each way of
// the screen keeps its own, as the next to scroll in), else a new one. The
// others off the screen are let go.
RowPicture& pictureForNewRow(const OwnerDrawList& list, int row)
{
    const int rowHeight = std::max(1, list.defaultRowHeight());
    const int first = std::max(0, list.rowFromY(0));
    const int last = first + list.viewport()->height() / rowHeight + 1;
    auto& rows = rowPictures().rows;
    std::optional<RowPicture> reused;
    for (auto it = rows.begin(); it != rows.end();) {
        if (it->first >= first - 1 && it->first <= last + 1) {
            ++it;
            continue;
        }
        if (!reused)
            reused = std::move(it->second);
        it = rows.erase(it);
    }
    return rows.emplace(row, reused ? std::move(*reused) : RowPicture{}).first->second;
}

// Copies a row's picture into the cell. Its pixels are all opaque: they
// replace the cell's as they are, without blending.
void copyPicture(QPainter& g, const QImage& picture)
{
    g.setCompositionMode(QPainter::CompositionMode_Source);
    g.drawImage(QPointF(0, 0), picture);
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Draws the row from its kept picture, drawn anew first when the row has
// changed.
void paintRowFromPicture(QPainter& g, MainWindow& window, const BatchItemPtr& item, const RowLook& look)
{
    RowPictures& pictures = rowPictures();
    const OwnerDrawList& list = *window.BatchListBox;
    const QSize cell = list.paintingCellSize();
    const QRegion whole(QRect(QPoint(0, 0), cell));
    const qreal right = qMax(look.G, qreal(look.W));
    RowRecord& now = pictures.scratch;
    now.clear();
    now.add('b', ListBackgroundColor);
    RowPainter recorder{g, 14, ThemeTextColor, whole, right, &now};
    paintRow(recorder, window, item, look);
    g.setOpacity(1.0);

    const qreal ratio = g.device()->devicePixelRatio();
    const QImage::Format format = pictureFormat(g, cell);
    const QSize pixels(qRound(cell.width() * ratio), qRound(cell.height() * ratio));
    const auto shows = [&](const RowPicture& picture) {
        return picture.listWidth == look.W && picture.image.size() == pixels && picture.image.format() == format
            && picture.image.devicePixelRatio() == ratio && picture.record == now;
    };
    auto found = pictures.rows.find(look.row);
    const bool kept = found != pictures.rows.end() && shows(found->second);
    if (!kept) {
        // A record stands for its pixels: a given-up picture with this
        // row's record shows what the row draws now.
        const bool back = shows(pictures.givenUp);
        RowPicture& picture = found != pictures.rows.end() ? found->second : pictureForNewRow(list, look.row);
        if (found != pictures.rows.end() || back)
            std::swap(picture, pictures.givenUp);
        if (back) {
            copyPicture(g, picture.image);
            return;
        }
        if (picture.image.size() != pixels || picture.image.format() != format)
            picture.image = QImage(pixels, format);
        picture.image.setDevicePixelRatio(ratio);
        picture.listWidth = look.W;
        QPainter into(&picture.image);
        into.setRenderHints(into.renderHints(), false);
        into.setRenderHints(g.renderHints());
        into.setLayoutDirection(g.layoutDirection());
        // The row's frame is opaque: the background shows only beside it.
        fillShown(into, QRectF(QPoint(0, 0), cell), ListBackgroundColor,
                  whole - batchRowOpaqueFrame(look.W, look.large, look.selected, look.ffmpeg));
        RowPainter p{into, 14, ThemeTextColor, whole, right};
        paintRow(p, window, item, look);
        into.end();
        std::swap(picture.record, now);
        copyPicture(g, picture.image);
        return;
    }
    copyPicture(g, found->second.image);
}

} // namespace

bool rowPaintedFromPicture(const QPainter& g, const OwnerDrawList& list, int row, int column)
{
    if (!rowPictures().on || column != 0 || row < 0 || row >= list.rowCount() || !BatchItems.isValidIndex(row)
        || !BatchItems.at(row) || ListBackgroundColor.alpha() != 255)
        return false;
    const QSize cell = list.paintingCellSize();
    if (cell.isEmpty())
        return false;
    // Only a paint of all the row shows of itself (all of it, or the part
    // the list's edge leaves of a row it cuts): a part of it (the progress
    // repaint's figures) is drawn as it is. What the row shows runs across
    // the cell from its left end as far as the viewport goes: a part that
    // does not is told without finding the row's place.
    const QRegion& area = list.paintingCellArea();
    const QRect bounds = area.boundingRect();
    if (bounds.left() != 0 || bounds.width() != std::min(cell.width(), list.viewport()->width()))
        return false;
    const QRect shown = QRect(QPoint(0, 0), cell) & list.viewport()->rect().translated(0, -list.rowTop(row));
    if (shown.isEmpty() || bounds != shown || (area.rectCount() != 1 && !(QRegion(shown) - area).isEmpty()))
        return false;
    return pictureFormat(g, cell) != QImage::Format_Invalid;
}

void setRowPicturesForTesting(bool on)
{
    rowPictures().on = on;
    rowPictures().rows.clear();
}

int keptRowPictures()
{
    return int(rowPictures().rows.size());
}

bool MainWindow::BatchListBox_CellTextPaint(QPainter& g, int row, int column, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (column != 0)
        return false;
    if (row < 0 || row > BatchItems.lastIndex())
        return false;
    const qreal G = BatchListBox->paintingCellSize().width();
    InfoButtonPosX = qint64(G);
    const RowLook look{row,
                       BatchListBox->width(),
                       G,
                       batchListView().BatchRowHeight == 180,
                       BatchListBox->isSelected(row),
                       bool(ffmpegCapabilities().CurrentFFmpegExecutable)};

    // A paint must never end the program: an item whose data cannot be
    // drawn keeps what was drawn of it.
    const bool fromPicture = rowPaintedFromPicture(g, *BatchListBox, row, column);
    try {
        const BatchItemPtr item = BatchItems.at(row);
        if (!item)
            return false;
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setRenderHint(QPainter::TextAntialiasing, true);
        g.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (fromPicture) {
            paintRowFromPicture(g, *this, item, look);
        } else {
            RowPainter p{g, 14, ThemeTextColor, BatchListBox->paintingCellArea(), qMax(G, qreal(look.W))};
            paintRow(p, *this, item, look);
        }
        // The button Return and Space press while the list has the focus,
        // over the row (and so never in its kept picture).
        if (look.ffmpeg && BatchListBox->hasFocus() && row == batchKeyRow())
            paintKeyFocusMark(g, batchRowStatusButton(int(G), look.large));
    } catch (const std::exception&) {
        if (fromPicture) {
            // The background was left to the picture: the row is drawn as
            // it is, as far as it can be.
            rowPictures().rows.erase(row);
            g.setOpacity(1.0);
            g.fillRect(QRect(QPoint(0, 0), BatchListBox->paintingCellSize()), ListBackgroundColor);
            try {
                const BatchItemPtr item = BatchItems.at(row);
                RowPainter p{g, 14, ThemeTextColor, BatchListBox->paintingCellArea(), qMax(G, qreal(look.W))};
                paintRow(p, *this, item, look);
            } catch (const std::exception&) {
            }
        }
    }
    g.setOpacity(1.0);
    return false;
}

} // namespace kestrova
