// Long-term memory: the journal and the exchanges not yet summarised, kept in the key-value store and in the prompt
// manager, and the summary request that turns older exchanges into a new journal.
#include "companion/companion_memory.h"

#include "companion/ai_manager.h"
#include "companion/prompt_manager.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/store/key_value_store.h"

using namespace veloria;

namespace {
std::string ReplyContent(const nlohmann::json& root) {
  const nlohmann::json* node = &root;
  for (const char* key : {"choices", "", "message", "content"}) {
    if (*key == '\0') {
      if (!node->is_array() || node->empty()) return {};
      node = &(*node)[0];
      continue;
    }
    if (!node->is_object() || !node->contains(key)) return {};
    node = &(*node)[key];
  }
  return node->is_string() ? node->get<std::string>() : std::string();
}
}  // namespace

bool CompanionMemory::Enabled(World& world) {
  const Settings* settings = world.Services().settings;
  return settings && settings->GetBool("companion_memory", false);
}

CompanionMemory::CompanionMemory(AIManager& owner) : m_owner(owner) { Load(); }

void CompanionMemory::Load() {
  KeyValueStore* store = m_owner.GetWorld().Services().store;
  if (!store) return;
  if (store->KindOf(kJournalKey) == StoreKind::String) m_journal = store->GetString(kJournalKey);
  if (store->KindOf(kLinesKey) != StoreKind::String) return;
  const nlohmann::json stored = nlohmann::json::parse(store->GetString(kLinesKey), nullptr, false);
  if (!stored.is_array()) {
    Log::Warning("the stored companion memory cannot be read; it is replaced after the next exchange");
    return;
  }
  for (const nlohmann::json& line : stored)
    if (line.is_array() && line.size() == 2 && line[0].is_string() && line[1].is_string())
      m_lines.emplace_back(line[0].get<std::string>(), line[1].get<std::string>());
}

void CompanionMemory::Save() const {
  KeyValueStore* store = m_owner.GetWorld().Services().store;
  if (!store) return;
  // While a summary is on its way, the lines it covers stay in the store.
  Lines stored = m_lines;
  if (m_summarising) {
    stored = m_beforeSummary;
    const size_t newer = m_lines.size() > m_keptAtSummary ? m_lines.size() - m_keptAtSummary : 0;
    stored.insert(stored.end(), m_lines.end() - long(newer), m_lines.end());
  }
  nlohmann::json lines = nlohmann::json::array();
  for (const auto& [role, content] : stored) lines.push_back({role, content});
  const bool saved = store->SetString(kJournalKey, m_journal) &&
                     store->SetString(kLinesKey, lines.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!saved) Log::Warning("the companion memory could not be stored");
}

// The prompt manager on the owner's object, filled with the persona, the journal and the kept lines the first
// time it is reached.
GPTPromptManager* CompanionMemory::Prompts() {
  GPTPromptManager* prompts = m_owner.GetComponent<GPTPromptManager>();
  if (!prompts) return nullptr;
  if (m_filled.Get() != prompts) {
    prompts->Reset();
    prompts->SetBaseSystemPrompt(m_basePrompt);
    prompts->SetJournalSystemPrompt(m_journal);
    for (const auto& [role, content] : m_lines) prompts->AddInteraction(role, content);
    m_filled = Ref<GPTPromptManager>(prompts);
  }
  return prompts;
}

void CompanionMemory::SetBasePrompt(std::string prompt) {
  m_basePrompt = std::move(prompt);
  if (GPTPromptManager* prompts = Prompts()) prompts->SetBaseSystemPrompt(m_basePrompt);
}

void CompanionMemory::Remember(const std::string& role, const std::string& question, const std::string& answer,
                               const std::string& openAI_APIKey) {
  GPTPromptManager* prompts = Prompts();
  m_lines.emplace_back(role, question);
  m_lines.emplace_back("assistant", answer);
  if (m_lines.size() > kMaxStoredLines) m_lines.erase(m_lines.begin(), m_lines.end() - long(kMaxStoredLines));
  if (prompts) {
    prompts->AddInteraction(role, question);
    prompts->AddInteraction("assistant", answer);
  }
  Save();
  if (!prompts || m_summarising || !prompts->IsTooBig()) return;

  // The prompt manager keeps only its most recent lines once it has sent the summary request; the store keeps
  // every line until the new journal has arrived, so a failed summary loses nothing.
  m_summarising = true;
  m_beforeSummary = m_lines;
  Ref<AIManager> owner(m_owner);
  prompts->SummarizeHistoryIntoJournal(
      openAI_APIKey, [owner](std::shared_ptr<ZuDB> db, std::shared_ptr<const nlohmann::json> root) {
        if (AIManager* manager = owner.Get())
          if (CompanionMemory* memory = manager->Memory()) memory->OnSummary(db, root);
      });
  GTPChatQueue kept = prompts->BuildPrompt(0);
  m_keptAtSummary = kept.size() >= 2 ? kept.size() - 2 : 0;
  m_lines.assign(m_lines.end() - long(std::min(m_keptAtSummary, m_lines.size())), m_lines.end());
}

void CompanionMemory::OnSummary(const std::shared_ptr<ZuDB>& db, const std::shared_ptr<const nlohmann::json>& root) {
  m_summarising = false;
  const std::string journal = root ? ReplyContent(*root) : std::string();
  if (journal.empty()) {
    std::string reason = "no summary in the reply";
    if (db && db->ContainsKey("msg")) reason = db->GetString("msg").value_or(reason);
    Log::Warning("the companion journal could not be written: " + reason);
    // Back to every line as it was, with the exchanges that came in while the summary was on its way.
    Lines restored = m_beforeSummary;
    const size_t newer = m_lines.size() > m_keptAtSummary ? m_lines.size() - m_keptAtSummary : 0;
    restored.insert(restored.end(), m_lines.end() - long(newer), m_lines.end());
    m_lines = std::move(restored);
    if (m_lines.size() > kMaxStoredLines) m_lines.erase(m_lines.begin(), m_lines.end() - long(kMaxStoredLines));
    m_filled.Reset();
    Prompts();
  } else {
    m_journal = journal;
    if (GPTPromptManager* prompts = Prompts()) prompts->SetJournalSystemPrompt(m_journal);
    Log::Info("companion journal written (" + std::to_string(m_journal.size()) + " characters)");
  }
  m_beforeSummary.clear();
  Save();
}
