#pragma once

// A ToolsHost for tests: records the messages; shows nothing.

#include "tools/tools_host.h"

#include <QStringList>

namespace kestrova {

class FakeToolsHost : public ToolsHost {
public:
    void showMessage(const QString& message) override { messages << message; }

    QStringList messages;
};

} // namespace kestrova
