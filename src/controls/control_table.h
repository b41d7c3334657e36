#pragma once

// Windows and panels with many option controls are built from a control
// table: one row per control, in the order the controls are made, with its
// name (also its objectName), the member that keeps it (whose type is the
// control's kind), its page, place, caption, rows, first value, focus
// order, tooltip and the record field it shows.
//
// buildControls() makes the controls and gives them their design values;
// connectControls() then connects each control's change to the owner, so
// that the design values run no handler. The owner answers every change in
// one place (controlChanged(row)): a row with a handler runs it, any other
// stores the control's value into its field.
//
// A field is a member of the owner's record (AdvancedObject, say). How a
// control's value is stored into its field and shown from it follows from
// the control's kind and the field's type:
//
//   popup menu     qint64: the selected row index      QString: the row's text (setString)
//   check box, radio button   bool
//   text field     QString: the text   double: the leading number, shown as number text
//                  qint64: that number cut to a whole number, shown in digits
//   combo box      QString: the text
//   slider         qint64: value - offset (shown: stored + offset)
//                  double: value / 100 for Hundredths (shown: stored x 100, rounded),
//                          else the value itself (shown: the stored number cut toward zero)

#include "batch/time_helpers.h"
#include "controls/control_layer.h"
#include "controls/popup_menu_adv.h"
#include "controls/slider_hud.h"
#include "controls/tab_order.h"

#include <QFrame>
#include <QRect>
#include <QScrollBar>

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <type_traits>
#include <variant>

namespace kestrova {

using Separator = QFrame;
using ScrollBar = QScrollBar;

namespace form {

// Design flags of a table row.
enum Flag : unsigned {
    Right = 1u << 0,     // label text right-aligned
    Centre = 1u << 1,    // text centred (the option text fields)
    On = 1u << 2,        // check box ticked, radio button selected
    Disabled = 1u << 3,  // made disabled
    NoFocus = 1u << 4,   // not in the keyboard focus chain
    SmallFont = 1u << 5, // the design's smaller system face
    PlainFont = 1u << 6, // the toolkit's own font (push button, file name field)
    ReadOnly = 1u << 7,  // a text field the user cannot type into
    Heading = 1u << 8,   // a left-aligned section heading
};

// How a slider's value stands for its field.
enum class Scale : std::uint8_t {
    Plain,      // the value (minus the row's offset)
    Hundredths, // value / 100 into a double field
};

inline constexpr int kDefaultPixelSize = 14;

} // namespace form

template <class R>
using FieldOf = std::variant<std::monostate, qint64 R::*, bool R::*, QString R::*, double R::*>;

template <class W, class R, class... Kinds>
struct ControlRow {
    using Owner = W;
    using Record = R;
    using Member = std::variant<Kinds * W::*...>;

