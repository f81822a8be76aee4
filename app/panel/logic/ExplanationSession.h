#pragma once

// The explanation of one finding on its detail page: idle until the user asks, then working while
// the model answers, then explained (the answer) or unavailable. Explained and unavailable are
// final; a new page or a new prompt makes a new session.
//
// The explain button shows while the system has a model at all, nothing was asked yet and the
// guidance has a prompt. request() then:
//  - without a prompt, or when already asked: nothing;
//  - when the model is not available or does not write the language's locale (its identifier,
//    e.g. "pt-BR"): unavailable at once, logging "explanation.unavailable";
//  - otherwise asks the model with kInstructions, the prompt, temperature 0.2, at most 160
//    tokens and that locale. An answer is trimmed of white space and line ends at both ends; a
//    non-empty one is cut to its first 700 user-perceived characters (grapheme clusters), set as
//    explained and logs "explanation.complete"; an empty one is unavailable
//    ("explanation.unavailable"). A failed request logs "explanation.failed" and then is
//    unavailable as well.
// cancel(), and destroying the session, abandon a request in flight: whatever the model answers
// later sets nothing and logs nothing.
//
// changed() is emitted after every change of state. Main thread only. The model must outlive
// the session.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/panel/logic/ExplanationModel.h"
#include "contracts/AppLanguage.h"

namespace zorvan::panel {

// Writes one event without metrics (AppLogger::shared() in the application).
using PanelEventLog = std::function<void(std::string_view name)>;

class ExplanationSession final : public QObject {
  Q_OBJECT

 public:
  enum class Phase { idle, working, explained, unavailable };

  static constexpr std::string_view kInstructions =
      "Explain a local Mac management check to its user. Write up to two plain sentences.\n"
      "Use only the provided status and reference. A policy alone cannot establish use,\n"
      "surveillance or data transfer. State uncertainty. Never invent app or company names,\n"
      "identify a person, provide commands or links, or suggest changing system settings.";
  static constexpr double kTemperature = 0.2;
  static constexpr int kMaximumResponseTokens = 160;
  static constexpr int kMaximumCharacters = 700;

  ExplanationSession(std::optional<QString> prompt, contracts::AppLanguage language,
                     ExplanationModel& model, PanelEventLog log, QObject* parent = nullptr);
  ~ExplanationSession() override;

  Phase phase() const { return m_phase; }
  bool requested() const { return m_phase != Phase::idle; }
  // The answer, when explained.
  const QString& generated() const { return m_generated; }
  const std::optional<QString>& prompt() const { return m_prompt; }
  bool showsExplainButton() const;

  void request();
  void cancel();

 signals:
  void changed();

 private:
  void finish(std::optional<QString> answer);
  void becomeUnavailable();
  void log(std::string_view name) const;

  std::optional<QString> m_prompt;
  contracts::AppLanguage m_language;
  ExplanationModel& m_model;
  PanelEventLog m_log;
  Phase m_phase = Phase::idle;
  QString m_generated;
  // Shared with the reply in flight; cleared when the request is abandoned.
  std::shared_ptr<bool> m_live;
};

// The first `count` grapheme clusters of `text` (all of it when it has no more).
QString firstGraphemes(const QString& text, int count);

}  // namespace zorvan::panel
