#pragma once

// The user's preferences (the "user defaults"): one flat set of values under text keys.
//
// Values keep their type: Booleans, texts, numbers and lists of texts, as written. The typed
// readers never convert loosely:
//  - boolean(): true for a stored true, a non-zero number, or the texts "true", "yes" or "1" in
//    any letter case; any other stored value is false; `fallback` only when nothing is stored.
//  - text(): a stored text only (a number is not a text).
//  - number(): a stored number only.
//  - textList(): a stored list whose elements are all texts; any other value reads as absent.
//  - storedBoolean(): a stored Boolean only (a text or number is not one).
// Every write reaches the backing store before it returns (synced at once), so another process or
// a later run sees it. Writes never fail towards the caller; a backing store that cannot be
// written keeps the value in memory for this process.
//
// Not thread-safe: every instance belongs to the thread that made it (the main thread).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zorvan::shell {

class Preferences {
 public:
  virtual ~Preferences() = default;

  bool contains(const QString& key) const { return stored(key).isValid(); }
  bool boolean(const QString& key, bool fallback = false) const;
  std::optional<QString> text(const QString& key) const;
  std::optional<double> number(const QString& key) const;
  std::optional<QStringList> textList(const QString& key) const;
  std::optional<bool> storedBoolean(const QString& key) const;

  void setBoolean(const QString& key, bool value) { store(key, QVariant(value)); }
  void setText(const QString& key, const QString& value) { store(key, QVariant(value)); }
  void setNumber(const QString& key, double value) { store(key, QVariant(value)); }
  void setTextList(const QString& key, const QStringList& value) { store(key, QVariant(value)); }
  void remove(const QString& key) { store(key, QVariant()); }

 protected:
  // The stored value, or an invalid QVariant when the key is absent.
  virtual QVariant stored(const QString& key) const = 0;
  // Stores `value` and syncs; an invalid QVariant removes the key.
  virtual void store(const QString& key, const QVariant& value) = 0;
};

// The strict Boolean reading of any stored value (see boolean() above).
bool strictBoolean(const QVariant& value);

}  // namespace zorvan::shell
