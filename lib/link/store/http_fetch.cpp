/*
 * Downloads one URL over plain HTTP into a local file and turns each way it can end into a result
 * code. HttpGet checks the URL, opens the file and runs a blocking libcurl transfer, during which
 * WriteBody stores the data and Progress watches for cancellation. Both callbacks share one
 * Transfer on HttpGet's stack, and its flags later help to choose the code. A file stays on disk
 * only when the result is ZLV_NO_ERROR.
 */
#include "lib/link/store/http_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "kestrum/result_code.h"
#include "lib/link/store/path_helper.h"

namespace zelvo {
namespace {

struct Transfer {
  int fd = -1;
  uint64_t written = 0;
  uint64_t limit = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  const std::atomic<bool>* cancel = nullptr;
  std::atomic<uint32_t>* received = nullptr;
};

// Returning a count other than len makes libcurl stop with CURLE_WRITE_ERROR. The two flags tell
// apart the causes that share this code.
size_t WriteBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  // Counts the bytes that really arrive, so the limit also holds for a reply that does not
  // announce its length.
  if (t->written + len > t->limit) {
    t->tooLarge = true;
    return 0;
  }
  size_t done = 0;
  while (done < len) {
    // write may take only part of the buffer, so the loop goes on from where it stopped.
    ssize_t w = ::write(t->fd, data + done, len - done);
    if (w <= 0) {
      t->writeFailed = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  t->written += len;
  if (t->received) t->received->fetch_add(static_cast<uint32_t>(len));
  return len;
}

// A non-zero return aborts the transfer; MapCurlCode then gives ZLV_URL_CONNECTION_ERROR through
// its default case.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->cancel && t->cancel->load() ? 1 : 0;
}

bool GlobalInit() {
  // curl_global_init must run once per process. Its outcome is kept, so after a failure later
  // calls fail too, without another try.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

}  // namespace

std::optional<std::string> PrepareCardUrl(std::string_view url) {
  if (UpperAscii(url.substr(0, 7)) != "HTTP://") return std::nullopt;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    // The byte 0xE4, for example, becomes "%E4". An existing '%' is ASCII and stays, so escapes
    // already in the URL are not encoded twice.
    if (c >= 0x80) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int32_t MapCurlCode(int code) {
  switch (code) {
    case CURLE_OK: return ZLV_NO_ERROR;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING: return ZLV_URL_CONNECTION_TIMEOUT;
    case CURLE_WRITE_ERROR: return ZLV_FILE_ACCESS_ERROR;
    case CURLE_INTERFACE_FAILED: return ZLV_URL_INTERFACE_FAILED;
    case CURLE_COULDNT_RESOLVE_HOST: return ZLV_URL_COULDNT_RESOLVE_HOST;
    case CURLE_HTTP_RETURNED_ERROR: return ZLV_URL_HTTP_RETURNED_ERROR;
    default: return ZLV_URL_CONNECTION_ERROR;
  }
}

int32_t HttpGet(std::string_view url, const std::string& localFile, const HttpLimits& limits,
                const std::atomic<bool>* cancel, std::atomic<uint32_t>* received, int64_t* lastModified) {
  if (lastModified) *lastModified = 0;
  std::optional<std::string> prepared = PrepareCardUrl(url);
  if (!prepared) return ZLV_URL_INVALID;
  if (!GlobalInit()) return ZLV_URL_LIB_ERROR;
  CURL* curl = curl_easy_init();
  if (!curl) return ZLV_URL_LIB_ERROR;

  Transfer t;
  t.limit = limits.maxFileBytes;
  t.cancel = cancel;
  t.received = received;
  // An existing file is emptied here, before the request, so a failed download also loses its
  // earlier contents.
  t.fd = ::open(localFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (t.fd < 0) {
    curl_easy_cleanup(curl);
    return ZLV_FILE_ACCESS_ERROR;
  }

  curl_easy_setopt(curl, CURLOPT_URL, prepared->c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Ends statuses from 400 up as an error before their body is stored. A redirect still returns
  // CURLE_OK and is caught by the status check below.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");  // the card is on the local network
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxFileBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // Without this libcurl never calls Progress, and cancel would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // The status and file time belong to the handle and must be read before its cleanup.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t fileTime = -1;
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime) != CURLE_OK) fileTime = -1;
  curl_easy_cleanup(curl);

  // close can report a write error that was delayed until now, so its result counts as a file
  // failure.
  bool closeFailed = ::close(t.fd) != 0;
  int32_t rc;
  if (code == CURLE_OK && (status < 200 || status > 299)) {
    rc = ZLV_URL_HTTP_RETURNED_ERROR;  // a redirect or other non-success status
  } else if (code == CURLE_WRITE_ERROR && t.tooLarge) {
    // MapCurlCode would report the write error as a local file error. The size limit gets the same
    // code here as when libcurl itself refuses an announced length.
    rc = ZLV_URL_CONNECTION_ERROR;
  } else if (code != CURLE_OK) {
    rc = MapCurlCode(code);
  } else if (closeFailed) {
    rc = ZLV_FILE_ACCESS_ERROR;
  } else {
    struct stat st {};
    if (::stat(localFile.c_str(), &st) != 0)
      rc = ZLV_FILE_ACCESS_ERROR;
    else if (st.st_size == 0)
      rc = ZLV_URL_HTTP_RETURNED_ERROR;
    else
      rc = ZLV_NO_ERROR;
  }
  if (rc != ZLV_NO_ERROR) ::unlink(localFile.c_str());
  // libcurl gives -1 when the reply has no usable time; the caller's value then stays at the 0 set
  // on entry.
  if (rc == ZLV_NO_ERROR && lastModified && fileTime > 0) *lastModified = static_cast<int64_t>(fileTime);
  return rc;
}

}  // namespace zelvo
