/*
 * Lays text out once into measured lines, groups those lines into page-high blocks, and either
 * counts or paints the blocks. Both public functions go through layOut() and forEachBlock(), so
 * for the same text and font the counted blocks match the printed pages.
 */
#include "ui/aux/terminal_print.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace kestrova::aux {

namespace {

// The text's lines, laid out: one layout per paragraph (LF, CR LF and a
// lone CR end a paragraph), each broken into lines of the print width.
struct LaidOutText {
    // Owns the layouts that the entries in lines point into, so it must live as long as they are
    // used. Moving a unique_ptr into the vector leaves the layout's address unchanged.
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    struct Line {
        QTextLayout* layout;
        int index;
        double height;
    };
    std::vector<Line> lines;
};

QStringList paragraphsOf(const QString& text)
{
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        paragraphs << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A line end at the very end adds no empty paragraph: "a\r\nb\n" gives "a" and "b". An empty
    // text still gives one empty paragraph.
    if (start < text.size() || paragraphs.isEmpty())
        paragraphs << text.mid(start);
    return paragraphs;
}

LaidOutText layOut(const QString& text, const QFont& font)
{
    LaidOutText result;
    for (const QString& paragraph : paragraphsOf(text)) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(PrintLineWidthPoints);
            line.setPosition(QPointF(0, y));
            y += line.height();
            result.lines.push_back({layout.get(), line.lineNumber(), line.height()});
        }
        layout->endLayout();
        result.paragraphs.push_back(std::move(layout));
    }
    return result;
}

// The lines of each block: as many as fit in the block height, at least one.
template <class Visit>
void forEachBlock(const LaidOutText& text, Visit visit)
{
    size_t first = 0;
    do {
        double height = 0;
        size_t end = first;
        while (end < text.lines.size() && (end == first || height + text.lines[end].height <= PrintBlockHeightPoints)) {
            height += text.lines[end].height;
            ++end;
        }
        visit(first, end);
        first = end;
    } while (first < text.lines.size());
}

} // namespace

QList<int> printBlocks(const QString& text, const QFont& font)
{
    QList<int> blocks;
    forEachBlock(layOut(text, font), [&](size_t first, size_t end) { blocks << int(end - first); });
    return blocks;
}

int printTextOn(QPagedPaintDevice& device, const QString& text, const QFont& font)
{
    const LaidOutText laidOut = layOut(text, font);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // One unit of the painter is one point; the origin is the top left of
    // the printable area.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    int pages = 0;
    forEachBlock(laidOut, [&](size_t first, size_t end) {
        // The device starts on its first page, so a new one is asked for only between blocks and
        // no blank page trails.
        if (pages > 0)
            device.newPage();
        ++pages;
        double y = 0;
        for (size_t i = first; i < end; ++i) {
            const LaidOutText::Line& entry = laidOut.lines[i];
            const QTextLine line = entry.layout->lineAt(entry.index);
            // draw() adds the line's own position in its paragraph, so that is subtracted first: a
            // line at 28 that opens a page is drawn at offset -28 and lands at the top.
            line.draw(&painter, QPointF(0, y - line.y()));
            y += entry.height;
        }
    });
    painter.end();
    return pages;
}

} // namespace kestrova::aux
