#pragma once
// Skid marks on the ground: strips of marks, each mark a point with a normal, a width and an
// intensity (its opacity). AddMark continues a strip from the mark index it is given, or starts a
// new one from -1, and returns the index of the mark that now ends the strip (the index to pass
// next time), or -1 when nothing was drawn (intensity not above 0, or a bad value).
//
// Marks live in a ring of `maxMarks`: once full, the oldest marks are reused. An index that is out
// of range, or whose mark another call already continued, starts a new strip.

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class TireMarks : public Component {
 public:
  struct Mark {
    Vector3 position{0.0f};
    Vector3 normal{0.0f, 1.0f, 0.0f};
    float intensity = 0;
    float width = 0;
    int previous = -1;  // the mark before this one in its strip (-1: first of its strip)
    uint64_t strip = 0;
    bool continued = false;  // a later mark follows this one
  };

  explicit TireMarks(int maxMarks = 2048);

  int AddMark(const Vector3& position, const Vector3& normal, float factor, float intensity,
              float width, int lastIndex);
  void Clear();

  int maxMarks() const { return static_cast<int>(capacity_); }
  // Marks currently held (at most maxMarks).
  int markCount() const { return static_cast<int>(marks_.size()); }
  const Mark& mark(int index) const { return marks_.at(static_cast<size_t>(index)); }
  // Number of strips started since the last Clear.
  uint64_t stripCount() const { return strips_; }
  // Moves whenever a mark is added or the marks are cleared (a drawing backend rebuilds its
  // strips only when it moved).
  uint64_t changeCount() const { return changes_; }

 private:
  size_t capacity_;
  size_t next_ = 0;
  std::vector<Mark> marks_;
  uint64_t strips_ = 0;
  uint64_t changes_ = 0;
};

}  // namespace engine
