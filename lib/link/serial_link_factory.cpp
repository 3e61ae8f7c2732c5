// The serial link the library's exports use.
#include <memory>

#include "lib/link/link_port.h"

namespace zlv {
std::unique_ptr<LinkPort> MakeSerialLink() { return std::make_unique<NoSerialLink>(); }
}  // namespace zlv
