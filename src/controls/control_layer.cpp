/*
 * Wraps Qt's input widgets so that a window hears of changes through one signal, changed(), under
 * fixed rules. Setters change the Qt widget inside a SilentScope, which mutes the notification Qt
 * may or may not send, and then emit changed() themselves after the scope has closed. User changes
 * arrive through the connected Qt signals and pass on because the counter is 0. Row edits stay
 * silent and undo the selection changes Qt makes on its own.
 */
#include "controls/control_layer.h"

#include "app/fonts.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextCursor>
#include <QToolTip>

#include <algorithm>

namespace kestrova {

namespace {

// Marks a change made by one of our own setters, so that the Qt
// notification it causes is not taken for a user's change.
class SilentScope {
public:
    // Counts depth instead of setting a flag, so an inner scope that ends does not lift the
    // silence of an outer one. It holds a reference, so the control must outlive the scope.
    explicit SilentScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~SilentScope() { --m_depth; }
    // A copy would lower the counter twice for one increase.
    SilentScope(const SilentScope&) = delete;
    SilentScope& operator=(const SilentScope&) = delete;

private:
    int& m_depth;
};

} // namespace

// ---------------------------------------------------------------- PopupMenu

PopupMenu::PopupMenu(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &PopupMenu::onIndexChanged);
}

QString PopupMenu::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Measured against the style's own text area, without arrow and frame, so the result matches
    // what paintEvent() draws. event() compares it with the full text to learn whether something
    // was cut.
    return fontMetrics().elidedText(m_note.isEmpty() ? currentText() : m_note, Qt::ElideRight, field.width());
}

void PopupMenu::fitFontToRows()
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    QFont fitted = font();
    // The font is handed on from row to row, so the one set at the end results from the whole
    // list, and the widget is changed only once.
    for (int i = 0; i < count(); ++i)
        fitted = fitFont(fitted, itemText(i), room);
    setFont(fitted);
}

void PopupMenu::paintEvent(QPaintEvent*)
{
    // As the style draws a combo box, with the text (or the note in its
    // place) cut at its end with an ellipsis where it would run past the
    // arrow.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    // The icon belongs to the selected row, not to the note shown in its place.
    if (!m_note.isEmpty())
        option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool PopupMenu::event(QEvent* event)
{
    // Offers the full text only when the closed popup shows something else and has no tip of its
    // own. While a note is shown the note is the tip, so the base class handles it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != currentText()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), currentText(), this);
        return true;
    }
    return QComboBox::event(event);
}

void PopupMenu::showPopup()
{
    QAbstractItemView* list = view();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(itemText(i)));
    const int room = screen() ? screen()->availableGeometry().width() : widest;
    // The width covers the widest row, the frame on both sides and 24 pixels more, capped by the
    // screen: a widest row of 300 with a frame of 1 gives 326, or 320 on a screen 320 wide.
    list->setMinimumWidth(std::min(room, widest + 2 * list->frameWidth() + 24));
    QComboBox::showPopup();
}

void PopupMenu::onIndexChanged()
{
    // Stands before the silence test, so an index change caused by a silent row edit ends the note
    // as well.
    endNote();
    if (m_silent == 0)
        emit changed();
}

void PopupMenu::setNote(const QString& note)
{
    if (note.isEmpty()) {
        endNote();
        return;
    }
    // Only the first note saves the tip. When a second note replaces it, toolTip() already holds
    // the first note, and saving that would lose the popup's own tip.
    if (m_note.isEmpty())
        m_tipWithoutNote = toolTip();
    m_note = note;
    setToolTip(note);
    update();
}

void PopupMenu::endNote()
{
    // Without a note there is no saved tip to bring back; going on would overwrite the present tip
    // with an old one.
    if (m_note.isEmpty())
        return;
    m_note.clear();
    setToolTip(m_tipWithoutNote);
    update();
}

void PopupMenu::addRow(const QString& text)
{
    insertRow(count(), text);
}

void PopupMenu::addRows(const QStringList& texts)
{
    for (const QString& text : texts)
        insertRow(count(), text);
}

