// The option search: the delay after the last key release, the rows the
// menu lists and the window a chosen row opens.

#include "frame_fixture.h"

#include "controls/page_panel.h"
#include "ui/main/option_search.h"
#include "ui/main/search_field.h"

#include "controls/single_window.h"
#include "ui/main/search_results.h"

#include <QDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

namespace kestrova::test {
namespace {

// Drives the option search of a real main window and checks the rows listed, the windows a choice
// opens and when the results close. SetUp() makes the window, and the tests then reach the results
// in two ways. search() sets the text and runs the search directly, while key releases sent to the
// field start a delay that ends in the event loop. Either way the results are read from
// window->searchMenu(), which is null while there are none, so the helpers ask for it anew on
// every call. Choices are checked through existing() of the settings windows.
class OptionSearchTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        makeWindow();
    }

    // The rows of the open results.
    QStringList menuRows() const
    {
        // No results and results without rows both come back as an empty list, so a test that
        // cares which it is has to ask searchMenu() or resultMenus().
        if (SearchResults* menu = window->searchMenu())
            return menu->rows();
        return {};
    }
    // Goes round the delay: the text is set without a key event and the search is called directly,
    // so the rows are there on return.
    QStringList search(const QString& text)
    {
        window->OptionSearchField->setText(text);
        window->SearchMenuContent();
        return menuRows();
    }
    void choose(int row)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // a choice still run.
        ASSERT_TRUE(window->searchMenu());
        ASSERT_LT(row, window->searchMenu()->count());
        window->searchMenu()->choose(row);
    }
    // Counts visible top-level widgets by object name instead of asking the window, so a second
    // menu that searchMenu() does not point to is counted too.
    static int resultMenus()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += widget->objectName() == QLatin1String("SearchResultsMenu") && widget->isVisible();
        return count;
    }
};

TEST_F(OptionSearchTest, KeysReleasedWithinTheDelayGiveOneSearch)
{
    SearchField* field = window->OptionSearchField;
    for (const char* key : {"c", "r", "f"}) {
        // A release alone types nothing, so the text is built by hand: "c", "cr", "crf".
        field->setText(field->text() + QLatin1String(key));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(key));
        // sendEvent() calls the field directly and the loop never runs the event loop, so no timer
        // can fire between the releases, however slow the machine is.
        QApplication::sendEvent(field, &release);
        EXPECT_TRUE(window->searchPending());
        EXPECT_FALSE(window->searchMenu()) << "no menu while typing";
    }
    // Here the event loop runs for the first time since the releases. The 5000 is a limit for slow
    // machines, not the length of the delay.
    ASSERT_TRUE(runEventsUntil([this] { return window->searchMenu() != nullptr; }, 5000));
    EXPECT_FALSE(window->searchPending());
    EXPECT_EQ(resultMenus(), 1);
    EXPECT_EQ(menuRows(), QStringList{QStringLiteral("-crf    Constant Rate Factor [VIDEO OPTIONS]")});

    // Choosing the row opens the video settings window and empties the field.
    choose(0);
    ASSERT_TRUE(WindowVideoSettings::existing());
    EXPECT_TRUE(WindowVideoSettings::existing()->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    runPendingEvents();
    EXPECT_FALSE(window->searchPending()) << "emptying the field starts no search";
}

