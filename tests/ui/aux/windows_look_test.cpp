// How the auxiliary windows look: each control in its design box, no text
// cut off, white in the light appearance, no background of their own in the
// dark one, text readable in both; and the About and disclaimer windows.
// With KESTROVA_SCREENSHOT_DIR set, every window grabbed is saved there.

#include "aux_fixture.h"

#include "prefs/update_check.h"
#include "ui/aux/media_info_window.h"
#include "ui/aux/terminal_window.h"
#include "ui/aux/window_about.h"
#include "ui/aux/window_discl.h"
#include "ui/aux/window_ffmpeg_line_edit.h"
#include "ui/aux/window_ffmpeg_log.h"
#include "ui/aux/window_update.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kestrova::test {
namespace {

// Pairs a control, which it does not own, with the rectangle it must occupy. The rectangle is in
// the coordinates of the control's own parent, because it is compared with QWidget::geometry().
struct Box {
    QWidget* control;
    QRect design;
};

// Weighted sum of the colour's components as stored, from 0 for black to 1 for white. The weights
// add up to 1, so a grey gives its own level: 0x30 gives 48/255 = 0.19 and 0xE0 gives 224/255 =
// 0.88.
double luminance(const QColor& c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Holds the checks that the windows share. look() shows and grabs a window and ends in
// expectReadable(); expectBoxes() is called separately and compares positions. A test calls
// useAppearance() before it builds its windows.
class WindowsLookTest : public AuxTest {
protected:
    void TearDown() override
    {
        // The palette belongs to the whole application, so without this a test that ended in the
        // dark pass would hand its colours to the next test.
        QApplication::setPalette(m_lightPalette);
        AuxTest::TearDown();
    }

    // Switches both the fixture's appearance flag and the application's palette, which have to
    // agree. It starts from the saved light palette on every call, so going from dark back to
    // light leaves no dark colour behind.
    void useAppearance(bool dark)
    {
        appearance.dark = dark;
        QPalette palette = m_lightPalette;
        if (dark) {
            // look() expects exactly this colour at the free spot in the dark pass, so the two
            // values have to change together.
            palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
            palette.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
            palette.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
            palette.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
            palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
            palette.setColor(QPalette::Link, QColor(0x80, 0xB0, 0xFF));
        }
        QApplication::setPalette(palette);
    }

    // Grabs the window (saving it when asked) and checks its background at
    // a spot no control covers (none: a null point).
    QImage look(QWidget* window, const QString& name, QPoint freeSpot)
    {
        // The window must be shown and its pending events handled before the grab, so that layout
        // and polishing are done. It is still shown on return; hiding or deleting it is up to the
        // caller.
        window->show();
        runPendingEvents();
        const QImage image = window->grab().toImage();
        const QByteArray folder = qgetenv("KESTROVA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(
                QDir(QString::fromLocal8Bit(folder)).filePath(name + (appearance.dark ? "-dark" : "-light") + ".png"));
        // In the dark pass the window may not fill a background itself, so the colour sampled
        // below has to come from the palette.
        if (appearance.dark) {
            EXPECT_FALSE(window->autoFillBackground()) << name.toStdString();
        }
        // A null point is (0, 0), so the top left pixel cannot be chosen as a free spot. Points
        // are in the window's coordinates and match image pixels at a device pixel ratio of 1.
        if (!freeSpot.isNull()) {
            const QColor background = image.pixelColor(freeSpot);
            EXPECT_EQ(background, appearance.dark ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white)) << name.toStdString();
        }
        expectReadable(window, name);
        return image;
    }

    static void expectBoxes(const QList<Box>& boxes)
    {
        // EXPECT rather than ASSERT, so one run reports each misplaced control by its object name.
        for (const Box& box : boxes)
            EXPECT_EQ(box.control->geometry(), box.design) << box.control->objectName().toStdString();
    }

    // Every label's and button's text fits its box and stands out from
    // what it is drawn on.
    void expectReadable(QWidget* window, const QString& name)
    {
        // Labels are measured against the window's own palette colour, not against sampled pixels.
        const QColor windowColour = window->palette().color(QPalette::Window);
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // isVisibleTo() asks whether the label would appear if the window were shown, so the
            // check also works on a window that is not on screen.
            if (label->text().isEmpty() || !label->isVisibleTo(window))
                continue;
            SCOPED_TRACE(name.toStdString() + " " + label->objectName().toStdString());
            const QFontMetrics metrics(label->font());
            // The whole text is measured as a single line against the room inside the label's
            // frame and margins, and the height is that of one line of the font.
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
            EXPECT_LE(metrics.height(), label->contentsRect().height());
            const QColor ink = label->palette().color(QPalette::WindowText);
            // With the dark palette 0xE0 on 0x30 gives 0.88 - 0.19 = 0.69, well over the limit.
            // The absolute value lets the same test serve dark ink on white.
            EXPECT_GT(std::abs(luminance(ink) - luminance(windowColour)), 0.4);
        }
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(window))
                continue;
            SCOPED_TRACE(name.toStdString() + " " + button->objectName().toStdString());
            const QFontMetrics metrics(button->font());
            // Eight pixels are kept for the button's edges, so a button 80 wide takes a text of at
            // most 72.
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width());
            EXPECT_LE(metrics.height(), button->height());
        }
        for (QPlainTextEdit* area : window->findChildren<QPlainTextEdit*>()) {
            // A text area paints its own base colour, so its ink is compared with that and not
            // with the window's colour. In the dark palette that is 0xE0 on 0x20, a difference of
            // about 0.75.
            const QPalette p = area->palette();
            EXPECT_GT(std::abs(luminance(p.color(QPalette::Text)) - luminance(p.color(QPalette::Base))), 0.4);
        }
    }

    // Taken when the fixture is constructed, before a test body can call useAppearance(). The
    // light appearance is therefore whatever palette the application had at that moment.
    QPalette m_lightPalette = QApplication::palette();
};

