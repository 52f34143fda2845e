// The GL executor: programs, the mesh and texture caches, the shadow map and the passes that draw a packet.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/render/gl_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/mesh.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"

namespace veloria {

namespace {

// Side of the square shadow map in texels. Init allocates the texture with it and Draw sets the
// shadow viewport from it, so the two have to change together.
constexpr int kShadowSize = 2048;
// Fixed texture units. Get points the samplers at these numbers when it builds a program, and the
// passes bind to the same units, so a material upload on unit 0 leaves the shadow map and bone
// bindings alone.
constexpr GLuint kTextureUnit = 0, kShadowUnit = 1, kBoneUnit = 2;

// Turns a display colour into linear light with a 2.2 power, so 0.5 becomes about 0.218. Negative
// channels are raised to 0 first, because a fractional power of a negative number is not defined;
// values above 1 are kept and grow.
glm::vec3 Linear(const glm::vec3& c) { return glm::pow(glm::max(c, glm::vec3(0)), glm::vec3(2.2f)); }

// One linked program and its uniform locations.
struct Program {
  // The GL name, 0 until a build succeeds; Get treats 0 after a build as failure.
  GLuint id = 0;
  // Stops a program that failed from being compiled again on each request. Get tries again when
  // the override's revision changes.
  bool tried = false;
  bool failed = false;
  uint64_t revision = 0;  // of the override it was built from (0: built in)
  // Starts at -1, which no frame number equals, so a freshly built program is given its camera and
  // lights on first use.
  int64_t setUpFrame = -1;  // the frame whose camera and lights it was last given
  // Also remembers -1 for names the program lacks, so the driver is asked once per name. Locations
  // belong to one linked program, so a rebuild has to drop them.
  std::unordered_map<std::string, GLint> locations;

  // Looks a uniform up once and caches the answer. GL ignores writes to location -1, which lets
  // callers set uniforms that a given variant or override does not contain.
  GLint Loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    const GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
  }
  // The Set overloads write to whichever program is in use, not to `id`, so glUseProgram has to
  // come before them.
  void Set(const char* name, int v) { glUniform1i(Loc(name), v); }
  void Set(const char* name, float v) { glUniform1f(Loc(name), v); }
  void Set(const char* name, const glm::vec3& v) { glUniform3fv(Loc(name), 1, glm::value_ptr(v)); }
  void Set(const char* name, const glm::vec4& v) { glUniform4fv(Loc(name), 1, glm::value_ptr(v)); }
  void Set(const char* name, const glm::mat4& v) { glUniformMatrix4fv(Loc(name), 1, GL_FALSE, glm::value_ptr(v)); }
};

// Reads the log of a program or a shader, which GL queries through different calls, then trims
// trailing terminators, newlines and spaces so the text fits on one log line.
std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // At least one character, so the driver has a buffer to write to even when it reports a length
  // of 0.
  std::string log(size_t(std::max(length, 1)), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data())
          : glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' ')) log.pop_back();
  return log.empty() ? std::string("no message from the driver") : log;
}

// Compiles and links; 0 and one logged line on failure.
GLuint Build(const std::string& name, const gl::ShaderCode& code) {
  // A missing stage is caught before any GL object is made, so there is nothing to free here.
  if (code.vertex.empty() || code.fragment.empty()) {
    Log::Error("shader program \"" + name + "\" has no source", "render");
    return 0;
  }
  // Returns the shader, or 0 after logging the driver's message and deleting the failed object, so
  // the caller has no cleanup to do for a stage that failed.
  auto compile = [&](GLenum kind, const std::string& source) -> GLuint {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      std::string message = "shader program \"";
      message.append(name).append("\": the ").append(kind == GL_VERTEX_SHADER ? "vertex" : "fragment");
      message.append(" shader did not compile: ").append(InfoLog(shader, false));
      Log::Error(message, "render");
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, code.vertex);
  // The fragment stage is tried only once the vertex stage compiled, which keeps a failure to a
  // single logged error.
  const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, code.fragment) : 0;
  if (!vs || !fs) {
    // If the fragment stage failed, the vertex shader is the one object still alive.
    if (vs) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Shaders attached to a program are only marked for deletion here; GL frees them when the
  // program itself goes.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string message = "shader program \"";
    message.append(name).append("\" did not link: ").append(InfoLog(program, true));
    Log::Error(message, "render");
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A mesh on the GPU.
struct GpuMesh {
  // Weak, so the cache does not keep a mesh alive. Sweep sees when it has expired, and Upload
  // compares owners to tell a new mesh at a reused address from the old one.
  std::weak_ptr<const Mesh> mesh;
  uint64_t version = 0;
  // The mesh's topology counter at the last full upload. While it and the vertex count are
  // unchanged, Upload may rewrite vertices in place instead of rebuilding the buffers.
  uint64_t topology = 0;
  size_t vertexCount = 0;
  GLuint vao = 0, vertices = 0, skin = 0, indices = 0;
  GLsizei indexCount = 0;
  bool skinned = false;
  int64_t lastUsed = 0;
};

// The interleaved layout behind attributes 0 to 3. Upload describes it to GL with offsetof, so a
// new field also needs its own attribute pointer there.
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
  glm::vec2 uv;
};

// Kept in a buffer of its own, for attributes 4 and 5, so meshes without a skin do not pay for
// bones and weights.
struct SkinVertex {
  glm::ivec4 bones;
  glm::vec4 weights;
};

