/*
 * Answers each request for a blurred texture from a cache of small copies, drawing only when the
 * cached one no longer fits. A redraw goes from the source's reduced mipmap level into a scratch
 * texture, then from the scratch into the result, with one program, framebuffer and vertex array
 * shared by all copies and created on first use. The caller's GL state is held by a local object
 * for the length of the redraw. Requests mark their copy as used, and Collect frees the unmarked
 * ones and clears the marks.
 */
#include "app/desktop/texture_blur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/desktop/gl_program.h"
#include "engine/log.h"

namespace kolvex::app {

namespace {

// Taps on each side of the centre; the blur is done where the radius is at most this many pixels.
constexpr int kTaps = 4;

// Vertex numbers 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence corners (-1,-1), (3,-1) and
// (-1,3), which cover the target with vUv running 0 to 1 across it. No vertex buffer is needed.
const char* kVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  // One triangle over the whole target.
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The 5 in the array and the loop is kTaps + 1 written out, so it must change together with kTaps.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
uniform float uLod;
uniform float uWeights[5];
void main() {
  vec4 c = textureLod(uSource, vUv, uLod) * uWeights[0];
  for (int i = 1; i < 5; ++i) {
    c += (textureLod(uSource, vUv + uStep * float(i), uLod) + textureLod(uSource, vUv - uStep * float(i), uLod)) *
         uWeights[i];
  }
  fragColor = c;
}
)";

// Leaves the new texture bound on the active unit, so call it only once the caller's binding is
// saved.
GLuint MakeTexture(int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps taps beyond an edge from picking up colour from the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// The GL state the blur changes, given back when it ends.
class SavedState {
 public:
  SavedState() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    // The binding query reads the active unit, so the caller's unit is recorded first and unit 0,
    // the one the blur uses, is selected before asking.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
    blend_ = glIsEnabled(GL_BLEND);
    depth_ = glIsEnabled(GL_DEPTH_TEST);
    scissor_ = glIsEnabled(GL_SCISSOR_TEST);
    cull_ = glIsEnabled(GL_CULL_FACE);
    stencil_ = glIsEnabled(GL_STENCIL_TEST);
  }
  ~SavedState() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glUseProgram(static_cast<GLuint>(program_));
    // Must come before the unit is switched back, since the saved binding belongs to unit 0.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glBindVertexArray(static_cast<GLuint>(vao_));
    Set(GL_BLEND, blend_);
    Set(GL_DEPTH_TEST, depth_);
    Set(GL_SCISSOR_TEST, scissor_);
    Set(GL_CULL_FACE, cull_);
    Set(GL_STENCIL_TEST, stencil_);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  static void Set(GLenum cap, GLboolean on) {
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
  }
  GLint drawFramebuffer_ = 0, readFramebuffer_ = 0, program_ = 0, activeTexture_ = GL_TEXTURE0, texture_ = 0, vao_ = 0;
  std::array<GLint, 4> viewport_{};
  GLboolean blend_ = GL_FALSE, depth_ = GL_FALSE, scissor_ = GL_FALSE, cull_ = GL_FALSE, stencil_ = GL_FALSE;
};

}  // namespace

