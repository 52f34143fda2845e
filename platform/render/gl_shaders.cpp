// GLSL sources of the built-in programs. Colours arrive as they look on screen (sRGB) and are lit in linear
// light; every lit program ends with the same gentle tone map and gamma.
#include "platform/render/gl_shaders.h"

namespace veloria::gl {

namespace {

// Builds the GLSL text of the renderer's programs from string pieces. BuiltInShader picks a vertex
// and a fragment piece by name and puts the version line in front of both. For the lit and water
// fragments it also inserts the switches from ShaderFeatures and the shared lighting functions, in
// that order, because the lighting code tests the switches and the fragment bodies call the
// functions. The pieces are tied together by names and numbers alone: attribute locations must
// match the vertex layouts, and each "in" of a fragment needs the "out" of the same name and type
// in its vertex shader.
const char* const kHeader = "#version 330 core\n";

// Shared by the lit and water fragment programs: colour space, tone map, lights, shadow and fog. SHADOWS, SUN,
// MOON and FOG_MODE are defined when the program is compiled (see ShaderFeatures).
const char* const kLighting = R"GLSL(
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunRadiance;
uniform vec3 uMoonDir;
uniform vec3 uMoonRadiance;
uniform vec3 uAmbientSkyLinear;
uniform vec3 uAmbientGroundLinear;
uniform float uAmbientIntensity;
uniform float uReflectionIntensity;
uniform int uPointCount;
uniform vec4 uPointPosRange[16];
uniform vec3 uPointRadiance[16];
uniform mat4 uShadowMatrix;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowDistance;
uniform vec3 uFogColorLinear;
uniform vec3 uFogParams;

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

vec3 ToScreen(vec3 c) {
  // Exact below 0.8, then a soft shoulder toward 1 so bright highlights do not clip.
  vec3 over = max(c - 0.8, vec3(0.0));
  vec3 mapped = min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over / 0.2));
  return pow(mapped, vec3(1.0 / 2.2));
}

#if SHADOWS
float SunShadow(vec3 world, vec3 normal) {
  float texel = 1.0 / 2048.0;
  vec4 p = uShadowMatrix * vec4(world + normal * 0.08, 1.0);
  vec3 s = p.xyz / p.w * 0.5 + 0.5;
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) lit += texture(uShadowMap, vec3(s.xy + vec2(x, y) * texel * 1.5, s.z - 0.0015));
  lit /= 9.0;
  float fade = smoothstep(uShadowDistance * 0.85, uShadowDistance, length(world - uCameraPos));
  return mix(1.0, lit, uShadowStrength * (1.0 - fade));
}
#endif

// Linear albedo lit by the hemisphere, the sun (shadowed), the moon and the point lights.
vec3 Shade(vec3 albedo, vec3 n, vec3 world, float smoothness) {
  vec3 v = normalize(uCameraPos - world);
  float shininess = exp2(3.0 + smoothness * 8.0);
  float specular = mix(0.03, 0.7, smoothness) * uReflectionIntensity;
  vec3 ambient = mix(uAmbientGroundLinear, uAmbientSkyLinear, n.y * 0.5 + 0.5) * uAmbientIntensity;
  vec3 diffuse = ambient;
  vec3 highlight = vec3(0.0);

  vec3 l, h;
  float ndl;
#if SUN
  l = -uSunDir;
  ndl = max(dot(n, l), 0.0);
#if SHADOWS
  // Faces turned from the sun are unlit by it anyway: no shadow lookups for them.
  float shadow = ndl > 0.0 ? SunShadow(world, n) : 1.0;
#else
  float shadow = 1.0;
#endif
  h = normalize(l + v);
  diffuse += uSunRadiance * ndl * shadow;
  highlight += uSunRadiance * pow(max(dot(n, h), 0.0), shininess) * specular * shadow * step(0.0001, ndl);
#endif

#if MOON
  l = -uMoonDir;
  ndl = max(dot(n, l), 0.0);
  h = normalize(l + v);
  diffuse += uMoonRadiance * ndl;
  highlight += uMoonRadiance * pow(max(dot(n, h), 0.0), shininess) * specular * step(0.0001, ndl);
#endif

  // x is the distance over the light's range; everything below needs only its square.
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPosRange[i].xyz - world;
    float dist2 = dot(d, d);
    float x2 = dist2 / (uPointPosRange[i].w * uPointPosRange[i].w);
    if (x2 >= 1.0) continue;  // out of reach: no light from it
    l = d * inversesqrt(max(dist2, 1e-8));
    ndl = dot(n, l);
    if (ndl <= 0.0) continue;  // behind the surface
    float fall = 1.0 - x2 * x2;
    float attenuation = fall * fall / (1.0 + 10.0 * x2);
    h = normalize(l + v);
    diffuse += uPointRadiance[i] * ndl * attenuation;
    highlight += uPointRadiance[i] * pow(max(dot(n, h), 0.0), shininess) * specular * attenuation;
  }
  return albedo * diffuse + highlight;
}

