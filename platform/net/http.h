// The engine's HTTP client: requests go out on a transfer object and are driven by Poll(), which the frame
// calls once on the main thread. Poll never waits on the network, so a slow or silent server never stalls a
// frame; a transfer completes (its result is filled, Done() turns true, its callback runs) only inside Poll.
// Everything here is main-thread only. Headers and bodies are never logged: they may carry secret keys.
//
// Requests that are not safe to repeat (POST, PATCH and other verbs beyond GET, HEAD, PUT, DELETE, OPTIONS and
// TRACE) always go out on a connection of their own, so that a kept-alive connection the server dropped can never
// make curl send them a second time. Redirects are followed up to a limit; a request that carries a body (any
// method but GET and HEAD) follows one only to the same scheme, host and port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria {

/// One header line, name and value as sent or received.
struct HttpHeader {
  std::string name;   ///< Header name, as written.
  std::string value;  ///< Header value, without surrounding blanks.
};

/// One part of a multipart form: a text field, or a file given as bytes or as a path read when sent.
struct HttpFormPart {
  std::string name;                 ///< Form field name.
  std::string fileName;             ///< File name sent with a file part.
  std::string contentType;          ///< Content type of the part; empty sends none (files: curl's guess).
  std::vector<std::uint8_t> bytes;  ///< Contents of a text field or of a file part given as bytes.
  std::string filePath;             ///< When not empty, the file part's contents are read from this path.
  bool isFile = false;              ///< A file part rather than a text field.
};

/// Everything needed to make one request.
struct HttpRequest {
  std::string method = "GET";          ///< GET, POST, PUT, PATCH, DELETE, HEAD or any other verb.
  std::string url;                     ///< Full http:// or https:// URL.
  std::vector<HttpHeader> headers;     ///< Sent in this order.
  std::vector<std::uint8_t> body;      ///< Raw body bytes.
  std::vector<HttpFormPart> form;      ///< When not empty, sent as multipart/form-data in place of the body.
  int timeoutSeconds = 0;              ///< Limit on the whole transfer, connecting included; 0 means none.

  /// An empty GET request.
  HttpRequest() = default;
  /// A request with the given method and URL.
  HttpRequest(std::string method, std::string url);

  /// Appends a header; headers go out in the order added.
  HttpRequest& AddHeader(std::string name, std::string value);
  /// Sets the raw body from text and, when given, adds its Content-Type header.
  HttpRequest& SetBody(std::string_view text, std::string_view contentType = {});
  /// Sets the raw body from bytes and, when given, adds its Content-Type header.
  HttpRequest& SetBody(std::vector<std::uint8_t> bytes, std::string_view contentType = {});
  /// Appends a text field to the multipart form.
  HttpRequest& AddField(std::string name, std::string_view value);
  /// Appends a file part whose contents are the given bytes.
  HttpRequest& AddFile(std::string name, std::string fileName, std::string contentType,
                       std::vector<std::uint8_t> bytes);
  /// Appends a file part read from a path when the request is sent (file name defaults to the path's last part).
  HttpRequest& AddFileFromPath(std::string name, std::string path, std::string contentType,
                               std::string fileName = {});
};

/// How a transfer ended.
enum class HttpOutcome {
  InProgress,          ///< Not finished yet.
  Success,             ///< A reply with a status below 400 arrived in full.
  ConnectionError,     ///< The transport failed: refused, timed out, cut off, TLS, malformed URL, a redirect
                       ///< over the limit or refused...
  ProtocolError,       ///< A complete reply with a status of 400 or more.
  DataProcessingError  ///< The reply or the request's data could not be handled (too large, unreadable file).
};

/// What a finished transfer got back.
struct HttpResult {
  HttpOutcome outcome = HttpOutcome::InProgress;  ///< How the transfer ended.
  /// Empty on success; the status line ("HTTP/1.1 401 Unauthorized", "HTTP/2 401") for a status of 400 or
  /// more; otherwise the transport's own message.
  std::string error;
  long responseCode = 0;             ///< HTTP status of the reply; 0 when none arrived.
  std::vector<HttpHeader> headers;   ///< Reply headers in the order received (of the last reply after redirects).
  std::vector<std::uint8_t> body;    ///< Reply body bytes.

  /// The body as text.
  std::string Text() const;
  /// The first response header of that name (case-insensitive), if any.
  std::optional<std::string> Header(std::string_view name) const;
};

/// One request on its way; shared by the caller and the client until it completes or is cancelled.
class HttpTransfer {
 public:
  /// Called from HttpClient::Poll when the transfer completes.
  using Callback = std::function<void(HttpTransfer&)>;

  /// Token that only the client can make; it keeps construction inside HttpClient::Send.
  struct Key;
  /// Made by HttpClient::Send only.
  explicit HttpTransfer(const Key&);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  /// True once the transfer has completed (successfully or not); never true after Cancel.
  bool Done() const;
  /// True once Cancel was called, or the client was destroyed before the transfer completed.
  bool Cancelled() const;
  /// Aborts the transfer and releases its connection at once; it never completes afterwards.
  void Cancel();
  /// The result; its outcome reads InProgress until Done().
  const HttpResult& Result() const;
  /// Sets the callback run from Poll on completion; one set after completion is never called.
  void SetCallback(Callback callback);

 private:
  friend class HttpClient;
  struct State;
  std::unique_ptr<State> m_state;
};

/// Runs many transfers at once on one connection pool, advanced by Poll.
class HttpClient {
 public:
  /// A client with no connect timeout, a 64 MB reply limit and a limit of 5 redirects.
  HttpClient();
  /// Aborts every transfer still in flight; they never complete.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Starts a request; it completes inside a later Poll, never inside Send.
  std::shared_ptr<HttpTransfer> Send(HttpRequest request, HttpTransfer::Callback callback = {});
  /// Advances every transfer without waiting and completes the finished ones, running their callbacks;
  /// a call from inside such a callback does nothing.
  void Poll();
  /// Number of transfers sent and neither completed nor cancelled.
  size_t InFlight() const;

  /// Limit on establishing a connection, for transfers sent from now on; 0 means none.
  void SetConnectTimeoutSeconds(int seconds);
  /// Current connect limit in seconds; 0 means none.
  int ConnectTimeoutSeconds() const;
  /// Largest reply body accepted, for transfers sent from now on; 0 means no limit.
  void SetMaxReplyBytes(size_t bytes);
  /// Current reply limit in bytes.
  size_t MaxReplyBytes() const;
  /// Most redirects one transfer follows, for transfers sent from now on; one more fails the transfer.
  void SetMaxRedirects(int redirects);
  /// Current redirect limit (5 unless set).
  int MaxRedirects() const;

 private:
  friend class HttpTransfer;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace veloria
