/*
 * Tests VPUpdateChecker against a local TestHttpServer whose base address goes into
 * TAVREL_UPDATE_BASE_URL. Message boxes are answered by a hook that records each box and returns
 * m_answer. Desktop URL opening for the listed schemes is caught into m_opened, so no test reaches
 * the real desktop. Settings are cleared in SetUp, so each test starts as a first run unless it
 * stores runtimes or a device id itself. Tests trigger a request and then wait on the finished
 * signal of the checker's child QNetworkAccessManager, so assertions run only after the checker
 * has handled the reply.
 */
#include "MessageCapture.h"
#include "OpenedUrls.h"
#include "TestHttpServer.h"
#include "VPModalBox.h"
#include "VPSettings.h"
#include "VPUpdateChecker.h"

#include "TavrelBuildConfig.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The install path gets "{}" in SetUp, so the notice a first run sends always gets an answer.
const QString kUpdatePath = QStringLiteral("/API/update_information/");
const QString kInstallPath = QStringLiteral("/API/install_success/");

// What the hook saw of one box; defaultButton is NoButton when the box had no default button.
struct ShownBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// Also covers schemes the checker is expected to refuse, so any attempt to open them lands in
// m_opened and fails the expected count.
const char *const kInterceptedSchemes[] = {"http", "https", "file", "javascript", "tavrel-test"};

class VPUpdateCheckerTest : public testing::Test {
protected:
    // The environment variable is set before any checker in a test is constructed, so every
    // request goes to m_server.
    void SetUp() override
    {
        VPSettings::settings().clear();
        qputenv("TAVREL_UPDATE_BASE_URL", m_server.baseUrl().toUtf8());
        m_server.setReply(kInstallPath, 200, "{}");
        // The hook records the box and returns the preset answer instead of showing it.
        VPModalBox::setAnswerHook([this](const QMessageBox &box) {
            m_boxes.append({box.icon(), box.windowTitle(), box.text(), box.standardButtons(),
                            box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton});
            return m_answer;
        });
        for (const char *scheme : kInterceptedSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_opened, "open");
    }
    // The hook captures this, so it is removed before the fixture goes away.
    void TearDown() override
    {
        for (const char *scheme : kInterceptedSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        VPModalBox::setAnswerHook(nullptr);
        qunsetenv("TAVREL_UPDATE_BASE_URL");
    }

    // Runs the event loop until the checker's network has finished one more
    // reply, which the checker has handled by then. `trigger` sends it.
    static bool awaitReply(VPUpdateChecker &checker, const std::function<void()> &trigger = {})
    {
        // The spy exists before trigger runs, so a reply that finishes during the call is still
        // counted; wait gives up after 30 seconds and returns false.
        QSignalSpy replies(checker.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
        if (trigger)
            trigger();
        return replies.wait(30000);
    }
    // One wait can end after a single reply, so it loops until the spy holds count signals; with
    // one recorded and count 2 it waits once more.
    static bool waitForReplies(QSignalSpy &replies, int count)
    {
        while (replies.count() < count) {
            if (!replies.wait(30000))
                return false;
        }
        return true;
    }
    static bool checkAndAwait(VPUpdateChecker &checker, bool manual)
    {
        return awaitReply(checker, [&checker, manual] { checker.checkUpdate(manual); });
    }

    TestHttpServer m_server;
    QList<ShownBox> m_boxes;
    // No by default, so an offer is declined unless a test sets another answer.
    QMessageBox::StandardButton m_answer = QMessageBox::No;
    OpenedUrls m_opened;
};

} // namespace

// With cleared settings, constructing a checker sends the install notice by itself; the inner
// scope destroys that checker before the second one is built.
TEST_F(VPUpdateCheckerTest, FirstRunOfAVersionSendsTheInstallNoticeOnce)
{
    {
        VPUpdateChecker checker;
        ASSERT_TRUE(awaitReply(checker));
    }
    EXPECT_EQ(VPSettings::runtimes(), 1);
    const QString deviceId = VPSettings::deviceID();
    EXPECT_FALSE(deviceId.isEmpty());

    ASSERT_EQ(m_server.requests().size(), 1);
    const TestHttpServer::Request &notice = m_server.requests()[0];
    EXPECT_EQ(notice.method, "GET");
    EXPECT_EQ(notice.url.path(), kInstallPath);
    // The device id is compared fully decoded, since it may hold characters that are encoded in
    // the query.
    const QUrlQuery query(notice.url);
    EXPECT_EQ(query.queryItemValue("product_id"), QString::number(TAVREL_PRODUCT_NUMBER));
    EXPECT_EQ(query.queryItemValue("version"), TAVREL_VERSION_TEXT);
    EXPECT_EQ(query.queryItemValue("device_id", QUrl::FullyDecoded), deviceId);
    EXPECT_EQ(notice.headers.value("content-type"), "application/json;charset=utf-8");

    // The next run counts on, keeps the identifier and sends no notice.
    m_server.setReply(kUpdatePath, 200, R"({"code":201})");
    // runtimes is now 1, so this checker sends only the update request.
    VPUpdateChecker checker;
    ASSERT_TRUE(awaitReply(checker, [&checker] { checker.checkUpdate(); }));
    EXPECT_EQ(VPSettings::runtimes(), 2);
    EXPECT_EQ(VPSettings::deviceID(), deviceId);
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[1].url.path(), kUpdatePath);
    EXPECT_EQ(QUrlQuery(m_server.requests()[1].url).queryItemValue("device_id", QUrl::FullyDecoded), deviceId);
    EXPECT_EQ(m_server.requests()[1].headers.value("content-type"), "application/json;charset=utf-8");
}

