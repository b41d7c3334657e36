#pragma once

class QWidget;

namespace kestrova {

// Routes the messages of the preset code (saving a preset, a preset that
// could not be read) to the program's message dialogs (ShowMessage), and
// its questions to a "Yes"/"No" question (AskQuestion), over `parent`.
void installPresetMessageBox(QWidget* parent = nullptr);

} // namespace kestrova
