// The key-value store against a real SQLite file: kinds and defaults, the kind-mismatch warning, persistence
// across processes, a process killed with SIGKILL in the middle of writes, files that are not ours, file modes,
// and writes that fail underneath the store.
#include "platform/store/key_value_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <variant>
#include <vector>

#include "platform/core/log.h"

// Handed to posix_spawn, so the helper program runs with the same environment as the test.
extern char** environ;

namespace veloria {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no failure. The refused-file test relies
// on this: a write-ahead log that is absent before and after compares equal.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The temporary stream is closed at the end of the statement, so the whole content is in the file
// before the caller goes on. Existing content is replaced.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Only the nine permission bits are kept, so the result compares directly with values such as
// 0600. If stat fails, the test is marked failed and the zeroed struct gives mode 0.
unsigned Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Runs SQL on a file through SQLite directly, as another program would.
void RunSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // SQLite allocates the message and it must go back through sqlite3_free, which accepts null when
  // there was no error.
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Gives "ok" for a sound database. Otherwise it gives the first row of SQLite's report, or the
// error text when no row comes back, so callers need only compare with "ok".
std::string IntegrityCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    // The text belongs to the statement, so it is copied into the string before the statement is
    // finalized.
    result = sqlite3_step(statement) == SQLITE_ROW
                 ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                 : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
  }
  // SQLite usually hands out a connection even when opening fails, so the close stands outside the
  // branch.
  sqlite3_close(db);
  return result;
}

// Collects what is logged between its construction and its destruction. Tests create it after
// their setup, so that exact counts cover only the step under test. The subscription holds a
// pointer to this object, which therefore has to stay where it was built.
class LogCapture {
 public:
  LogCapture() : m_id(Log::Subscribe([this](const LogEntry& e) { entries.push_back(e); })) {}
  ~LogCapture() { Log::Unsubscribe(m_id); }
  std::vector<std::string> Texts(LogLevel level) const {
    std::vector<std::string> texts;
    for (const LogEntry& e : entries)
      if (e.level == level) texts.push_back(e.text);
    return texts;
  }
  std::vector<LogEntry> entries;

 private:
  // Declared after the entries on purpose: members are built in order, so the vector exists before
  // the subscription can deliver anything into it.
  LogSubscription m_id;
};

// The helper program with its standard output on a pipe.
struct Helper {
  // Stays -1 when the pipe or the spawn failed, which the kill test checks before it sends a
  // signal.
  pid_t pid = -1;
  int output = -1;

  explicit Helper(const std::vector<std::string>& arguments) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the helper. The copy that dup2 makes on standard
    // output does not carry the flag, so that is the helper's one write end and its exit ends the
    // stream.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // These strings own the bytes the argument pointers refer to, so the vector is filled
    // completely before any pointer is taken and outlives the spawn call.
    std::vector<std::string> all = {VELORIA_STORE_HELPER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent still held this write end, the pipe would never report end of file and
    // ReadAll would wait forever.
    close(fds[1]);
    output = fds[0];
  }
  // Only the pipe is closed here; collecting the child's exit status is left to Wait.
  ~Helper() {
    if (output >= 0) close(output);
  }
  // Reads until the helper closes its output; `onData` sees everything read so far after each read.
  std::string ReadAll(const std::function<void(const std::string&)>& onData = nullptr) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    // A read interrupted by a signal is retried. Zero means that the write end is closed, and any
    // other error ends the loop with the text read so far.
    while ((n = read(output, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n <= 0) continue;
      text.append(buffer, static_cast<size_t>(n));
      if (onData) onData(text);
    }
    return text;
  }
  // The exit code, or 128 + the signal that ended it.
  int Wait() {
    // For example, a helper ended by SIGKILL, signal 9, gives 128 + 9 = 137, while a normal exit
    // gives its own code.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

// Gives each test its own temporary root. Only the root is created: the profile and store folders
// below it are left for the store to make, and tests that place files there themselves create the
// folders first.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "veloria-store-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    m_folder = m_root / "profile" / "store";
    m_file = m_folder / "store.sqlite3";
  }
  void TearDown() override { fs::remove_all(m_root); }

