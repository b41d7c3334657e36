/*
 * Tests the shared Edit menu and the wait box on real, shown windows, so focus, activation and the
 * clipboard all take part. The menu tests put a text widget in focus through TextWindow, then
 * drive the items by name through run(), which reports whether the item was enabled. The wait
 * tests work on one box reached through static calls. That box outlives a test body, so each test
 * that opens it also closes it.
 */
#include "controls/mini_menu_bar.h"
#include "controls/window_wait.h"

#include "gui_helpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// A text window as the command-line editor, media information and error
// log windows are: a main window with the Edit bar and one text widget.
template <class Text>
struct TextWindow {
    // Declared before text, whose initialiser needs its address. The window is the parent of the
    // text widget and deletes it, so text is never deleted here.
    QMainWindow window;
    Text* text = new Text(&window);
    TextWindow()
    {
        window.setMenuBar(new MiniMenuBar(&window));
        window.setCentralWidget(text);
        window.show();
        QApplication::setActiveWindow(&window);
        text->setFocus();
        // Focus may arrive only once events have run, and the menu items act on whichever widget
        // has it.
        waitUntil([this] { return text->hasFocus(); });
    }
};

// Refreshes the item states first, because they depend on the focus and selection of the moment.
// False means the item was disabled and nothing was triggered; true means only that it was
// triggered, so callers check the text or clipboard themselves.
bool run(const char* name)
{
    MiniMenuBar::updateItems();
    QAction* action = MiniMenuBar::item(QString::fromLatin1(name));
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace

TEST(MiniMenuBar, OneEditMenuForEveryWindow)
{
    TextWindow<QPlainTextEdit> editor;
    TextWindow<QPlainTextEdit> info;
    TextWindow<QLineEdit> log;
    // The windows hold different text classes, yet each bar must show the very same menu object,
    // not an equal copy.
    for (QMainWindow* w : {&editor.window, &info.window, &log.window}) {
        ASSERT_EQ(w->menuBar()->actions().size(), 1);
        EXPECT_EQ(w->menuBar()->actions().first()->menu(), MiniMenuBar::editMenu());
    }
    QMenu* menu = MiniMenuBar::editMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("EditMenu"));
    EXPECT_EQ(menu->title(), QStringLiteral("&Edit"));

    struct Item {
        const char* name;
        const char* text;
        const char* shortcut;
        bool separator;
    };
    const Item items[] = {
        {"EditUndo", "&Undo", "Ctrl+Z", false},   {"EditSeparator1", "", "", true},
        {"EditCut", "Cu&t", "Ctrl+X", false},     {"EditCopy", "&Copy", "Ctrl+C", false},
        {"EditPaste", "&Paste", "Ctrl+V", false}, {"EditClear", "&Delete", "", false},
        {"EditSeparator2", "", "", true},         {"EditSelectAll", "Select &All", "Ctrl+A", false},
    };
    const QList<QAction*> actions = menu->actions();
    // Stops the test on a wrong count, since the loop below indexes eight actions.
    ASSERT_EQ(actions.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(actions[i]->objectName().toStdString(), items[i].name);
        EXPECT_EQ(actions[i]->isSeparator(), items[i].separator);
        if (!items[i].separator) {
            EXPECT_EQ(actions[i]->text().toStdString(), items[i].text);
            EXPECT_EQ(actions[i]->shortcut(), QKeySequence(QString::fromLatin1(items[i].shortcut)));
        }
        EXPECT_EQ(MiniMenuBar::item(QString::fromLatin1(items[i].name)), actions[i]);
    }
}

