#include "ui/main/paint_helpers.h"

#include "app/fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrova {

namespace {

struct FontName {
    QString family;
    int pixelSize;
    bool operator==(const FontName& other) const { return pixelSize == other.pixelSize && family == other.family; }
};

struct FontNameHash {
    size_t operator()(const FontName& name) const { return qHashMulti(0, name.family, name.pixelSize); }
};

// The paint fonts; the map's nodes keep their places.
std::unordered_map<FontName, QFont, FontNameHash>& paintFonts()
{
    static std::unordered_map<FontName, QFont, FontNameHash> fonts;
    return fonts;
}

// The place that stands for a painter's font: the paint font equal to it,
// or a kept copy of a font set some other way (a few).
const QFont& placeOf(const QFont& font)
{
    for (const auto& entry : paintFonts()) {
        if (entry.second == font)
            return entry.second;
    }
    static std::vector<std::unique_ptr<QFont>> others;
    for (const auto& other : others) {
        if (*other == font)
            return *other;
    }
    others.push_back(std::make_unique<QFont>(font));
    return *others.back();
}

} // namespace

const QFont& paintFont(const QString& family, int pixelSize)
{
    auto& fonts = paintFonts();
    FontName name{family, pixelSize};
    const auto found = fonts.find(name);
    if (found != fonts.end())
        return found->second;
    return fonts.emplace(std::move(name), designFont(family, pixelSize)).first->second;
}