  // A function that returns a value cannot use ASSERT, so a failed open is recorded here with its
  // message, and callers still assert on the pointer before they use it.
  std::unique_ptr<KeyValueStore> OpenStore() {
    std::string error;
    auto store = KeyValueStore::Open(m_folder, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  fs::path m_root, m_folder, m_file;
};

using Stored = std::variant<int64_t, float, std::string>;

struct KindCase {
  std::string key;
  Stored value;
};

// Picks the setter from the alternative the variant holds. A failed ASSERT leaves only this
// function; the calling test carries on.
void Set(KeyValueStore& store, const KindCase& c) {
  if (const auto* i = std::get_if<int64_t>(&c.value))
    ASSERT_TRUE(store.SetInt(c.key, *i));
  else if (const auto* f = std::get_if<float>(&c.value))
    ASSERT_TRUE(store.SetFloat(c.key, *f));
  else
    ASSERT_TRUE(store.SetString(c.key, std::get<std::string>(c.value)));
}

// Reads the key back as its own kind and checks that the other kinds give their defaults.
void ExpectStored(const KeyValueStore& store, const KindCase& c) {
  SCOPED_TRACE("key " + c.key);
  EXPECT_TRUE(store.HasKey(c.key));
  const bool isInt = std::holds_alternative<int64_t>(c.value), isFloat = std::holds_alternative<float>(c.value);
  // None of the stored integers is -7, so getting -7 back can only mean that the default was used.
  // The float and string defaults below are likewise absent from the cases.
  if (isInt) {
    EXPECT_EQ(store.GetInt(c.key, -7), std::get<int64_t>(c.value));
  } else {
    EXPECT_EQ(store.GetInt(c.key, -7), -7);
  }
  if (isFloat) {
    const float expected = std::get<float>(c.value), actual = store.GetFloat(c.key, -7.0f);
    // Compares bytes because == treats -0.0f and 0.0f as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << expected << " read back as " << actual;
  } else {
    EXPECT_EQ(store.GetFloat(c.key, -7.5f), -7.5f);
  }
  if (!isInt && !isFloat) {
    EXPECT_EQ(store.GetString(c.key, "default"), std::get<std::string>(c.value));
  } else {
    EXPECT_EQ(store.GetString(c.key, "default"), "default");
  }
}

TEST_F(StoreTest, KeepsEachKindExactlyAcrossReopening) {
  // The cases sit at the edges of each kind: extreme integers, floats that a detour through text
  // or integers could change, and strings that look like numbers or SQL. Strings with an embedded
  // NUL give their length explicitly, as in 6 + 1 + 5 = 12 for "before", NUL and "after"; without
  // it they would end at the NUL.
  const std::vector<KindCase> cases = {
      {"int.max", std::numeric_limits<int64_t>::max()},
      {"int.min", std::numeric_limits<int64_t>::min()},
      {"int.zero", int64_t{0}},
      {"float.tenth", 0.1f},
      {"float.integral", 3.0f},
      {"float.negative-zero", -0.0f},
      {"float.infinity", std::numeric_limits<float>::infinity()},
      {"float.denormal", std::numeric_limits<float>::denorm_min()},
      {"float.max", std::numeric_limits<float>::max()},
      {"string.empty", std::string()},
      {"string.number", std::string("123")},
      {"string.real", std::string("2.5")},
      {"string.unicode", std::string("Mireth \xec\x95\x88\xeb\x85\x95 \xe3\x81\x93\xe3\x82\x93")},
      {"string.nul", std::string("before\0after", 12)},
      {"string.sql", std::string("'); DROP TABLE entries; --")},
      {"string.large", std::string(200000, 'x')},
      {"it's a \"key\"; DROP TABLE entries", int64_t{5}},
      {std::string("nul\0key", 7), std::string("v")},
      {"", int64_t{11}},
  };
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("absent"));
    EXPECT_EQ(store->GetInt("absent", 99), 99);
    EXPECT_EQ(store->GetFloat("absent", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("absent", "fallback"), "fallback");
    // All keys are written before the first is read, so a write that disturbed another key would
    // show. The same checks then run on a reopened store, whose values must come from the file.
    for (const KindCase& c : cases) Set(*store, c);
    for (const KindCase& c : cases) ExpectStored(*store, c);
  }
  auto reopened = OpenStore();
  ASSERT_TRUE(reopened);
  for (const KindCase& c : cases) ExpectStored(*reopened, c);
  // The key "nul\0key" was stored, and "nul" was not. If keys were cut at the NUL, this lookup
  // would find it.
  EXPECT_FALSE(reopened->HasKey("nul"));
}

TEST_F(StoreTest, OverwritesAndDeletesDurably) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetInt("changes-kind", 1));
    ASSERT_TRUE(store->SetString("changes-kind", "now a string"));
    ASSERT_TRUE(store->SetInt("deleted", 2));
    ASSERT_TRUE(store->SetInt("kept", 3));
    ASSERT_TRUE(store->SetInt("kept", 4));
    EXPECT_TRUE(store->DeleteKey("deleted"));
    // Deleting a key that does not exist counts as success.
    EXPECT_TRUE(store->DeleteKey("never-there"));
    EXPECT_FALSE(store->HasKey("deleted"));
  }
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("changes-kind"), "now a string");
    EXPECT_FALSE(store->HasKey("deleted"));
    EXPECT_EQ(store->GetInt("kept"), 4);
    EXPECT_TRUE(store->DeleteAll());
    EXPECT_FALSE(store->HasKey("kept"));
    // Written after DeleteAll, to show that the store still accepts writes and that the deletion
    // does not swallow a later value once the file is reopened.
    ASSERT_TRUE(store->SetInt("after-delete-all", 5));
  }
  auto store = OpenStore();
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("kept"));
  EXPECT_FALSE(store->HasKey("changes-kind"));
  EXPECT_EQ(store->GetInt("after-delete-all"), 5);
}

