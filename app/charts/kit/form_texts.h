// A form translates itself in its constructor by walking its widgets: every
// caption, title, tool tip, tab, combo-box item and action text it shows is
// replaced by its translation (the English design text is the message id).
// The translator is the program's (gettext's), handed in: the kit knows no
// catalogue.
#pragma once

#include <string>

class QWidget;

namespace ks::charts {

using TextTranslator = std::string (*)(const char* msgid);

// Translates form and everything below it; empty texts stay empty.
void TranslateForm(QWidget* form, TextTranslator translate);

}  // namespace ks::charts
