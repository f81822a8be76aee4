#include "app/panel/logic/ExplanationModel.h"

namespace zorvan::panel {
namespace {

class UnsupportedExplanationModel final : public ExplanationModel {
 public:
  bool isSystemSupported() const override { return false; }
  bool isAvailable() const override { return false; }
  bool supportsLocale(const QString& /*identifier*/) const override { return false; }
  void respond(const ExplanationRequest& /*request*/, Reply reply) override { reply(std::nullopt); }
};

}  // namespace

ExplanationModel& unsupportedExplanationModel() {
  static UnsupportedExplanationModel model;
  return model;
}

}  // namespace zorvan::panel
