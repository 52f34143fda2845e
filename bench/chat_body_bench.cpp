// Building the chat request body: the persona prompt, a history of 1,000 words (20 lines of 50), the direction
// prompt and the question, as the conversation manager sends them with every question. Plain English text, and
// text full of quotes, line breaks and non-ASCII letters that the escaping must walk through.
#include <benchmark/benchmark.h>

#include <string>

#include "companion/service_clients.h"

namespace {

GTPChatQueue Conversation(bool heavy) {
  const char* words[] = {"the", "island", "Mireth", "walked", "towards", "a", "quiet", "harbour", "and", "laughed"};
  const char* heavyWords[] = {"\"quoted\"", "line\nbreak", "안녕하세요", "こんにちは", "สวัสดี", "😀", "tab\there",
                              "back\\slash", "café", "plain"};
  GTPChatQueue lines;
  lines.push_back(std::make_shared<GTPChatLine>(
      "system", "You are Mireth, a warm and curious companion who lives on the island of Brakmoor. Answer briefly."));
  for (int line = 0; line < 20; ++line) {
    std::string text;
    for (int word = 0; word < 50; ++word) {
      if (word) text += ' ';
      text += heavy ? heavyWords[(line + word) % 10] : words[(line * 7 + word) % 10];
    }
    lines.push_back(std::make_shared<GTPChatLine>(line % 2 ? "assistant" : "user", text));
  }
  lines.push_back(std::make_shared<GTPChatLine>("system", "unset"));
  lines.push_back(std::make_shared<GTPChatLine>("user", "What did we talk about yesterday?"));
  return lines;
}

void BuildBody(benchmark::State& state, bool heavy) {
  OpenAITextCompletionManager client;
  const GTPChatQueue lines = Conversation(heavy);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string body = client.BuildChatCompleteJSON(lines, 300, 1.1f, "gpt-3.5-turbo");
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["body bytes"] = double(bytes);
}

void BM_ChatBody1000Words(benchmark::State& state) { BuildBody(state, false); }
void BM_ChatBody1000WordsEscapesAndUnicode(benchmark::State& state) { BuildBody(state, true); }

BENCHMARK(BM_ChatBody1000Words);
BENCHMARK(BM_ChatBody1000WordsEscapesAndUnicode);

}  // namespace

BENCHMARK_MAIN();
