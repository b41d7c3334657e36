#pragma once

// Messages and questions of the preset code for the user. The code here
// has no window; the program installs sinks that show each message in a
// message box and ask each question with "Yes" and "No". Without a sink a
// message goes to the log (qWarning), and a question is logged and answered
// "No".

#include <QString>

#include <functional>

namespace kestrova {

using PresetMessageSink = std::function<void(const QString& message)>;

// Installs the sink (an empty function restores the log).
void setPresetMessageSink(PresetMessageSink sink);

// Hands one message to the sink.
void showPresetMessage(const QString& message);

// A question answered yes (true) or no.
using PresetQuestionSink = std::function<bool(const QString& question)>;
void setPresetQuestionSink(PresetQuestionSink sink);
bool askPresetQuestion(const QString& question);

} // namespace kestrova
