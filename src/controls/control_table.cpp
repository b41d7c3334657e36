#include "controls/control_table.h"

#include "app/fonts.h"
#include "app/theme.h"

#include <QApplication>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <numeric>

namespace kestrova::table_detail {

namespace {

QFont fontFor(unsigned flags, int pixelSize)
{
    if (flags & form::PlainFont)
        return QApplication::font();
    // The smaller system face of the designs is drawn two pixels smaller.
    return designFont(QStringLiteral("System"), (flags & form::SmallFont) ? pixelSize - 2 : pixelSize);
}

} // namespace

void applyCommon(QWidget* control, const char* name, const QRect& place, const char* tooltip, unsigned flags)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    if (tooltip)
        control->setToolTip(QString::fromUtf8(tooltip));
    if (flags & form::NoFocus)
        control->setFocusPolicy(Qt::NoFocus);
}

void applyLabel(QLabel* label, const char* text, unsigned flags, int pixelSize)
{
    const QString caption = text ? QString::fromUtf8(text) : QString();
    label->setText(caption);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fitFont(fontFor(flags, pixelSize), caption, label->width()));
    label->setAlignment(Qt::AlignVCenter | ((flags & form::Right) ? Qt::AlignRight : Qt::AlignLeft));
    // A disabled label keeps the toolkit's grey.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, ThemeTextColor);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, ThemeTextColor);
    label->setPalette(palette);
}

void applyButton(QAbstractButton* button, const char* text, unsigned flags, int pixelSize)
{
    const QString caption = text ? QString::fromUtf8(text) : QString();
    button->setText(caption);
    // Room the indicator of a check box or radio button takes from its caption.
    constexpr int kIndicator = 24;
    const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    button->setFont(fitFont(fontFor(flags, pixelSize), caption, button->width() - (indicator ? kIndicator : 8)));
}

void applyTextField(TextField* field, const char* text, unsigned flags, int digits, int decimals, int pixelSize)
{
    field->setFont(fontFor(flags, pixelSize));
    field->setText(text ? QString::fromUtf8(text) : QString());
    field->setAlignment((flags & form::Centre) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    field->setReadOnly(flags & form::ReadOnly);
    if (digits > 0) {
        // Only digits can be typed, at most `digits` of them (and a decimal
        // point with `decimals` after it); the program's
        // own texts ("-", "Auto", a stored text) are set as they are, since
        // a validator checks typing only.
        QString expression = QStringLiteral("[0-9]{0,%1}").arg(digits);
        if (decimals > 0)
            expression += QStringLiteral("(\\.[0-9]{0,%1})?").arg(decimals);
        const QRegularExpression pattern(expression);
        field->setValidator(new QRegularExpressionValidator(pattern, field));
    }
}

void applyPopup(PopupMenu* popup, std::span<const char* const> rows, int selected, int pixelSize)
{
    popup->setFont(designFont(QStringLiteral("System"), pixelSize));
    for (const char* row : rows)
        popup->addRow(QString::fromUtf8(row));
    if (!rows.empty())
        popup->setSelectedRowIndex(selected);
}

void applyCombo(ComboBox* combo, std::span<const char* const> rows, int pixelSize)
{
    combo->setFont(designFont(QStringLiteral("System"), pixelSize));
    combo->setCompleter(nullptr); // typed text is not completed
    for (const char* row : rows)
        combo->addRow(QString::fromUtf8(row));
    if (!rows.empty())
        combo->setSelectedRowIndex(0);
}

void applySeparator(Separator* separator)
{
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
}

void applyScrollBar(ScrollBar* bar, int minimum, int maximum, int value)
{
    bar->setOrientation(Qt::Vertical);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    bar->setTracking(true);
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // Plain decimals ("0.0001"), the exponent form only for numbers that
    // would be long.
    if (value != 0 && (std::abs(value) >= 1e15 || std::abs(value) < 1e-9))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

qint64 sliderValueOf(double value, form::Scale scale)
{
    const double shown = scale == form::Scale::Hundredths ? std::round(value * 100.0) : std::trunc(value);
    constexpr double limit = 9.2233720368547748e18; // just below 2^63
    if (std::isnan(shown) || shown >= limit || shown <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(shown);
}

} // namespace kestrova::table_detail
