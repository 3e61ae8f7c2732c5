#include "app/model/texts/translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace ks::texts {

bool LooksLikeLanguageCode(const std::string& code) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto alnum = [&](char c) { return letter(c) || (c >= '0' && c <= '9'); };
  size_t i = 0;
  while (i < code.size() && letter(code[i])) ++i;
  if (i < 2 || i > 8) return false;
  if (i == code.size()) return true;
  if (code[i] != '_' && code[i] != '-') return false;
  size_t start = ++i;
  while (i < code.size() && alnum(code[i])) ++i;
  return i == code.size() && i - start >= 2 && i - start <= 8;
}

std::string LanguageFromEnvironment() {
  const char* v = std::getenv("KESTRUM_TAVIK_LANG");
  if (!v) return {};
  std::string code(v);
  code = code.substr(0, code.find('.'));
  return LooksLikeLanguageCode(code) ? code : std::string();
}

std::string LanguageFromLocale() {
  // The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as for setlocale.
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return {};
  std::string code(value);
  code = code.substr(0, code.find_first_of(".@"));
  if (code == "C" || code == "POSIX") return {};
  return LooksLikeLanguageCode(code) ? code : std::string();
}

std::string TranslationLanguage() {
  std::string language = LanguageFromEnvironment();
  return language.empty() ? LanguageFromLocale() : language;
}

bool SetUpTranslation(const std::string& localeFolder) {
  std::string language = LanguageFromEnvironment();
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const bool plain = !messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0;
  // A user's locale that is not installed on this machine leaves the C locale;
  // its language still chooses the catalogue (unless LANGUAGE says otherwise).
  if (language.empty() && plain) {
    const char* chosen = std::getenv("LANGUAGE");
    if (!chosen || !*chosen) language = LanguageFromLocale();
  }
  if (!language.empty()) setenv("LANGUAGE", language.c_str(), 1);
  if (plain) std::setlocale(LC_MESSAGES, "C.UTF-8");
  if (!bindtextdomain(kTextDomain, localeFolder.c_str())) return false;
  if (!bind_textdomain_codeset(kTextDomain, "UTF-8")) return false;
  if (!textdomain(kTextDomain)) return false;
  return true;
}

std::string Translate(const char* msgid) {
  if (!msgid || !*msgid) return msgid ? msgid : "";
  return dgettext(kTextDomain, msgid);
}

std::string TranslateInContext(const char* context, const char* msgid) {
  if (!msgid || !*msgid) return msgid ? msgid : "";
  // gettext keeps a context's entry as "context" EOT "msgid".
  const std::string key = std::string(context ? context : "") + '\004' + msgid;
  const char* found = dgettext(kTextDomain, key.c_str());
  return found == key.c_str() ? Translate(msgid) : std::string(found);
}

}  // namespace ks::texts
