// Cost of the HTTP client itself: tiny GETs and chat-sized POSTs against a loopback cpp-httplib server, polled in
// a tight loop as a frame would, with the server's own handling time (request parsed to reply written) taken off;
// and the cost of one Poll when nothing is ready.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/net/http.h"
#include "tests/platform/net/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchServer {
  veloria::test::LoopbackServer loopback;
  std::atomic<long long> handlingNs{0};
  std::mutex holdMutex;
  std::condition_variable holdWake;
  bool holdReleased = false;

  BenchServer() {
    httplib::Server& server = loopback.server;
    server.set_keep_alive_max_count(1000000);
    server.set_tcp_nodelay(true);  // otherwise Nagle on the server side adds 40 ms to each kept-alive reply
    static thread_local Clock::time_point started;
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
      started = Clock::now();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this](const httplib::Request&, const httplib::Response&) {
      handlingNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started).count();
    });
    server.Get("/tiny", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Post("/tiny", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(holdMutex);
      holdWake.wait(lock, [this] { return holdReleased; });
      res.set_content("late", "text/plain");
    });
    loopback.Start();
  }
  ~BenchServer() {
    {
      std::lock_guard lock(holdMutex);
      holdReleased = true;
    }
    holdWake.notify_all();
  }
};

BenchServer& Server() {
  static BenchServer server;
  return server;
}

void RunTinyRequests(benchmark::State& state, bool post, bool freshConnection) {
  BenchServer& server = Server();
  veloria::HttpClient client;
  const std::string url = server.loopback.Url("/tiny");
  // A chat request of a few exchanges: about 4 KB of JSON.
  const std::string body = "{\"model\": \"m\", \"messages\": \"" + std::string(4000, 'x') + "\"}";
  server.handlingNs = 0;
  long long wallNs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    veloria::HttpRequest request(post ? "POST" : "GET", url);
    if (post) request.SetBody(body, "application/json");
    if (freshConnection) request.AddHeader("Connection", "close");
    auto transfer = client.Send(std::move(request));
    while (!transfer->Done()) client.Poll();
    wallNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    if (transfer->Result().outcome != veloria::HttpOutcome::Success) {
      state.SkipWithError(transfer->Result().error.c_str());
      break;
    }
  }
  const double count = double(state.iterations());
  state.counters["request_us"] = double(wallNs) / 1e3 / count;
  state.counters["server_us"] = double(server.handlingNs.load()) / 1e3 / count;
  state.counters["overhead_us"] = double(wallNs - server.handlingNs.load()) / 1e3 / count;
}

// Keep-alive: the connection is reused, as it is for a game talking to one service.
void BM_TinyGet(benchmark::State& state) { RunTinyRequests(state, false, false); }
BENCHMARK(BM_TinyGet)->UseRealTime()->MinTime(1.0);

// A new connection for every request.
void BM_TinyGetFreshConnection(benchmark::State& state) { RunTinyRequests(state, false, true); }
BENCHMARK(BM_TinyGetFreshConnection)->UseRealTime()->MinTime(1.0);

// A 4 KB POST, as the chat client sends; the client decides whether a POST may reuse a connection.
void BM_TinyPost(benchmark::State& state) { RunTinyRequests(state, true, false); }
BENCHMARK(BM_TinyPost)->UseRealTime()->MinTime(1.0);

// One frame's Poll while the given number of transfers wait on a server that has not answered yet.
void BM_PollWhileWaiting(benchmark::State& state) {
  BenchServer& server = Server();
  veloria::HttpClient client;
  std::vector<std::shared_ptr<veloria::HttpTransfer>> waiting;
  for (int64_t i = 0; i < state.range(0); ++i)
    waiting.push_back(client.Send(veloria::HttpRequest("GET", server.loopback.Url("/hold"))));
  for (int i = 0; i < 1000; ++i) client.Poll();  // let the connections open
  for (auto _ : state) client.Poll();
  for (auto& transfer : waiting) transfer->Cancel();
}
BENCHMARK(BM_PollWhileWaiting)->Arg(0)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
