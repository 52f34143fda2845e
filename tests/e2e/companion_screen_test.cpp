// The companion and start screens run headless at window sizes from 800x600 to 1920x1080: their panels, fields
// and buttons stay on the screen and apart, and the captions fit their buttons; a long reply wraps and scrolls
// inside the dialog panel; typed questions are asked (Enter, the Send button) and blank ones are not; the start
// screen refuses a bad address and saves a good one to the settings file; a run without a display says it is
// headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "companion_server.h"
#include "run_veloria.h"

using e2e::Printed;
using e2e::RunResult;
using e2e::RunVeloria;
using e2e::TempFolder;
using veloria::test::CompanionKeys;
using veloria::test::CompanionServer;
using veloria::test::CompanionService;

namespace {

// The key the fixture's server accepts for chat and transcription. The scripts below spell the
// same text out in their store-set and type lines, so a change here must be made there too. Run
// also searches both output streams for it.
constexpr const char* kKey = "sk-e2e-Quiet7Harbor9Lantern";

// A rect in screen pixels: (x0, y0) comes from rectMin and (x1, y1) from rectMax, so x0 <= x1 and
// y0 <= y1 are expected. Overlap and Inside rely on that order and do not check it.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Overlap(const Box& a, const Box& b) {
  const float e = 0.5f;  // rects that only touch do not overlap
  // The rects must intersect by more than e on both axes. With x ranges 0..100 and 99.5..200, 99.5
  // < 99.5 is false, so a half-pixel rounding difference between neighbours is not reported.
  return a.x0 < b.x1 - e && b.x0 < a.x1 - e && a.y0 < b.y1 - e && b.y0 < a.y1 - e;
}

bool Inside(const Box& inner, const Box& outer) {
  const float e = 0.5f;
  // Here the tolerance widens the outer rect: on an 800 pixel wide screen a right edge at 800.4
  // still counts as inside, one at 800.6 does not.
  return inner.x0 >= outer.x0 - e && inner.y0 >= outer.y0 - e && inner.x1 <= outer.x1 + e && inner.y1 <= outer.y1 + e;
}

std::string Describe(const std::string& name, const Box& b) {
  std::ostringstream s;
  s << name << " (" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
  return s.str();
}

float PrintedFloat(const std::string& out, const std::string& field) {
  // When a field was printed more than once, the last value counts. -1 stands for a field that was
  // not printed at all, which makes the check for a positive canvas scale fail in CheckLayout.
  const std::vector<std::string> v = Printed(out, field);
  return v.empty() ? -1 : std::stof(v.back());
}

// The shown rect of each named object, from a headless run of a scene at a size.
class ScreenRun {
 public:
  // Does the whole run in the constructor: it writes a script that queries each object and
  // caption, runs the program once, and parses the printed values into the fields below. The
  // constructor does not check the exit code; CheckLayout does that first.
  ScreenRun(const std::string& scene, int width, int height, const std::vector<std::string>& objects,
            const std::vector<std::string>& captions) {
    const std::string dir = TempFolder("screen-layout");
    const std::string settings = dir + "/settings.ini";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program is started. The script below is written the same way.
    std::ofstream(settings) << "# no service addresses: the missing-setting line shows\n";
    // The queries follow three frames, so they report the layout those frames produced rather than
    // the state at load.
    std::string script = "frames 3\nget Canvas Canvas scaleFactor\n";
    for (const std::string& o : objects) script += "get " + o + " RectPlacement rectMin\nget " + o + " RectPlacement rectMax\n";
    // A button's caption is a separate object named after it: "SendButton" is measured through
    // "SendButtonLabel".
    for (const std::string& c : captions) script += "get " + c + "Label Label preferredWidth\n";
    std::ofstream(dir + "/layout.script") << script;
    // The addresses are passed empty, in line with the settings file, so that the missing-setting
    // line has text and its rect can be checked like the others.
    r = RunVeloria({"--headless", "--scene", scene, "--width", std::to_string(width), "--height",
                    std::to_string(height), "--settings", settings, "--script", dir + "/layout.script", "--data-dir",
                    dir + "/data"},
                   {"VELORIA_CHAT_BASE_URL=", "VELORIA_STT_BASE_URL="});
    scale = PrintedFloat(r.out, "Canvas.Canvas.scaleFactor");
    for (const std::string& o : objects) {
      const auto min = Printed(r.out, o + ".RectPlacement.rectMin");
      const auto max = Printed(r.out, o + ".RectPlacement.rectMax");
      if (min.empty() || max.empty()) {
        // A non-fatal failure, so the remaining objects are still read. The object then has no
        // entry in rects, and CheckLayout's at() throws if a group or container names it.
        ADD_FAILURE() << "no rect printed for " << o << "\n" << r.out << r.err;
        continue;
      }
      const glm::vec3 a = e2e::PrintedVec3(min.back()), b = e2e::PrintedVec3(max.back());
      rects[o] = Box{a.x, a.y, b.x, b.y};
    }
    for (const std::string& c : captions) captionWidths[c] = PrintedFloat(r.out, c + "Label.Label.preferredWidth");
  }