TEST_F(StoreTest, RefusesNaNAndKeepsThePreviousValue) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetFloat("volume", 0.5f));
  // Starts after the valid write, so the single error counted below belongs to the refused NaN.
  LogCapture log;
  EXPECT_FALSE(store->SetFloat("volume", std::nanf("")));
  EXPECT_EQ(store->GetFloat("volume"), 0.5f);
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  // Closes the store first, so the last check reads what is in the file and not what this instance
  // remembers.
  store.reset();
  EXPECT_EQ(OpenStore()->GetFloat("volume"), 0.5f);
}

TEST_F(StoreTest, KindMismatchWarnsWithKeyAndKindsButNeverTheValue) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("chat.key", "sk-very-secret-4711"));
  // Needs more than 32 bits, as the largest unsigned 32-bit value is 4294967295. Its digits are
  // also distinctive enough to search for in the log.
  ASSERT_TRUE(store->SetInt("coins", 9876543210));
  // 0.625 is 5/8 and exact in binary, so a leaked value would most likely print as exactly the
  // text searched for below.
  ASSERT_TRUE(store->SetFloat("volume", 0.625f));
  // One read with the wrong getter: the call, which reports whether the default came back, and the
  // words the warning must use for the key, the stored kind and the wanted kind.
  struct Read {
    std::function<bool()> returnsDefault;
    std::string key, stored, wanted;
  };
  const std::vector<Read> reads = {
      {[&] { return store->GetInt("chat.key", -1) == -1; }, "chat.key", "a string", "an integer"},
      {[&] { return store->GetFloat("chat.key", -1.0f) == -1.0f; }, "chat.key", "a string", "a float"},
      {[&] { return store->GetString("coins", "d") == "d"; }, "coins", "an integer", "a string"},
      {[&] { return store->GetFloat("coins", -1.0f) == -1.0f; }, "coins", "an integer", "a float"},
      {[&] { return store->GetInt("volume", -1) == -1; }, "volume", "a float", "an integer"},
      {[&] { return store->GetString("volume", "d") == "d"; }, "volume", "a float", "a string"},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.key + " as " + read.wanted);
    // A fresh capture for each read makes the count below mean one warning per mismatched read,
    // including a second mismatch on the same key.
    LogCapture log;
    EXPECT_TRUE(read.returnsDefault());
    const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'" + read.key + "'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("holds " + read.stored), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("read as " + read.wanted), std::string::npos) << warnings[0];
    // Looks through entries of every level, not just the warnings, so a value written to a debug
    // or info line would fail too.
    for (const LogEntry& e : log.entries)
      for (const char* secret : {"sk-very-secret-4711", "9876543210", "0.625"})
        EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;
  }
  // A missing key is an ordinary case and must log nothing at all, unlike a key of another kind.
  LogCapture quiet;
  EXPECT_EQ(store->GetInt("absent", 3), 3);
  EXPECT_TRUE(quiet.entries.empty());
}

