/*
 * Returns whatever scheme the test last set. Each set emits preferredSchemeChanged, even when the
 * value did not change.
 */
#pragma once

#include <optional>

#include "app/shell/managers/AppearancePalettes.h"
#include "app/shell/managers/ColorSchemeSource.h"

namespace zorvan::shell {

// A preference set by hand: the fake for tests.
class MemoryColorSchemeSource final : public ColorSchemeSource {
  Q_OBJECT

 public:
  using ColorSchemeSource::ColorSchemeSource;

  std::optional<ColorScheme> preferredScheme() const override { return m_scheme; }
  void setPreferredScheme(std::optional<ColorScheme> scheme) {
    m_scheme = scheme;
    emit preferredSchemeChanged();
  }

 private:
  // Empty means no preference.
  std::optional<ColorScheme> m_scheme;
};

}  // namespace zorvan::shell