  RunResult r;
  float scale = 0;
  std::map<std::string, Box> rects;
  // Widths in layout pixels, before the canvas scale; rects are in screen pixels, so the two must
  // not be compared directly.
  std::map<std::string, float> captionWidths;
};

struct ScreenSize {
  int width, height;
};
// Each size costs one separate headless run in each of the two layout tests.
constexpr ScreenSize kSizes[] = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};

// Every rect on the screen; each group pairwise apart and inside its container; captions narrower than buttons.
void CheckLayout(const ScreenRun& run, ScreenSize size, const std::vector<std::vector<std::string>>& groups,
                 const std::vector<std::pair<std::string, std::string>>& containers,
                 const std::vector<std::string>& captions) {
  const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) + ": ";
  // A fatal assertion returns from this function only, so the caller's loop goes on with the next
  // screen size. The checks after it would be meaningless on the output of a failed run.
  ASSERT_EQ(run.r.exitCode, 0) << at << run.r.out << run.r.err;
  EXPECT_GT(run.scale, 0) << at;
  const Box screen{0, 0, float(size.width), float(size.height)};
  for (const auto& [name, box] : run.rects) {
    EXPECT_TRUE(Inside(box, screen)) << at << Describe(name, box) << " leaves the screen";
    // A collapsed rect would pass both the Inside and the Overlap checks, so the size has to be
    // checked on its own.
    EXPECT_GT(box.x1 - box.x0, 1) << at << name << " has no width";
    EXPECT_GT(box.y1 - box.y0, 1) << at << name << " has no height";
  }
  // Only names in the same group are compared, and j starts after i so each pair is tested once:
  // three names give three comparisons. A button and the panel holding it must therefore not share
  // a group, as they overlap by design.
  for (const auto& group : groups)
    for (size_t i = 0; i < group.size(); ++i)
      for (size_t j = i + 1; j < group.size(); ++j) {
        const Box& a = run.rects.at(group[i]);
        const Box& b = run.rects.at(group[j]);
        EXPECT_FALSE(Overlap(a, b)) << at << Describe(group[i], a) << " overlaps " << Describe(group[j], b);
      }
  for (const auto& [inner, outer] : containers)
    EXPECT_TRUE(Inside(run.rects.at(inner), run.rects.at(outer)))
        << at << Describe(inner, run.rects.at(inner)) << " is not inside " << Describe(outer, run.rects.at(outer));
  for (const std::string& c : captions) {
    const Box& b = run.rects.at(c);
    // The scale converts the caption to screen pixels: a preferred width of 60 at scale 1.5 takes
    // 90 pixels, so the button must be at least 90 wide.
    EXPECT_LE(run.captionWidths.at(c) * run.scale, b.x1 - b.x0) << at << "the caption of " << c << " is too wide";
  }
}