TEST_F(StoreTest, PersistsAcrossProcesses) {
  {
    Helper writer({"set", m_folder.string(), "i:coins=42", "f:volume=0.25", "s:name=Mireth", "s:chat.key=k-1 2"});
    // The output is drained before waiting: a helper blocked on a full pipe would never exit.
    writer.ReadAll();
    ASSERT_EQ(writer.Wait(), 0);
  }
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("coins"), 42);
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
    EXPECT_EQ(store->GetString("name"), "Mireth");
    EXPECT_EQ(store->GetString("chat.key"), "k-1 2");
    ASSERT_TRUE(store->SetInt("coins", 43));
    ASSERT_TRUE(store->DeleteKey("name"));
    ASSERT_TRUE(store->SetFloat("volume", 0.1f));
  }
  Helper reader({"print", m_folder.string(), "i:coins", "f:volume", "s:name", "s:chat.key"});
  // Expects the changes made by this process: coins raised from 42 to 43, the volume as the short
  // text 0.1, and the deleted name reported as absent. The last value contains a space and still
  // takes one line.
  EXPECT_EQ(reader.ReadAll(), "43\n0.1\n(absent)\nk-1 2\n");
  EXPECT_EQ(reader.Wait(), 0);
}

TEST_F(StoreTest, EveryAcknowledgedWriteSurvivesKill9) {
  // First number the next helper writes. It moves forward after each round, so rounds do not reuse
  // keys.
  long long next = 0;
  std::vector<long long> everAcknowledged;
  // Several rounds on the same file, killed after different numbers of writes; the later rounds run past
  // SQLite's automatic checkpoint, so a kill can land in one.
  for (const long long killAfter : {150LL, 1400LL, 900LL}) {
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " acknowledged writes");
    Helper writer({"stream", m_folder.string(), std::to_string(next)});
    ASSERT_GT(writer.pid, 0);
    bool killed = false;
    // The callback sees all the text so far, so it counts complete lines over the whole output.
    // The flag makes sure the signal is sent once. ReadAll then goes on draining lines printed
    // before the kill took effect, so more than killAfter writes may be acknowledged.
    const std::string output = writer.ReadAll([&](const std::string& text) {
      if (!killed && std::count(text.begin(), text.end(), '\n') >= killAfter) {
        kill(writer.pid, SIGKILL);
        killed = true;
      }
    });
    // 137 shows that the helper was still running when the signal arrived; any other status would
    // mean that the round did not test a kill.
    ASSERT_EQ(writer.Wait(), 128 + SIGKILL);
    // Every complete line was printed after its write returned.
    std::vector<long long> acknowledged;
    // Drops a last line that was cut short, which could parse as a wrong number. With "7\n8\n12"
    // the last newline is at index 3, so the first 4 characters, "7\n8\n", are kept. With no
    // newline at all, npos + 1 wraps to 0 and nothing is kept.
    std::istringstream lines(output.substr(0, output.rfind('\n') + 1));
    for (long long i; lines >> i;) acknowledged.push_back(i);
    ASSERT_GE(static_cast<long long>(acknowledged.size()), killAfter);
    // Together with the next check this ties the numbers to the count: a first round with 150
    // lines must run from 0 to 149.
    EXPECT_EQ(acknowledged.front(), next);
    EXPECT_EQ(acknowledged.back(), next + static_cast<long long>(acknowledged.size()) - 1);

    // Runs before the store opens the file, so SQLite judges what the kill left behind and not
    // what the store made of it.
    EXPECT_EQ(IntegrityCheck(m_file), "ok");
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // Keeps the numbers of earlier rounds too, so a later kill that damaged older entries is
    // noticed.
    everAcknowledged.insert(everAcknowledged.end(), acknowledged.begin(), acknowledged.end());
    for (const long long i : everAcknowledged)
      ASSERT_EQ(store->GetInt("k" + std::to_string(i), -1), 3 * i + 1) << "key k" << i << " was lost";
    // The write in flight at the kill may or may not have landed; nothing beyond it can have.
    EXPECT_FALSE(store->HasKey("k" + std::to_string(acknowledged.back() + 2)));
    // Skips the key whose write was in doubt. If the last acknowledged number is 149, k150 may or
    // may not exist, k151 must be absent, and the next round starts at 151.
    next = acknowledged.back() + 2;
  }
}

