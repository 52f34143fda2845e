// Settings precedence, unknown names, secrets, base addresses, and the checks on every value and on the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/settings.h"

using namespace veloria;

TEST(SettingsTest, FileThenEnvironmentThenCommandLine) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> warnings;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  });
  const auto path = std::filesystem::temp_directory_path() / "veloria_settings_test.ini";
  {
    std::ofstream f(path);
    // window_width appears in all three sources and goes 800, 900, 1000; stt_base_url is in the
    // file and the environment; chat_base_url is in the file alone. colour_depth is no known
    // setting and has to give exactly one warning.
    f << "# comment\nchat_base_url = http://file:1\nstt_base_url=http://file:2\nwindow_width = 800\n"
         "colour_depth = 8\ngoogle_key = s3cret-value\n";
  }
  // A variable is the setting's name in capitals after VELORIA_. The last argument 1 replaces a
  // value that may already be there.
  setenv("VELORIA_STT_BASE_URL", "http://env:2", 1);
  setenv("VELORIA_WINDOW_WIDTH", "900", 1);
  Settings s;
  ASSERT_TRUE(s.LoadFile(path.string(), true, nullptr));
  s.LoadEnvironment();
  // Command line flags have names of their own: width sets window_width.
  ASSERT_TRUE(s.SetFromCommandLine("width", "1000"));
  EXPECT_FALSE(s.SetFromCommandLine("no-such-flag", "1"));
  // The environment belongs to the whole process, so the variables are taken out again before they
  // can reach later tests.
  unsetenv("VELORIA_STT_BASE_URL");
  unsetenv("VELORIA_WINDOW_WIDTH");
  Log::Unsubscribe(sub);

  EXPECT_EQ(s.Get("chat_base_url"), "http://file:1");
  EXPECT_EQ(s.Source("chat_base_url"), SettingSource::File);
  EXPECT_EQ(s.Get("stt_base_url"), "http://env:2");
  EXPECT_EQ(s.GetInt("window_width", 0), 1000);
  EXPECT_EQ(s.GetInt("window_height", 0), 720) << "default";
  ASSERT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [](const std::string& w) { return w.find("colour_depth") != std::string::npos; }),
            1);
  const std::string described = s.Describe();
  // Describe names the variable that sets the key but must leave out the value that the file gave
  // it.
  EXPECT_EQ(described.find("s3cret"), std::string::npos) << "a secret never prints";
  EXPECT_NE(described.find("VELORIA_GOOGLE_KEY"), std::string::npos);
  std::filesystem::remove(path);

  std::string error;
  // A missing file is an error only when it is required, and the message then names the path. When
  // it is optional, loading nothing counts as success.
  EXPECT_FALSE(s.LoadFile("/nonexistent/settings.ini", true, &error));
  EXPECT_NE(error.find("/nonexistent/settings.ini"), std::string::npos);
  EXPECT_TRUE(s.LoadFile("/nonexistent/settings.ini", false, nullptr));
}

TEST(SettingsTest, BaseAddresses) {
  struct Row {
    const char* base;
    const char* joined;  // nullptr: refused
  } rows[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/chat/completions"},
      {"https://api.example.test/", "https://api.example.test/v1/chat/completions"},
      {"http://host:11434/proxy/", "http://host:11434/proxy/v1/chat/completions"},
      {"http://[::1]:9000", "http://[::1]:9000/v1/chat/completions"},
      {"ftp://host", nullptr},
      {"http://host/?q=1", nullptr},
      {"http://host:99999", nullptr},
      {"http://user@host", nullptr},
      {"host:80", nullptr},
      {"http://", nullptr},
      {"http://host/pre\x1b[2Jfix", nullptr},
      {"http://host\x7f:80", nullptr},
  };
  // Join puts a single slash between base and path, so a base with or without a final slash gives
  // the same address, and a prefix such as /proxy is kept. Refused are another scheme, a query, a
  // port above 65535, a user name, a missing scheme or host, and control characters.
  for (const Row& r : rows) {
    std::string error;
    auto url = BaseUrl::Parse(r.base, &error);
    if (!r.joined) {
      EXPECT_FALSE(url.has_value()) << r.base;
      // A refusal has to come with a reason.
      EXPECT_FALSE(error.empty()) << r.base;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << r.base << ": " << error;
    EXPECT_EQ(url->Join("/v1/chat/completions"), r.joined);
  }
  Settings s;
  std::string error;
  // chat_base_url is empty until it is set, so no address can be built, and the error names the
  // variable that would supply it.
  EXPECT_FALSE(s.ServiceUrl("chat_base_url", "/v1/chat/completions", &error));
  EXPECT_NE(error.find("VELORIA_CHAT_BASE_URL"), std::string::npos);
}

namespace {

// Warnings logged while `body` runs.
std::vector<std::string> WarningsOf(const std::function<void()>& body) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> warnings;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  });
  // On the main thread an entry is delivered within the logging call, so the list is complete when
  // body returns. The handler refers to the local list and therefore has to be unsubscribed before
  // the function ends.
  body();
  Log::Unsubscribe(sub);
  return warnings;
}

