// The chat-completions client: the request body in its fixed layout, and the request routine.
#include <utility>

#include "companion/service_clients.h"
#include "companion/service_support.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/net/json_escape.h"

using namespace veloria;

namespace {
// Both widths only shape the layout: members sit one blank deeper than the closing brace, and JSON
// gives blanks between tokens no meaning.
constexpr std::string_view kMemberIndent = "             ";  // 13 blanks
constexpr std::string_view kCloseIndent = "            ";    // 12 blanks
constexpr companion::JsonService kChatService{"chat request", "chat_base_url", "/v1/chat/completions",
                                              OpenAITextCompletionManager::kErrorFileName};
}  // namespace

std::string OpenAITextCompletionManager::BuildChatCompleteJSON(const GTPChatQueue& lines, int max_tokens,
                                                               float temperature, const std::string& model) const {
  // An estimate that spares reallocations, not a limit. The 32 covers the at most 29 bytes of
  // fixed text per line, and an eighth of the content allows for escapes: role "user" with 80
  // bytes of content reserves 32 + 4 + 80 + 10 = 126.
  size_t size = 160 + model.size();
  for (const auto& line : lines)
    if (line) size += 32 + line->_role.size() + line->_content.size() + line->_content.size() / 8;
  std::string out;
  out.reserve(size);
  out += "{\n";
  out += kMemberIndent;
  out += "\"model\": \"";
  out += model;
  out += "\",\n";
  out += kMemberIndent;
  out += "\"messages\":[";
  // The separator goes before each written line but the first. A flag tracks this instead of a
  // position, so an absent line at the front leaves no stray comma.
  bool first = true;
  for (const auto& line : lines) {
    if (!line) continue;  // an absent line has nothing to send
    if (!first) out += ",\n";
    first = false;
    out += "{\"role\": \"";
    // Unlike the content, role and model are copied as they stand, so callers must pass names that
    // need no JSON escaping.
    out += line->_role;
    out += "\", \"content\": \"";
    out += JsonEscape(line->_content);
    out += "\"}";
  }
  out += "],\n";
  out += kMemberIndent;
  out += "\"temperature\": ";
  companion::AppendFloat(out, temperature);
  out += ",\n";
  out += kMemberIndent;
  out += "\"max_tokens\": ";
  out += std::to_string(max_tokens);
  out += "\n";
  out += kCloseIndent;
  out += "}";
  return out;
}

bool OpenAITextCompletionManager::SpawnChatCompleteRequest(std::string jsonRequest, ZuJsonCallback myCallback,
                                                           std::shared_ptr<ZuDB> db, std::string openAI_APIKey) {
  // The handle is dropped here, so a caller that may have to stop the request needs
  // StartChatCompleteRequest; true says nothing about the outcome.
  StartChatCompleteRequest(std::move(jsonRequest), std::move(myCallback), std::move(db), std::move(openAI_APIKey));
  return true;
}

RoutineHandle OpenAITextCompletionManager::StartChatCompleteRequest(std::string jsonRequest,
                                                                    ZuJsonCallback myCallback,
                                                                    std::shared_ptr<ZuDB> db,
                                                                    std::string openAI_APIKey) {
  HttpRequest request("POST", "");
  request.SetBody(jsonRequest, "application/json");
  // The header has to be built before the key is moved into the routine below.
  request.AddHeader("Authorization", "Bearer " + openAI_APIKey);
  return StartRoutine(companion::JsonRequestRoutine(GetWorld(), kChatService, std::move(request),
                                                    std::move(openAI_APIKey), std::move(myCallback), std::move(db)));
}

VELORIA_REGISTER(OpenAITextCompletionManager, Behaviour) {}
