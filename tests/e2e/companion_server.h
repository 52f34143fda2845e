// A stand-in for the four web services the companion talks to, for end-to-end and client tests: one cpp-httplib
// server on 127.0.0.1 (an ephemeral port, its own thread) that speaks the chat-completions, transcription,
// ElevenLabs and Google speech protocols, checks every request strictly against what the game's clients must
// send, records each request, and answers with bodies shaped like the real services' replies.
//
// Use:
//   veloria::test::CompanionServer server;                 // listening once constructed
//   settings.Set("chat_base_url", server.BaseUrl());       // the same base serves all four services
//   server.SetChatReply("Hello there!");                   // or SetChatReplier(fn) to answer per request
//   ... run the client or the veloria binary ...
//   EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
//   CompanionRequest r = server.Requests().back();         // method, path, headers, body, form, parsed JSON
//
// Endpoints (POST only), each under BaseUrl():
//   /v1/chat/completions       Service::Chat: JSON body in the chat client's fixed layout, "Content-Type:
//                              application/json", "Authorization: Bearer <openai key>". Reply
//                              {"choices":[{"message":{"role":"assistant","content":<chat reply>}}], ...}.
//   /v1/audio/transcriptions   Service::Transcription: multipart form with "model" = "whisper-1", then "prompt"
//                              (only when not empty), then "file" (file name "openai.wav", type "audio/wav",
//                              a RIFF/WAVE file), "Authorization: Bearer <openai key>". Reply {"text": <text>}.
//   /v1/text-to-speech/<voice> Service::ElevenLabs: JSON body in the ElevenLabs layout, "Content-Type:
//                              application/json", "accept: audio/mpeg", "xi-api-key: <elevenlabs key>".
//                              Reply: MP3 bytes (audio/mpeg); the voice is recorded in CompanionRequest::voice.
//   /v1/text:synthesize        Service::Google: JSON body in the Google layout, "Content-Type:
//                              application/json", "x-goog-api-key: <google key>". Reply {"audioContent":
//                              <Base64 of a 16-bit mono WAV at the requested sampleRateHertz>}.
// Any other method or path is answered 404 and recorded as a problem.
//
// Checks: every way a request differs from what the client must send (a wrong or doubled header, another
// service's key header, a body that is not the exact byte layout its own parsed values give, form fields out
// of order...) is added to that request's `problems` and answered 400 with the reason in an error body. A
// wrong key is not a problem: the server answers as the real service does (chat and transcription 401,
// ElevenLabs 401, Google 400) with a realistic error body. ExpectBody() adds an exact comparison of the body.
//
// Replies chosen by the test: SetChatReply / SetChatReplier, SetTranscription, SetMp3, SetGoogleWav give the
// contents of successful replies; SetReply(service, {status, body, contentType, delay}) sets a standing reply
// (a status other than 200 answers that status with `body`, or a realistic error body when `body` is empty; a
// 200 with a body sends that body instead of the normal reply), and
// QueueReply(service, ...) one-shot replies used, in order, before the standing one. HoldReplies(true) makes
// requests wait (already recorded) until HoldReplies(false) or the server's end. All calls are thread-safe.
//
// Link with cpp-httplib and libsndfile (the default MP3 reply is encoded with it).
#pragma once

#include <httplib.h>
#include <sndfile.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veloria::test {

/// The services the companion server speaks.
enum class CompanionService { Chat, Transcription, ElevenLabs, Google, Unknown };

/// A service's name for messages ("chat", "transcription", "elevenlabs", "google", "unknown").
inline const char* CompanionServiceName(CompanionService service) {
  switch (service) {
    case CompanionService::Chat: return "chat";
    case CompanionService::Transcription: return "transcription";
    case CompanionService::ElevenLabs: return "elevenlabs";
    case CompanionService::Google: return "google";
    default: return "unknown";
  }
}