// A texture on the GPU.
struct GpuTexture {
  std::weak_ptr<const Texture> texture;
  // Starts at the largest value, which no ordinary apply count matches.
  uint64_t applied = ~uint64_t(0);
  int width = 0, height = 0;
  GLuint id = 0;
  int64_t lastUsed = 0;
};

// One record per billboard, not per corner: the attributes advance once per instance, and the four
// corners come from the vertices of the strip. Position is in xyz and size in w.
struct BillboardVertex {
  glm::vec4 positionSize;
  glm::vec4 color;
  float rotation;
};

}  // namespace

// Holds the GL names, the caches and the scratch memory of one renderer. Destroying it makes no GL
// calls; Release is what deletes the GL objects, and it needs the context current.
struct GlRenderer::State {
  // Keyed by program name, with the feature key appended for the built-in "lit" and "water"
  // variants.
  std::unordered_map<std::string, Program> programs;
  // Keyed by address, which the allocator may hand to another mesh later, so a hit is trusted only
  // after the owner check in Upload. The texture cache works the same way.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  GLuint instanceBuffer = 0;
  GLuint boneBuffer = 0, boneTexture = 0;
  GLuint shadowFramebuffer = 0, shadowTexture = 0;
  // The scene drawn below the window's size, then stretched onto it (render scales under 1).
  GLuint sceneFramebuffer = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  // Set after the first failure so the framebuffer is not tried again, or logged again, each
  // frame. It lasts until Release replaces the State.
  bool sceneFailed = false;
  float renderScale = 1;
  // Has no attributes. The core profile needs some vertex array bound even when a draw reads no
  // buffers, as the sky triangle does.
  GLuint emptyVao = 0;
  GLuint billboardVao = 0, billboardBuffer = 0;
  GLuint lineVao = 0, lineBuffer = 0;
  // The scratch vectors live here so that their capacity carries over from frame to frame.
  std::vector<InstanceData> instanceScratch;
  std::vector<BillboardVertex> billboardScratch;
  std::vector<RibbonVertex> ribbonScratch;
  // Draw raises this before drawing, so the first frame is 1. It stamps cache entries and program
  // setup.
  int64_t frame = 0;
  int drawCalls = 0;
  bool ready = false;

  // The program of a name, built on first use (or again after its override changed); nullptr when it failed.
  // Built-in "lit" and "water" programs are built once for each combination of features drawn; an override is
  // one program whatever the features.
  Program* Get(const std::string& name, const RenderSystem* system, const gl::ShaderFeatures& features = {}) {
    // Stays 0 when no override exists. Removing the override of a program such as "sky" therefore
    // changes the revision and brings the built-in source back.
    uint64_t revision = 0;
    const RenderSystem::ShaderSource* source = nullptr;
    if (system) {
      auto it = system->ShaderOverrides().find(name);
      if (it != system->ShaderOverrides().end()) {
        source = &it->second;
        revision = it->second.revision;
      }
    }
    const bool specialised = !source && (name == "lit" || name == "water");
    // References into an unordered_map survive the insertion of other keys, so a returned pointer
    // stays good while further programs are fetched.
    Program& p = programs[specialised ? name + features.Key() : name];
    if (!p.tried || p.revision != revision) {
      if (p.id) glDeleteProgram(p.id);
      // Resetting the whole entry drops the old uniform locations and the frame stamp, so UseLit
      // sends camera and lights to the new program again.
      p = Program{};
      p.tried = true;
      p.revision = revision;
      p.id = Build(name, source ? gl::ShaderCode{source->vertex, source->fragment} : gl::BuiltInShader(name, features));
      p.failed = p.id == 0;
      if (p.id) {
        // Sampler units are stored in the program, so setting them once after linking is enough.
        // This changes the program in use, and callers therefore call glUseProgram after Get, not
        // before.
        glUseProgram(p.id);
        p.Set("uTexture", int(kTextureUnit));
        p.Set("uShadowMap", int(kShadowUnit));
        p.Set("uBones", int(kBoneUnit));
      }
    }
    return p.failed ? nullptr : &p;
  }