// Goes through the windows one by one, once per appearance. The palette is set first and the
// windows are fetched after it; those held as single instances are deleted at the end of their
// section, so that the dark pass does not meet a window from the light one.
TEST_F(WindowsLookTest, EveryWindowInBothAppearances)
{
    using B = Box;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useAppearance(dark);
        // Deleting a null pointer does nothing, so this also works when no main window exists yet.
        // The new one is built under the palette just set.
        delete MainWindow::existing();
        MainWindow::instance();

        // Terminal output.
        const BatchItemPtr item = addItem();
        auto terminal = TerminalWindow::create(item);
        terminal->setText(QStringLiteral("ffmpeg version 5.1\nInput #0, mov, from 'clip.mov':\n"));
        EXPECT_EQ(terminal->size(), QSize(600, 410));
        expectBoxes({B{terminal->TerminalScreen, {0, 30, 600, 379}}, B{terminal->SaveButton, {20, 3, 80, 24}},
                     B{terminal->PrintButton, {112, 3, 80, 24}}, B{terminal->ClearButton, {204, 3, 80, 24}}});
        // The spot lies right of the Clear button, which ends at 284, and above the text area,
        // which starts at 30.
        look(terminal.get(), QStringLiteral("terminal"), QPoint(400, 15));
        // The window grows by 200 by 90 and the text area takes all of it: 600 + 200 = 800 and 379
        // + 90 = 469. The button row stays where it was.
        terminal->resize(800, 500);
        EXPECT_EQ(terminal->TerminalScreen->geometry(), QRect(0, 30, 800, 469));
        EXPECT_EQ(terminal->ClearButton->geometry(), QRect(204, 3, 80, 24));
        terminal->hide();

        // Error log.
        WindowFFmpegLog* log = WindowFFmpegLog::showLog(QStringLiteral("[libx264] Unknown encoder 'nosuchenc'\n"));
        EXPECT_EQ(log->content()->size(), QSize(780, 386));
        // These boxes are relative to the content area, whose size is checked on its own, and not
        // to the outer window.
        expectBoxes({B{log->ffmpegErrorTxt, {0, 0, 780, 348}}, B{log->OKButton, {680, 353, 80, 26}}});
        EXPECT_TRUE(log->OKButton->isDefault());
        // The grab covers the whole window, so a point in the content area has to be mapped first.
        // This one lies below the text, which ends at 348, and left of the OK button at 680.
        look(log, QStringLiteral("error-log"), log->content()->mapTo(log, QPoint(300, 370)));
        // The OK button keeps its distance from the bottom right corner: 680 + 100 = 780 and 353 +
        // 50 = 403.
        log->resize(log->width() + 100, log->height() + 50);
        EXPECT_EQ(log->OKButton->geometry(), QRect(780, 403, 80, 26));
        log->close();

        // Media information.
        WindowMediaInfo* info = WindowMediaInfo::create();
        info->addRow(QStringLiteral("General"), QString());
        info->addRow(QStringLiteral("Format"), QStringLiteral(": MPEG-4"));
        info->addRow(QStringLiteral("Width"), QStringLiteral(": 160 pixels"));
        EXPECT_EQ(info->content()->size(), QSize(794, 458));
        expectBoxes({B{info->MediaInfoTable, {0, 0, 794, 458}}});
        // The list covers the whole content: the window's own colour is its palette's.
        look(info, QStringLiteral("media-info"), QPoint());
        // look() got no spot to sample here, so the white is checked through the palette, and the
        // fill flag must be on for that colour to be painted. This is the reverse of what look()
        // asks for in the dark pass.
        if (!dark) {
            EXPECT_TRUE(info->autoFillBackground());
            EXPECT_EQ(info->palette().color(QPalette::Window), QColor(Qt::white));
        }
        EXPECT_EQ(info->MediaInfoTable->columnWidth(0), info->MediaInfoTable->columnWidth(1));
        delete info;

        // Command-line editor (shown without its modal wait).
        WindowFFMPGLineEdit& editor = WindowFFMPGLineEdit::instance();
        editor.FFmpegCommandLineText->setPlainText(
            QStringLiteral(" -i \"clip.mov\" -c:v libx264 -crf 20 -y \"out.mov\""));
        EXPECT_EQ(editor.content()->size(), QSize(746, 316));
        expectBoxes({B{editor.FFmpegCommandLineText, {0, 0, 746, 281}}, B{editor.QuitButton, {16, 286, 80, 25}},
                     B{editor.RestoreButton, {558, 286, 80, 25}}, B{editor.UseButton, {650, 286, 80, 25}}});
        // The spot is in the gap of the button row, between Quit, which ends at 96, and Restore,
        // which starts at 558.
        look(&editor, QStringLiteral("editor"), editor.content()->mapTo(&editor, QPoint(300, 300)));
        // The reference is dead after this. The next pass relies on instance() building a new
        // window under the other palette.
        delete &editor;

        // Software update: its outcomes.
        UpdateAnswer newer;
        // The version is given twice, as text and as a number made of its digits: 5.3.1 is 531.
        // The answer further down carries 530, the version the About window shows.
        newer.read = true;
        newer.version = QStringLiteral("5.3.1");
        newer.number = 531;
        // The second argument marks a silent check. With false the outcome is shown in the update
        // window.
        reportUpdateAnswer(newer, false);
        WindowUpdate* update = WindowUpdate::existing();
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->size(), QSize(584, 114));
        // Equal limits mean that the user cannot resize the window.
        EXPECT_EQ(update->minimumSize(), update->maximumSize());
        expectBoxes({B{update->DownloadSiteButton, {371, 68, 193, 26}},
                     B{update->UpdateHeadlineLabel, {20, 8, 527, 21}},
                     B{update->UpdateVersionLabel, {20, 34, 527, 21}}});
        look(update, QStringLiteral("update-newer"), QPoint(100, 90));
        UpdateAnswer same = newer;
        same.version = QStringLiteral("5.3.0");
        same.number = 530;
        reportUpdateAnswer(same, false);
        // The second answer must be shown in the window that is already open, not in a new one.
        EXPECT_EQ(WindowUpdate::existing(), update);
        look(update, QStringLiteral("update-up-to-date"), QPoint(100, 90));
        delete update;
        // The window was deleted just before, so a null existing() proves that the silent report
        // did not create one.
        reportUpdateAnswer(same, true);
        EXPECT_EQ(WindowUpdate::existing(), nullptr) << "the silent check shows nothing";

        // About (no background of its own: the window's colour in both) and
        // the disclaimer.
        WindowAbout& about = WindowAbout::instance();
        about.showOverOwner();
        runPendingEvents();
        // look() would demand white in the light pass, while this window shows the palette's
        // colour in both, so the grab and the colour check are done by hand.
        const QImage aboutImage = about.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("KESTROVA_SCREENSHOT_DIR"))
            aboutImage.save(QDir(qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR"))
                                .filePath(QStringLiteral("about-%1.png").arg(dark ? "dark" : "light")));
        // The pixel is left of the labels that start at 8 and below the lowest box, which ends at
        // 162.
        EXPECT_EQ(aboutImage.pixelColor(4, 200), QApplication::palette().color(QPalette::Window));
        expectBoxes({B{about.TitleLabel, {8, 0, 422, 54}}, B{about.CreditsLabel, {8, 71, 422, 43}},
                     B{about.AuthorLabel, {0, 0, 422, 30}}, B{about.VersionLabel, {8, 52, 422, 20}},
                     B{about.TrademarkLabel, {8, 110, 422, 24}}, B{about.DisclaimerLabel, {88, 142, 259, 20}}});
        expectReadable(&about, QStringLiteral("about"));
        delete &about;
        WindowDiscl& disclaimer = WindowDiscl::instance();
        EXPECT_EQ(disclaimer.size(), QSize(600, 400));
        expectBoxes({B{disclaimer.DisclaimerText, {0, 0, 600, 400}}});
        // grab() renders a widget whether or not it is on screen, so there is no show() here. The
        // image serves just the optional screenshot.
        const QImage disclaimerImage = disclaimer.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("KESTROVA_SCREENSHOT_DIR"))
            disclaimerImage.save(QDir(qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR"))
                                     .filePath(QStringLiteral("disclaimer-%1.png").arg(dark ? "dark" : "light")));
        expectReadable(&disclaimer, QStringLiteral("disclaimer"));
        delete &disclaimer;
    }
}

