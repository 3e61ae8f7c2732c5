// A stand-in for the active measurement view: installs itself for the scope.
#pragma once

#include "app/model/view_context.h"

namespace ks::test {

class FakeView : public ViewContext {
 public:
  explicit FakeView(char deviceType) : type_(deviceType) { InstallViewContext(this); }
  ~FakeView() override { InstallViewContext(nullptr); }
  char ActiveDeviceType() const override { return type_; }

 private:
  char type_;
};

}  // namespace ks::test