// A file the store must refuse: how to make it at the given path, along with any side files, and a
// part of the error message that tells which check refused it.
struct ForeignFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
  const char* reason;
};

// GoogleTest finds this by name and prints the case's name instead of the raw bytes of the struct.
void PrintTo(const ForeignFile& f, std::ostream* out) { *out << f.name; }

class StoreForeignFileTest : public StoreTest, public testing::WithParamInterface<ForeignFile> {};

std::string RandomBytes(size_t size) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so listings can be compared only once sorted.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(StoreForeignFileTest, IsRefusedAndLeftByteForByte) {
  fs::create_directories(m_folder);
  GetParam().make(m_file);
  // Modes 0750 and 0640 differ from the 0700 and 0600 that the store gives its own folder and
  // file, so tightening a refused one would show in the mode checks at the end.
  fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string before = ReadFile(m_file);
  const std::string walBefore = ReadFile(m_file.string() + "-wal");
  // The files beside it; reading a WAL that is there may add its shared-memory index, which is no change.
  const bool hadWal = fs::exists(m_file.string() + "-wal");
  const auto files = [&] {
    std::vector<std::string> names = Listing(m_folder);
    if (hadWal) std::erase(names, "store.sqlite3-shm");
    return names;
  };
  const std::vector<std::string> filesBefore = files();
  std::string error;
  LogCapture log;
  EXPECT_EQ(KeyValueStore::Open(m_folder, &error), nullptr);
  EXPECT_NE(error.find(m_file.string()), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // Exactly one error is logged, with the same text the caller receives.
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{error});
  // Opening an accepted store with such modes logs a warning about other users. Silence here shows
  // that the refusal comes before the modes are dealt with.
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty()) << log.Texts(LogLevel::Warning)[0];
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not thousands of
  // binary bytes.
  EXPECT_TRUE(ReadFile(m_file) == before) << "the file was changed";
  EXPECT_TRUE(ReadFile(m_file.string() + "-wal") == walBefore) << "the file's WAL was changed";
  EXPECT_EQ(files(), filesBefore) << "no journal or log is left beside it";
  EXPECT_EQ(Mode(m_file), 0640u) << "a refused file keeps its mode";
  EXPECT_EQ(Mode(m_folder), 0750u) << "and so does its folder";
}