namespace {

struct LaidOutText {
    // Laid out once drawn a second time: a text that changes on every
    // repaint (a clock) is drawn as it comes.
    bool laidOut = false;
    QList<QGlyphRun> runs;
    // The ink of each run's glyphs, from the layout's origin.
    std::vector<std::vector<QRectF>> inks;
    // Where the layout put the baseline, from the layout's top.
    qreal baseline = 0;
    qreal width = -1; // not measured yet
};

// A text in a font, the font known by its place (placeOf, paintFont).
struct TextKey {
    QString text;
    const QFont* font;
    bool operator==(const TextKey& other) const { return font == other.font && text == other.text; }
};

struct TextKeyHash {
    size_t operator()(const TextKey& key) const { return qHash(key.text, size_t(quintptr(key.font))); }
};

// Enough for the texts of every row of a large batch; past that the kept
// layouts start again.
constexpr size_t LaidOutTextLimit = 16384;

std::unordered_map<TextKey, LaidOutText, TextKeyHash>& laidOutTexts()
{
    static std::unordered_map<TextKey, LaidOutText, TextKeyHash> texts;
    return texts;
}

// Lays `layout` out as one line at the origin, without wrapping, in the
// given direction; the line is invalid when the text gives none.
QTextLine layOutOneLine(QTextLayout& layout, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

void layOut(const QPainter& g, const QString& text, LaidOutText& entry)
{
    entry.laidOut = true;
    QTextLayout layout(text, g.font(), g.device());
    if (const QTextLine line = layOutOneLine(layout, g.layoutDirection()); line.isValid())
        entry.baseline = line.ascent();
    entry.runs = layout.glyphRuns();
    entry.inks.clear();
    for (const QGlyphRun& run : std::as_const(entry.runs)) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        std::vector<QRectF>& inks = entry.inks.emplace_back();
        if (glyphs.size() == positions.size()) {
            inks.reserve(size_t(glyphs.size()));
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                inks.push_back(font.boundingRect(glyphs[i]).translated(positions[i]));
        }
    }
    for (const QGlyphRun& run : std::as_const(entry.runs)) {
        // The baseline as the glyphs carry it (the line's ascent, rounded
        // as the layout rounds it).
        const QList<QPointF> positions = run.positions();
        if (!positions.isEmpty()) {
            entry.baseline = positions.first().y();
            break;
        }
    }
}

// The kept entry of a text in the painter's font, made when first asked for.
LaidOutText& entryOf(const QFont& font, const QString& text)
{
    auto& texts = laidOutTexts();
    TextKey key{text, &font};
    const auto found = texts.find(key);
    if (found != texts.end())
        return found->second;
    if (texts.size() >= LaidOutTextLimit)
        texts.clear();
    return texts.emplace(std::move(key), LaidOutText{}).first->second;
}

// ---- Glyphs a partial repaint cannot show ----------------------------------------

// Room around a glyph's ink for the pixels of its image: the ink is its
// image drawn at a whole pixel, and drawn at a fraction of one (or at a
// larger scale, rendered anew) it reaches a pixel or so further.
constexpr qreal InkRoom = 3;

// Whether the glyphs of a run with these flags may be left out where they
// cannot be seen: each one is drawn on its own within its ink, none of
// them bears a line drawn along the whole run (underline and the like),
// and the painter does not shrink them below a device pixel per unit nor
// turn them.
bool mayLeaveOutGlyphs(const QPainter& g, QGlyphRun::GlyphRunFlags flags)
{
    if (flags & (QGlyphRun::Overline | QGlyphRun::Underline | QGlyphRun::StrikeOut))
        return false;
    const QTransform t = g.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() >= 1 && t.m22() >= 1;
}

// Whether a glyph with this ink (in the painter's coordinates) can put
// pixels where the paint shows; one of unknown ink may.
bool inkShown(const QRegion& shown, const QRectF& ink)
{
    if (ink.isEmpty())
        return true;
    // The whole pixels the ink with its room touches, [left, right) by
    // [top, bottom), against each rectangle of the region: a list's line
    // asks this of every glyph it draws.
    const qreal left = std::floor(ink.left() - InkRoom);
    const qreal top = std::floor(ink.top() - InkRoom);
    const qreal right = std::ceil(ink.right() + InkRoom);
    const qreal bottom = std::ceil(ink.bottom() + InkRoom);
    const auto meets = [&](const QRect& r) {
        return left < qreal(r.x()) + r.width() && qreal(r.x()) < right && top < qreal(r.y()) + r.height()
            && qreal(r.y()) < bottom;
    };
    if (shown.isEmpty() || !meets(shown.boundingRect()))
        return false;
    return std::any_of(shown.begin(), shown.end(), meets);
}

// Draws a kept run at origin, without the glyphs `shown` leaves out (inks:
// those of its glyphs, from the origin).
void drawShownGlyphs(QPainter& g, const QPointF& origin, const QGlyphRun& run, const std::vector<QRectF>& inks,
                     const QRegion* shown)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    if (!shown || inks.size() != size_t(glyphs.size()) || !mayLeaveOutGlyphs(g, run.flags())) {
        g.drawGlyphRun(origin, run);
        return;
    }
    std::vector<qsizetype> kept;
    kept.reserve(inks.size());
    for (size_t i = 0; i < inks.size(); ++i) {
        if (inkShown(*shown, inks[i].translated(origin)))
            kept.push_back(qsizetype(i));
    }
    if (kept.size() == inks.size()) {
        g.drawGlyphRun(origin, run);
        return;
    }
    if (kept.empty())
        return;
    const QList<QPointF> positions = run.positions();
    QList<quint32> keptGlyphs;
    QList<QPointF> keptPositions;
    keptGlyphs.reserve(qsizetype(kept.size()));
    keptPositions.reserve(qsizetype(kept.size()));
    for (const qsizetype i : kept) {
        keptGlyphs.push_back(glyphs[i]);
        keptPositions.push_back(positions[i]);
    }
    QGlyphRun part;
    part.setRawFont(run.rawFont());
    part.setFlags(run.flags());
    part.setGlyphIndexes(keptGlyphs);
    part.setPositions(keptPositions);
    g.drawGlyphRun(origin, part);
}

// ---- Figures ------------------------------------------------------------------

// The characters the figures are written with: digits and their signs, and
// the letters of the units (Bytes, KB, MB, GB, TB, FPS, N/A).
constexpr char16_t FigureCharacters[] = u" 0123456789.,:;-+%()/xBKMGTFPSNAbytes";
constexpr int FigureCharacterCount = int(std::size(FigureCharacters)) - 1;

