// The key-value store over SQLite: one STRICT table of (key, value) whose value column keeps each value's own
// type, WAL journaling with synchronous=NORMAL (a commit is in the operating system's hands before the setter
// returns, which a killed process cannot undo), and a map of every value kept in step with the file.
#include "platform/store/key_value_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <variant>

#include "platform/core/log.h"
#include "platform/device/device.h"

namespace veloria {
namespace {

// Stores integers, floats and strings under text keys, reading from memory and writing through to
// a SQLite file. Open creates or checks the file, loads each row of a known type into a map and
// prepares the write statements that later calls reuse. Getters look only at the map. Setters and
// deletes run their statement through Commit first and change the map only when that succeeds, so
// a failed write leaves the old value readable. Neither the map nor the connection is locked here,
// so calls on one store must not overlap.
constexpr std::string_view kTag = "store";
constexpr const char* kFileName = "store.sqlite3";
// Marks a SQLite file as a Veloria store ("VELS"); the user version is the layout of its table.
constexpr int64_t kApplicationId = 0x56454C53;
// Identify refuses a higher number as newer and treats one below 1 as damage, so raising it also
// needs a way to bring older files up to date.
constexpr int64_t kLayoutVersion = 1;

// The alternatives are in the order of Kind.
using StoredValue = std::variant<int64_t, double, std::string>;
// Variant indexes are cast straight to this enum (0 is Int, 1 Float, 2 String), so a change of
// order here must be made in StoredValue too.
enum class Kind { Int, Float, String };

// The article is part of the name because it goes into a sentence: "holds a float but was read as
// an integer".
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Int: return "an integer";
    case Kind::Float: return "a float";
    case Kind::String: return "a string";
  }
  return "a value";
}

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view,
// without building a std::string for each lookup.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The v2 close tolerates statements that are still open: the connection is then freed when the
// last of them is finalised.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Gives null when the SQL does not compile; the reason is then in sqlite3_errmsg until the next
// call on the connection. The persistent flag tells SQLite that the statement will be kept and
// reused.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return Statement(statement);
}

// Runs a query that yields one integer; false with SQLite's message in *message when it fails.
bool QueryInt(sqlite3* db, const char* sql, int64_t* result, std::string* message) {
  Statement statement = Prepare(db, sql);
  if (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
    *result = sqlite3_column_int64(statement.get(), 0);
    return true;
  }
  *message = sqlite3_errmsg(db);
  return false;
}

enum class FileState { Empty, EmptyDatabase, Ours, Refused };

// The file as a read-only SQLite URI. Without a write-ahead log or a rollback journal beside it the file is all
// there is, so it is opened immutable: SQLite then creates no side files (a plain read-only open of a WAL file
// makes its -wal and -shm files) and takes no locks. With one beside it, it is opened read-only as it is.
std::string ReadOnlyUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  static const char hex[] = "0123456789ABCDEF";
  for (const char c : file.string()) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '%' || u == '?' || u == '#' || u < 0x21 || u >= 0x7F) {
      uri += '%';
      uri += hex[u >> 4];
      uri += hex[u & 15];
    } else {
      uri += c;
    }
  }
  std::error_code ec;
  const bool sideFiles = std::filesystem::exists(file.string() + "-wal", ec) ||
                         std::filesystem::exists(file.string() + "-journal", ec);
  uri += sideFiles ? "?mode=ro" : "?mode=ro&immutable=1";
  return uri;
}

// SQLite's quick check of the whole file; empty when it passes, else its first complaint.
std::string QuickCheck(sqlite3* db) {
  Statement statement = Prepare(db, "PRAGMA quick_check");
  if (!statement) return sqlite3_errmsg(db);
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return sqlite3_errmsg(db);
  const char* first = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  std::string result = first ? first : "no result";
  if (result == "ok") return {};
  // The first complaint on one line, without the name of the schema it is in.
  if (const size_t header = result.find("***\n"); result.starts_with("***") && header != std::string::npos)
    result.erase(0, header + 4);
  std::replace(result.begin(), result.end(), '\n', ' ');
  return result;
}