void PopupMenu::insertRow(int index, const QString& text)
{
    SilentScope silent(m_silent);
    // Must be read before the insertion, because Qt may select the new row during it.
    const bool noneSelected = currentIndex() < 0;
    // In a list of 4 rows, index -1 inserts at 0 and 99 at 4, the end.
    QComboBox::insertItem(std::clamp(index, 0, count()), text);
    // Qt selects the first row put into an empty list; a popup keeps none.
    if (noneSelected)
        QComboBox::setCurrentIndex(-1);
}

void PopupMenu::removeRow(int index)
{
    if (index < 0 || index >= count())
        return;
    SilentScope silent(m_silent);
    const bool wasSelected = index == currentIndex();
    QComboBox::removeItem(index);
    // Qt moves the selection to a neighbour; the popup keeps none.
    if (wasSelected)
        QComboBox::setCurrentIndex(-1);
}

void PopupMenu::deleteAllRows()
{
    SilentScope silent(m_silent);
    QComboBox::clear();
}

QString PopupMenu::rowText(int index) const
{
    return index >= 0 && index < count() ? itemText(index) : QString();
}

void PopupMenu::setRowText(int index, const QString& text)
{
    if (index >= 0 && index < count())
        setItemText(index, text);
}

QVariant PopupMenu::rowTag(int index) const
{
    return index >= 0 && index < count() ? itemData(index) : QVariant();
}

void PopupMenu::setRowTag(int index, const QVariant& tag)
{
    if (index >= 0 && index < count())
        setItemData(index, tag);
}

void PopupMenu::setSelectedRowIndex(int index)
{
    // Called here too, because choosing the row already selected sends no index change and
    // onIndexChanged() would not run.
    endNote();
    {
        SilentScope silent(m_silent);
        // An index outside the rows becomes -1. The inner block ends the silence before the
        // signal, so the handler runs once and may itself call setters or let the user make
        // changes that are reported.
        QComboBox::setCurrentIndex(index >= 0 && index < count() ? index : -1);
    }
    emit changed();
}

QString PopupMenu::selectedText() const
{
    return rowText(currentIndex());
}

int PopupMenu::indexOfRow(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ----------------------------------------------------------------- row availability

void setRowAvailable(QComboBox& box, int index, bool available, const QString& reason)
{
    // Greying works through the standard item model that a combo box has by default. With another
    // model, or an index outside the rows, nothing is changed and rowAvailable() answers true.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    QStandardItem* item = model ? model->item(index) : nullptr;
    if (!item)
        return;
    const QString tip = available ? QString() : reason;
    // Leaves an unchanged row alone, which spares the model's change signals when availability is
    // refreshed often.
    if (item->isEnabled() == available && item->toolTip() == tip)
        return;
    item->setEnabled(available);
    item->setToolTip(tip);
}

bool rowAvailable(const QComboBox& box, int index)
{
    const auto* model = qobject_cast<const QStandardItemModel*>(box.model());
    const QStandardItem* item = model ? model->item(index) : nullptr;
    return !item || item->isEnabled();
}

QString rowUnavailableReason(const QComboBox& box, int index)
{
    // Reads the role that setToolTip() on the item writes. The availability test comes first, so a
    // tip on an enabled row is not taken for a reason.
    return rowAvailable(box, index) ? QString() : box.itemData(index, Qt::ToolTipRole).toString();
}

// ----------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    QComboBox::setEditable(true);
    // Without this, pressing Return on typed text would add it to the list as a new row.
    setInsertPolicy(QComboBox::NoInsert);
    // Follows the text, not the index: picking a row whose text is already in the field does not
    // report a change.
    connect(this, &QComboBox::editTextChanged, this, &ComboBox::onTextEdited);
}

void ComboBox::onTextEdited()
{
    if (m_silent == 0)
        emit changed();
}

// Puts back row and text after Qt has altered them. The index comes first, since selecting a row
// writes its text into the field; the typed text, which may differ from the row's, is written
// afterwards. Callers hold a SilentScope, so neither step reports a change.
void ComboBox::restore(int index, const QString& text)
{
    QComboBox::setCurrentIndex(index);
    if (currentText() != text)
        QComboBox::setEditText(text);
}