// How one font sets the figure characters.
struct FigureFont {
    const QFont* font = nullptr; // its place (placeOf, paintFont)
    bool usable = false;
    QRawFont rawFont;
    QGlyphRun::GlyphRunFlags flags;
    qreal baseline = 0;
    quint32 glyph[FigureCharacterCount] = {};
    qreal advance[FigureCharacterCount] = {};
    QRectF ink[FigureCharacterCount]; // from the glyph's place on the baseline
    // Whether character b after character a keeps both glyphs and one
    // distance from a to b wherever the pair stands (a kerned pair keeps its
    // kerned distance), and that distance (b's index + a's index * count).
    std::vector<bool> keptPair;
    std::vector<qreal> pairAdvance;
    // Whether the font engine has been handed every figure glyph at every
    // place within a pixel (loadAllFigureGlyphs).
    mutable bool allGlyphsLoaded = false;
};

// The distance from the figure character at i of a text (its figure
// indexes, count of them) to the next one; after the last, its own
// advance.
qreal figureAdvance(const FigureFont& figures, const int* indexes, qsizetype i, qsizetype count)
{
    return i + 1 < count ? figures.pairAdvance[size_t(indexes[i]) * FigureCharacterCount + size_t(indexes[i + 1])]
                         : figures.advance[indexes[i]];
}

// The index of c among the figure characters, -1 for another character.
int figureIndex(QChar c)
{
    static const auto table = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);
        for (int i = 0; i < FigureCharacterCount; ++i)
            t[size_t(FigureCharacters[i])] = static_cast<signed char>(i);
        return t;
    }();
    return c.unicode() < 128 ? table[c.unicode()] : -1;
}

// Lays out every pair of figure characters in one line and learns from it
// each character's glyph and advance, and the pairs the font sets as they
// are.
void learnFigures(const QPainter& g, FigureFont& figures)
{
    QString probe;
    probe.reserve(qsizetype{2} * FigureCharacterCount * FigureCharacterCount);
    for (int a = 0; a < FigureCharacterCount; ++a) {
        for (int b = 0; b < FigureCharacterCount; ++b) {
            probe += QChar(FigureCharacters[a]);
            probe += QChar(FigureCharacters[b]);
        }
    }
    QTextLayout layout(probe, g.font(), g.device());
    layOutOneLine(layout, Qt::LeftToRight);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // One font for all of them, one glyph for each character.
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != probe.size())
        return;
    const QGlyphRun& run = runs.front();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (positions.front().x() != 0)
        return;
    figures.rawFont = run.rawFont();
    figures.flags = run.flags();
    figures.baseline = positions.front().y();
    // A character's own glyph and advance: as most of its places set it.
    const qsizetype n = probe.size();
    std::vector<std::unordered_map<quint32, int>> glyphVotes(FigureCharacterCount);
    std::vector<std::unordered_map<double, int>> advanceVotes(FigureCharacterCount);
    for (qsizetype i = 0; i < n; ++i) {
        if (positions[i].y() != figures.baseline)
            return;
        const int c = figureIndex(probe[i]);
        ++glyphVotes[size_t(c)][glyphs[i]];
        if (i + 1 < n)
            ++advanceVotes[size_t(c)][positions[i + 1].x() - positions[i].x()];
    }
    const auto mostVoted = [](const auto& votes) {
        auto best = votes.begin();
        for (auto it = votes.begin(); it != votes.end(); ++it) {
            if (it->second > best->second)
                best = it;
        }
        return best->first;
    };
    for (int c = 0; c < FigureCharacterCount; ++c) {
        figures.glyph[c] = mostVoted(glyphVotes[size_t(c)]);
        figures.advance[c] = mostVoted(advanceVotes[size_t(c)]);
        figures.ink[c] = figures.rawFont.boundingRect(figures.glyph[c]);
    }
    figures.keptPair.assign(size_t(FigureCharacterCount) * FigureCharacterCount, true);
    figures.pairAdvance.assign(size_t(FigureCharacterCount) * FigureCharacterCount,
                               std::numeric_limits<qreal>::quiet_NaN());
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const int a = figureIndex(probe[i]);
        const int b = figureIndex(probe[i + 1]);
        const size_t pair = size_t(a) * FigureCharacterCount + size_t(b);
        const qreal distance = positions[i + 1].x() - positions[i].x();
        qreal& known = figures.pairAdvance[pair];
        if (glyphs[i] != figures.glyph[a] || glyphs[i + 1] != figures.glyph[b]
            || (!std::isnan(known) && known != distance))
            figures.keptPair[pair] = false;
        else if (std::isnan(known))
            known = distance;
    }
    figures.usable = true;
}

