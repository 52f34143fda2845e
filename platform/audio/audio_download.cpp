// MP3 replies into clips.
#include "platform/audio/audio_download.h"

#include "platform/media/audio_file.h"

namespace veloria {

// Passes an HTTP reply through two gates, transfer outcome first and MP3 decoding second; failing
// either gives nullptr, and the reason is written only when the caller passed an error string.
ClipPtr ClipFromMp3Reply(const HttpResult& reply, std::string name, std::string* error) {
  if (reply.outcome != HttpOutcome::Success) {
    if (error) *error = reply.error.empty() ? "the download failed" : reply.error;
    return nullptr;
  }
  std::string why;
  std::optional<PcmBuffer> pcm = DecodeMp3(reply.body.data(), reply.body.size(), &why);
  if (!pcm) {
    if (error) *error = "the downloaded audio is not MP3: " + why;
    return nullptr;
  }
  return AudioClip::Make(std::move(name), std::move(*pcm));
}

}  // namespace veloria
