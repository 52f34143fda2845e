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

/// What a "lit" or "water" program is compiled for. Each switch is fixed in the program's source rather than
/// tested at every pixel: a software rasteriser runs both sides of a branch, so a branch left to a uniform would
/// cost every pixel as much as when it is taken.
struct ShaderFeatures {
  bool unlit = false;     // "lit" only: the colour as given, with its glow, and no lighting
  bool textured = false;  // "lit" only: the material's texture is sampled
  bool shadows = false;   // the sun's shadow map is read
  bool sun = true;        // the sun gives light
  bool moon = true;       // the moon gives light
  int fogMode = 0;        // 0 none, 1 linear, 2 exponential, 3 exponential squared

  /// The switches as preprocessor lines, put in front of the fragment source.
  std::string Defines() const;
  /// A short text naming this combination, part of the program cache's key.
  std::string Key() const;
};

/// The sources of a built-in program; empty sources for an unknown name. Only "lit" and "water" read `features`.
ShaderCode BuiltInShader(const std::string& name, const ShaderFeatures& features = {});

}  // namespace veloria::gl
