// The companion's requests on a hand-stepped companion scene: the time limit on chat and transcription requests,
// Stop and Forget cancelling what is in flight, and the configured model name in every chat request.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>

#include "companion/service_support.h"
#include "loopback.h"
#include "platform/media/audio_file.h"
#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

// A short recording written into the world's folder; its path.
std::string WriteRecording(const CompanionWorld& c) {
  // The clip is 2205 samples at 22050 Hz, a tenth of a second. The sample values climb from -0.5
  // to 0.48 and start over every 50 samples, a sawtooth of 441 Hz, so the file holds sound rather
  // than silence.
  PcmBuffer pcm;
  pcm.sampleRate = 22050;
  pcm.samples.resize(2205);
  for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = float(i % 50) / 50.0f - 0.5f;
  const std::string path = (c.folder / "question.wav").string();
  // An EXPECT and not an ASSERT, because the fatal macros can only be used in functions that
  // return void. After a failed write the path is still returned.
  EXPECT_TRUE(WriteWav16(path, pcm));
  return path;
}

// ---- Time limit ----

TEST(RequestTimeLimit, TheSettingGivesTheLimitAndRefusedValuesKeepTheDefault) {
  // A null value means the setting is never touched, which shows the default of 120. The accepted
  // rows include both ends, 0 and 3600; one step beyond each end, and a word, are refused.
  const struct {
    const char* value;
    bool accepted;
    int seconds;
  } cases[] = {
      {nullptr, true, 120}, {"0", true, 0}, {"5", true, 5}, {"3600", true, 3600},
      {"3601", false, 120}, {"-1", false, 120}, {"soon", false, 120},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value ? row.value : "unset");
    // Each row gets a world of its own, so a refused value is seen to leave the default and not
    // the value of the row before it.
    CompanionWorld c(false);
    if (row.value) {
      EXPECT_EQ(c.settings.Set("http_request_timeout", row.value), row.accepted);
    }
    EXPECT_EQ(companion::RequestTimeoutSeconds(c.world), row.seconds);
  }
}

// Both kinds of request take the same road: the server reads the request and stays silent, the one
// second limit runs out while frames are stepped, and the error takes the place of the waiting
// text in the status line.
TEST(RequestTimeLimit, AnUnansweredQuestionOrRecordingFailsAfterTheLimitAndTheThinkingLineGoes) {
  const struct {
    const char* what;
    bool transcription;
    const char* logged;
  } cases[] = {
      {"a question", false, "chat request failed: Request timed out after 1 s"},
      {"a recording", true, "speech-to-text request failed: Request timed out after 1 s"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Written by the server's handler while the test body is stepping frames, hence atomic. It
    // shows that the timeout came after the request had arrived and not from a failed connection.
    std::atomic<bool> requestRead{false};
    // Accepts and reads the request, then never answers.
    test::RawServer silent([&](int fd) {
      if (!test::ReadRequestHead(fd)) return;
      requestRead = true;
      // Reads on (the rest of the body) until the client lets go, at most 10 s between reads.
      char buffer[4096];
      pollfd watch{fd, POLLIN, 0};
      // The loop ends when poll gives 0 after its 10 s, or when recv gives 0 because the client
      // has closed the connection.
      while (::poll(&watch, 1, 10000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
    });
    // Both services point at the silent server, so the same settings serve the question row and
    // the recording row.
    const std::string base = silent.Url("");
    CompanionWorld c(false, {{"chat_base_url", base}, {"stt_base_url", base}, {"http_request_timeout", "1"}});
    c.store->SetString("apikey", "sk-test-openai-key");
    c.Build();
    LogLines log;
    if (row.transcription)
      c.manager->ProcessMicAudioByFileName(WriteRecording(c));
    else
      c.manager->GetGPT3Text("are you there?");
    // Taken right after the request is made, so the wait below ends at the first change of the
    // line, whatever the new text is. Waiting for the expected error itself would hide a wrong
    // one.
    const std::string waiting = c.status->text;
    ASSERT_TRUE(c.FramesUntil([&] { return c.status->text != waiting; }));
    EXPECT_TRUE(requestRead);
    EXPECT_EQ(c.status->text, "Request timed out after 1 s");
    EXPECT_TRUE(log.Has(row.logged)) << testing::PrintToString(log.lines);
    // A question that failed leaves no line of its own behind in the history.
    EXPECT_TRUE(c.manager->_chatHistory.empty());
    EXPECT_EQ(c.manager->RequestsInFlight(), 0u);
    EXPECT_EQ(c.http.Client().InFlight(), 0u);
  }
}

// ---- Cancelling ----

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.store->SetString("apikey", c.server->Keys().openAI);
    c.Build();
  }
  CompanionWorld c;
};

// Each row builds one finished exchange, holds the server's replies, sends a request, cancels it
// by one of three buttons, and then lets the held reply go. A new question afterwards shows what
// is left of the old conversation.
TEST_F(CancelTest, StopAndForgetAbortTheRequestInFlightAndItsLateAnswerIsNeverApplied) {
  enum class Press { Stop, Forget, NextCompanion };
  const struct {
    const char* what;
    bool transcription;
    Press press;
  } cases[] = {
      {"stop during a question", false, Press::Stop},
      {"forget during a question", false, Press::Forget},
      {"stop during a transcription", true, Press::Stop},
      {"forget during a transcription", true, Press::Forget},
      // The conversation is started afresh for the companion chosen: the old one's reply must not land in it.
      {"next companion during a question", false, Press::NextCompanion},
  };
  const std::string recording = WriteRecording(c);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // The rows share one world, so what the row before left in the history must go first;
    // otherwise the count of two lines below would not hold.
    c.manager->ForgetStuff();
    c.server->SetChatReply("An answer from before.");
    ASSERT_TRUE(c.AskAndWait("earlier question"));
    ASSERT_EQ(c.manager->_chatHistory.size(), 2u);
    const std::string dialogBefore = c.dialog->text;

    c.server->SetChatReply("A late answer.");
    c.server->SetTranscription("a late transcription");
    const size_t before = c.server->RequestCount();
    // Replies are held before the request is made. Without this the answer could arrive before the
    // button is pressed, and there would be nothing to cancel.
    c.server->HoldReplies(true);
    if (row.transcription)
      c.manager->ProcessMicAudioByFileName(recording);
    else
      c.manager->GetGPT3Text("a question to cancel");
    // Waits until the server has counted the request, so the cancel meets one that was really
    // sent.
    ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == before + 1; }));
    EXPECT_EQ(c.manager->RequestsInFlight(), 1u);

    LogLines log;
    if (row.press == Press::Forget)
      c.manager->OnForgetButton();
    else if (row.press == Press::Stop)
      c.manager->OnStopButton();
    else
      c.manager->OnNextFriend();
    // No frame is stepped between the button and these checks: the cancel must be complete when
    // the call returns.
    EXPECT_EQ(c.manager->RequestsInFlight(), 0u);
    EXPECT_EQ(c.http.Client().InFlight(), 0u) << "the transfer is aborted at once";
    EXPECT_EQ(c.status->text, "") << "the thinking line goes and no error shows";
    c.server->HoldReplies(false);

    // A question after the cancel is answered, and nothing of the cancelled request turns up.
    c.server->SetChatReply("The answer after.");
    ASSERT_TRUE(c.AskAndWait("after the cancel"));
    // Ten more frames give a late reply the chance to show up before the dialog and the history
    // are compared.
    for (int i = 0; i < 10; ++i) c.Frame();
    EXPECT_EQ(c.dialog->text, "The answer after.");
    std::vector<std::string> history;
    for (const auto& line : c.manager->_chatHistory) history.push_back(line->_content);
    std::vector<std::string> expected = {"after the cancel", "The answer after."};
    // Stop keeps the earlier exchange, so four lines are expected; Forget and the next companion
    // start afresh, which leaves the two new ones.
    if (row.press == Press::Stop) expected.insert(expected.begin(), {"earlier question", dialogBefore});
    EXPECT_EQ(history, expected);
    // The cancelled transcription was never asked.
    EXPECT_EQ(c.server->Requests(test::CompanionService::Chat).back().json["messages"].back()["content"],
              "after the cancel");
    EXPECT_FALSE(log.Contains("failed")) << testing::PrintToString(log.lines);
    EXPECT_FALSE(log.Contains("Got callback!")) << testing::PrintToString(log.lines);
  }
}