// The program holds the checker while it starts: the install notice of a
// first run and the start-up check wait for the release.
TEST_F(VPUpdateCheckerTest, HeldRequestsWaitForTheRelease)
{
    // Held: the run is counted at construction, but the notice and the queued check go out only
    // after release.
    m_server.setReply(kUpdatePath, 200, R"({"code":201})");
    VPUpdateChecker checker(nullptr, VPUpdateChecker::Start::Held);
    checker.checkUpdate();
    // The spy starts after checkUpdate, so the two replies it waits for are both from requests
    // sent by release.
    QSignalSpy replies(checker.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
    EXPECT_FALSE(replies.wait(500)) << "nothing is sent while held";
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(VPSettings::runtimes(), 1) << "the run is counted all the same";

    checker.release();
    ASSERT_TRUE(waitForReplies(replies, 2));
    ASSERT_EQ(m_server.requests().size(), 2);
    // Sent one after the other, they may come over two connections.
    QStringList paths{m_server.requests()[0].url.path(), m_server.requests()[1].url.path()};
    // Sorted, because the arrival order over two connections is not fixed.
    paths.sort();
    EXPECT_EQ(paths, QStringList({kInstallPath, kUpdatePath}));

    // Released, it sends at once.
    ASSERT_TRUE(awaitReply(checker, [&checker] { checker.checkUpdate(); }));
    // The third request proves that a released checker sends at once.
    EXPECT_EQ(m_server.requests().size(), 3);
}

// The stored id holds &, =, space, # and +; runtimes 5 makes this no first run, so the update
// request is the only request.
TEST_F(VPUpdateCheckerTest, StoredDeviceIdCannotAddQueryKeys)
{
    const QString hostile = QStringLiteral("id&product_id=1&version=9 #frag+x");
    VPSettings::setDeviceID(hostile);
    VPSettings::setRuntimes(5);
    m_server.setReply(kUpdatePath, 200, R"({"code":201})");
    VPUpdateChecker checker;
    ASSERT_TRUE(checkAndAwait(checker, false));

    ASSERT_EQ(m_server.requests().size(), 1);
    const QUrlQuery query(m_server.requests()[0].url);
    // allQueryItemValues lists every occurrence, so an extra product_id or version item coming
    // from the id would show up as a second entry.
    EXPECT_EQ(query.allQueryItemValues("product_id"), QStringList{QString::number(TAVREL_PRODUCT_NUMBER)});
    EXPECT_EQ(query.allQueryItemValues("version"), QStringList{TAVREL_VERSION_TEXT});
    EXPECT_EQ(query.queryItemValue("device_id", QUrl::FullyDecoded), hostile);
}

TEST_F(VPUpdateCheckerTest, UpdateAnswersAreHandledAsTheUserChooses)
{
    // TAVREL_VERSION_TEXT joins the literal by string concatenation at compile time.
    const QString offerText = QStringLiteral(
        "A new version of Tavrel Video Player is available! \r\nTavrel Video Player 2.1.0 is now available---you "
        "have " TAVREL_VERSION_TEXT ". Would you like to download it now?");
    const QString newestText =
        QStringLiteral("Tavrel Video Player " TAVREL_VERSION_TEXT " is currently the newest version available.");
    // ignored is stored under Ignore_version beforehand, boxes is the expected number of boxes,
    // storedIgnore is Ignore_version afterwards, and opened is the URL expected to reach the
    // desktop (empty for none). For example, with 2.0.5 stored and Ignore chosen, the stored value
    // becomes 2.1.0. With 2.1.0 already stored, no box shows, even on a manual check. With 2.0.9
    // stored and No chosen, 2.0.9 stays.
    const struct {
        const char *name;
        QByteArray reply;
        bool manual;
        QString ignored;
        QMessageBox::StandardButton answer;
        int boxes;
        QString storedIgnore;
        QString opened;
    } cases[] = {
        {"offer accepted", R"({"code":400,"version":"2.1.0","download_url":"https://dl.example/setup?a=1"})", false, "",
         QMessageBox::Yes, 1, "", "https://dl.example/setup?a=1"},
        {"offer accepted over http", R"({"code":400,"version":"2.1.0","download_url":"http://dl.example/s"})", true, "",
         QMessageBox::Yes, 1, "", "http://dl.example/s"},
        {"offer declined", R"({"code":400,"version":"2.1.0","download_url":"https://dl.example/s"})", true, "",
         QMessageBox::No, 1, "", ""},
        {"offer ignored", R"({"code":400,"version":"2.1.0","download_url":"https://dl.example/s"})", false, "2.0.5",
         QMessageBox::Ignore, 1, "2.1.0", ""},
        {"ignored version offered again", R"({"code":400,"version":"2.1.0","download_url":"https://dl.example/s"})",
         true, "2.1.0", QMessageBox::Yes, 0, "2.1.0", ""},
        {"newer than ignored", R"({"code":400,"version":"2.1.0","download_url":"https://dl.example/s"})", true, "2.0.9",
         QMessageBox::No, 1, "2.0.9", ""},
        {"file address", R"({"code":400,"version":"2.1.0","download_url":"file:///etc/passwd"})", true, "",
         QMessageBox::Yes, 1, "", ""},
        {"script address", R"j({"code":400,"version":"2.1.0","download_url":"javascript:alert(1)"})j", true, "",
         QMessageBox::Yes, 1, "", ""},
        {"custom scheme", R"({"code":400,"version":"2.1.0","download_url":"tavrel-test://run"})", true, "",
         QMessageBox::Yes, 1, "", ""},
        {"newest, asked for", R"({"code":201})", true, "", QMessageBox::Ok, 1, "", ""},
        {"newest, at start-up", R"({"code":201})", false, "", QMessageBox::Ok, 0, "", ""},
        // A check the user asked for says when it got no usable answer.
        {"unknown code, asked for", R"({"code":500})", true, "", QMessageBox::Ok, 1, "", ""},
        {"not JSON, asked for", "<html>busy</html>", true, "", QMessageBox::Ok, 1, "", ""},
        {"unknown code, at start-up", R"({"code":500})", false, "", QMessageBox::Ok, 0, "", ""},
        {"not JSON, at start-up", "<html>busy</html>", false, "", QMessageBox::Ok, 0, "", ""},
    };
    // Each case starts from cleared settings with runtimes 1, so no install notice is sent and the
    // single awaited reply is the update answer.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VPSettings::settings().clear();
        VPSettings::setRuntimes(1);
        if (!c.ignored.isEmpty())
            VPSettings::settings().setValue("Ignore_version", c.ignored);
        m_boxes.clear();
        m_opened.urls.clear();
        m_answer = c.answer;
        m_server.setReply(kUpdatePath, 200, c.reply);

        // Created before the checker, so it catches warnings from the whole check.
        MessageCapture messages;
        VPUpdateChecker checker;
        ASSERT_TRUE(checkAndAwait(checker, c.manual));

        ASSERT_EQ(m_boxes.size(), c.boxes);
        // The branch is chosen by the reply text: "{"code":500}" and the HTML body contain neither
        // "400" nor "201", so they take the warning branch.
        if (c.boxes == 1) {
            const ShownBox &box = m_boxes[0];
            EXPECT_EQ(box.title, "Software Update");
            if (c.reply.contains("400")) {
                EXPECT_EQ(box.icon, QMessageBox::Question);
                EXPECT_EQ(box.text, offerText);
                EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore);
                EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
            } else if (c.reply.contains("201")) {
                EXPECT_EQ(box.icon, QMessageBox::Information);
                EXPECT_EQ(box.text, newestText);
                EXPECT_EQ(box.buttons, QMessageBox::Ok);
            } else {
                EXPECT_EQ(box.icon, QMessageBox::Warning);
                EXPECT_EQ(box.text, "Tavrel Video Player could not check for a newer version. The update service "
                                    "gave an answer that could not be read. Please try again later.");
                EXPECT_EQ(box.buttons, QMessageBox::Ok);
            }
        }
        // A missing key reads as an empty string, which matches the cases that store nothing.
        EXPECT_EQ(VPSettings::settings().value("Ignore_version").toString(), c.storedIgnore);
        EXPECT_EQ(m_opened.urls.size(), c.opened.isEmpty() ? 0 : 1);
        if (!c.opened.isEmpty() && !m_opened.urls.isEmpty()) {
            EXPECT_EQ(m_opened.urls[0].toString(), c.opened);
        }
        // A refused address is not silently dropped.
        const bool refused = c.answer == QMessageBox::Yes && c.boxes == 1 && c.opened.isEmpty();
        // True only for the file, javascript and custom-scheme cases: the user chose Yes on an
        // offer but nothing was opened, so one warning is expected.
        EXPECT_EQ(messages.messages(QtWarningMsg).size(), refused ? 1 : 0);
    }
}

