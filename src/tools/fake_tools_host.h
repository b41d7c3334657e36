#pragma once

// A ToolsHost for tests: records the messages and the refreshes; shows
// nothing.

#include "tools/tools_host.h"

#include <QStringList>

namespace kestrova {

class FakeToolsHost : public ToolsHost {
public:
    void showMessage(const QString& message) override { messages << message; }
    void refreshBatchList() override { ++batchListRefreshes; }

    QStringList messages;
    int batchListRefreshes = 0;
};

} // namespace kestrova
