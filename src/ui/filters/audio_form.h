#pragma once

// The audio filter window is built from one control table per page
// (ui/filters/pages/audio_*.inc), in the shape of the video filter window's
// tables (filter_form.h). A line per control, in creation order:
//
//     AC(9, -1, SliderHUD, Convert_FilterLoudNormI, 201, 55, 261, 22, .start = 160, .minimum = 50,
//        .maximum = 700, .store = to(&FilterObject::LoudNormI, Stored::SliderValue), .divisor = -10)
//
// declares the window's member and describes the control: its page of
// PagePanelAudioFilters, its page of the merge page's inner panel (-1 when none; the
// inner pages' places are given in window coordinates), kind, place, design
// values and what its event does:
//
//  * `divisor`: a slider's display divisor, set on every event, also while
//    LoadingSettings is raised (a slider puts it back to 1 when it opens);
//  * `before`: a step that keeps the page in step with the control
//    (relabelling, enabling, switching pages); runs on every event;
//  * `store`, `store2`: what the value becomes in the entry being edited
//    (a slider's `offset` taken off first); skipped while LoadingSettings is
//    raised or when there is no entry of the page shown;
//  * `handler`: a handler of its own, instead of all of the above.

#include "ui/filters/filter_form.h"

#include <span>
#include <variant>

namespace kestrova {

class WindowAudioFilters;
struct AudioControlRow;

using AudioMember = std::variant<Label * WindowAudioFilters::*, PopupMenuAdv * WindowAudioFilters::*,
                                 SliderHUD * WindowAudioFilters::*, SliderHUDCenter * WindowAudioFilters::*,
                                 TextField * WindowAudioFilters::*, CheckBox * WindowAudioFilters::*,
                                 ComboBox * WindowAudioFilters::*, PushButton * WindowAudioFilters::*>;

using AudioStep = void (WindowAudioFilters::*)(const AudioControlRow& row);

struct AudioControlRow {
    int page;
    int subPage; // page of PagePanelAMerge, -1 when on PagePanelAudioFilters itself
    ControlKind kind;
    const char* name;
    AudioMember member;
    Box box;
    const char* text = nullptr;
    const char* rows = nullptr;
    int start = 0;
    int minimum = 0;
    int maximum = 0;
    unsigned flags = 0;
    FilterTarget store = {};
    FilterTarget store2 = {};
    int offset = 0;  // sliders: stored value = slider value - offset
    int divisor = 0; // sliders: display divisor set on every event (0: left alone)
    AudioStep before = nullptr;
    AudioStep handler = nullptr;
    int input = -1; // merge rows: the input 0..7 the control belongs to

    // "<control>_<event>", "" for a control without events.
    QString mainEvent() const;
    bool hooked() const { return kind != ControlKind::Label && (store.isSet() || before || handler || divisor); }
};

// Every control of the window, in creation order.
std::span<const AudioControlRow> audioFormRows();

} // namespace kestrova
