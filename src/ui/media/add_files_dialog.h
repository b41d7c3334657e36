#pragma once

class QWidget;

namespace kestrova {

// The Add Files entry of the main window: asks for files (several at once,
// every kind of file offered) starting in workingFolders().AddFilesFolder, remembers the folder of the last one in
// workingFolders().AddFilesFolder, and imports them in the dialog's order with the please-wait window shown over
// `mainWindow`. A cancelled dialog imports nothing. The caller first clears
// the entry's highlight.
void AddBatchFiles(QWidget* mainWindow);

} // namespace kestrova
