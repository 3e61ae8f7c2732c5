// The serial link the library's exports use.
#include <memory>

#include "lib/link/wire/link_port.h"
#include "lib/link/wire/serial_link_port.h"

namespace zelvo {
std::unique_ptr<LinkPort> MakeSerialLink() { return std::make_unique<SerialLinkPort>(); }
}  // namespace zelvo
