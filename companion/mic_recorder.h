// The microphone recorder of the companion screen: records up to 30 seconds at 22050 Hz mono from the default
// microphone, and on stop writes the recording as a 16-bit PCM WAV file without its silent ends and hands the
// file to the conversation manager on the same object for transcription.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "platform/media/pcm.h"

/// Records the player's question for the speech-to-text service.
class MicRecorder : public veloria::Behaviour {
 public:
  /// Samples per second of a recording.
  static constexpr int kSampleRate = 22050;
  /// Longest recording in seconds; capture ends by itself when it is full.
  static constexpr int kLengthSeconds = 30;

  /// The current or last recording.
  veloria::ClipPtr audioClip;
  /// True between start and stop.
  bool isRecording = false;

  /// Starts recording from the default microphone.
  void StartRecording();
  /// Ends the recording, writes it as a WAV file (".wav" appended when missing) and has it transcribed;
  /// nothing when not recording.
  void StopRecordingAndProcess(std::string outputFileName);
  /// Ends a running recording without writing it.
  void Destroy();
  /// Whether a recording runs.
  bool IsRecording() const { return isRecording; }

  /// The recording as the WAV file holds it: each value times 32767 truncated toward zero, with the frames at
  /// both ends that become silent left out (all of it kept when every frame is silent).
  static veloria::PcmBuffer TrimmedForWav(const veloria::PcmBuffer& pcm);
  /// The file name with ".wav" appended unless it already ends in ".wav" in any letter case.
  static std::string WithWavExtension(std::string fileName);

  void OnDestroy() override;

 private:
  void EndCapture();
};