// The last argument makes each case's name part of its test name, so names must be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreForeignFileTest,
    testing::Values(
        ForeignFile{"Garbage", [](const fs::path& f) { WriteFile(f, RandomBytes(10000)); }, "is not a SQLite database"},
        ForeignFile{"ShortText", [](const fs::path& f) { WriteFile(f, "hello\n"); }, "is not a SQLite database"},
        ForeignFile{"TruncatedHeader", [](const fs::path& f) { WriteFile(f, std::string("SQLite format", 13)); },
                    "is not a SQLite database"},
        ForeignFile{"DamagedSqlite",
                    [](const fs::path& f) {
                      RunSql(f, "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(20000));");
                      std::string bytes = ReadFile(f);
                      // SQLite's file header takes the first 100 bytes and is left intact. The
                      // file is thus still recognised as SQLite, while everything after the
                      // header, including the schema, is overwritten.
                      for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
                      WriteFile(f, bytes);
                    },
                    "cannot be read as a SQLite database"},
        ForeignFile{"OtherProgram",
                    [](const fs::path& f) {
                      RunSql(f, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ann');");
                    },
                    "of another program"},
        ForeignFile{"SameTableNameNoId",
                    [](const fs::path& f) { RunSql(f, "CREATE TABLE entries(key TEXT PRIMARY KEY, value);"); },
                    "of another program"},
        ForeignFile{"OtherProgramWithPendingWal",
                    [](const fs::path& f) {
                      sqlite3* db = nullptr;
                      ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
                      // Closing the last connection normally copies the log into the database and
                      // removes it. Turning that off leaves the table in the write-ahead log, so
                      // the main file alone does not show that it is in use.
                      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                      sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES(1);",
                                   nullptr, nullptr, nullptr);
                      sqlite3_close(db);
                      ASSERT_GT(fs::file_size(f.string() + "-wal"), 0u);
                    },
                    "of another program"},
        ForeignFile{"DamagedStore",
                    [](const fs::path& f) {
                      {
                        // The inner block closes the store before its bytes are read and altered
                        // below.
                        std::string error;
                        auto store = KeyValueStore::Open(f.parent_path(), &error);
                        ASSERT_TRUE(store) << error;
                        for (int i = 0; i < 300; ++i)
                          ASSERT_TRUE(store->SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26))));
                      }
                      // The page type of the last page (a leaf of the entries) becomes nonsense; the file header
                      // and the schema stay sound, so only a check of the whole file finds it.
                      std::string bytes = ReadFile(f);
                      // 300 values of 200 bytes are about 60000 bytes, or some 15 pages of 4096,
                      // so the file is well above the 32768 bytes demanded here and its last page
                      // is far from the header and schema.
                      ASSERT_GT(bytes.size(), 8u * 4096);
                      bytes[bytes.size() - 4096] = static_cast<char>(0x6B);
                      WriteFile(f, bytes);
                      // Checked on a copy: a read-only open of a WAL file leaves side files beside it.
                      const fs::path copy = f.parent_path().parent_path() / "copy.sqlite3";
                      WriteFile(copy, bytes);
                      // Confirms that the altered byte really is damage SQLite detects; otherwise
                      // the case would prove nothing.
                      ASSERT_NE(IntegrityCheck(copy), "ok");
                    },
                    "fails SQLite's quick check"},
        ForeignFile{"EmptyWithAWriteAheadLog",
                    [](const fs::path& f) {
                      WriteFile(f, "");
                      // An empty file alone would be turned into a new store, so the log beside it
                      // is what makes this case a refusal.
                      WriteFile(f.string() + "-wal", RandomBytes(4096));
                    },
                    "is empty but its write-ahead log"},
        ForeignFile{"NewerStoreLayout",
                    [](const fs::path& f) {
                      {
                        std::string error;
                        auto store = KeyValueStore::Open(f.parent_path(), &error);
                        ASSERT_TRUE(store) << error;
                        ASSERT_TRUE(store->SetInt("coins", 5));
                      }
                      // Applied after the store is closed, to a file that is otherwise a valid
                      // store, so the layout number is the only reason to refuse it.
                      RunSql(f, "PRAGMA user_version=2;");
                    },
                    "newer version"}),
    [](const testing::TestParamInfo<ForeignFile>& info) { return info.param.name; });

// Runs `body` in a child process without the power to read other users' files, even when the test runs as
// root; returns what the child wrote to the pipe it gets.
std::string RunUnprivileged(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group is changed first, because after setuid the process would no longer have the right
    // to do so. When the test does not run as root, both conditions hold without changing
    // anything.
    std::string result = (geteuid() != 0 || setgid(65534) == 0) && (geteuid() != 0 || setuid(65534) == 0)
                             ? body()
                             : "cannot drop privileges";
    const ssize_t written = write(fds[1], result.data(), result.size());
    // Leaves without running exit handlers or destructors, so the child does not repeat the test
    // program's own shutdown.
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  // With this end closed, the read loop below ends when the child exits.
  close(fds[1]);
  std::string result;
  char buffer[1024];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

TEST_F(StoreTest, UnreadableFileIsReportedAndLeftAlone) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString("chat.key", "secret"));
  }
  const std::string before = ReadFile(m_file);
  // The folders are opened to everyone so that the unprivileged child can reach the file; the
  // denial then comes from the file's own mode, 000.
  fs::permissions(m_root, fs::perms::all);
  fs::permissions(m_root / "profile", fs::perms::all);
  fs::permissions(m_folder, fs::perms::all);
  fs::permissions(m_file, fs::perms::none);
  const std::string error = RunUnprivileged([&] {
    std::string message;
    // Runs in the child, so the parent's log settings stay as they were.
    Log::SetEchoToStderr(false);
    return KeyValueStore::Open(m_folder, &message) ? std::string("opened") : message;
  });
  EXPECT_NE(error.find(m_file.string() + " cannot be read: Permission denied"), std::string::npos) << error;
  // Read permission is needed again for the comparison, as ReadFile would otherwise give an empty
  // string when the test is not root.
  fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(m_file), before);
}

