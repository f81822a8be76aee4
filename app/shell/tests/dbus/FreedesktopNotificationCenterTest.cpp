// Plays the desktop's notification server on a private session bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/platform/FreedesktopNotificationCenter.h"
#include "app/shell/tests/dbus/PrivateBus.h"

namespace zorvan::shell {
namespace {

using namespace std::chrono_literals;
using Center = FreedesktopNotificationCenter;
// An upper bound only: each wait returns as soon as its condition holds.
constexpr int kWaitMs = 10'000;

// What Notify received, kept in order of arrival.
struct Posted {
  uint replacesId;
  QString summary;
  QString body;
};

// The part of the notification server's interface the centre uses. A silent server owns the
// name but never answers.
class FakeNotificationServer final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  FakeNotificationServer(QStringList capabilities, bool silent)
      : m_capabilities(std::move(capabilities)), m_silent(silent) {}

  std::vector<Posted> posted;

 public slots:
  QStringList GetCapabilities() {
    // The delayed reply is never sent, so the caller waits until its own timeout; the value
    // returned here is dropped.
    if (m_silent) setDelayedReply(true);
    return m_capabilities;
  }
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    if (m_silent) setDelayedReply(true);
    vendor = "Test";
    version = "1";
    specVersion = "1.2";
    return "fake-notifications";
  }
  uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap&, int) {
    posted.push_back({replacesId, summary, body});
    // A new notification gets the count of posts plus 40, so the first one is 41. A replacement
    // keeps the id it asked to replace.
    return replacesId != 0 ? replacesId : static_cast<uint>(posted.size()) + 40;
  }

 private:
  QStringList m_capabilities;
  bool m_silent;
};

class NotificationBusTest : public ::testing::Test {
 protected:
  // Fails the test before any name is claimed if the session bus is shared.
  void SetUp() override { testing::expectPrivateSessionBus(); }

  void TearDown() override {
    // The guard skips the clean-up when no server was started.
    if (m_serverBus.isConnected()) {
      m_serverBus.unregisterObject(Center::kPath);
      m_serverBus.unregisterService(Center::kService);
      // Disconnecting drops the "fake-server" connection, so a later connectToBus with that name
      // opens a fresh one instead of returning this one.
      QDBusConnection::disconnectFromBus(m_serverBus.name());
    }
  }

  // The server runs on a connection of its own, as another process would.
  FakeNotificationServer& startServer(QStringList capabilities, bool silent = false) {
    // The server gets a named connection of its own, while the centre uses the default session
    // connection, so every call goes across the bus.
    m_serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-server");
    m_server = std::make_unique<FakeNotificationServer>(std::move(capabilities), silent);
    EXPECT_TRUE(
        m_serverBus.registerObject(Center::kPath, m_server.get(), QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(m_serverBus.registerService(Center::kService));
    return *m_server;
  }

  // Posts and waits for the completion; what it answered.
  std::optional<NotificationFailure> post(Center& center, const NotificationRequest& request) {
    bool done = false;
    std::optional<NotificationFailure> answer;
    // The completion must run exactly once and never synchronously inside add(); the event loop is
    // spun until it does.
    center.add(request, [&](std::optional<NotificationFailure> failure) {
      EXPECT_FALSE(done) << "completion ran twice";
      done = true;
      answer = failure;
    });
    EXPECT_FALSE(done) << "completion ran inside add()";
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    return answer;
  }

  std::optional<NotificationAuthorization> authorize(Center& center) {
    std::optional<NotificationAuthorization> answer;
    // As in post(): the answer must not arrive synchronously, only once the event loop runs.
    center.requestAuthorization([&](NotificationAuthorization given) { answer = given; });
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kWaitMs));
    return answer;
  }

  // An unconnected placeholder until startServer replaces it.
  QDBusConnection m_serverBus{QString()};
  std::unique_ptr<FakeNotificationServer> m_server;
};

