// One HTTP GET of a WiFi SD card file into a local file, with libcurl.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

struct HttpLimits {
  long connectTimeoutMs = 10000;              // connecting to the card
  long lowSpeedBytesPerSecond = 1;            // below this rate ...
  long lowSpeedSeconds = 30;                  // ... for this long the transfer is stalled (28)
  uint64_t maxFileBytes = uint64_t{1} << 30;  // one store file; more fails the download (27)
};

// The URL that goes to libcurl: "http://" only (any case), no control
// characters; bytes outside ASCII are percent-encoded, ASCII passes
// unchanged. None when refused.
std::optional<std::string> PrepareCardUrl(std::string_view url);

// GET url into localFile (created anew, never through a symbolic link).
// Fails on an HTTP status other than 2xx (redirects are not followed); an
// empty reply counts as an HTTP error; on every failure the local file is
// removed. `cancel` (may be null) stops a running transfer. `received` (may
// be null) grows by every byte written.
// 0; 26 refused URL; 29 libcurl cannot start; 23 local file; 28 time-out or
// empty answer; 30 interface; 31 host name; 32 HTTP status or empty file;
// 27 every other failure (also cancel and the size limit). `lastModified`
// (may be null) gets the reply's Last-Modified as Unix seconds, 0 without one.
int32_t HttpGet(std::string_view url, const std::string& localFile, const HttpLimits& limits,
                const std::atomic<bool>* cancel, std::atomic<uint32_t>* received, int64_t* lastModified = nullptr);

// The libcurl code to result code mapping.
int32_t MapCurlCode(int curlCode);

}  // namespace zelvo