// Puts all the warnings into one text, so that a single find searches every line and a failing
// check can print them together.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

}  // namespace

// Each line of a settings file is checked against its setting: a refused value is named in the log with the
// reason, and the setting keeps its default. The file starts with a byte-order mark, which is not a name.
TEST(SettingsTest, FileValuesOutOfRangeOrWithControlCharactersKeepTheirDefault) {
  // 4294967298 is 2^32 + 2: cut to 32 bits it would become 2 and slip into the range 0 to 3600.
  // The row with a zero byte gives its length of 28, because the text would otherwise end at that
  // byte. The split literal after \x7f keeps the e from being read as another hex digit.
  struct Row {
    std::string line;
    const char* name;
    std::string value;    // what Get gives after loading
    const char* warning;  // part of the line logged about it; nullptr: none
  } rows[] = {
      {"http_connect_timeout = 4294967298", "http_connect_timeout", "0", "expected a whole number from 0 to 3600"},
      {"window_width = -1", "window_width", "1280", "window_width = -1 refused"},
      {"window_height = 99999999999999999999", "window_height", "720", "from 240 to 16384"},
      {"max_fps = 12x", "max_fps", "60", "max_fps = 12x refused"},
      {"fall_limit = inf", "fall_limit", "-100", "expected a number from -1000000 to 1000000"},
      {"mouse_sensitivity = 1e-320", "mouse_sensitivity", "0.1", "mouse_sensitivity = 1e-320 refused"},
      {"vsync = maybe", "vsync", "1", "expected 1, 0, true, false, yes, no, on or off"},
      {"companion_memory = 1", "companion_memory", "1", nullptr},
      {"stick_look_speed = 30.5", "stick_look_speed", "30.5", nullptr},
      {std::string("chat_base_url = http://a\0b:1", 28), "chat_base_url", "",
       "it holds a control character, byte 0x00"},
      {"stt_base_url = http://host\x1b[2J:1", "stt_base_url", "", "byte 0x1b"},
      {"google_key = s3cr\x7f" "et", "google_key", "", "google_key = (a secret, not shown) refused"},
      {"elevenlabs_key = fine-key", "elevenlabs_key", "fine-key", nullptr},
  };
  // The mark stands directly before graph_base_url. Were it read as part of the name, that setting
  // would stay empty and an unknown setting would be logged, and both are checked below.
  std::string file = "\xEF\xBB\xBFgraph_base_url = http://graph:1\n";
  for (const Row& row : rows) file += row.line + "\n";
  const auto path = std::filesystem::temp_directory_path() / "veloria_settings_checked.ini";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before LoadFile opens it. Binary mode keeps the bytes as written.
  std::ofstream(path, std::ios::binary) << file;

  Settings s;
  bool loaded = false;
  const std::vector<std::string> warnings = WarningsOf([&] { loaded = s.LoadFile(path.string(), true, nullptr); });
  // Removed before the first assertion, so a failed load leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(loaded);
  const std::string log = Joined(warnings);
  EXPECT_EQ(s.Get("graph_base_url"), "http://graph:1") << "the byte-order mark is skipped\n" << log;
  EXPECT_EQ(log.find("unknown setting"), std::string::npos) << log;
  size_t expectedWarnings = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(s.Get(row.name), row.value);
    if (!row.warning) continue;
    ++expectedWarnings;
    EXPECT_NE(log.find(row.warning), std::string::npos) << log;
  }
  // 10 of the 13 rows expect a warning. The exact total catches a row that logs twice as well as
  // an accepted row that logs at all.
  EXPECT_EQ(warnings.size(), expectedWarnings) << log;
  EXPECT_EQ(log.find("s3cr"), std::string::npos) << "a refused secret is not printed either";
  // The refused value leaves the setting on its own default of 0; the fallback passed to GetInt,
  // -1, must not show.
  EXPECT_EQ(s.GetInt("http_connect_timeout", -1), 0);
  EXPECT_EQ(s.GetInt("window_height", -1), 720);
}

