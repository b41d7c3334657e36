#include "presets/ui/preset_message_box.h"

#include "app/messages.h"
#include "presets/preset_messages.h"

#include <QPointer>
#include <QWidget>

namespace kestrova {

void installPresetMessageBox(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    setPresetMessageSink([owner](const QString& message) { ShowMessage(message, QString(), owner.data()); });
}

} // namespace kestrova