// Decides, without writing to it, whether an existing file is ours, empty, or someone else's; a file of ours or
// an empty database must also pass SQLite's quick check.
FileState Identify(const std::filesystem::path& file, std::string* reason) {
  const std::string name = file.string();
  // O_NONBLOCK: should the path have become a FIFO since it was looked at, opening it does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = name + " cannot be read: " + std::strerror(errno);
    return FileState::Refused;
  }
  struct stat info {};
  char header[16] = {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const ssize_t count = regular ? ::read(fd, header, sizeof header) : 0;
  ::close(fd);
  if (!regular) {
    *reason = name + " is not a regular file";
    return FileState::Refused;
  }
  if (info.st_size == 0) {
    std::error_code ec;
    const std::filesystem::path wal = name + "-wal";
    if (std::filesystem::is_regular_file(wal, ec) && std::filesystem::file_size(wal, ec) > 0) {
      *reason = name + " is empty but its write-ahead log " + wal.string() + " is not; both were left untouched";
      return FileState::Refused;
    }
    return FileState::Empty;
  }
  if (count != sizeof header || std::memcmp(header, "SQLite format 3", sizeof header) != 0) {
    *reason = name + " is not a SQLite database; it was left untouched";
    return FileState::Refused;
  }

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(ReadOnlyUri(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    *reason = name + " cannot be opened: " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    return FileState::Refused;
  }
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  int64_t applicationId = 0, version = 0, objects = 0;
  std::string message;
  if (!QueryInt(db.get(), "PRAGMA application_id", &applicationId, &message) ||
      !QueryInt(db.get(), "PRAGMA user_version", &version, &message) ||
      !QueryInt(db.get(), "SELECT count(*) FROM sqlite_schema", &objects, &message)) {
    *reason = name + " cannot be read as a SQLite database (" + message + "); it was left untouched";
    return FileState::Refused;
  }
  if (applicationId == kApplicationId) {
    if (version > kLayoutVersion) {
      *reason = name + " was written by a newer version of the game (store layout " + std::to_string(version) +
                ", this build reads " + std::to_string(kLayoutVersion) + "); it was left untouched";
      return FileState::Refused;
    }
    if (version < 1 || !Prepare(db.get(), "SELECT key, value FROM entries")) {
      *reason = name + " is a damaged store (its table of entries is missing); it was left untouched";
      return FileState::Refused;
    }
  } else if (applicationId != 0 || version != 0 || objects != 0) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08llx", static_cast<unsigned long long>(applicationId));
    *reason = name + " is a SQLite database of another program (application id " + id + ", " +
              std::to_string(objects) + " schema objects); it was left untouched";
    return FileState::Refused;
  }
  if (const std::string problem = QuickCheck(db.get()); !problem.empty()) {
    *reason = name + " is damaged: it fails SQLite's quick check (" + problem + "); it was left untouched";
    return FileState::Refused;
  }
  return applicationId == kApplicationId ? FileState::Ours : FileState::EmptyDatabase;
}

// Takes group and other permissions off a path of the store (a folder gets 0700, a file 0600), with a log line.
void MakeOwnersOnly(const std::filesystem::path& path, bool folder) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;  // a side file that does not exist needs nothing
  const mode_t mode = info.st_mode & 07777;
  const mode_t wanted = folder ? 0700 : 0600;
  if ((mode & 07077) == 0) return;
  char from[8], to[8];
  std::snprintf(from, sizeof from, "%04o", unsigned(mode));
  std::snprintf(to, sizeof to, "%04o", unsigned(wanted));
  const std::string what = std::string(folder ? "the store's folder " : "") + path.string();
  if (::chmod(path.c_str(), wanted) != 0) {
    Log::Warning(what + " is open to other users (mode " + from + ") and cannot be made the owner's only: " +
                     std::strerror(errno),
                 kTag);
    return;
  }
  Log::Warning(what + " was open to other users (mode " + from + "); it is now the owner's only (" + to + ")", kTag);
}

}  // namespace

// The connection is declared before the statements, so they are finalised before it is closed.
struct KeyValueStore::Impl {
  std::filesystem::path file;
  Database db;
  Statement upsert, remove, removeAll;
  std::unordered_map<std::string, StoredValue, KeyHash, std::equal_to<>> values;

  // The value under the key if it has the wanted kind; a kind mismatch is logged without the value.
  const StoredValue* Find(std::string_view key, Kind wanted) const {
    const auto it = values.find(key);
    // A missing key is normal and gives no warning; only a key of another kind is logged.
    if (it == values.end()) return nullptr;
    const Kind stored = static_cast<Kind>(it->second.index());
    if (stored == wanted) return &it->second;
    Log::Warning("key '" + std::string(key) + "' holds " + KindName(stored) + " but was read as " +
                     KindName(wanted) + "; the default is returned",
                 kTag);
    return nullptr;
  }

