/*
 * Replaces the program-wide hooks for messages, questions, save dialogs, appearance and process
 * runners with ones that write into the fixture's own members, then takes them out again in
 * TearDown. A test adds a batch item, drives a window and compares the collected lists with what
 * it expects. The hooks hold pointers into the fixture, so none may stay installed after it is
 * destroyed.
 */
#pragma once

// The tool windows on a clean program state: messages and questions are
// collected (and answered), the save dialog answers a path the test sets,
// and every program run goes through a real runner that keeps its argument
// list.

#include "tools/tools_fixture.h"

#include "app/appearance.h"
#include "app/messages.h"
#include "ffmpeg/ui/ui_services.h"
#include "platform/process_runner.h"
#include "prefs/settings_file.h"
#include "platform/user_folders.h"
#include "tools/ui/tool_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestrova::test {

// Starts the real program and keeps the argument list of every start.
class RecordingRunner : public platform::QProcessRunner {
public:
    // The list is borrowed and must outlive the runner.
    explicit RecordingRunner(QList<QStringList>* log) : m_log(log) {}

protected:
    void doStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 const QString& workingDirectory) override
    {
        // Recorded before the start, so a program that fails to start is listed too. The program's
        // name is not kept.
        m_log->append(arguments);
        QProcessRunner::doStart(program, arguments, env, workingDirectory);
    }

private:
    QList<QStringList>* m_log;
};

// Does nothing when no window exists, as deleting a null pointer is harmless.
template <class Window>
void deleteToolWindow()
{
    delete Window::existing();
}

class ToolsUiTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        platform::ensureUserDataFolder();
        // Settings saved by an earlier test would otherwise carry over into this one.
        QFile::remove(settingsFilePath());
        setAppearanceSourceForTesting(&appearance);
        // A message "A" with explanation "B" is kept as "A | B", and without one as "A".
        setMessageHandlerForTesting([this](const QString& m, const QString& e) {
            messages << (e.isEmpty() ? m : m + QStringLiteral(" | ") + e);
        });
        setQuestionHandlerForTesting([this](const QString& m, const QString&, const QStringList&) {
            questions << m;
            return answer;
        });
        // The answer comes before saveFile returns, with no event loop in between. Unless a test
        // sets savePath, done receives an empty string.
        toolDialogs().saveFile = [this](QWidget*, const QString& folder, const QString& name, const QString& title,
                                        std::function<void(const QString&)> done) {
            saveDialogs << (name + QStringLiteral(" | ") + title);
            saveFolder = folder;
            done(savePath);
        };
        previousFactory = platform::ProcessRunner::setFactory(
            [this] { return std::unique_ptr<platform::ProcessRunner>(new RecordingRunner(&runs)); });
        if (!ffmpeg().isEmpty())
            CurrentFFmpegExecutable = makeFile(ffmpeg());
    }

    void TearDown() override
    {
        platform::ProcessRunner::setFactory(previousFactory);
        resetToolDialogs();
        setMessageHandlerForTesting({});
        setQuestionHandlerForTesting({});
        setAppearanceSourceForTesting(nullptr);
        BatchItems.clear();
        InitialiseModuleState();
        ToolsTest::TearDown();
    }

    // An item for a source, appended to the batch and selected.
    BatchItemPtr addItem(const QString& source)
    {
        auto item = std::make_shared<batchObject>();
        item->sourcePath = makeFile(source);
        BatchItems.append(item);
        // The pointer is new to the list, so indexOf finds the item just appended.
        SelectedBatchIndex = BatchItems.indexOf(item);
        return item;
    }

    // sendEvent delivers at once and takes no ownership, so both events can live on the stack.
    static void sendKey(QWidget* target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    FixedAppearance appearance;
    QStringList messages;
    QStringList questions;
    int answer = 0;
    QStringList saveDialogs;
    QString saveFolder;
    QString savePath;
    QList<QStringList> runs;
    platform::ProcessRunner::Factory previousFactory;
};

} // namespace kestrova::test