TEST(ScreenLayout, CompanionScreenFitsFrom800x600To1920x1080) {
  const std::vector<std::string> panels = {"ZuConsole",   "Controls",    "SetupPanel",
                                          "DialogPanel", "QuestionBar", "WardrobeBadge"};
  const std::vector<std::string> controls = {
      "ControlsTitle", "ListenButton", "StopListeningButton", "RecordButton", "PopupButton", "AdviceButton",
      "ForgetButton", "CopyButton", "StopButton", "StopSpeakingButton", "IslandButton", "PreviousButton",
      "NextButton", "LanguageTitle", "EnglishButton", "KoreanButton", "JapaneseButton", "ThaiButton", "CameraTitle",
      "NormalCameraButton", "CameraCloseButton", "CameraVeryCloseButton", "CameraFarButton", "FollowButton"};
  const std::vector<std::string> dialog = {"DialogScroll", "StatusScroll"};
  const std::vector<std::string> question = {"QuestionField", "SendButton"};
  std::vector<std::string> objects = panels;
  // One run prints the rects of all the lists, so a name used in a group or container below must
  // also get into objects.
  for (const auto* list : {&controls, &dialog, &question}) objects.insert(objects.end(), list->begin(), list->end());
  // The setup line is checked against its panel and the screen only, so it is in objects and
  // containers but in no group.
  objects.push_back("SetupLine");
  std::vector<std::string> captions;
  // The suffix leaves out "ControlsTitle", "LanguageTitle" and "CameraTitle", which are titles and
  // not buttons with a caption label of their own.
  for (const std::string& c : controls)
    if (c.ends_with("Button")) captions.push_back(c);
  captions.push_back("SendButton");
  std::vector<std::pair<std::string, std::string>> containers = {
      {"DialogScroll", "DialogPanel"}, {"StatusScroll", "DialogPanel"}, {"QuestionField", "QuestionBar"},
      {"SendButton", "QuestionBar"}, {"SetupLine", "SetupPanel"}};
  for (const std::string& c : controls) containers.emplace_back(c, "Controls");
  for (const ScreenSize size : kSizes) {
    ScreenRun run("Veloria", size.width, size.height, objects, captions);
    // The four groups are checked separately: panels against panels, controls against controls,
    // and so on. The containers list ties each inner group to its panel.
    CheckLayout(run, size, {panels, controls, dialog, question}, containers, captions);
  }
}

TEST(ScreenLayout, StartScreenFitsFrom800x600To1920x1080) {
  const std::vector<std::string> items = {"Title", "Subtitle", "KeyLabel", "OpenAIAPI", "ChatBaseUrlLabel",
                                          "ChatBaseUrl", "SttBaseUrlLabel", "SttBaseUrl", "AddressHint",
                                          "StartMessage", "SetAPIButton", "OpenAIButton", "Hint"};
  std::vector<std::string> objects = items;
  // The panel is added to the objects but not to items: it encloses all of them and would be
  // reported as overlapping each one.
  objects.push_back("KeyPanel");
  std::vector<std::pair<std::string, std::string>> containers;
  for (const std::string& i : items) containers.emplace_back(i, "KeyPanel");
  for (const ScreenSize size : kSizes) {
    ScreenRun run("Start", size.width, size.height, objects, {"SetAPIButton", "OpenAIButton"});
    CheckLayout(run, size, {items}, containers, {"SetAPIButton", "OpenAIButton"});
  }
}

class CompanionScreenTest : public ::testing::Test {
 protected:
  // Only the first key, the one for chat and transcription, is replaced; the other two keep their
  // defaults.
  CompanionScreenTest() : server(CompanionKeys{kKey}) {}

