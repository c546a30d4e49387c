#pragma once
// Pictures made ready for upload: an RGBA picture's levels (the picture and, unless asked
// without, its smaller levels down to 1 x 1, each texel the average of the 2 x 2 under it) and
// whether it is wholly opaque. `MakeLevels` works them out from pixels; `DecodeLevels` from a
// picture file, whose rows run from the top, turned so that row 0 is the bottom one (as the
// engine and the GL count).
//
// A `PictureDecoder` does that for picture files on threads of its own, so that a picture loaded
// with a screen is decoded while the screen shows and its first draw only uploads it:
//
//   PictureDecoder decoder;
//   decoder.Request(id, file, 512, 256, true);         // false: over the memory budget
//   ...
//   std::optional<PictureLevels> ready = decoder.Take(id);   // when drawn first
//
// `Take` of a picture no thread has started decodes it there and then; of one a thread is on, it
// waits for it. Decoded pictures wait for their `Take` until `Forget` drops them (their texture
// went); together with those still queued they hold at most `kBudgetBytes`.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kolvex::app {

struct PictureLevels {
  int width = 0;
  int height = 0;
  bool opaque = false;
  // Level n is max(1, width >> n) x max(1, height >> n), rows from the bottom.
  std::vector<std::vector<uint8_t>> levels;
  // Why the file gave no picture (empty when it did).
  std::string error;
};

// The levels of a `width` x `height` RGBA picture (rows from the bottom); `mipmaps` false: the
// picture alone.
PictureLevels MakeLevels(std::vector<uint8_t> rgba, int width, int height, bool mipmaps);
// The same of a picture file expected to be `width` x `height`; `error` says why not when the
// file can't be read or its size differs.
PictureLevels DecodeLevels(const std::filesystem::path& file, int width, int height, bool mipmaps);

class PictureDecoder {
 public:
  // What queued and decoded pictures may hold at once (bytes of their levels).
  static constexpr size_t kBudgetBytes = size_t{128} << 20;

  explicit PictureDecoder(int threads = 2);
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Queues `file` for decoding under `key`. False when `key` is queued or decoded already, or the
  // picture would take the held pictures over the budget.
  bool Request(uint64_t key, std::filesystem::path file, int width, int height, bool mipmaps);
  // The decoded picture of `key`, which leaves the decoder; none when it was never requested
  // (or was taken or forgotten since).
  std::optional<PictureLevels> Take(uint64_t key);
  // Drops the request of `key`, queued or decoded (a thread on it finishes and drops it).
  void Forget(uint64_t key);

  // Requests queued or decoded and not yet taken.
  size_t held() const;
  size_t heldBytes() const;

 private:
  enum class State { Queued, Running, Done };
  struct Job {
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    bool mipmaps = true;
    size_t bytes = 0;
    State state = State::Queued;
    bool forgotten = false;
    PictureLevels result;
  };
  void Work();
  void Release(Job& job);

  mutable std::mutex mutex_;
  std::condition_variable wake_;   // a job was queued, or the decoder stops
  std::condition_variable done_;   // a thread finished a job
  std::deque<uint64_t> queue_;
  std::unordered_map<uint64_t, Job> jobs_;
  size_t bytes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kolvex::app