vec3 Fog(vec3 color, vec3 world) {
#if FOG_MODE == 0
  return color;
#else
  float d = length(world - uCameraPos);
#if FOG_MODE == 1
  float f = clamp((d - uFogParams.y) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
#elif FOG_MODE == 2
  float f = 1.0 - exp(-uFogParams.x * d);
#else
  float f = 1.0 - exp(-(uFogParams.x * d) * (uFogParams.x * d));
#endif
  return mix(color, uFogColorLinear, f);
#endif
}
)GLSL";

// A mat4 attribute takes four locations, so aModel fills 6 to 9 and the tint starts at 10. Bone
// matrices lie in the buffer as four texels, one per column, and uBoneOffset counts matrices:
// offset 10 and bone 3 start at texel 52. Weights are used as given and must sum to 1, or the
// vertex is pulled toward the origin in vWorld. Normals need a non-zero scale on each axis: with x
// scaled by 2, n.x is divided by 4 and then multiplied by 2, which halves it as an inverse
// transpose would. The fragment shader restores the length.
const char* const kMeshVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in ivec4 aBones;
layout(location = 5) in vec4 aWeights;
layout(location = 6) in mat4 aModel;
layout(location = 10) in vec4 aTint;

uniform mat4 uViewProjection;
uniform bool uSkinned;
uniform samplerBuffer uBones;
uniform int uBoneOffset;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;

mat4 Bone(int i) {
  int b = (uBoneOffset + i) * 4;
  return mat4(texelFetch(uBones, b), texelFetch(uBones, b + 1), texelFetch(uBones, b + 2), texelFetch(uBones, b + 3));
}

void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec3 n = aNormal;
  if (uSkinned) {
    mat4 skin = Bone(aBones.x) * aWeights.x + Bone(aBones.y) * aWeights.y + Bone(aBones.z) * aWeights.z +
                Bone(aBones.w) * aWeights.w;
    p = skin * p;
    n = mat3(skin) * n;
  }
  vec4 world = aModel * p;
  vWorld = world.xyz;
  // The inverse transpose of rotation times scale, without inverting: divide by each axis's squared scale.
  mat3 m = mat3(aModel);
  vNormal = m * (n / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
  vColor = aColor * aTint;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
)GLSL";

// Relies on the lighting piece in front of it for ToLinear, Shade, Fog and ToScreen. Vertex
// colour, material and texture are multiplied as screen colours, and only the product is made
// linear. Back faces get their normal flipped, so a two-sided surface is lit on the side the
// viewer sees. Emission is added after the fog, so distance does not dim a glow, but before
// ToScreen, so a strong one rolls off softly. The unlit path skips fog and tone map and therefore
// needs the screen-space uEmission rather than the linear one. Alpha passes through untouched by
// either.
const char* const kLitFragment = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
out vec4 oColor;

uniform vec4 uMaterialColor;
uniform vec3 uEmission;        // as it looks, for unlit surfaces
uniform vec3 uEmissionLinear;  // the same glow in linear light
uniform float uSmoothness;
uniform sampler2D uTexture;