// The manual flag is used up by the first answer, so later answers to the same checker stay quiet.
TEST_F(VPUpdateCheckerTest, NewestVersionBoxShowsOncePerManualCheck)
{
    VPSettings::setRuntimes(1);
    m_server.setReply(kUpdatePath, 200, R"({"code":201})");
    VPUpdateChecker checker;
    ASSERT_TRUE(checkAndAwait(checker, true));
    // The flag was used up: a second answer of the same request stays quiet.
    EXPECT_TRUE(checker.dealWithUpdate(R"({"code":201})"));
    EXPECT_EQ(m_boxes.size(), 1);
    EXPECT_FALSE(checker.dealWithUpdate("not json"));
}

// Even an answer shaped like an offer shows no box when it comes to the install notice; only a
// debug message naming the path is expected.
TEST_F(VPUpdateCheckerTest, AnswersOfTheInstallNoticeAreOnlyLogged)
{
    m_server.setReply(kInstallPath, 200, R"({"code":400,"version":"9.9.9","download_url":"https://dl.example/s"})");
    MessageCapture messages;
    VPUpdateChecker checker;
    ASSERT_TRUE(awaitReply(checker));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_TRUE(messages.messages(QtDebugMsg).contains(kInstallPath));
}

TEST_F(VPUpdateCheckerTest, NetworkFailureIsToldOnlyWhenAskedFor)
{
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "asked for" : "at start-up");
        VPSettings::setRuntimes(1);
        // The server drops each connection, so the checker gets a network error instead of an
        // answer.
        m_server.setDropConnections(true);
        m_boxes.clear();
        MessageCapture messages;
        VPUpdateChecker checker;
        ASSERT_TRUE(checkAndAwait(checker, manual));
        // Qt may send the request once more after the connection drops.
        EXPECT_GE(m_server.requests().size(), 1);
        // Exactly one warning, whether the check was manual or not; only the box depends on
        // manual.
        EXPECT_EQ(messages.messages(QtWarningMsg), QStringList{"get return data is failed!"});
        ASSERT_EQ(m_boxes.size(), manual ? 1 : 0);
        if (manual) {
            EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(m_boxes[0].text.startsWith("Tavrel Video Player could not check for a newer version. The "
                                                   "update service could not be reached ("))
                << m_boxes[0].text.toStdString();
        }
    }
}

