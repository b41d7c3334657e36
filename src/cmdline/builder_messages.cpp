#include "cmdline/builder_messages.h"

#include <QDebug>

namespace kestrova {

namespace {
std::function<void(const QString&)>& handler()
{
    static std::function<void(const QString&)> current;
    return current;
}
} // namespace

void ShowBuilderMessage(const QString& text)
{
    if (handler())
        handler()(text);
    else
        qWarning().noquote() << text;
}

void setBuilderMessageHandler(std::function<void(const QString& text)> receiver)
{
    handler() = std::move(receiver);
}

} // namespace kestrova
