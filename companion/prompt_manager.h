// A conversation kept for the chat service as a list of interactions under two system prompts (a base prompt
// and a journal that summarises older interactions). When the conversation grows too big, estimated in tokens
// from its character count, the older part is sent to the chat service to be summarised and the list is cut
// to its most recent interactions. The manager finds the chat client on its own scene object.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "companion/service_clients.h"

/// One interaction of the conversation: role "system", "user" or "assistant", and its text.
class GPTInteractions {
 public:
  /// An interaction with its role and text.
  GPTInteractions(std::string role, std::string content) : _role(std::move(role)), _content(std::move(content)) {}
  /// "system", "user" or "assistant".
  std::string _role;
  /// The message text.
  std::string _content;
};

/// Keeps interactions and prompts, builds chat requests from them and has old interactions summarised.
class GPTPromptManager : public veloria::Behaviour {
 public:
  /// Both prompts emptied and every interaction removed.
  void Reset();
  /// Appends one interaction.
  void AddInteraction(std::string role, std::string content);
  /// Sets the first system prompt of every request built.
  void SetBaseSystemPrompt(std::string prompt);
  /// Sets the second system prompt, the journal.
  void SetJournalSystemPrompt(std::string prompt);
  /// Whether the estimated size (journal and interaction contents, 1.25 tokens a character) exceeds 6144.
  bool IsTooBig() const;
  /// Removes the oldest interactions until at most that many remain.
  void TrimInteractionsToLastNLines(int linesToKeepAtTheEnd);
  /// The two system prompts, then every interaction but the last `linesToIgnoreAtTheEnd`, oldest first.
  GTPChatQueue BuildPrompt(int linesToIgnoreAtTheEnd) const;
  /// Asks the chat service to summarise all but the 8 most recent interactions into at most 1000 words and
  /// keeps only those 8 at once; the reply goes to myCallback. When the request fails, the interactions taken
  /// out are put back in front (unless the list was cut or reset again meanwhile), so nothing is lost.
  void SummarizeHistoryIntoJournal(std::string openAI_APIKey, ZuJsonCallback myCallback);

  /// The estimated size in tokens that IsTooBig compares.
  float EstimatedTokens() const;
  /// The interactions, oldest first.
  const std::deque<GPTInteractions>& Interactions() const { return _interactions; }
  /// The base system prompt.
  const std::string& BaseSystemPrompt() const { return _baseSystemPrompt; }
  /// The journal system prompt.
  const std::string& JournalSystemPrompt() const { return _journalSystemPrompt; }
  /// Number of interactions (for scripts).
  int InteractionCount() const { return int(_interactions.size()); }

 private:
  veloria::Routine ReportNoClient(std::string reason, ZuJsonCallback myCallback);
  void PutBack(std::deque<GPTInteractions> removed, uint64_t cutsWhenRemoved);

  std::deque<GPTInteractions> _interactions;
  float _tokensPerWordMult = 1.25f;
  int _maxTokensBeforeJournaling = 6144;
  int _maxWordsForJournal = 1000;
  int _interactionsToKeepWhenBuildingJournal = 8;
  std::string _baseSystemPrompt;
  std::string _journalSystemPrompt;
  uint64_t m_cuts = 0;  // times interactions were removed (trims that removed any, resets)
};
