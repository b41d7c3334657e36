#include "presets/preset_messages.h"

#include <QtGlobal>

namespace kestrova {

namespace {

PresetsHost g_loggingHost;
PresetsHost* g_host = nullptr;

} // namespace

void PresetsHost::showMessage(const QString& message)
{
    qWarning("%s", qUtf8Printable(message));
}

bool PresetsHost::askQuestion(const QString& question)
{
    qWarning("%s (answered No)", qUtf8Printable(question));
    return false;
}

PresetsHost& presetsHost()
{
    return g_host ? *g_host : g_loggingHost;
}

void setPresetsHost(PresetsHost* host)
{
    g_host = host;
}

void showPresetMessage(const QString& message)
{
    presetsHost().showMessage(message);
}

bool askPresetQuestion(const QString& question)
{
    return presetsHost().askQuestion(question);
}

} // namespace kestrova
