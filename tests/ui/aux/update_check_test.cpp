// The program's update check: the checks of the main window against an
// https server on the loopback interface, in both modes, with the software
// update window and the help menu.

#include "aux_fixture.h"
#include "loopback_server.h"

#include "controls/canvas.h"
#include "platform/http_socket.h"
#include "prefs/update_check.h"
#include "ui/aux/window_about.h"
#include "ui/aux/window_update.h"
#include "ui/main/mode_timer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace kestrova::test {
namespace {

// Runs the main window's own check against a local https server. A test sets the server's answer
// with answerWith, runs check in one mode, then looks at what is left: the update window, the
// messages and the requests the server counted. These outlive a check, so a test that loops over
// cases calls forget before each.
class UpdateCheckTest : public AuxTest {
protected:
    void SetUp() override
    {
        AuxTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that does not listen.
        ASSERT_TRUE(server.isListening());
        makeWindow();
        // The server's certificate is accepted only through this configuration; the test of
        // failing requests puts Qt's default one back to have it refused.
        window->DataSocket->setTlsConfigurationForTesting(LoopbackHttpsServer::trustingClient());
        // Connects directly whatever proxy the machine is set up with: a proxy elsewhere could not
        // reach this machine's loopback address.
        window->DataSocket->setProxyForTesting(QNetworkProxy(QNetworkProxy::NoProxy));
        prefs().UpdateVersionFileAddress = server.address();
        // The two page addresses are only compared with what openedPages records or with the
        // message shown, so nothing has to answer there.
        prefs().WebSiteAddress = QStringLiteral("https://maker.test/");
        prefs().DownloadPageAddress = QStringLiteral("https://maker.test/download.html");
    }

    // Silent tells the user of a newer version and of nothing else; OnRequest tells the outcome
    // whatever it is.
    enum Mode { Silent, OnRequest };
    // One check in the mode: the silent one as start-up arms it, the other
    // as the help menu starts it; returns when its answer has been handled.
    void check(Mode mode)
    {
        // The flag marks the check as silent; a check on request clears it. The timer's handler is
        // called directly, so the check starts without waiting for a tick.
        if (mode == Silent) {
            window->CheckOnlineGhost = true;
            window->Updater->setMode(ModeTimer::ModeSingle);
            window->Updater_Action();
        } else {
            window->checkForUpdateOnRequest();
        }
        // Where no request was started the socket is idle already and the wait ends at once. A
        // wait that runs out after 15 seconds is not failed here; the caller's expectations have
        // to show it.
        runEventsUntil([&] { return !window->DataSocket->isBusy(); }, 15000);
        runPendingEvents();
    }
    // The answer stays in force for every later request until it is set again; forget leaves it
    // alone.
    void answerWith(int status, const QByteArray& body)
    {
        server.status = status;
        server.body = body;
    }

    void expectNewer(const QString& shown)
    {
        WindowUpdate* update = WindowUpdate::existing();
        // ASSERT in a helper leaves only the helper: it spares the lines below a null pointer, and
        // the calling test goes on.
        ASSERT_NE(update, nullptr);
        EXPECT_TRUE(update->isVisible());
        EXPECT_EQ(update->windowTitle(), QStringLiteral("Software Update"));
        // isVisibleTo asks whether the button would show with its window, so a hidden button is
        // told apart from a hidden window.
        EXPECT_TRUE(update->DownloadSiteButton->isVisibleTo(update));
        EXPECT_EQ(update->UpdateHeadlineLabel->text(), QStringLiteral("A new version of Kestrova is available!"));
        EXPECT_EQ(update->UpdateVersionLabel->text(),
                  QStringLiteral("Kestrova ") + shown + QStringLiteral(" is now available -- you have version 5.3.0"));
        // The version is text from the server. As plain text "9.0<img src=x>" appears character
        // for character; a label that detects rich text could take it for markup.
        EXPECT_EQ(update->UpdateVersionLabel->textFormat(), Qt::PlainText);
    }
    void expectUpToDate()
    {
        WindowUpdate* update = WindowUpdate::existing();
        ASSERT_NE(update, nullptr);
        EXPECT_TRUE(update->isVisible());
        EXPECT_FALSE(update->DownloadSiteButton->isVisibleTo(update));
        EXPECT_EQ(update->UpdateHeadlineLabel->text(), QStringLiteral("You're up-to-date!"));
        EXPECT_EQ(update->UpdateVersionLabel->text(),
                  QStringLiteral("Kestrova 5.3.0 is currently the newest version available."));
    }
    void expectFailureMessage()
    {
        // Exactly one message, so messages must have been emptied before the check.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The update check failed.\n\n")))
            << messages[0].toStdString();
        // Some reason has to follow the fixed opening; its wording is left open.
        EXPECT_GT(messages[0].size(), QStringLiteral("The update check failed.\n\n").size());
    }
    // Deleting a null window does nothing, so it can be called when none was opened. The socket's
    // configuration, the preferences and the server's answer are not reset.
    void forget()
    {
        delete WindowUpdate::existing();
        messages.clear();
        server.requests.clear();
        server.connections = 0;
    }