// A few fonts: the sizes of the rows' figures.
std::vector<std::unique_ptr<FigureFont>>& figureFonts()
{
    static std::vector<std::unique_ptr<FigureFont>> fonts;
    return fonts;
}

const FigureFont& figureFont(const QPainter& g, const QFont& font)
{
    auto& fonts = figureFonts();
    for (const auto& f : fonts) {
        if (f->font == &font)
            return *f;
    }
    auto figures = std::make_unique<FigureFont>();
    figures->font = &font;
    learnFigures(g, *figures);
    fonts.push_back(std::move(figures));
    return *fonts.back();
}

// figureSpan for a figure drawn as drawLaidOutText draws it, laid out as it
// lays it out on `device`.
bool laidOutSpan(const QFont& font, const QString& text, qsizetype from, qsizetype to, QPaintDevice* device,
                 FigureSpan& span)
{
    QTextLayout layout(text, font, device);
    const QTextLine line = layOutOneLine(layout, Qt::LeftToRight);
    if (!line.isValid())
        return false;
    span = FigureSpan{};
    span.start = line.cursorToX(int(from));
    span.end = line.cursorToX(int(to));
    if (to > from) {
        for (const QGlyphRun& run : layout.glyphRuns(int(from), int(to - from))) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const QRectF ink = run.rawFont().boundingRect(glyphs[i]);
                if (!ink.isEmpty())
                    span.ink |= ink.translated(positions[i].x(), 0);
            }
        }
    }
    return true;
}

// The figures of a font learned before, or null.
const FigureFont* learnedFigureFont(const QFont& font)
{
    for (const auto& f : figureFonts()) {
        if (f->font == &font)
            return f.get();
    }
    return nullptr;
}

// Whether the painter draws text on its own device as the kept glyphs are
// drawn.
bool drawsKeptGlyphs(const QPainter& g, qreal x)
{
    // The kept glyphs suit the pixel painting of windows and images; other
    // devices get the text itself.
    if (!g.paintEngine() || g.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    // A scaled painter rounds a start between its 64ths of a pixel its own
    // way: such a text is drawn as it is.
    return x == std::round(x * 64) / 64 || g.deviceTransform().type() <= QTransform::TxTranslate;
}

// The figure characters of text, when the font sets them all as they are.
bool figureCharacters(const FigureFont& figures, const QString& text, int* indexes)
{
    if (!figures.usable)
        return false;
    int before = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = figureIndex(text[i]);
        if (c < 0 || (before >= 0 && !figures.keptPair[size_t(before) * FigureCharacterCount + size_t(c)]))
            return false;
        indexes[i] = c;
        before = c;
    }
    return true;
}

// Longer figures than this are not figures.
constexpr qsizetype FigureLengthLimit = 64;

// The painter's font's figure glyphs, with the index of each character of
// text among them; null when text is not a figure the font sets as it is.
const FigureFont* figureGlyphs(const QPainter& g, const QFont& font, const QString& text, int* indexes)
{
    if (text.isEmpty() || text.size() > FigureLengthLimit)
        return nullptr;
    const FigureFont& figures = figureFont(g, font);
    return figureCharacters(figures, text, indexes) ? &figures : nullptr;
}

// Whether `font` stands for the painter's font (checked in debug builds).
bool isPaintersFont(const QPainter& g, const QFont& font)
{
    return &placeOf(g.font()) == &font;
}

} // namespace

void drawLaidOutText(QPainter& g, qreal x, qreal baseline, const QString& text)
{
    drawLaidOutText(g, placeOf(g.font()), x, baseline, text);
}

