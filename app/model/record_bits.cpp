#include "app/model/record_bits.h"

#include "app/platform/cp1252.h"

namespace ks {

const std::string& FlaggedMark() {
  static const std::string mark = text::Cp1252ToUtf8("\x83");
  return mark;
}

std::string NarrowText(std::string_view cp1252) { return text::Cp1252ToUtf8(cp1252); }

std::string AppendStatusFlags(const std::string& unit, uint32_t status, char deviceType) {
  if (deviceType != '5') return unit;
  std::string marks;
  if (IsUnstable(status)) marks += "U,";
  if (IsFlagged(status)) marks += FlaggedMark() + ",";
  if (IsOverload(status)) marks += "OL,";
  if (marks.empty()) return unit;
  marks.pop_back();
  return unit + " (" + marks + ")";
}

const ChannelLabels& GetChannelLabels(char naming) {
  static const ChannelLabels kE = {"L1(V)", "L2(V)", "L3(V)", "N(V)", "L1(A)", "L2(A)", "L3(A)", "N(A)"};
  static const ChannelLabels kOther = {"A(V)", "B(V)", "C(V)", "N(V)", "A(A)", "B(A)", "C(A)", "N(A)"};
  return naming == 'E' ? kE : kOther;
}

}  // namespace ks
