// Recording the player's question: capture from the default microphone, the trimmed 16-bit WAV file, and the
// hand-over to the conversation manager for transcription.
#include "companion/mic_recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

#include "companion/ai_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/audio_file.h"

using namespace veloria;

namespace {
// Gives nullptr when the world has no audio service; both callers check for it.
Microphone* MicOf(World& world) {
  AudioSystem* audio = world.Services().audio;
  return audio ? &audio->Mic() : nullptr;
}
}  // namespace

void MicRecorder::StartRecording() {
  Log::Info("Starting recording system");
  Microphone* mic = MicOf(GetWorld());
  // At most 30 s × 22050 samples, that is 661500, are asked for.
  if (!mic || !mic->Start("", false, kLengthSeconds, kSampleRate)) {
    Log::Error("the microphone could not start recording");
    isRecording = false;
    return;
  }
  // Set only after the microphone has started; after a failed start, StopRecordingAndProcess and
  // Destroy therefore do nothing.
  isRecording = true;
  std::cout << "Recording audio..." << std::endl;
}

// Shared by the normal stop and by Destroy. It leaves the clip in audioClip and writes no file.
void MicRecorder::EndCapture() {
  Log::Info("Recording stopped");
  if (Microphone* mic = MicOf(GetWorld())) {
    mic->End();
    audioClip = mic->Clip();
  }
  isRecording = false;
}

void MicRecorder::StopRecordingAndProcess(std::string outputFileName) {
  if (!isRecording) return;
  EndCapture();
  // The completed name is used for both writing and transcription, so the manager is given the
  // file that was really written.
  const std::string path = WithWavExtension(std::move(outputFileName));
  AIManager* manager = GetComponent<AIManager>();
  std::string error;
  // Without a clip the writer is not called and error stays empty, which is why the message below
  // supplies its own reason.
  if (!audioClip || !WriteWav16(path, TrimmedForWav(audioClip->pcm), &error)) {
    Log::Error("the recording could not be saved: " + (audioClip ? error : std::string("nothing was captured")));
    if (manager) manager->UpdateStatusText("Could not save the recording");
    return;
  }
  if (manager)
    manager->ProcessMicAudioByFileName(path);
  else
    Log::Warning("there is no conversation manager on " + Object().name + " to transcribe the recording");
}

void MicRecorder::Destroy() {
  // The flag is cleared by EndCapture, so a Destroy call followed by OnDestroy ends the capture
  // only once.
  if (isRecording) EndCapture();
}

void MicRecorder::OnDestroy() { Destroy(); }

PcmBuffer MicRecorder::TrimmedForWav(const PcmBuffer& pcm) {
  PcmBuffer out;
  // At least one channel, since the frame count below divides by it.
  out.channels = std::max(pcm.channels, 1);
  out.sampleRate = pcm.sampleRate;
  // Each value becomes the 16-bit number the file holds (times 32767, truncated toward zero) and back, so the
  // WAV writer stores exactly that number.
  std::vector<float> quantised(pcm.samples.size());
  for (size_t i = 0; i < pcm.samples.size(); ++i) {
    // Values outside -1 to 1 would not fit into 16 bits after scaling.
    const float clamped = std::clamp(pcm.samples[i], -1.0f, 1.0f);
    // 0.5 becomes 16383.5, is cut to 16383 and divided back; 0.00002 becomes 0.66 and is cut to 0,
    // so it counts as silence.
    quantised[i] = std::trunc(clamped * 32767.0f) / 32767.0f;
  }
  const size_t channels = size_t(out.channels);
  // Whole frames only: the division drops leftover samples that do not fill one.
  const size_t frames = quantised.size() / channels;
  // The comparison with 0 is exact because it looks at the quantised values. One sounding channel
  // is enough to keep a frame.
  auto silent = [&](size_t frame) {
    for (size_t c = 0; c < channels; ++c)
      if (quantised[frame * channels + c] != 0.0f) return false;
    return true;
  };
  // The kept range is [first, last). For mono 0, 0, 0.5, 0, 0.3, 0 it becomes [2, 5): three
  // frames, with the silence in the middle kept. Empty input gives an empty result.
  size_t first = 0, last = frames;
  while (first < frames && silent(first)) ++first;
  while (last > first && silent(last - 1)) --last;
  if (first == frames) first = 0, last = frames;  // all silent: nothing is cut
  // Frame numbers are multiplied by the channel count, so a cut never splits a frame.
  out.samples.assign(quantised.begin() + long(first * channels), quantised.begin() + long(last * channels));
  return out;
}

std::string MicRecorder::WithWavExtension(std::string fileName) {
  // A name under four characters has an empty tail and so gets the extension. "clip" becomes
  // "clip.wav", "clip.mp3" becomes "clip.mp3.wav" and "clip.WAV" stays as it is.
  std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : std::string();
  // Taken as unsigned char because tolower is undefined for negative values, which bytes outside
  // ASCII can have.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (tail != ".wav") fileName += ".wav";
  return fileName;
}

VELORIA_REGISTER(MicRecorder, Behaviour) {
  // Shows the length in seconds in place of the audio, 0 without a clip.
  type.Property("audioClip", ValueType::Double,
                [](const MicRecorder& r) { return Value(r.audioClip ? r.audioClip->LengthSeconds() : 0.0); });
  type.Field("isRecording", &MicRecorder::isRecording);
  type.Op("StartRecording", &MicRecorder::StartRecording);
  type.Op("StopRecordingAndProcess", &MicRecorder::StopRecordingAndProcess);
  type.Op("Destroy", &MicRecorder::Destroy);
  type.Op("IsRecording", &MicRecorder::IsRecording);
}
