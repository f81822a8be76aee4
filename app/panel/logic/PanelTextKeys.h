#pragma once

// The audit string table keys that the panel's code looks up by name. Finding words (categories,
// kinds, states, status words, privacy services) are looked up as keys too; they come from the
// audit core's vocabularies and are not listed here.
//
// Each key is a constant textkey::<name> whose text is its name, and panelTextKeys() lists them
// all, so a test can check that the shipped table has a text for every key the code uses.

#include <span>
#include <string_view>

// X(name) for every key.
#define ZORVAN_PANEL_TEXT_KEYS(X) \
  X(search)                       \
  X(allTypes)                     \
  X(filterByType)                 \
  X(deep)                         \
  X(deepHint)                     \
  X(compare)                      \
  X(conflicts)                    \
  X(matchedShort)                 \
  X(differentShort)               \
  X(openFDA)                      \
  X(profileCoverage)              \
  X(noMatch)                      \
  X(partial)                      \
  X(empty)                        \
  X(noManagedAccess)              \
  X(compareHint)                  \
  X(profiles)                     \
  X(policyItems)                  \
  X(registration)                 \
  X(systemServices)               \
  X(managed)                      \
  X(local)                        \
  X(disk)                         \
  X(networkExtension)             \
  X(rootCA)                       \
  X(encrypted)                    \
  X(notEncrypted)

namespace zorvan::panel {

namespace textkey {
#define ZORVAN_PANEL_TEXT_KEY(name) inline constexpr std::string_view name = #name;
ZORVAN_PANEL_TEXT_KEYS(ZORVAN_PANEL_TEXT_KEY)
#undef ZORVAN_PANEL_TEXT_KEY
}  // namespace textkey

std::span<const std::string_view> panelTextKeys();

}  // namespace zorvan::panel
