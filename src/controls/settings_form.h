#pragma once

// The settings windows are built from one control table each: for every
// control its name (also its objectName), the window member it is kept in
// (whose type is the control's kind), its page, place, caption, rows,
// tooltip, a few design flags and the handler of its main event.
//
// buildForm() makes the controls in table order (a later control lies
// above an earlier one) and gives them their design values; connectForm()
// then connects the handlers, so that the design values run none of them.
// Events beyond the main one (key presses, focus loss, mouse presses) are
// connected by the window itself.

#include "controls/control_layer.h"
#include "controls/list_box.h"
#include "controls/popup_menu_adv.h"
#include "controls/slider_hud.h"
#include "controls/tab_order.h"

#include <QColor>
#include <QFrame>
#include <QRect>
#include <QWidget>

#include <span>
#include <variant>

namespace kestrova {

// A colour swatch: its fill colour inside a 1-pixel grey border. A press is
// taken (mouseDown() decides nothing), its release is reported.
class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color); // repaints

signals:
    void mouseUp(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fill{Qt::white};
    bool m_pressed = false;
};

using Separator = QFrame;

// Design flags of a table row.
enum FormFlag : unsigned {
    AlignRight = 1u << 0,  // label text, right-aligned
    AlignCentre = 1u << 1, // text centred
    ReadOnly = 1u << 2,    // text field the user cannot type into
    Bold = 1u << 3,        // section header
    InitiallyOn = 1u << 4, // check box ticked, radio button selected
    NoFocus = 1u << 5,     // not in the keyboard focus chain
    Transparent = 1u << 6, // no background of its own
};

// Sizes of the table's fonts: the design's system font at 14, smaller
// texts at 12, and the toolkit's own default size.
inline constexpr int kFormFontSize = 14;
inline constexpr int kDefaultFontSize = 0;

template <class W>
using FormMember = std::variant<Label * W::*, CheckBox * W::*, RadioButton * W::*, PopupMenu * W::*,
                                PopupMenuAdv * W::*, ComboBox * W::*, TextField * W::*, PushButton * W::*,
                                ColorSwatch * W::*, ListBox * W::*, SliderHUD * W::*, Separator * W::*>;

template <class W>
struct FormControl {
    const char* name;
    FormMember<W> member;
    int page;                               // page of the window's page panel; -1 on the window itself
    QRect place;                            // left, top, width, height from the window's top left
    const char* text = nullptr;             // caption, or a field's first text
    std::span<const char* const> rows = {}; // popup and combo rows
    int selected = -1;                      // first selected row
    const char* tooltip = nullptr;
    unsigned flags = 0;
    int fontSize = kFormFontSize;
    void (W::*handler)() = nullptr;          // Change, Action, TextChange, valueChanged or MouseUp
    int minimum = 0, maximum = 0, value = 0; // sliders; a list's row height in `value`
    const char* columns = nullptr;           // a list's column widths ("20,*,100")
    int tab = -1;                            // place in its page's focus order (-1: none given)
};

// The design colour of labels and texts that the designs give as black: the
// theme's text colour, which is light in the dark appearance.
QColor formTextColor();
// Gives a label a text colour; black stands for the theme's text colour.
void setLabelColor(QLabel* label, const QColor& color);

namespace form_detail {
QFont controlFont(int size, bool bold);
void applyCommon(QWidget* control, const char* name, const QRect& place, const char* tooltip, unsigned flags);
void applyText(QWidget* control, const char* text, unsigned flags, int fontSize);
void applyRows(QWidget* control, std::span<const char* const> rows, int selected);
} // namespace form_detail

template <class W>
void buildForm(W& window, std::span<const FormControl<W>> table, const std::function<QWidget*(int page)>& parentOf)
{
    using namespace form_detail;
    std::vector<QWidget*> made;
    std::vector<int> tabs;
    for (const FormControl<W>& c : table) {
        QWidget* parent = parentOf(c.page);
        QWidget* control = std::visit(
            [&](auto member) -> QWidget* {
                using T = std::remove_pointer_t<std::remove_reference_t<decltype(window.*member)>>;
                T* widget = nullptr;
                if constexpr (std::is_same_v<T, ListBox>)
                    widget = new ListBox(int(QString::fromLatin1(c.columns).count(QLatin1Char(',')) + 1),
                                         QString::fromLatin1(c.columns), c.value, parent);
                else
                    widget = new T(parent);
                window.*member = widget;
                if constexpr (std::is_same_v<T, SliderHUD>) {
                    widget->setMinimum(c.minimum);
                    widget->setMaximum(c.maximum);
                    widget->setGeometry(c.place);
                    widget->setValue(c.value);
                    widget->open();
                }
                return widget;
            },
            c.member);
        applyCommon(control, c.name, c.place, c.tooltip, c.flags);
        applyText(control, c.text, c.flags, c.fontSize);
        applyRows(control, c.rows, c.selected);
        made.push_back(control);
        tabs.push_back(c.tab);
    }
    applyTabOrder(made, tabs);
}

template <class W>
void connectForm(W& window, std::span<const FormControl<W>> table)
{
    for (const FormControl<W>& c : table) {
        if (!c.handler)
            continue;
        const auto handler = c.handler;
        std::visit(
            [&](auto member) {
                auto* widget = window.*member;
                using T = std::remove_pointer_t<decltype(widget)>;
                if constexpr (std::is_same_v<T, PushButton>)
                    QObject::connect(widget, &QPushButton::clicked, &window,
                                     [&window, handler] { (window.*handler)(); });
                else if constexpr (std::is_same_v<T, SliderHUD>)
                    QObject::connect(widget, &SliderHUD::valueChanged, &window,
                                     [&window, handler] { (window.*handler)(); });
                else if constexpr (std::is_same_v<T, ColorSwatch>)
                    QObject::connect(widget, &ColorSwatch::mouseUp, &window,
                                     [&window, handler] { (window.*handler)(); });
                else if constexpr (requires { &T::changed; })
                    QObject::connect(widget, &T::changed, &window, [&window, handler] { (window.*handler)(); });
            },
            c.member);
    }
}

} // namespace kestrova