    // gtest builds a new fixture for each test, so each has its own server, with counts that start
    // afresh.
    LoopbackHttpsServer server;
};

TEST_F(UpdateCheckTest, EachAnswerIsReportedInBothModes)
{
    enum Outcome { Newer, UpToDate, Failed };
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        Outcome outcome;
        // The text between the markers as the window must show it; read for Newer only.
        const char* shown;
    };
    // The installed version is 5.3.0. 5.2.10 and 4.13.0 have a larger number in a later field but
    // a smaller one before it, so they are not newer. The 25 digits exceed a 64-bit integer and
    // must still count as newer and be shown in full. The 404 answer and the oversized body both
    // carry a well-formed 9.0.0, so they show that the status and the size can fail a check by
    // themselves.
    const Case cases[] = {
        {"newer", 200, "<version>5.3.1</>", Newer, "5.3.1"},
        {"the same", 200, "<version>5.3.0</>", UpToDate, ""},
        {"a two-digit revision", 200, "<version>5.2.10</>", UpToDate, ""},
        {"a two-digit minor", 200, "<version>4.13.0</>", UpToDate, ""},
        {"a fourth field", 200, "<version>5.3.0.9</>", UpToDate, ""},
        {"a two-digit revision that spills over", 200, "<version>5.3.12</>", Newer, "5.3.12"},
        {"markers in capitals", 200, "<VERSION>6</>", Newer, "6"},
        {"letters after the digits", 200, "<version>5.3.1b</>", Newer, "5.3.1b"},
        {"25 digits", 200, "<version>1234567890123456789012345</>", Newer, "1234567890123456789012345"},
        {"markup", 200, "<version>9.0<img src=x></>", Newer, "9.0<img src=x>"},
        {"a missing file", 404, "<version>9.0.0</>", Failed, ""},
        {"a page without markers", 200, "<html>Sign in</html>", Failed, ""},
        {"a body of 1 MiB", 200, "<version>9.0.0</>" + QByteArray(1024 * 1024, 'x'), Failed, ""},
    };
    for (const Case& c : cases) {
        for (Mode mode : {Silent, OnRequest}) {
            SCOPED_TRACE(std::string(c.what) + (mode == Silent ? ", silent" : ", on request"));
            // A window left from the case before would satisfy expectNewer, or break the cases
            // that expect none.
            forget();
            answerWith(c.status, c.body);
            check(mode);
            EXPECT_EQ(server.requests, QStringList{QStringLiteral("GET /kestrova5.dat")});
            // Newer comes first because it is reported alike in both modes; the silent branch then
            // covers both remaining outcomes.
            if (c.outcome == Newer) {
                expectNewer(QString::fromUtf8(c.shown));
                EXPECT_TRUE(messages.isEmpty());
            } else if (mode == Silent) {
                EXPECT_EQ(WindowUpdate::existing(), nullptr);
                EXPECT_TRUE(messages.isEmpty());
            } else if (c.outcome == UpToDate) {
                expectUpToDate();
                EXPECT_TRUE(messages.isEmpty());
            } else {
                EXPECT_EQ(WindowUpdate::existing(), nullptr);
                expectFailureMessage();
            }
        }
    }
}

