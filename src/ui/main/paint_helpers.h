#pragma once

// Small drawing helpers of the main window's painted controls.

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>

namespace kestrova {

// A transparency t (0 opaque .. 100 invisible) as a painter opacity.
inline qreal opacityOf(qreal transparency)
{
    return 1.0 - transparency / 100.0;
}

// Draws text with the left end of its baseline at (x, baseline). Safe on
// any thread (the start-up draws the empty page's texts on its font
// thread); the main thread's panes that are painted again and again use
// drawLaidOutText below.
inline void drawTextAt(QPainter& g, qreal x, qreal baseline, const QString& text)
{
    g.drawText(QPointF(x, baseline), text);
}

// designFont(family, pixelSize), made once for each family and size: the
// painters set their fonts on every paint of every row. Each font keeps its
// place for the whole run, and the kept layouts below know it by that place.
const QFont& paintFont(const QString& family, int pixelSize);

// Text drawn as QPainter::drawText(QPointF(x, baseline), text) draws it (the
// same glyphs at the same places), its shaping kept between paints: the
// rows draw the same titles, paths and figures again on every repaint.
// Kept for the painter's font; a changed text or font is laid out anew.
//
// The forms that take `font` are for painters that set their fonts from
// paintFont: `font` is the painter's font as paintFont handed it out, and
// the kept layouts are found by its place without comparing whole fonts.
//
// `shown`, when given, is the part of the painter's coordinates this paint
// can show (the painter clips to it or to less, as a partial repaint
// does): the glyphs whose ink lies wholly outside it are left out, and
// what is drawn within it stays the same to the pixel.
void drawLaidOutText(QPainter& g, qreal x, qreal baseline, const QString& text);
void drawLaidOutText(QPainter& g, const QFont& font, qreal x, qreal baseline, const QString& text,
                     const QRegion* shown = nullptr);
// QFontMetricsF(font).elidedText(text, Qt::ElideRight, width), kept between
// repaints: the rows and the settings list draw the same titles, paths and
// labels on every repaint. `font` is known by its place (paintFont). Main
// thread only, as the kept layouts.
const QString& keptElidedText(const QFont& font, const QString& text, qreal width);
// The advance of text in the painter's font, as QFontMetricsF gives it,
// kept with the text's layout.
qreal laidOutTextWidth(const QPainter& g, const QString& text);
qreal laidOutTextWidth(const QPainter& g, const QFont& font, const QString& text);
// A figure that changes on every repaint (a clock, a size, a rate, a
// percent) drawn as drawLaidOutText draws it, without shaping it anew: its
// glyphs are put together from those of its characters, where the font sets
// them one after the other as they are (no pair of them kerned, no glyph
// changed by its neighbour: checked once for each font). Other texts and
// fonts are drawn by drawLaidOutText.
void drawFigureText(QPainter& g, qreal x, qreal baseline, const QString& text);
void drawFigureText(QPainter& g, const QFont& font, qreal x, qreal baseline, const QString& text,
                    const QRegion* shown = nullptr);
// The advance of a figure in the painter's font, as QFontMetricsF gives it.
qreal figureTextWidth(const QPainter& g, const QString& text);
qreal figureTextWidth(const QPainter& g, const QFont& font, const QString& text);
// Where drawFigureText, drawing text from left to right with its
// baseline's left end at the origin, puts the characters [from, to) of
// text: the pen's place before `from` and after `to - 1`, and the ink of
// their glyphs. For a text drawFigureText draws as drawLaidOutText does,
// laid out as it lays it out on `device` (none: false); a figure only in a
// font drawFigureText has already drawn figures in (else false).
struct FigureSpan {
    qreal start = 0;
    qreal end = 0;
    QRectF ink;
};
bool figureSpan(const QFont& font, const QString& text, qsizetype from, qsizetype to, QPaintDevice* device,
                FigureSpan& span);
// For the tests: whether the painter's font sets text from the glyphs of
// its characters.
bool composesFigure(const QPainter& g, const QString& text);
// For the tests and the memory figures: how many laid-out texts are kept.
int laidOutTextCount();

// QPainter::fillRect(r, colour) for a painter that clips to `shown` (or to
// less): the same pixels, filled one rectangle of `shown` at a time. A
// fill that lies within one rectangle of the painter's clip is filled
// whole, where one across a clip of several rectangles is clipped line by
// line.
void fillShown(QPainter& g, const QRectF& r, const QColor& colour, const QRegion& shown);

// The buttons the keyboard presses in the two lists, in the row's own
// coordinates: a batch row's status button (Start, Stop, Retry) for the
// cell width G, and a settings row's Edit button for the row's kind tag.
QRect batchRowStatusButton(int G, bool largeRow);
QRect settingsRowEditButton(const QString& tag);
// The focus mark around such a button while its list has the focus: a
// frame of two pixels in the accent colour just outside it.
void paintKeyFocusMark(QPainter& g, const QRect& button);

} // namespace kestrova
