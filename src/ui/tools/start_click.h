#pragma once

// The start request of a click on a window's start button: the item to
// start, and whether the Alt key is held at the click (the command-line
// editor opens before the start).

#include "cmdline/encode_starter.h"

#include <QGuiApplication>

namespace kestrova {

inline StartRequest startRequestAtClick(BatchItemPtr item)
{
    return StartRequest(std::move(item), QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

} // namespace kestrova