TEST_F(UpdateCheckTest, ARequestThatFailsIsSilentAtStartAndToldOnRequest)
{
    // A newer version waits on the server, so a request that got through would open the window and
    // fail the test.
    answerWith(200, "<version>9.0.0</>");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Whether the server sees a connection at all. Even where it does, no HTTP request may
        // follow.
        bool reachesServer;
    };
    const Case cases[] = {
        {"an untrusted certificate",
         [&] { window->DataSocket->setTlsConfigurationForTesting(QSslConfiguration::defaultConfiguration()); }, true},
        {"a refused connection",
         [&] {
             // Port 0 lets the system pick a free port; closing the listener leaves a port number
             // where nothing listens, so the connection is refused.
             QTcpServer closed;
             closed.listen(QHostAddress::LocalHost, 0);
             const quint16 port = closed.serverPort();
             closed.close();
             prefs().UpdateVersionFileAddress = QStringLiteral("https://127.0.0.1:%1/kestrova5.dat").arg(port);
         },
         false},
        {"a plain http address",
         [&] {
             // The same host and port, with only the scheme changed: the address must be turned
             // down before any connection is made.
             prefs().UpdateVersionFileAddress =
                 server.address().replace(QStringLiteral("https:"), QStringLiteral("http:"));
         },
         false},
    };
    for (const Case& c : cases) {
        for (Mode mode : {Silent, OnRequest}) {
            SCOPED_TRACE(std::string(c.what) + (mode == Silent ? ", silent" : ", on request"));
            forget();
            // Both settings are put back before arrange, which changes one of them; otherwise a
            // case would inherit the fault of the one before.
            window->DataSocket->setTlsConfigurationForTesting(LoopbackHttpsServer::trustingClient());
            prefs().UpdateVersionFileAddress = server.address();
            c.arrange();
            check(mode);
            // The server's side of the handshake.
            if (c.reachesServer)
                runEventsUntil([&] { return server.connections > 0; }, 5000);
            else
                runEventsUntil([&] { return false; }, 50);
            EXPECT_TRUE(server.requests.isEmpty());
            // Compared both ways. The client may give up before the server has counted the
            // connection, so an expected one gets up to 5 seconds to appear, and an unwanted one
            // gets 50 ms to betray itself.
            EXPECT_EQ(server.connections > 0, c.reachesServer);
            EXPECT_EQ(WindowUpdate::existing(), nullptr);
            if (mode == Silent) {
                EXPECT_TRUE(messages.isEmpty());
            } else
                expectFailureMessage();
        }
    }
}

TEST_F(UpdateCheckTest, ALaterAnswerRefillsTheOneWindowAndItsButtonOpensTheDownloadPage)
{
    answerWith(200, "<version>5.3.1</>");
    check(Silent);
    WindowUpdate* first = WindowUpdate::existing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(WindowUpdate::DesignWidth, WindowUpdate::DesignHeight));
    const QPoint where = first->pos();

    // The user asks while it is open: the same window, refilled in place.
    answerWith(200, "<version>5.3.0</>");
    check(OnRequest);
    EXPECT_EQ(WindowUpdate::existing(), first);
    EXPECT_EQ(first->pos(), where);
    expectUpToDate();
    // Counts windows by name, which would also find a second one that existing() does not return.
    EXPECT_EQ(windowsNamed(QStringLiteral("WindowUpdate")).size(), 1);
    // Escape does nothing while the button is hidden.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and leaves the event with the caller, so the one on the stack can
    // be sent again below.
    QApplication::sendEvent(first, &escape);
    runPendingEvents();
    EXPECT_EQ(WindowUpdate::existing(), first);
    EXPECT_TRUE(openedPages.isEmpty());

    // A newer version again brings the button back; Escape presses it.
    answerWith(200, "<version>5.4</>");
    check(OnRequest);
    expectNewer(QStringLiteral("5.4"));
    // From here on first is no longer used: pressing the button also closes the window, and
    // existing() must then give null.
    QApplication::sendEvent(first->DownloadSiteButton, &escape);
    runPendingEvents();
    EXPECT_EQ(openedPages, QStringList{QStringLiteral("https://maker.test/download.html")});
    EXPECT_EQ(WindowUpdate::existing(), nullptr);

    // A new window after that; the click does the same.
    check(OnRequest);
    // The check before it got the 5.4 answer again, as none was set since.
    ASSERT_NE(WindowUpdate::existing(), nullptr);
    WindowUpdate::existing()->DownloadSiteButton->click();
    runPendingEvents();
    // The list is not emptied in between: one page from Escape, one from the click.
    EXPECT_EQ(openedPages.size(), 2);
    EXPECT_EQ(WindowUpdate::existing(), nullptr);
}

