#pragma once

// The dialogs of the auxiliary windows, each behind one function so that
// tests answer them instead of a person: the save-file dialog and the
// printer dialog. Neither waits: the answer comes later as a call.

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace kestrova::aux {

// A save-file dialog attached to `parent`, with no suggested name, filter or
// start folder of the program's choosing. `chosen` is called with the file
// picked; not at all when the user cancels.
void AskSaveFileName(QWidget* parent, std::function<void(const QString& path)> chosen);
using SaveFileAsker = std::function<void(std::function<void(const QString& path)> chosen)>;
void setSaveFileAskerForTesting(SaveFileAsker asker);

// The system's printer dialog with its default settings. `print` is called
// with the printer set up there; not at all when the user cancels.
void AskPrinter(std::function<void(QPrinter& printer)> print);
// A test hands out its own printer (a PDF file); null cancels.
using PrinterAsker = std::function<std::unique_ptr<QPrinter>()>;
void setPrinterAskerForTesting(PrinterAsker asker);

} // namespace kestrova::aux
