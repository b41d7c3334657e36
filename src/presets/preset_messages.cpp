#include "presets/preset_messages.h"

#include <QtGlobal>

namespace kestrova {

namespace {

PresetMessageSink& sink()
{
    static PresetMessageSink s;
    return s;
}

} // namespace

void setPresetMessageSink(PresetMessageSink newSink)
{
    sink() = std::move(newSink);
}

void showPresetMessage(const QString& message)
{
    if (sink())
        sink()(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

} // namespace kestrova