// The same check guards the environment, the command line and direct sets, and every default passes it.
TEST(SettingsTest, EverySourceIsCheckedAndEveryDefaultIsValid) {
  // Goes through the table of known settings itself, so a setting added later with a default
  // outside its own range fails here.
  for (const SettingInfo& info : Settings::Known()) {
    std::string why;
    EXPECT_TRUE(Settings::Check(info.name, info.defaultValue, &why)) << info.name << ": " << why;
  }
  // The rows sit on the ends of the ranges: width takes 320 and 16384 but not 16385. A whole
  // number has to fill the entire value, so spaces on either side and forms like 8e2 are refused.
  struct Row {
    const char* flag;
    const char* value;
    bool accepted;
  } rows[] = {
      {"width", "0", false},          {"width", "320", true},        {"width", "16384", true},
      {"width", "16385", false},      {"width", "", false},          {"width", " 800", false},
      {"width", "800 ", false},       {"width", "8e2", false},       {"height", "-720", false},
      {"http-connect-timeout", "3600", true}, {"http-connect-timeout", "-1", false},
      {"max-fps", "0", true},         {"max-fps", "1001", false},    {"vsync", "off", true},
      {"vsync", "2", false},          {"fall-limit", "-250.5", true}, {"fall-limit", "nan", false},
      {"mouse-sensitivity", "-0.1", false}, {"chat-base-url", "http://h:1\r", false},
      {"chat-base-url", "http://h:1", true}, {"render-scale", "0.5", true}, {"render-scale", "0", true},
      {"render-scale", "1.5", false}, {"render-scale", "-0.25", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.flag) + " " + row.value);
    // A fresh Settings for each row, so an accepted value cannot carry over, and before is the
    // default.
    Settings s;
    const SettingInfo* info = Settings::FindFlag(row.flag);
    ASSERT_NE(info, nullptr);
    const std::string before = s.Get(info->name);
    bool set = false;
    const std::vector<std::string> warnings = WarningsOf([&] { set = s.SetFromCommandLine(row.flag, row.value); });
    EXPECT_EQ(set, row.accepted);
    // Get returns the text exactly as given, so vsync reads back as "off" and not as 0. After a
    // refusal the earlier value is still there.
    EXPECT_EQ(s.Get(info->name), row.accepted ? std::string(row.value) : before);
    EXPECT_EQ(warnings.size(), row.accepted ? 0u : 1u) << Joined(warnings);
    std::string why;
    // The static check has to agree with what the setter did, so a caller can test a value without
    // setting it.
    EXPECT_EQ(Settings::Check(info->name, row.value, &why), row.accepted) << why;
  }
  setenv("VELORIA_HTTP_CONNECT_TIMEOUT", "4294967298", 1);
  setenv("VELORIA_MAX_FPS", "30", 1);
  setenv("VELORIA_WINDOW_WIDTH", "", 1);  // empty: unset, no warning
  Settings s;
  const std::vector<std::string> warnings = WarningsOf([&] { s.LoadEnvironment(); });
  unsetenv("VELORIA_HTTP_CONNECT_TIMEOUT");
  unsetenv("VELORIA_MAX_FPS");
  unsetenv("VELORIA_WINDOW_WIDTH");
  EXPECT_EQ(s.GetInt("http_connect_timeout", -1), 0);
  EXPECT_EQ(s.GetInt("max_fps", -1), 30);
  EXPECT_EQ(s.GetInt("window_width", -1), 1280);
  EXPECT_NE(s.Describe().find("window width in pixels, 320 to 16384 [1280]"), std::string::npos) << s.Describe();
  // Three variables but one warning: the bad timeout is refused, 30 is taken, and the empty width
  // leaves the default of 1280 without a word.
  ASSERT_EQ(warnings.size(), 1u) << Joined(warnings);
  // The message names the variable and not just the setting, so the user can tell which source to
  // correct.
  EXPECT_NE(warnings[0].find("from VELORIA_HTTP_CONNECT_TIMEOUT refused"), std::string::npos) << warnings[0];
  EXPECT_FALSE(s.Set("window_width", "0"));
  EXPECT_EQ(s.GetInt("window_width", -1), 1280);
}

