#pragma once

// The colour picker of the hard-burn page, behind one function so that
// tests answer it instead of a person.

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace kestrova {

// A modal colour picker showing `prompt` and starting at `start`: the
// chosen colour, or `start` when the user cancels.
QColor ChooseColor(QWidget* parent, const QString& prompt, const QColor& start);

using ColorChooserHandler = std::function<QColor(const QString& prompt, const QColor& start)>;
void setColorChooserForTesting(ColorChooserHandler handler);

} // namespace kestrova