void ComboBox::addRow(const QString& text)
{
    SilentScope silent(m_silent);
    // Qt may select the first row added to an empty list and put its text in the field; both are
    // saved here and restored below.
    const int index = currentIndex();
    const QString current = currentText();
    QComboBox::addItem(text);
    restore(index, current);
}

void ComboBox::addRows(const QStringList& texts)
{
    for (const QString& text : texts)
        addRow(text);
}

void ComboBox::removeRow(int index)
{
    if (index < 0 || index >= count())
        return;
    SilentScope silent(m_silent);
    const int selected = currentIndex();
    const QString current = currentText();
    QComboBox::removeItem(index);
    // currentIndex() is read after the removal, when Qt has already shifted it: with row 3
    // selected, removing row 1 gives 2. If the selected row itself goes, none is selected, but the
    // text stays.
    restore(selected == index ? -1 : currentIndex(), current);
}

void ComboBox::deleteAllRows()
{
    SilentScope silent(m_silent);
    const QString current = currentText();
    QComboBox::clear();
    restore(-1, current);
}

QString ComboBox::rowText(int index) const
{
    return index >= 0 && index < count() ? itemText(index) : QString();
}

void ComboBox::setText(const QString& text)
{
    {
        SilentScope silent(m_silent);
        QComboBox::setEditText(text);
    }
    emit changed();
}

void ComboBox::setSelectedRowIndex(int index)
{
    {
        SilentScope silent(m_silent);
        if (index >= 0 && index < count())
            QComboBox::setCurrentIndex(index);
        else
            restore(-1, currentText());
    }
    emit changed();
}

// ----------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget* parent) : CheckBox(QString(), parent) {}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // Qt sends toggled only for a real change, so setValue() emits on its own to report an
    // unchanged value too.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (m_silent == 0)
            emit changed();
    });
}

void CheckBox::setValue(bool checked)
{
    {
        SilentScope silent(m_silent);
        QAbstractButton::setChecked(checked);
    }
    emit changed();
}

// -------------------------------------------------------------- RadioButton

RadioButton::RadioButton(QWidget* parent) : RadioButton(QString(), parent) {}

RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Selecting one button clears another in its group, and that other button's own counter is
        // 0; the test of "on" is what keeps it from reporting.
        if (on && m_silent == 0)
            emit changed();
    });
}

void RadioButton::setValue(bool selected)
{
    {
        SilentScope silent(m_silent);
        // Qt refuses to clear the checked button of an exclusive group; the
        // group is lifted for that one change so that both can show off.
        if (!selected && isChecked() && autoExclusive()) {
            // While the button is exclusive, setChecked(false) on the checked one has no effect.
            // The setting is restored at once, so later clicks still clear the others.
            setAutoExclusive(false);
            QAbstractButton::setChecked(false);
            setAutoExclusive(true);
        } else {
            QAbstractButton::setChecked(selected);
        }
    }
    emit changed();
}

// ---------------------------------------------------------------- TextField

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_silent == 0)
            emit changed();
    });
}

void TextField::setText(const QString& text)
{
    // Writing the text a field already holds changes nothing and runs nothing.
    if (text == QLineEdit::text())
        return;
    {
        // QLineEdit sends textChanged for this change; muting it leaves the one signal below, sent
        // after the text is in place.
        SilentScope silent(m_silent);
        QLineEdit::setText(text);
    }
    emit changed();
}

// ----------------------------------------------------------------- TextArea

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_silent == 0)
            emit changed();
    });
}

void TextArea::setText(const QString& text)
{
    // Besides sparing the handler, this keeps the cursor and undo history, which setPlainText()
    // resets.
    if (text == QPlainTextEdit::toPlainText())
        return;
    {
        SilentScope silent(m_silent);
        QPlainTextEdit::setPlainText(text);
    }
    emit changed();
}

void TextArea::appendText(const QString& text)
{
    {
        SilentScope silent(m_silent);
        // A separate cursor on the document inserts at the end without replacing what the user has
        // selected. Unlike setText(), an empty text still runs the handler.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    emit changed();
}

} // namespace kestrova
