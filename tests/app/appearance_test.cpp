// The desktop appearance asks the portal without waiting: a portal on a
// private bus, answering from a thread of its own (as a real one answers
// from its own process), now or when the test lets it.

#include "app/appearance.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>

using namespace kestrova;

namespace {

// The fixture registers the fake under this name and path, and the fake answers settings questions
// for this interface only, so all three must match what the appearance asks for.
constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// A bus of the test's own (no service is started on demand on it).
class PrivateBus {
public:
    // Failure is not reported here: if the daemon is missing, the folder or file is unusable or
    // the daemon prints nothing in time, the address stays empty, and the fixture tests for that.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !folder.isValid())
            return;
        const QString config = folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // unix:dir lets the daemon pick its own socket name inside the temporary folder, so the
        // address is known only once the daemon prints it.
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                  "<allow own=\"*\"/></policy></busconfig>")
                       .arg(folder.path())
                       .toUtf8());
        file.close();
        // The bus ends with the test program, however it ends.
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Without forking, the daemon stays the direct child that kill() and the death signal
        // reach. The address goes to descriptor 1, the output read below.
        process.start(daemon,
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (kestrova::test::waitPatiently([this](int ms) { return process.waitForReadyRead(ms); }, 10000))
            address = QString::fromUtf8(process.readLine()).trimmed();
    }
    // The daemon is ended here, before the members are destroyed, so its socket folder is removed
    // only afterwards.
    ~PrivateBus()
    {
        process.kill();
        kestrova::test::waitForEnd(process, 5000);
    }
    // Qt keeps connections by name and hands back an existing one for a name in use, so each name
    // must be disconnected before the next test connects to its own bus.
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }

    QTemporaryDir folder;
    QProcess process;
    QString address;
};

// The portal's colour-scheme setting. "Ping" of any interface answers at
// once: its answer comes after every answer sent before it.
class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Runs on the portal's thread while the test reads and sets the same fields, hence the lock.
    // True means the message is dealt with, even if its reply is only being held.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex);
        if (message.member() == QLatin1String("Ping")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != QLatin1String(kSettings))
            return false;
        // Recorded before the refusal below, so a ReadOne that gets an error still counts as
        // asked.
        asked << message.member();
        if (message.member() == QLatin1String("ReadOne") && !knowsReadOne) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("no ReadOne")));
            return true;
        }
        QVariant value = QVariant::fromValue(QDBusVariant(QVariant(uint(scheme))));
        if (message.member() == QLatin1String("Read"))
            value = QVariant::fromValue(QDBusVariant(value)); // the older form wraps it twice
        QDBusMessage reply = message.createReply(value);
        // Only this value reply can be held; Ping and the UnknownMethod error go out regardless.
        // There is room for one, so a second would replace the first.
        if (hold) {
            held = reply;
            heldOn = connection;
        } else {
            connection.send(reply);
        }
        return true;
    }
    // Set from the test while the bus thread may be answering.
    void setHold(bool value)
    {
        QMutexLocker lock(&mutex);
        hold = value;
    }
    void setKnowsReadOne(bool value)
    {
        QMutexLocker lock(&mutex);
        knowsReadOne = value;
    }
    // Works whichever comes first: a question already held is answered now, and one still on its
    // way finds hold cleared and is answered on arrival.
    void release()
    {
        QMutexLocker lock(&mutex);
        hold = false;
        if (heldOn)
            heldOn->send(held);
    }

    QMutex mutex;
    QStringList asked;
    uint scheme = DesktopAppearance::PreferDark;
    bool knowsReadOne = true;
    bool hold = false;
    QDBusMessage held;
    // Empty until a reply has been held; QDBusConnection has no default constructor.
    std::optional<QDBusConnection> heldOn;
};

// An appearance on the client's bus that has sent its question, and the
// count of its changes.
struct Asking {
    explicit Asking(const QDBusConnection& bus) : appearance(bus)
    {
        // Connected before the question is sent, so no change can go uncounted.
        QObject::connect(&appearance, &DesktopAppearance::changed, [this] { ++changed; });
        appearance.ask();
    }
    DesktopAppearance appearance;
    int changed = 0;
};

