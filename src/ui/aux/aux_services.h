#pragma once

// The dialogs of the auxiliary windows that do not wait: the answer comes
// later as a call. Both go through the dialogs in use (app/dialogs.h).

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace kestrova::aux {

// A save-file dialog attached to `parent`, with no suggested name, filter or
// start folder of the program's choosing. `chosen` is called with the file
// picked; not at all when the user cancels.
void askPlainSaveFileName(QWidget* parent, std::function<void(const QString& path)> chosen);

// The system's printer dialog with its default settings. `print` is called
// with the printer set up there; not at all when the user cancels.
void askPrinterAndPrint(std::function<void(QPrinter& printer)> print);

} // namespace kestrova::aux