  // Writes the settings and the script into the fixture's folder, runs the program to its end and
  // returns its output. A second call in the same test rewrites both files but passes the same
  // data folder again.
  RunResult Run(const std::string& scriptText, const std::string& scene = "Veloria",
                const std::string& settingsText = "") {
    std::ofstream(dir + "/settings.ini", std::ios::binary) << settingsText;
    std::ofstream(dir + "/run.script", std::ios::binary) << scriptText;
    const std::string base = server.BaseUrl();
    // Puts the user cache directory inside the test's own folder, so a run neither reads nor fills
    // the cache of the person running the tests.
    std::vector<std::string> env = {"XDG_CACHE_HOME=" + dir + "/cache"};
    // The companion scene gets the fixture's server for both services. The start screen gets empty
    // addresses, because its test begins with an empty address field and types its own.
    if (scene == "Veloria") {
      env.push_back("VELORIA_CHAT_BASE_URL=" + base);
      env.push_back("VELORIA_STT_BASE_URL=" + base);
    } else {
      env.push_back("VELORIA_CHAT_BASE_URL=");
      env.push_back("VELORIA_STT_BASE_URL=");
    }
    RunResult r = RunVeloria({"--headless", "--scene", scene, "--settings", dir + "/settings.ini", "--script",
                              dir + "/run.script", "--data-dir", dir + "/data"},
                             env, dir);
    // Checked after each run, on both streams: no output may contain the key, whatever the script
    // did. These are non-fatal, so the caller still gets the result for its own checks.
    EXPECT_EQ(r.out.find(kKey), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(kKey), std::string::npos) << r.err;
    return r;
  }
  // The questions the chat service received, in order.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    // A question is the last message of a request, since a request may carry earlier messages
    // before it. The contains test skips a body that did not parse, for which the server records
    // null.
    for (const auto& req : server.Requests())
      if (req.service == CompanionService::Chat && req.json.contains("messages"))
        out.push_back(req.json["messages"].back()["content"].get<std::string>());
    return out;
  }

  CompanionServer server;
  std::string dir = TempFolder("companion-screen");
};

TEST_F(CompanionScreenTest, TypedQuestionsAreAskedByEnterAndSendAndBlankOnesAreNot) {
  server.SetChatReply("Blue, like the sea at dawn!");
  // Four submissions are tried. Three spaces with Send must leave the introduction text in place.
  // The first question goes out by type alone, as the empty field right after it shows, and the
  // status is read before settle, while the reply is still pending. The second has outer spaces
  // and uses Send; the third activates the field and presses the return key. Each settle lets a
  // reply finish before the next question.
  const RunResult r = Run(
      "store-set string apikey sk-e2e-Quiet7Harbor9Lantern\n"
      "frames 2\n"
      "type QuestionField \"   \"\n"
      "click SendButton\n"
      "settle\n"
      "expect-text DialogText \"Click Start for the character to introduce themselves.\"\n"
      "type QuestionField \"What is your favourite colour?\"\n"
      "expect-text QuestionField \"\"\n"
      "text StatusText\n"
      "settle\n"
      "frames 1\n"
      "expect-text DialogText \"Blue, like the sea at dawn!\"\n"
      "set QuestionField TextInput text \"  And what do you like to eat?  \"\n"
      "click SendButton\n"
      "expect-text QuestionField \"\"\n"
      "settle\n"
      "set QuestionField TextInput text \"One more, by Enter\"\n"
      "call QuestionField TextInput Activate\n"
      "key return down\n"
      "key return up\n"
      "expect-text QuestionField \"\"\n"
      "settle\n"
      "frames 1\n"
      "get GameLogic AIManager _chatHistoryCount\n");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The exact list shows three things: the blank input sent nothing, the outer spaces of the
  // second question were removed, and each question was sent once and in order.
  EXPECT_EQ(Questions(), (std::vector<std::string>{"What is your favourite colour?", "And what do you like to eat?",
                                                   "One more, by Enter"}));
  EXPECT_NE(r.out.find("StatusText: (AI is thinking) You said: <color=#fffcc5ff>What is your favourite colour?</color>"),
            std::string::npos)
      << r.out;
  // Three questions with one reply each make six history entries; the blank input adds none.
  EXPECT_NE(r.out.find("GameLogic.AIManager._chatHistoryCount = 6"), std::string::npos) << r.out;
}

