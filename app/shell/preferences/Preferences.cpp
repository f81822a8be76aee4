/*
 * Typed readers built on the subclass's stored(). Each reads the raw QVariant once and accepts it
 * only when its metatype fits. boolean() is the one reader that goes further and interprets any
 * stored value through strictBoolean().
 */
#include "app/shell/preferences/Preferences.h"

namespace zorvan::shell {
namespace {

// The numeric metatypes a backing store may hand back; number() and strictBoolean() both accept
// every one of them.
bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool strictBoolean(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  // E.g. 0.5 reads true, and 0 or -0.0 reads false.
  if (isNumber(value)) return value.toDouble() != 0.0;
  if (value.typeId() == QMetaType::QString) {
    const QString text = value.toString();
    // QVariant::toBool would also take "on" or " true": only the three spellings count.
    return text.compare(u"true", Qt::CaseInsensitive) == 0 ||
           text.compare(u"yes", Qt::CaseInsensitive) == 0 || text == u"1";
  }
  return false;
}

bool Preferences::boolean(const QString& key, bool fallback) const {
  const QVariant value = stored(key);
  // Any stored value, even an empty list or an unrelated type, answers through strictBoolean(), so
  // the fallback applies only to an absent key.
  return value.isValid() ? strictBoolean(value) : fallback;
}

std::optional<QString> Preferences::text(const QString& key) const {
  const QVariant value = stored(key);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<bool> Preferences::storedBoolean(const QString& key) const {
  const QVariant value = stored(key);
  if (value.typeId() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

std::optional<double> Preferences::number(const QString& key) const {
  const QVariant value = stored(key);
  if (!isNumber(value)) return std::nullopt;
  return value.toDouble();
}

std::optional<QStringList> Preferences::textList(const QString& key) const {
  const QVariant value = stored(key);
  // A list written in this process comes back as QStringList; one read from disk as a QVariantList.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList();
  if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
  QStringList out;
  for (const QVariant& element : value.toList()) {
    // A single non-text element rejects the whole list, so ["a", 2] reads as absent rather than
    // ["a"].
    if (element.typeId() != QMetaType::QString) return std::nullopt;
    out.append(element.toString());
  }
  // An empty stored list gives an empty list, not nullopt.
  return out;
}

}  // namespace zorvan::shell
