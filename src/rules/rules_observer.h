#pragma once

// Tests watch the calls of the format rules' entry points through one
// observer; the program installs none, so nothing is kept while it runs.

#include <QString>

#include <vector>

namespace kestrova {

class FormatRulesObserver
{
public:
    virtual ~FormatRulesObserver() = default;
    // `rule` is the entry point's name ("ApplyContainerRules", ...), with
    // its text argument and its flag.
    virtual void ruleCalled(const QString& rule, const QString& argument, bool flag) = 0;
};

// Installs `observer` (not owned); nullptr: none.
void setFormatRulesObserverForTesting(FormatRulesObserver* observer);
// Tells the observer of a call, when there is one (the entry points call it).
void tellFormatRulesObserver(const QString& rule, const QString& argument, bool flag);

// Keeps the calls, in order.
class RecordingFormatRules : public FormatRulesObserver
{
public:
    struct Call {
        QString rule;
        QString argument;
        bool flag = false;
    };
    void ruleCalled(const QString& rule, const QString& argument, bool flag) override
    {
        calls.push_back({rule, argument, flag});
    }
    std::vector<Call> calls;
};

} // namespace kestrova
