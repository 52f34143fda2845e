// The HTTP client on libcurl's multi interface: one multi handle per client, one easy handle per transfer,
// advanced by curl_multi_perform from Poll with no waiting and no thread of our own. A transfer's result is
// gathered by curl's header and write callbacks and handed over only when Poll completes it. The header callback
// also watches the redirects of requests with a body: one that leads to another origin stops the transfer there.
#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace veloria {
namespace {

constexpr size_t kDefaultMaxReplyBytes = size_t(64) * 1024 * 1024;
constexpr int kDefaultMaxRedirects = 5;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Folds only ASCII A to Z, whatever the locale, which suits header names. The size check must come
// first: std::equal gets no end for b and would read past a shorter one.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Transport failures caused by the data rather than by the network.
bool IsDataProcessingFailure(CURLcode code) {
  switch (code) {
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_ABORTED_BY_CALLBACK:
      return true;
    default:
      return false;
  }
}

std::string TooLargeMessage(size_t limit) {
  return "Reply larger than the limit of " + std::to_string(limit) + " bytes";
}

// Methods that may be sent again without changing anything on the server beyond what one sending does.
bool SafeToRepeat(std::string_view method) {
  for (std::string_view verb : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"})
    if (EqualsIgnoreCase(method, verb)) return true;
  return false;
}

// The status code of a status line ("HTTP/1.1 307 Temporary Redirect" gives 307), 0 when there is none.
int StatusCodeOf(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  int code = 0;
  for (size_t i = blank + 1; i < line.size() && i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

// Scheme, host and port of a URL, the port filled in from the scheme when absent.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool SameAs(const Origin& other) const {
    return EqualsIgnoreCase(scheme, other.scheme) && EqualsIgnoreCase(host, other.host) && port == other.port;
  }
  std::string Text() const { return scheme + "://" + host + ":" + port; }
};

std::optional<Origin> OriginOf(CURLU* url) {
  Origin origin;
  const std::pair<CURLUPart, std::string*> parts[] = {
      {CURLUPART_SCHEME, &origin.scheme}, {CURLUPART_HOST, &origin.host}, {CURLUPART_PORT, &origin.port}};
  for (const auto& [part, out] : parts) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) return {};
    *out = text;
    curl_free(text);
  }
  return origin;
}

// Where a redirect from `current` to `location` (absolute or relative) leads, and where it came from.
std::optional<std::pair<Origin, Origin>> RedirectOrigins(const char* current, std::string_view location) {
  CURLU* url = curl_url();
  if (!url) return {};
  std::optional<std::pair<Origin, Origin>> origins;
  const std::string target(location);
  if (curl_url_set(url, CURLUPART_URL, current, 0) == CURLUE_OK) {
    std::optional<Origin> from = OriginOf(url);
    // Setting a URL on a handle that holds one resolves it against that one.
    if (from && curl_url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK)
      if (std::optional<Origin> to = OriginOf(url)) origins.emplace(std::move(*from), std::move(*to));
  }
  curl_url_cleanup(url);
  return origins;
}

}  // namespace

// ---- HttpRequest ----

HttpRequest::HttpRequest(std::string method, std::string url) : method(std::move(method)), url(std::move(url)) {}

HttpRequest& HttpRequest::AddHeader(std::string name, std::string value) {
  headers.push_back({std::move(name), std::move(value)});
  return *this;
}

HttpRequest& HttpRequest::SetBody(std::string_view text, std::string_view contentType) {
  return SetBody(std::vector<std::uint8_t>(text.begin(), text.end()), contentType);
}

HttpRequest& HttpRequest::SetBody(std::vector<std::uint8_t> bytes, std::string_view contentType) {
  body = std::move(bytes);
  if (!contentType.empty()) AddHeader("Content-Type", std::string(contentType));
  return *this;
}

HttpRequest& HttpRequest::AddField(std::string name, std::string_view value) {
  HttpFormPart part;
  part.name = std::move(name);
  part.bytes.assign(value.begin(), value.end());
  form.push_back(std::move(part));
  return *this;
}

