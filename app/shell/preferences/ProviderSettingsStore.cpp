/*
 * Holds the provider list's sort flag, filter flag, hidden set and order in memory. Each change
 * goes through writeBoolean, writeHidden or writeOrder, which write it into Preferences and then
 * emit its signal. moveProviders and resetOrder take a snapshot of the old order before writing
 * the new one. undoOrderChange, or an OrderUndoCommand pushed by registerOrderUndo, hands that
 * snapshot to restore, which writes it back and clears it. orderedProviders, filteredProviders and
 * enabledProviderCount only read this state.
 */
#include "app/shell/preferences/ProviderSettingsStore.h"

#include <QPointer>
#include <QUndoStack>
#include <algorithm>

#include "app/shell/runtime/MainThread.h"
#include "app/shell/text/TextMatching.h"

namespace zorvan::shell {

const QString ProviderSettingsStore::kSortKey = QStringLiteral("sort");
const QString ProviderSettingsStore::kEnabledOnlyKey = QStringLiteral("visibleOnly");
const QString ProviderSettingsStore::kHiddenKey = QStringLiteral("hidden");
const QString ProviderSettingsStore::kOrderKey = QStringLiteral("order");

namespace {

// The length must match and the set must hold every default id; duplicates shrink the set, so with
// ids a,b,c the list a,a,b passes the length test but fails with a set of size 2.
bool isPermutationOfProviders(const QStringList& order) {
  const QStringList& ids = defaultProviderIds();
  if (order.size() != ids.size()) return false;
  const std::set<QString> given(order.begin(), order.end());
  return given.size() == static_cast<std::size_t>(ids.size()) &&
         std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return given.contains(id); });
}

}  // namespace

// Registered after a move or reset, when the order has already changed: pushing runs redo(),
// which must do nothing, and once undone the command is obsolete, so the stack drops it and
// offers no redo.
class OrderUndoCommand final : public QUndoCommand {
 public:
  OrderUndoCommand(ProviderSettingsStore* store, QStringList order, const QString& actionName)
      : QUndoCommand(actionName), m_store(store), m_order(std::move(order)) {}

  void redo() override {}
  void undo() override {
    // The QPointer is null once the store is destroyed, so undo then only marks the command
    // obsolete.
    if (m_store) m_store->restore(m_order);
    setObsolete(true);
  }

 private:
  QPointer<ProviderSettingsStore> m_store;
  QStringList m_order;
};

ProviderSettingsStore::ProviderSettingsStore(Preferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_order(defaultProviderIds()) {
  m_sortedAlphabetically = preferences.boolean(kSortKey);
  m_enabledOnly = preferences.boolean(kEnabledOnlyKey);
  if (const auto hidden = preferences.textList(kHiddenKey)) {
    // Stored identifiers are taken as they are, unknown ones included; duplicates collapse in the
    // set.
    m_hidden = std::set<QString>(hidden->begin(), hidden->end());
  }
  if (const auto order = preferences.textList(kOrderKey);
      order && isPermutationOfProviders(*order)) {
    m_order = *order;
    preferences.setTextList(kOrderKey, m_order);
  }
}

void ProviderSettingsStore::setProvidersSortedAlphabetically(bool sorted) {
  // writeBoolean returns false for an unchanged value, so the signal fires only on a real change.
  if (writeBoolean(m_sortedAlphabetically, kSortKey, sorted)) {
    emit providersSortedAlphabeticallyChanged(sorted);
  }
}

void ProviderSettingsStore::setProvidersEnabledOnly(bool enabledOnly) {
  if (writeBoolean(m_enabledOnly, kEnabledOnlyKey, enabledOnly)) {
    emit providersEnabledOnlyChanged(enabledOnly);
  }
}

void ProviderSettingsStore::setHidden(std::set<QString> hidden) {
  assertMainThread();
  // An equal set returns before any write or hiddenChanged.
  if (hidden == m_hidden) return;
  m_hidden = std::move(hidden);
  writeHidden();
}

bool ProviderSettingsStore::setOrder(const QStringList& order) {
  assertMainThread();
  if (!isPermutationOfProviders(order)) return false;
  // An equal order still returns true, with no write, no signal and no undo snapshot.
  if (order != m_order) writeOrder(order);
  return true;
}

std::vector<Provider> ProviderSettingsStore::orderedProviders(
    const std::vector<Provider>& providers) const {
  assertMainThread();
  if (m_sortedAlphabetically) {
    std::vector<Provider> sorted = providers;
    const QCollator collator = standardCollator();
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Provider& a, const Provider& b) {
      const bool aHidden = m_hidden.contains(a.id);
      const bool bHidden = m_hidden.contains(b.id);
      // Shown sorts before hidden: with a shown and b hidden this returns true, so a comes first.
      if (aHidden != bHidden) return bHidden;
      return collator.compare(a.displayName, b.displayName) < 0;
    });
    return sorted;
  }
  std::vector<Provider> ordered;
  // Follows m_order, taking the first provider with each id, so duplicates after it and ids
  // missing from m_order are dropped.
  for (const QString& id : m_order) {
    const auto found = std::find_if(providers.begin(), providers.end(),
                                    [&](const Provider& provider) { return provider.id == id; });
    if (found != providers.end()) ordered.push_back(*found);
  }
  return ordered;
}