TextureBlur::~TextureBlur() {
  for (auto& [key, copy] : copies_) Free(copy);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

void TextureBlur::Free(Copy& copy) {
  if (copy.texture) glDeleteTextures(1, &copy.texture);
  if (copy.scratch) glDeleteTextures(1, &copy.scratch);
  // Zeroed names make the copy count as missing, so Blurred allocates it again.
  copy.texture = copy.scratch = 0;
}

bool TextureBlur::Ready() {
  if (program_) return true;
  // A failed link is remembered, so it is not tried again on each request.
  if (failed_) return false;
  program_ = LinkProgram(kVertex, kFragment, "The blur");
  if (!program_) {
    failed_ = true;
    return false;
  }
  sourceUniform_ = glGetUniformLocation(program_, "uSource");
  stepUniform_ = glGetUniformLocation(program_, "uStep");
  lodUniform_ = glGetUniformLocation(program_, "uLod");
  weightsUniform_ = glGetUniformLocation(program_, "uWeights");
  glGenVertexArrays(1, &vao_);
  glGenFramebuffers(1, &framebuffer_);
  return true;
}

GLuint TextureBlur::Blurred(uint64_t key, uint64_t version, GLuint source, int width, int height, float radius) {
  // Written as a negation so that a NaN radius is refused too; Ready comes last, so bad arguments
  // never trigger the link.
  if (!source || width <= 0 || height <= 0 || !(radius > 0) || !Ready()) return 0;
  // Halve until the radius is at most kTaps pixels; the mipmaps do the averaging.
  int level = 0;
  // A radius of 20 goes 20, 10, 5, 2.5 and stops at level 3, making a 1920 x 1080 source 240 x
  // 135. The size tests stop earlier if a side would reach 0, and the radius may then stay above
  // kTaps.
  while (radius / static_cast<float>(1 << level) > kTaps && (width >> (level + 1)) > 0 && (height >> (level + 1)) > 0) {
    ++level;
  }
  const int w = std::max(1, width >> level), h = std::max(1, height >> level);
  Copy& copy = copies_[key];
  // Marked before the cache test, so a copy that is merely reused also survives Collect.
  copy.used = true;
  if (copy.texture && copy.version == version && copy.radius == radius && copy.width == w && copy.height == h) {
    return copy.texture;
  }
  // Created after the cache test, so a hit costs no GL queries, and before MakeTexture, which
  // changes the binding. It restores the state on return.
  const SavedState saved;
  if (copy.width != w || copy.height != h || !copy.texture) {
    Free(copy);
    copy.texture = MakeTexture(w, h);
    copy.scratch = MakeTexture(w, h);
  }
  copy.version = version;
  copy.radius = radius;
  copy.width = w;
  copy.height = h;

  // Gaussian weights of the small picture's pixels (the radius is about two deviations).
  const float sigma = std::max(0.5f, radius / static_cast<float>(1 << level) * 0.5f);
  std::array<float, kTaps + 1> weights{};
  float sum = 0;
  for (int i = 0; i <= kTaps; ++i) {
    weights[static_cast<size_t>(i)] = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
    // Side weights count twice because the shader samples both sides. For sigma 1.25 the sum is
    // about 3.13, so the centre ends near 0.32; dividing by the sum keeps the brightness
    // unchanged.
    sum += i == 0 ? weights[0] : 2 * weights[static_cast<size_t>(i)];
  }
  for (float& weight : weights) weight /= sum;

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glUseProgram(program_);
  glUniform1i(sourceUniform_, 0);
  glUniform1fv(weightsUniform_, kTaps + 1, weights.data());
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, w, h);

  // Across, from the source's level that is as small as the copy.
  glBindTexture(GL_TEXTURE_2D, source);
  // The filter is part of the source texture itself, not covered by SavedState, so it is kept here
  // and put back after the first pass.
  GLint minFilter = GL_LINEAR;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  if (level > 0) {
    glGenerateMipmap(GL_TEXTURE_2D);
    // Explicit levels are read only under a mipmap filter; this one takes the single chosen level
    // and filters linearly within it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.scratch, 0);
  // One step is a pixel of the small copy, not of the source.
  glUniform2f(stepUniform_, 1.0f / static_cast<float>(w), 0.0f);
  glUniform1f(lodUniform_, static_cast<float>(level));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Has to run while the source is still bound, before the scratch texture replaces it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  // Then down.
  glBindTexture(GL_TEXTURE_2D, copy.scratch);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture, 0);
  glUniform2f(stepUniform_, 0.0f, 1.0f / static_cast<float>(h));
  // The scratch texture has only level 0.
  glUniform1f(lodUniform_, 0.0f);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Detached so the framebuffer does not keep hold of a texture that may be freed later.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return copy.texture;
}

// A copy survives the first call after its last request and is freed by the next one.
int TextureBlur::Collect() {
  int freed = 0;
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (!it->second.used) {
      Free(it->second);
      it = copies_.erase(it);
      ++freed;
    } else {
      it->second.used = false;
      ++it;
    }
  }
  return freed;
}

}  // namespace kolvex::app
