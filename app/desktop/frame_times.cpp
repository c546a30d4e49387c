/*
 * Sorts frame times into one entry per scene name and writes their statistics as JSON. Add counts
 * down settling_ to tell load frames, of which only the worst is kept, from steady frames, which
 * are all kept. Write works the figures out from those lists and changes nothing, so it can be
 * called between any two frames.
 */
#include "app/desktop/frame_times.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <system_error>

namespace kolvex::app {

double FrameTimes::Scene::Mean() const {
  if (frames.empty()) return 0;
  return std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
}

double FrameTimes::Scene::Percentile95() const {
  if (frames.empty()) return 0;
  std::vector<double> sorted = frames;
  // Nearest rank: 30 frames give ceil(28.5) = 29, so index 28, the second slowest; 10 frames give
  // rank 10, the slowest itself.
  const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
  const size_t index = std::clamp<size_t>(rank, 1, sorted.size()) - 1;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index), sorted.end());
  return sorted[index];
}

double FrameTimes::Scene::Worst() const {
  return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}

void FrameTimes::Add(const std::string& before, const std::string& scene, double seconds, double sinceOpen) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const Scene& s) { return s.name == scene; });
  if (it == scenes_.end()) {
    scenes_.push_back(Scene{scene, 0, {}});
    // push_back may move the vector's storage, so the iterator is taken anew.
    it = scenes_.end() - 1;
  }
  // The first frame recorded starts a visit too.
  if (before != scene || !started_) settling_ = kSettleFrames + 1;
  started_ = true;
  // A switch sets this to 11: the switch frame and the ten after it are loads, the twelfth is the
  // first steady one.
  if (settling_ > 0) {
    --settling_;
    it->worstLoad = std::max(it->worstLoad, seconds);
  } else {
    it->frames.push_back(seconds);
  }
  if (scene == watched_ && !firstShown_) firstShown_ = sinceOpen;
}

bool FrameTimes::Write(const std::string& path, std::string* error) const {
  // Rounds to hundredths of a millisecond: 0.0304567 s becomes 3046 / 100 = 30.46.
  auto ms = [](double seconds) { return std::round(seconds * 1e5) / 100.0; };
  nlohmann::json scenes = nlohmann::json::array();
  for (const Scene& scene : scenes_) {
    scenes.push_back({{"scene", scene.name},
                      {"frames", scene.frames.size()},
                      {"loadMs", ms(scene.worstLoad)},
                      {"meanMs", ms(scene.Mean())},
                      {"p95Ms", ms(scene.Percentile95())},
                      {"worstMs", ms(scene.Worst())}});
  }
  nlohmann::json shown = {{"scene", watched_}, {"seconds", nullptr}};
  if (firstShown_) shown["seconds"] = std::round(*firstShown_ * 1000.0) / 1000.0;
  const nlohmann::json record = {{"firstShown", shown}, {"scenes", scenes}};

  // Written beside and renamed over, so a reader never sees half a record.
  const std::filesystem::path target(path);
  const std::filesystem::path partial = target.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << record.dump(1) << "\n";
    // A failed opening shows here too, as the stream keeps its failed state.
    if (!out.flush()) {
      *error = "can't write " + partial.string();
      return false;
    }
  }
  std::error_code renamed;
  // The block above has closed the stream, so the record is handed over before the file takes the
  // target's name.
  std::filesystem::rename(partial, target, renamed);
  if (renamed) {
    *error = "can't replace " + target.string() + ": " + renamed.message();
    return false;
  }
  return true;
}

}  // namespace kolvex::app
