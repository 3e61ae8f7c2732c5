// Label texts of the chart kit: numbers by a picture format ("0.###") and
// date-times (days since 1899-12-30) by a date-time format ("hh:nn:ss",
// " c "). The kit writes them through the program's one service of texts for
// a person (app/platform/shown_text.h), under the names the kit has always
// had; the locale is the user's, installed by the program.
#pragma once

#include <string>

#include "app/platform/shown_text.h"

namespace ks::charts {

using LabelLocale = shown::Locale;
inline const LabelLocale& CurrentLabelLocale() { return shown::CurrentLocale(); }
inline void InstallLabelLocale(const LabelLocale& locale) { shown::InstallLocale(locale); }

using shown::UserLocaleTexts;
inline LabelLocale LabelLocaleOf(const UserLocaleTexts& texts) { return shown::LocaleOf(texts); }

using shown::DateTimeParts;
using shown::DateTimePatternStep;
using shown::DecodeDateTime;
using shown::EncodeDateTime;
using shown::FloatToStrText;
using shown::FormatDateTimePicture;
using shown::FormatDateTimeText;
using shown::FormatFloatGeneral;
using shown::FormatFloatPicture;
using shown::FormatTimeStampText;
using shown::ParseLocaleNumber;

// Whether the Summary page's demand load current text names a load current:
// a number above 0 as the user's locale writes it. Every page, form and
// printer that offers or lists TDD, and the export, decide by it.
bool LoadCurrentEntered(const std::string& text);

}  // namespace ks::charts
