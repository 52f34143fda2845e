// Reading whole files that come from outside (scripts, settings, sound files) with the checks they need: only a
// regular file is read (a folder, a FIFO or a device is refused before a byte is read, and a FIFO is never
// waited on), and no more than a stated limit is read, so a wrong path costs an error line and not the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veloria {

/// Why ReadRegularFile refused a file.
enum class FileReadFailure { None, Missing, NotRegular, TooLarge, Unreadable };

/// Reads the whole regular file at `path` into *bytes when it holds at most `limit` bytes. On failure returns
/// the reason's kind and puts a sentence naming the file (and the limit, when it was passed) in *error.
FileReadFailure ReadRegularFile(const std::string& path, size_t limit, std::string* bytes, std::string* error);

/// A byte count as people read it: "16 MB", "256 MB", "1.5 KB", "300 bytes" (binary units).
std::string FormatByteCount(size_t bytes);

}  // namespace veloria