  // Makes the objects that last as long as the State. Draw calls it each frame and `ready` turns
  // the later calls into no-ops; after Release the new State is not ready, so the next Draw
  // creates everything again.
  void Init() {
    if (ready) return;
    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &boneBuffer);
    glGenTextures(1, &boneTexture);
    glGenVertexArrays(1, &emptyVao);

    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // With depth comparison on, linear filtering blends the results of neighbouring comparisons
    // rather than the depths, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Lookups outside the map read the border depth of 1, the farthest value. The less-or-equal
    // comparison then passes, so surfaces beyond the map count as lit rather than shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // The framebuffer has depth and no colour attachment, so its colour draw and read buffers are
    // switched off.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("the shadow map's framebuffer is not complete: shadows are off", "render");
      glDeleteFramebuffers(1, &shadowFramebuffer);
      // A framebuffer of 0 is the signal for no shadows: Draw skips the pass and SetFrameFeatures
      // leaves the feature off.
      shadowFramebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &billboardVao);
    glGenBuffers(1, &billboardBuffer);
    glBindVertexArray(billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    const GLsizei bs = sizeof(BillboardVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardVertex, positionSize)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, bs, reinterpret_cast<void*>(offsetof(BillboardVertex, rotation)));
    // A divisor of 1 steps the attributes once per billboard, so the four strip vertices share one
    // record.
    for (GLuint i = 0; i < 3; ++i) glVertexAttribDivisor(i, 1);

    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    const GLsizei ls = sizeof(RibbonVertex);
    glEnableVertexAttribArray(0);
    // No divisor here: ribbons arrive as finished triangles, with one record per vertex.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ls, reinterpret_cast<void*>(offsetof(RibbonVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, ls, reinterpret_cast<void*>(offsetof(RibbonVertex, color)));
    glBindVertexArray(0);
    ready = true;
  }

  // Deletes the mesh's GL objects and blanks the entry. Deleting buffer 0 is ignored by GL, so a
  // mesh without a skin buffer needs no special case.
  void FreeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    GLuint buffers[3] = {g.vertices, g.skin, g.indices};
    glDeleteBuffers(3, buffers);
    g = GpuMesh{};
  }

  // The mesh's GPU copy, uploaded when it is new or its version changed.
  GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh) {
    // Ends in one of three ways: the copy is current and returned, its vertices are refreshed in
    // place, or it is freed and built anew. A full build leaves no vertex array bound, so callers
    // bind `vao` after this call.
    GpuMesh& g = meshes[mesh.get()];
    g.lastUsed = frame;
    // Two pointers share an owner when neither orders before the other. This works even if the
    // cached mesh has died, and tells it apart from a new mesh at the same address.
    const bool sameMesh = g.vao && !g.mesh.owner_before(mesh) && !mesh.owner_before(g.mesh);
    if (sameMesh && g.version == mesh->version) return g;
    const Mesh& m = *mesh;
    // Fills in what short or missing arrays leave out: an upward normal, white, and a zero UV.
    // With 10 positions and 4 colours, vertices 4 to 9 are white.
    auto vertex = [&m](size_t i) {
      return Vertex{m.positions[i], i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0),
                    i < m.colors.size() ? m.colors[i] : glm::vec4(1), i < m.uvs.size() ? m.uvs[i] : glm::vec2(0)};
    };
    if (sameMesh && g.topology == mesh->topology && g.vertexCount == m.positions.size()) {
      // Only positions and normals moved (morph weights): the span that may move is refreshed in place.
      size_t first = 0, count = m.positions.size();
      // The mesh's moved span is used only if it lies inside the array; otherwise all vertices are
      // sent. Of 1000 vertices, a span of 50 from 100 rewrites just those 50, while a span of 50
      // from 980 would end at 1030 and so falls back to the full range.
      if (m.movedCount > 0 && m.movedFirst + m.movedCount <= count) first = m.movedFirst, count = m.movedCount;
      std::vector<Vertex> moved(count);
      for (size_t i = 0; i < count; ++i) moved[i] = vertex(first + i);
      // The array buffer binding is not part of a vertex array, so the data can be replaced
      // without binding `vao`.
      glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(first * sizeof(Vertex)), GLsizeiptr(count * sizeof(Vertex)),
                      moved.data());
      g.version = mesh->version;
      return g;
    }
    std::vector<Vertex> vertices(m.positions.size());
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = vertex(i);
    FreeMesh(g);
    g.mesh = mesh;
    g.version = mesh->version;
    g.topology = mesh->topology;
    g.vertexCount = vertices.size();
    // FreeMesh cleared the stamp set at the top, and an entry stamped 0 could look long unused to
    // Sweep.
    g.lastUsed = frame;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    const GLsizei vs = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, vs, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // A skin that does not validate is left out and the mesh is drawn rigid. The copy loop below
    // indexes bones and weights by vertex, so it relies on this check.
    g.skinned = m.IsSkinned() && m.ValidateSkin().empty();
    if (g.skinned) {
      std::vector<SkinVertex> skin(m.positions.size());
      for (size_t i = 0; i < skin.size(); ++i) skin[i] = {m.boneIndices[i], m.boneWeights[i]};
      glGenBuffers(1, &g.skin);
      glBindBuffer(GL_ARRAY_BUFFER, g.skin);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(SkinVertex)), skin.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(4);
      // The integer form of the call keeps bone indices as integers; the plain form would hand the
      // shader floats.
      glVertexAttribIPointer(4, 4, GL_INT, sizeof(SkinVertex), reinterpret_cast<void*>(offsetof(SkinVertex, bones)));
      glEnableVertexAttribArray(5);
      glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex),
                            reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
    }
    // Attributes 6 to 10 carry instance data. They are enabled here but have no pointer yet, so
    // PointInstances has to run on this vertex array before a draw.
    for (GLuint i = 6; i <= 10; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    glGenBuffers(1, &g.indices);
    // The index buffer binding is stored in the bound vertex array, so this has to happen before
    // the array is unbound below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    g.indexCount = GLsizei(m.indices.size());
    glBindVertexArray(0);
    return g;
  }

  // The texture's GPU copy, uploaded when new or applied again since; 0 for none.
  GLuint TextureId(const std::shared_ptr<Texture>& texture) {
    // 0 stands for untextured, which UseLit and SetMaterial turn into a shader feature and a
    // switch.
    if (!texture) return 0;
    GpuTexture& g = textures[texture.get()];
    g.lastUsed = frame;
    const std::shared_ptr<const Texture> t = texture;
    // Any new apply, change of size or change of owner forces an upload. The owner test covers a
    // new texture at a freed one's address, whose count and size could happen to match.
    const bool same = g.id && g.applied == t->ApplyCount() && g.width == t->Width() && g.height == t->Height() &&
                      !g.texture.owner_before(t) && !t.owner_before(g.texture);
    if (same) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    g.texture = t;
    g.applied = t->ApplyCount();
    g.width = t->Width();
    g.height = t->Height();
    // The upload goes through the material unit, so it cannot displace the shadow map or bones
    // bound for the frame.
    glActiveTexture(GL_TEXTURE0 + kTextureUnit);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_FLOAT, t->GraphicsPixels().data());
    // Mipmaps need both the texture's flag and trilinear filtering. The minifying filter below
    // follows the same choice, since a mipmap filter on a texture with a single level would leave
    // it incomplete.
    const bool mip = t->HasMipmaps() && t->filterMode == FilterMode::Trilinear;
    if (mip) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint mag = t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : mag);
    const GLint wrap = t->wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return g.id;
  }

  // Frees GPU copies of meshes and textures that are gone or unused for a while.
  void Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      // Draw sweeps on frames divisible by 120. An entry last used on frame 10 is 590 frames old
      // at frame 600 and stays, then 710 old at frame 720 and goes. A mesh freed for disuse is
      // uploaded again if it is drawn later.
      if (it->second.mesh.expired() || frame - it->second.lastUsed > 600) {
        FreeMesh(it->second);
        // Erasing returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.texture.expired() || frame - it->second.lastUsed > 600) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The framebuffer to draw the scene into at `width` x `height`, made or resized as needed; 0 (the window's own)
  // when it cannot be made, which is logged once.
  GLuint SceneTarget(int width, int height) {
    if (sceneFailed) return 0;
    if (sceneFramebuffer && width == sceneWidth && height == sceneHeight) return sceneFramebuffer;
    // The names are made once; a change of size only gives the same objects new storage.
    if (!sceneFramebuffer) {
      glGenFramebuffers(1, &sceneFramebuffer);
      glGenTextures(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the window bound. Draw binds the returned target itself, after the shadow pass has
    // used its own framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      Log::Error("the scene's framebuffer is not complete: drawing at the window's size", "render");
      FreeSceneTarget();
      sceneFailed = true;
      return 0;
    }
    // Recorded only after success, so the early return above never hands out a target of the wrong
    // size.
    sceneWidth = width;
    sceneHeight = height;
    return sceneFramebuffer;
  }

  // Clears names and sizes as well as deleting, so a second call does nothing. Release calls it
  // whether or not a target was ever made.
  void FreeSceneTarget() {
    if (sceneFramebuffer) glDeleteFramebuffers(1, &sceneFramebuffer);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFramebuffer = sceneColor = sceneDepth = 0;
    sceneWidth = sceneHeight = 0;
  }

  // Aims attributes 6 to 10 of the bound vertex array at record `first`, which lets a draw start
  // partway through the shared instance buffer. The first 64 bytes of InstanceData are read as
  // four vec4s, so those have to stay at its front.
  void PointInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t base = first * sizeof(InstanceData);
    const GLsizei stride = sizeof(InstanceData);
    for (GLuint i = 0; i < 4; ++i)
      glVertexAttribPointer(6 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, tint)));
  }

  // What this frame's lights ask of every lit and water program; worked out once a frame, after the shadow map.
  gl::ShaderFeatures frameFeatures;
  void SetFrameFeatures(const FramePacket& f) {
    // Runs after the shadow pass because it reads `shadowDrawn`: if that program failed, the map
    // holds nothing from this frame and the lit variants are built without shadows.
    const RenderSettings& s = f.settings;
    frameFeatures.shadows = f.shadowsOn && shadowFramebuffer && shadowDrawn;
    // A light with no intensity or a black colour counts as absent, so a variant without it is
    // used. Linear clamps negatives, so a colour with no positive channel is black too.
    frameFeatures.sun = f.sun.present && f.sun.intensity > 0 && Linear(f.sun.color) != glm::vec3(0);
    frameFeatures.moon = f.moon.present && f.moon.intensity > 0 && Linear(f.moon.color) != glm::vec3(0);
    // 0 is no fog, 1 linear, 2 exponential and 3 any remaining mode.
    frameFeatures.fogMode = !s.fog ? 0 : s.fogMode == FogMode::Linear ? 1 : s.fogMode == FogMode::Exponential ? 2 : 3;
  }

  // Relies on the winding and cull face that Draw sets at the start of the frame.
  static void ApplyCulling(const Material& m) { m.doubleSided ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE); }

  // The lit program for a material (nullptr when it failed), in use and given the frame's camera and lights.
  Program* UseLit(const FramePacket& f, const RenderSystem* system, const Material& m, bool receiveShadows) {
    // An unlit material leaves the shadow, light and fog features at their defaults, so unlit
    // materials do not multiply into variants for each combination of lights.
    gl::ShaderFeatures features;
    features.unlit = m.unlit;
    features.textured = TextureId(m.texture) != 0;
    if (!m.unlit) {
      features.shadows = frameFeatures.shadows && receiveShadows;
      features.sun = frameFeatures.sun;
      features.moon = frameFeatures.moon;
      features.fogMode = frameFeatures.fogMode;
    }
    Program* p = Get("lit", system, features);
    if (!p) return nullptr;
    glUseProgram(p->id);
    // Camera and lights are the same for the whole frame, so each variant receives them on its
    // first use and later calls send just the material.
    if (p->setUpFrame != frame) {
      p->setUpFrame = frame;
      p->Set("uViewProjection", f.camera.viewProjection);
      p->Set("uSkinned", 0);
      SetLighting(*p, f);
    }
    SetMaterial(*p, m, receiveShadows);
    return p;
  }

  // Sends the lights, ambient, shadow and fog values of the packet to the program in use, with
  // colours already linear.
  void SetLighting(Program& p, const FramePacket& f) {
    const RenderSettings& s = f.settings;
    p.Set("uCameraPos", f.camera.position);
    p.Set("uSunDir", f.sun.direction);
    // A missing light gets zero radiance, so a shader that adds it regardless gains nothing.
    p.Set("uSunRadiance", f.sun.present ? Linear(f.sun.color) * f.sun.intensity : glm::vec3(0));
    p.Set("uMoonDir", f.moon.direction);
    p.Set("uMoonRadiance", f.moon.present ? Linear(f.moon.color) * f.moon.intensity : glm::vec3(0));
    // Colours the shader would otherwise convert to linear light at every pixel.
    p.Set("uAmbientSkyLinear", Linear(s.ambientSkyColor));
    p.Set("uAmbientGroundLinear", Linear(s.ambientGroundColor));
    p.Set("uAmbientIntensity", s.ambientIntensity);
    p.Set("uReflectionIntensity", s.reflectionIntensity);
    glm::vec4 positions[kMaxPointLights];
    glm::vec3 radiance[kMaxPointLights];
    // Point lights past the limit are dropped, so the packet's order decides which ones count.
    const int count = int(std::min(f.pointLights.size(), size_t(kMaxPointLights)));
    for (int i = 0; i < count; ++i) {
      const PointLightData& l = f.pointLights[size_t(i)];
      // The range travels in w, raised to at least 0.001 so that a range of 0 or less still
      // reaches the shader as a positive number.
      positions[i] = glm::vec4(l.position, std::max(l.range, 0.001f));
      radiance[i] = Linear(l.color) * l.intensity;
    }
    p.Set("uPointCount", count);
    // With no lights the local arrays were never filled, so just the count is sent.
    if (count > 0) {
      glUniform4fv(p.Loc("uPointPosRange"), count, glm::value_ptr(positions[0]));
      glUniform3fv(p.Loc("uPointRadiance"), count, glm::value_ptr(radiance[0]));
    }
    // The switches the built-in programs have compiled in, for overriding sources that test them.
    p.Set("uShadowsOn", int(frameFeatures.shadows));
    p.Set("uFogMode", frameFeatures.fogMode);
    p.Set("uShadowMatrix", f.shadowViewProjection);
    p.Set("uShadowStrength", s.shadowStrength);
    p.Set("uShadowDistance", s.shadowDistance);
    p.Set("uFogColorLinear", Linear(s.fogColor));
    p.Set("uFogParams", glm::vec3(s.fogDensity, s.fogStart, s.fogEnd));
  }

  // Runs for each UseLit call, since neighbouring draws may share a program but not a material.
  // Values a variant has no uniform for are ignored through location -1.
  void SetMaterial(Program& p, const Material& m, bool receiveShadows) {
    p.Set("uMaterialColor", m.color);
    p.Set("uEmission", m.emission);
    p.Set("uEmissionLinear", Linear(m.emission));
    p.Set("uSmoothness", m.smoothness);
    p.Set("uUnlit", int(m.unlit));
    p.Set("uReceiveShadows", int(receiveShadows));
    const GLuint texture = TextureId(m.texture);
    p.Set("uTextured", int(texture != 0));
    if (texture) {
      glActiveTexture(GL_TEXTURE0 + kTextureUnit);
      glBindTexture(GL_TEXTURE_2D, texture);
    }
    ApplyCulling(m);
  }

  // Draws with whatever program the caller put in use, which lets the shadow, depth and lit passes
  // share it. Upload comes before the bind because a new upload ends with no vertex array bound.
  void DrawBatch(const MeshBatch& b) {
    GpuMesh& g = Upload(b.mesh);
    glBindVertexArray(g.vao);
    // Attribute pointers are stored in the vertex array, so they are set after it is bound.
    PointInstances(b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
    ++drawCalls;
  }

  // Draws one skinned mesh as a single instance. It leaves uSkinned as it set it, so a caller that
  // goes on to rigid meshes with the same program has to clear it.
  void DrawSkinned(Program& p, const SkinnedDraw& d, size_t instance, bool skinning) {
    GpuMesh& g = Upload(d.mesh);
    glBindVertexArray(g.vao);
    PointInstances(instance);
    // Bones are applied when the pass, the packet and the uploaded mesh all agree; otherwise the
    // mesh is drawn rigid at its instance.
    const bool skinned = skinning && d.skinned && g.skinned;
    p.Set("uSkinned", int(skinned));
    p.Set("uBoneOffset", int(d.firstBone));
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    ++drawCalls;
  }

  // Cleared at the start of each Draw and set once the shadow pass has run.
  bool shadowDrawn = false;
};