// UNLIT and TEXTURED are defined when the program is compiled, with the lighting's switches.
void main() {
  vec4 base = vColor * uMaterialColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
#if UNLIT
  // Exactly the colour given, with its glow.
  oColor = vec4(clamp(base.rgb + uEmission, 0.0, 1.0), base.a);
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 color = Fog(Shade(ToLinear(base.rgb), n, vWorld, uSmoothness), vWorld);
  color += uEmissionLinear;
  oColor = vec4(ToScreen(color), base.a);
#endif
}
)GLSL";

// Repeats the skinning and placement of kMeshVertex with the same attribute locations, leaving out
// normals, colours and texture coordinates, which depth does not need. A change to the bone layout
// or the blending there has to be made here too, or shadows will no longer fit the pose of the
// mesh that casts them.
const char* const kShadowVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in ivec4 aBones;
layout(location = 5) in vec4 aWeights;
layout(location = 6) in mat4 aModel;

uniform mat4 uViewProjection;
uniform bool uSkinned;
uniform samplerBuffer uBones;
uniform int uBoneOffset;

mat4 Bone(int i) {
  int b = (uBoneOffset + i) * 4;
  return mat4(texelFetch(uBones, b), texelFetch(uBones, b + 1), texelFetch(uBones, b + 2), texelFetch(uBones, b + 3));
}

void main() {
  vec4 p = vec4(aPosition, 1.0);
  if (uSkinned)
    p = (Bone(aBones.x) * aWeights.x + Bone(aBones.y) * aWeights.y + Bone(aBones.z) * aWeights.z +
         Bone(aBones.w) * aWeights.w) * p;
  gl_Position = uViewProjection * (aModel * p);
}
)GLSL";

// The rasteriser writes depth by itself, so there is nothing to compute and no colour output. No
// texture is sampled and nothing is discarded, so a surface with transparent texels casts the
// shadow of its whole triangles.
const char* const kShadowFragment = R"GLSL(
void main() {}
)GLSL";

// Can stand in for both instanced and single draws: uInstanced chooses between the per-instance
// matrix and tint and the uModel uniform. In the single case the tint is white, so the material
// colour comes out unchanged. It reads no bones or waves, so a skinned mesh appears in its unposed
// shape and water lies flat.
const char* const kPlainVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 6) in mat4 aModel;
layout(location = 10) in vec4 aTint;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform bool uInstanced;
out vec4 vTint;
void main() {
  mat4 model = uInstanced ? aModel : uModel;
  vTint = uInstanced ? aTint : vec4(1.0);
  gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)GLSL";

// The colour goes out as given, already in screen space, without lighting, fog or tone map. Alpha
// is the product of both alphas, so blended draws keep their transparency.
const char* const kPlainFragment = R"GLSL(
in vec4 vTint;
uniform vec4 uMaterialColor;
out vec4 oColor;
void main() { oColor = uMaterialColor * vTint; }
)GLSL";

// Needs no vertex buffer: vertex ids 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), a triangle
// whose long edge passes through (1,1) and so covers the whole screen without a seam. Setting z
// equal to w gives depth exactly 1, so the depth test must accept equal values for the sky to show
// where depth was cleared to 1.
const char* const kSkyVertex = R"GLSL(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";

