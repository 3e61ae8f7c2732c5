// GNU gettext for the program's texts: domain "default", catalogues in
// <folder>/<lang>/LC_MESSAGES/default.mo (the program's folder is
// <folder of the executable>/locale).
#pragma once

#include <string>

namespace ks::texts {

inline constexpr const char* kTextDomain = "default";

// The language asked for by the environment variable KESTRUM_TAVIK_LANG, cut at
// its first "."; empty when it is unset or does not look like a language code.
std::string LanguageFromEnvironment();

// True for "de", "pt_BR", "zh-TW" and the like: letters, optionally "_" or "-"
// and a region of letters or digits. Such a code is safe inside a file path.
bool LooksLikeLanguageCode(const std::string& code);

// The language of the user's locale: LC_ALL, else LC_MESSAGES, else LANG, cut
// at its first "." or "@"; empty for the C and POSIX locales and for a value
// that does not look like a language code.
std::string LanguageFromLocale();

// The language the forms show: KESTRUM_TAVIK_LANG when it names one, else the
// user's locale (empty: none named, English).
std::string TranslationLanguage();

// Sets gettext up for the domain "default" in localeFolder. When
// KESTRUM_TAVIK_LANG names a language it becomes LANGUAGE. glibc ignores
// LANGUAGE while LC_MESSAGES is "C", so a "C" (or unset) LC_MESSAGES becomes
// "C.UTF-8": a chosen language then works with no locale generated. A user's
// locale that this machine does not have (LANG=de_DE.UTF-8 without de_DE
// generated) leaves LC_MESSAGES "C": its language then becomes LANGUAGE,
// unless LANGUAGE is set already. Call it
// after anything that calls setlocale(LC_ALL, "") (QApplication does).
// Returns false when gettext refused the folder.
bool SetUpTranslation(const std::string& localeFolder);

// The translation of msgid in the domain "default"; msgid itself when the
// catalogue has none (and for the empty id).
std::string Translate(const char* msgid);

// The translation of msgid in a context (gettext's msgctxt), for an English
// text that means different things in different places ("Manual": the Help
// menu's manual, a manual scale); msgid's plain translation when the
// catalogue has none in that context.
std::string TranslateInContext(const char* context, const char* msgid);

}  // namespace ks::texts
