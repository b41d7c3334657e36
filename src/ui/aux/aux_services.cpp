#include "ui/aux/aux_services.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace kestrova::aux {

namespace {
SaveFileAsker g_saveAsker;
PrinterAsker g_printerAsker;
} // namespace

void AskSaveFileName(QWidget* parent, std::function<void(const QString& path)> chosen)
{
    if (g_saveAsker) {
        g_saveAsker(std::move(chosen));
        return;
    }
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
        if (!path.isEmpty())
            chosen(path);
    });
    dialog->open();
}

void setSaveFileAskerForTesting(SaveFileAsker asker)
{
    g_saveAsker = std::move(asker);
}

void AskPrinter(std::function<void(QPrinter& printer)> print)
{
    if (g_printerAsker) {
        if (const std::unique_ptr<QPrinter> printer = g_printerAsker())
            print(*printer);
        return;
    }
    // The printer lives as long as its dialog.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, print = std::move(print)] { print(*printer); });
    dialog->open();
}

void setPrinterAskerForTesting(PrinterAsker asker)
{
    g_printerAsker = std::move(asker);
}

} // namespace kestrova::aux
