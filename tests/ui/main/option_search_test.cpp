// The option search: the delay after the last key release, the rows the
// menu lists and the window a chosen row opens.

#include "frame_fixture.h"

#include "controls/page_panel.h"
#include "ui/main/option_search.h"
#include "ui/main/search_field.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>

namespace kestrova::test {
namespace {

class OptionSearchTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        window = &MainWindow::instance();
    }

    // The rows of the open results menu.
    QStringList menuRows() const
    {
        QStringList rows;
        if (QMenu* menu = window->searchMenu()) {
            for (QAction* action : menu->actions())
                rows << action->text();
        }
        return rows;
    }
    QStringList search(const QString& text)
    {
        window->SearchField1->setText(text);
        window->SearchMenuContent();
        return menuRows();
    }
    void choose(int row)
    {
        ASSERT_TRUE(window->searchMenu());
        const QList<QAction*> actions = window->searchMenu()->actions();
        ASSERT_LT(row, actions.size());
        actions.at(row)->trigger();
        window->searchMenu()->close();
    }
    static int resultMenus()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += widget->objectName() == QLatin1String("SearchResultsMenu") && widget->isVisible();
        return count;
    }

    MainWindow* window = nullptr;
};

TEST_F(OptionSearchTest, KeysReleasedWithinTheDelayGiveOneSearch)
{
    SearchField* field = window->SearchField1;
    for (const char* key : {"c", "r", "f"}) {
        field->setText(field->text() + QLatin1String(key));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(field, &release);
        EXPECT_TRUE(window->searchPending());
        EXPECT_FALSE(window->searchMenu()) << "no menu while typing";
    }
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
    EXPECT_EQ(search(QStringLiteral("CRF")),
              QStringList{QStringLiteral("-crf    Constant Rate Factor [VIDEO OPTIONS]")});
    EXPECT_EQ(search(QStringLiteral("-b ")), QStringList{QStringLiteral("-b    video bitrate [VIDEO OPTIONS]")});
    EXPECT_EQ(search(QStringLiteral("-dc")),
              (QStringList{QStringLiteral("-dct    DCT algorithm  [ADVANCED/GENERAL OPTIONS]"),
                           QStringLiteral("-dct8x8    [ADVANCED OPTIONS/H264]"),
                           QStringLiteral("-no-dct-decimate    Disable coefficient thresholding on P-frames    "
                                          "[ADVANCED OPTIONS/H264]")}));
    const QStringList gop = search(QStringLiteral("gop"));
    EXPECT_EQ(gop, optionSearch().SearchDataBase.mid(159, 13));
    EXPECT_TRUE(search(QStringLiteral("x264")).isEmpty());
    EXPECT_EQ(window->SearchField1->text(), QStringLiteral("x264")) << "no choice, the text stays";
    EXPECT_EQ(search(QString()).size(), 172);
}

TEST_F(OptionSearchTest, AChosenRowOpensTheWindowAndPageOfItsCategory)
{
    // "-profile": the H.264 row first, then the H.265 one.
    ASSERT_EQ(search(QStringLiteral("-profile")).size(), 2);
    choose(0);
    ASSERT_TRUE(WindowAdvancedSettings::existing());
    EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), 6);
    EXPECT_TRUE(WindowAdvancedSettings::existing()->isVisible());
    search(QStringLiteral("-profile"));
    choose(1);
    EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), 8);
    EXPECT_EQ(WindowAdvancedSettings::existing()->windowTitle(), QStringLiteral("Advanced - X265 Options"));

    const std::pair<const char*, int> advanced[] = {{"-coder", 0},      {"-bf ", 1},      {"-rc_eq", 2},
                                                    {"-keyint_min", 3}, {"-me_range", 4}, {"-qcomp", 5}};
    for (const auto& [text, row] : advanced) {
        ASSERT_EQ(search(QString::fromLatin1(text)).size(), 1) << text;
        choose(0);
        EXPECT_EQ(WindowAdvancedSettings::existing()->AdvancedPageSelector->selectedRowIndex(), row) << text;
    }

    // The general options page, at its size and title every time.
    WindowSettings::instance().resize(300, 200);
    WindowSettings::instance().setWindowTitle(QStringLiteral("Chapters"));
    ASSERT_EQ(search(QStringLiteral("-faststart")).size(), 1);
    choose(0);
    WindowSettings& settings = WindowSettings::instance();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.PagePanel1->selectedPanelIndex(), 1);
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
        resetAll();
        window = &MainWindow::instance();
        ASSERT_EQ(search(QString::fromLatin1(text)).size(), 1);
        choose(0);
        EXPECT_TRUE(window->SearchField1->text().isEmpty());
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
    dialog.setModal(true);
    SearchField* field = window->SearchField1;
    field->setText(QStringLiteral("gop"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    QApplication::sendEvent(field, &release);
    ASSERT_TRUE(window->searchPending());
    dialog.show();
    ASSERT_TRUE(QApplication::activeModalWidget() == &dialog);
    ASSERT_TRUE(runEventsUntil([this] { return !window->searchPending(); }, 5000));
    runPendingEvents();
    EXPECT_EQ(resultMenus(), 0);
    dialog.hide();
}

} // namespace
} // namespace kestrova::test
