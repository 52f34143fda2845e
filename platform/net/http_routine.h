// HTTP in the frame: the engine system that polls the client once a frame, and `co_await transfer` for routines.
//
//   HttpResult reply = co_await World::Current()->Services().http->Send(request);
//
// The routine resumes on the main thread in a later frame. When the routine ends early (its behaviour destroyed or
// its object deactivated, or stopped by handle), the awaiter is destroyed with it and cancels the transfer.
#pragma once

#include <memory>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/net/http.h"

namespace veloria {

/// Owns the HTTP client and polls it at the start of every frame.
class HttpSystem : public EngineSystem {
 public:
  /// The client game code sends through (also Services().http).
  HttpClient& Client() { return m_client; }
  void Poll(World&) override { m_client.Poll(); }
  bool WorkInFlight() const override { return m_client.InFlight() > 0; }

 private:
  HttpClient m_client;
};

/// Awaiter for a transfer; cancels it when destroyed before the transfer is done.
class HttpAwaiter : public ExternalWait {
 public:
  explicit HttpAwaiter(std::shared_ptr<HttpTransfer> transfer) : m_transfer(std::move(transfer)) {}
  HttpAwaiter(HttpAwaiter&&) = default;
  ~HttpAwaiter() override {
    if (m_transfer && !m_transfer->Done()) m_transfer->Cancel();
  }
  bool Ready() const override { return !m_transfer || m_transfer->Done(); }
  bool await_ready() const { return Ready(); }
  void await_suspend(Routine::Handle h) { WaitFor(*this).await_suspend(h); }
  /// The finished transfer's result.
  HttpResult await_resume() const { return m_transfer ? m_transfer->Result() : HttpResult{}; }

 private:
  std::shared_ptr<HttpTransfer> m_transfer;
};

/// Makes a transfer awaitable from a routine.
inline HttpAwaiter operator co_await(std::shared_ptr<HttpTransfer> transfer) { return HttpAwaiter(std::move(transfer)); }

}  // namespace veloria