void drawLaidOutText(QPainter& g, const QFont& font, qreal x, qreal baseline, const QString& text, const QRegion* shown)
{
    if (text.isEmpty())
        return;
    Q_ASSERT(isPaintersFont(g, font));
    if (!drawsKeptGlyphs(g, x)) {
        g.drawText(QPointF(x, baseline), text);
        return;
    }
    auto& texts = laidOutTexts();
    TextKey key{text, &font};
    const auto found = texts.find(key);
    if (found == texts.end()) {
        // Seen for the first time: remembered, and drawn as it is.
        if (texts.size() >= LaidOutTextLimit)
            texts.clear();
        texts.emplace(std::move(key), LaidOutText{});
        g.drawText(QPointF(x, baseline), text);
        return;
    }
    LaidOutText& entry = found->second;
    if (!entry.laidOut)
        layOut(g, text, entry);
    const QPointF origin(x, baseline - entry.baseline);
    for (qsizetype i = 0; i < entry.runs.size(); ++i)
        drawShownGlyphs(g, origin, entry.runs[i], entry.inks[size_t(i)], shown);
}

const QString& keptElidedText(const QFont& font, const QString& text, qreal width)
{
    struct Key {
        QString text;
        const QFont* font;
        qreal width;
        bool operator==(const Key& other) const
        {
            return width == other.width && font == other.font && text == other.text;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHashMulti(size_t(quintptr(key.font)), key.text, key.width); }
    };
    static std::unordered_map<Key, QString, KeyHash> cache;
    Key key{text, &font, width};
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // Enough for every row of a large list; past that it starts again.
    if (cache.size() > 8192)
        cache.clear();
    return cache.emplace(std::move(key), QFontMetricsF(font).elidedText(text, Qt::ElideRight, width)).first->second;
}

qreal laidOutTextWidth(const QPainter& g, const QString& text)
{
    return laidOutTextWidth(g, placeOf(g.font()), text);
}

qreal laidOutTextWidth(const QPainter& g, const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return 0;
    Q_ASSERT(isPaintersFont(g, font));
    LaidOutText& entry = entryOf(font, text);
    if (entry.width < 0)
        entry.width = QFontMetricsF(g.font()).horizontalAdvance(text);
    return entry.width;
}

void drawFigureText(QPainter& g, qreal x, qreal baseline, const QString& text)
{
    drawFigureText(g, placeOf(g.font()), x, baseline, text);
}

namespace {

// The places within a pixel a figure's glyph is loaded at: a sixteenth of
// a pixel apart, finer than the steps the font engine keeps a rendering of
// a glyph for (a quarter of a pixel).
constexpr int FigurePlacesInPixel = 16;
// The characters of a figure that change while a job runs: its digits and
// what stands between them.
constexpr char16_t ChangingFigureCharacters[] = u"0123456789.:";

// The changing figure glyphs of the font at every place within a pixel,
// drawn once outside the device. The font engine renders a glyph at a
// place the first time it is drawn there and keeps it; a running job's
// clock and sizes meet a new (digit, place) on a repaint now and then
// through the first minute of every job otherwise. Nothing is painted: the
// glyphs lie far to the left of the painter's device.
void loadAllFigureGlyphs(QPainter& g, const FigureFont& figures)
{
    figures.allGlyphsLoaded = true;
    // Large glyphs are drawn as outlines, kept by no one.
    if (g.deviceTransform().type() > QTransform::TxTranslate || figures.rawFont.pixelSize() >= 64)
        return;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    constexpr qsizetype count = qsizetype(std::size(ChangingFigureCharacters)) - 1;
    glyphs.reserve(FigurePlacesInPixel * count);
    positions.reserve(FigurePlacesInPixel * count);
    for (int place = 0; place < FigurePlacesInPixel; ++place) {
        for (qsizetype i = 0; i < count; ++i) {
            glyphs.push_back(figures.glyph[figureIndex(QChar(ChangingFigureCharacters[i]))]);
            positions.push_back(QPointF(qreal(place) / FigurePlacesInPixel, figures.baseline));
        }
    }
    QGlyphRun run;
    run.setRawFont(figures.rawFont);
    run.setFlags(figures.flags);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // From a whole pixel of the device far to the left of it, on a whole
    // baseline as the rows' figures are.
    g.drawGlyphRun(QPointF(-16384 - g.deviceTransform().dx(), -figures.baseline), run);
}

} // namespace

