#include "core/tours.h"

#include <gtest/gtest.h>

#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

TEST(ToursTest, TheListFindsToursByPositionAndServerId) {
  const Tours& tours = Tours::Get();
  ASSERT_GE(tours.Length(), 1);
  EXPECT_EQ(tours.Item(0).trophiesToUnlock, 0) << "the first tour is open from the start";
  const SerializedTour& last = tours.Item(tours.Length() - 1);
  EXPECT_EQ(tours.Find(last.serverId), &last);
  EXPECT_EQ(tours.Find("no such tour"), nullptr);
  EXPECT_THROW(tours.Item(tours.Length()), std::out_of_range);
  EXPECT_THROW(tours.Item(-1), std::out_of_range);
  for (const SerializedTour& tour : tours.tours()) {
    EXPECT_FALSE(tour.serverId.empty());
    EXPECT_FALSE(tour.tracks.empty()) << tour.serverId;
    EXPECT_GT(tour.trophiesToComplete, 0) << tour.serverId;
  }
}

TEST(ToursTest, ARecordWithoutAFieldNamesFileAndField) {
  kolvex_test::ScratchFolder folder;
  const auto file = folder / "Tours.json";
  kolvex_test::WriteText(file, R"({"tours": [{"serverId": "1", "displayName": "Cup",
      "trophiesForWinning": 1, "trophiesForLoosing": 1, "trophiesToComplete": 3,
      "tracks": ["001"], "trophiesToUnlock": 0}]})");
  try {
    Tours::Load(file);
    ADD_FAILURE() << "taken";
  } catch (const engine::TuningError& e) {
    EXPECT_EQ(std::string(e.what()),
              file.string() + ": field 'tours[0].moneyRequired': missing field");
  }
  kolvex_test::WriteText(file, R"({"tours": [{"serverId": "1", "displayName": "Cup",
      "trophiesForWinning": 1, "trophiesForLoosing": 1, "trophiesToComplete": 3,
      "moneyRequired": 10, "tracks": "001", "trophiesToUnlock": 0}]})");
  EXPECT_THROW(Tours::Load(file), engine::TuningError) << "tracks must be a list";
}

}  // namespace
}  // namespace kolvex