TEST_F(CompanionScreenTest, ALongReplyWrapsAndScrollsInsideTheDialogPanel) {
  std::string reply;
  // Builds numbered words until the text reaches 991 characters, then cuts it to that length.
  // "word0" to "word137" with their spaces make 994, so the last word is cut to "word1".
  for (int i = 0; reply.size() < 991; ++i) reply += "word" + std::to_string(i) + " ";
  reply.resize(991);
  server.SetChatReply(reply);
  const RunResult r = Run(
      "store-set string apikey sk-e2e-Quiet7Harbor9Lantern\n"
      "frames 2\n"
      "type QuestionField \"Tell me everything\"\n"
      "settle\n"
      "frames 3\n"
      "get DialogScroll ScrollView contentHeight\n"
      "get DialogScroll ScrollView scrollPosition\n"
      "get DialogScroll RectPlacement rectMin\n"
      "get DialogScroll RectPlacement rectMax\n"
      "get DialogPanel RectPlacement rectMin\n"
      "get DialogPanel RectPlacement rectMax\n"
      "get StatusScroll RectPlacement rectMax\n"
      "get Canvas Canvas scaleFactor\n");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const float content = PrintedFloat(r.out, "DialogScroll.ScrollView.contentHeight");
  const float scrolled = PrintedFloat(r.out, "DialogScroll.ScrollView.scrollPosition");
  const glm::vec3 viewMin = e2e::PrintedVec3(Printed(r.out, "DialogScroll.RectPlacement.rectMin").back());
  const glm::vec3 viewMax = e2e::PrintedVec3(Printed(r.out, "DialogScroll.RectPlacement.rectMax").back());
  const glm::vec3 panelMin = e2e::PrintedVec3(Printed(r.out, "DialogPanel.RectPlacement.rectMin").back());
  const glm::vec3 panelMax = e2e::PrintedVec3(Printed(r.out, "DialogPanel.RectPlacement.rectMax").back());
  const glm::vec3 statusMax = e2e::PrintedVec3(Printed(r.out, "StatusScroll.RectPlacement.rectMax").back());
  const float scale = PrintedFloat(r.out, "Canvas.Canvas.scaleFactor");
  // Rects are in screen pixels while contentHeight and scrollPosition are not: a view 300 pixels
  // high at scale 1.5 is 200 high for this comparison.
  const float viewHeight = (viewMax.y - viewMin.y) / scale;  // layout pixels, as the scroll view counts
  // Wrapped in the panel's width onto more lines than the view shows, and scrolled so the end is visible.
  EXPECT_GT(content, 2 * viewHeight) << r.out;
  // The position counts from the top, so the end of the text is in view when it equals content
  // minus view height: 900 of content in a view of 200 gives 700.
  EXPECT_NEAR(scrolled, content - viewHeight, 0.5) << r.out;
  // The view (and the text it clips) stays in the panel, above the status line.
  EXPECT_TRUE(Inside(Box{viewMin.x, viewMin.y, viewMax.x, viewMax.y}, Box{panelMin.x, panelMin.y, panelMax.x, panelMax.y}));
  // Y grows upwards here: the lower edge of the dialog view must not come below the upper edge of
  // the status view, give or take half a pixel.
  EXPECT_GE(viewMin.y, statusMax.y - 0.5f);

  // The mouse wheel over the view scrolls back up through the reply.
  const glm::vec3 centre = (viewMin + viewMax) * 0.5f;
  // A second run repeats the same question so the view has the same rect and starts from the same
  // scrolled position, then puts the pointer at the centre found in the first run. The axis is set
  // back to 0 after one frame; left at 0.1, it would scroll again in the next frame and the
  // distance would no longer be one notch.
  const RunResult wheel = Run(
      "store-set string apikey sk-e2e-Quiet7Harbor9Lantern\n"
      "frames 2\n"
      "type QuestionField \"Tell me everything\"\n"
      "settle\n"
      "frames 3\n"
      "pointer " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n"
      "axis \"Mouse ScrollWheel\" 0.1\n"
      "frames 1\n"
      "axis \"Mouse ScrollWheel\" 0\n"
      "frames 1\n"
      "get DialogScroll ScrollView scrollPosition\n"
      "get DialogScroll ScrollView scrollSensitivity\n");
  ASSERT_EQ(wheel.exitCode, 0) << wheel.out << wheel.err;
  const float after = PrintedFloat(wheel.out, "DialogScroll.ScrollView.scrollPosition");
  const float notch = PrintedFloat(wheel.out, "DialogScroll.ScrollView.scrollSensitivity");
  EXPECT_GE(notch, 30) << "a notch moves at least a line";
  // One notch towards the top lowers the position by exactly the scroll sensitivity, measured from
  // the end position of the first run.
  EXPECT_NEAR(after, scrolled - notch, 0.5) << wheel.out;
}

