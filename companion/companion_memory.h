// The companion's long-term memory, off unless the setting companion_memory is on: every exchange goes into the
// prompt manager on the "GameLogic" object and, with the journal (a summary of older exchanges written by the chat
// service), into the key-value store, so that the next session starts from them. The journal is sent as a second
// system prompt, after the persona, with every chat request.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/entity.h"
#include "toolkit/record.h"

namespace veloria {
class World;
}

class AIManager;
class GPTPromptManager;

/// Journal and recent exchanges kept across sessions for one conversation manager.
class CompanionMemory {
 public:
  /// Store key of the journal text.
  static constexpr const char* kJournalKey = "companion_journal";
  /// Store key of the exchanges not yet summarised (a JSON array of [role, content] pairs).
  static constexpr const char* kLinesKey = "companion_journal_lines";
  /// Most exchange lines kept in the store when summaries keep failing.
  static constexpr size_t kMaxStoredLines = 400;

  /// Exchange lines as (role, content), oldest first.
  using Lines = std::vector<std::pair<std::string, std::string>>;

  /// Whether the setting companion_memory is on in this world.
  static bool Enabled(veloria::World& world);

  /// Memory for the manager; reads the journal and the stored exchanges into the prompt manager.
  explicit CompanionMemory(AIManager& owner);

  /// The journal ("" before the first summary).
  const std::string& Journal() const { return m_journal; }
  /// Exchange lines not yet summarised, oldest first.
  const Lines& Exchanges() const { return m_lines; }
  /// Whether a summary request is waiting for its reply.
  bool Summarising() const { return m_summarising; }

  /// Sets the persona the prompt manager summarises as.
  void SetBasePrompt(std::string prompt);
  /// Keeps one exchange; when the prompt manager finds the conversation too big, asks for a new journal.
  void Remember(const std::string& role, const std::string& question, const std::string& answer,
                const std::string& openAI_APIKey);

 private:
  GPTPromptManager* Prompts();
  void Load();
  void Save() const;
  void OnSummary(const std::shared_ptr<ZuDB>& db, const std::shared_ptr<const nlohmann::json>& root);

  AIManager& m_owner;
  std::string m_basePrompt;
  std::string m_journal;
  Lines m_lines;
  veloria::Ref<GPTPromptManager> m_filled;  ///< the prompt manager that holds m_lines
  bool m_summarising = false;
  Lines m_beforeSummary;      ///< the lines as they were when the summary was asked for
  size_t m_keptAtSummary = 0;  ///< lines the prompt manager kept when it was asked
};
