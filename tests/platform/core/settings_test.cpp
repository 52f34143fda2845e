// Settings precedence, unknown names, secrets and base addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/settings.h"

using namespace veloria;

// Loads settings from a temporary file, then the environment, then the command line, and checks
// that the later source wins for a name set in several. Values given by just one source survive
// the later loads, and names given by none fall back to a default. The second test covers how
// service addresses are parsed and joined with a request path.
TEST(SettingsTest, FileThenEnvironmentThenCommandLine) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> warnings;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
    // Other levels are ignored, so the count below concerns warnings alone.
    if (e.level == LogLevel::Warning) warnings.push_back(e.text);
  });
  const auto path = std::filesystem::temp_directory_path() / "veloria_settings_test.ini";
  {
    // The enclosing block closes the stream, which flushes the text before LoadFile reads it.
    std::ofstream f(path);
    f << "# comment\nchat_base_url = http://file:1\nstt_base_url=http://file:2\nwindow_width = 800\n"
         "colour_depth = 8\ngoogle_key = s3cret-value\n";
  }
  setenv("VELORIA_STT_BASE_URL", "http://env:2", 1);
  setenv("VELORIA_WINDOW_WIDTH", "900", 1);
  Settings s;
  // The second argument says whether the file is required. The end of the test shows both cases: a
  // missing file fails with true and passes with false.
  ASSERT_TRUE(s.LoadFile(path.string(), true, nullptr));
  s.LoadEnvironment();
  // The flag "width" sets window_width, which has by now been 800 from the file and 900 from the
  // environment.
  ASSERT_TRUE(s.SetFromCommandLine("width", "1000"));
  EXPECT_FALSE(s.SetFromCommandLine("no-such-flag", "1"));
  // Environment variables belong to the whole process and would leak into later tests.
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
  EXPECT_EQ(described.find("s3cret"), std::string::npos) << "a secret never prints";
  // The secret still appears in the listing by its variable name, just without its value.
  EXPECT_NE(described.find("VELORIA_GOOGLE_KEY"), std::string::npos);
  std::filesystem::remove(path);

  std::string error;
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
  };
  // Refused rows have an unsupported or missing scheme, a query, a port above 65535, user
  // information or no host. Accepted ones keep their path prefix, and a trailing slash is not
  // doubled: "/proxy/" joined with "/v1" gives "/proxy/v1".
  for (const Row& r : rows) {
    std::string error;
    auto url = BaseUrl::Parse(r.base, &error);
    if (!r.joined) {
      EXPECT_FALSE(url.has_value()) << r.base;
      EXPECT_FALSE(error.empty()) << r.base;
      // Skips the join, as there is no parsed address to use.
      continue;
    }
    ASSERT_TRUE(url.has_value()) << r.base << ": " << error;
    EXPECT_EQ(url->Join("/v1/chat/completions"), r.joined);
  }
  Settings s;
  std::string error;
  // Nothing was loaded into these settings, so there is no base to join, and the error names the
  // variable to set.
  EXPECT_FALSE(s.ServiceUrl("chat_base_url", "/v1/chat/completions", &error));
  EXPECT_NE(error.find("VELORIA_CHAT_BASE_URL"), std::string::npos);
}
