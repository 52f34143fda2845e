// The lip-sync walk: a resumable routine object over the dialog line's text, driven by ChangeValue frame by frame.
#include "companion/lip_sync.h"

#include <algorithm>

#include "companion/ai_manager.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/speech/speech_services.h"

using namespace veloria;

namespace {

// Length in bytes of the UTF-8 character that starts with this byte (1 for a stray continuation byte).
size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  // Bytes from 0xF8 up start no UTF-8 character and count as 1, so the walk still moves forward. A
  // lead byte of 0xC3 gives 2, 0xED gives 3.
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The classes of letters in the order they are looked up.
struct LetterClass {
  const char* name;
  // A pointer to member, so one constant table serves every object while each object keeps its own
  // letter lists.
  std::vector<char> TalkWithLipSync::*list;
};
constexpr LetterClass kClasses[] = {
    {"A", &TalkWithLipSync::listA}, {"I", &TalkWithLipSync::listI}, {"U", &TalkWithLipSync::listU},
    {"E", &TalkWithLipSync::listE}, {"O", &TalkWithLipSync::listO}, {"M", &TalkWithLipSync::listM},
};

// The mouth weight a vowel class moves, or nullptr ("M" opens the A shape).
float* Weight(TalkWithLipSync& t, const std::string& vowel) {
  // "M" has to map to the A weight here as well, so that ChangeValue can lower that weight again
  // once "M" has become the old vowel.
  if (vowel == "A" || vowel == "M") return &t._A_Value;
  if (vowel == "I") return &t._I_Value;
  if (vowel == "U") return &t._U_Value;
  if (vowel == "E") return &t._E_Value;
  if (vowel == "O") return &t._O_Value;
  return nullptr;
}

}  // namespace

bool TalkWithLipSync::LipSyncRoutine::MoveNext(TalkWithLipSync& owner) {
  switch (m_step) {
    case Step::Done:
      return false;
    case Step::Begin:
      // Only one walk may run per object: a new one that finds the flag set finishes without
      // touching the text. ResetPass therefore clears the flag before a fresh walk starts.
      if (owner.isRunning) {
        m_step = Step::Done;
        return false;
      }
      owner.isRunning = true;
      // Without a given text the dialog line is copied at this first step, so later changes to the
      // label do not disturb the walk. A missing manager or label gives an empty text, which ends
      // at once.
      if (!m_given)
        m_text = owner.aimanager && owner.aimanager->dialogText ? owner.aimanager->dialogText->text : std::string();
      m_position = 0;
      return Advance(owner);
    case Step::Waiting:
      // Steps over the whole character, so the later bytes of a multi-byte one do not use up turns
      // of their own. A character cut off at the end may carry the position past the size, which
      // Advance accepts as the end.
      m_position += CharacterLength(static_cast<unsigned char>(m_text[m_position]));
      return Advance(owner);
  }
  return false;
}

// Takes up the character at the current position and waits, or ends the walk after the last one.
bool TalkWithLipSync::LipSyncRoutine::Advance(TalkWithLipSync& owner) {
  if (m_position >= m_text.size()) {
    m_text.clear();
    owner.isRunning = false;
    owner.ResetValue();
    m_step = Step::Done;
    return false;
  }
  const char c = m_text[m_position];
  // The first class that lists the letter wins. A character in no class leaves newVowel as it is,
  // normally empty after ChangeValue, so the mouth opens for no new shape during that turn.
  for (const LetterClass& letters : kClasses) {
    const std::vector<char>& list = owner.*letters.list;
    if (std::find(list.begin(), list.end(), c) != list.end()) {
      Log::Info(letters.name);
      owner.newVowel = letters.name;
      break;
    }
  }
  // Hands over to OnFrame, which now calls ChangeValue each frame until the character's turn is
  // over.
  owner.changing = true;
  m_step = Step::Waiting;
  return true;
}

Routine TalkWithLipSync::Run() {
  // A routine that stays suspended for a whole second goes on by itself; ChangeValue normally stops it first.
  while (lipSyncRoutine.MoveNext(*this)) co_await Seconds(1);
}

void TalkWithLipSync::StartLipSync() {
  // Stopping first keeps at most one runner. The position lives in lipSyncRoutine, not in the
  // runner, so a new runner carries on where the last one stopped, and a finished walk gets none.
  StopLipSync();
  if (!lipSyncRoutine.Finished()) m_runner = StartRoutine(Run());
}

void TalkWithLipSync::StopLipSync() {
  if (m_runner) StopRoutine(m_runner);
  m_runner = {};
}

void TalkWithLipSync::OnStart() {
  if (SceneObject* logic = GetWorld().Find("GameLogic")) aimanager = Ref<AIManager>(logic->GetComponent<AIManager>());
  lipSyncRoutine = LipSyncRoutine();
  _proxy = Ref<BlendShapeProxy>(GetComponent<BlendShapeProxy>());
  listA = {'A', 'a'};
  listI = {'I', 'i'};
  listU = {'U', 'u'};
  listE = {'E', 'e'};
  listO = {'O', 'o'};
  listM = {'M', 'm'};
  // Comes last because the walk reads the manager's dialog line and the letter lists filled above.
  StartLipSync();
}