HttpRequest& HttpRequest::AddFile(std::string name, std::string fileName, std::string contentType,
                                  std::vector<std::uint8_t> bytes) {
  HttpFormPart part;
  part.name = std::move(name);
  part.fileName = std::move(fileName);
  part.contentType = std::move(contentType);
  part.bytes = std::move(bytes);
  part.isFile = true;
  form.push_back(std::move(part));
  return *this;
}

// Stores only the path; nothing is opened here. A missing file therefore shows up in Send, as a
// DataProcessingError that a later Poll delivers. The bytes member stays empty, since Send picks
// the path whenever filePath is not empty.
HttpRequest& HttpRequest::AddFileFromPath(std::string name, std::string path, std::string contentType,
                                          std::string fileName) {
  HttpFormPart part;
  part.name = std::move(name);
  part.filePath = std::move(path);
  part.contentType = std::move(contentType);
  part.fileName = std::move(fileName);
  part.isFile = true;
  form.push_back(std::move(part));
  return *this;
}

// ---- HttpResult ----

std::string HttpResult::Text() const { return std::string(body.begin(), body.end()); }

std::optional<std::string> HttpResult::Header(std::string_view name) const {
  for (const HttpHeader& header : headers)
    if (EqualsIgnoreCase(header.name, name)) return header.value;
  return std::nullopt;
}

// ---- HttpTransfer ----

struct HttpTransfer::Key {};

struct HttpTransfer::State {
  HttpResult result;
  Callback callback;
  HttpClient::Impl* owner = nullptr;  // set while the client still holds the transfer
  bool done = false;
  bool cancelled = false;
  bool finished = false;  // the network part is over; completion waits for Poll
  HttpOutcome finalOutcome = HttpOutcome::InProgress;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::vector<std::uint8_t> requestBody;  // curl reads the body from here without copying
  std::string statusLine;
  size_t maxReplyBytes = 0;
  bool replyTooLarge = false;
  int timeoutSeconds = 0;      // the request's own limit on the whole transfer
  int maxRedirects = 0;
  int replyStatus = 0;         // status code of the reply whose headers are arriving
  std::string method;          // as sent; a redirect check names it
  bool sameOriginRedirectsOnly = false;
  std::string redirectRefused;  // why the header callback stopped the transfer at a redirect

  // Frees everything curl holds for this transfer; the easy handle must already be out of the multi handle.
  void ReleaseCurl() {
    // The easy handle goes first because it still refers to the mime tree, the header list and the
    // body. Each pointer is cleared, so a second call, for example from the destructor, does
    // nothing.
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (mime) curl_mime_free(mime);
    mime = nullptr;
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
    std::vector<std::uint8_t>().swap(requestBody);
  }

  void Fail(HttpOutcome outcome, std::string message) {
    finalOutcome = outcome;
    result.error = std::move(message);
    finished = true;
  }

  // curl's callbacks for reply headers and body data; `user` is the State.
  static size_t OnReplyHeader(char* data, size_t size, size_t count, void* user);
  static size_t OnReplyData(char* data, size_t size, size_t count, void* user);

  // The client drops its reference only after removing the easy handle from the multi handle, so
  // the last owner can free everything here.
  ~State() { ReleaseCurl(); }
};

size_t HttpTransfer::State::OnReplyHeader(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const size_t length = size * count;
  const std::string_view line = TrimLineEnd(std::string_view(data, length));
  if (line.starts_with("HTTP/")) {
    // A new response begins (after a redirect or an interim 1xx reply): only the last one counts.
    state.statusLine = std::string(line);
    state.replyStatus = StatusCodeOf(line);
    state.result.headers.clear();
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = TrimStart(line.substr(colon + 1));
    const int status = state.replyStatus;
    const bool followed = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (followed && state.sameOriginRedirectsOnly && !value.empty() && EqualsIgnoreCase(name, "Location")) {
      char* current = nullptr;
      curl_easy_getinfo(state.easy, CURLINFO_EFFECTIVE_URL, &current);
      const auto origins = current ? RedirectOrigins(current, value) : std::nullopt;
      if (!origins) {
        state.redirectRefused = "Redirect of a " + state.method + " request to an unreadable address refused";
        return 0;  // makes curl abort the transfer
      }
      if (!origins->first.SameAs(origins->second)) {
        state.redirectRefused = "Redirect of a " + state.method + " request from " + origins->first.Text() +
                                " to another scheme, host or port (" + origins->second.Text() + ") refused";
        return 0;
      }
    }
    state.result.headers.push_back({std::string(name), std::string(value)});
  }
  return length;
}