  // Runs a bound write statement; true only when its commit reached the file that is still at our path.
  bool Commit(sqlite3_stmt* statement, std::string_view action) {
    const int rc = sqlite3_step(statement);
    // Copied before the reset and later calls, which can replace the connection's message.
    const std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db.get());
    sqlite3_reset(statement);
    // The bound texts point into the caller's memory, so they are dropped before that memory can
    // go away.
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) {
      Log::Error("could not " + std::string(action) + " in " + file.string() + ": " + message, kTag);
      return false;
    }
    int moved = 0;
    // On Unix, writes to a deleted or renamed file still succeed, so SQLITE_DONE alone does not
    // show that the change can be found again at the path. If the check itself is not supported,
    // the write counts as done.
    if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0) {
      Log::Error("could not " + std::string(action) + ": " + file.string() +
                     " was removed or replaced while the store was open; the change is lost",
                 kTag);
      return false;
    }
    return true;
  }

  // Searching first means that overwriting an existing key needs no new key string.
  void Remember(std::string_view key, StoredValue value) {
    if (const auto it = values.find(key); it != values.end())
      it->second = std::move(value);
    else
      values.emplace(std::string(key), std::move(value));
  }

  // SQLITE_STATIC makes SQLite use the text without copying it. That holds because key and value
  // outlive Commit, which clears the bindings, and the value is moved into the map only
  // afterwards.
  bool Set(std::string_view key, StoredValue value) {
    sqlite3_stmt* statement = upsert.get();
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<int64_t>(&value))
      sqlite3_bind_int64(statement, 2, *i);
    else if (const auto* d = std::get_if<double>(&value))
      sqlite3_bind_double(statement, 2, *d);
    else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text(statement, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    if (!Commit(statement, "store key '" + std::string(key) + "'")) return false;
    Remember(key, std::move(value));
    return true;
  }
};

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
KeyValueStore::~KeyValueStore() = default;

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& folder, std::string* error) {
  const auto fail = [error](const std::string& message) {
    Log::Error(message, kTag);
    if (error) *error = message;
    return std::unique_ptr<KeyValueStore>();
  };
  std::string reason;
  if (!CreatePrivateFolder(folder, &reason)) return fail("cannot open the store: " + reason);
  auto impl = std::make_unique<Impl>();
  impl->file = folder / kFileName;
  const std::string name = impl->file.string();

  // Anything but a regular file at the path is refused before it is opened (a FIFO would hang the opening).
  struct stat info {};
  if (::stat(impl->file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return fail(name + " is not a regular file (" +
                (S_ISDIR(info.st_mode) ? "a folder" : S_ISFIFO(info.st_mode) ? "a FIFO" : "a device or socket") +
                "); it was left untouched");

  // Created here rather than by SQLite so that it is the owner's only from the start; SQLite gives its WAL
  // and shared-memory files the mode of the database file.
  bool created = false;
  if (const int fd = ::open(impl->file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
    created = true;
  } else if (errno != EEXIST) {
    return fail("cannot create " + name + ": " + std::strerror(errno));
  }

  const FileState state = Identify(impl->file, &reason);
  if (state == FileState::Refused) return fail(reason);
  // An empty file is what SQLite itself makes of a new database, and what a first start cut short leaves; it
  // becomes a new store, said in the log when it was there before.
  if (state == FileState::Empty && !created)
    Log::Warning(name + " is an empty file (0 bytes); it is made a new, empty store", kTag);
  if (state == FileState::EmptyDatabase)
    Log::Warning(name + " is a SQLite database with nothing in it; it is made a new, empty store", kTag);
  // Only a file that is kept is changed, the folder included: a refused one is left as it was found.
  MakeOwnersOnly(folder, true);
  for (const char* suffix : {"", "-wal", "-shm"}) MakeOwnersOnly(impl->file.string() + suffix, false);

  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(impl->file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  impl->db.reset(raw);
  sqlite3* db = impl->db.get();
  if (rc != SQLITE_OK) return fail("cannot open " + name + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
  if (sqlite3_db_readonly(db, "main") == 1) return fail(name + " is not writable");
  sqlite3_busy_timeout(db, 2000);

  const auto execute = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  {
    Statement journal = Prepare(db, "PRAGMA journal_mode=WAL");
    if (!journal || sqlite3_step(journal.get()) != SQLITE_ROW ||
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(journal.get(), 0)), "wal") != 0)
      return fail("cannot switch " + name + " to write-ahead logging: " + sqlite3_errmsg(db));
  }
  if (!execute("PRAGMA synchronous=NORMAL")) return fail("cannot configure " + name + ": " + sqlite3_errmsg(db));
  if (state == FileState::Empty || state == FileState::EmptyDatabase) {
    const std::string create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID;"
        "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
        "PRAGMA user_version=" + std::to_string(kLayoutVersion) + ";"
        "COMMIT;";
    if (!execute(create.c_str())) {
      const std::string message = sqlite3_errmsg(db);
      execute("ROLLBACK");
      return fail("cannot create the store in " + name + ": " + message);
    }
  }

  Statement load = Prepare(db, "SELECT key, value FROM entries");
  if (!load) return fail("cannot read " + name + ": " + sqlite3_errmsg(db));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(load.get())) == SQLITE_ROW) {
    const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(load.get(), 0));
    std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(load.get(), 0)));
    switch (sqlite3_column_type(load.get(), 1)) {
      case SQLITE_INTEGER: impl->values.emplace(std::move(key), sqlite3_column_int64(load.get(), 1)); break;
      case SQLITE_FLOAT: impl->values.emplace(std::move(key), sqlite3_column_double(load.get(), 1)); break;
      case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(load.get(), 1));
        impl->values.emplace(std::move(key), std::string(text, static_cast<size_t>(sqlite3_column_bytes(load.get(), 1))));
        break;
      }
      default: Log::Warning("key '" + key + "' in " + name + " holds a value of no known kind; it is ignored", kTag);
    }
  }
  if (step != SQLITE_DONE) return fail("cannot read " + name + ": " + sqlite3_errmsg(db));
  load.reset();

  impl->upsert = Prepare(db, "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  impl->remove = Prepare(db, "DELETE FROM entries WHERE key = ?1");
  impl->removeAll = Prepare(db, "DELETE FROM entries");
  if (!impl->upsert || !impl->remove || !impl->removeAll)
    return fail("cannot prepare the statements of " + name + ": " + sqlite3_errmsg(db));
  return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
}

