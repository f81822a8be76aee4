#include "contracts/AppLanguage.h"

#include <cstdlib>

namespace zorvan::contracts {
namespace {

struct LanguageFacts {
  std::string_view raw;
  std::string_view websiteLocale;
  std::string_view shortCode;
  std::string_view endonym;
};

constexpr std::array<LanguageFacts, AppLanguage::kCount> kFacts{{
    {"en", "en", "EN", "English"},
    {"zh-Hans", "zh-CN", "简", "简体中文"},
    {"zh-Hant", "zh-TW", "繁", "繁體中文"},
    {"ja", "ja", "日", "日本語"},
    {"ko", "ko", "한", "한국어"},
    {"de", "de", "DE", "Deutsch"},
    {"es", "es", "ES", "Español"},
    {"fr", "fr", "FR", "Français"},
    {"it", "it", "IT", "Italiano"},
    {"pt-BR", "pt-BR", "PT", "Português (BR)"},
    {"ru", "ru", "RU", "Русский"},
    {"id", "id", "ID", "Bahasa Indonesia"},
}};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isAlphaText(std::string_view text) {
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool isDigitText(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

struct Tag {
  std::string language;
  std::string script;
  std::string region;
};

// Reads "ll[-Ssss][-RR]..." with "_" accepted for "-", charset (".") and modifier ("@") dropped.
Tag splitTag(std::string_view text) {
  const std::size_t cut = text.find_first_of(".@");
  std::string tag = lowered(text.substr(0, cut));
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  Tag out;
  std::size_t start = 0;
  bool first = true;
  while (start <= tag.size()) {
    std::size_t end = tag.find('-', start);
    if (end == std::string::npos) end = tag.size();
    std::string_view part = std::string_view(tag).substr(start, end - start);
    if (first) {
      out.language = std::string(part);
      first = false;
    } else if (part.size() == 4 && isAlphaText(part) && out.script.empty() && out.region.empty()) {
      out.script = std::string(part);
    } else if (((part.size() == 2 && isAlphaText(part)) ||
                (part.size() == 3 && isDigitText(part))) &&
               out.region.empty()) {
      out.region = std::string(part);
    }
    start = end + 1;
  }
  return out;
}

std::optional<std::string> matchOne(const std::vector<std::string>& available,
                                    std::string_view preference) {
  std::string normal = lowered(preference.substr(0, preference.find_first_of(".@")));
  for (char& c : normal) {
    if (c == '_') c = '-';
  }
  for (const auto& code : available) {
    if (lowered(code) == normal) return code;
  }
  const Tag tag = splitTag(preference);
  auto offer = [&](std::string_view code) -> std::optional<std::string> {
    for (const auto& candidate : available) {
      if (lowered(candidate) == lowered(code)) return candidate;
    }
    return std::nullopt;
  };
  if (tag.language == "zh") {
    bool traditional = tag.script == "hant";
    if (tag.script.empty()) {
      traditional = tag.region == "tw" || tag.region == "hk" || tag.region == "mo";
    }
    return offer(traditional ? "zh-Hant" : "zh-Hans");
  }
  if (tag.language == "pt") {
    if (auto exact = offer("pt-BR")) return exact;
    return offer("pt");
  }
  if (tag.language.empty()) return std::nullopt;
  // Base language: an available code whose own language part is the preference's language.
  for (const auto& code : available) {
    if (splitTag(code).language == tag.language) return code;
  }
  return std::nullopt;
}

std::string tagFromLocale(std::string_view locale) {
  std::string tag(locale.substr(0, locale.find_first_of(".@")));
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

bool namesNoLanguage(std::string_view locale) {
  const std::string tag = tagFromLocale(locale);
  return tag.empty() || tag == "C" || tag == "POSIX";
}

}  // namespace

const std::array<AppLanguage, AppLanguage::kCount>& AppLanguage::allCases() {
  static constexpr std::array<AppLanguage, kCount> kAll{
      english, simplifiedChinese, traditionalChinese,  japanese, korean,    german, spanish,
      french,  italian,           brazilianPortuguese, russian,  indonesian};
  return kAll;
}

std::optional<AppLanguage> AppLanguage::fromRawValue(std::string_view raw) {
  for (AppLanguage language : allCases()) {
    if (language.rawValue() == raw) return language;
  }
  return std::nullopt;
}

std::string_view AppLanguage::rawValue() const { return kFacts[index()].raw; }
std::string_view AppLanguage::websiteLocale() const { return kFacts[index()].websiteLocale; }
std::string_view AppLanguage::shortCode() const { return kFacts[index()].shortCode; }
std::string_view AppLanguage::endonym() const { return kFacts[index()].endonym; }

AppLanguage AppLanguage::from(const std::optional<std::string>& storedValue,
                              const std::vector<std::string>& preferences) {
  if (!storedValue || storedValue->empty()) return preferredSystemLanguage(preferences);
  return fromRawValue(*storedValue).value_or(english);
}

AppLanguage AppLanguage::preferredSystemLanguage(const std::vector<std::string>& preferences) {
  if (preferences.empty()) return english;
  std::vector<std::string> available;
  for (AppLanguage language : allCases()) available.emplace_back(language.rawValue());
  const auto chosen = bestLocalization(available, preferences);
  if (!chosen) return english;
  return fromRawValue(*chosen).value_or(english);
}

std::optional<std::string> AppLanguage::bestLocalization(
    const std::vector<std::string>& available, const std::vector<std::string>& preferences) {
  for (const auto& preference : preferences) {
    if (auto match = matchOne(available, preference)) return match;
  }
  return std::nullopt;
}

std::vector<std::string> systemPreferredLanguages(const EnvironmentLookup& lookup) {
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = lookup(name); value && !value->empty()) {
      locale = value;
      break;
    }
  }
  std::vector<std::string> out;
  const bool localeIsC = locale && namesNoLanguage(*locale);
  if (auto list = lookup("LANGUAGE"); list && !localeIsC) {
    std::size_t start = 0;
    while (start <= list->size()) {
      std::size_t end = list->find(':', start);
      if (end == std::string::npos) end = list->size();
      std::string_view entry = std::string_view(*list).substr(start, end - start);
      if (!namesNoLanguage(entry)) out.push_back(tagFromLocale(entry));
      start = end + 1;
    }
  }
  if (locale && !localeIsC) out.push_back(tagFromLocale(*locale));
  return out;
}

std::vector<std::string> systemPreferredLanguages() {
  return systemPreferredLanguages([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace zorvan::contracts
