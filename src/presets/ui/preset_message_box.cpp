#include "presets/ui/preset_message_box.h"

#include "app/messages.h"
#include "ffmpeg/ui/ui_services.h"
#include "presets/preset_messages.h"

#include <QPointer>
#include <QWidget>

namespace kestrova {

void installPresetMessageBox(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    setPresetMessageSink([owner](const QString& message) { ShowMessage(message, QString(), owner.data()); });
    // "No" is the default and the answer when the dialog is closed.
    setPresetQuestionSink([owner](const QString& question) {
        return AskQuestion(owner.data(), question, QString(), {QStringLiteral("Yes"), QStringLiteral("No")}, 1, 1) == 0;
    });
}

} // namespace kestrova
