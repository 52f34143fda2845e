// Lip-sync of the companion avatar: walks the dialog line's text one character at a time and, for each vowel
// letter, raises the matching mouth shape while the previous one falls, a tenth per frame; every frame the mouth
// shapes A, I, U, E, O and the expressions Blink and Fun go to the avatar's blend-shape proxy.
//
// The walk is a resumable routine object made once at scene start: stopping it keeps its place, starting it again
// continues from there at once, and once it has finished it stays finished. StartPass makes a fresh one over the
// dialog line's current text (the conversation manager starts one for every reply it speaks).
//
// While the device speaks, the mouth follows what is heard: each piece of speech (a sentence) that starts playing
// starts a pass over that piece's text, and when the speech ends, however it ends, the pass ends with the mouth
// closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/object.h"

class AIManager;

/// Moves the avatar's mouth along the dialog line's text.
class TalkWithLipSync : public veloria::Behaviour {
 public:
  /// The blend-shape proxy on the same object, taken at scene start.
  veloria::Ref<veloria::BlendShapeProxy> _proxy;
  /// Weights of the mouth shapes A, I, U, E, O; 0 at rest.
  float _A_Value = 0;
  float _I_Value = 0;
  float _U_Value = 0;
  float _E_Value = 0;
  float _O_Value = 0;
  /// Weights of the expressions Blink and Fun; never changed by this behaviour.
  float _Blink_Value = 0;
  float _Fun_Value = 0;
  /// The letters of each class.
  std::vector<char> listA, listI, listU, listE, listO, listM;
  /// True while a pass over a text is under way.
  bool isRunning = false;
  /// True while a transition between two letters is being animated.
  bool changing = false;
  /// Frames of the current transition so far (0 to 9).
  int n = 0;
  /// The class being lowered and the class being raised ("A", "I", "U", "E", "O", "M"), or absent.
  std::optional<std::string> oldVowel;
  std::optional<std::string> newVowel;
  /// The conversation manager on "GameLogic".
  veloria::Ref<AIManager> aimanager;

  /// isRunning and changing true, then stops and restarts the routine.
  void reread();
  /// One frame of a transition.
  void ChangeValue();
  /// Sets the five mouth weights to 0.
  void ResetValue();
  /// Starts a fresh pass over the dialog line's current text, ending a pass under way.
  void StartPass();
  /// Starts a fresh pass over the given text (the piece of speech being heard), ending a pass under way.
  void StartPassOver(std::string text);
  /// Ends a pass under way and closes the mouth.
  void EndPass();

  /// The resumable walk over one text.
  class LipSyncRoutine {
   public:
    /// A walk over the dialog line's text as it is when the walk begins.
    LipSyncRoutine() = default;
    /// A walk over the given text.
    explicit LipSyncRoutine(std::string text) : m_text(std::move(text)), m_given(true) {}
    /// Runs to the next wait; false once the walk has ended (and on every call after that).
    bool MoveNext(TalkWithLipSync& owner);
    /// Whether the walk has ended.
    bool Finished() const { return m_step == Step::Done; }

   private:
    enum class Step { Begin, Waiting, Done };
    bool Advance(TalkWithLipSync& owner);
    Step m_step = Step::Begin;
    std::string m_text;
    bool m_given = false;
    size_t m_position = 0;
  };
  /// The routine, made once at scene start and reused.
  LipSyncRoutine lipSyncRoutine;

  void OnStart() override;
  void OnFrame() override;

 private:
  void StartLipSync();
  void StopLipSync();
  void FollowSpeech();
  void ResetPass();
  veloria::Routine Run();
  veloria::RoutineHandle m_runner;
  uint64_t m_heardPiece = 0;      // the piece of speech the pass walks, 0 for none
  bool m_followingSpeech = false;  // whether the pass follows speech being heard
};
