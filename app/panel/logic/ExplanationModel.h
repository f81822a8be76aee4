#pragma once

// The on-device language model that explains a finding in plain words, behind a small interface:
// whether the running system has such a model at all, whether it is ready, whether it writes a
// given locale, and one request.
//
// Linux has no on-device model: unsupportedExplanationModel() reports an unsupported system, so
// the explain button never shows there. Tests use a fake.

#include <QString>
#include <functional>
#include <optional>

namespace zorvan::panel {

struct ExplanationRequest {
  QString instructions;
  QString prompt;
  double temperature = 0;
  int maximumResponseTokens = 0;
  QString locale;  // a language identifier such as "pt-BR" or "zh-Hans"

  friend bool operator==(const ExplanationRequest&, const ExplanationRequest&) = default;
};

class ExplanationModel {
 public:
  // The answer's text, or nothing when the request failed.
  using Reply = std::function<void(std::optional<QString> answer)>;

  virtual ~ExplanationModel() = default;

  virtual bool isSystemSupported() const = 0;
  virtual bool isAvailable() const = 0;
  virtual bool supportsLocale(const QString& identifier) const = 0;
  // Starts one request in a new session. `reply` is called at most once, later, on the main
  // thread; the caller decides whether it still wants the answer.
  virtual void respond(const ExplanationRequest& request, Reply reply) = 0;
};

// The model of a system without one: unsupported, unavailable, no locale; a request fails.
ExplanationModel& unsupportedExplanationModel();

}  // namespace zorvan::panel
