#include "app/shell/held_notices.h"

namespace ks::shell {

namespace {
HeldNotices* gHolder = nullptr;  // GUI thread only
}  // namespace

HeldNotices::HeldNotices() : outer_(gHolder) { gHolder = this; }

HeldNotices::~HeldNotices() { Release(); }

void HeldNotices::Release() {
  if (!holding_) return;
  holding_ = false;
  if (gHolder == this) gHolder = outer_;
  // A box shown may run a handed-over file of its own meanwhile: each show
  // is taken off the list before it runs.
  std::vector<std::function<void()>> shows;
  shows.swap(shows_);
  for (auto& show : shows) show();
}

bool HeldNotices::Hold(const QString& text, std::function<void()> show) {
  if (!gHolder) return false;
  gHolder->texts_.push_back(text);
  gHolder->shows_.push_back(std::move(show));
  return true;
}

}  // namespace ks::shell
