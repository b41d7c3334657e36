#pragma once

#include "records/records_fwd.h"

#include <QPoint>
#include <QtGlobal>

namespace kestrova {

// The add bar's "+Subs": the menu "Hard Subtitles" / "Soft Subtitles" for
// the selected item, opened 10 pixels left of the bar's release point x and
// 2 below the bar's top (y is not used). It does not wait: the chosen row
// is applied to the item that was selected when the menu opened.
void ShowSubtitlesMenu(qint64 x, qint64 y);

// Where the menu opens, in screen pixels.
QPoint subtitlesMenuPoint(qint64 x);

// A chosen row of the menu for the item: the rules' refusals as messages,
// or a new record, the summary rebuilt, and (with "Show Edit window when
// adding ...") the new record opened in the general settings window.
void applySubtitlesMenuChoice(const BatchItemPtr& item, const QString& row);

} // namespace kestrova
