#pragma once

// A calendar date in a locale's long date style, without the weekday ("December 17, 2026",
// "2026年12月17日"): ICU's long date format. QLocale's long format adds the weekday, and its
// narrow format drops the month's name.
//
// `locale` is a language identifier ("en", "zh-Hans", "pt-BR"); `timeZone` an IANA identifier,
// the system's own when empty. An invalid time, or a locale ICU cannot format, gives an empty
// text. Any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zorvan::settings {

QString longDateText(const QDateTime& when, const QString& locale, const QByteArray& timeZone = {});

}  // namespace zorvan::settings
