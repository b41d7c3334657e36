#pragma once

// The video filter window is built from one control table per page
// (ui/filters/pages/*.inc). A line per control, in the order the controls
// are made, which is also their focus order on the page:
//
//     FC(PopupMenu, Convert_FilterSquarePixelMode, {111, 44, 113, 20}, .rows = "Auto\nOff",
//        .store = to(&FilterObject::CropSquareType, Stored::RowIndex), .after = &WindowFilters::cropChoiceStored)
//
// The same line declares the window's member (a `PopupMenu*` named
// Convert_FilterSquarePixelMode) and describes the control: its kind, name,
// place on the page, text, rows, starting state, design flags, the event it
// hooks and what that event does:
//
//  * `before`: a step that keeps the page's controls in step with this one
//    (enabling, filling, a slider's divisor); it runs on every event, also
//    while LoadingSettings is raised, so that a load leaves the page as the
//    record says;
//  * `store`: the record property the value goes into, with the conversion
//    from the control's value; skipped while LoadingSettings is raised or
//    when the record is gone;
//  * `after`: a step that runs only when the value was stored;
//  * `handler`: a handler of its own, instead of all three.
//
// The window makes every control first and connects the events afterwards,
// so that no design value reaches a handler. The filter loader sets each
// control back from its `store` property through the inverse conversion.

#include "controls/canvas.h"
#include "controls/control_layer.h"
#include "controls/popup_menu_adv.h"
#include "controls/settings_form.h"
#include "controls/slider_hud.h"
#include "records/records_fwd.h"

#include <QWidget>

#include <functional>
#include <span>
#include <variant>
#include <vector>

namespace kestrova {

class WindowFilters;

// The design name of the colour swatches.
using Rectangle = ColorSwatch;

enum class ControlKind {
    Label,
    PopupMenu,
    PopupMenuAdv,
    SliderHUD,
    SliderHUDCenter,
    TextField,
    CheckBox,
    ComboBox,
    Separator,
    PushButton,
    Rectangle,
    Canvas,
};

// How a control's value becomes the property's value (and back, for the
// loader).
enum class Stored {
    None,
    RowIndex,      // popup: the selected row's index
    RowText,       // popup: the selected row's text (loaded with setString)
    RowNumber,     // popup: the number the selected row's text begins with
    Checked,       // check box
    WholeNumber,   // text: the number it begins with, cut toward zero (0 when none)
    Number,        // text: the number it begins with (0 when none)
    Text,          // text as typed
    SliderValue,   // slider: its value
    SliderLess100, // slider: its value less 100 (centre-zero sliders of 0..200)
    FillColour,    // colour swatch: its fill colour
    FilePath,      // shown only (loaded): the file's full native path
    FileName,      // shown only (loaded): the file's name without its folder
};

// A property of the filter record being edited, or (on the metadata page)
// of the item's metadata record.
using FilterField = std::variant<std::monostate, qint64 FilterObject::*, bool FilterObject::*, QString FilterObject::*,
                                 Color FilterObject::*, double FilterObject::*, File FilterObject::*,
                                 QString MetadataObject::*, bool MetadataObject::*>;

struct FilterTarget {
    FilterField field;
    Stored conversion = Stored::None;
    bool isSet() const { return conversion != Stored::None; }
};

template <class Record, class T>
constexpr FilterTarget to(T Record::*field, Stored conversion)
{
    return {FilterField(field), conversion};
}

using FilterMember =
    std::variant<Label * WindowFilters::*, PopupMenu * WindowFilters::*, PopupMenuAdv * WindowFilters::*,
                 SliderHUD * WindowFilters::*, SliderHUDCenter * WindowFilters::*, TextField * WindowFilters::*,
                 CheckBox * WindowFilters::*, ComboBox * WindowFilters::*, Separator * WindowFilters::*,
                 PushButton * WindowFilters::*, Rectangle * WindowFilters::*, Canvas * WindowFilters::*>;

using FilterStep = void (WindowFilters::*)();

namespace filter_form {

// Design flags of a table line.
enum FilterFlag : unsigned {
    LeftText = 1u << 0,      // a label's text on the left (labels are right-aligned otherwise)
    Centred = 1u << 1,       // a label's or field's text centred
    ReadOnlyField = 1u << 2, // a field the user cannot type into
    NoTab = 1u << 3,         // left out of the keyboard focus order
    DefaultSize = 1u << 4,   // the toolkit's own font size
    ArialFont = 1u << 5,     // "Arial" instead of "System"
    SmallSystem = 1u << 6,   // "SmallSystem" instead of "System"
    Completes = 1u << 7,     // a combo box completing typed text from its rows
    HookChange = 1u << 8,    // a combo box's main event is Change (else TextChanged)
    KeyUpStores = 1u << 9,   // key releases run the main event again
    NoBackground = 1u << 10, // no background of its own
    Unhooked = 1u << 11,     // a control with a store target the loader fills, but no event
    LoadFirst = 1u << 12,    // loaded before the other controls of its page (it fills them)
};

} // namespace filter_form

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

struct FilterControlRow {
    ControlKind kind;
    const char* name;
    FilterMember member;
    Box box;
    const char* text = nullptr; // caption, label text or a field's first text
    const char* rows = nullptr; // popup and combo rows, one per line
    int start = 0;              // first row (popups), ticked (check boxes), value (sliders)
    int minimum = 0;            // sliders
    int maximum = 0;
    unsigned flags = 0;
    const char* tooltip = nullptr;
    FilterTarget store = {};
    FilterStep before = nullptr;
    FilterStep after = nullptr;
    FilterStep handler = nullptr;
    FilterStep keyUp = nullptr; // a key release handler of its own
    int fill = -1;              // swatches: the first fill colour (0xRRGGBB), white when -1
    int divisor = 1;            // sliders: the display divisor each change sets (1: left alone)
    int step = 1;               // sliders: the values the user moves to are minimum plus whole steps

