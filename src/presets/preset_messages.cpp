#include "presets/preset_messages.h"

#include <QtGlobal>

namespace kestrova {

namespace {

PresetMessageSink& sink()
{
    static PresetMessageSink s;
    return s;
}

PresetQuestionSink& questionSink()
{
    static PresetQuestionSink s;
    return s;
}

} // namespace

void setPresetQuestionSink(PresetQuestionSink newSink)
{
    questionSink() = std::move(newSink);
}

bool askPresetQuestion(const QString& question)
{
    if (questionSink())
        return questionSink()(question);
    qWarning("%s (answered No)", qUtf8Printable(question));
    return false;
}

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
