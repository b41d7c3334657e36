#pragma once

// A CmdlineHost for tests: records every call and answers the dialogs from
// what the test set. With `next` set it then passes each call on (a test
// that watches the real windows' host).

#include "cmdline/common/cmdline_host.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace kestrova {

class FakeCmdlineHost : public CmdlineHost {
public:
    void closeSettingsWindows() override
    {
        ++settingsWindowsClosed;
        if (next)
            next->closeSettingsWindows();
    }
    std::optional<QString> askSaveFileName(const QString& folder, const QString& suggestedName) override
    {
        saveDialogs.push_back({folder, suggestedName});
        return next ? next->askSaveFileName(folder, suggestedName) : savedFileName;
    }
    bool editCommandLine(const BatchItemPtr& item) override
    {
        edited.push_back(item);
        if (editor)
            editor(item);
        const bool cancelled = next ? next->editCommandLine(item) : editorQuits;
        editAnswers.push_back(cancelled);
        return cancelled;
    }
    std::vector<DashRepresentation> dashRepresentations() override
    {
        if (next)
            return next->dashRepresentations();
        return dashList ? dashList() : std::vector<DashRepresentation>{};
    }
    void updateFileCountLabel() override
    {
        ++fileCountUpdates;
        if (next)
            next->updateFileCountLabel();
    }
    void repaintRow(const BatchItemPtr& item) override
    {
        repainted.push_back(item);
        if (next)
            next->repaintRow(item);
        if (onRepaint)
            onRepaint(item);
    }
    void showBusyPage() override
    {
        ++busyPages;
        if (next)
            next->showBusyPage();
    }
    void startEndedShowPage() override
    {
        if (next)
            next->startEndedShowPage();
    }
    void showStartNotice(const BatchItemPtr& item, const QString& notice) override
    {
        if (next)
            next->showStartNotice(item, notice);
    }
    void showMessage(const QString& message, const QString& explanation) override
    {
        messages.push_back(message + explanation);
        if (next)
            next->showMessage(message, explanation);
    }
    void refuseWatchedStart(const BatchItemPtr& item, const QString& message, const QString& explanation) override
    {
        watchedRefusals.push_back({item, message + explanation});
        if (next)
            next->refuseWatchedStart(item, message, explanation);
    }
    void showBuildMessage(const QString& text) override
    {
        buildMessages.push_back(text);
        if (next)
            next->showBuildMessage(text);
    }

    struct SaveDialog {
        QString folder;
        QString suggestedName;
    };
    CmdlineHost* next = nullptr;
    // The answer of the "Save As" dialog (without `next`).
    std::optional<QString> savedFileName;
    // What the command-line editor does with the item, and whether it then
    // calls the start off (without `next`).
    std::function<void(const BatchItemPtr&)> editor;
    bool editorQuits = false;
    // The DASH list the host shows (without `next`).
    std::function<std::vector<DashRepresentation>()> dashList;
    // Runs at each repaint, after `next` (to look at the row then).
    std::function<void(const BatchItemPtr&)> onRepaint;

    int settingsWindowsClosed = 0;
    std::vector<SaveDialog> saveDialogs;
    std::vector<BatchItemPtr> edited;
    std::vector<bool> editAnswers; // what each editCommandLine answered: true for a start called off
    int fileCountUpdates = 0;
    std::vector<BatchItemPtr> repainted;
    int busyPages = 0;
    QStringList messages;
    struct WatchedRefusal {
        BatchItemPtr item;
        QString text;
    };
    std::vector<WatchedRefusal> watchedRefusals;
    QStringList buildMessages;
};

} // namespace kestrova