/// One part of a multipart form, in the order received.
struct CompanionFormPart {
  std::string name;         ///< Field name.
  std::string fileName;     ///< File name ("" for a text field).
  std::string contentType;  ///< Part content type ("" when none was sent).
  std::string content;      ///< Part bytes.
};

/// One request as the server received it.
struct CompanionRequest {
  CompanionService service = CompanionService::Unknown;     ///< Which endpoint it reached.
  std::string method;                                       ///< HTTP method.
  std::string path;                                         ///< Path, decoded.
  std::string voice;                                        ///< ElevenLabs: the voice identifier of the path.
  std::vector<std::pair<std::string, std::string>> headers; ///< Headers as received (names as sent).
  std::string body;                                         ///< Raw body (empty for a multipart form).
  std::vector<CompanionFormPart> form;                      ///< Multipart parts in order.
  nlohmann::json json;                                      ///< Parsed JSON body (null when not JSON).
  std::vector<std::string> problems;                        ///< Every way it differs from what must be sent.
  int status = 0;                                           ///< Status the server answered.

  /// The first header of a name (case-insensitive), or "".
  std::string Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (SameName(n, name)) return v;
    return {};
  }
  /// How many headers of a name arrived (case-insensitive).
  size_t HeaderCount(std::string_view name) const {
    size_t count = 0;
    for (const auto& header : headers)
      if (SameName(header.first, name)) ++count;
    return count;
  }
  /// Whether two header names are equal, ignoring ASCII case.
  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }
  /// A form part by name, or nullptr.
  const CompanionFormPart* Part(std::string_view name) const {
    for (const CompanionFormPart& p : form)
      if (p.name == name) return &p;
    return nullptr;
  }
};

/// How the server answers a request of one service.
struct CompanionReply {
  int status = 200;                     ///< Status of the reply.
  /// Body: "" gives the service's normal reply for 200 and a realistic error body otherwise; any other text is
  /// sent as it is (a 200 with a body of the test's own: a reply that is not JSON, MP3 that is not MP3...).
  std::string body;
  std::string contentType;              ///< Type of a body given here ("": application/json, ElevenLabs 200: audio/mpeg).
  std::chrono::milliseconds delay{0};   ///< Wait before answering (cut short when the server ends).
};

/// Keys the server accepts.
struct CompanionKeys {
  std::string openAI = "sk-test-openai-key";      ///< Chat and transcription ("Bearer " + key).
  std::string elevenLabs = "test-elevenlabs-key"; ///< ElevenLabs ("xi-api-key").
  std::string google = "test-google-key";         ///< Google ("x-goog-api-key").
};

namespace companion_detail {

constexpr double kPi = 3.14159265358979323846;

/// The chat client's string escape, written independently of it: \" \\ \n \r \t \b \f, other bytes below
/// 0x20 as \u00XX in upper-case hex, everything else as it is.
inline std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  return out;
}

/// A JSON number as the clients must write a 32-bit float: general form, at most 7 significant digits.
inline std::string Float7(const nlohmann::json& number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", double(number.get<float>()));
  return buffer;
}

/// Base64 (standard alphabet, padded).
inline std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

/// A 16-bit mono PCM WAV (canonical 44-byte header) of a quiet 440 Hz tone.
inline std::string WavTone(int sampleRate, double seconds) {
  const uint32_t frames = uint32_t(std::max(0.0, seconds) * sampleRate);
  const uint32_t dataSize = frames * 2;
  std::string out;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  out += "RIFF";
  put32(36 + dataSize);
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(uint32_t(sampleRate));
  put32(uint32_t(sampleRate) * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(dataSize);
  for (uint32_t i = 0; i < frames; ++i)
    put16(uint16_t(int16_t(8000 * std::sin(2 * kPi * 440.0 * i / sampleRate))));
  return out;
}

/// MP3 bytes of a quiet tone (libsndfile's MPEG encoder), or "" when encoding failed.
inline std::string Mp3Tone(int sampleRate, double seconds) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("veloria-companion-server-" + std::to_string(::getpid()) + "-" +
                     std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + ".mp3");
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return {};
  std::vector<float> samples(size_t(seconds * sampleRate));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * float(std::sin(2 * kPi * 440.0 * double(i) / sampleRate));
  sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return bytes;
}

