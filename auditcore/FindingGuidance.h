// What the application can say about one finding beyond the row itself, in one interface
// language: a translated text explaining what this kind of finding means, the website's guide
// page for its area, and, for a well-formed row, a short prompt for an on-device language model.
//
// The choice rests only on the row's vocabulary words (category, kind, state) and its privacy
// service; names, vendors, subjects and other free texts of the row are never read, so nothing of
// them reaches the prompt. A row that fails Finding::isValid still gets a text and a page but no
// prompt. Never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auditcore/Finding.h"
#include "contracts/AppLanguage.h"
#include "contracts/AuditStrings.h"
#include "contracts/WebAddress.h"

namespace zorvan::auditcore {

class FindingGuidance {
 public:
  // The text key of AuditStrings and the guide section chosen for a row.
  struct Topic {
    std::string_view key;
    std::string_view section;
    bool operator==(const Topic&) const = default;
  };

  // With the shipped string table and the product's website.
  FindingGuidance(const Finding& row, contracts::AppLanguage language);
  // With a given table and website (tests, tools).
  FindingGuidance(const Finding& row, contracts::AppLanguage language,
                  const contracts::AuditTable& table, const contracts::WebAddress& website);

  static Topic topic(const Finding& row);

  // The table's text of the topic's key in the language (also when empty); the key when absent.
  const std::string& meaning() const { return m_meaning; }
  // website + "/<website locale>/guides/<section>/".
  const contracts::WebAddress& guide() const { return m_guide; }
  // Six lines: language, category, type, service, status and the meaning.
  const std::optional<std::string>& prompt() const { return m_prompt; }

  bool operator==(const FindingGuidance&) const = default;

 private:
  std::string m_meaning;
  contracts::WebAddress m_guide;
  std::optional<std::string> m_prompt;
};

}  // namespace zorvan::auditcore