// A piece that starts playing starts a pass over its text; the end of the speech ends the pass.
void TalkWithLipSync::FollowSpeech() {
  SpeechServices* speech = GetWorld().Services().speech;
  if (!speech) return;
  const TextToSpeech& tts = speech->Speech();
  // The remembered number keeps a piece from restarting its pass on every frame: 5, 5, 6 starts
  // two passes. A 0 between pieces changes nothing while the device is still speaking.
  if (const uint64_t heard = tts.HeardPiece(); heard && heard != m_heardPiece) {
    m_heardPiece = heard;
    m_followingSpeech = true;
    StartPassOver(tts.HeardPieceText());
  } else if (m_followingSpeech && !tts.IsSpeaking()) {
    m_heardPiece = 0;
    m_followingSpeech = false;
    EndPass();
  }
}

void TalkWithLipSync::OnFrame() {
  FollowSpeech();
  // The weights are sent before ChangeValue moves them, so a step shows on the next frame, whereas
  // a reset made by FollowSpeech shows at once.
  if (BlendShapeProxy* proxy = _proxy.Get())
    proxy->SetValues({{"A", _A_Value},
                      {"I", _I_Value},
                      {"U", _U_Value},
                      {"E", _E_Value},
                      {"O", _O_Value},
                      {"Blink", _Blink_Value},
                      {"Fun", _Fun_Value}});
  if (isRunning && changing) ChangeValue();
}

void TalkWithLipSync::reread() {
  isRunning = true;
  changing = true;
  StartLipSync();
}

void TalkWithLipSync::ChangeValue() {
  // Cancels the one-second wait in Run, so that the count of ten calls, not the timer, decides
  // when the next character is taken up.
  StopLipSync();
  ++n;
  if (n == 10) {
    changing = false;
    n = 0;
    oldVowel = newVowel;
    newVowel.reset();
    StartLipSync();
    return;
  }
  if (oldVowel)
    if (float* w = Weight(*this, *oldVowel)) *w -= 0.1f;
  if (newVowel) {
    if (*newVowel == "M") {
      // "M" starts from a closed mouth: the first call drops the old vowel and zeroes all shapes
      // instead of fading them, then A climbs from 0.1 to about 0.9.
      if (n == 1) {
        oldVowel.reset();
        ResetValue();
        _A_Value = 0.1f;
      } else {
        _A_Value += 0.1f;
      }
    } else if (float* w = Weight(*this, *newVowel)) {
      *w += 0.1f;
    }
  }
}

// Blink and Fun are left alone, as they are not part of the spoken shapes.
void TalkWithLipSync::ResetValue() { _A_Value = _I_Value = _U_Value = _E_Value = _O_Value = 0; }

void TalkWithLipSync::ResetPass() {
  // The runner is stopped before the state is cleared. The walk itself stays, so callers replace
  // lipSyncRoutine afterwards.
  StopLipSync();
  isRunning = false;
  changing = false;
  n = 0;
  oldVowel.reset();
  newVowel.reset();
  ResetValue();
}

void TalkWithLipSync::StartPass() {
  ResetPass();
  lipSyncRoutine = LipSyncRoutine();
  StartLipSync();
}

void TalkWithLipSync::StartPassOver(std::string text) {
  ResetPass();
  lipSyncRoutine = LipSyncRoutine(std::move(text));
  StartLipSync();
}

void TalkWithLipSync::EndPass() {
  ResetPass();
  // Leaves a finished walk in place, so a later StartLipSync, for instance through reread, has
  // nothing to resume.
  lipSyncRoutine = LipSyncRoutine(std::string());
  lipSyncRoutine.MoveNext(*this);  // an empty walk ends at once, leaving the routine finished
}

namespace {
Value OptionalText(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }
}  // namespace

VELORIA_REGISTER(TalkWithLipSync, Behaviour) {
  type.Field("_proxy", &TalkWithLipSync::_proxy);
  type.Field("_A_Value", &TalkWithLipSync::_A_Value);
  type.Field("_I_Value", &TalkWithLipSync::_I_Value);
  type.Field("_U_Value", &TalkWithLipSync::_U_Value);
  type.Field("_E_Value", &TalkWithLipSync::_E_Value);
  type.Field("_O_Value", &TalkWithLipSync::_O_Value);
  type.Field("_Blink_Value", &TalkWithLipSync::_Blink_Value);
  type.Field("_Fun_Value", &TalkWithLipSync::_Fun_Value);
  type.Field("isRunning", &TalkWithLipSync::isRunning);
  type.Field("changing", &TalkWithLipSync::changing);
  type.Field("n", &TalkWithLipSync::n);
  // Both vowels are optional, so they are exposed through read functions that give an empty Value,
  // not an empty text, when there is none.
  type.Property("oldVowel", ValueType::String, [](const TalkWithLipSync& t) { return OptionalText(t.oldVowel); });
  type.Property("newVowel", ValueType::String, [](const TalkWithLipSync& t) { return OptionalText(t.newVowel); });
  type.Field("aimanager", &TalkWithLipSync::aimanager);
  type.Op("reread", &TalkWithLipSync::reread);
  // A call by name counts as one of the ten steps of the current letter, just like the call from
  // OnFrame.
  type.Op("ChangeValue", &TalkWithLipSync::ChangeValue);
  type.Op("ResetValue", &TalkWithLipSync::ResetValue);
  type.Op("StartPass", &TalkWithLipSync::StartPass);
  type.Op("EndPass", &TalkWithLipSync::EndPass);
}
