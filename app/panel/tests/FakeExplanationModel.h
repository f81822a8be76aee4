#pragma once

// An on-device model for the explanation tests: it records what it was asked and answers when
// the test says so.

#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/panel/logic/ExplanationModel.h"

namespace zorvan::panel::testing {

class FakeExplanationModel final : public ExplanationModel {
 public:
  bool system = true;
  bool available = true;
  std::vector<QString> locales{"en", "pt-BR"};
  std::vector<ExplanationRequest> requests;
  Reply pending;

  bool isSystemSupported() const override { return system; }
  bool isAvailable() const override { return available; }
  bool supportsLocale(const QString& identifier) const override {
    return std::find(locales.begin(), locales.end(), identifier) != locales.end();
  }
  void respond(const ExplanationRequest& request, Reply reply) override {
    requests.push_back(request);
    pending = std::move(reply);
  }
  void answer(std::optional<QString> text) { std::exchange(pending, nullptr)(std::move(text)); }
};

}  // namespace zorvan::panel::testing