/// Checks that an object has exactly these members (any order); adds a problem otherwise.
inline bool HasExactly(const nlohmann::json& object, std::initializer_list<const char*> members, const char* what,
                       std::vector<std::string>& problems) {
  if (!object.is_object()) {
    problems.push_back(std::string(what) + " is not a JSON object");
    return false;
  }
  bool ok = object.size() == members.size();
  for (const char* m : members) ok = ok && object.contains(m);
  if (!ok) problems.push_back(std::string(what) + " must have exactly the members it is specified with");
  return ok;
}

/// The chat body the client must have sent for these parsed values.
inline std::optional<std::string> ExpectedChatBody(const nlohmann::json& j, std::vector<std::string>& problems) {
  if (!HasExactly(j, {"model", "messages", "temperature", "max_tokens"}, "the chat body", problems)) return std::nullopt;
  if (!j["model"].is_string() || !j["messages"].is_array() || !j["temperature"].is_number() ||
      !j["max_tokens"].is_number_integer()) {
    problems.push_back("the chat body's members have the wrong types");
    return std::nullopt;
  }
  const std::string pad(13, ' ');
  std::string out = "{\n" + pad + "\"model\": \"" + j["model"].get<std::string>() + "\",\n" + pad + "\"messages\":[";
  bool first = true;
  for (const auto& m : j["messages"]) {
    if (!HasExactly(m, {"role", "content"}, "a chat message", problems)) return std::nullopt;
    if (!m["role"].is_string() || !m["content"].is_string()) {
      problems.push_back("a chat message's role and content must be strings");
      return std::nullopt;
    }
    if (!first) out += ",\n";
    first = false;
    out += "{\"role\": \"" + m["role"].get<std::string>() + "\", \"content\": \"" + Escape(m["content"].get<std::string>()) +
           "\"}";
  }
  out += "],\n" + pad + "\"temperature\": " + Float7(j["temperature"]) + ",\n" + pad +
         "\"max_tokens\": " + std::to_string(j["max_tokens"].get<long long>()) + "\n" + std::string(12, ' ') + "}";
  return out;
}

/// The ElevenLabs body the client must have sent for these parsed values.
inline std::optional<std::string> ExpectedElevenLabsBody(const nlohmann::json& j, std::vector<std::string>& problems) {
  if (!HasExactly(j, {"text", "voice_settings"}, "the ElevenLabs body", problems)) return std::nullopt;
  const nlohmann::json& v = j["voice_settings"];
  if (!HasExactly(v, {"stability", "similarity_boost"}, "voice_settings", problems)) return std::nullopt;
  if (!j["text"].is_string() || !v["stability"].is_number() || !v["similarity_boost"].is_number()) {
    problems.push_back("the ElevenLabs body's members have the wrong types");
    return std::nullopt;
  }
  return "{\n" + std::string(7, ' ') + "\n" + std::string(12, ' ') + "\"text\": \"" + Escape(j["text"].get<std::string>()) +
         "\",\n" + std::string(7, ' ') + "\"voice_settings\": {\n" + std::string(4, ' ') +
         "\"stability\": " + Float7(v["stability"]) + ",\n" + std::string(4, ' ') +
         "\"similarity_boost\": " + Float7(v["similarity_boost"]) + "\n" + std::string(2, ' ') + "}\n\n" +
         std::string(4, ' ') + "}";
}

