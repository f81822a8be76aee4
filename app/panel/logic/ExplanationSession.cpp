#include "app/panel/logic/ExplanationSession.h"

#include <QTextBoundaryFinder>

#include "app/shell/text/QtText.h"

namespace zorvan::panel {

ExplanationSession::ExplanationSession(std::optional<QString> prompt,
                                       contracts::AppLanguage language, ExplanationModel& model,
                                       PanelEventLog log, QObject* parent)
    : QObject(parent),
      m_prompt(std::move(prompt)),
      m_language(language),
      m_model(model),
      m_log(std::move(log)) {}

ExplanationSession::~ExplanationSession() { cancel(); }

bool ExplanationSession::showsExplainButton() const {
  return m_model.isSystemSupported() && !requested() && m_prompt.has_value();
}

void ExplanationSession::request() {
  if (requested() || !m_prompt) return;
  m_phase = Phase::working;
  emit changed();
  const QString locale = shell::toQString(m_language.rawValue());
  if (!m_model.isSystemSupported() || !m_model.isAvailable() || !m_model.supportsLocale(locale)) {
    becomeUnavailable();
    return;
  }
  m_live = std::make_shared<bool>(true);
  ExplanationRequest request{shell::toQString(kInstructions), *m_prompt, kTemperature,
                             kMaximumResponseTokens, locale};
  // The reply holds only the flag, so an abandoned session (even a destroyed one) is never
  // touched by a late answer.
  m_model.respond(request, [this, live = m_live](std::optional<QString> answer) {
    if (!*live) return;
    *live = false;
    finish(std::move(answer));
  });
}

void ExplanationSession::cancel() {
  if (m_live) *m_live = false;
  m_live.reset();
}

void ExplanationSession::finish(std::optional<QString> answer) {
  m_live.reset();
  if (!answer) {
    log("explanation.failed");
    becomeUnavailable();
    return;
  }
  const QString trimmed = answer->trimmed();
  if (trimmed.isEmpty()) {
    becomeUnavailable();
    return;
  }
  m_generated = firstGraphemes(trimmed, kMaximumCharacters);
  m_phase = Phase::explained;
  log("explanation.complete");
  emit changed();
}

void ExplanationSession::log(std::string_view name) const {
  if (m_log) m_log(name);
}

void ExplanationSession::becomeUnavailable() {
  m_phase = Phase::unavailable;
  log("explanation.unavailable");
  emit changed();
}

QString firstGraphemes(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int taken = 0; taken < count; ++taken) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

}  // namespace zorvan::panel
