#pragma once

// The controls every window is built from. They follow the event rules the
// windows' handlers are written for, which differ from plain Qt widgets:
//
//  * A value set from code (a popup row, a check state, a text) runs the
//    control's handler once, before the setter returns, also when the value
//    did not change. A user's change runs it too.
//  * Popup rows are added, inserted and removed silently, and adding rows
//    never selects one: a refilled popup has no row selected (-1) until code
//    or the user selects one.
//
// The handler is the control's Qt signal changed(), delivered directly
// (nested inside the setter). A window names its controls and handlers the
// way its forms do and connects them after the design-time values are set,
// so that setting those values runs no handler:
//
//     PrefMaxBatchThreads = new PopupMenu(page);
//     PrefMaxBatchThreads->setGeometry(230, 120, 80, 26);
//     PrefMaxBatchThreads->addRows({"1", "2", "3", "4"});
//     PrefMaxBatchThreads->setSelectedRowIndex(0);
//     connect(PrefMaxBatchThreads, &PopupMenu::changed,
//             this, &WindowPreferences::PrefMaxBatchThreads_Change);
//
// The "_Change" (popups, combo boxes), "_Action" (check boxes, radio
// buttons) and "_TextChange" (text fields, text areas) handlers all connect
// to changed(). Push buttons keep QPushButton::clicked ("_Action"). The
// drawn value sliders (slider_hud.h) report through valueChanged(float).
//
// The members of the Qt base classes that would break these rules
// (QComboBox::addItem, setCurrentIndex, clear, QLineEdit::setText, ...) are
// hidden; use the functions declared here.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>

namespace kestrova {

// A drop-down list of text rows, one or none of them selected (a pop-up
// menu). Row indexes count from 0; -1 means no row is selected.
class PopupMenu : public QComboBox {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);

    // Rows. None of these selects a row or runs the handler. Removing the
    // selected row leaves no row selected; removing or inserting a row
    // before it keeps the same row selected.
    void addRow(const QString& text);
    void addRows(const QStringList& texts);
    void insertRow(int index, const QString& text); // index clamped to 0..rowCount()
    void removeRow(int index);                      // out of range: nothing
    void deleteAllRows();
    int rowCount() const { return count(); }
    int lastRowIndex() const { return count() - 1; }
    QString rowText(int index) const; // "" out of range
    void setRowText(int index, const QString& text);
    QVariant rowTag(int index) const;
    void setRowTag(int index, const QVariant& tag);

    // Selection. Setting it runs the handler once, also when unchanged; an
    // index outside the rows selects none (-1) and runs the handler as well.
    int selectedRowIndex() const { return currentIndex(); }
    void setSelectedRowIndex(int index);
    QString selectedText() const; // "" when none is selected

    // First row whose text equals text, letter case ignored; -1 when none.
    int indexOfRow(const QString& text) const;

    // The selected row's text (or the note in its place) as the closed popup
    // shows it: whole when it fits, else cut at its end with an ellipsis
    // (its tip then shows it whole, unless the popup has a tip of its own).
    QString shownText() const;
    // Makes the font smaller where a row would not show whole at the
    // popup's present width.
    void fitFontToRows();
    // A note the closed popup shows in place of the selected row's text,
    // and as its tooltip: what is written instead of a stored row, or why a
    // choice elsewhere moved this one ("yuv422p10le: ProRes does not take
    // YUV420p"). Any new selection ends it; an empty note ends it too.
    void setNote(const QString& note);
    QString note() const { return m_note; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // The open list is as wide as its widest row (up to the screen's width).
    void showPopup() override;

private:
    void onIndexChanged();
    void endNote();

    int m_silent = 0; // > 0 while a setter of this class changes the widget
    QString m_note;
    QString m_tipWithoutNote;

    using QComboBox::addItem;
    using QComboBox::addItems;
    using QComboBox::clear;
    using QComboBox::insertItem;
    using QComboBox::insertItems;
    using QComboBox::removeItem;
    using QComboBox::setCurrentIndex;
    using QComboBox::setCurrentText;
    using QComboBox::setEditable;
};

// An editable drop-down list (a combo box): a text the user may type, with
// rows to choose from. Its handler follows the text: it runs when the user
// types or picks a row that changes the text, and once for every text or
// row set from code. Rows are added and removed silently, keeping the text.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void addRow(const QString& text);
    void addRows(const QStringList& texts);
    void removeRow(int index);
    void deleteAllRows();
    int rowCount() const { return count(); }
    QString rowText(int index) const;

    QString text() const { return currentText(); }
    void setText(const QString& text);
    int selectedRowIndex() const { return currentIndex(); }
    void setSelectedRowIndex(int index); // also sets the text; -1 keeps it

signals:
    void changed();

private:
    void onTextEdited();
    void restore(int index, const QString& text);

    int m_silent = 0;

    using QComboBox::addItem;
    using QComboBox::addItems;
    using QComboBox::clear;
    using QComboBox::insertItem;
    using QComboBox::insertItems;
    using QComboBox::removeItem;
    using QComboBox::setCurrentIndex;
    using QComboBox::setCurrentText;
    using QComboBox::setEditText;
};

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    explicit CheckBox(const QString& caption, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool checked); // runs the handler, also when unchanged

signals:
    void changed();

private:
    int m_silent = 0;

    using QAbstractButton::setChecked;
    using QCheckBox::setCheckState;
};

// A radio button's handler runs when the user selects it and whenever code
// sets its value; being cleared because another button of its group was
// selected does not run it. Code may clear the selected button, so that no
// button of its group shows selected (as a new record's two false flags).
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(QWidget* parent = nullptr);
    explicit RadioButton(const QString& caption, QWidget* parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool selected);

signals:
    void changed();

private:
    int m_silent = 0;

    using QAbstractButton::setChecked;
};

// The rows of a popup or combo box that the chosen encoder (or container)
// does not take are shown greyed, with the reason as their tooltip: the
// user cannot pick them, and every row keeps its place (code may still
// select one, as a stored value is shown). Rows made later are available.
void setRowAvailable(QComboBox& box, int index, bool available, const QString& reason = {});
bool rowAvailable(const QComboBox& box, int index);
QString rowUnavailableReason(const QComboBox& box, int index); // "" for an available row

// A one-line text field. Its handler runs on every change of its text by
// the user and for every setText that changes it.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    void setText(const QString& text); // runs the handler when the text changes

signals:
    void changed();

private:
    int m_silent = 0;
};

// A text area of several lines, plain text.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);    // runs the handler when the text changes
    void appendText(const QString& text); // at the end, no line break added; runs it too

signals:
    void changed();

private:
    int m_silent = 0;

    using QPlainTextEdit::appendPlainText;
    using QPlainTextEdit::clear;
    using QPlainTextEdit::insertPlainText;
    using QPlainTextEdit::setPlainText;
};

// Labels and push buttons have no value; their Qt classes serve as they are
// (a push button's "_Action" handler connects to clicked()).
using Label = QLabel;
using PushButton = QPushButton;

} // namespace kestrova