// A settings path that is not a regular file is an error even where a missing file is not.
TEST(SettingsTest, AFolderOrDeviceIsNotASettingsFile) {
  const auto folder = std::filesystem::temp_directory_path() / "veloria_settings_folder";
  std::filesystem::create_directories(folder);
  const auto big = std::filesystem::temp_directory_path() / "veloria_settings_big.ini";
  { std::ofstream(big) << "vsync = 0\n"; }
  // Makes the file one byte longer than the limit. Its first line is a valid vsync = 0, so reading
  // even the start of it would change vsync and fail the check for "1" below.
  std::filesystem::resize_file(big, kMaxSettingsFileBytes + 1);
  struct Row {
    std::string path;
    bool required;
    bool loads;
    const char* error;
  } rows[] = {
      {folder.string(), true, false, "is a folder, not a regular file"},
      {folder.string(), false, false, "is a folder, not a regular file"},
      {"/dev/zero", true, false, "is a character device"},
      {big.string(), true, false, "more than the limit of 1 MB"},
      {(folder / "missing.ini").string(), false, true, ""},
      {(folder / "missing.ini").string(), true, false, "No such file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    Settings s;
    std::string error;
    EXPECT_EQ(s.LoadFile(row.path, row.required, &error), row.loads);
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    if (!row.loads) {
      EXPECT_NE(error.find(row.path), std::string::npos) << error;
    }
    // Whatever the outcome, no row may change a setting.
    EXPECT_EQ(s.Get("vsync"), "1");
  }
  std::filesystem::remove(big);
  std::filesystem::remove_all(folder);
}

TEST(SettingsTest, WriteFileReplacesLinesInPlaceAndKeepsTheRest) {
  Log::SetEchoToStderr(false);
  const auto dir = std::filesystem::temp_directory_path() / "veloria_settings_write_test";
  // Clears what an interrupted run may have left, since the first case needs a folder that does
  // not exist yet.
  std::filesystem::remove_all(dir);
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    std::vector<std::pair<std::string, std::string>> values;
    bool ok;
    const char* after;
  } cases[] = {
      {"a new file in a new folder", nullptr, {{"chat_base_url", "http://a:1"}}, true, "chat_base_url = http://a:1\n"},
      {"replaced in place, comments kept",
       "# top\nchat_base_url = http://old\n; note\nmax_fps = 30\n",
       {{"chat_base_url", "http://new"}},
       true,
       "# top\nchat_base_url = http://new\n; note\nmax_fps = 30\n"},
      {"a commented-out line stays, the value is added",
       "# chat_base_url = http://old\nmax_fps = 30",
       {{"chat_base_url", "http://new"}, {"stt_base_url", ""}},
       true,
       "# chat_base_url = http://old\nmax_fps = 30\nchat_base_url = http://new\nstt_base_url = \n"},
      {"CRLF lines and a byte-order mark kept",
       "\xEF\xBB\xBF" "chat_base_url=http://old\r\nvsync = 1\r\n",
       {{"chat_base_url", "http://new"}},
       true,
       "\xEF\xBB\xBF" "chat_base_url = http://new\r\nvsync = 1\r\n"},
      {"a refused value leaves the file", "max_fps = 30\n", {{"max_fps", "lots"}}, false, "max_fps = 30\n"},
      {"an unknown name leaves the file", "max_fps = 30\n", {{"no_such_setting", "1"}}, false, "max_fps = 30\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a numbered folder of its own. The first case makes neither folder nor file,
    // so WriteFile has to create both.
    const auto path = dir / std::to_string(n++) / "settings.ini";
    if (c.before) {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << c.before;
    }
    std::string error;
    EXPECT_EQ(Settings::WriteFile(path.string(), c.values, &error), c.ok) << c.what << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
    // Compared byte for byte. In the refused cases after equals before, so the file must not have
    // been touched.
    EXPECT_EQ(read(path), c.after) << c.what;
    if (c.ok) {
      // What was written reads back.
      Settings s;
      ASSERT_TRUE(s.LoadFile(path.string(), true, nullptr)) << c.what;
      // An empty value counts as well: stt_base_url is written with nothing after the equals sign
      // and reads back as empty.
      for (const auto& [name, value] : c.values) EXPECT_EQ(s.Get(name), value) << c.what;
      EXPECT_EQ(s.FilePath(), path.string());
      // No temporary file may stay beside the settings after a successful write.
      EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp")) << c.what;
    }
  }
  std::filesystem::remove_all(dir);
}
