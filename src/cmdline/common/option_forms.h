#pragma once

// Free texts of an item that go to ffmpeg as the value of one option
// (-itsscale, -target, -video_track_timescale, -tag:v, -brand; the filter
// texts have their own checks, cmdline/filter_values.h): each is one
// argument already, so no text can
// add an option, but a text of another form would only fail inside ffmpeg.
// The builder checks each against its own form first; a text of another
// form refuses the build with a message naming the option and the setting.

#include <QString>

namespace kestrova::optionform {

enum class Form {
    Number,      // a decimal number of 0 or more: "1", "1.001"
    WholeNumber, // digits: "90000"
    Target,      // "pal-dvd", "ntsc-vcd", "film-svcd", "pal-dv50", ...
    Fourcc,      // up to four letters, digits, "_" or "." ("hvc1", "XVID"), or 0x and hex digits
    Brand,       // up to four letters, digits or blanks, not only blanks ("mp42", "qt  ")
};

// The text as it is to be written (numbers and targets trimmed), or throws
// CommandLineBuildError naming `option` and `setting`.
QString checked(const QString& text, Form form, const char* option, const char* setting);

} // namespace kestrova::optionform