bool KeyValueStore::SetInt(std::string_view key, int64_t value) { return m_impl->Set(key, value); }

bool KeyValueStore::SetFloat(std::string_view key, float value) {
  // SQLite stores NaN as NULL, which the NOT NULL column would reject; checking here gives a
  // clearer message. Infinities pass.
  if (std::isnan(value)) {
    Log::Error("could not store key '" + std::string(key) + "': the float is not a number", kTag);
    return false;
  }
  // Widening a float to double is exact, so GetFloat returns the same number after narrowing it
  // again.
  return m_impl->Set(key, static_cast<double>(value));
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
  return m_impl->Set(key, std::string(value));
}

// Kinds are not converted: after SetFloat("x", 3), GetInt("x", 7) logs a warning and returns 7.
int64_t KeyValueStore::GetInt(std::string_view key, int64_t fallback) const {
  const StoredValue* value = m_impl->Find(key, Kind::Int);
  return value ? std::get<int64_t>(*value) : fallback;
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
  const StoredValue* value = m_impl->Find(key, Kind::Float);
  return value ? static_cast<float>(std::get<double>(*value)) : fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
  const StoredValue* value = m_impl->Find(key, Kind::String);
  return value ? std::get<std::string>(*value) : std::string(fallback);
}

// Reports the kind without logging, so a caller can find it out before choosing a getter.
StoreKind KeyValueStore::KindOf(std::string_view key) const {
  const auto it = m_impl->values.find(key);
  if (it == m_impl->values.end()) return StoreKind::None;
  switch (static_cast<Kind>(it->second.index())) {
    case Kind::Int: return StoreKind::Int;
    case Kind::Float: return StoreKind::Float;
    case Kind::String: return StoreKind::String;
  }
  return StoreKind::None;
}

bool KeyValueStore::HasKey(std::string_view key) const { return m_impl->values.find(key) != m_impl->values.end(); }

bool KeyValueStore::DeleteKey(std::string_view key) {
  const auto it = m_impl->values.find(key);
  // Deleting an absent key succeeds without touching the file.
  if (it == m_impl->values.end()) return true;
  sqlite3_bind_text(m_impl->remove.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (!m_impl->Commit(m_impl->remove.get(), "delete key '" + std::string(key) + "'")) return false;
  // The iterator is still valid because Commit does not change the map, and the entry goes only
  // once the row is gone.
  m_impl->values.erase(it);
  return true;
}

// One DELETE removes the rows in a single commit, so a failure leaves both the file's entries and
// the map as they were.
bool KeyValueStore::DeleteAll() {
  if (!m_impl->Commit(m_impl->removeAll.get(), "delete every key")) return false;
  m_impl->values.clear();
  return true;
}

// The reference is valid only as long as the store exists.
const std::filesystem::path& KeyValueStore::FilePath() const { return m_impl->file; }

}  // namespace veloria
