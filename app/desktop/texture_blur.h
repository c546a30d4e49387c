#pragma once
// Blurred copies of GPU textures, for UI graphics that show a texture through a material with a
// blur radius (a capture of the screen seen as frosted glass). The source is scaled down by
// halves until the radius is a few pixels there, then blurred with a separable Gaussian in two
// passes; the copy is that small texture, drawn magnified with linear filtering, which keeps it
// smooth (the source gets its mipmaps made for the scaling). A copy is made again only when its source was drawn again (its version moved) or the
// radius changed; copies of sources nobody asked for since the last `Collect` are freed.
//
// Needs the window's GL context current. The GL state it changes (framebuffer, viewport,
// program, texture, blending, depth and scissor tests) is given back as it found it.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl.h"

namespace kolvex::app {

class TextureBlur {
 public:
  TextureBlur() = default;
  ~TextureBlur();
  TextureBlur(const TextureBlur&) = delete;
  TextureBlur& operator=(const TextureBlur&) = delete;

  // The blurred copy of `source` (`width` x `height` pixels) by a Gaussian of `radius` source
  // pixels (about three standard deviations); `key` names the source and `version` its content.
  // 0 when the copy can't be made (logged once).
  GLuint Blurred(uint64_t key, uint64_t version, GLuint source, int width, int height, float radius);
  // Frees the copies not asked for since the last call. Returns how many were freed.
  int Collect();

 private:
  struct Copy {
    uint64_t version = 0;
    float radius = 0;
    int width = 0, height = 0;  // of the blurred copy
    GLuint texture = 0;         // the result
    GLuint scratch = 0;         // the horizontal pass
    bool used = false;
  };
  bool Ready();
  static void Free(Copy& copy);

  std::unordered_map<uint64_t, Copy> copies_;
  GLuint program_ = 0;
  GLint sourceUniform_ = -1, stepUniform_ = -1, weightsUniform_ = -1, lodUniform_ = -1;
  GLuint vao_ = 0;
  GLuint framebuffer_ = 0;
  bool failed_ = false;
};

}  // namespace kolvex::app