TEST_F(OptionSearchTest, TheRowsThatHoldTheText)
{
    // Capitals find the lower-case "-crf", so case does not count.
    EXPECT_EQ(search(QStringLiteral("CRF")),
              QStringList{QStringLiteral("-crf    Constant Rate Factor [VIDEO OPTIONS]")});
    // The blank at the end is part of the text: it keeps out rows such as "-bf", which a trimmed
    // "-b" would also find.
    EXPECT_EQ(search(QStringLiteral("-b ")), QStringList{QStringLiteral("-b    video bitrate [VIDEO OPTIONS]")});
    // The text may stand anywhere in a row: "-no-dct-decimate" is found by the "-dc" in its
    // middle.
    EXPECT_EQ(search(QStringLiteral("-dc")),
              (QStringList{QStringLiteral("-dct    DCT algorithm  [ADVANCED/GENERAL OPTIONS]"),
                           QStringLiteral("-dct8x8    [ADVANCED OPTIONS/H264]"),
                           QStringLiteral("-no-dct-decimate    Disable coefficient thresholding on P-frames    "
                                          "[ADVANCED OPTIONS/H264]")}));
    const QStringList gop = search(QStringLiteral("gop"));
    // Entries 159 to 171, in the order of the data. A row added before them moves the start and
    // this number with it.
    EXPECT_EQ(gop, optionSearch().SearchDataBase.mid(159, 13));
    // Also shows that the thirteen rows of the search before are gone, since menuRows() would
    // still return them.
    EXPECT_TRUE(search(QStringLiteral("x264")).isEmpty());
    EXPECT_EQ(window->OptionSearchField->text(), QStringLiteral("x264")) << "no choice, the text stays";
    EXPECT_EQ(search(QStringLiteral("-")).size(), 172);
}

TEST_F(OptionSearchTest, AChosenRowOpensTheWindowAndPageOfItsCategory)
{
    // "-profile": the H.264 row first, then the H.265 one.
    ASSERT_EQ(search(QStringLiteral("-profile")).size(), 2);
    choose(0);
    ASSERT_TRUE(WindowAdvancedSettings::existing());
    EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), 6);
    EXPECT_TRUE(WindowAdvancedSettings::existing()->isVisible());
    // The first choice emptied the field, so the text is searched again. The second choice then
    // has to turn a window that is already open from page 6 to page 8.
    search(QStringLiteral("-profile"));
    choose(1);
    EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), 8);
    EXPECT_EQ(WindowAdvancedSettings::existing()->windowTitle(), QStringLiteral("Advanced - X265 Options"));

    // Text to search and the page its row must open. The pages run from 0 to 5 after page 8, so no
    // expected page is the one already shown, and a choice that leaves the page alone fails.
    const std::pair<const char*, int> advanced[] = {{"-coder", 0},      {"-bf ", 1},      {"-rc_eq", 2},
                                                    {"-keyint_min", 3}, {"-me_range", 4}, {"-qcomp", 5}};
    for (const auto& [text, row] : advanced) {
        // With exactly one row found, choose(0) is sure to take the row meant.
        ASSERT_EQ(search(QString::fromLatin1(text)).size(), 1) << text;
        choose(0);
        EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), row) << text;
    }

    // The general options page, at its size and title every time.
    WindowSettings::instance().resize(300, 200);
    // Size and title are spoiled beforehand, so the checks below pass only if the choice sets both
    // again.
    WindowSettings::instance().setWindowTitle(QStringLiteral("Chapters"));
    ASSERT_EQ(search(QStringLiteral("-faststart")).size(), 1);
    choose(0);
    WindowSettings& settings = WindowSettings::instance();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.PagePanelSettings->selectedPanelIndex(), 1);
    EXPECT_EQ(settings.size(), QSize(520, 620));
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("General"));

    ASSERT_EQ(search(QStringLiteral("-ar ")).size(), 1);
    choose(0);
    ASSERT_TRUE(WindowAudioSettings::existing());
    EXPECT_TRUE(WindowAudioSettings::existing()->isVisible());
}

TEST_F(OptionSearchTest, RowsWithoutAWindowOpenNothingButEmptyTheField)
{
    for (const char* text : {"-vf filter_graph", "-qscale q", "- dc "}) {
        SCOPED_TRACE(text);
        // Starts every text from a new window, so a settings window opened for one text is not
        // held against the next.
        resetAll();
        makeWindow();
        ASSERT_EQ(search(QString::fromLatin1(text)).size(), 1);
        choose(0);
        EXPECT_TRUE(window->OptionSearchField->text().isEmpty());
        EXPECT_FALSE(WindowVideoSettings::existing());
        EXPECT_FALSE(WindowAudioSettings::existing());
        EXPECT_FALSE(WindowSettings::existing());
        EXPECT_FALSE(WindowAdvancedSettings::existing());
    }
}

