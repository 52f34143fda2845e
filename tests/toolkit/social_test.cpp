// The social graph user-info client against a strict graph stand-in on 127.0.0.1 (the request checked part by
// part; answers, refusals and broken bodies as the test chooses), with the access token kept out of every log line
// and error text; and the local IP list over given interface lists and over this machine's own interfaces.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "toolkit/social.h"

using namespace veloria;

namespace {

// Compared as one whole string, so the order of the names counts as well as the names themselves.
constexpr const char* kFields =
    "first_name,last_name,middle_name,name,age_range,link,gender,locale,timezone,updated_time,verified";

// How the stand-in answers the next requests.
struct GraphAnswer {
  int status = 200;
  std::string body;  // "" for the profile of the user
  std::string contentType = "application/json";
  // Time the server thread sleeps before answering, which keeps a request open while the test does
  // something else.
  std::chrono::milliseconds delay{0};
};

// A graph service stand-in: GET /v2.12/me with exactly the "fields" and "access_token" query keys, no body.
class GraphServer {
 public:
  GraphServer() {
    // The pattern takes every GET path, so a request to a wrong path reaches Handle and is noted
    // as a problem there.
    m_server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    // Does nothing, so that answers with an error status go out with the body that Handle gave
    // them.
    m_server.server.set_error_handler([](const httplib::Request&, httplib::Response&) {});
    m_server.Start();
  }
  std::string BaseUrl() const { return m_server.Url(""); }
  void Answer(GraphAnswer answer) {
    // Handle runs on the server's threads while the test changes and reads this state, so access
    // goes through the mutex and the getters return copies.
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
  }
  std::vector<std::string> Problems() const {
    std::lock_guard lock(m_mutex);
    return m_problems;
  }
  std::vector<std::string> Targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
  }
  std::vector<std::string> Tokens() const {
    std::lock_guard lock(m_mutex);
    return m_tokens;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    GraphAnswer answer;
    {
      std::lock_guard lock(m_mutex);
      // The request target as sent, still percent-encoded; the token noted further down is the
      // decoded value. Tests compare both forms.
      m_targets.push_back(req.target);
      auto problem = [&](std::string text) { m_problems.push_back(std::move(text)); };
      if (req.path != "/v2.12/me") problem("path " + req.path);
      if (!req.body.empty()) problem("a body was sent");
      if (req.params.size() != 2) problem("query keys: " + std::to_string(req.params.size()));
      // The count is checked besides the value because a query may repeat a key, and reading the
      // value alone would hide the second one.
      if (req.get_param_value_count("fields") != 1 || req.get_param_value("fields") != kFields)
        problem("fields: " + req.get_param_value("fields"));
      if (req.get_param_value_count("access_token") != 1) problem("no single access_token");
      if (req.has_header("Authorization")) problem("an Authorization header");
      m_tokens.push_back(req.get_param_value("access_token"));
      answer = m_answer;
      // Problems are not cleared, so after the first wrong request this server answers 400 from
      // then on, whatever answer the test has set. The lock ends after this, so a slow answer does
      // not block the test thread.
      if (!m_problems.empty()) answer = {400, R"({"error":{"message":"bad request"}})"};
    }
    if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
    res.status = answer.status;
    std::string body = answer.body;
    // An empty body stands for the default profile. A test that wants a blank answer has to send "
    // " instead.
    if (body.empty())
      body = R"({"first_name":"Ada","last_name":"Vale","name":"Ada Vale","locale":"en_GB","timezone":1,)"
             R"("verified":true,"age_range":{"min":21},"id":"1017"})";
    res.set_content(body, answer.contentType.c_str());
  }

  test::LoopbackServer m_server;
  mutable std::mutex m_mutex;
  GraphAnswer m_answer;
  std::vector<std::string> m_problems, m_targets, m_tokens;
};

struct Delivery {
  // Unset on success. On failure it holds the text given to the caller.
  std::optional<std::string> error;
  // Null when the answer was not a JSON object. An error answer that is an object is handed over
  // together with the error text.
  std::shared_ptr<const nlohmann::json> map;
  int64_t frame = 0;
};

class ZuFacebookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    subscription = Log::Subscribe([this](const LogEntry& e) { log.push_back(e); });
    settings.Set("graph_base_url", server.BaseUrl());
    // The HTTP system is part of the world, so stepping the world is what moves requests along and
    // brings answers to the main thread. System, services and settings are in place before the
    // client component is created.
    world.AddSystem(&http);
    world.Services().http = &http.Client();
    world.Services().settings = &settings;
    client = &world.CreateObject("Social").AddComponent<ZuFacebook>();
    // Gives the new component one frame before a test asks anything of it.
    Step();
  }
  void TearDown() override { Log::Unsubscribe(subscription); }
  void Step() {
    ++frame;
    world.Step(1.0 / 60);
  }
  // The network runs in real time and the world by hand, so this steps with short sleeps in
  // between. The limit of 20 seconds makes a lost answer fail the test instead of hanging it.
  bool StepUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  }
  void Ask(const std::string& token) {
    client->GetUserInfo(
        [this](std::optional<std::string> error, std::shared_ptr<const nlohmann::json> map) {
          // The frame is kept to prove that an answer came in a later frame than the question.
          deliveries.push_back({std::move(error), std::move(map), frame});
        },
        token);
  }
  // Every log line and error text, to look for the token in.
  std::string Everything() const {
    std::string all;
    for (const LogEntry& e : log) all.append(e.text).append("\n");
    for (const Delivery& d : deliveries) all.append(d.error.value_or("")).append("\n");
    return all;
  }

  GraphServer server;
  Settings settings;
  HttpSystem http;
  // Declared after the server, settings and HTTP system it uses, so it is destroyed before them.
  World world;
  ZuFacebook* client = nullptr;
  std::vector<LogEntry> log;
  LogSubscription subscription;
  std::vector<Delivery> deliveries;
  int64_t frame = 0;
};

TEST_F(ZuFacebookTest, AsksForTheProfileAndHandsOverTheAnswer) {
  EXPECT_EQ(ZuFacebook::Get(), client);
  // Holds a space, characters with a meaning in a URL and a two-byte UTF-8 letter; put into the
  // query unescaped, it would be cut short or changed.
  const std::string token = "EAAB token+/&=?#%é";
  Ask(token);
  EXPECT_TRUE(deliveries.empty()) << "the answer never comes inside the call";
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  // A few more frames, so that a second delivery of the same answer would be seen.
  for (int i = 0; i < 5; ++i) Step();
  ASSERT_EQ(deliveries.size(), 1u);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
  EXPECT_FALSE(deliveries[0].error.has_value());
  ASSERT_TRUE(deliveries[0].map);
  EXPECT_EQ(deliveries[0].map->at("name"), "Ada Vale");
  EXPECT_EQ(deliveries[0].map->at("age_range").at("min"), 21);
  EXPECT_EQ(deliveries[0].map->at("verified"), true);

  ASSERT_EQ(server.Tokens(), std::vector<std::string>{token});
  const std::string target = server.Targets().at(0);
  // On the wire a space becomes %20, a plus %2B and the letter é the two bytes %C3%A9. If the plus
  // were left as it is, the server would decode it as a space.
  EXPECT_NE(target.find("access_token=EAAB%20token%2B%2F%26%3D%3F%23%25%C3%A9"), std::string::npos) << target;
  // Searching for the first four letters finds the token in its plain and in its encoded form, as
  // neither changes them.
  EXPECT_EQ(Everything().find("EAAB"), std::string::npos) << Everything();
}

