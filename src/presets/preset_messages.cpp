/*
 * Routes preset messages and questions to the installed host, looked up anew on each call, with
 * the log as the fallback.
 */
#include "presets/preset_messages.h"

#include "platform/installed.h"

#include <QtGlobal>

namespace kestrova {

void PresetsHost::showMessage(const QString& message)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    qWarning("%s", qUtf8Printable(message));
}

bool PresetsHost::askQuestion(const QString& question)
{
    qWarning("%s (answered No)", qUtf8Printable(question));
    return false;
}

namespace {
platform::Installed<PresetsHost> g_installed;
} // namespace

PresetsHost& presetsHost()
{
    return g_installed.get();
}

void setPresetsHost(PresetsHost* host)
{
    g_installed.set(host);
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
