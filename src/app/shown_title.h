#pragma once

// A window's title is text a person reads, a file's name in it shown as the
// batch row shows it (platform/shown_text.h). Every title is set here: the
// build's title check (cmake/check_shown_titles.cmake) fails on a title set
// anywhere else.

#include "platform/shown_text.h"

class QWidget;

namespace kestrova {

void setShownTitle(QWidget& window, const platform::ShownText& title);

} // namespace kestrova
