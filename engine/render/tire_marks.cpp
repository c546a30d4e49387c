/*
 * Stores skid marks in a ring of fixed capacity, linking each to its predecessor by slot index.
 * AddMark fills free slots first, then overwrites the oldest mark and cuts the links to the slot
 * it takes.
 */
#include "engine/render/tire_marks.h"

#include <algorithm>
#include <cmath>

namespace engine {

TireMarks::TireMarks(int maxMarks) : capacity_(static_cast<size_t>(std::max(2, maxMarks))) {
  marks_.reserve(std::min<size_t>(capacity_, 4096));
}

int TireMarks::AddMark(const Vector3& position, const Vector3& normal, float /*factor*/,
                       float intensity, float width, int lastIndex) {
  if (!(intensity > 0.0f) || !std::isfinite(intensity) || !std::isfinite(width) ||
      !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    return -1;
  }
  Mark m;
  m.position = position;
  m.normal = normal;
  m.intensity = std::min(intensity, 1.0f);
  m.width = width;
  const bool continues = lastIndex >= 0 && lastIndex < static_cast<int>(marks_.size()) &&
                         !marks_[static_cast<size_t>(lastIndex)].continued;
  if (continues) {
    Mark& prev = marks_[static_cast<size_t>(lastIndex)];
    prev.continued = true;
    m.previous = lastIndex;
    m.strip = prev.strip;
  } else {
    m.strip = ++strips_;
  }
  size_t slot;
  if (marks_.size() < capacity_) {
    slot = marks_.size();
    marks_.push_back(m);
  } else {
    // The push that fills the ring wraps next_ to 0, so reuse starts at the oldest mark: with
    // capacity 3 the slots go 0, 1, 2, 0.
    slot = next_;
    // The mark that followed the reused one now starts its strip.
    for (Mark& other : marks_) {
      if (other.previous == static_cast<int>(slot)) other.previous = -1;
    }
    // The loop above sees only stored marks, so the new one is checked separately: it may continue
    // the very mark it replaces.
    if (m.previous == static_cast<int>(slot)) m.previous = -1;
    marks_[slot] = m;
  }
  next_ = (slot + 1) % capacity_;
  ++changes_;
  return static_cast<int>(slot);
}

void TireMarks::Clear() {
  marks_.clear();
  next_ = 0;
  strips_ = 0;
  ++changes_;
}

}  // namespace engine