    const char* name;
    Member member;
    int page = -1;                           // page of the owner's page panel; -1 on the owner itself
    QRect place;                             // left, top, width, height in the owner's coordinates
    const char* text = nullptr;              // caption, label text or first text
    std::span<const char* const> rows = {};  // popup and combo rows
    int selected = 0;                        // first selected row (popups with rows)
    int minimum = 0, maximum = 0, value = 0; // sliders and scroll bars
    int divisor = 1;                         // a centred slider's display divisor
    unsigned flags = 0;
    int tab = -1; // place in its page's focus order (-1: creation order)
    const char* tooltip = nullptr;
    int digits = 0;   // a text field takes at most this many digits (0: any text)
    int decimals = 0; // ... and a "." with at most this many after it
    int pixelSize = form::kDefaultPixelSize;
    void (W::*handler)() = nullptr; // logic of the change; null: store into the field
    int offset = 0;                 // slider: shown value - stored value
    form::Scale scale = form::Scale::Plain;
    int showDivisor = 0;       // slider: display divisor set at every change (0: left alone)
    bool offAtMinimum = false; // slider: named "Off" while at its minimum
    FieldOf<R> field = {};     // the record field the control shows
};

namespace table_detail {

void applyCommon(QWidget* control, const char* name, const QRect& place, const char* tooltip, unsigned flags);
void applyLabel(QLabel* label, const char* text, unsigned flags, int pixelSize);
void applyButton(QAbstractButton* button, const char* text, unsigned flags, int pixelSize);
void applyTextField(TextField* field, const char* text, unsigned flags, int digits, int decimals, int pixelSize);
void applyPopup(PopupMenu* popup, std::span<const char* const> rows, int selected, int pixelSize);
void applyCombo(ComboBox* combo, std::span<const char* const> rows, int pixelSize);
void applySeparator(Separator* separator);
void applyScrollBar(ScrollBar* bar, int minimum, int maximum, int value);
// The number text of a double field: the shortest text that reads back as
// the same number, "NaN" for a value that is not a number.
QString numberText(double value);
// The slider value that shows a double field: its hundredfold rounded for
// Hundredths, else the number cut toward zero; the slider's minimum end for
// a value that is not a number or lies beyond the whole numbers.
qint64 sliderValueOf(double value, form::Scale scale);

template <class T>
T* makeControl(QWidget* parent)
{
    return new T(parent);
}

} // namespace table_detail

// The control of a row, as a QWidget.
template <class W, class R, class... Kinds>
QWidget* controlOf(const W& owner, const ControlRow<W, R, Kinds...>& row)
{
    return std::visit([&](auto member) -> QWidget* { return owner.*member; }, row.member);
}

// Makes the controls of `table` in order: each is created as a child of
// parentOf(row.page), placed at row.place less that parent's origin in the
// owner (originOf(row.page)), named, and given its design values.
template <class W, class R, class... Kinds>
void buildControls(W& owner, std::span<const ControlRow<W, R, Kinds...>> table,
                   const std::function<QWidget*(int page)>& parentOf, const std::function<QPoint(int page)>& originOf)
{
    using namespace table_detail;
    std::vector<QWidget*> made;
    std::vector<int> tabs;
    made.reserve(table.size());
    tabs.reserve(table.size());
    for (const auto& row : table) {
        QWidget* parent = parentOf(row.page);
        const QRect place = row.place.translated(-originOf(row.page));
        QWidget* control = std::visit(
            [&](auto member) -> QWidget* {
                using T = std::remove_pointer_t<std::remove_reference_t<decltype(owner.*member)>>;
                T* widget = makeControl<T>(parent);
                owner.*member = widget;
                applyCommon(widget, row.name, place, row.tooltip, row.flags);
                if constexpr (std::is_base_of_v<QLabel, T>)
                    applyLabel(widget, row.text, row.flags, row.pixelSize);
                else if constexpr (std::is_same_v<T, CheckBox> || std::is_same_v<T, RadioButton>) {
                    applyButton(widget, row.text, row.flags, row.pixelSize);
                    widget->setValue(row.flags & form::On);
                } else if constexpr (std::is_same_v<T, PushButton>)
                    applyButton(widget, row.text, row.flags, row.pixelSize);
                else if constexpr (std::is_same_v<T, TextField>)
                    applyTextField(widget, row.text, row.flags, row.digits, row.decimals, row.pixelSize);
                else if constexpr (std::is_base_of_v<PopupMenu, T>)
                    applyPopup(widget, row.rows, row.selected, row.pixelSize);
                else if constexpr (std::is_same_v<T, ComboBox>)
                    applyCombo(widget, row.rows, row.pixelSize);
                else if constexpr (std::is_same_v<T, Separator>)
                    applySeparator(widget);
                else if constexpr (std::is_same_v<T, ScrollBar>)
                    applyScrollBar(widget, row.minimum, row.maximum, row.value);
                else if constexpr (std::is_base_of_v<HudSliderBase, T>) {
                    widget->setMinimum(row.minimum);
                    widget->setMaximum(row.maximum);
                    widget->setValue(row.value);
                    if constexpr (std::is_same_v<T, SliderHUDCenter>)
                        widget->displayDeler = row.divisor;
                    // Opened here, before any handler is connected: the
                    // opening puts the display divisor to 1, which a handler
                    // may change from then on.
                    widget->open();
                }
                if (row.flags & form::Disabled)
                    widget->setEnabled(false);
                return widget;
            },
            row.member);
        made.push_back(control);
        tabs.push_back(row.tab);
    }
    applyTabOrder(made, tabs);
}

// Connects each control's change to owner.controlChanged(row): a popup's
// selection, a box's or button's value, a text's change, a slider's value,
// a push button's click, a scroll bar's value.
template <class W, class R, class... Kinds>
void connectControls(W& owner, std::span<const ControlRow<W, R, Kinds...>> table)
{
    for (const auto& row : table) {
        const auto* r = &row;
        std::visit(
            [&](auto member) {
                auto* widget = owner.*member;
                using T = std::remove_pointer_t<decltype(widget)>;
                const auto run = [&owner, r] { owner.controlChanged(*r); };
                if constexpr (std::is_same_v<T, PushButton>)
                    QObject::connect(widget, &QPushButton::clicked, &owner, run);
                else if constexpr (std::is_base_of_v<HudSliderBase, T>)
                    QObject::connect(widget, &HudSliderBase::valueChanged, &owner, run);
                else if constexpr (std::is_same_v<T, ScrollBar>)
                    QObject::connect(widget, &QScrollBar::valueChanged, &owner, run);
                else if constexpr (requires { &T::changed; })
                    QObject::connect(widget, &T::changed, &owner, run);
            },
            row.member);
    }
}

// What a slider row shows at every change of its value, before anything
// is stored (also while a loader fills the owner): its display divisor and
// the name "Off" at its minimum.
template <class W, class R, class... Kinds>
void showSliderChange(const W& owner, const ControlRow<W, R, Kinds...>& row)
{
    auto* slider = qobject_cast<SliderHUD*>(controlOf(owner, row));
    if (!slider)
        return;
    if (row.showDivisor > 0)
        slider->DisplayDeler = row.showDivisor;
    if (row.offAtMinimum)
        slider->setSliderName(slider->value() == slider->Minimum() ? QStringLiteral("Off") : QString());
}

// Reads the control of `row` into its field of `record` (nothing for a row
// without a field).
template <class W, class R, class... Kinds>
void storeControl(const W& owner, const ControlRow<W, R, Kinds...>& row, R& record)
{
    QWidget* control = controlOf(owner, row);
    std::visit(
        [&](auto f) {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, std::monostate>)
                return;
            else {
                using V = std::remove_reference_t<decltype(record.*f)>;
                V& target = record.*f;
                if (auto* popup = qobject_cast<PopupMenu*>(control)) {
                    if constexpr (std::is_same_v<V, QString>)
                        target = popup->selectedText();
                    else if constexpr (std::is_same_v<V, qint64>)
                        target = popup->selectedRowIndex();
                } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
                    if constexpr (std::is_same_v<V, bool>)
                        target = box->isChecked();
                } else if (auto* text = qobject_cast<TextField*>(control)) {
                    if constexpr (std::is_same_v<V, QString>)
                        target = text->text();
                    else if constexpr (std::is_same_v<V, double>)
                        target = leadingNumber(text->text());
                    else if constexpr (std::is_same_v<V, qint64>)
                        target = clampedInteger(leadingNumber(text->text()));
                } else if (auto* combo = qobject_cast<ComboBox*>(control)) {
                    if constexpr (std::is_same_v<V, QString>)
                        target = combo->text();
                } else if (auto* slider = qobject_cast<HudSliderBase*>(control)) {
                    if constexpr (std::is_same_v<V, qint64>)
                        target = clampedSub(slider->value(), row.offset);
                    else if constexpr (std::is_same_v<V, double>)
                        target = row.scale == form::Scale::Hundredths ? double(slider->value()) / 100.0
                                                                      : double(slider->value());
                }
            }
        },
        row.field);
}

