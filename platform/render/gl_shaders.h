// The GL executor's built-in shader programs as GLSL 3.30 core sources, by name. Private to the gl_* files.
//
// Programs: "lit" (meshes, instanced and skinned: vertex colours x material x texture x tint, hemisphere
// ambient, sun and moon, point lights, the sun's shadow map, fog, tone map), "shadow" (depth only, instanced
// and skinned), "plain" (one colour; stands in for "lit" or "water" when they do not compile), "sky" (a screen
// filling triangle at depth 1), "water", "billboard" (instanced camera-facing quads) and "line" (ribbons).
#pragma once

#include <string>

namespace veloria::gl {

/// The vertex and fragment sources of one program.
struct ShaderCode {
  std::string vertex;
  std::string fragment;
};

/// The sources of a built-in program; empty sources for an unknown name.
ShaderCode BuiltInShader(const std::string& name);

}  // namespace veloria::gl
