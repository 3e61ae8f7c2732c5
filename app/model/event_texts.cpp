#include "app/model/event_texts.h"

#include "app/model/texts/translated_text_table.h"

namespace ks {

std::string EventFlagText(uint32_t flags) {
  if ((flags & 1u) == 0) return {};
  const bool down = (flags & (1u << 13)) != 0;
  return "    " + texts::Tx(down ? texts::Label::DetailDownText : texts::Label::DetailUpText);
}

}  // namespace ks