// This test has no fixture, so it clears settings itself at the end.
TEST(VPUpdateCheckerDeviceId, RandomPerUserAndAStoredHardwareAddressIsReplaced)
{
    // A lowercase version-4 UUID without braces.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const struct {
        const char *name;
        QVariant stored; // invalid: nothing stored
        bool kept;
    } cases[] = {
        {"nothing stored", QVariant(), false},
        {"empty", QString(), false},
        {"MAC address", QString("52:54:00:12:34:56"), false},
        {"MAC address, upper case with dashes", QString("52-54-00-AB-CD-EF"), false},
        {"an earlier random id", QString("{6b1f3c2e-58a4-4b7d-9e0a-2d4c7f81a953}"), true},
        {"this version's random id", QString("0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b"), true},
    };
    // Kept ids (braced or not) come back unchanged; any other stored value, or none, is replaced
    // by a new UUID that is not a hardware address.
    for (const auto &c : cases) {
        VPSettings::settings().clear();
        if (c.stored.isValid())
            VPSettings::setDeviceID(c.stored.toString());
        const QString id = VPUpdateChecker::storedOrNewDeviceId();
        if (c.kept) {
            EXPECT_EQ(id, c.stored.toString()) << c.name;
        } else {
            EXPECT_TRUE(uuid.match(id).hasMatch()) << c.name << ": " << id.toStdString();
            EXPECT_FALSE(VPUpdateChecker::isHardwareAddress(id)) << c.name;
        }
        // The result is also stored, so a second call returns the same id.
        EXPECT_EQ(VPSettings::deviceID(), id) << c.name << ": stored under its key";
        // The next run keeps it.
        EXPECT_EQ(VPUpdateChecker::storedOrNewDeviceId(), id) << c.name;
    }
    // Two users (two stores) get different identifiers.
    EXPECT_NE(VPUpdateChecker::newDeviceId(), VPUpdateChecker::newDeviceId());
    // Nothing else clears the store after this test.
    VPSettings::settings().clear();
}
