#include "app/panel/logic/ChangeTimeFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace zorvan::panel {
namespace {

icu::UnicodeString toUnicode(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<int32_t>(text.size()));
}

}  // namespace

struct ChangeTimeFormat::Format {
  std::unique_ptr<icu::DateFormat> format;
};

ChangeTimeFormat::ChangeTimeFormat(const QString& locale, const QByteArray& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.toStdString(), status);
  if (U_FAILURE(status)) return;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status)) return;
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString(kSkeleton), status);
  if (U_FAILURE(status)) return;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return;
  format->adoptTimeZone(
      timeZone.isEmpty() ? icu::TimeZone::createDefault()
                         : icu::TimeZone::createTimeZone(toUnicode(QString::fromLatin1(timeZone))));
  m_format = std::make_unique<Format>(Format{std::move(format)});
}

ChangeTimeFormat::~ChangeTimeFormat() = default;

QString ChangeTimeFormat::format(double seconds) const {
  if (!m_format) return {};
  icu::UnicodeString text;
  m_format->format->format(seconds * 1000.0, text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace zorvan::panel
