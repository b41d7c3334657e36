#pragma once

// For the program run as a child of a test: its words go to its output,
// line by line, where the test reads them.

#include "app/fake_dialogs.h"

#include <QString>

#include <cstdio>

namespace kestrova::test {

// One line to the test, at once.
inline void say(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Nobody answers a child's messages: they are written to its output
// ("message: ..."; a notice that does not wait for an answer, "notice: ...").
struct PrintedDialogs : FakeDialogs {
    void message(QWidget* parent, const platform::ShownText& text, const platform::ShownText& explanation) override
    {
        FakeDialogs::message(parent, text, explanation);
        say(QStringLiteral("message: ") + text.text());
    }
    void passingMessage(QWidget* parent, const platform::ShownText& title, const platform::ShownText& text,
                        const platform::ShownText& explanation) override
    {
        FakeDialogs::passingMessage(parent, title, text, explanation);
        say(QStringLiteral("notice: ") + text.text());
    }
};

} // namespace kestrova::test
