#include "app/desktop/picture_decoder.h"

#include <algorithm>
#include <utility>

#include "engine/render/image_file.h"

namespace kolvex::app {

namespace {

// The next smaller level of an RGBA picture (half each side, rounded down, at least 1): each texel
// the rounded average of the 2 x 2 under it; an odd last row or column is left out.
void HalveRgba(const std::vector<uint8_t>& source, int width, int height, std::vector<uint8_t>& out) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < h; ++y) {
    // A side of one texel has no second row or column to take: it takes its own twice.
    const uint8_t* a = source.data() + row * static_cast<size_t>(std::min(2 * y, height - 1));
    const uint8_t* b = source.data() + row * static_cast<size_t>(std::min(2 * y + 1, height - 1));
    uint8_t* o = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const size_t left = static_cast<size_t>(std::min(2 * x, width - 1)) * 4;
      const size_t right = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * 4;
      for (int c = 0; c < 4; ++c) {
        const unsigned sum = a[left + c] + a[right + c] + b[left + c] + b[right + c];
        o[x * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
}

// The bytes of a picture's levels (a third more than the picture with its smaller levels).
size_t LevelBytes(int width, int height, bool mipmaps) {
  const size_t picture = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  return mipmaps ? picture + picture / 3 + 64 : picture;
}

}  // namespace

PictureLevels MakeLevels(std::vector<uint8_t> rgba, int width, int height, bool mipmaps) {
  PictureLevels out;
  out.width = width;
  out.height = height;
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    out.error = "no pixels";
    return out;
  }
  out.opaque = true;
  for (size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) {
      out.opaque = false;
      break;
    }
  }
  out.levels.push_back(std::move(rgba));
  int w = width, h = height;
  while (mipmaps && (w > 1 || h > 1)) {
    std::vector<uint8_t> next;
    HalveRgba(out.levels.back(), w, h, next);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    out.levels.push_back(std::move(next));
  }
  return out;
}

PictureLevels DecodeLevels(const std::filesystem::path& file, int width, int height, bool mipmaps) {
  std::string error;
  std::optional<engine::RgbaImage> image = engine::ReadImageFile(file, &error);
  if (!image || image->width != width || image->height != height) {
    PictureLevels failed;
    failed.width = width;
    failed.height = height;
    failed.error = image ? "its size changed since it was loaded" : error;
    return failed;
  }
  // The file's rows run from the top; the engine's (and GL's) from the bottom.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> rgba(image->pixels.size());
  for (int y = 0; y < height; ++y) {
    std::copy_n(image->pixels.data() + row * static_cast<size_t>(height - 1 - y), row,
                rgba.data() + row * static_cast<size_t>(y));
  }
  return MakeLevels(std::move(rgba), width, height, mipmaps);
}

PictureDecoder::PictureDecoder(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool PictureDecoder::Request(uint64_t key, std::filesystem::path file, int width, int height, bool mipmaps) {
  if (width <= 0 || height <= 0) return false;
  const size_t bytes = LevelBytes(width, height, mipmaps);
  {
    std::lock_guard lock(mutex_);
    if (jobs_.contains(key) || bytes_ + bytes > kBudgetBytes) return false;
    Job& job = jobs_[key];
    job.file = std::move(file);
    job.width = width;
    job.height = height;
    job.mipmaps = mipmaps;
    job.bytes = bytes;
    bytes_ += bytes;
    queue_.push_back(key);
  }
  wake_.notify_one();
  return true;
}

void PictureDecoder::Release(Job& job) { bytes_ -= job.bytes; }

std::optional<PictureLevels> PictureDecoder::Take(uint64_t key) {
  std::unique_lock lock(mutex_);
  auto it = jobs_.find(key);
  if (it == jobs_.end()) return std::nullopt;
  if (it->second.state == State::Queued) {
    // Needed now: decoded here rather than after the pictures queued before it.
    queue_.erase(std::find(queue_.begin(), queue_.end(), key));
    Job job = std::move(it->second);
    Release(job);
    jobs_.erase(it);
    lock.unlock();
    return DecodeLevels(job.file, job.width, job.height, job.mipmaps);
  }
  done_.wait(lock, [&] { return jobs_.at(key).state == State::Done; });
  it = jobs_.find(key);
  PictureLevels result = std::move(it->second.result);
  Release(it->second);
  jobs_.erase(it);
  return result;
}

void PictureDecoder::Forget(uint64_t key) {
  std::lock_guard lock(mutex_);
  auto it = jobs_.find(key);
  if (it == jobs_.end()) return;
  if (it->second.state == State::Running) {
    it->second.forgotten = true;  // the thread on it drops it
    return;
  }
  if (it->second.state == State::Queued) queue_.erase(std::find(queue_.begin(), queue_.end(), key));
  Release(it->second);
  jobs_.erase(it);
}

size_t PictureDecoder::held() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

size_t PictureDecoder::heldBytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void PictureDecoder::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const uint64_t key = queue_.front();
    queue_.pop_front();
    Job& job = jobs_.at(key);
    job.state = State::Running;
    const std::filesystem::path file = job.file;
    const int width = job.width, height = job.height;
    const bool mipmaps = job.mipmaps;
    lock.unlock();
    PictureLevels result = DecodeLevels(file, width, height, mipmaps);
    lock.lock();
    // The job stays in place while running (Forget only marks it); its node does not move.
    Job& finished = jobs_.at(key);
    if (finished.forgotten) {
      Release(finished);
      jobs_.erase(key);
    } else {
      finished.result = std::move(result);
      finished.state = State::Done;
    }
    done_.notify_all();
  }
}

}  // namespace kolvex::app
