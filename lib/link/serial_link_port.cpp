#include "lib/link/serial_link_port.h"

namespace zelvo {

int32_t SerialLinkPort::Open(uint32_t port, const std::string& devicePath, uint32_t rate) {
  if (devicePath.empty()) return link_.Open(port, rate);  // the link's own table decides
  if (!IsLinkRate(rate)) return ZLV_NO_VALID_BAUDRATE;
  if (port > kMaxPortNumber) return ZLV_ILLEGAL_COMPORT;
  if (link_.IsOpen()) return ZLV_COMPORT_ALREADY_OPEN;
  return link_.OpenDevice(devicePath, rate);
}

int32_t SerialLinkPort::Identify(char* text) {
  std::string reply;
  ResultCode rc = link_.Identify(&reply);
  if (rc != ZLV_NO_ERROR) return rc;
  if (reply.size() > SerialLink::kMaxIdentText) reply.resize(SerialLink::kMaxIdentText);
  std::memcpy(text, reply.c_str(), reply.size() + 1);
  return ZLV_NO_ERROR;
}

int32_t SerialLinkPort::CheckIdentity(char* text) {
  std::string reply;
  ResultCode rc = link_.CheckIdentity(&reply);
  if (rc != ZLV_NO_ERROR) return rc;
  if (reply.size() > SerialLink::kMaxReplyText) reply.resize(SerialLink::kMaxReplyText);
  std::memcpy(text, reply.c_str(), reply.size() + 1);
  return ZLV_NO_ERROR;
}

int32_t SerialLinkPort::QueryMode(int32_t* code) {
  uint32_t c = 0;
  ResultCode rc = link_.QueryMode(&c);
  if (rc == ZLV_NO_ERROR && code) *code = static_cast<int32_t>(c);
  return rc;
}

}  // namespace zelvo
