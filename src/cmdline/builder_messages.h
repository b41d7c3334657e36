#pragma once

// Messages that the line builders give while a line is built (a subtitle
// file that was not chosen, a subtitle kind the container cannot take). The
// build goes on after them: the main window shows them without waiting, and
// tests read them through the handler.

#include <QString>

#include <functional>

namespace kestrova {

void ShowBuilderMessage(const QString& text);

// Installs the receiver of the messages; an empty function puts back the
// default, which only logs them.
void setBuilderMessageHandler(std::function<void(const QString& text)> handler);

} // namespace kestrova
