#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/shell/viewmodel/SavePanel.h"

namespace zorvan::shell {

// The fake: records each panel and leaves it open until the test answers it.
class MemorySavePanel final : public SavePanel {
 public:
  struct Shown {
    QString proposedName;
    ContentType type;
  };

  void begin(const QString& proposedName, const ContentType& type, Completion done) override {
    m_shown.push_back({proposedName, type});
    m_open.push_back(std::move(done));
  }

  const std::vector<Shown>& shown() const { return m_shown; }
  std::size_t openCount() const { return m_open.size(); }
  // Answers the oldest open panel; false when none is open.
  bool answer(std::optional<std::filesystem::path> file) {
    if (m_open.empty()) return false;
    Completion done = std::move(m_open.front());
    m_open.erase(m_open.begin());
    done(std::move(file));
    return true;
  }

 private:
  std::vector<Shown> m_shown;
  std::vector<Completion> m_open;
};

}  // namespace zorvan::shell