// Each pixel's view ray comes from unprojecting a point on the far plane and subtracting the
// camera. Here uSunDir and uMoonDir point toward the discs, whereas the lighting piece uses the
// same names for the way the light travels. Layers go from back to front: the sun is added, but
// the moon is mixed in, so it hides stars behind it. Disc edges compare cosines, which grow toward
// the centre, and need radii above zero. About 1.5% of star cells pass the 0.985 threshold; a hash
// of 0.99 gives brightness 0.3. The colour functions are repeated because this program lacks the
// lighting piece; keep them matching.
const char* const kSkyFragment = R"GLSL(
in vec2 vNdc;
out vec4 oColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uMoonDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uGlowColor;
uniform float uGlow;
uniform vec3 uSunColor;
uniform float uSunVisibility;
uniform float uMoonVisibility;
uniform float uStarVisibility;
uniform float uSunRadius;
uniform float uMoonRadius;
uniform float uTime;
uniform bool uFogOn;
uniform vec3 uFogColor;

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToScreen(vec3 c) {
  vec3 over = max(c - 0.8, vec3(0.0));
  return pow(min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over / 0.2)), vec3(1.0 / 2.2));
}
float Hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float h = dir.y;
  vec3 zenith = ToLinear(uZenith), horizon = ToLinear(uHorizon), ground = ToLinear(uGround);
  vec3 sky = h >= 0.0 ? mix(horizon, zenith, pow(h, 0.55)) : mix(horizon, ground, clamp(-h * 5.0, 0.0, 1.0));
  // Haze along the horizon, under the glow and the discs.
  if (uFogOn) sky = mix(sky, ToLinear(uFogColor), exp(-max(h, 0.0) * 12.0) * 0.85);

  // Dawn and dusk: a warm band along the horizon, strongest toward the sun.
  vec2 across = dir.xz / max(length(dir.xz), 0.0001);
  vec2 sunFlat = uSunDir.xz / max(length(uSunDir.xz), 0.0001);
  float toward = max(dot(across, sunFlat), 0.0);
  float band = exp(-abs(h) * 7.0);
  sky += ToLinear(uGlowColor) * uGlow * band * (0.3 + 1.4 * pow(toward, 4.0));

  // Stars above the horizon, a few twinkling.
  if (uStarVisibility > 0.0 && h > 0.0) {
    vec3 q = dir * 220.0;
    vec3 cell = floor(q);
    float r = Hash(cell);
    if (r > 0.985) {
      vec3 centre = cell + 0.5 + 0.3 * (vec3(Hash(cell + 1.7), Hash(cell + 3.1), Hash(cell + 5.3)) - 0.5);
      float d = length(q - centre);
      float twinkle = 0.75 + 0.25 * sin(uTime * (1.0 + 3.0 * r) + r * 40.0);
      sky += vec3(0.9, 0.92, 1.0) * smoothstep(0.35, 0.0, d) * (r - 0.985) * 60.0 * twinkle * uStarVisibility *
             smoothstep(0.0, 0.15, h);
    }
  }

  // The sun: a bright disc in a soft halo.
  float cs = dot(dir, uSunDir);
  float disc = smoothstep(cos(uSunRadius), cos(uSunRadius * 0.8), cs);
  float halo = pow(max(cs, 0.0), 300.0) * 0.6 + pow(max(cs, 0.0), 12.0) * 0.12;
  sky += ToLinear(uSunColor) * (disc * 4.0 + halo) * uSunVisibility;

  // The moon: a pale disc, a little darker toward one side.
  float cm = dot(dir, uMoonDir);
  float moon = smoothstep(cos(uMoonRadius), cos(uMoonRadius * 0.9), cm);
  float shade = 0.75 + 0.25 * dot(normalize(dir - uMoonDir * cm + 1e-5), normalize(vec3(1.0, 0.3, 0.2)));
  sky = mix(sky, vec3(0.85, 0.87, 0.92) * shade, moon * uMoonVisibility);
  sky += vec3(0.5, 0.55, 0.7) * pow(max(cm, 0.0), 80.0) * 0.08 * uMoonVisibility;

  oColor = vec4(ToScreen(sky), 1.0);
}
)GLSL";

// Vertex alpha carries water depth, 0 at the shore and 1 at full depth, and calms the waves to 30%
// at the shore. Waves are evaluated at world x and z, so neighbouring meshes with the same
// settings line up. Angular speed is sqrt(9.8 * k), as for deep water: the 14 metre wave has k of
// about 0.45 and repeats about every 3 seconds at speed 1. The three heights add up to 1.9, so a
// crest can rise to 1.9 times uWaveHeight. Because uWaveSpeed multiplies the total time, changing
// it while running makes the waves jump.
const char* const kWaterVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform float uTime;
uniform float uWaveHeight;
uniform float uWaveSpeed;
out vec3 vWorld;
out vec3 vNormal;
out float vDepth;