TEST_F(StoreTest, FolderFileAndSideFilesAreTheOwnersOnly) {
  // With an empty mask, the modes checked below result from the store's own choices and not from a
  // strict umask. The mask applies to the whole process, so it is restored right after the open.
  const mode_t oldMask = umask(0);
  auto store = OpenStore();
  umask(oldMask);
  ASSERT_TRUE(store);
  // A write makes sure that the write-ahead log holds something. The store stays open during the
  // checks because SQLite normally removes both side files when the last connection closes.
  ASSERT_TRUE(store->SetString("chat.key", "secret"));
  EXPECT_EQ(Mode(m_root / "profile"), 0700u);
  EXPECT_EQ(Mode(m_folder), 0700u);
  EXPECT_EQ(Mode(m_file), 0600u);
  EXPECT_EQ(Mode(m_file.string() + "-wal"), 0600u);
  EXPECT_EQ(Mode(m_file.string() + "-shm"), 0600u);
}

// A folder or file of the store that others may read is made the owner's only, each with a warning naming it.
TEST_F(StoreTest, AFolderOrFileOpenToOthersIsMadeTheOwnersOnly) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->SetString("chat.key", "secret"));
  }
  struct Row {
    unsigned folderMode, fileMode;
    std::vector<std::string> warnings;  // parts of each warning, in order
  } rows[] = {
      {0777, 0600, {"the store's folder " + m_folder.string() + " was open to other users (mode 0777)"}},
      {0700, 0644, {m_file.string() + " was open to other users (mode 0644); it is now the owner's only (0600)"}},
      {0755, 0666, {"folder " + m_folder.string() + " was open", m_file.string() + " was open"}},
      {0700, 0600, {}},
  };
  for (const Row& row : rows) {
    // The trace shows the mode in decimal: 0644 appears as 420 and 0600 as 384.
    SCOPED_TRACE(row.fileMode);
    ASSERT_EQ(chmod(m_folder.c_str(), row.folderMode), 0);
    ASSERT_EQ(chmod(m_file.c_str(), row.fileMode), 0);
    LogCapture log;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("chat.key"), "secret");
    EXPECT_EQ(Mode(m_folder), 0700u);
    EXPECT_EQ(Mode(m_file), 0600u);
    const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    // The count is asserted first, which keeps the index below within the row and makes an extra
    // warning fail. When both modes are too open, the folder's warning comes before the file's.
    ASSERT_EQ(warnings.size(), row.warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) EXPECT_NE(warnings[i].find(row.warnings[i]), std::string::npos) << warnings[i];
  }
}

// Anything but a regular file at the store's path is refused without being opened: a FIFO would never answer.
TEST_F(StoreTest, AFifoOrFolderAtTheStorePathIsRefusedWithoutOpeningIt) {
  struct Row {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } rows[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0); }, "is not a regular file (a FIFO)"},
      {"folder", [&] { fs::create_directory(m_file); }, "is not a regular file (a folder)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the previous row left, since the folder could not be created where the FIFO
    // still stands.
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    row.make();
    const auto type = fs::status(m_file).type();
    std::string error;
    EXPECT_EQ(KeyValueStore::Open(m_folder, &error), nullptr);
    EXPECT_NE(error.find(m_file.string() + " " + row.reason), std::string::npos) << error;
    // The same type before and after shows that the refused entry was not replaced by a database
    // file, and the listing shows that nothing was put beside it.
    EXPECT_EQ(fs::status(m_file).type(), type);
    EXPECT_EQ(Listing(m_folder), std::vector<std::string>{"store.sqlite3"});
  }
}

