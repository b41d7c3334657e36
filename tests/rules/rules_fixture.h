#pragma once

// The rules run without windows: every step goes to the recorder.

#include "batch/batch_fixture.h"
#include "batch/batch_list.h"
#include "batch/batch_list_view.h"
#include "engine/qstring_printer.h"
#include "rules/rules_host.h"

#include <QStringList>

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
        setRulesHost(nullptr);
        ruleRecorder().clear();
        initialiseModuleState();
    }

    // Adds an item and selects it.
    BatchItemPtr selectNew(int video = 1, int audio = 1)
    {
        BatchItemPtr item = makeItem(video, audio);
        BatchItems.append(item);
        batchListView().SelectedBatchIndex = BatchItems.lastIndex();
        return item;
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
};

} // namespace kestrova::test
