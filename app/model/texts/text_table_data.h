// The English design texts of the main window's text table and the recipe of
// each parameter name, as generated from main_texts.list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/model/texts/text_ids.h"

namespace ks::texts::data {

struct LabelDef {
  const char* name;
  const char* english;
};

struct MemoDef {
  const char* name;
  uint16_t lineCount;
  const char* const* lines;
};

enum class FragmentKind : uint8_t { Label, MemoLine, Fixed };

// One fragment of a parameter name: a label's text, a memo line, or fixed text.
struct Fragment {
  FragmentKind kind;
  uint16_t id;    // Label or Memo index
  uint16_t line;  // memo line
  const char* fixed;
};

struct ParameterDef {
  uint8_t code;
  uint16_t firstFragment;
  uint8_t fragmentCount;
};

inline constexpr int kParameterNameCount = 168;

extern const LabelDef kLabels[kLabelCount];
extern const MemoDef kMemos[kMemoCount];
extern const Fragment kParameterFragments[];
extern const size_t kParameterFragmentCount;
extern const ParameterDef kParameterNames[kParameterNameCount];

}  // namespace ks::texts::data
