/*
 * Tests InspectionDetail, the page for one finding, through a Page fixture over a FakePanelModel
 * holding three probes and a FakeExplanationModel. Its DetailServices callbacks record logged
 * event names in events and opened URLs in opened. The tests then change the model's deep scan and
 * snapshot, answer through the fake explainer, click named child widgets, and read back the
 * visible labels, the recorded URLs and the events. detail is the last member declared, so it is
 * destroyed before the model, explainer and vectors its callbacks capture through this.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/panel/FindingExplanation.h"
#include "app/panel/InspectionDetail.h"
#include "app/panel/LinkButton.h"
#include "app/panel/tests/FakeExplanationModel.h"
#include "app/panel/tests/FakePanelModel.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/panel/tests/logic/ListFixtures.h"
#include "app/panel/tests/widgets/AccessibilityWalk.h"
#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/LocalizationManager.h"

namespace zorvan::panel {
namespace {

using auditcore::Finding;

// Same app and service in both grants, allowed in the managed one and denied locally, so deep
// scanning has a difference to compare; the app identifier carries markup.
const Finding kManaged = testing::grant("11111111111111111111111111111111", "managed",
                                        "com.acme.<b>agent</b>", "allow", "acme", "Camera");
const Finding kLocal = testing::grant("22222222222222222222222222222222", "permission",
                                      "com.acme.<b>agent</b>", "deny", "acme", "Camera");

// Every outside field here (name, info, vendor, team apps) holds markup or an ampersand so
// ShowsOutsideTextLiterally can check that each is shown as typed.
Finding aiRow() {
  Finding row = testing::finding("33333333333333333333333333333333", "agents", "ai",
                                 "Copilot <i>helper</i>", "active");
  row.info = "<script>fingerprint</script>";
  row.vendor = "Acme & Co";
  row.teamApps = std::vector<std::string>{"Helper", "Agent"};
  return row;
}

struct Page {
  testing::FakePanelModel model;
  testing::FakeExplanationModel explainer;
  std::vector<QUrl> opened;
  std::vector<std::string> events;
  std::unique_ptr<InspectionDetail> detail;

  // aiPage becomes the page address handed to the link check; the default passes none.
  explicit Page(Finding row, std::optional<std::string> aiPage = std::nullopt) {
    model.setSnapshot(testing::snapshotOf({testing::probe("overrides", "ok", {kManaged}),
                                           testing::probe("systemTCC", "ok", {kLocal}),
                                           testing::probe("agents", "ok", {aiRow()})}));
    // The lambdas capture this, so they write into this Page's own vectors for as long as detail
    // lives.
    DetailServices services{&explainer,
                            [this](std::string_view name) { events.emplace_back(name); },
                            [this](const QUrl& url) { opened.push_back(url); },
                            {std::move(aiPage), std::nullopt}};
    // The row is moved in; the caller's copy is not used again.
    detail = std::make_unique<InspectionDetail>(model, std::move(row), std::move(services));
    detail->resize(360, 530);
    detail->show();
    QApplication::processEvents();
  }

  template <typename T = QWidget>
  T* find(const char* name) const {
    return detail->findChild<T*>(QString::fromUtf8(name));
  }

  // Returns the non-empty labels that show within the page, in findChildren order, which the
  // row-first check relies on.
  QStringList visibleTexts() const {
    QStringList texts;
    for (QLabel* label : detail->findChildren<QLabel*>()) {
      if (label->isVisibleTo(detail.get()) && !label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
  }
};

TEST(InspectionDetail, BackButtonAndCtrlBracketBothGoBack) {
  for (const bool shortcut : {false, true}) {
    SCOPED_TRACE(shortcut ? "Ctrl+[" : "detail-back");
    Page page(kLocal);
    QSignalSpy back(page.detail.get(), &InspectionDetail::goBack);
    auto* button = page.find<QPushButton>("detail-back");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Back"));
    if (shortcut) {
      page.detail->activateWindow();
      // The Ctrl+[ shortcut only fires in the active window, so the test waits for activation
      // before sending it.
      ASSERT_TRUE(QTest::qWaitForWindowActive(page.detail.get()));
      QTest::keyClick(page.detail.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    } else {
      QTest::mouseClick(button, Qt::LeftButton);
    }
    // Each path must emit goBack exactly once.
    EXPECT_EQ(back.count(), 1);
  }
}

TEST(InspectionDetail, ComparesOnlyWhileDeepScanningIsOnRowFirst) {
  Page page(kLocal);
  const auto heading = [&] {
    return page.visibleTexts().contains(QStringLiteral("Managed vs. local"));
  };
  EXPECT_FALSE(heading());
  page.model.setDeep(true);
  QApplication::processEvents();
  ASSERT_TRUE(heading());
  const QStringList texts = page.visibleTexts();
  // "Denied" comes from kLocal and "Allowed" from kManaged, so comparing their positions checks
  // that the local row comes first.
  const qsizetype local = texts.indexOf(QStringLiteral("Denied"));
  const qsizetype managed = texts.indexOf(QStringLiteral("Allowed"));
  ASSERT_GE(local, 0);
  EXPECT_GT(managed, local);
  page.model.setDeep(false);
  QApplication::processEvents();
  // Turning deep scanning off must remove the comparison again, not just leave it stale.
  EXPECT_FALSE(heading());
}

TEST(InspectionDetail, ShowsOutsideTextLiterally) {
  Page page(aiRow());
  const QStringList texts = page.visibleTexts();
  for (const char* outside : {"<script>fingerprint</script>", "Acme & Co",
                              "Apps from the same developer: Helper · Agent"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(outside))) << outside;
  }
  for (QLabel* label : page.detail->findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  auto* info = page.find<QLabel>("detail-info");
  ASSERT_NE(info, nullptr);
  // Passes if the font asks for fixed pitch or if the font actually resolved is fixed pitch.
  EXPECT_TRUE(info->font().fixedPitch() || QFontInfo(info->font()).fixedPitch());
}

TEST(InspectionDetail, OpensOnlyTrustedPagesExactly) {
  struct Case {
    std::optional<std::string> page;
    bool shown;
  };
  // Only the first case is shown: the others differ from it in scheme, host, user info or port, or
  // give no page at all.
  const std::vector<Case> cases = {
      {"https://zorvan.example/ai/", true},      {"http://zorvan.example/ai/", false},
      {"https://other.example/ai/", false},      {"https://me@zorvan.example/ai/", false},
      {"https://zorvan.example:444/ai/", false}, {std::nullopt, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.page.value_or("no page"));
    Page page(aiRow(), test.page);
    auto* link = page.find<LinkButton>("detail-link");
    ASSERT_NE(link, nullptr);
    // The link is clicked even when hidden, so a hidden link must also open nothing.
    EXPECT_EQ(link->isVisible(), test.shown);
    link->click();
    if (test.shown) {
      EXPECT_EQ(link->accessibleName(), QStringLiteral("zorvan.example"));
      ASSERT_EQ(page.opened.size(), 1U);
      // The opened URL, fully encoded, must equal the given address character for character.
      EXPECT_EQ(page.opened[0].toString(QUrl::FullyEncoded), QString::fromStdString(*test.page));
    } else {
      EXPECT_TRUE(page.opened.empty());
    }
  }
  // The guide is on the product's site in the interface language.
  Page page(kLocal);
  page.find<LinkButton>("explanation-guide")->click();
  ASSERT_EQ(page.opened.size(), 1U);
  EXPECT_TRUE(
      page.opened[0].toString().startsWith(QStringLiteral("https://zorvan.example/en/guides/")));
}

TEST(InspectionDetail, ExplainsOnceAndShowsTheAnswerAsText) {
  Page page(kLocal);
  auto* explain = page.find<LinkButton>("explanation-explain");
  ASSERT_NE(explain, nullptr);
  ASSERT_TRUE(explain->isVisible());
  explain->click();
  QApplication::processEvents();
  // While the request runs, the progress bar replaces the explain link.
  EXPECT_TRUE(page.find<QProgressBar>("explanation-progress")->isVisible());
  EXPECT_FALSE(explain->isVisible());
  ASSERT_EQ(page.explainer.requests.size(), 1U);
  EXPECT_EQ(page.explainer.requests[0].locale, QStringLiteral("en"));
  // The answer contains markup and must show as literal text.
  page.explainer.answer(QStringLiteral("<b>Managed</b> camera access for this app."));
  auto* answer = page.find<QLabel>("explanation-answer");
  EXPECT_TRUE(answer->isVisible());
  EXPECT_EQ(answer->text(), QStringLiteral("<b>Managed</b> camera access for this app."));
  EXPECT_FALSE(page.find<QProgressBar>("explanation-progress")->isVisible());
  EXPECT_FALSE(explain->isVisible());
  // A rescan redraws the page but keeps the answer.
  page.model.setSnapshot(page.model.snapshot());
  EXPECT_TRUE(answer->isVisible());
  // Exactly one completion event, even after the redraw.
  EXPECT_EQ(page.events, std::vector<std::string>{"explanation.complete"});

  // Leaving the page while the model works logs nothing.
  auto leaving = std::make_unique<Page>(kLocal);
  leaving->find<LinkButton>("explanation-explain")->click();
  testing::FakeExplanationModel& explainer = leaving->explainer;
  // Only the page goes; the explainer still answers afterwards, and nothing may reach the event
  // log.
  leaving->detail.reset();
  explainer.answer(QStringLiteral("late"));
  EXPECT_TRUE(leaving->events.empty());
}

TEST(InspectionDetail, LinuxOffersNoExplanationButMeaningAndGuide) {
  testing::FakePanelModel model;
  // Built with DetailServices::system() rather than the fakes: no explain link, but the guide link
  // and a non-empty meaning are shown.
  InspectionDetail detail(model, kLocal, DetailServices::system());
  detail.show();
  QApplication::processEvents();
  EXPECT_FALSE(detail.findChild<LinkButton*>(QStringLiteral("explanation-explain"))->isVisible());
  EXPECT_TRUE(detail.findChild<LinkButton*>(QStringLiteral("explanation-guide"))->isVisible());
  EXPECT_FALSE(detail.findChild<QLabel*>(QStringLiteral("explanation-meaning"))->text().isEmpty());
}

TEST(InspectionDetail, EveryControlIsNamed) {
  Page page(aiRow(), "https://zorvan.example/ai/");
  // Deep scanning is turned on so the comparison's controls are part of the walk too.
  page.model.setDeep(true);
  QApplication::processEvents();
  EXPECT_EQ(testing::unnamedControls(page.detail.get()), QStringList());
  EXPECT_EQ(testing::checkablesWithoutToggled(page.detail.get()), QStringList());
}

TEST(InspectionDetail, Screenshots) {
  for (const auto language : {contracts::AppLanguage(contracts::AppLanguage::english),
                              contracts::AppLanguage(contracts::AppLanguage::japanese)}) {
    shell::LocalizationManager::shared().setLanguage(language);
    for (const auto& [scheme, palette] :
         {std::pair{"light", shell::lightPalette()}, std::pair{"dark", shell::darkPalette()}}) {
      QApplication::setPalette(palette);
      Page page(kLocal);
      page.explainer.locales.push_back(QStringLiteral("ja"));
      page.model.setDeep(true);
      page.find<LinkButton>("explanation-explain")->click();
      page.explainer.answer(QStringLiteral(
          "This app may use the camera because a management profile allows it. The profile "
          "alone does not show that the camera is in use."));
      // Filled background so the saved image is opaque in both palettes.
      page.detail->setAutoFillBackground(true);
      QApplication::processEvents();
      const QString name = QStringLiteral("inspection-detail-%1-%2.png")
                               .arg(QString::fromUtf8(language.rawValue().data(),
                                                      qsizetype(language.rawValue().size())),
                                    QString::fromUtf8(scheme));
      ASSERT_TRUE(page.detail->grab().save(testing::artifactPath(name)));
    }
  }
  // The language manager and the palette are process-wide, so both go back to English and light.
  shell::LocalizationManager::shared().setLanguage(contracts::AppLanguage::english);
  QApplication::setPalette(shell::lightPalette());
}

}  // namespace
}  // namespace zorvan::panel
