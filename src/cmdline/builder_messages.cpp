/*
 * Passes a builder's message to the host in use at that moment.
 */
#include "cmdline/builder_messages.h"

#include "cmdline/cmdline_host.h"

namespace kestrova {

void ShowBuilderMessage(const QString& text)
{
    cmdlineHost().showBuildMessage(text);
}

} // namespace kestrova
