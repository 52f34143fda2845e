// The prompt manager: size estimate, prompt building, trimming and journal summaries through the chat client.
#include "companion/prompt_manager.h"

#include <utility>

#include "companion/service_support.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Characters (Unicode code points) of UTF-8 text: every byte that does not continue a sequence.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  // A continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 and it is not
  // counted. "é" is the bytes C3 A9: C3 counts, A9 does not, giving 1.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

// Raising m_cuts tells a summary request still under way that the list it cut from is gone, so a
// late failure does not bring old interactions back.
void GPTPromptManager::Reset() {
  _baseSystemPrompt.clear();
  _journalSystemPrompt.clear();
  _interactions.clear();
  ++m_cuts;
}

// Appending leaves m_cuts alone on purpose of order: PutBack inserts at the front, so lines added
// while a summary is pending simply stay behind the restored ones.
void GPTPromptManager::AddInteraction(std::string role, std::string content) {
  _interactions.emplace_back(std::move(role), std::move(content));
}

void GPTPromptManager::SetBaseSystemPrompt(std::string prompt) { _baseSystemPrompt = std::move(prompt); }

void GPTPromptManager::SetJournalSystemPrompt(std::string prompt) { _journalSystemPrompt = std::move(prompt); }

// The multiplier is applied to characters, despite its name. A journal of 40 characters and two
// interactions of 30 give 100 times _tokensPerWordMult; the base prompt is not part of the sum.
float GPTPromptManager::EstimatedTokens() const {
  float estimate = _tokensPerWordMult * float(CharacterCount(_journalSystemPrompt));
  for (const GPTInteractions& interaction : _interactions)
    estimate += _tokensPerWordMult * float(CharacterCount(interaction._content));
  return estimate;
}

// An estimate exactly at the limit is not yet too big.
bool GPTPromptManager::IsTooBig() const { return EstimatedTokens() > float(_maxTokensBeforeJournaling); }

// Removes the oldest entries: with 5 interactions and 2 to keep, the first 3 go. Zero or a
// negative number removes all. m_cuts rises only when something was really erased.
void GPTPromptManager::TrimInteractionsToLastNLines(int linesToKeepAtTheEnd) {
  const size_t keep = linesToKeepAtTheEnd > 0 ? size_t(linesToKeepAtTheEnd) : 0;
  if (_interactions.size() <= keep) return;
  _interactions.erase(_interactions.begin(), _interactions.end() - std::ptrdiff_t(keep));
  ++m_cuts;
}

GTPChatQueue GPTPromptManager::BuildPrompt(int linesToIgnoreAtTheEnd) const {
  GTPChatQueue lines;
  lines.push_back(std::make_shared<GTPChatLine>("system", _baseSystemPrompt));
  lines.push_back(std::make_shared<GTPChatLine>("system", _journalSystemPrompt));
  // Signed arithmetic keeps the loop from running when more lines are ignored than exist: 2 - 5
  // gives -3, and only the two system lines are returned.
  const long long take = (long long)_interactions.size() - linesToIgnoreAtTheEnd;
  for (long long i = 0; i < take; ++i)
    lines.push_back(std::make_shared<GTPChatLine>(_interactions[size_t(i)]._role, _interactions[size_t(i)]._content));
  return lines;
}

void GPTPromptManager::SummarizeHistoryIntoJournal(std::string openAI_APIKey, ZuJsonCallback myCallback) {
  OpenAITextCompletionManager* client = GetComponent<OpenAITextCompletionManager>();
  if (!client) {
    const std::string reason = "no chat client (OpenAITextCompletionManager) on " + Object().name;
    Log::Error("journal summary not sent: " + reason);
    StartRoutine(ReportNoClient(reason, std::move(myCallback)));
    return;
  }
  // Built before anything is removed, leaving out the same number of newest lines that stay in the
  // list below, so the lines summarized are the lines taken out.
  GTPChatQueue lines = BuildPrompt(_interactionsToKeepWhenBuildingJournal);
  lines.push_back(std::make_shared<GTPChatLine>(
      "user", "Summarize the entire conversation of you playing this game thus far into " +
                  std::to_string(_maxWordsForJournal) + " words or less."));
  std::string body = client->BuildChatCompleteJSON(lines, 1500, 0.2f, companion::ChatModel(GetWorld(), "gpt-4"));
  auto db = std::make_shared<ZuDB>();

  const size_t keep = size_t(std::max(_interactionsToKeepWhenBuildingJournal, 0));
  auto removed = std::make_shared<std::deque<GPTInteractions>>();
  while (_interactions.size() > keep) {
    removed->push_back(std::move(_interactions.front()));
    _interactions.pop_front();
  }
  if (!removed->empty()) ++m_cuts;
  // Read after this method's own increment, so that its own removal does not count as a later
  // change when PutBack compares.
  const uint64_t cuts = m_cuts;

  // The reply may arrive after this behaviour is gone, so the callback holds a Ref and checks it
  // instead of capturing this.
  Ref<GPTPromptManager> self(*this);
  client->SpawnChatCompleteRequest(
      std::move(body),
      [self, removed, cuts, callback = std::move(myCallback)](std::shared_ptr<ZuDB> record,
                                                              std::shared_ptr<const nlohmann::json> root) {
        // A null root marks a failed request. The interactions are restored before the caller's
        // callback runs, so that callback already sees the full list.
        if (!root && !removed->empty())
          if (GPTPromptManager* manager = self.Get()) manager->PutBack(std::move(*removed), cuts);
        if (callback) callback(std::move(record), std::move(root));
      },
      std::move(db), std::move(openAI_APIKey));
}

// Restores only if no cut happened since the removal. If a Reset, a trim or a second summary
// raised m_cuts from, say, 4 to 5, inserting at the front could revive cleared history or break
// the order, so the removed lines are dropped with a warning.
void GPTPromptManager::PutBack(std::deque<GPTInteractions> removed, uint64_t cutsWhenRemoved) {
  if (m_cuts != cutsWhenRemoved) {
    Log::Warning("journal summary failed; the interactions it took out are not put back, the list changed since");
    return;
  }
  Log::Warning("journal summary failed; the " + std::to_string(removed.size()) + " interactions it took out are back");
  _interactions.insert(_interactions.begin(), std::make_move_iterator(removed.begin()),
                       std::make_move_iterator(removed.end()));
}

Routine GPTPromptManager::ReportNoClient(std::string reason, ZuJsonCallback myCallback) {
  // Waiting a frame means the callback runs after SummarizeHistoryIntoJournal has returned, not
  // inside the call. The parameters are taken by value so they live on in the routine across the
  // wait.
  co_await NextFrame();
  auto db = std::make_shared<ZuDB>();
  companion::MarkFailed(*db, reason);
  if (myCallback) myCallback(db, nullptr);
}

VELORIA_REGISTER(GPTPromptManager, Behaviour) {
  type.Op("Reset", &GPTPromptManager::Reset);
  type.Op("AddInteraction", &GPTPromptManager::AddInteraction);
  type.Op("SetBaseSystemPrompt", &GPTPromptManager::SetBaseSystemPrompt);
  type.Op("SetJournalSystemPrompt", &GPTPromptManager::SetJournalSystemPrompt);
  type.Op("IsTooBig", &GPTPromptManager::IsTooBig);
  type.Op("TrimInteractionsToLastNLines", &GPTPromptManager::TrimInteractionsToLastNLines);
  type.Op("EstimatedTokens", &GPTPromptManager::EstimatedTokens);
  type.Op("InteractionCount", &GPTPromptManager::InteractionCount);
}
