#include "app/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace kestrova {

namespace {
std::function<void(const QString&, const QString&)> g_handler;
}

void ShowMessage(const QString& message, const QString& explanation, QWidget* parent)
{
    if (g_handler) {
        g_handler(message, explanation);
        return;
    }
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(message);
    box.setInformativeText(explanation);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void ShowMessageWithoutWaiting(const QString& message, const QString& explanation, QWidget* parent)
{
    if (g_handler) {
        g_handler(message, explanation);
        return;
    }
    auto* box = new QMessageBox(parent ? parent : QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(message);
    box->setInformativeText(explanation);
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
}

void setMessageHandlerForTesting(std::function<void(const QString&, const QString&)> handler)
{
    g_handler = std::move(handler);
}

} // namespace kestrova
