#pragma once

// The rules run without windows: every step goes to the recorder.

#include "batch/batch_fixture.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "rules/rule_frames.h"
#include "rules/rules_host.h"
#include "support/qstring_printer.h"

#include <QStringList>

#include <optional>

namespace kestrova::test {

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initialiseModuleState();
        setRulesHost(nullptr);
        ruleRecorder().clear();
    }
    void TearDown() override
    {
        m_given.reset();
        setRulesHost(nullptr);
        ruleRecorder().clear();
        initialiseModuleState();
    }

    // Adds an item and gives it to the rules, as their entry points that
    // take an item do, for the rest of the test.
    BatchItemPtr selectNew(int video = 1, int audio = 1)
    {
        BatchItemPtr item = makeItem(video, audio);
        BatchItems.append(item);
        giveToRules(item);
        return item;
    }

    // The rules act on `item` from here on.
    void giveToRules(const BatchItemPtr& item)
    {
        m_given.reset();
        m_given.emplace(item);
    }

    static QStringList lines() { return ruleRecorder().lines(); }

    // The recorded entries of one kind, as lines.
    static QStringList lines(RuleTraceEntry::Kind kind)
    {
        QStringList out;
        for (const RuleTraceEntry& entry : ruleRecorder().trace()) {
            if (entry.kind == kind)
                out << entry.line();
        }
        return out;
    }
    static QStringList calls() { return lines(RuleTraceEntry::Kind::Call); }

    // The steps on one control, as lines.
    static QStringList stepsOn(const QString& control)
    {
        QStringList out;
        for (const RuleTraceEntry& entry : ruleRecorder().trace()) {
            if (entry.name == control)
                out << entry.line();
        }
        return out;
    }

private:
    std::optional<RuleItemScope> m_given;
};

} // namespace kestrova::test
