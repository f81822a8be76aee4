#include <gtest/gtest.h>

#include <QTextBoundaryFinder>
#include <memory>
#include <string>
#include <vector>

#include "app/panel/logic/ExplanationSession.h"
#include "app/panel/tests/FakeExplanationModel.h"
#include "app/panel/tests/PanelTestSupport.h"

namespace zorvan::panel {
namespace {

using contracts::AppLanguage;
using Phase = ExplanationSession::Phase;

using testing::FakeExplanationModel;

struct Fixture {
  FakeExplanationModel model;
  std::vector<std::string> events;
  std::unique_ptr<ExplanationSession> session;

  explicit Fixture(std::optional<QString> prompt = QStringLiteral("prompt"),
                   AppLanguage language = AppLanguage::brazilianPortuguese) {
    session = std::make_unique<ExplanationSession>(
        std::move(prompt), language, model,
        [this](std::string_view name) { events.emplace_back(name); });
  }
};

int graphemes(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

TEST(ExplanationSession, AsksTheModelExactlyOnceWithTheFixedRequest) {
  Fixture fixture;
  EXPECT_TRUE(fixture.session->showsExplainButton());
  fixture.session->request();
  EXPECT_EQ(fixture.session->phase(), Phase::working);
  EXPECT_FALSE(fixture.session->showsExplainButton());
  fixture.session->request();
  ASSERT_EQ(fixture.model.requests.size(), 1U);
  const ExplanationRequest& request = fixture.model.requests[0];
  EXPECT_EQ(request.instructions.size(), 331);
  EXPECT_EQ(request.instructions.count(u'\n'), 3);
  EXPECT_TRUE(request.instructions.startsWith(
      QStringLiteral("Explain a local Mac management check to its user. Write up to two plain "
                     "sentences.\nUse only")));
  EXPECT_TRUE(
      request.instructions.endsWith(QStringLiteral("or suggest changing system settings.")));
  EXPECT_EQ(request.prompt, QStringLiteral("prompt"));
  EXPECT_EQ(request.temperature, 0.2);
  EXPECT_EQ(request.maximumResponseTokens, 160);
  EXPECT_EQ(request.locale, QStringLiteral("pt-BR"));

  fixture.model.answer(QStringLiteral("  \n<b>Managed</b> camera access.\n "));
  EXPECT_EQ(fixture.session->phase(), Phase::explained);
  EXPECT_EQ(fixture.session->generated(), QStringLiteral("<b>Managed</b> camera access."));
  EXPECT_EQ(fixture.events, std::vector<std::string>{"explanation.complete"});
  EXPECT_FALSE(fixture.session->showsExplainButton());
}

TEST(ExplanationSession, EndsUnavailableAsItsCasesRequire) {
  struct Case {
    const char* what;
    std::function<void(FakeExplanationModel&)> setUp;
    bool asks;
    std::optional<QString> answer;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"unsupported locale",
       [](auto& model) { model.locales = {"en"}; },
       false,
       std::nullopt,
       {"explanation.unavailable"}},
      {"model not available",
       [](auto& model) { model.available = false; },
       false,
       std::nullopt,
       {"explanation.unavailable"}},
      {"request fails",
       [](auto&) {},
       true,
       std::nullopt,
       {"explanation.failed", "explanation.unavailable"}},
      {"white space only",
       [](auto&) {},
       true,
       QStringLiteral(" \n\t\u3000 "),
       {"explanation.unavailable"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Fixture fixture;
    test.setUp(fixture.model);
    fixture.session->request();
    EXPECT_EQ(fixture.model.requests.size(), test.asks ? 1U : 0U);
    if (test.asks) fixture.model.answer(test.answer);
    EXPECT_EQ(fixture.session->phase(), Phase::unavailable);
    EXPECT_EQ(fixture.events, test.events);
    EXPECT_FALSE(fixture.session->showsExplainButton());
  }
}

TEST(ExplanationSession, ShowsNoButtonWithoutPromptOrSupportedSystem) {
  Fixture noPrompt(std::nullopt);
  EXPECT_FALSE(noPrompt.session->showsExplainButton());
  noPrompt.session->request();
  EXPECT_EQ(noPrompt.session->phase(), Phase::idle);
  EXPECT_TRUE(noPrompt.events.empty());

  Fixture oldSystem;
  oldSystem.model.system = false;
  EXPECT_FALSE(oldSystem.session->showsExplainButton());

  ExplanationSession linux(QStringLiteral("prompt"), AppLanguage::english,
                           unsupportedExplanationModel(), nullptr);
  EXPECT_FALSE(linux.showsExplainButton());
}

TEST(ExplanationSession, CutsTheAnswerTo700UserPerceivedCharacters) {
  // 800 clusters: letters, emoji with modifiers and joiners, and letters with combining marks.
  const QStringList pieces{QStringLiteral("a"), QStringLiteral("👩🏽‍💻"),
                           QStringLiteral("e\u0301"), QStringLiteral("🇯🇵")};
  QString answer;
  for (int i = 0; i < 800; ++i) answer += pieces[i % pieces.size()];
  ASSERT_EQ(graphemes(answer), 800);

  Fixture fixture;
  fixture.session->request();
  fixture.model.answer(answer);
  const QString& cut = fixture.session->generated();
  EXPECT_EQ(graphemes(cut), 700);
  EXPECT_TRUE(answer.startsWith(cut));
  EXPECT_EQ(firstGraphemes(QStringLiteral("short"), 700), QStringLiteral("short"));
}

TEST(ExplanationSession, AnAbandonedRequestSetsAndLogsNothing) {
  Fixture cancelled;
  cancelled.session->request();
  cancelled.session->cancel();
  cancelled.model.answer(QStringLiteral("late answer"));
  EXPECT_EQ(cancelled.session->phase(), Phase::working);
  EXPECT_TRUE(cancelled.events.empty());

  Fixture destroyed;
  destroyed.session->request();
  destroyed.session.reset();
  destroyed.model.answer(std::nullopt);
  EXPECT_TRUE(destroyed.events.empty());
}

}  // namespace
}  // namespace zorvan::panel
