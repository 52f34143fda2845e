// The checked whole-file reader: open without blocking, look at what the path is, then read up to the limit.
#include "platform/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace veloria {

namespace {

// Reads a file whole through a single descriptor, so the type check, the size check and the read
// all concern the same opened file even if the path is replaced meanwhile. ReadRegularFile refuses
// by type first, then by size, then reads in a loop that checks the limit again; the caller's
// bytes are written only on success. FormatByteCount words the limit for its messages, and KindOf
// names a refused type, giving null where it has no word.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

}  // namespace

std::string FormatByteCount(size_t bytes) {
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = double(bytes);
  int unit = -1;
  // The unit index starts at -1 because the first division always happens here: 1536 becomes 1.5
  // with index 0, printed as "1.5 KB". The index stops at 3, so larger counts stay in TB.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (value == double(static_cast<long long>(value)))
    std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(value), units[unit]);
  else
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

FileReadFailure ReadRegularFile(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  const auto fail = [&](FileReadFailure kind, const std::string& why) {
    if (error) *error = why;
    return kind;
  };
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it changes nothing for a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, since building the message may itself change errno.
    const int code = errno;
    const bool missing = code == ENOENT || code == ENOTDIR;
    return fail(missing ? FileReadFailure::Missing : FileReadFailure::Unreadable,
                "cannot open " + path + ": " + std::strerror(code));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    return fail(FileReadFailure::Unreadable, "cannot read " + path + ": " + std::strerror(code));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    const char* kind = KindOf(info.st_mode);
    return fail(FileReadFailure::NotRegular,
                path + (kind ? " is " + std::string(kind) + ", not a regular file" : " is not a regular file"));
  }
  const auto tooLarge = [&](const std::string& size) {
    ::close(fd);
    return fail(FileReadFailure::TooLarge,
                path + " is " + size + ", more than the limit of " + FormatByteCount(limit) + "; it was not read");
  };
  if (info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > limit)
    return tooLarge(std::to_string(info.st_size) + " bytes");

  // The size may change while reading: read at most one byte past the limit to notice a file that grew.
  std::string data;
  data.resize(info.st_size > 0 ? size_t(info.st_size) : size_t(0));
  size_t used = 0;
  for (;;) {
    // A full buffer does not prove the end of the file; only a read of 0 does. With 100 bytes and
    // a limit of 1000, the buffer grows to 1001, the next read returns 0 and the data is cut back
    // to 100. A file that reports size 0 starts here too, so its content is still read.
    if (used == data.size()) {
      if (used > limit) return tooLarge("more than " + FormatByteCount(limit));
      data.resize(std::min(limit + 1, std::max<size_t>(used * 2, used + 65536)));
    }
    const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(FileReadFailure::Unreadable, "cannot read " + path + ": " + std::strerror(code));
    }
    if (got == 0) break;
    used += size_t(got);
  }
  ::close(fd);
  data.resize(used);
  if (bytes) *bytes = std::move(data);
  return FileReadFailure::None;
}

}  // namespace veloria
