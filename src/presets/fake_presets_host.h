#pragma once

// A PresetsHost for tests: records the messages and the questions, and
// answers each question with `answer`.

#include "presets/preset_messages.h"

#include <QStringList>

namespace kestrova {

class FakePresetsHost : public PresetsHost {
public:
    void showMessage(const QString& message) override { messages << message; }
    bool askQuestion(const QString& question) override
    {
        questions << question;
        return answer;
    }
    QStringList messages;
    QStringList questions;
    bool answer = false;
};

} // namespace kestrova
