#pragma once
// The race camera's tuning (resources/tuning/FollowCamera.json): the lens (field of view, far
// plane) and values for the FollowCamera fields the file names, by their names; a field the file
// leaves out keeps the camera's own default. The whole file is read and checked at load.

#include <filesystem>
#include <functional>
#include <vector>

namespace kolvex {

class FollowCamera;

class FollowCameraTuning {
 public:
  float fieldOfView = 60;
  float farClipPlane = 1000;

  // Sets the fields the file names on a camera.
  void ApplyTo(FollowCamera& camera) const;

  // Throws engine::TuningError naming the file and field of a bad record (`introDuration` is
  // required and must be above 0).
  static FollowCameraTuning Load(const std::filesystem::path& fileOrName = "FollowCamera");

 private:
  // One setter per field the file names, in the file's reading order.
  std::vector<std::function<void(FollowCamera&)>> fields_;
};

}  // namespace kolvex
