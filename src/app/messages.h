#pragma once

// Message dialogs of the program. Every message goes through one service so
// that tests can read what would be shown instead of opening a dialog.

#include <QString>

#include <functional>

class QWidget;

namespace kestrova {

// Shows a modal message: `message` in bold, `explanation` below it (may be
// empty).
void ShowMessage(const QString& message, const QString& explanation = {}, QWidget* parent = nullptr);

// As ShowMessage, but returns at once, the message left open (for messages
// that come from a timer or a job's ending, which must go on).
void ShowMessageWithoutWaiting(const QString& message, const QString& explanation = {}, QWidget* parent = nullptr);

// Installs a handler that receives every message instead of a dialog;
// an empty function restores the dialogs.
void setMessageHandlerForTesting(std::function<void(const QString& message, const QString& explanation)> handler);

} // namespace kestrova