GlRenderer::GlRenderer() : m_state(std::make_unique<State>()) {}

GlRenderer::~GlRenderer() = default;

int GlRenderer::LastDrawCalls() const { return m_state->drawCalls; }

void GlRenderer::SetRenderScale(float scale) {
  // NaN and infinity become 1, since clamping would let NaN through. A scale of 3 is also held to
  // 1, so the scene is never drawn larger than the window.
  m_state->renderScale = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.f) : 1.f;
}

float GlRenderer::RenderScale() const { return m_state->renderScale; }

// A positive finite request wins, held within the limits: 1.5 gives 1. Zero, negative or
// non-finite means no preference, and the driver's name decides between the software scale and
// full size.
float GlRenderer::ChooseRenderScale(float asked, std::string_view rendererName) {
  if (std::isfinite(asked) && asked > 0) return std::clamp(asked, kMinRenderScale, 1.f);
  return IsSoftwareRenderer(rendererName) ? kSoftwareRenderScale : 1.f;
}

// Looks for known names anywhere in the string, with case mattering. An empty or unknown name
// counts as hardware.
bool GlRenderer::IsSoftwareRenderer(std::string_view rendererName) {
  // Mesa's rasterisers on the CPU, and the names other drivers give theirs.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader", "SWR"})
    if (rendererName.find(name) != std::string_view::npos) return true;
  return false;
}

