/*
 * Passes a builder's message to the host installed at that moment.
 */
#include "cmdline/common/builder_messages.h"

#include "cmdline/common/cmdline_host.h"

namespace kestrova {

void showBuilderMessage(const QString& text)
{
    cmdlineHost().showBuildMessage(text);
}

} // namespace kestrova