/// The Google body the client must have sent for these parsed values.
inline std::optional<std::string> ExpectedGoogleBody(const nlohmann::json& j, std::vector<std::string>& problems) {
  if (!HasExactly(j, {"input", "voice", "audioConfig"}, "the Google body", problems)) return std::nullopt;
  const nlohmann::json &in = j["input"], &voice = j["voice"], &audio = j["audioConfig"];
  if (!HasExactly(in, {"text"}, "input", problems) || !HasExactly(voice, {"languageCode", "name"}, "voice", problems) ||
      !HasExactly(audio, {"audioEncoding", "pitch", "effectsProfileId", "sampleRateHertz", "speakingRate"},
                  "audioConfig", problems))
    return std::nullopt;
  if (!in["text"].is_string() || !voice["languageCode"].is_string() || !voice["name"].is_string() ||
      audio["audioEncoding"] != "LINEAR16" || !audio["pitch"].is_number() ||
      audio["effectsProfileId"] != nlohmann::json::array({"small-bluetooth-speaker-class-device"}) ||
      !audio["sampleRateHertz"].is_number_integer() || !audio["speakingRate"].is_number()) {
    problems.push_back("the Google body's members have the wrong types or values");
    return std::nullopt;
  }
  const std::string p8(8, ' '), p12(12, ' ');
  return "{\n" + p8 + "\"input\": {\n" + p12 + "\"text\": \"" + Escape(in["text"].get<std::string>()) + "\"\n" + p8 +
         "},\n" + p8 + "\"voice\": {\n" + p12 + "\"languageCode\": \"" + voice["languageCode"].get<std::string>() + "\",\n" +
         p12 + "\"name\": \"" + voice["name"].get<std::string>() + "\"\n" + p8 + "},\n" + p8 + "\"audioConfig\": {\n" + p12 +
         "\"audioEncoding\": \"LINEAR16\",\n" + p12 + "\"pitch\": " + Float7(audio["pitch"]) + ",\n" + p12 +
         "\"effectsProfileId\": [\n" + std::string(18, ' ') + "\"small-bluetooth-speaker-class-device\"\n" +
         std::string(16, ' ') + "],\n" + p12 + "\"sampleRateHertz\": " +
         std::to_string(audio["sampleRateHertz"].get<long long>()) + ",\n" + p12 +
         "\"speakingRate\": " + Float7(audio["speakingRate"]) + "\n" + p8 + "}\n" + std::string(4, ' ') + "}";
}