// Clears whichever framebuffer is bound. Depth writes are turned on first because glClear obeys
// the depth mask, and a masked clear would keep old depths.
void GlRenderer::Clear(float r, float g, float b, int width, int height) {
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Deletes the GL objects, so it needs the context current, then starts over with an empty State. A
// later Draw recreates what it needs. The render scale is a setting rather than a GL object, so it
// is carried across.
void GlRenderer::Release() {
  State& s = *m_state;
  for (auto& [name, p] : s.programs)
    if (p.id) glDeleteProgram(p.id);
  s.programs.clear();
  for (auto& [mesh, g] : s.meshes) s.FreeMesh(g);
  s.meshes.clear();
  for (auto& [texture, g] : s.textures) glDeleteTextures(1, &g.id);
  s.textures.clear();
  // Before Init has run these names are still 0 and there is nothing to delete.
  if (s.ready) {
    GLuint buffers[] = {s.instanceBuffer, s.boneBuffer, s.billboardBuffer, s.lineBuffer};
    glDeleteBuffers(4, buffers);
    GLuint textures[] = {s.boneTexture, s.shadowTexture};
    glDeleteTextures(2, textures);
    GLuint arrays[] = {s.emptyVao, s.billboardVao, s.lineVao};
    glDeleteVertexArrays(3, arrays);
    if (s.shadowFramebuffer) glDeleteFramebuffers(1, &s.shadowFramebuffer);
  }
  s.FreeSceneTarget();
  const float scale = s.renderScale;
  m_state = std::make_unique<State>();
  m_state->renderScale = scale;
}

// Uploads the frame's instances and bones, then runs the passes in a fixed order: shadow map,
// optional depth, opaque and skinned meshes, sky, water, transparent meshes, billboards and lines.
// Blended items come last because they need the finished opaque colours and depths beneath them.
void GlRenderer::Draw(const FramePacket& f, const RenderSystem* system, int width, int height) {
  State& s = *m_state;
  s.Init();
  ++s.frame;
  s.drawCalls = 0;
  s.shadowDrawn = false;
  const glm::vec4 background = f.camera.backgroundColor;
  // Without a camera there is nothing to project, so the window gets a plain dark clear.
  if (!f.hasCamera) {
    Clear(0.10f, 0.11f, 0.15f, width, height);
    return;
  }
  // Under a render scale of less than 1, into a smaller framebuffer stretched onto the window at the end.
  const int sceneWidth = std::max(1, int(std::lround(float(width) * s.renderScale)));
  // Rounded and kept to at least one pixel: 1280 by 720 at a scale of 0.5 draws at 640 by 360.
  const int sceneHeight = std::max(1, int(std::lround(float(height) * s.renderScale)));
  const GLuint target = sceneWidth < width || sceneHeight < height ? s.SceneTarget(sceneWidth, sceneHeight) : 0;
  // When the smaller target is not needed or could not be made, the scene is drawn straight to the
  // window at full size.
  const int drawWidth = target ? sceneWidth : width, drawHeight = target ? sceneHeight : height;

  // Every instance of the packet, then one per skinned mesh; at least one so attribute reads stay in bounds.
  std::vector<InstanceData>& all = s.instanceScratch;
  // The packet's instances go first so that each batch's firstInstance stays valid as it is. With
  // 100 instances and 3 skinned meshes, the skinned ones sit at 100 to 102.
  all.assign(f.instances.begin(), f.instances.end());
  const size_t skinnedBase = all.size();
  for (const SkinnedDraw& d : f.skinned) all.push_back(d.instance);
  if (all.empty()) all.emplace_back();
  glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(InstanceData)), all.data(), GL_STREAM_DRAW);

  glBindBuffer(GL_TEXTURE_BUFFER, s.boneBuffer);
  // One identity matrix stands in when there are no bones, so the buffer texture always has
  // storage behind it.
  if (f.bones.empty()) {
    const glm::mat4 identity(1);
    glBufferData(GL_TEXTURE_BUFFER, sizeof(glm::mat4), &identity, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_TEXTURE_BUFFER, GLsizeiptr(f.bones.size() * sizeof(glm::mat4)), f.bones.data(), GL_STREAM_DRAW);
  }
  glActiveTexture(GL_TEXTURE0 + kBoneUnit);
  glBindTexture(GL_TEXTURE_BUFFER, s.boneTexture);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, s.boneBuffer);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);

  // Sets the state the passes depend on outright, since the end of Draw leaves depth testing off
  // and the winding reversed for the interface.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Meshes are counter-clockwise seen from the front; the left-handed projection shows them clockwise.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  // The sun's shadow map.
  if (f.shadowsOn && s.shadowFramebuffer) {
    if (Program* p = s.Get("shadow", system)) {
      glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFramebuffer);
      glViewport(0, 0, kShadowSize, kShadowSize);
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      // Both sides of a caster are written, so thin or open meshes cast shadows whichever way they
      // face.
      glDisable(GL_CULL_FACE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depths slightly away from the light, more on steep slopes, so that lit
      // surfaces do not shadow themselves in stripes.
      glPolygonOffset(1.5f, 3.0f);
      glUseProgram(p->id);
      p->Set("uViewProjection", f.shadowViewProjection);
      p->Set("uSkinned", 0);
      for (const MeshBatch& b : f.shadowCasters) s.DrawBatch(b);
      // Tests castShadows and not `visible`, so a skinned mesh that the camera does not draw can
      // still throw a shadow.
      for (size_t i = 0; i < f.skinned.size(); ++i)
        if (f.skinned[i].castShadows) s.DrawSkinned(*p, f.skinned[i], skinnedBase + i, true);
      glDisable(GL_POLYGON_OFFSET_FILL);
      s.shadowDrawn = true;
    }
  }

  // Has to sit between the shadow pass, whose outcome it reads, and the first lit or water
  // program, which is chosen by its result.
  s.SetFrameFeatures(f);

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, drawWidth, drawHeight);
  glDepthMask(GL_TRUE);
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Bound once for the rest of the frame; material textures use another unit and do not replace
  // it.
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, s.shadowTexture);

  // Meshes: lit, or in plain colour where the lit program failed.
  auto usePlain = [&](const Material& m) -> Program* {
    Program* plain = s.Get("plain", system);
    if (!plain) return nullptr;
    glUseProgram(plain->id);
    plain->Set("uViewProjection", f.camera.viewProjection);
    // Here the model transform comes from the instance attributes; the water fallback sets this to
    // 0 and passes uModel instead.
    plain->Set("uInstanced", 1);
    plain->Set("uMaterialColor", m.color);
    s.ApplyCulling(m);
    return plain;
  };
  // Draws batches in the packet's order, which matters for blended ones. A batch is skipped only
  // when both the lit and the plain program failed.
  auto drawMeshes = [&](const std::vector<MeshBatch>& batches, bool withSkinned) {
    for (const MeshBatch& b : batches)
      if (s.UseLit(f, system, *b.material, b.receiveShadows) || usePlain(*b.material)) s.DrawBatch(b);
    if (!withSkinned) return;
    for (size_t i = 0; i < f.skinned.size(); ++i) {
      const SkinnedDraw& d = f.skinned[i];
      if (!d.visible) continue;
      if (Program* lit = s.UseLit(f, system, *d.material, true)) {
        s.DrawSkinned(*lit, d, skinnedBase + i, true);
        // UseLit clears this just once per frame and program, so without the reset a rigid batch
        // sharing the variant would be drawn as skinned.
        lit->Set("uSkinned", 0);
      } else if (usePlain(*d.material)) {
        // The plain program is given no bone uniforms, so the mesh appears unposed at its
        // instance's place.
        GpuMesh& g = s.Upload(d.mesh);
        glBindVertexArray(g.vao);
        s.PointInstances(skinnedBase + i);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, 1);
        ++s.drawCalls;
      }
    }
  };
  // Depth first where the scene asks, so the lit pass shades each pixel once: its fragments behind the nearest
  // surface fail the depth test before their lighting runs.
  const bool depthFirst = f.settings.depthPrepass && (!f.opaque.empty() || !f.skinned.empty());
  // Borrows the shadow program, given the camera's matrix in place of the sun's, to lay down depth
  // alone.
  if (Program* p = depthFirst ? s.Get("shadow", system) : nullptr) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(p->id);
    p->Set("uViewProjection", f.camera.viewProjection);
    p->Set("uSkinned", 0);
    for (const MeshBatch& b : f.opaque) {
      // Culling follows the material as in the lit pass; otherwise faces the lit pass leaves out
      // would still write depth and block what lies behind them.
      s.ApplyCulling(*b.material);
      s.DrawBatch(b);
    }
    for (size_t i = 0; i < f.skinned.size(); ++i)
      if (f.skinned[i].visible) s.DrawSkinned(*p, f.skinned[i], skinnedBase + i, true);
    p->Set("uSkinned", 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The lit pass now meets its own depths again, and a strict less-than test would reject them.
    // This counts on both programs computing the same position for a vertex.
    glDepthFunc(GL_LEQUAL);
  }
  drawMeshes(f.opaque, true);
  glDepthFunc(GL_LESS);

  // The sky where nothing was drawn.
  if (f.hasSky)
    if (Program* p = s.Get("sky", system)) {
      // Lets a fragment at the far plane pass against the cleared depth of 1, which the strict
      // test would refuse. Depth writes are off, so the sky leaves the buffer as it was.
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glUseProgram(p->id);
      const SkyState& k = f.sky;
      p->Set("uInverseViewProjection", glm::inverse(f.camera.viewProjection));
      p->Set("uCameraPos", f.camera.position);
      p->Set("uSunDir", k.sunDirection);
      p->Set("uMoonDir", k.moonDirection);
      p->Set("uZenith", k.zenithColor);
      p->Set("uHorizon", k.horizonColor);
      p->Set("uGround", k.groundColor);
      p->Set("uGlowColor", k.glowColor);
      p->Set("uGlow", k.glow);
      p->Set("uSunColor", k.sunColor);
      p->Set("uSunVisibility", k.sunVisibility);
      p->Set("uMoonVisibility", k.moonVisibility);
      p->Set("uStarVisibility", k.starVisibility);
      p->Set("uSunRadius", k.sunRadius);
      p->Set("uMoonRadius", k.moonRadius);
      p->Set("uTime", f.time);
      p->Set("uFogOn", int(f.settings.fog));
      p->Set("uFogColor", f.settings.fogColor);
      glBindVertexArray(s.emptyVao);
      // A single triangle with no vertex data, so the shader has only the vertex number to place
      // it by.
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++s.drawCalls;
      glDepthFunc(GL_LESS);
    }

  // Blended surfaces read depth but leave it as the opaque pass wrote it.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  if (!f.water.empty()) {
    Program* water = s.Get("water", system, s.frameFeatures);
    Program* fallback = water ? nullptr : s.Get("plain", system);
    glDisable(GL_CULL_FACE);
    for (const WaterDraw& w : f.water) {
      GpuMesh& g = s.Upload(w.mesh);
      glBindVertexArray(g.vao);
      // Water takes its transform from uModel, but its vertex array still has the instance
      // attributes enabled, and they need a valid pointer. The buffer holds at least one record
      // even in an empty scene.
      s.PointInstances(0);
      if (water) {
        glUseProgram(water->id);
        water->Set("uViewProjection", f.camera.viewProjection);
        s.SetLighting(*water, f);
        water->Set("uModel", w.model);
        water->Set("uTime", f.time);
        water->Set("uWaveHeight", w.waveHeight);
        water->Set("uWaveSpeed", w.waveSpeed);
        water->Set("uShallow", w.shallowColor);
        water->Set("uDeep", w.deepColor);
        water->Set("uSmoothness", w.smoothness);
        water->Set("uSkyZenith", f.hasSky ? f.sky.zenithColor : f.settings.ambientSkyColor);
        water->Set("uSkyHorizon", f.hasSky ? f.sky.horizonColor : f.settings.ambientSkyColor);
      } else if (fallback) {
        glUseProgram(fallback->id);
        fallback->Set("uViewProjection", f.camera.viewProjection);
        fallback->Set("uInstanced", 0);
        fallback->Set("uModel", w.model);
        fallback->Set("uMaterialColor", w.deepColor);
      } else {
        continue;
      }
      glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
      ++s.drawCalls;
    }
  }
  // Skinned meshes are left out because the opaque pass has already drawn them.
  drawMeshes(f.transparent, false);

  glDisable(GL_CULL_FACE);
  if (!f.effects.batches.empty())
    if (Program* p = s.Get("billboard", system)) {
      glUseProgram(p->id);
      p->Set("uViewProjection", f.camera.viewProjection);
      const glm::mat4& v = f.camera.view;
      // The rows of the view rotation are the camera's axes in world space. GLM indexes by column
      // first, so the first row is v[0][0], v[1][0], v[2][0].
      p->Set("uCameraRight", glm::vec3(v[0][0], v[1][0], v[2][0]));
      p->Set("uCameraUp", glm::vec3(v[0][1], v[1][1], v[2][1]));
      glBindVertexArray(s.billboardVao);
      glBindBuffer(GL_ARRAY_BUFFER, s.billboardBuffer);
      for (const BillboardBatch& batch : f.effects.batches) {
        if (batch.billboards.empty()) continue;
        s.billboardScratch.clear();
        for (const Billboard& b : batch.billboards)
          s.billboardScratch.push_back({glm::vec4(b.position, b.size), b.color, b.rotation});
        // Allocates fresh storage for each batch, so draws already queued keep the data they were
        // given.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.billboardScratch.size() * sizeof(BillboardVertex)),
                     s.billboardScratch.data(), GL_STREAM_DRAW);
        // Additive blending keeps the full background: white at alpha 0.5 over 0.8 gives 1.3,
        // stored as 1, where alpha blending gives 0.9.
        glBlendFunc(GL_SRC_ALPHA, batch.blend == EffectBlend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        p->Set("uSoft", int(batch.soft));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(s.billboardScratch.size()));
        ++s.drawCalls;
      }
      // The lines that follow use ordinary alpha blending, whatever the last batch chose.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

  if (!f.effects.lines.empty()) {
    s.ribbonScratch.clear();
    // Ribbons are built on the CPU from the camera's position, so they have to be rebuilt each
    // frame. An empty result skips the draw.
    BuildLineRibbons(f.effects.lines, f.camera.position, s.ribbonScratch);
    if (!s.ribbonScratch.empty())
      if (Program* p = s.Get("line", system)) {
        glUseProgram(p->id);
        p->Set("uViewProjection", f.camera.viewProjection);
        glBindVertexArray(s.lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, s.lineBuffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.ribbonScratch.size() * sizeof(RibbonVertex)),
                     s.ribbonScratch.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(s.ribbonScratch.size()));
        ++s.drawCalls;
      }
  }

  if (target) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Copies colour alone, stretched with linear filtering. Depth is not copied, so the window's
    // depth buffer does not hold this scene.
    glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // The viewport may still have the smaller target's size, so it is set back to the window's.
  glViewport(0, 0, width, height);

  // Leave the state Dear ImGui expects to start from.
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0 + kBoneUnit);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Unit 0 is left active for whatever binds textures next.
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Runs last, when the passes of this frame no longer need the GPU copies. Entries used this
  // frame carry the current stamp and are kept while their owner lives.
  if (s.frame % 120 == 0) s.Sweep();
}

}  // namespace veloria