void drawFigureText(QPainter& g, const QFont& font, qreal x, qreal baseline, const QString& text, const QRegion* shown)
{
    if (text.isEmpty())
        return;
    Q_ASSERT(isPaintersFont(g, font));
    int indexes[FigureLengthLimit];
    const FigureFont* found = g.layoutDirection() == Qt::LeftToRight && drawsKeptGlyphs(g, x)
        ? figureGlyphs(g, font, text, indexes)
        : nullptr;
    if (!found) {
        drawLaidOutText(g, font, x, baseline, text, shown);
        return;
    }
    const FigureFont& figures = *found;
    if (!figures.allGlyphsLoaded)
        loadAllFigureGlyphs(g, figures);
    if (shown && !mayLeaveOutGlyphs(g, figures.flags))
        shown = nullptr;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = indexes[i];
        if (!shown || inkShown(*shown, figures.ink[c].translated(x + at, baseline))) {
            glyphs.push_back(figures.glyph[c]);
            positions.push_back(QPointF(at, figures.baseline));
        }
        at += figureAdvance(figures, indexes, i, text.size());
    }
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(figures.rawFont);
    run.setFlags(figures.flags);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    g.drawGlyphRun(QPointF(x, baseline - figures.baseline), run);
}

qreal figureTextWidth(const QPainter& g, const QString& text)
{
    return figureTextWidth(g, placeOf(g.font()), text);
}

qreal figureTextWidth(const QPainter& g, const QFont& font, const QString& text)
{
    int indexes[FigureLengthLimit];
    const FigureFont* figures = figureGlyphs(g, font, text, indexes);
    if (!figures)
        return laidOutTextWidth(g, font, text);
    qreal width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += figureAdvance(*figures, indexes, i, text.size());
    return width;
}

bool figureSpan(const QFont& font, const QString& text, qsizetype from, qsizetype to, QPaintDevice* device,
                FigureSpan& span)
{
    if (from < 0 || to < from || to > text.size() || text.isEmpty() || text.size() > FigureLengthLimit)
        return false;
    // Only a font already learned: the glyphs the window draws come from
    // the painter that first drew the font's figures.
    const FigureFont* figures = learnedFigureFont(font);
    int indexes[FigureLengthLimit];
    if (!figures || !figureCharacters(*figures, text, indexes))
        return device && laidOutSpan(font, text, from, to, device, span);
    span = FigureSpan{};
    qreal at = 0;
    for (qsizetype i = 0; i < to; ++i) {
        if (i == from)
            span.start = at;
        if (i >= from) {
            const QRectF& ink = figures->ink[indexes[i]];
            if (!ink.isEmpty())
                span.ink |= ink.translated(at, 0);
        }
        at += figureAdvance(*figures, indexes, i, text.size());
    }
    if (from == to)
        span.start = at;
    span.end = at;
    return true;
}

bool composesFigure(const QPainter& g, const QString& text)
{
    int indexes[FigureLengthLimit];
    return figureGlyphs(g, placeOf(g.font()), text, indexes) != nullptr;
}

void fillShown(QPainter& g, const QRectF& r, const QColor& colour, const QRegion& shown)
{
    if (shown.rectCount() <= 1) {
        const QRectF part = r & QRectF(shown.boundingRect());
        if (!part.isEmpty())
            g.fillRect(part, colour);
        return;
    }
    // The rectangles of a region do not overlap: each pixel is filled once,
    // as the whole fill fills it (a piece's whole-pixel edges round as
    // they are, the fill's own edges as before).
    for (const QRect& piece : shown) {
        const QRectF part = r & QRectF(piece);
        if (!part.isEmpty())
            g.fillRect(part, colour);
    }
}

int laidOutTextCount()
{
    return int(laidOutTexts().size());
}

} // namespace kestrova