TEST_F(OptionSearchTest, TheResultsCloseOnEscapeAndForADialogAndNeverPopOverOne)
{
    window->show();
    // Escape closes them.
    search(QStringLiteral("crf"));
    ASSERT_EQ(resultMenus(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->searchMenu(), &escape);
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);

    // A dialog that opens (Add Files, a message) closes them.
    search(QStringLiteral("crf"));
    ASSERT_EQ(resultMenus(), 1);
    QDialog dialog(window);
    dialog.show();
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);

    // A search whose delay ends while a dialog holds the keys shows nothing.
    dialog.hide();
    // Qt applies a change of modality only when a window is shown again, so this comes while the
    // dialog is hidden.
    dialog.setModal(true);
    SearchField* field = window->OptionSearchField;
    field->setText(QStringLiteral("gop"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    QApplication::sendEvent(field, &release);
    ASSERT_TRUE(window->searchPending());
    // Shown after the release but before events run again, so the delay is sure to end with the
    // dialog up.
    dialog.show();
    ASSERT_TRUE(QApplication::activeModalWidget() == &dialog);
    // Waiting for the delay to end gives the zero below its meaning: the search came due and
    // showed nothing, rather than being still on its way.
    ASSERT_TRUE(runEventsUntil([this] { return !window->searchPending(); }, 5000));
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);
    dialog.hide();
}

// Keys as a person types them into the field: a press and a release each.
void typeInto(QWidget* target, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // The results may have taken the keys meanwhile: the release goes
    // where the press went on to.
    QWidget* now = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : target;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(now == target || now->isVisible() ? now : target, &release);
}

// Waits out the delay after the last key release (a search that is due
// pops up in it).
void waitOutTheDelay()
{
    QElapsedTimer clock;
    clock.start();
    // There is no early way out: that nothing pops up can only be shown by letting the whole time
    // pass while events are handled.
    while (clock.elapsed() < patientMs(700))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(OptionSearchTest, AChoiceByKeysOpensItsWindowAndNothingPopsUpAfterIt)
{
    window->show();
    SearchField* field = window->OptionSearchField;
    field->setFocus();
    // Qt's codes for letters are those of the capitals, so "c" becomes 'C', which is Qt::Key_C.
    // The text carries the small letter that the press types.
    for (const char* key : {"c", "r", "f"})
        typeInto(field, Qt::Key(QChar::fromLatin1(*key).toUpper().unicode()), QString::fromLatin1(key));
    ASSERT_TRUE(runEventsUntil([this] { return window->searchMenu() != nullptr; }, 5000));
    SearchResults* results = window->searchMenu();
    typeInto(results, Qt::Key_Down);
    EXPECT_EQ(results->currentRow(), 0);
    // Return chooses; its release then reaches the emptied field.
    QKeyEvent returnPress(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Press and release are sent apart because typeInto() would give the release to the results,
    // while here it has to reach the field.
    QApplication::sendEvent(results, &returnPress);
    QKeyEvent returnRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &returnRelease);
    ASSERT_TRUE(WindowVideoSettings::existing());
    EXPECT_TRUE(WindowVideoSettings::existing()->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    waitOutTheDelay();
    EXPECT_EQ(resultMenus(), 0) << "an empty field lists nothing";
}

TEST_F(OptionSearchTest, AnEmptyOrBlankFieldShowsNoResults)
{
    window->show();
    SearchField* field = window->OptionSearchField;
    struct Case {
        const char* text;
        Qt::Key key;
        const char* typed;
    };
    // Tab into the empty field; Return on a message while the field has
    // the focus; a blank typed.
    const Case cases[] = {{"", Qt::Key_Tab, "\t"}, {"", Qt::Key_Return, "\r"}, {"   ", Qt::Key_Space, " "}};
    // The release is the only event sent; the field already holds its text. Three blanks must
    // count as empty although the string is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText(QString::fromLatin1(c.text));
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier, QString::fromLatin1(c.typed));
        QApplication::sendEvent(field, &release);
        // The delay must not even start. The wait after it shows that no results come by another
        // way either.
        EXPECT_FALSE(window->searchPending());
        waitOutTheDelay();
        EXPECT_EQ(resultMenus(), 0);
    }
    // Emptying the field closes the results that show.
    search(QStringLiteral("crf"));
    ASSERT_EQ(resultMenus(), 1);
    field->setText(QString());
    QKeyEvent backspace(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(field, &backspace);
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);
}

