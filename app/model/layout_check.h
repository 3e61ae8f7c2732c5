// offsetof on the record classes: they derive from Base, so they are not
// standard-layout, and g++ warns although it gives the exact offsets. The
// layout asserts switch that warning off around themselves.
#pragma once

#include <cstddef>

#define KS_LAYOUT_CHECKS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define KS_LAYOUT_CHECKS_END _Pragma("GCC diagnostic pop")