TEST_F(NotificationBusTest, ASecondPostOfTheSameIdentifierReplacesTheFirst) {
  auto& server = startServer({"body"});
  Center center(QDBusConnection::sessionBus());
  EXPECT_EQ(authorize(center), NotificationAuthorization::granted);
  // A request holds an identifier, a title and a body. The first post under zorvan.changes gets id
  // 41 (1 + 40), and the second under the same identifier passes 41 as replacesId.
  EXPECT_EQ(post(center, {"zorvan.changes", "First", "one"}), std::nullopt);
  EXPECT_EQ(post(center, {"zorvan.changes", "Second", "two"}), std::nullopt);
  EXPECT_EQ(post(center, {"zorvan.other", "Other", "three"}), std::nullopt);
  ASSERT_EQ(server.posted.size(), 3u);
  EXPECT_EQ(server.posted[0].replacesId, 0u);
  EXPECT_EQ(server.posted[1].replacesId, 41u);  // the id the server gave the first
  // A different identifier starts afresh with 0.
  EXPECT_EQ(server.posted[2].replacesId, 0u);
}

TEST_F(NotificationBusTest, TextIsEscapedOnlyForAServerThatReadsMarkup) {
  const NotificationRequest request{"zorvan.changes", "Profiles & <b>", "a <i>x</i> & \"y\""};
  for (const bool markup : {false, true}) {
    SCOPED_TRACE(markup ? "body-markup" : "plain");
    auto& server = startServer(markup ? QStringList{"body", "body-markup"} : QStringList{"body"});
    Center center(QDBusConnection::sessionBus());
    EXPECT_EQ(post(center, request), std::nullopt);
    ASSERT_EQ(server.posted.size(), 1u);
    // Only with the body-markup capability are &, <, > and " turned into entities, in the title as
    // well as the body.
    EXPECT_EQ(server.posted[0].summary, markup ? "Profiles &amp; &lt;b&gt;" : request.title);
    EXPECT_EQ(server.posted[0].body,
              markup ? "a &lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;" : request.body);
    // Tearing down by hand releases the name and the connection, so the next round can claim them
    // again; the fixture still calls TearDown at the end.
    TearDown();
  }
}

TEST_F(NotificationBusTest, WithoutAServerNothingIsGrantedAndPostsFailWithNoService) {
  Center center(QDBusConnection::sessionBus());
  // With no owner of the name, authorization is denied and a post fails with noService.
  EXPECT_EQ(authorize(center), NotificationAuthorization::denied);
  EXPECT_EQ(post(center, {"zorvan.changes", "T", "B"}), NotificationFailure::noService);
  // Pins noService to the number 1.
  EXPECT_EQ(static_cast<int>(NotificationFailure::noService), 1);
}

TEST_F(NotificationBusTest, ASilentServerEndsInATimeOutWithinTheLimit) {
  startServer({"body"}, true);
  // With a 500 ms limit, both calls have to end through that timeout, which the 5 s bound tells
  // apart from the 10 s wait.
  Center center(QDBusConnection::sessionBus(), 500ms);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(post(center, {"zorvan.changes", "T", "B"}), NotificationFailure::timedOut);
  // The name is owned but never answers, so the result is failed, not denied.
  EXPECT_EQ(authorize(center), NotificationAuthorization::failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(NotificationBusTest, ACompletionStillPendingWhenTheCentreGoesNeverRuns) {
  startServer({"body"}, true);
  bool ran = false;
  {
    // The centre is destroyed while the reply is pending. The 800 ms wait runs past the 300 ms
    // limit, so a completion fired by the timeout would show.
    Center center(QDBusConnection::sessionBus(), 300ms);
    center.add({"zorvan.changes", "T", "B"}, [&](auto) { ran = true; });
  }
  QTest::qWait(800);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace zorvan::shell

#include "FreedesktopNotificationCenterTest.moc"
