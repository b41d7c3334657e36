#pragma once

// Messages of the preset code for the user. The code here has no window;
// the program installs a sink that shows each message in a message box.
// Without a sink a message goes to the log (qWarning).

#include <QString>

#include <functional>

namespace kestrova {

using PresetMessageSink = std::function<void(const QString& message)>;

// Installs the sink (an empty function restores the log).
void setPresetMessageSink(PresetMessageSink sink);

// Hands one message to the sink.
void showPresetMessage(const QString& message);

} // namespace kestrova