TEST_F(CompanionScreenTest, TheStartScreenRefusesABadAddressAndSavesAGoodOne) {
  // The Title check after the ftp address shows that the start screen is still open; the
  // DialogText check after the good ones shows that the companion scene has replaced it. The
  // settings file starts with a comment and an unrelated setting, to see what saving does to them.
  const RunResult r = Run(
      "frames 1\n"
      "expect-text ChatBaseUrl \"\"\n"
      "type OpenAIAPI sk-e2e-Quiet7Harbor9Lantern\n"
      "type ChatBaseUrl \"ftp://example.org\"\n"
      "click SetAPIButton\n"
      "frames 2\n"
      "text StartMessage\n"
      "expect-text Title \"<b>Veloria</b>\"\n"
      "type ChatBaseUrl \"http://127.0.0.1:9\"\n"
      "type SttBaseUrl \"http://127.0.0.1:9/stt\"\n"
      "click SetAPIButton\n"
      "frames 2\n"
      "expect-text DialogText \"Click Start for the character to introduce themselves.\"\n"
      "text SetupLine\n",
      "Start", "# mine\nmax_fps = 30\n");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("StartMessage: The chat service address must look like https://host[:port][/prefix]: the "
                       "scheme must be http or https"),
            std::string::npos)
      << r.out;
  // Comparing the whole file proves that the comment and max_fps survive, that both addresses are
  // appended in this order, and that nothing else, such as the typed key or the refused address,
  // was written.
  EXPECT_EQ(ReadFile(dir + "/settings.ini"),
            "# mine\nmax_fps = 30\nchat_base_url = http://127.0.0.1:9\nstt_base_url = http://127.0.0.1:9/stt\n");
  // Both addresses are in use in the companion scene at once: no setting is reported missing.
  EXPECT_NE(r.out.find("SetupLine: \n"), std::string::npos) << r.out;
}

// WCAG contrast ratio of two colours (channels 0..1, taken as sRGB).
float Contrast(glm::vec3 a, glm::vec3 b) {
  // Undoes the sRGB transfer curve, because luminance is defined on linear light; the short linear
  // branch covers the darkest values.
  const auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const auto lum = [&](glm::vec3 c) { return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b); };
  const float la = lum(a), lb = lum(b);
  // Taking the larger luminance first makes the argument order irrelevant. The 0.05 keeps the
  // divisor above zero: white on black gives 1.05 / 0.05 = 21, the highest possible ratio.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Reads a colour printed as "(r, g, b, a)". sscanf stops at the first mismatch, so components it
// did not reach stay 0.
glm::vec4 PrintedVec4(const std::string& text) {
  glm::vec4 v(0);
  std::sscanf(text.c_str(), "(%f, %f, %f, %f)", &v.x, &v.y, &v.z, &v.w);
  return v;
}