// Three travelling waves: height and its slope along x and z.
vec3 Waves(vec2 p, float t) {
  vec3 sum = vec3(0.0);
  vec2 dirs[3] = vec2[3](vec2(0.8, 0.6), vec2(-0.5, 0.85), vec2(0.2, -0.98));
  float lengths[3] = float[3](14.0, 9.0, 5.5);
  float heights[3] = float[3](1.0, 0.6, 0.3);
  for (int i = 0; i < 3; ++i) {
    float k = 6.2831853 / lengths[i];
    float phase = k * dot(dirs[i], p) + t * sqrt(9.8 * k);
    sum.x += heights[i] * sin(phase);
    sum.yz += heights[i] * k * cos(phase) * dirs[i];
  }
  return sum;
}

void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  float depth = aColor.a;
  float calm = mix(0.3, 1.0, depth);
  vec3 w = Waves(world.xz, uTime * uWaveSpeed) * uWaveHeight * calm;
  world.y += w.x;
  vWorld = world.xyz;
  vNormal = normalize(vec3(-w.y, 1.0, -w.z));
  vDepth = depth;
  gl_Position = uViewProjection * world;
}
)GLSL";

const char* const kWaterFragment = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in float vDepth;
out vec4 oColor;
uniform vec4 uShallow;
uniform vec4 uDeep;
uniform float uSmoothness;
uniform float uTime;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;

void main() {
  // Fine ripples on top of the vertex waves.
  vec2 p = vWorld.xz;
  float t = uTime;
  vec3 ripple = vec3(cos(p.x * 1.7 + t * 1.9) * 0.5 + cos((p.x + p.y) * 2.3 - t * 2.3) * 0.35, 0.0,
                     cos(p.y * 1.9 - t * 1.6) * 0.5 + cos((p.x - p.y) * 2.9 + t * 2.7) * 0.35) * 0.08;
  vec3 n = normalize(vNormal + ripple);
  vec3 v = normalize(uCameraPos - vWorld);
  vec3 water = mix(ToLinear(uShallow.rgb), ToLinear(uDeep.rgb), smoothstep(0.0, 1.0, vDepth));
  vec3 lit = Shade(water, n, vWorld, uSmoothness);
  float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  vec3 r = reflect(-v, n);
  vec3 skyColor = mix(ToLinear(uSkyHorizon), ToLinear(uSkyZenith), clamp(r.y, 0.0, 1.0));
  vec3 color = mix(lit, skyColor * uAmbientIntensity, fresnel * uReflectionIntensity * 0.8);
  // A line of foam where the water meets the shore.
  float foam = (1.0 - smoothstep(0.02, 0.16, vDepth)) * (0.6 + 0.4 * sin(t * 1.3 + p.x * 0.7 + p.y * 0.5));
  color = mix(color, ToLinear(vec3(0.92, 0.95, 0.93)) * (uAmbientIntensity * 0.6 + length(uSunRadiance) * 0.4), foam * 0.7);
  float alpha = mix(uShallow.a, uDeep.a, vDepth);
  alpha = max(alpha, fresnel * 0.9 + foam * 0.6) * smoothstep(0.0, 0.05, vDepth);
  oColor = vec4(ToScreen(Fog(color, vWorld)), clamp(alpha, 0.0, 1.0));
}
)GLSL";

// The attributes are per instance; the corners come from the vertex id, in triangle strip order:
// lower left, lower right, upper left, upper right. Locations 0 to 2 mean something else here than
// for meshes, so the two need separate vertex layouts. Size is the full edge length, as corners
// lie at 0.5 from the centre, and rotation is in radians within the camera's plane. vCorner keeps
// the unrotated corner scaled to -1..1, which the soft falloff measures from.
const char* const kBillboardVertex = R"GLSL(
layout(location = 0) in vec4 aPositionSize;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aRotation;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec2 c = vec2((gl_VertexID & 1) == 0 ? -0.5 : 0.5, gl_VertexID < 2 ? -0.5 : 0.5);
  float s = sin(aRotation), k = cos(aRotation);
  vec2 r = vec2(c.x * k - c.y * s, c.x * s + c.y * k) * aPositionSize.w;
  vec3 world = aPositionSize.xyz + uCameraRight * r.x + uCameraUp * r.y;
  vCorner = c * 2.0;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)GLSL";

