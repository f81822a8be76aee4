#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/logic/PanelTextKeys.h"
#include "contracts/AuditStrings.h"
#include "protocol/Vocabulary.h"

namespace zorvan::panel {
namespace {

void expectTranslated(std::string_view key) {
  const contracts::AuditTable& table = contracts::AuditStrings::values();
  const auto entry = table.find(key);
  ASSERT_NE(entry, table.end()) << key;
  for (const contracts::AppLanguage language : contracts::AppLanguage::allCases()) {
    const std::string& text = entry->second[language.index()];
    EXPECT_FALSE(text.empty()) << key << " " << language.rawValue();
    EXPECT_EQ(text.find_first_of("|%"), std::string::npos) << key << " " << language.rawValue();
  }
}

// The shipped table must have a real text in every language for every key the panel looks up:
// its own keys and the finding words it shows (probe sources lose their "fv." prefix).
TEST(PanelTextKeys, EveryKeyHasATextInEveryLanguage) {
  ASSERT_FALSE(contracts::AuditStrings::values().empty()) << "the audit string table is missing";
  for (const std::string_view key : panelTextKeys()) expectTranslated(key);
  for (const auto& words : {std::span<const std::string_view>(protocol::kCategories),
                            std::span<const std::string_view>(protocol::kKinds),
                            std::span<const std::string_view>(protocol::kStates),
                            std::span<const std::string_view>(protocol::kServices),
                            std::span<const std::string_view>(protocol::kProbeStatuses)}) {
    for (const std::string_view word : words) expectTranslated(word);
  }
  for (std::string_view source : protocol::kProbeSources) {
    if (source.starts_with("fv.")) source.remove_prefix(3);
    expectTranslated(source);
  }
}

}  // namespace
}  // namespace zorvan::panel
