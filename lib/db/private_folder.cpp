#include "lib/db/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ks::db {

std::string PrivateTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty() || base[0] != '/') base = "/tmp";
  const uid_t uid = getuid();
  std::string folder = base + "/Zelvo-" + std::to_string(uid);

  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + folder + ": " + std::strerror(errno));
  struct stat st {};
  const int rc = fstat(fd, &st);
  close(fd);
  if (rc != 0 || !S_ISDIR(st.st_mode)) throw std::runtime_error(folder + " is not a folder");
  if (st.st_uid != uid) throw std::runtime_error(folder + " belongs to another user");
  if ((st.st_mode & 077) != 0) throw std::runtime_error(folder + " is open to other users");
  return folder;
}

}  // namespace ks::db