size_t HttpTransfer::State::OnReplyData(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<State*>(user);
  const size_t length = size * count;
  std::vector<std::uint8_t>& body = state.result.body;
  // The body never exceeds the limit, so the subtraction cannot wrap, whereas adding length to the
  // size could. With a limit of 100 and 90 bytes held, a block of 10 is taken and one of 11 stops
  // the transfer.
  if (state.maxReplyBytes != 0 && length > state.maxReplyBytes - body.size()) {
    state.replyTooLarge = true;
    std::vector<std::uint8_t>().swap(body);
    return 0;  // makes curl abort the transfer
  }
  body.insert(body.end(), data, data + length);
  return length;
}

HttpTransfer::HttpTransfer(const Key&) : m_state(std::make_unique<State>()) {}
HttpTransfer::~HttpTransfer() = default;

bool HttpTransfer::Done() const { return m_state->done; }
bool HttpTransfer::Cancelled() const { return m_state->cancelled; }
const HttpResult& HttpTransfer::Result() const { return m_state->result; }
void HttpTransfer::SetCallback(Callback callback) { m_state->callback = std::move(callback); }

// ---- HttpClient ----

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  // Every transfer sent and neither completed nor cancelled, in the order sent.
  std::vector<std::shared_ptr<HttpTransfer>> transfers;
  int connectTimeoutSeconds = 0;
  size_t maxReplyBytes = kDefaultMaxReplyBytes;
  int maxRedirects = kDefaultMaxRedirects;
  bool polling = false;

  // Takes a transfer out of the client, stopping it on the network if it is still running there.
  std::shared_ptr<HttpTransfer> Detach(HttpTransfer& transfer) {
    // The order matters: curl requires the easy handle to leave the multi handle before it is
    // cleaned up. The returned reference may be the last one, so the caller must hold it for as
    // long as it uses the transfer or its state.
    HttpTransfer::State& state = *transfer.m_state;
    if (state.easy) curl_multi_remove_handle(multi, state.easy);
    state.ReleaseCurl();
    state.owner = nullptr;
    std::shared_ptr<HttpTransfer> kept;
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [&](const std::shared_ptr<HttpTransfer>& t) { return t.get() == &transfer; });
    if (it != transfers.end()) {
      kept = std::move(*it);
      transfers.erase(it);
    }
    return kept;
  }

  // Fills the result of a transfer that curl reports as over, and releases its handle.
  static void Finish(HttpTransfer::State& state, CURLcode code, CURLM* multi) {
    HttpResult& result = state.result;
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    long version = 0;
    curl_easy_getinfo(state.easy, CURLINFO_HTTP_VERSION, &version);
    result.responseCode = status;

    curl_off_t elapsedUs = 0;
    curl_easy_getinfo(state.easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
    // curl ends a transfer at its limit give or take a few milliseconds.
    const bool overTime = state.timeoutSeconds > 0 && elapsedUs + 50000 >= curl_off_t(state.timeoutSeconds) * 1000000;

    if (state.replyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      std::vector<std::uint8_t>().swap(result.body);
      state.Fail(HttpOutcome::DataProcessingError, TooLargeMessage(state.maxReplyBytes));
    } else if (!state.redirectRefused.empty()) {
      state.Fail(HttpOutcome::ConnectionError, state.redirectRefused);
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
      state.Fail(HttpOutcome::ConnectionError,
                 "Too many redirects (the limit is " + std::to_string(state.maxRedirects) + ")");
    } else if (code == CURLE_OPERATION_TIMEDOUT && overTime) {
      state.Fail(HttpOutcome::ConnectionError,
                 "Request timed out after " + std::to_string(state.timeoutSeconds) + " s");
    } else if (code != CURLE_OK) {
      std::string message(TrimLineEnd(state.errorBuffer));
      if (message.empty()) message = curl_easy_strerror(code);
      state.Fail(IsDataProcessingFailure(code) ? HttpOutcome::DataProcessingError : HttpOutcome::ConnectionError,
                 std::move(message));
    } else if (status >= 400) {
      std::string line;
      if (version == CURL_HTTP_VERSION_2_0)
        line = "HTTP/2 " + std::to_string(status);
      else if (version == CURL_HTTP_VERSION_3)
        line = "HTTP/3 " + std::to_string(status);
      else if (!state.statusLine.empty())
        line = state.statusLine;
      else
        line = "HTTP " + std::to_string(status);
      state.Fail(HttpOutcome::ProtocolError, std::move(line));
    } else {
      state.finalOutcome = HttpOutcome::Success;
      state.finished = true;
    }
    curl_multi_remove_handle(multi, state.easy);
    state.ReleaseCurl();
  }
};