TEST_F(ZuFacebookTest, RefusalsAndBrokenAnswers) {
  const std::string token = "SECRET-token-4242";
  struct Case {
    const char* what;
    GraphAnswer answer;
    std::optional<std::string> error;
    bool map;
  };
  // The service repeats the token inside its own error message, so leaving it out of the client's
  // texts is not enough: the received message has to be cleaned too, as the first case expects.
  const std::string refusal =
      R"({"error":{"message":"Invalid OAuth access token - Cannot parse access token SECRET-token-4242",)"
      R"("type":"OAuthException","code":190,"fbtrace_id":"AbC"}})";
  // An error object in the body decides the text whatever the status is, 400 or 200. Without one,
  // a failing status gives the status line as the error; under status 200 the body is judged, as
  // not JSON or as JSON that is no object.
  const std::vector<Case> cases = {
      {"refused with a status", {400, refusal},
       "Invalid OAuth access token - Cannot parse access token [token removed]", true},
      {"error object in a 200 answer", {200, R"({"error":{"message":"Try again later","code":4}})"},
       "Try again later", true},
      {"error without a message", {200, R"({"error":{"code":4}})"},
       "the service answered with an error and no message", true},
      {"not JSON", {200, "<html><body>Sorry</body></html>", "text/html"}, "the answer is not JSON", false},
      {"empty body", {200, " "}, "the answer is not JSON", false},
      {"not an object", {200, "[1,2]"}, "the answer is not a JSON object", false},
      {"server error", {500, "oops", "text/plain"}, "HTTP/1.1 500 Internal Server Error", false},
      {"refused without JSON", {403, "SECRET-token-4242 denied", "text/plain"}, "HTTP/1.1 403 Forbidden", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    deliveries.clear();
    // Log and deliveries start empty for each case, so the check that a failure is logged cannot
    // be met by an earlier case.
    log.clear();
    server.Answer(c.answer);
    Ask(token);
    ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
    Step();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].error, c.error);
    EXPECT_EQ(bool(deliveries[0].map), c.map);
    if (c.map) {
      EXPECT_TRUE(deliveries[0].map->contains("error")) << "the whole answer is handed over";
    }
    EXPECT_FALSE(log.empty()) << "a failure is logged";
    EXPECT_EQ(Everything().find("SECRET"), std::string::npos) << Everything();
  }
  EXPECT_TRUE(server.Problems().empty());
}

TEST_F(ZuFacebookTest, NoServiceOrNoAddress) {
  {
    test::RawSocket closed;  // bound, never listening: the connection is refused
    settings.Set("graph_base_url", "http://127.0.0.1:" + std::to_string(closed.Port()));
    Ask("SECRET-1");
    ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  }
  ASSERT_EQ(deliveries.size(), 1u);
  // The wording for a refused connection is not pinned down, just that there is some.
  EXPECT_TRUE(deliveries[0].error && !deliveries[0].error->empty());
  EXPECT_FALSE(deliveries[0].map);

  // The change takes effect with the next question although the client already exists, so the
  // address is looked up for each request.
  settings.Set("graph_base_url", "");
  deliveries.clear();
  const int64_t asked = frame;
  Ask("SECRET-2");
  // Even a failure known at once must not call back from inside GetUserInfo; it arrives in a later
  // frame, like a real answer.
  EXPECT_TRUE(deliveries.empty());
  Step();
  Step();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_GT(deliveries[0].frame, asked);
  EXPECT_EQ(deliveries[0].error, "no base address set (VELORIA_GRAPH_BASE_URL)");
  EXPECT_TRUE(server.Targets().empty());
  EXPECT_EQ(Everything().find("SECRET"), std::string::npos) << Everything();
}

TEST_F(ZuFacebookTest, AClientDestroyedBeforeTheAnswerCallsNobody) {
  server.Answer({200, "", "application/json", std::chrono::milliseconds(150)});
  Ask("token");
  // One frame with the request under way before the client is destroyed.
  Step();
  world.Destroy(&client->Object());
  // Runs for 350 ms, well past the answer's delay of 150 ms, so the answer has time to arrive with
  // its client gone.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
  while (std::chrono::steady_clock::now() < until) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(deliveries.empty());
  EXPECT_EQ(ZuFacebook::Get(), nullptr);
}

NetworkInterface Interface(std::string name, std::string type, std::vector<InterfaceAddress> addresses) {
  NetworkInterface i;
  // Copied before the next line moves the name away; swapped, the name would be set from a
  // moved-from string.
  i.name = name;
  i.description = std::move(name);
  i.type = std::move(type);
  i.addresses = std::move(addresses);
  return i;
}