/// Where two texts first differ, for problem messages.
inline std::string FirstDifference(const std::string& got, const std::string& expected) {
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  auto around = [&](const std::string& s) {
    const size_t from = i > 20 ? i - 20 : 0;
    return nlohmann::json(s.substr(from, 40)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return "at byte " + std::to_string(i) + ": got " + around(got) + ", expected " + around(expected);
}

}  // namespace companion_detail

/// The companion's four web services on one loopback port.
class CompanionServer {
 public:
  /// Short name of the service enumeration.
  using Service = CompanionService;

  /// Starts listening on 127.0.0.1 at an ephemeral port; returns once the server runs.
  explicit CompanionServer(CompanionKeys keys = {}) : m_keys(std::move(keys)) {
    m_server.set_keep_alive_timeout(1);
    m_server.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res,
                                                  const httplib::ContentReader& reader) {
      Handle(Service::Chat, req, res, reader);
    });
    m_server.Post("/v1/audio/transcriptions", [this](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
      Handle(Service::Transcription, req, res, reader);
    });
    m_server.Post(R"(/v1/text-to-speech/(.*))", [this](const httplib::Request& req, httplib::Response& res,
                                                       const httplib::ContentReader& reader) {
      Handle(Service::ElevenLabs, req, res, reader);
    });
    m_server.Post("/v1/text:synthesize", [this](const httplib::Request& req, httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
      Handle(Service::Google, req, res, reader);
    });
    auto unknown = [this](const httplib::Request& req, httplib::Response& res) { HandleUnknown(req, res); };
    m_server.Post(".*", unknown);
    m_server.Get(".*", unknown);
    m_server.Put(".*", unknown);
    m_server.Patch(".*", unknown);
    m_server.Delete(".*", unknown);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::yield();
  }
  /// Releases held and delayed requests, stops the server and joins its thread.
  ~CompanionServer() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
      m_hold = false;
    }
    m_wake.notify_all();
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
  }
  CompanionServer(const CompanionServer&) = delete;
  CompanionServer& operator=(const CompanionServer&) = delete;

  /// The base address of every service ("http://127.0.0.1:PORT").
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  /// The bound port.
  int Port() const { return m_port; }
  /// The keys the server accepts.
  const CompanionKeys& Keys() const { return m_keys; }

  /// The assistant's reply text for every chat request.
  void SetChatReply(std::string content) {
    std::lock_guard lock(m_mutex);
    m_chatReply = std::move(content);
    m_chatReplier = nullptr;
  }
  /// The assistant's reply computed from each chat request (called on the server's thread).
  void SetChatReplier(std::function<std::string(const CompanionRequest&)> replier) {
    std::lock_guard lock(m_mutex);
    m_chatReplier = std::move(replier);
  }
  /// The transcription text of every transcription request.
  void SetTranscription(std::string text) {
    std::lock_guard lock(m_mutex);
    m_transcription = std::move(text);
  }
  /// The MP3 bytes of every ElevenLabs reply (default: half a second of tone at 22050 Hz).
  void SetMp3(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_mp3 = std::move(bytes);
  }
  /// The WAV bytes sent Base64-encoded in every Google reply (default: a quarter second of tone at the
  /// requested sampleRateHertz).
  void SetGoogleWav(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_googleWav = std::move(bytes);
  }
  /// The standing reply of a service (status, error body, delay).
  void SetReply(Service service, CompanionReply reply) {
    std::lock_guard lock(m_mutex);
    m_standing[service] = std::move(reply);
  }
  /// A one-shot reply of a service, used before the standing one (queued replies go in order).
  void QueueReply(Service service, CompanionReply reply) {
    std::lock_guard lock(m_mutex);
    m_queued[service].push_back(std::move(reply));
  }
  /// The exact body the next requests of a service must carry (chat, ElevenLabs, Google); "" stops comparing.
  void ExpectBody(Service service, std::string body) {
    std::lock_guard lock(m_mutex);
    m_expectedBody[service] = std::move(body);
  }
  /// While on, requests are recorded and then wait until it is turned off (or the server ends).
  void HoldReplies(bool hold) {
    {
      std::lock_guard lock(m_mutex);
      m_hold = hold;
    }
    m_wake.notify_all();
  }

  /// Every request received so far, in order of arrival.
  std::vector<CompanionRequest> Requests() const {
    std::lock_guard lock(m_mutex);
    return {m_requests.begin(), m_requests.end()};
  }
  /// Requests received so far of one service.
  std::vector<CompanionRequest> Requests(Service service) const {
    std::lock_guard lock(m_mutex);
    std::vector<CompanionRequest> out;
    for (const CompanionRequest& r : m_requests)
      if (r.service == service) out.push_back(r);
    return out;
  }
  /// Number of requests received so far (held ones included).
  size_t RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
  }
  /// Waits (polling, up to `limit`) until at least `count` requests arrived; true if they did.
  bool WaitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
  }
  /// Every problem of every request, as "<service> <path>: <problem>".
  std::vector<std::string> Problems() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const CompanionRequest& r : m_requests)
      for (const std::string& p : r.problems) out.push_back(std::string(CompanionServiceName(r.service)) + " " + r.path + ": " + p);
    return out;
  }
  /// The problems as one text, one a line (for assertion messages).
  std::string ProblemText() const {
    std::string out;
    for (const std::string& p : Problems()) out += p + "\n";
    return out;
  }

 private:
  void Handle(Service service, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    CompanionRequest record;
    record.service = service;
    record.method = req.method;
    record.path = req.path;
    for (const auto& [name, value] : req.headers) record.headers.emplace_back(name, value);
    if (service == Service::ElevenLabs) record.voice = req.matches.size() > 1 ? req.matches[1].str() : std::string();

    std::vector<std::string>& problems = record.problems;
    const std::string contentType = record.Header("Content-Type");
    if (service == Service::Transcription) {
      if (contentType.rfind("multipart/form-data; boundary=", 0) != 0) {
        problems.push_back("Content-Type must be multipart/form-data with a boundary, got \"" + contentType + "\"");
        reader([&](const char* data, size_t size) {
          record.body.append(data, size);
          return true;
        });
      } else {
        reader(
            [&](const httplib::MultipartFormData& part) {
              record.form.push_back({part.name, part.filename, part.content_type, {}});
              return true;
            },
            [&](const char* data, size_t size) {
              if (!record.form.empty()) record.form.back().content.append(data, size);
              return true;
            });
      }
    } else {
      reader([&](const char* data, size_t size) {
        record.body.append(data, size);
        return true;
      });
    }
    CheckHeaders(service, record);
    bool keyOk = KeyMatches(service, record);
    CheckBody(service, record);

    // Recorded before any wait, so a test sees a held or delayed request at once.
    CompanionReply reply;
    size_t index = 0;
    {
      std::lock_guard lock(m_mutex);
      auto& queue = m_queued[service];
      if (!queue.empty()) {
        reply = std::move(queue.front());
        queue.pop_front();
      } else if (auto it = m_standing.find(service); it != m_standing.end()) {
        reply = it->second;
      }
      index = m_requests.size();
      m_requests.push_back(record);
    }
    m_arrived.notify_all();
    {
      std::unique_lock lock(m_mutex);
      if (reply.delay.count() > 0) m_wake.wait_for(lock, reply.delay, [&] { return m_stopping; });
      m_wake.wait(lock, [&] { return !m_hold || m_stopping; });
    }

    if (!problems.empty()) {
      res.status = 400;
      nlohmann::json error = {{"error", {{"message", "companion test server: " + problems.front()},
                                         {"type", "invalid_request_error"}}}};
      res.set_content(error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    } else if (!keyOk) {
      KeyRefused(service, record, res);
    } else if (reply.status != 200 || !reply.body.empty()) {
      res.status = reply.status;
      std::string type = reply.contentType;
      if (type.empty()) type = service == Service::ElevenLabs && reply.status == 200 ? "audio/mpeg" : "application/json";
      res.set_content(reply.body.empty() ? DefaultError(service, reply.status) : reply.body, type);
    } else {
      Success(service, record, res);
    }
    std::lock_guard lock(m_mutex);
    m_requests[index].status = res.status;
  }

  void HandleUnknown(const httplib::Request& req, httplib::Response& res) {
    CompanionRequest record;
    record.method = req.method;
    record.path = req.path;
    for (const auto& [name, value] : req.headers) record.headers.emplace_back(name, value);
    record.body = req.body;
    record.problems.push_back("no such endpoint: " + req.method + " " + req.path);
    record.status = 404;
    res.status = 404;
    res.set_content(R"({"error":{"message":"Not found","type":"invalid_request_error"}})", "application/json");
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(std::move(record));
    }
    m_arrived.notify_all();
  }

  static void RequireHeader(CompanionRequest& r, const char* name, const std::string& value) {
    const size_t count = r.HeaderCount(name);
    if (count != 1)
      r.problems.push_back(std::string("header ") + name + " must be sent once, came " + std::to_string(count) + " times");
    else if (r.Header(name) != value)
      r.problems.push_back(std::string("header ") + name + " must be \"" + value + "\", got \"" + r.Header(name) + "\"");
  }
  static void ForbidHeader(CompanionRequest& r, const char* name) {
    if (r.HeaderCount(name) != 0) r.problems.push_back(std::string("header ") + name + " belongs to another service");
  }
  static void RequireOnce(CompanionRequest& r, const char* name) {
    const size_t count = r.HeaderCount(name);
    if (count != 1)
      r.problems.push_back(std::string("header ") + name + " must be sent once, came " + std::to_string(count) + " times");
  }

  void CheckHeaders(Service service, CompanionRequest& r) const {
    if (service == Service::Chat || service == Service::Transcription) {
      if (service == Service::Chat) RequireHeader(r, "Content-Type", "application/json");
      RequireOnce(r, "Authorization");
      if (r.Header("Authorization").rfind("Bearer ", 0) != 0)
        r.problems.push_back("header Authorization must start with \"Bearer \"");
      ForbidHeader(r, "xi-api-key");
      ForbidHeader(r, "x-goog-api-key");
    } else if (service == Service::ElevenLabs) {
      RequireHeader(r, "Content-Type", "application/json");
      RequireHeader(r, "accept", "audio/mpeg");
      RequireOnce(r, "xi-api-key");
      ForbidHeader(r, "Authorization");
      ForbidHeader(r, "x-goog-api-key");
    } else if (service == Service::Google) {
      RequireHeader(r, "Content-Type", "application/json");
      RequireOnce(r, "x-goog-api-key");
      ForbidHeader(r, "Authorization");
      ForbidHeader(r, "xi-api-key");
    }
  }

  bool KeyMatches(Service service, const CompanionRequest& r) const {
    switch (service) {
      case Service::Chat:
      case Service::Transcription: return r.Header("Authorization") == "Bearer " + m_keys.openAI;
      case Service::ElevenLabs: return r.Header("xi-api-key") == m_keys.elevenLabs;
      case Service::Google: return r.Header("x-goog-api-key") == m_keys.google;
      default: return false;
    }
  }

  void CheckBody(Service service, CompanionRequest& r) {
    namespace cd = companion_detail;
    if (service == Service::Transcription) {
      CheckForm(r);
      return;
    }
    r.json = nlohmann::json::parse(r.body, nullptr, false);
    if (r.json.is_discarded()) {
      r.json = nullptr;
      r.problems.push_back("the body is not valid JSON");
      return;
    }
    std::optional<std::string> expected;
    if (service == Service::Chat) expected = cd::ExpectedChatBody(r.json, r.problems);
    if (service == Service::ElevenLabs) expected = cd::ExpectedElevenLabsBody(r.json, r.problems);
    if (service == Service::Google) expected = cd::ExpectedGoogleBody(r.json, r.problems);
    if (expected && *expected != r.body)
      r.problems.push_back("the body's layout is not the client's fixed layout " + cd::FirstDifference(r.body, *expected));
    std::string exact;
    {
      std::lock_guard lock(m_mutex);
      if (auto it = m_expectedBody.find(service); it != m_expectedBody.end()) exact = it->second;
    }
    if (!exact.empty() && exact != r.body)
      r.problems.push_back("the body is not the expected one " + cd::FirstDifference(r.body, exact));
  }

  static void CheckForm(CompanionRequest& r) {
    std::vector<std::string> names;
    for (const CompanionFormPart& p : r.form) names.push_back(p.name);
    const bool withPrompt = names == std::vector<std::string>{"model", "prompt", "file"};
    if (!withPrompt && names != std::vector<std::string>{"model", "file"}) {
      std::string got;
      for (const std::string& n : names) got += (got.empty() ? "" : ", ") + n;
      r.problems.push_back("form fields must be model, prompt (when not empty), file in that order; got " + got);
      return;
    }
    const CompanionFormPart& model = r.form[0];
    if (model.content != "whisper-1" || !model.fileName.empty())
      r.problems.push_back("form field model must be the text \"whisper-1\"");
    if (withPrompt && (r.form[1].content.empty() || !r.form[1].fileName.empty()))
      r.problems.push_back("form field prompt must be a non-empty text (left out when empty)");
    const CompanionFormPart& file = r.form.back();
    if (file.fileName != "openai.wav") r.problems.push_back("form file must be named openai.wav, got " + file.fileName);
    if (file.contentType != "audio/wav") r.problems.push_back("form file must have type audio/wav, got " + file.contentType);
    if (file.content.size() < 44 || file.content.compare(0, 4, "RIFF") != 0 || file.content.compare(8, 4, "WAVE") != 0)
      r.problems.push_back("form file is not a RIFF/WAVE file");
  }

  void KeyRefused(Service service, const CompanionRequest& r, httplib::Response& res) const {
    if (service == Service::Google) {
      res.status = 400;
      res.set_content(R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
                      "application/json");
      return;
    }
    res.status = 401;
    if (service == Service::ElevenLabs) {
      res.set_content(R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})", "application/json");
      return;
    }
    // Like the real service, name the key only masked.
    std::string sent = r.Header("Authorization");
    sent = sent.rfind("Bearer ", 0) == 0 ? sent.substr(7) : std::string();
    const std::string masked = sent.size() > 8 ? sent.substr(0, 3) + std::string(sent.size() - 7, '*') + sent.substr(sent.size() - 4)
                                               : std::string(sent.size(), '*');
    nlohmann::json error = {{"error",
                             {{"message", "Incorrect API key provided: " + masked + "."},
                              {"type", "invalid_request_error"},
                              {"param", nullptr},
                              {"code", "invalid_api_key"}}}};
    res.set_content(error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
  }

  static std::string DefaultError(Service service, int status) {
    nlohmann::json error;
    if (service == Service::Google)
      error = {{"error", {{"code", status}, {"message", "The service is unavailable."}, {"status", "UNAVAILABLE"}}}};
    else if (service == Service::ElevenLabs)
      error = {{"detail", {{"status", "error"}, {"message", "The service is unavailable."}}}};
    else
      error = {{"error", {{"message", "The server had an error while processing your request."}, {"type", "server_error"}}}};
    return error.dump();
  }

  void Success(Service service, const CompanionRequest& r, httplib::Response& res) {
    std::unique_lock lock(m_mutex);
    if (service == Service::Chat) {
      std::string content = m_chatReply;
      if (auto replier = m_chatReplier) {
        lock.unlock();
        content = replier(r);
        lock.lock();
      }
      nlohmann::json reply = {
          {"id", "chatcmpl-test-" + std::to_string(++m_chatCount)},
          {"object", "chat.completion"},
          {"created", 1700000000},
          {"model", r.json.value("model", "")},
          {"choices", nlohmann::json::array({{{"index", 0},
                                              {"message", {{"role", "assistant"}, {"content", content}}},
                                              {"finish_reason", "stop"}}})},
          {"usage", {{"prompt_tokens", r.body.size() / 4}, {"completion_tokens", content.size() / 4},
                     {"total_tokens", (r.body.size() + content.size()) / 4}}}};
      res.set_content(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    } else if (service == Service::Transcription) {
      nlohmann::json reply = {{"text", m_transcription}};
      res.set_content(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    } else if (service == Service::ElevenLabs) {
      if (m_mp3.empty()) m_mp3 = companion_detail::Mp3Tone(22050, 0.5);
      res.set_content(m_mp3, "audio/mpeg");
    } else {
      std::string wav = m_googleWav;
      if (wav.empty()) {
        long long rate = r.json.at("audioConfig").value("sampleRateHertz", 24000LL);
        if (rate < 8000 || rate > 192000) rate = 24000;
        wav = companion_detail::WavTone(int(rate), 0.25);
      }
      nlohmann::json reply = {{"audioContent", companion_detail::Base64(wav)}};
      res.set_content(reply.dump(), "application/json");
    }
  }

  CompanionKeys m_keys;
  httplib::Server m_server;
  std::thread m_thread;
  int m_port = 0;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_arrived;
  std::condition_variable m_wake;
  bool m_stopping = false;
  bool m_hold = false;
  std::deque<CompanionRequest> m_requests;
  std::string m_chatReply = "Hello! I am Mireth. How are you today?";
  std::function<std::string(const CompanionRequest&)> m_chatReplier;
  std::string m_transcription = "Hello Mireth, how are you?";
  std::string m_mp3;
  std::string m_googleWav;
  int m_chatCount = 0;
  std::map<Service, CompanionReply> m_standing;
  std::map<Service, std::deque<CompanionReply>> m_queued;
  std::map<Service, std::string> m_expectedBody;
};

}  // namespace veloria::test