TEST_F(UpdateCheckTest, TheHelpMenuOffersTheCheckTheWebSiteAndAbout)
{
    window->show();
    // Away to the left, so that the menu fits the test's screen where it is asked to open.
    window->move(-500, 0);
    const auto openMenu = [&]() -> QMenu* {
        // The arguments differ from the place checked below: the menu opens at a fixed point of
        // the button, (10, 14).
        EXPECT_FALSE(window->HelpButton_MouseDown(3, 30));
        QMenu* menu = window->findChild<QMenu*>(QStringLiteral("HelpMenu"));
        EXPECT_NE(menu, nullptr);
        return menu;
    };
    // Finds the entry by its text and triggers it from code, which does not close the menu, so it
    // is closed here. The failure is reached only when no entry matched.
    const auto choose = [&](QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                menu->close();
                runPendingEvents();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    };

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), window->HelpButton->mapToGlobal(QPoint(10, 14)));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Check For Update.."), QStringLiteral("Visit Kestrova website"),
                           QStringLiteral("About Kestrova")}));

    // Offline: only the dialog; no request, the mode left as it was.
    network.connected = false;
    // Set to true so that a change would be seen: a check on request that goes ahead clears it, as
    // the online step below expects.
    window->CheckOnlineGhost = true;
    choose(menu, QStringLiteral("Check For Update.."));
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral("No internet connection available.\n\nPlease make sure you have internet access.")});
    EXPECT_FALSE(window->DataSocket->isBusy());
    EXPECT_TRUE(window->CheckOnlineGhost);
    runEventsUntil([&] { return false; }, 50);
    EXPECT_TRUE(server.requests.isEmpty());

    // Online: one request, reported although nothing is newer.
    network.connected = true;
    answerWith(200, "<version>5.3.0</>");
    choose(openMenu(), QStringLiteral("Check For Update.."));
    // Cleared as soon as the entry is chosen, before the answer is in, since the answer is
    // reported by this mode.
    EXPECT_FALSE(window->CheckOnlineGhost);
    runEventsUntil([&] { return !window->DataSocket->isBusy(); }, 15000);
    runPendingEvents();
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("GET /kestrova5.dat")});
    expectUpToDate();

    choose(openMenu(), QStringLiteral("Visit Kestrova website"));
    EXPECT_EQ(openedPages, QStringList{QStringLiteral("https://maker.test/")});

    // "Visit Kestrova website" says why it opens nothing: no address, or
    // one that is not https.
    const struct {
        const char* address;
        const char* said;
    } visits[] = {{"", "This build of Kestrova has no web site address."},
                  {"http://maker.test/",
                   "The web site address http://maker.test/ is not opened: only https "
                   "addresses are."}};
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.address);
        prefs().WebSiteAddress = QLatin1String(visit.address);
        messages.clear();
        choose(openMenu(), QStringLiteral("Visit Kestrova website"));
        EXPECT_EQ(messages, QStringList{QLatin1String(visit.said)});
        // Still the one page opened by the https visit above.
        EXPECT_EQ(openedPages.size(), 1);
    }

    choose(openMenu(), QStringLiteral("About Kestrova"));
    WindowAbout* about = WindowAbout::existing();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    choose(openMenu(), QStringLiteral("About Kestrova"));
    // Choosing About again brings back the open window instead of making another.
    EXPECT_EQ(WindowAbout::existing(), about);
    EXPECT_EQ(windowsNamed(QStringLiteral("WindowAbout")).size(), 1);
}

// A build's own addresses are none (the default build's) or real ones:
// never an address of the names reserved for examples, which lead nowhere.
// Without an address the check asks nothing of the network in either mode,
// online or not, and the check the user asks for says so in the update
// window.
TEST_F(UpdateCheckTest, ABuildWithoutAnAddressAsksNothingAndSaysSo)
{
    // Asks the build's defaults directly, as SetUp has put the test's own addresses into the
    // preferences.
    for (const QString& address :
         {DefaultUpdateVersionFileAddress(), DefaultWebSiteAddress(), DefaultDownloadPageAddress()}) {
        const QString host = QUrl(address).host();
        EXPECT_TRUE(address.isEmpty()
                    || (isSecureAddress(address) && !host.endsWith(QLatin1String(".example"))
                        && !host.endsWith(QLatin1String(".test")) && !host.endsWith(QLatin1String(".invalid"))))
            << address.toStdString();
    }
    // Drops the addresses from SetUp; the update address is then cleared as well, because a build
    // may carry one of its own.
    prefs() = Preferences{};
    prefs().UpdateVersionFileAddress.clear();
    answerWith(200, "<version>9.0.0</>");
    // Offline on request must not give the "No internet connection" message either: the lack of an
    // address is settled before the network is looked at.
    for (const bool online : {true, false}) {
        network.connected = online;
        for (Mode mode : {Silent, OnRequest}) {
            SCOPED_TRACE(std::string(online ? "online" : "offline") + (mode == Silent ? ", silent" : ", on request"));
            forget();
            check(mode);
            runEventsUntil([&] { return false; }, 50);
            // Stricter than counting requests: not even a connection may be opened.
            EXPECT_EQ(server.connections, 0);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            WindowUpdate* update = WindowUpdate::existing();
            if (mode == Silent) {
                EXPECT_EQ(update, nullptr);
                continue;
            }
            ASSERT_NE(update, nullptr);
            EXPECT_TRUE(update->isVisible());
            EXPECT_FALSE(update->DownloadSiteButton->isVisibleTo(update));
            EXPECT_EQ(update->UpdateHeadlineLabel->text(), QStringLiteral("Kestrova 5.3.0 checks for no updates."));
            EXPECT_EQ(update->UpdateVersionLabel->text(),
                      QStringLiteral("Built without an update address, it asks nothing of the network."));
            // Both lines fit the window.
            for (const QLabel* label : {update->UpdateHeadlineLabel, update->UpdateVersionLabel})
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
        }
    }
}

} // namespace
} // namespace kestrova::test
