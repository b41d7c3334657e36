#include "ui/main/paint_helpers.h"

#include "app/fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QTextLayout>

#include <cmath>
#include <unordered_map>

namespace kestrova {

const QFont& paintFont(const QString& family, int pixelSize)
{
    static QHash<QPair<QString, int>, QFont> fonts;
    const QPair<QString, int> key(family, pixelSize);
    auto it = fonts.find(key);
    if (it == fonts.end())
        it = fonts.insert(key, designFont(family, pixelSize));
    return it.value();
}

namespace {

struct LaidOutText {
    // Laid out once drawn a second time: a text that changes on every
    // repaint (a clock) is drawn as it comes.
    bool laidOut = false;
    QList<QGlyphRun> runs;
    // Where the layout put the baseline, from the layout's top.
    qreal baseline = 0;
    qreal width = -1; // not measured yet
};

struct TextKey {
    QString text;
    QFont font;
    bool operator==(const TextKey& other) const { return text == other.text && font == other.font; }
};

struct TextKeyHash {
    size_t operator()(const TextKey& key) const
    {
        return qHashMulti(0, key.text, key.font.pixelSize(), key.font.pointSizeF(), key.font.weight());
    }
};

// Enough for the texts of every row of a large batch; past that the kept
// layouts start again.
constexpr size_t LaidOutTextLimit = 16384;

std::unordered_map<TextKey, LaidOutText, TextKeyHash>& laidOutTexts()
{
    static std::unordered_map<TextKey, LaidOutText, TextKeyHash> texts;
    return texts;
}

void layOut(const QPainter& g, const QString& text, LaidOutText& entry)
{
    entry.laidOut = true;
    QTextLayout layout(text, g.font(), g.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(g.layoutDirection());
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
        entry.baseline = line.ascent();
    }
    layout.endLayout();
    entry.runs = layout.glyphRuns();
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
LaidOutText& entryOf(const QPainter& g, const QString& text)
{
    auto& texts = laidOutTexts();
    TextKey key{text, g.font()};
    const auto found = texts.find(key);
    if (found != texts.end())
        return found->second;
    if (texts.size() >= LaidOutTextLimit)
        texts.clear();
    return texts.emplace(std::move(key), LaidOutText{}).first->second;
}

} // namespace

void drawLaidOutText(QPainter& g, qreal x, qreal baseline, const QString& text)
{
    if (text.isEmpty())
        return;
    // The kept glyphs suit the pixel painting of windows and images; other
    // devices get the text itself.
    if (!g.paintEngine() || g.paintEngine()->type() != QPaintEngine::Raster) {
        g.drawText(QPointF(x, baseline), text);
        return;
    }
    // A scaled painter rounds a start between its 64ths of a pixel its own
    // way: such a text is drawn as it is.
    if (x != std::round(x * 64) / 64 && g.deviceTransform().type() > QTransform::TxTranslate) {
        g.drawText(QPointF(x, baseline), text);
        return;
    }
    auto& texts = laidOutTexts();
    const auto found = texts.find(TextKey{text, g.font()});
    if (found == texts.end()) {
        // Seen for the first time: remembered, and drawn as it is.
        if (texts.size() >= LaidOutTextLimit)
            texts.clear();
        texts.emplace(TextKey{text, g.font()}, LaidOutText{});
        g.drawText(QPointF(x, baseline), text);
        return;
    }
    LaidOutText& entry = found->second;
    if (!entry.laidOut)
        layOut(g, text, entry);
    const QPointF origin(x, baseline - entry.baseline);
    for (const QGlyphRun& run : entry.runs)
        g.drawGlyphRun(origin, run);
}

qreal laidOutTextWidth(const QPainter& g, const QString& text)
{
    if (text.isEmpty())
        return 0;
    LaidOutText& entry = entryOf(g, text);
    if (entry.width < 0)
        entry.width = QFontMetricsF(g.font()).horizontalAdvance(text);
    return entry.width;
}

int laidOutTextCount()
{
    return int(laidOutTexts().size());
}

} // namespace kestrova
