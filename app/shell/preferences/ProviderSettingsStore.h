#pragma once

// The user's choices about the eight providers: alphabetical sorting, listing only shown ones,
// the hidden set and the order, with one undoable reordering.
//
// Stored fields (each change is written to the preferences at once and announced by its signal):
//   providersSortedAlphabetically  "sort"         Boolean, default false
//   providersEnabledOnly           "visibleOnly"  Boolean, default false
//   hidden                         "hidden"       list of texts (written sorted), default empty;
//                                                 unknown identifiers are kept
//   order                          "order"        list of texts, default defaultProviderIds()
// providerOrderUndo (the order before the last move or reset, while it can be undone) lives in
// memory only; each new snapshot has a new random id.
//
// Start: the Booleans are read strictly (see Preferences); "hidden" and "order" count only as
// lists of texts. A stored "order" is taken, and written back, only when it holds exactly the
// eight identifiers in some order; any other stored value is ignored and left as it is.
//
// Invariant: order() is always a permutation of the eight identifiers; setOrder() refuses
// anything else. At least one known provider stays shown: hiding is refused when the seven other
// known identifiers are all hidden (unknown identifiers in "hidden" do not count).
//
// Refusals return false or change nothing; nothing throws. Main thread only (asserted in debug
// builds). The preferences must outlive the store.

#include <QObject>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <set>
#include <vector>

#include "app/shell/preferences/Preferences.h"
#include "app/shell/preferences/Provider.h"

class QUndoStack;

namespace zorvan::shell {

class ProviderSettingsStore final : public QObject {
  Q_OBJECT

 public:
  struct OrderUndo {
    QUuid id;
    QStringList order;

    friend bool operator==(const OrderUndo&, const OrderUndo&) = default;
  };

  static const QString kSortKey;
  static const QString kEnabledOnlyKey;
  static const QString kHiddenKey;
  static const QString kOrderKey;

  explicit ProviderSettingsStore(Preferences& preferences, QObject* parent = nullptr);

  bool providersSortedAlphabetically() const { return m_sortedAlphabetically; }
  void setProvidersSortedAlphabetically(bool sorted);
  bool providersEnabledOnly() const { return m_enabledOnly; }
  void setProvidersEnabledOnly(bool enabledOnly);
  const std::set<QString>& hidden() const { return m_hidden; }
  void setHidden(std::set<QString> hidden);
  const QStringList& order() const { return m_order; }
  // False, changing nothing, unless `order` is a permutation of the eight identifiers.
  bool setOrder(const QStringList& order);
  const std::optional<OrderUndo>& providerOrderUndo() const { return m_orderUndo; }

  // Alphabetical: shown before hidden, each group by display name under the localized standard
  // comparison (stable). Otherwise: in order(), the first given provider per identifier; providers
  // whose identifier is not in order() are left out.
  std::vector<Provider> orderedProviders(const std::vector<Provider>& providers) const;
  // orderedProviders(), without hidden ones while providersEnabledOnly(), keeping those whose
  // identifier or display name contain every search token (allTokensMatch); a blank query keeps
  // all.
  std::vector<Provider> filteredProviders(const std::vector<Provider>& providers,
                                          const QString& query) const;
  // How many of `providers` are not hidden.
  int enabledProviderCount(const std::vector<Provider>& providers) const;

  // true removes `id` from hidden (always written); false adds it unless that would hide the last
  // known provider.
  void setEnabled(const QString& id, bool enabled);

  // Moves the identifiers at `fromOffsets` (keeping their relative order) to just before the one
  // at `toOffset` (to the end when it equals the count). False, changing nothing, when `expected`
  // differs from order(), an offset lies outside the list, `toOffset` lies past its end, or the
  // order would not change. Otherwise the old order becomes a new undo snapshot.
  bool moveProviders(const QStringList& expected, const std::set<int>& fromOffsets, int toOffset);
  // With a snapshot and a stack: pushes one command named `actionName` whose undo restores the
  // snapshot's order and clears the snapshot (the store is held weakly). The command has no redo:
  // it does nothing when pushed and leaves the stack once undone.
  void registerOrderUndo(const QString& actionName, QUndoStack* undoManager);
  // Restores the snapshot's order and clears it; false without a snapshot. A command already
  // pushed by registerOrderUndo() stays on its stack.
  bool undoOrderChange();
  // Returns to the default order, keeping the current one as the undo snapshot; false when the
  // order already is the default.
  bool resetOrder();

 signals:
  void providersSortedAlphabeticallyChanged(bool sorted);
  void providersEnabledOnlyChanged(bool enabledOnly);
  void hiddenChanged();
  void orderChanged();
  void providerOrderUndoChanged();

 private:
  friend class OrderUndoCommand;

  // Stores a changed Boolean; false when `value` is what the field already holds.
  bool writeBoolean(bool& field, const QString& key, bool value);
  void writeHidden();
  void writeOrder(const QStringList& order);
  void takeSnapshot(const QStringList& order);
  void restore(const QStringList& order);

  Preferences& m_preferences;
  bool m_sortedAlphabetically = false;
  bool m_enabledOnly = false;
  std::set<QString> m_hidden;
  QStringList m_order;
  std::optional<OrderUndo> m_orderUndo;
};

}  // namespace zorvan::shell