// Stop empties the status line only when it has cancelled something, so a text that belongs to no
// request stays.
TEST_F(CancelTest, StopWithNothingInFlightLeavesTheStatusLine) {
  c.manager->UpdateStatusText("Heard: hello");
  c.manager->OnStopButton();
  EXPECT_EQ(c.status->text, "Heard: hello");
}

// ---- Model name ----

TEST(ChatModelSetting, EveryChatRequestCarriesTheConfiguredModel) {
  // With an empty setting questions and summaries use different models; a configured name replaces
  // both.
  const struct {
    const char* setting;
    const char* question;  // model of a question
    const char* summary;   // model of a journal summary
  } cases[] = {
      {"", "gpt-3.5-turbo", "gpt-4"},
      {"llama3.2:3b", "llama3.2:3b", "llama3.2:3b"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("chat_model \"") + row.setting + "\"");
    CompanionWorld c(true, {{"chat_model", row.setting}});
    c.store->SetString("apikey", c.server->Keys().openAI);
    c.Build();
    ASSERT_TRUE(c.AskAndWait("which model are you?"));
    // The lines are added straight to the prompt manager. That gives the summary something to work
    // on without sending requests, so the server's count stays at two: the question, then the
    // summary.
    for (int i = 0; i < 20; ++i) c.prompts->AddInteraction("user", "line " + std::to_string(i));
    bool summarised = false;
    c.prompts->SummarizeHistoryIntoJournal(c.server->Keys().openAI,
                                           [&](std::shared_ptr<ZuDB>, std::shared_ptr<const nlohmann::json>) {
                                             summarised = true;
                                           });
    ASSERT_TRUE(c.FramesUntil([&] { return summarised; }));
    const auto requests = c.server->Requests(test::CompanionService::Chat);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].json["model"], row.question);
    EXPECT_EQ(requests[1].json["model"], row.summary);
    // Shows that the second request is the summary and not another question, without which the
    // model check would prove little.
    EXPECT_NE(requests[1].json["messages"].back()["content"].get<std::string>().find("Summarize"), std::string::npos);
    EXPECT_TRUE(c.server->Problems().empty()) << c.server->ProblemText();
  }
}

}  // namespace
