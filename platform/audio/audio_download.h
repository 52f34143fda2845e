// Audio downloads: an HTTP reply holding MP3 bytes turned into a clip.
#pragma once

#include <string>

#include "platform/audio/clip.h"
#include "platform/net/http.h"

namespace veloria {

/// Decodes a successful MP3 reply into a clip; nullptr with the reason in *error for a failed transfer or bad data.
ClipPtr ClipFromMp3Reply(const HttpResult& reply, std::string name, std::string* error);

}  // namespace veloria
