#pragma once

// A PresetsHost for tests: records the messages.

#include "presets/preset_messages.h"

#include <QStringList>

namespace kestrova {

class FakePresetsHost : public PresetsHost
{
public:
    void showMessage(const QString& message) override { messages << message; }
    QStringList messages;
};

} // namespace kestrova