void HttpTransfer::Cancel() {
  State& state = *m_state;
  if (state.done || state.cancelled) return;
  state.cancelled = true;
  state.callback = nullptr;
  if (state.owner) {
    // The client's reference may be the last one: it is released at the end of this scope, after any use.
    std::shared_ptr<HttpTransfer> kept = state.owner->Detach(*this);
  } else {
    state.ReleaseCurl();
  }
}

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {
  EnsureCurlInitialised();
  m_impl->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  // Works on the states directly instead of calling Detach, which would erase from the vector
  // being walked. Clearing owner matters for transfers a caller still holds, since Impl is about
  // to go.
  for (const std::shared_ptr<HttpTransfer>& transfer : m_impl->transfers) {
    HttpTransfer::State& state = *transfer->m_state;
    state.cancelled = true;
    state.callback = nullptr;
    state.owner = nullptr;
    if (state.easy) curl_multi_remove_handle(m_impl->multi, state.easy);
    state.ReleaseCurl();
  }
  m_impl->transfers.clear();
  if (m_impl->multi) curl_multi_cleanup(m_impl->multi);
}

std::shared_ptr<HttpTransfer> HttpClient::Send(HttpRequest request, HttpTransfer::Callback callback) {
  auto transfer = std::make_shared<HttpTransfer>(HttpTransfer::Key{});
  HttpTransfer::State& state = *transfer->m_state;
  state.callback = std::move(callback);
  state.owner = m_impl.get();
  state.maxReplyBytes = m_impl->maxReplyBytes;
  state.maxRedirects = m_impl->maxRedirects;
  state.timeoutSeconds = std::max(request.timeoutSeconds, 0);
  state.method = request.method;
  state.sameOriginRedirectsOnly = !EqualsIgnoreCase(request.method, "GET") && !EqualsIgnoreCase(request.method, "HEAD");
  m_impl->transfers.push_back(transfer);

  CURL* easy = curl_easy_init();
  if (!easy || !m_impl->multi) {
    if (easy) curl_easy_cleanup(easy);
    state.Fail(HttpOutcome::ConnectionError, "Could not create an HTTP transfer");
    return transfer;
  }
  state.easy = easy;

  curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(state.maxRedirects));
  if (state.timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(state.timeoutSeconds) * 1000L);
  if (!SafeToRepeat(request.method)) {
    // curl sends a request again, unasked, when a reused connection turns out to be closed; on a connection of
    // its own, closed after it, a request goes out once.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::State::OnReplyHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::State::OnReplyData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  // curl's own default when given 0 is a 300 s connect limit; "none" is the largest limit it accepts.
  const int seconds = m_impl->connectTimeoutSeconds;
  const long connectMs = seconds > 0 ? long(seconds) * 1000L : long(INT_MAX);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  if (state.maxReplyBytes != 0)
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(state.maxReplyBytes));

  bool hasExpect = false;
  for (const HttpHeader& header : request.headers) {
    hasExpect = hasExpect || EqualsIgnoreCase(header.name, "Expect");
    // "Name;" is curl's way to send a header with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    state.headerList = curl_slist_append(state.headerList, line.c_str());
  }
  // Without this curl holds large uploads back for up to a second waiting for a "100 Continue".
  if (!hasExpect) state.headerList = curl_slist_append(state.headerList, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);

  const std::string& method = request.method;
  if (!request.form.empty()) {
    state.mime = curl_mime_init(easy);
    for (const HttpFormPart& part : request.form) {
      curl_mimepart* mimePart = curl_mime_addpart(state.mime);
      curl_mime_name(mimePart, part.name.c_str());
      if (!part.filePath.empty()) {
        if (curl_mime_filedata(mimePart, part.filePath.c_str()) != CURLE_OK) {
          state.ReleaseCurl();
          state.Fail(HttpOutcome::DataProcessingError, "Cannot read the form file " + part.filePath);
          return transfer;
        }
      } else {
        curl_mime_data(mimePart, reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size());
      }
      if (part.isFile && !part.fileName.empty()) curl_mime_filename(mimePart, part.fileName.c_str());
      if (!part.contentType.empty()) curl_mime_type(mimePart, part.contentType.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, state.mime);
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    state.requestBody = std::move(request.body);
    static const char kEmpty[] = "";
    const char* data = state.requestBody.empty() ? kEmpty : reinterpret_cast<const char*>(state.requestBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(state.requestBody.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  if (curl_multi_add_handle(m_impl->multi, easy) != CURLM_OK) {
    state.ReleaseCurl();
    state.Fail(HttpOutcome::ConnectionError, "Could not start the HTTP transfer");
  }
  return transfer;
}

void HttpClient::Poll() {
  Impl& impl = *m_impl;
  if (impl.polling) return;
  impl.polling = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{impl.polling};

  int running = 0;
  curl_multi_perform(impl.multi, &running);
  int left = 0;
  // The message belongs to curl and is no longer valid once Finish removes the handle, so its
  // result code is passed along by value and it is not touched again.
  while (CURLMsg* message = curl_multi_info_read(impl.multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    HttpTransfer::State* state = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
    if (state) Impl::Finish(*state, message->data.result, impl.multi);
  }

  // Complete the transfers that were over before any callback ran; a callback may cancel the others or send more.
  std::vector<std::weak_ptr<HttpTransfer>> ready;
  for (const std::shared_ptr<HttpTransfer>& transfer : impl.transfers)
    if (transfer->m_state->finished) ready.push_back(transfer);
  for (const std::weak_ptr<HttpTransfer>& weak : ready) {
    std::shared_ptr<HttpTransfer> transfer = weak.lock();
    // Weak references let a callback free another transfer by cancelling it, and lock() then gives
    // null. One that a caller still holds is caught by the cancelled flag.
    if (!transfer || transfer->m_state->cancelled || transfer->m_state->owner != &impl) continue;
    HttpTransfer::State& state = *transfer->m_state;
    // Taken out before the callback runs, so InFlight no longer counts it, and this reference
    // keeps it alive through the call.
    transfer = impl.Detach(*transfer);
    state.result.outcome = state.finalOutcome;
    state.done = true;
    // Moved to a local first, so a callback that calls SetCallback on its transfer does not
    // destroy the function being run.
    if (HttpTransfer::Callback callback = std::move(state.callback)) callback(*transfer);
  }
}

// A transfer whose network part is over still counts until Poll completes it.
size_t HttpClient::InFlight() const { return m_impl->transfers.size(); }

void HttpClient::SetConnectTimeoutSeconds(int seconds) { m_impl->connectTimeoutSeconds = std::max(seconds, 0); }
int HttpClient::ConnectTimeoutSeconds() const { return m_impl->connectTimeoutSeconds; }
void HttpClient::SetMaxReplyBytes(size_t bytes) { m_impl->maxReplyBytes = bytes; }
size_t HttpClient::MaxReplyBytes() const { return m_impl->maxReplyBytes; }
void HttpClient::SetMaxRedirects(int redirects) { m_impl->maxRedirects = std::max(redirects, 0); }
int HttpClient::MaxRedirects() const { return m_impl->maxRedirects; }

}  // namespace veloria