// The appearance under test lives on the test's thread with the client connection, while the
// portal answers on a second thread through its own connection. Tests can therefore block on a
// call, or leave replies undelivered by not running events, without stopping the portal.
class DesktopAppearanceAsync : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.address.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        // The palette must be light (lightness runs from 0 to 255), so that a dark result can only
        // have come from the portal.
        ASSERT_FALSE(QGuiApplication::palette().color(QPalette::Window).lightness() < 128) << "a light palette";
        // Calls are handled in the thread the object belongs to. Left on the test's thread, the
        // portal could not answer while pingPortal() blocks that thread.
        portal.moveToThread(&thread);
        thread.start();
        service = bus.connect(QStringLiteral("portal"));
        ASSERT_TRUE(service->isConnected());
        // The object is registered before the name is taken, so whoever finds the name also finds
        // the object.
        ASSERT_TRUE(service->registerVirtualObject(QString::fromLatin1(kPath), &portal));
        ASSERT_TRUE(service->registerService(QString::fromLatin1(kService)));
        client = bus.connect(QStringLiteral("client"));
        ASSERT_TRUE(client->isConnected());
    }
    // Also runs after a skip or a failed SetUp, so either connection may be unset. The copies are
    // dropped before disconnecting by name, and the thread is ended because destroying a running
    // QThread aborts the program.
    void TearDown() override
    {
        if (service) {
            service->unregisterObject(QString::fromLatin1(kPath));
            service.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        }
        if (client) {
            client.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        }
        thread.quit();
        thread.wait();
    }
    // Returns once every answer the portal has sent has reached the client.
    void pingPortal()
    {
        const QDBusMessage ping =
            QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                           QStringLiteral("test.Probe"), QStringLiteral("Ping"));
        // The bus keeps one sender's messages in order, so earlier replies are in once this one
        // is. QDBus::Block runs no event loop, so their signals have not yet been delivered to the
        // test's thread.
        ASSERT_EQ(client->call(ping, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    }
    // Runs the event loop until `changed` has been emitted `count` times in
    // all (false when it is not, within ten seconds on a quiet machine).
    bool waitForChanges(const int& changes, int count)
    {
        const QDeadlineTimer deadline(kestrova::test::patientMs(10000));
        while (changes < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        // Too many changes fail as well: waiting for 1 and finding 2 ends the loop but returns
        // false.
        return changes == count;
    }
    QStringList asked()
    {
        QMutexLocker lock(&portal.mutex);
        return portal.asked;
    }

    // Declared first and so destroyed last, after the portal, the thread and both connections.
    PrivateBus bus;
    FakePortal portal;
    QThread thread;
    std::optional<QDBusConnection> service;
    std::optional<QDBusConnection> client;
};

} // namespace

TEST_F(DesktopAppearanceAsync, AnAnswerInBeforeTheFirstQuestionDecidesItWithoutAChange)
{
    Asking asking(*client);
    DesktopAppearance& appearance = asking.appearance;
    const int& changed = asking.changed;
    pingPortal();
    // No events have run since the question, so this call itself has to pick up the reply that is
    // already in. Running them afterwards must not announce it as a change.
    EXPECT_TRUE(appearance.isDark());
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(asked(), QStringList{QStringLiteral("ReadOne")});
}

TEST_F(DesktopAppearanceAsync, ALateAnswerIsNotWaitedForAndChangesTheAppearanceWhenItComes)
{
    portal.setHold(true);
    Asking asking(*client);
    DesktopAppearance& appearance = asking.appearance;
    const int& changed = asking.changed;
    // This first look settles on light, which makes the later dark answer a real change, counted
    // once.
    EXPECT_FALSE(appearance.isDark()) << "the palette decides while the portal is silent";
    portal.release();
    ASSERT_TRUE(waitForChanges(changed, 1));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(changed, 1);
}

TEST_F(DesktopAppearanceAsync, AnOlderPortalIsAskedWithReadAndItsAnswerTaken)
{
    portal.setKnowsReadOne(false);
    Asking asking(*client);
    DesktopAppearance& appearance = asking.appearance;
    const int& changed = asking.changed;
    // Brings in the refusal of ReadOne, but Read is asked only after that refusal is handled, so
    // the next look still gets the palette's light. Read's answer then turns it dark, taking the
    // count from 0 to 1.
    pingPortal();
    EXPECT_FALSE(appearance.isDark()) << "the second question is still out";
    ASSERT_TRUE(waitForChanges(changed, 1));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("ReadOne"), QStringLiteral("Read")}));
}
