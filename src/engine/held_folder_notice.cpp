#include "engine/held_folder_notice.h"

#include "engine/engine_host.h"
#include "engine/engine_text.h"
#include "platform/path_look.h"

namespace kestrova::engine {

void HeldFolderNotice::show(const BatchItemPtr& item, const QString& heldOn)
{
    m_text = platform::notAnsweringText(heldOn);
    item->StatusText = m_text;
    item->EncodeTerminalOutput += EOL() + m_text + EOL();
    engineHost().repaintItemRow(item);
}

void HeldFolderNotice::takeBack(const BatchItemPtr& item, const QString& statusBefore)
{
    if (m_text.isEmpty())
        return;
    if (item->StatusText == m_text)
        item->StatusText = statusBefore;
    m_text.clear();
    engineHost().repaintItemRow(item);
}

} // namespace kestrova::engine