// A zero-length file is what SQLite makes of a new database and what a first start cut short leaves: it becomes
// a new store, and the log says so unless the store made it itself just now.
TEST_F(StoreTest, AnEmptyFileBecomesANewStoreWithALogLine) {
  struct Row {
    const char* name;
    std::function<void()> make;
    const char* warning;  // nullptr: none
  } rows[] = {
      {"no file", [] {}, nullptr},
      {"zero-length file", [&] { WriteFile(m_file, ""); }, "is an empty file (0 bytes); it is made a new, empty store"},
      {"SQLite file with nothing in it", [&] { RunSql(m_file, "PRAGMA user_version=0;"); }, "with nothing in it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    row.make();
    LogCapture log;
    {
      auto store = OpenStore();
      ASSERT_TRUE(store);
      EXPECT_TRUE(store->SetInt("coins", 3));
    }
    std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    // The folder and file made by the test get modes from the umask and may draw the warning about
    // other users. That is not the subject here, so it is removed before counting.
    std::erase_if(warnings, [](const std::string& w) { return w.find("open to other users") != std::string::npos; });
    if (row.warning) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find(m_file.string()), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find(row.warning), std::string::npos) << warnings[0];
    } else {
      EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
    // The block above has closed the store, so this proves that the value reached the file and
    // that the former empty file now opens as an ordinary store.
    auto reopened = OpenStore();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("coins"), 3);
  }
}

TEST_F(StoreTest, WriteToARemovedFileFailsAndTheCacheKeepsTheLastStoredValue) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetInt("coins", 1));
  ASSERT_TRUE(store->SetInt("gems", 2));
  // On POSIX systems an open file remains writable after its name is removed, so a write could
  // seem to succeed and yet be lost on closing. The store has to notice this and report failure.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(m_file.string() + suffix);
  LogCapture log;
  EXPECT_FALSE(store->SetInt("coins", 100));
  EXPECT_FALSE(store->SetString("new", "x"));
  EXPECT_FALSE(store->DeleteKey("gems"));
  EXPECT_FALSE(store->DeleteAll());
  // The refused writes and deletions must leave no trace in what is read: the old number, no new
  // key, and the key whose deletion failed.
  EXPECT_EQ(store->GetInt("coins"), 1);
  EXPECT_FALSE(store->HasKey("new"));
  EXPECT_EQ(store->GetInt("gems"), 2);
  const std::vector<std::string> errors = log.Texts(LogLevel::Error);
  // One error for each of the four refused calls, in the order they were made, so the first one is
  // about coins.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("'coins'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("removed"), std::string::npos) << errors[0];
  for (const std::string& e : errors) EXPECT_EQ(e.find("100"), std::string::npos) << e;
}

TEST_F(StoreTest, WriteThatHitsAFileSizeLimitFailsAndNothingIsLost) {
  auto store = OpenStore();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->SetString("save", "small"));
  ASSERT_TRUE(store->SetInt("coins", 7));
  // A file size limit stands in for a full disk: writing past it fails the way a full disk does.
  rlimit oldLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  // Crossing the limit raises SIGXFSZ, which ends the process by default. Once it is ignored, the
  // write returns an error instead.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  // The limit applies to each file separately, so the larger of the two is taken as the base; a
  // lower limit could stop writes within space already used.
  const rlim_t used = std::max(fs::file_size(m_file), fs::file_size(m_file.string() + "-wal"));
  rlimit limit = oldLimit;
  // Leaves room for 8192 more bytes, while the value written below has 1 << 20 = 1048576, so the
  // write is bound to run into the limit.
  limit.rlim_cur = used + 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  LogCapture log;
  const bool stored = store->SetString("save", std::string(1 << 20, 'z'));
  // Limit and handler are restored before anything is checked, since they would also affect other
  // files the process writes.
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(stored);
  EXPECT_EQ(store->GetString("save"), "small");
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_NE(log.Texts(LogLevel::Error)[0].find("'save'"), std::string::npos);
  // After a failed write the store has to accept new ones without being reopened.
  EXPECT_TRUE(store->SetInt("coins", 8));
  // Closed before the check, so the file is examined in the state the store leaves behind.
  store.reset();
  EXPECT_EQ(IntegrityCheck(m_file), "ok");
  auto reopened = OpenStore();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetString("save"), "small");
  EXPECT_EQ(reopened->GetInt("coins"), 8);
}

}  // namespace
}  // namespace veloria
