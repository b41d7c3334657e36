#pragma once

// A RulesHost for tests: records every call and answers the texts a test
// gives it.

#include "rules/rules_host.h"

#include <QHash>

#include <vector>

namespace kestrova {

class FakeRulesHost : public RulesHost {
public:
    struct Call {
        QString what; // "aim", "setValue" or "setRows"
        QString control;
        Integer value = 0;
        QStringList rows;
    };
    void aimAtSelectedItem() override { calls.push_back({QStringLiteral("aim"), {}, 0, {}}); }
    void setValue(const QString& control, Integer value) override
    {
        calls.push_back({QStringLiteral("setValue"), control, value, {}});
    }
    QString selectedText(const QString& control) override { return texts.value(control); }
    void setRows(const QString& control, const QStringList& rows) override
    {
        calls.push_back({QStringLiteral("setRows"), control, 0, rows});
    }

    std::vector<Call> calls;
    QHash<QString, QString> texts; // what selectedText answers
};

} // namespace kestrova