const char* const kBillboardFragment = R"GLSL(
in vec2 vCorner;
in vec4 vColor;
uniform bool uSoft;
out vec4 oColor;
void main() {
  float a = 1.0;
  if (uSoft) {
    float d = length(vCorner);
    a = 1.0 - smoothstep(0.0, 1.0, d);
    a *= a;
  }
  oColor = vec4(vColor.rgb, vColor.a * a);
}
)GLSL";

// Positions are already in world space, as there is no model matrix. Nothing here widens a line,
// so the thickness of a ribbon must be built into its vertices.
const char* const kLineVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)GLSL";

// Colours stay in screen space and skip fog and tone map, so a line shows exactly the colour it
// was given, blended by its alpha.
const char* const kLineFragment = R"GLSL(
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)GLSL";

}  // namespace

// Writes a line for every switch, even one that is off, because GLSL treats an undefined name in
// an #if as an error rather than as 0. Each line ends in a newline, since a directive runs to the
// end of its line and would swallow whatever follows.
std::string ShaderFeatures::Defines() const {
  std::string d;
  auto define = [&](const char* name, int value) {
    d.append("#define ").append(name).append(" ").append(std::to_string(value)).append("\n");
  };
  define("UNLIT", int(unlit));
  define("TEXTURED", int(textured));
  define("SHADOWS", int(shadows));
  define("SUN", int(sun));
  define("MOON", int(moon));
  // This is not the value of the FogMode enum, which starts with Linear at 0; here 0 means no fog
  // and linear is 1. The shader tests 0, 1 and 2, and any other number falls through to
  // exponential squared.
  define("FOG_MODE", fogMode);
  return d;
}

// Each switch has a fixed place, so two combinations cannot give the same text: the defaults give
// "#---NM0", and a textured, shadowed, sunlit surface without moon in exponential fog gives
// "#-TSN-2". A new switch that changes the source must be added here as well as in Defines, or a
// cache using this key would return a program compiled for other settings.
std::string ShaderFeatures::Key() const {
  std::string k = "#";
  k += unlit ? 'U' : '-';
  k += textured ? 'T' : '-';
  k += shadows ? 'S' : '-';
  k += sun ? 'N' : '-';
  k += moon ? 'M' : '-';
  // Room for a single digit, so fogMode must stay within 0 to 9 to remain readable and distinct
  // from the other marks.
  k += char('0' + fogMode);
  return k;
}

// Compares the name exactly, including case, and builds new strings on each call, so the result is
// worth keeping once compiled. An unknown name is not reported; the caller has to notice the empty
// sources.
ShaderCode BuiltInShader(const std::string& name, const ShaderFeatures& features) {
  // Held as a std::string so that the + below joins text; two plain char pointers cannot be added.
  const std::string h = kHeader;
  // The version line must come before everything else in GLSL, so the defines go after it and
  // before the first #if. Only the fragment gets them: the vertex source is the same for every
  // combination and tests skinning through a uniform.
  if (name == "lit") return {h + kMeshVertex, h + features.Defines() + kLighting + kLitFragment};
  if (name == "shadow") return {h + kShadowVertex, h + kShadowFragment};
  if (name == "plain") return {h + kPlainVertex, h + kPlainFragment};
  if (name == "sky") return {h + kSkyVertex, h + kSkyFragment};
  // The unlit and textured switches are defined here too, but the water source does not read them.
  // Combinations that differ only in those two have different keys yet behave alike, so leaving
  // them at their defaults avoids compiling the same water twice.
  if (name == "water") return {h + kWaterVertex, h + features.Defines() + kLighting + kWaterFragment};
  if (name == "billboard") return {h + kBillboardVertex, h + kBillboardFragment};
  if (name == "line") return {h + kLineVertex, h + kLineFragment};
  return {};
}

}  // namespace veloria::gl