// Shows `record`'s field of `row` in its control, through the control's own
// setter (so that its change runs as for a user's change).
template <class W, class R, class... Kinds>
void loadControl(const W& owner, const ControlRow<W, R, Kinds...>& row, const R& record)
{
    QWidget* control = controlOf(owner, row);
    std::visit(
        [&](auto f) {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, std::monostate>)
                return;
            else {
                using V = std::remove_cvref_t<decltype(record.*f)>;
                const V& source = record.*f;
                // A branch whose kind of value is not V is empty in that
                // instantiation, so two of them look alike.
                // NOLINTBEGIN(bugprone-branch-clone)
                if (auto* adv = qobject_cast<PopupMenuAdv*>(control); adv && std::is_same_v<V, QString>) {
                    if constexpr (std::is_same_v<V, QString>)
                        adv->setString(source);
                } else if (auto* popup = qobject_cast<PopupMenu*>(control)) {
                    if constexpr (std::is_same_v<V, qint64>)
                        popup->setSelectedRowIndex(
                            int(std::clamp<qint64>(source, -1, std::numeric_limits<int>::max())));
                } else if (auto* check = qobject_cast<CheckBox*>(control)) {
                    if constexpr (std::is_same_v<V, bool>)
                        check->setValue(source);
                } else if (auto* radio = qobject_cast<RadioButton*>(control)) {
                    if constexpr (std::is_same_v<V, bool>)
                        radio->setValue(source);
                } else if (auto* text = qobject_cast<TextField*>(control)) {
                    QString shown;
                    if constexpr (std::is_same_v<V, QString>)
                        shown = source;
                    else if constexpr (std::is_same_v<V, double>)
                        shown = table_detail::numberText(source);
                    else if constexpr (std::is_same_v<V, qint64>)
                        shown = QString::number(source);
                    // A field's change is reported also when it already
                    // showed the text, as for the other kinds of control,
                    // so that what its handler does to the window follows
                    // every load.
                    if (text->text() == shown)
                        emit text->changed();
                    else
                        text->setText(shown);
                } else if (auto* combo = qobject_cast<ComboBox*>(control)) {
                    if constexpr (std::is_same_v<V, QString>)
                        combo->setText(source);
                } else if (auto* slider = qobject_cast<HudSliderBase*>(control)) {
                    if constexpr (std::is_same_v<V, qint64>)
                        slider->setValue(clampedAdd(source, row.offset));
                    else if constexpr (std::is_same_v<V, double>)
                        slider->setValue(table_detail::sliderValueOf(source, row.scale));
                }
                // NOLINTEND(bugprone-branch-clone)
            }
        },
        row.field);
}

} // namespace kestrova
