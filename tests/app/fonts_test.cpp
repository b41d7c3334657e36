#include "app/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

using namespace kestrova;

namespace {

// The size a walk down one pixel at a time finds: the first size from the
// font's own down at which the text fits, 6 at the least.
int sizeFoundWalkingDown(QFont font, const QString& text, qreal maxWidth)
{
    int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
    font.setPixelSize(size);
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > maxWidth)
        font.setPixelSize(--size);
    return size;
}

TEST(FitFontTest, FindsTheSizeAWalkDownFinds)
{
    QFont pointSized = designFont(QStringLiteral("Tahoma"), 12);
    pointSized.setPointSizeF(15);
    const struct {
        QFont font;
        QString text;
    } cases[] = {
        {designFont(QStringLiteral("Corbel Light"), 48), QStringLiteral("Drop Media Here")},
        {designFont(QStringLiteral("Corbel Light"), 32), QStringLiteral("Kestrova 5")},
        {designFont(QStringLiteral("Corbel Light"), 17), QStringLiteral("Encoding Preset")},
        {designFont(QStringLiteral("Corbel Light"), 21),
         QStringLiteral("To extend the functionality of Kestrova you need to install FFmpeg")},
        {designFont(QStringLiteral("Corbel Light"), 14), QStringLiteral("Install FFmpeg")},
        {designFont(QStringLiteral("System"), 14), QStringLiteral("WWWWWWWW iiiiiiii")},
        {designFont(QStringLiteral("Segoe UI Semibold"), 9), QStringLiteral("Add")},
        {pointSized, QStringLiteral("A Comprehensive Media Tool ")},
        {designFont(QStringLiteral("Corbel Light"), 32), QString()},
    };
    for (const auto& c : cases) {
        const qreal full = QFontMetricsF(c.font).horizontalAdvance(c.text);
        // Rooms from wider than the text down to none: each size a step
        // apart, widths between two sizes' widths, and rooms no size fits.
        for (const qreal room : {full + 10, full, full - 0.5, full * 0.9, full * 0.73, full * 0.5, full * 0.31,
                                 full * 0.12, 3.0, 0.0, -4.0}) {
            const QFont fitted = fitFont(c.font, c.text, room);
            EXPECT_EQ(fitted.pixelSize(), sizeFoundWalkingDown(c.font, c.text, room))
                << c.text.toStdString() << " in " << room;
            EXPECT_EQ(fitted.families(), c.font.families());
            EXPECT_EQ(fitted.weight(), c.font.weight());
        }
    }
}

QImage drawn(const QFont& font, const QString& text)
{
    QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, QFontMetrics(font).height() + 8,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(4, 4 + QFontMetricsF(font).ascent()), text);
    return image;
}

// The design's families are left out of a font's list where they are not
// installed (here: none of them), which spares the font system a sort of
// every face for each. The list that names them draws the very same
// pixels, a glyph the first face lacks included.
TEST(DesignFontTest, LeavesOutMissingFamiliesAndDrawsWhatTheWholeListDraws)
{
    const QString text = QStringLiteral("Drop Media Here 0:42 \u2713 \u00d7");
    const struct {
        const char* design;
        QStringList named; // what the design asks for before the stand-ins
    } cases[] = {
        {"Corbel Light", {"Corbel"}},
        {"Segoe UI Semibold", {"Segoe UI Semibold", "Segoe UI"}},
        {"Segoe", {"Segoe", "Segoe UI"}},
        {"Tahoma", {"Tahoma"}},
        {"Helvetica Neue Light", {"Helvetica Neue"}},
        {"System", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        for (const qreal size : {9.0, 14.0, 48.0}) {
            const QFont font = designFont(QString::fromLatin1(c.design), size);
            for (const QString& family : font.families())
                EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
            QFont whole = font;
            QStringList named;
            for (const QString& family : c.named) {
                if (!QFontDatabase::hasFamily(family))
                    named << family;
            }
            whole.setFamilies(named + font.families());
            EXPECT_EQ(QFontInfo(whole).family(), QFontInfo(font).family());
            EXPECT_EQ(QFontInfo(whole).weight(), QFontInfo(font).weight());
            EXPECT_EQ(drawn(whole, text), drawn(font, text)) << size;
        }
    }
}

} // namespace
