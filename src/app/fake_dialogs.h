#pragma once

// Dialogs for tests: records what would be shown (the texts as the dialogs
// show them) and answers with what the test set, opening nothing. The save
// dialogs' folders and names are recorded as they were asked for.

#include "app/dialogs.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QPrinter>

#include <functional>
#include <memory>

namespace kestrova {

class FakeDialogs : public Dialogs {
public:
    void message(QWidget* parent, const platform::ShownText& text, const platform::ShownText& explanation) override
    {
        messages << text.text();
        explanations << explanation.text();
        messageParents << parent;
    }
    void warning(QWidget*, const platform::ShownText& text) override { warnings << text.text(); }
    void passingMessage(QWidget*, const platform::ShownText& title, const platform::ShownText& text,
                        const platform::ShownText& explanation) override
    {
        passingTitles << title.text();
        passingMessages << text.text();
        passingExplanations << explanation.text();
    }
    // The next of `answers`; when none is left, `answer`, or the cancel
    // button while `answer` is -1.
    int question(QWidget*, const platform::ShownText& text, const platform::ShownText&, const QStringList& buttons, int,
                 int cancelIndex) override
    {
        questions << text.text();
        questionButtons = buttons;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return answer >= 0 ? answer : cancelIndex;
    }
    QStringList chooseFiles(QWidget*, const QString& startFolder, const platform::ShownText& title,
                            const QString& filterText, bool multiple) override
    {
        chooserStarts << startFolder;
        chooserTitles << title.text();
        chooserFilters << filterText;
        chooserMultiple << multiple;
        return chosenFiles;
    }
    QString chooseFolder(QWidget*, const platform::ShownText&, const QString&) override
    {
        ++folderDialogs;
        return chosenFolder;
    }
    std::optional<QString> saveFileName(QWidget*, const SaveFileRequest& request) override
    {
        saveFolders << request.folder;
        saveSuggestions << request.suggestedName;
        saveTitles << request.title.text();
        saveRequests.push_back(request);
        if (savedFile.isEmpty())
            return std::nullopt;
        return savedFile;
    }
    void askSaveFileName(QWidget*, const QString& folder, const QString& name, const platform::ShownText&,
                         std::function<void(const QString& path)> answered) override
    {
        ++saveDialogs;
        saveFolders << folder;
        saveSuggestions << name;
        answered(savedFile);
    }
    void askFolder(QWidget*, const QString& folder, const platform::ShownText& title, const platform::ShownText&,
                   std::function<void(const QString& path)> answered) override
    {
        ++folderDialogs;
        folderStarts << folder;
        folderTitles << title.text();
        answered(chosenFolder);
    }
    // `chosenColor` when it is valid, else the start colour (as a cancel).
    QColor chooseColor(QWidget*, const platform::ShownText& prompt, const QColor& start) override
    {
        colorPrompts << prompt.text();
        return chosenColor.isValid() ? chosenColor : start;
    }
    // Prints to the PDF file `printTo`; an empty one cancels.
    void askPrinter(std::function<void(QPrinter& printer)> print) override
    {
        ++printDialogs;
        if (printTo.isEmpty())
            return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        print(printer);
    }
    // `menuChoice` picks the action (null: the menu is closed).
    QAction* popupMenu(QMenu& menu, const QPoint&) override
    {
        ++menus;
        return menuChoice ? menuChoice(menu) : nullptr;
    }

    QStringList messages;
    QStringList explanations;
    QList<const QWidget*> messageParents; // the window each message was shown over
    QStringList warnings;
    QStringList passingTitles, passingMessages, passingExplanations;
    QStringList questions;
    QStringList questionButtons; // of the last question
    QList<int> answers;
    int answer = -1;
    QStringList chooserStarts, chooserTitles, chooserFilters;
    QList<bool> chooserMultiple;
    QStringList chosenFiles;
    int folderDialogs = 0;
    QStringList folderStarts, folderTitles; // of the folder dialogs that do not wait
    QString chosenFolder;                   // the folder dialogs' answer; empty cancels
    QStringList saveFolders, saveSuggestions, saveTitles;
    QList<SaveFileRequest> saveRequests; // of the modal save dialogs
    QString savedFile;                   // the file the save dialogs pick; empty cancels
    int saveDialogs = 0;
    QStringList colorPrompts;
    QColor chosenColor;
    QString printTo;
    int printDialogs = 0;
    std::function<QAction*(QMenu& menu)> menuChoice;
    int menus = 0;
};

} // namespace kestrova
