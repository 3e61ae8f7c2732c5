// While the running program judges a file another start handed it, the boxes
// that say why it does not open wait: that start gets its answer and the
// reason first, and ends, instead of waiting for the user to press OK here.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace ks::shell {

class HeldNotices {
 public:
  // From now on the program's plain boxes (a notice, a message with OK
  // alone) are held here; an inner HeldNotices holds them until it ends.
  HeldNotices();
  // Shows what is still held.
  ~HeldNotices();
  HeldNotices(const HeldNotices&) = delete;
  HeldNotices& operator=(const HeldNotices&) = delete;

  // The text of the first box held: why the file did not open.
  QString reason() const { return texts_.empty() ? QString() : texts_.front(); }
  // Holds no more, and shows the boxes held, in their order.
  void Release();

  // Called where a plain box would show: true when it is held (show runs
  // later), false when it is to be shown now.
  static bool Hold(const QString& text, std::function<void()> show);

 private:
  HeldNotices* outer_ = nullptr;
  bool holding_ = true;
  std::vector<QString> texts_;
  std::vector<std::function<void()>> shows_;
};

}  // namespace ks::shell
