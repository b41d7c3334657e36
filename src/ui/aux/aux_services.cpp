#include "ui/aux/aux_services.h"

#include "app/dialogs.h"

namespace kestrova::aux {

void AskSaveFileName(QWidget* parent, std::function<void(const QString& path)> chosen)
{
    dialogs().askSaveFileName(parent, std::move(chosen));
}

void AskPrinter(std::function<void(QPrinter& printer)> print)
{
    dialogs().askPrinter(std::move(print));
}

} // namespace kestrova::aux