// Applies a label's minimumLuminance to a colour by mixing in just enough white. With luminance
// 0.2 and a minimum of 0.6 the share is 0.4 / 0.8 = 0.5, and 0.2 + 0.8 * 0.5 gives 0.6. The
// weights are applied to the channels as they are, without the linear conversion Contrast uses.
// For a minimum up to 1 the divisor stays positive, because l is below the minimum.
glm::vec3 Lifted(glm::vec3 c, float minimum) {
  const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  if (l >= minimum) return c;
  return c + (glm::vec3(1) - c) * ((minimum - l) / (1 - l));
}

TEST(ConsoleContrast, LogLinesOfEverySeverityAreReadableWhateverTheRoomBehind) {
  const std::string dir = TempFolder("console-contrast");
  // The backdrop, text colour and minimum luminance are read from the running scene, so a change
  // to the console's look is tested without editing numbers here.
  std::ofstream(dir + "/c.script") << "frames 2\nget ZuConsole Image color\nget ZuConsoleText Label color\n"
                                      "get ZuConsoleText Label minimumLuminance\n";
  const RunResult r = RunVeloria({"--headless", "--scene", "Veloria", "--script", dir + "/c.script", "--data-dir",
                                  dir + "/data"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const glm::vec4 backdrop = PrintedVec4(Printed(r.out, "ZuConsole.Image.color").back());
  const glm::vec4 text = PrintedVec4(Printed(r.out, "ZuConsoleText.Label.color").back());
  const float minimum = PrintedFloat(r.out, "ZuConsoleText.Label.minimumLuminance");
  // The colours the console gives plain lines, warnings ($), errors (4), assertions (@) and exceptions (#).
  const struct {
    const char* what;
    glm::vec3 color;
  } lines[] = {{"plain", glm::vec3(text)},
               {"warning", glm::vec3(255, 252, 197) / 255.f},
               {"error", glm::vec3(180, 0, 0) / 255.f},
               {"assertion", glm::vec3(255, 205, 201) / 255.f},
               {"exception", glm::vec3(255, 143, 243) / 255.f}};
  // The room behind may be anything from black to white; what shows through the backdrop is its alpha's rest.
  for (const glm::vec3 room : {glm::vec3(0), glm::vec3(1), glm::vec3(0.9f, 0.8f, 0.6f)}) {
    // Ordinary alpha blending: a black backdrop with alpha 0.8 over a white room leaves 0.2 in
    // each channel.
    const glm::vec3 behind = glm::vec3(backdrop) * backdrop.a + room * (1 - backdrop.a);
    // 4.5 is the contrast WCAG level AA asks for with text of normal size.
    for (const auto& line : lines)
      EXPECT_GE(Contrast(Lifted(line.color, minimum), behind), 4.5f)
          << line.what << " over a room of (" << room.r << ", " << room.g << ", " << room.b << ")";
  }
}

TEST(HeadlessRun, AWindowRunWithoutADisplaySaysItRunsHeadlessAndWhy) {
  const std::string dir = TempFolder("no-display");
  const std::string line = "veloria: running headless: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n";
  // One command line and whether the notice is expected on stderr.
  struct Case {
    std::vector<std::string> args;
    bool says;
  } cases[] = {
      {{"--scene", "Start", "--frames", "1", "--data-dir", dir + "/data"}, true},
      {{"--headless", "--scene", "Start", "--frames", "1", "--data-dir", dir + "/data"}, false},
  };
  for (const Case& c : cases) {
    // Both cases run with the display variables emptied, so the --headless flag is the only
    // difference: a run that asked for headless has nothing to explain and must stay quiet.
    const RunResult r = RunVeloria(c.args, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const size_t at = r.err.find(line);
    EXPECT_EQ(at != std::string::npos, c.says) << r.err;
    // Searching again from one past the first match finds a repeated notice.
    if (at != std::string::npos) EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said once";
    EXPECT_EQ(r.out.find("running headless"), std::string::npos) << "not on stdout";
  }
}

}  // namespace
