// Transfers awaited from routines: resumed in a later frame, cancelled when the routine's behaviour goes away.
#include <gtest/gtest.h>

#include "loopback.h"
#include "platform/core/log.h"
#include "platform/net/http_routine.h"

using namespace veloria;

namespace {

// Records what the routine saw, so a test can check the reply and the frame it arrived in. A
// resumedFrame of -1 means the routine has not resumed.
class Fetcher : public Behaviour {
 public:
  HttpClient* client = nullptr;
  std::string url;
  std::optional<HttpResult> result;
  int64_t resumedFrame = -1;
  Routine Fetch() {
    HttpRequest request;
    request.url = url;
    HttpResult reply = co_await client->Send(request);
    resumedFrame = GetWorld().clock().frameCount;
    // Stored last: once result has a value, resumedFrame is already set, and the tests wait on
    // result.
    result = std::move(reply);
  }
};

class HttpRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    server.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    // Holds the request open until release is set, so the transfer is certain to be still in
    // flight when a test cancels it.
    server.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      res.set_content("late", "text/plain");
    });
    server.Start();
    world.AddSystem(&http);
  }
  // Lets parked /slow handlers return; the server could not finish its worker threads while one of
  // them still loops.
  void TearDown() override { release = true; }
  // Steps frames until the predicate holds or a wall-clock limit passes.
  bool StepUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      world.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Members are destroyed in reverse order: the world goes before the HttpSystem it points to, and
  // this flag outlives the server whose handlers read it.
  std::atomic<bool> release{false};
  test::LoopbackServer server;
  HttpSystem http;
  World world;
};

TEST_F(HttpRoutineTest, ResumesInALaterFrameWithTheReply) {
  Fetcher& f = world.CreateObject("f").AddComponent<Fetcher>([&](Fetcher& x) {
    x.client = &http.Client();
    x.url = server.Url("/hello");
  });
  // Taken before the routine starts, so the strict comparison below fails if the reply is
  // delivered within the same frame.
  const int64_t startFrame = world.clock().frameCount;
  f.StartRoutine(f.Fetch());
  EXPECT_TRUE(world.WorkInFlight());
  ASSERT_TRUE(StepUntil([&] { return f.result.has_value(); }));
  EXPECT_GT(f.resumedFrame, startFrame);
  EXPECT_EQ(f.result->outcome, HttpOutcome::Success);
  EXPECT_EQ(f.result->Text(), "hi");
  EXPECT_FALSE(world.WorkInFlight());
}

TEST_F(HttpRoutineTest, DestroyOrDeactivateCancelsTheTransfer) {
  // Both ways of stopping a behaviour must drop its transfer. The second pass starts from zero in
  // flight because the first one checked for it.
  for (bool destroy : {true, false}) {
    Fetcher& f = world.CreateObject("f").AddComponent<Fetcher>([&](Fetcher& x) {
      x.client = &http.Client();
      x.url = server.Url("/slow");
    });
    f.StartRoutine(f.Fetch());
    world.Step(1.0 / 60);
    ASSERT_EQ(http.Client().InFlight(), 1u);
    if (destroy) {
      Destroy(&f.Object());
    } else {
      f.Object().SetActive(false);
    }
    // The cancellation has until the end of this one frame to take effect; the checks do not
    // demand it at the moment of the call.
    world.Step(1.0 / 60);
    EXPECT_EQ(http.Client().InFlight(), 0u) << (destroy ? "destroy" : "deactivate");
    EXPECT_FALSE(world.WorkInFlight());
  }
}

}  // namespace