TEST(MiniMenuBar, ItemsActOnTheFocusedText)
{
    {
        TextWindow<QPlainTextEdit> w;
        w.text->setPlainText(QStringLiteral("ffmpeg -i in.mov out.mp4"));
        EXPECT_FALSE(run("EditCopy")); // nothing selected yet
        ASSERT_TRUE(run("EditSelectAll"));
        EXPECT_EQ(w.text->textCursor().selectedText(), w.text->toPlainText());
        ASSERT_TRUE(run("EditCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ffmpeg -i in.mov out.mp4"));
        // Copying left everything selected, so this empties the whole text, and a single undo must
        // bring it all back.
        ASSERT_TRUE(run("EditClear"));
        EXPECT_TRUE(w.text->toPlainText().isEmpty());
        ASSERT_TRUE(run("EditUndo"));
        EXPECT_EQ(w.text->toPlainText(), QStringLiteral("ffmpeg -i in.mov out.mp4"));
    }
    {
        TextWindow<QLineEdit> w;
        // Set here so the paste does not depend on what the block above copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("-c:v libx264"));
        ASSERT_TRUE(run("EditPaste"));
        EXPECT_EQ(w.text->text(), QStringLiteral("-c:v libx264"));
        // Four characters from 0 are "-c:v", so the space after them stays in the field.
        w.text->setSelection(0, 4);
        ASSERT_TRUE(run("EditCut"));
        EXPECT_EQ(w.text->text(), QStringLiteral(" libx264"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("-c:v"));
    }
    {
        // A read-only log can be copied from, not changed.
        TextWindow<QPlainTextEdit> w;
        w.text->setPlainText(QStringLiteral("error"));
        w.text->setReadOnly(true);
        ASSERT_TRUE(run("EditSelectAll"));
        EXPECT_TRUE(run("EditCopy"));
        // All the text is selected and the clipboard holds the copied "error", so these refusals
        // come from the read-only state alone.
        EXPECT_FALSE(run("EditCut"));
        EXPECT_FALSE(run("EditClear"));
        EXPECT_FALSE(run("EditPaste"));
        EXPECT_EQ(w.text->toPlainText(), QStringLiteral("error"));
    }
}

TEST(WindowWait, Placement)
{
    struct Case {
        QRect main;
        QPoint expected;
    };
    // The expected point is the centre of the main rectangle less 200 across and 80 down: 100 +
    // 1000 / 2 - 200 = 400 and 100 + 700 / 2 - 80 = 370. Truncation comes after the whole sum:
    // -500 + 150.5 - 200 = -549.5 gives -549, while halving 301 as an integer first would give
    // -550.
    const Case cases[] = {
        {QRect(100, 100, 1000, 700), QPoint(400, 370)},
        {QRect(100, 100, 1001, 701), QPoint(400, 370)}, // 400.5 and 370.5 truncated
        {QRect(-500, 0, 301, 100), QPoint(-549, -30)},  // toward zero, not down
        {QRect(0, 0, 1000, 580), QPoint(300, 210)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowWait::placementFor(c.main), c.expected) << c.main.x() << "," << c.main.width();
}

TEST(WindowWait, SingleTopmostBox)
{
    // existing() only looks, whereas instance() makes and shows a box when none is open, so this
    // check has to come first.
    EXPECT_EQ(WindowWait::existing(), nullptr);
    WindowWait::closeIfOpen(); // none open: nothing happens

    WindowWait* w = WindowWait::showOver(QRect(100, 100, 1000, 700));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(WindowWait::instance(), w);
    EXPECT_EQ(w->pos(), QPoint(400, 370));
    EXPECT_EQ(w->size(), QSize(380, 50));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    EXPECT_EQ(w->messageLabel()->text(), QStringLiteral("Please Wait.  Importing and analyzing .."));
    EXPECT_EQ(w->messageLabel()->geometry(), QRect(5, 12, 370, 25));
    EXPECT_EQ(w->messageLabel()->alignment(), Qt::AlignCenter);

    WindowWait::closeIfOpen();
    // Checked before any events run: closing must forget the box at once, though its deletion
    // comes later. After the wait below, w dangles.
    EXPECT_EQ(WindowWait::existing(), nullptr);
    runEventsFor(50); // the closed box is deleted
    WindowWait* again = WindowWait::instance();
    EXPECT_TRUE(again->isVisible());
    WindowWait::closeIfOpen();
    EXPECT_EQ(WindowWait::existing(), nullptr);
}

TEST(WindowWait, AMessageDuringTheWaitShowsWholeAboveItAndKeepsTheFocus)
{
    QWidget main;
    main.setGeometry(100, 100, 800, 500);
    auto* field = new QLineEdit(&main);
    main.show();
    QApplication::setActiveWindow(&main);
    field->setFocus();
    WindowWait* wait = WindowWait::showOver(main.frameGeometry());
    ASSERT_TRUE(wait->isVisible());
    EXPECT_TRUE(wait->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(wait->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the box takes no focus";

    // A question of the import: the box steps aside while it shows, also
    // when a second message comes on top of it.
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Kestrova"),
                                     QStringLiteral("Custom Decode options: -hwaccel auto"), QMessageBox::Ok, &main);
    // open() returns at once, unlike exec(), so the test can go on while the question shows.
    question->open();
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(wait->isSteppedAside());
    // This one has no parent, so the box must also give way to dialogs that do not belong to the
    // main window.
    QMessageBox refusal(QMessageBox::Warning, QStringLiteral("Kestrova"), QStringLiteral("Refused"));
    refusal.show();
    question->done(0);
    EXPECT_FALSE(wait->isVisible()) << "one dialog still shows";
    // A repeat of the wait does not bring it over the message.
    EXPECT_EQ(WindowWait::showOver(main.frameGeometry()), wait);
    EXPECT_FALSE(wait->isVisible());
    refusal.close();
    EXPECT_TRUE(wait->isVisible()) << "back once the last dialog closed";
    EXPECT_FALSE(wait->isSteppedAside());
    delete question;
    // A dialog destroyed while it shows counts as closed.
    auto* gone = new QDialog(&main);
    gone->show();
    EXPECT_FALSE(wait->isVisible());
    // No close comes first, so the destruction alone must bring the box back.
    delete gone;
    EXPECT_TRUE(wait->isVisible());
    WindowWait::closeIfOpen();
    // Carries out the box's pending deletion now, before the windows of this test go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
