/*
 * Forwards both requests to the shared dialogs, filtering the file answer here and passing the
 * print callback on as it is.
 */
#include "ui/aux/aux_services.h"

#include "app/dialogs.h"

namespace kestrova::aux {

void askPlainSaveFileName(QWidget* parent, std::function<void(const QString& path)> chosen)
{
    dialogs().askSaveFileName(parent, QString(), QString(), QString(),
                              [chosen = std::move(chosen)](const QString& path) {
                                  // An empty path ends here, so chosen need not test for one.
                                  if (!path.isEmpty())
                                      chosen(path);
                              });
}

void askPrinterAndPrint(std::function<void(QPrinter& printer)> print)
{
    dialogs().askPrinter(std::move(print));
}

} // namespace kestrova::aux