std::vector<Provider> ProviderSettingsStore::filteredProviders(
    const std::vector<Provider>& providers, const QString& query) const {
  const QStringList tokens = searchTokens(query);
  std::vector<Provider> kept;
  // The loop owns the temporary vector, so moving its elements out is allowed.
  for (Provider& provider : orderedProviders(providers)) {
    if (m_enabledOnly && m_hidden.contains(provider.id)) continue;
    if (allTokensMatch(tokens, {provider.id, provider.displayName})) {
      kept.push_back(std::move(provider));
    }
  }
  return kept;
}

int ProviderSettingsStore::enabledProviderCount(const std::vector<Provider>& providers) const {
  assertMainThread();
  return static_cast<int>(std::count_if(providers.begin(), providers.end(), [&](const Provider& p) {
    // Identifiers missing from the hidden set, unknown ones included, count as enabled.
    return !m_hidden.contains(p.id);
  }));
}

void ProviderSettingsStore::setEnabled(const QString& id, bool enabled) {
  assertMainThread();
  if (enabled) {
    // Written and announced even when `id` was not hidden.
    m_hidden.erase(id);
    writeHidden();
    return;
  }
  const QStringList& known = defaultProviderIds();
  // With ids a,b,c and hidden {b,c}, hiding a finds every other id hidden and is refused.
  const bool othersAllHidden = std::all_of(known.begin(), known.end(), [&](const QString& other) {
    return other == id || m_hidden.contains(other);
  });
  if (othersAllHidden) return;
  m_hidden.insert(id);
  writeHidden();
}

bool ProviderSettingsStore::moveProviders(const QStringList& expected,
                                          const std::set<int>& fromOffsets, int toOffset) {
  assertMainThread();
  const auto count = static_cast<int>(m_order.size());
  // A move worked out against an order other than the current one is refused.
  if (expected != m_order || toOffset < 0 || toOffset > count) return false;
  // std::set is sorted, so checking its first and last elements bounds every offset.
  if (!fromOffsets.empty() && (*fromOffsets.begin() < 0 || *fromOffsets.rbegin() >= count)) {
    return false;
  }
  QStringList moved;
  QStringList rest;
  // insertAt counts kept ids before toOffset. Example: a,b,c,d with {0} to 3 gives rest b,c,d and
  // insertAt 2, so the result is b,c,a,d.
  int insertAt = 0;
  for (int i = 0; i < count; ++i) {
    if (fromOffsets.contains(i)) {
      moved.append(m_order[i]);
    } else {
      rest.append(m_order[i]);
      if (i < toOffset) ++insertAt;
    }
  }
  QStringList result = rest.mid(0, insertAt) + moved + rest.mid(insertAt);
  // A move that changes nothing, such as {1} to 2, takes no snapshot.
  if (result == m_order) return false;
  // Taken before writeOrder replaces m_order, so the snapshot holds the old order.
  takeSnapshot(m_order);
  writeOrder(result);
  return true;
}

void ProviderSettingsStore::registerOrderUndo(const QString& actionName, QUndoStack* undoManager) {
  assertMainThread();
  if (!m_orderUndo || undoManager == nullptr) return;
  // QUndoStack takes ownership; push calls redo(), which does nothing here.
  undoManager->push(new OrderUndoCommand(this, m_orderUndo->order, actionName));
}

bool ProviderSettingsStore::undoOrderChange() {
  assertMainThread();
  if (!m_orderUndo) return false;
  restore(m_orderUndo->order);
  return true;
}

bool ProviderSettingsStore::resetOrder() {
  assertMainThread();
  // When the order already is the default, no snapshot is taken.
  if (m_order == defaultProviderIds()) return false;
  takeSnapshot(m_order);
  writeOrder(defaultProviderIds());
  return true;
}

bool ProviderSettingsStore::writeBoolean(bool& field, const QString& key, bool value) {
  assertMainThread();
  if (value == field) return false;
  field = value;
  m_preferences.setBoolean(key, value);
  return true;
}

void ProviderSettingsStore::writeHidden() {
  m_preferences.setTextList(kHiddenKey, QStringList(m_hidden.begin(), m_hidden.end()));
  emit hiddenChanged();
}

void ProviderSettingsStore::writeOrder(const QStringList& order) {
  m_order = order;
  m_preferences.setTextList(kOrderKey, m_order);
  // Emitted after the field and the preferences are updated, so slots read the new order.
  emit orderChanged();
}

void ProviderSettingsStore::takeSnapshot(const QStringList& order) {
  // A new id each time makes two snapshots of the same order compare unequal.
  m_orderUndo = OrderUndo{QUuid::createUuid(), order};
  emit providerOrderUndoChanged();
}

void ProviderSettingsStore::restore(const QStringList& order) {
  assertMainThread();
  writeOrder(order);
  // Cleared after the write, and its signal follows orderChanged.
  m_orderUndo.reset();
  emit providerOrderUndoChanged();
}

}  // namespace zorvan::shell
