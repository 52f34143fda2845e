// Device services: the XDG folder rules, xdg-open receiving the address as one argument with no shell in
// between, and the advertising stand-in.
#include "platform/device/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace veloria {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
fs::path MakeTempFolder() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, and the
  // pattern returned afterwards is the name of the new folder.
  std::string pattern = (fs::path(testing::TempDir()) / "veloria-device-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentGuard {
 public:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first Set of a name saves the old value. A second one in the same test would
    // otherwise record the test's own value as the original.
    if (!m_saved.count(name)) {
      // Copied into a string at once, because the pointer from getenv may stop being valid when
      // the variable is changed.
      const char* old = std::getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : m_saved) {
      // No saved value means the variable did not exist before, so it is removed and not set to an
      // empty text.
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// Collects the log's messages while alive.
class LogCapture {
 public:
  // m_entries is declared before m_id, so the list exists before the handler can be called. The
  // handler holds this, so a capture must not be copied or moved.
  LogCapture() : m_id(Log::Subscribe([this](const LogEntry& e) { m_entries.push_back(e); })) {}
  ~LogCapture() { Log::Unsubscribe(m_id); }
  bool Contains(LogLevel level, const std::string& text) const {
    for (const LogEntry& e : m_entries)
      if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::vector<LogEntry> m_entries;
  LogSubscription m_id;
};

template <class Predicate>
bool PollUntil(Predicate done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the first wait, so one that already holds returns at once.
  // Otherwise it is tried about every 5 ms until the limit, and false then means the time ran out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct FolderCase {
  const char* name;
  fs::path (*function)();
  const char* variable;
  const char* homeRelative;
  // Whether calling the function also makes the folder. Only the cache case expects that; the
  // other two just return the path.
  bool created;
};

// GoogleTest finds this through the type's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class DeviceFolderTest : public testing::TestWithParam<FolderCase> {
 protected:
  void SetUp() override {
    m_root = MakeTempFolder();
    // The home folder is named but not made, so the cache case has to create every level of its
    // path.
    m_env.Set("HOME", (m_root / "home").string());
  }
  // The variables come back a little later, when m_env is destroyed together with the fixture.
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
  EnvironmentGuard m_env;
};

TEST_P(DeviceFolderTest, FollowsTheXdgVariableAndFallsBackToHome) {
  const FolderCase& c = GetParam();
  const fs::path fromHome = m_root / "home" / c.homeRelative / "veloria";
  const fs::path fromVariable = m_root / "xdg" / "veloria";
  // An unset, empty or relative variable is ignored; an absolute one wins.
  const std::vector<std::pair<std::optional<std::string>, fs::path>> settings = {
      {std::nullopt, fromHome},
      {std::string(), fromHome},
      {std::string("relative/place"), fromHome},
      {(m_root / "xdg").string(), fromVariable},
  };
  for (const auto& [value, expected] : settings) {
    SCOPED_TRACE(value.value_or("(unset)"));
    m_env.Set(c.variable, value);
    EXPECT_EQ(c.function(), expected);
    // For data and config this checks the opposite: asking for the path must leave nothing on
    // disk.
    EXPECT_EQ(fs::is_directory(expected), c.created);
    if (c.created) {
      struct stat st {};
      ASSERT_EQ(stat(expected.c_str(), &st), 0);
      // The mask drops the file type bits; what remains must give access to the owner alone.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
  EXPECT_FALSE(fs::exists(m_root / "relative"));
}

INSTANTIATE_TEST_SUITE_P(Xdg, DeviceFolderTest,
                         testing::Values(FolderCase{"Cache", CacheFolder, "XDG_CACHE_HOME", ".cache", true},
                                         FolderCase{"Data", DataFolder, "XDG_DATA_HOME", ".local/share", false},
                                         FolderCase{"Config", ConfigFolder, "XDG_CONFIG_HOME", ".config", false}),
                         [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(DeviceCreatePrivateFolderTest, RefusesAPathThatIsAFile) {
  const fs::path root = MakeTempFolder();
  std::ofstream(root / "file") << "x";
  std::string error;
  EXPECT_FALSE(CreatePrivateFolder(root / "file", &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  // A folder cannot be made below a regular file either, and the error has to name the path that
  // failed.
  EXPECT_FALSE(CreatePrivateFolder(root / "file" / "below", &error));
  EXPECT_NE(error.find("below"), std::string::npos) << error;
  fs::remove_all(root);
}

// Puts a fake xdg-open first on PATH that writes its arguments, NUL-separated, to a file.
class DeviceOpenWebPageTest : public testing::Test {
 protected:
  void SetUp() override {
    m_root = MakeTempFolder();
    const fs::path script = m_root / "xdg-open";
    // The script writes to argv.tmp and then renames it, so the output file appears only when it
    // is complete and a test may read it as soon as it exists. A zero byte separates the arguments
    // because no argument can contain one.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << (m_root / "argv.tmp").string()
                          << "'\nmv '" << (m_root / "argv.tmp").string() << "' '" << Output().string() << "'\n";
    // Without the execute permission the script could not be started.
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The fake stands first so that it is found before a real xdg-open. The old folders stay
    // behind it because the script itself needs mv.
    m_env.Set("PATH", m_root.string() + ":" + (path ? path : "/usr/bin:/bin"));
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path Output() const { return m_root / "argv"; }

  std::vector<std::string> ReadArguments() const {
    std::ifstream in(Output(), std::ios::binary);
    // The last argument also ends with a zero byte, so reading up to each one gives no extra empty
    // entry.
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0')) arguments.push_back(argument);
    return arguments;
  }

  // True while a child of this process exists, reaped or not.
  static bool HasChild() {
    const std::string self = std::to_string(getpid());
    // Linux lists each process as a folder here. A finished child keeps its entry until its parent
    // reaps it, which is how this also sees zombies.
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      // Entries that are not processes, and processes that end during the scan, give no line and
      // are skipped.
      if (!std::getline(stat, line)) continue;
      // Fields after the parenthesised name: state, parent id.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      // The name may itself hold spaces and parentheses, so reading starts after the last one: "42
      // (a) b) S 7" gives state S and parent 7.
      std::string state, parent;
      rest >> state >> parent;
      if (parent == self) return true;
    }
    return false;
  }

  fs::path m_root;
  EnvironmentGuard m_env;
};

TEST_F(DeviceOpenWebPageTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  // If a shell ever saw the address, the semicolon, the $( ) or the backticks would run touch and
  // create this file.
  const std::string injected = (m_root / "injected").string();
  const std::string url = "https://example.test/a page?q=\"quoted\" 'single';touch " + injected + "; $(touch " +
                          injected + ") `touch " + injected + "` & echo |";
  ASSERT_TRUE(OpenWebPage(url, false));
  ASSERT_TRUE(PollUntil([&] { return fs::exists(Output()); }));
  // One element equal to the whole address proves that the spaces and quotes neither split it nor
  // changed it.
  EXPECT_EQ(ReadArguments(), std::vector<std::string>{url});
  EXPECT_FALSE(fs::exists(injected));
  // The child has to be reaped after it exits, without the caller doing anything for it.
  EXPECT_TRUE(PollUntil([] { return !HasChild(); })) << "xdg-open was left as a zombie";
}

TEST_F(DeviceOpenWebPageTest, HeadlessOnlyLogs) {
  LogCapture log;
  EXPECT_TRUE(OpenWebPage("https://example.test/x", true));
  EXPECT_TRUE(log.Contains(LogLevel::Message, "open web page: https://example.test/x"));
  // Checked right after the call: headless mode must not start a process at all.
  EXPECT_FALSE(HasChild());
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(DeviceOpenWebPageTest, FailuresAreReportedAndNothingRuns) {
  LogCapture log;
  // xdg-open would read a leading dash as an option. The fake opener is still on PATH here, so the
  // missing output file shows that it was not run for this or for the empty address.
  EXPECT_FALSE(OpenWebPage("--manual", false));
  EXPECT_FALSE(OpenWebPage("", false));
  // Now the address is fine but no opener can be found, so the start itself has to fail and be
  // logged as an error.
  m_env.Set("PATH", (m_root / "nothing-here").string());
  EXPECT_FALSE(OpenWebPage("https://example.test/", false));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot start xdg-open"));
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_TRUE(PollUntil([] { return !HasChild(); }));
}

TEST_F(DeviceOpenWebPageTest, TheWatchedStateFollowsTheOpenersExitStatus) {
  struct Case {
    int exitStatus;
    WebPageState state;
  } cases[] = {{0, WebPageState::Opened}, {3, WebPageState::Failed}, {4, WebPageState::Failed}};
  for (const Case& c : cases) {
    // xdg-open exits 3 when it finds no browser, 4 when the one it ran failed.
    const fs::path script = m_root / "xdg-open";
    // Replaces the fixture's script with one that only exits, so the state can come from nothing
    // but the exit status.
    std::ofstream(script, std::ios::trunc) << "#!/bin/sh\nexit " << c.exitStatus << "\n";
    fs::permissions(script, fs::perms::owner_all);
    const auto state = OpenWebPageWatched("https://example.test/", false);
    ASSERT_TRUE(state);
    // The state is set while the test goes on, so it is polled until it leaves Pending and only
    // then compared.
    EXPECT_TRUE(PollUntil([&] { return state->load() != WebPageState::Pending; })) << c.exitStatus;
    EXPECT_EQ(state->load(), c.state) << c.exitStatus;
    EXPECT_TRUE(PollUntil([] { return !HasChild(); }));
  }
  // Read without polling: in headless mode the state must already be final when the call returns,
  // and the same holds below when there is no opener.
  EXPECT_EQ(OpenWebPageWatched("https://example.test/", true)->load(), WebPageState::Opened) << "headless";
  m_env.Set("PATH", (m_root / "nothing-here").string());
  EXPECT_EQ(OpenWebPageWatched("https://example.test/", false)->load(), WebPageState::Failed) << "no opener";
}

TEST(DeviceAdServiceTest, CountsRequestsAndNeverShows) {
  LogCapture log;
  AdService ads;
  ads.RequestInterstitial();
  ads.RequestInterstitial();
  EXPECT_FALSE(ads.IsReady());
  // A refused show still counts as an attempt, so ShowCount is 1 below although nothing was shown.
  // The two requests likewise do not make the service ready.
  EXPECT_FALSE(ads.ShowInterstitial());
  EXPECT_EQ(ads.RequestCount(), 2);
  EXPECT_EQ(ads.ShowCount(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Message, "interstitial requested (2)"));
  EXPECT_TRUE(log.Contains(LogLevel::Message, "interstitial not shown"));
}

TEST(DeviceRequestPermissionTest, GrantsAndLogsTheName) {
  LogCapture log;
  // The name is an Android one, but here the request is granted and the name only has to turn up
  // in the log.
  EXPECT_TRUE(RequestPermission("android.permission.RECORD_AUDIO"));
  EXPECT_TRUE(log.Contains(LogLevel::Message, "android.permission.RECORD_AUDIO"));
}

}  // namespace
}  // namespace veloria