// Follows the link from the About window to the disclaimer and checks the agreement's text both as
// shown and as stored.
TEST_F(WindowsLookTest, AboutShowsTheVersionAndItsLinkOpensOneDisclaimer)
{
    MainWindow::instance().show();
    WindowAbout& about = WindowAbout::instance();
    about.showOverOwner();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.size(), QSize(438, 221));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.TitleLabel->text(), QStringLiteral("Kestrova"));
    EXPECT_EQ(about.VersionLabel->text(), QStringLiteral("Version 5.3.0 (64bit)"));
    EXPECT_EQ(about.VersionLabel->text().size(), 21);
    EXPECT_EQ(about.AuthorLabel->text(), QStringLiteral("Written by Quillmar"));
    EXPECT_TRUE(about.TrademarkLabel->text().startsWith(QStringLiteral("FFmpeg is a trademark of ")));
    EXPECT_EQ(about.DisclaimerLabel->text(), QStringLiteral("Disclaimer"));
    EXPECT_EQ(about.DisclaimerLabel->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(&WindowAbout::instance(), &about);

    // A press on the link and its release, here off the link.
    const auto click = [&](QPoint releaseAt, bool first) {
        // The press lands inside the link, which is 259 by 20. sendEvent() delivers it before
        // returning, so the result can be checked at once.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10),
                          about.DisclaimerLabel->mapToGlobal(QPointF(20, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(about.DisclaimerLabel, &press);
        // Checked on the first click alone, because by the second one the disclaimer is already
        // open.
        if (first) {
            EXPECT_EQ(WindowDiscl::existing(), nullptr) << "the press alone opens nothing";
        }
        // Qt sends a release to the widget that took the press, even when the pointer has left it,
        // so this one goes to the link as well. No button is listed as held, since the left one
        // has just gone up.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(releaseAt),
                            about.DisclaimerLabel->mapToGlobal(QPointF(releaseAt)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(about.DisclaimerLabel, &release);
    };
    // The point (300, 60) is outside the 259 by 20 link in both directions, so the disclaimer must
    // open wherever the button is let go.
    click(QPoint(300, 60), true);
    WindowDiscl* disclaimer = WindowDiscl::existing();
    ASSERT_NE(disclaimer, nullptr);
    EXPECT_TRUE(disclaimer->isVisible());
    EXPECT_EQ(disclaimer->windowTitle(), QStringLiteral("Disclaimer"));
    EXPECT_EQ(disclaimer->size(), QSize(600, 400));
    EXPECT_EQ(disclaimer->minimumSize(), QSize(400, 300));
    EXPECT_TRUE(disclaimer->DisclaimerText->isReadOnly());
    const QString text = disclaimer->DisclaimerText->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("End User License Agreement\n")));
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    EXPECT_TRUE(text.contains(QStringLiteral("\u201c")) && text.contains(QStringLiteral("\u201d")));
    EXPECT_TRUE(text.contains(QStringLiteral("\u00a9")));
    EXPECT_TRUE(text.contains(QStringLiteral("Quillmar"))
                && text.contains(QStringLiteral("ffmpeg"), Qt::CaseInsensitive));
    // The stored text ends its lines with CR LF, while toPlainText() above gives bare line feeds,
    // so the two forms are checked separately.
    const QString stored = WindowDiscl::agreementText();
    EXPECT_TRUE(stored.endsWith(QStringLiteral("\r\n")));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(stored.count(QStringLiteral("\r\n")), stored.count(QLatin1Char('\n')));
    // Counted in UTF-8 bytes; a text cut short would fall below this.
    EXPECT_GT(stored.toUtf8().size(), 7000);

    // Again: the same window. Closing About leaves it open.
    click(QPoint(20, 10), false);
    EXPECT_EQ(WindowDiscl::existing(), disclaimer);
    // existing() could still return the first window if a second had been opened, so the windows
    // are counted too.
    EXPECT_EQ(windowsNamed(QStringLiteral("WindowDiscl")).size(), 1);
    EXPECT_TRUE(userCloses(&about));
    // A deletion put off until the event loop runs can happen here, before existing() is asked.
    // The reference to the About window must not be used from here on.
    runPendingEvents();
    EXPECT_EQ(WindowAbout::existing(), nullptr);
    EXPECT_EQ(WindowDiscl::existing(), disclaimer);
    EXPECT_TRUE(disclaimer->isVisible());
}

} // namespace
} // namespace kestrova::test