TEST_F(OptionSearchTest, EscapeAndAClickOutsideCloseTheResultsForGood)
{
    window->show();
    SearchField* field = window->OptionSearchField;
    field->setFocus();
    field->setText(QStringLiteral("gop"));
    // Escape closes them, and its release in the field opens none again.
    search(QStringLiteral("gop"));
    ASSERT_EQ(resultMenus(), 1);
    typeInto(window->searchMenu(), Qt::Key_Escape);
    // The release carries character 27 as its text and the field still holds "gop", so neither an
    // empty key text nor an empty field explains why no search starts.
    QKeyEvent escapeRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    QApplication::sendEvent(field, &escapeRelease);
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);
    EXPECT_FALSE(window->searchPending());
    waitOutTheDelay();
    EXPECT_EQ(resultMenus(), 0);
    EXPECT_EQ(field->text(), QStringLiteral("gop")) << "no choice, the text stays";

    // A press outside them closes them and chooses nothing.
    search(QStringLiteral("gop"));
    ASSERT_EQ(resultMenus(), 1);
    SearchResults* results = window->searchMenu();
    // In the coordinates of the results, 20 pixels left of their edge at half their height. An
    // open popup receives presses outside itself, so the event is sent to the results.
    const QPoint outside(-20, results->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, outside, results->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(results, &press);
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);
    EXPECT_FALSE(WindowAdvancedSettings::existing() && WindowAdvancedSettings::existing()->isVisible());

    // Typing on while they show goes on in the field.
    search(QStringLiteral("gop"));
    ASSERT_EQ(resultMenus(), 1);
    typeInto(window->searchMenu(), Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(field->text(), QStringLiteral("gops"));
}

TEST_F(OptionSearchTest, TheResultsNeverReachBelowTheScreenNorCoverTheField)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->show();
    // The window low on the screen and far to the right, then high up.
    for (const QPoint at : {QPoint(area.right() - window->width() + 200, area.bottom() - 200), QPoint(0, 0)}) {
        // The first place leaves about 200 pixels of the window's height on the screen and pushes
        // its right edge about 200 pixels past it.
        window->move(at);
        runPendingEvents();
        ASSERT_EQ(search(QStringLiteral("-")).size(), 172) << "every row holds a dash";
        SearchResults* results = window->searchMenu();
        const QRect shown = results->geometry();
        const QPoint field = window->OptionSearchField->mapToGlobal(QPoint(0, 0));
        SCOPED_TRACE(::testing::Message() << "window at " << at.x() << "," << at.y() << ": results " << shown.x() << ","
                                          << shown.y() << " " << shown.width() << "x" << shown.height());
        EXPECT_EQ(shown.top(), field.y() + 25) << "just under the field";
        // QRect's bottom() and right() are the last pixels inside, so being equal to the area's
        // edge still fits.
        EXPECT_LE(shown.bottom(), area.bottom());
        EXPECT_LE(shown.right(), area.right());
        EXPECT_GE(shown.left(), area.left());
        // With an area from 0 to 1079 and the field at 880, the results start at 905 and have 175
        // pixels left; the limit here is 1080 - 880 - 24 = 176, not reached.
        EXPECT_LT(shown.height(), area.height() - (field.y() - area.top()) - 24);
        // Either there is a scroll bar or all 172 rows fit without one.
        EXPECT_TRUE(results->verticalScrollBar()->isVisible() || shown.height() >= results->sizeHintForRow(0) * 172);
        // The last row can be scrolled to.
        results->scrollToBottom();
        results->setCurrentRow(171);
        // Tests the centre of row 171, the last one, so a row cut slightly at the edge still
        // counts as reached.
        EXPECT_TRUE(results->viewport()->rect().contains(results->visualItemRect(results->item(171)).center()));
        results->close();
        runPendingEvents();
    }
}

} // namespace
} // namespace kestrova::test
