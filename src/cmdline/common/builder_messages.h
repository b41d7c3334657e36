#pragma once

// Messages that the line builders give while a line is built (a subtitle
// file that was not chosen, a subtitle kind the container cannot take). The
// build goes on after them; they go to cmdlineHost().showBuildMessage(),
// which the main window shows without waiting.

#include <QString>

namespace kestrova {

void showBuilderMessage(const QString& text);

} // namespace kestrova