TEST(IPManager, AddressesOfTheAskedFamilyInOrder) {
  using F = AddressFamily;
  const NetworkInterface lo = Interface("lo", "Loopback", {{F::IPv4, "127.0.0.1"}, {F::IPv6, "::1"}});
  const NetworkInterface eth = Interface("eth0", "Ethernet", {{F::IPv4, "10.0.0.5"}, {F::IPv6, "fe80::1"}});
  const NetworkInterface wifi =
      Interface("wlp3s0b1", "Wireless80211", {{F::IPv4, "192.168.1.20"}, {F::IPv4, "192.168.1.21"}});

  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv4, {lo}), "");
  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv4, {}), "");
  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv4, {lo, eth, wifi}), "192.168.1.21");
  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv4, {eth, lo}), "10.0.0.5");
  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv6, {eth, lo}), "::1") << "only 127.0.0.1 is passed over";

  EXPECT_EQ(IPManager::GetAllIPs(ADDRESSFAM::IPv4, false, {lo, eth, wifi}),
            (std::vector<std::string>{"127.0.0.1", "10.0.0.5", "192.168.1.20", "192.168.1.21"}));
  EXPECT_EQ(IPManager::GetAllIPs(ADDRESSFAM::IPv6, false, {lo, eth, wifi}),
            (std::vector<std::string>{"::1", "fe80::1"}));
  // Address, two spaces, the name right-aligned to 6 characters and the type to 10. "lo" gets four
  // spaces of padding, while "wlp3s0b1" and "Wireless80211" are longer than their columns, get
  // none and run together.
  EXPECT_EQ(IPManager::GetAllIPs(ADDRESSFAM::IPv4, true, {lo, eth, wifi}),
            (std::vector<std::string>{"127.0.0.1      lo  Loopback", "10.0.0.5    eth0  Ethernet",
                                      "192.168.1.20  wlp3s0b1Wireless80211", "192.168.1.21  wlp3s0b1Wireless80211"}));
  EXPECT_EQ(IPManager::GetAllIPs(ADDRESSFAM::IPv6, true, {eth}), std::vector<std::string>{"fe80::1"})
      << "details are for IPv4 only";
}

// This machine's unicast addresses of a family as getifaddrs gives them, interface by interface by index.
std::vector<std::string> SystemAddresses(int family) {
  ifaddrs* first = nullptr;
  EXPECT_EQ(getifaddrs(&first), 0);
  std::vector<std::pair<unsigned, std::string>> found;
  for (ifaddrs* e = first; e; e = e->ifa_next) {
    // An entry may come without an address, so the pointer is checked before its family is read.
    if (!e->ifa_addr || e->ifa_addr->sa_family != family) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(e->ifa_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(e->ifa_addr)->sin6_addr);
    inet_ntop(family, raw, text, sizeof text);
    found.emplace_back(if_nametoindex(e->ifa_name), text);
  }
  freeifaddrs(first);
  // A stable sort by interface index keeps the system's order among several addresses of one
  // interface.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [index, text] : found) out.push_back(std::move(text));
  return out;
}

TEST(IPManager, ThisMachinesOwnAddresses) {
  const std::optional<std::vector<std::string>> v4 = IPManager::GetAllIPs(ADDRESSFAM::IPv4, false);
  ASSERT_TRUE(v4);
  const std::vector<std::string> expected = SystemAddresses(AF_INET);
  EXPECT_EQ(*v4, expected);
  EXPECT_NE(std::find(v4->begin(), v4->end(), "127.0.0.1"), v4->end()) << "the loop-back address is listed";
  // Works out by the same rule what GetIP should return. With just the loop-back address present
  // it stays empty, which is also GetIP's answer then.
  std::string last;
  for (const std::string& a : expected)
    if (a != "127.0.0.1") last = a;
  EXPECT_EQ(IPManager::GetIP(ADDRESSFAM::IPv4), last);

  const std::optional<std::vector<std::string>> detailed = IPManager::GetAllIPs(ADDRESSFAM::IPv4, true);
  ASSERT_TRUE(detailed);
  ASSERT_EQ(detailed->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // rfind with position 0 tests for a prefix: each detailed line starts with the plain address
    // at the same place in the list, followed by two spaces.
    EXPECT_EQ((*detailed)[i].rfind(expected[i] + "  ", 0), 0u) << (*detailed)[i];
    if (expected[i] == "127.0.0.1") {
      EXPECT_EQ((*detailed)[i], "127.0.0.1      lo  Loopback");
    }
  }

  const std::optional<std::vector<std::string>> v6 = IPManager::GetAllIPs(ADDRESSFAM::IPv6, false);
  // Without IPv6 support the result is unset, which differs from an empty list.
  EXPECT_EQ(v6.has_value(), SupportsIPv6());
  if (v6) {
    EXPECT_EQ(*v6, SystemAddresses(AF_INET6));
  }
}

}  // namespace
