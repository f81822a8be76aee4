#include "app/settings/logic/LongDateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace zorvan::settings {

QString longDateText(const QDateTime& when, const QString& locale, const QByteArray& timeZone) {
  if (!when.isValid()) return {};
  const QByteArray localeId = locale.toUtf8();
  const icu::Locale icuLocale =
      localeId.isEmpty() ? icu::Locale::getDefault() : icu::Locale(localeId.constData());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
  if (!format) return {};
  if (!timeZone.isEmpty()) {
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone.constData())));
  }
  icu::UnicodeString text;
  format->format(static_cast<UDate>(when.toMSecsSinceEpoch()), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace zorvan::settings