    // The name of the handler of the control's main event ("" when none).
    QString mainEvent() const;
    bool hooked() const;
};

struct FilterPageTable {
    int page;
    std::span<const FilterControlRow> rows;
};

// Every page's table, in page order.
std::span<const FilterPageTable> filterFormPages();

// The name of a control kind's main event ("Change", "Action", ...; a combo
// box's is "Change" or "TextChanged"), "" for a kind without one.
QString controlEventName(ControlKind kind, bool comboChange);

// The control a table line's member names in `window`, when it is a T;
// else null.
template <class T, class Window, class Member>
T* memberWidget(const Window& window, const Member& member)
{
    T* found = nullptr;
    std::visit(
        [&](auto m) {
            using W = std::remove_pointer_t<std::remove_reference_t<decltype(window.*m)>>;
            if constexpr (std::is_base_of_v<T, W>)
                found = window.*m;
        },
        member);
    return found;
}

// Makes the control a table line's member names, on `page`, and sets the
// member to it.
template <class Window, class Member>
QWidget* makeMemberWidget(Window& window, const Member& member, QWidget* page)
{
    return std::visit(
        [&](auto m) -> QWidget* {
            using T = std::remove_pointer_t<std::remove_reference_t<decltype(window.*m)>>;
            T* w = new T(page);
            window.*m = w;
            return w;
        },
        member);
}

// The design values of one control of a page table.
struct ControlDesign {
    ControlKind kind;
    const char* text;
    const char* rows;
    int start, minimum, maximum;
    unsigned flags;
    int width;     // of its box
    int fill = -1; // swatches
    int step = 1;  // sliders
};

// Gives a control made from a table line its design values: text, font
// fitted to its box, rows, first row or value, alignment, read-only state,
// focus rule. Sliders are opened at once: a first show would open them
// again and put a divisor set by a load back to 1.
void designControl(QWidget* widget, const ControlDesign& design, const QFont& font);

// Runs `changed` on the main event of a value control or button (a slider's
// value change, a click, a popup's, combo box's, check box's or field's
// change); nothing for other kinds.
void connectMainEvent(QWidget* control, QObject* receiver, const std::function<void()>& changed);

// Sends the key releases of a control (and of a combo box's line edit) to
// `filter`.
void filterKeyReleases(QWidget* control, QObject* filter);

// The rows of a popup or combo box from a table text (one row per line; a
// last line break adds no empty row).
QStringList formRows(const char* rows);

// A text read as the number it begins with, cut toward zero; 0 when it
// begins with none ("12abc" 12, "-3.7" -3, "" 0). Held at the limits of
// qint64.
qint64 wholeNumber(const QString& text);

// "320X240" split at its first "x", either case: the texts before and
// after it (the whole text and "" when there is none).
std::pair<QString, QString> splitSize(const QString& text);

} // namespace kestrova
