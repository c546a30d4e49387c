/*
 * Checks the tour list, the refusal of tour files that do not hold together, and the choice of the
 * scenes a tour has to download. The loading tests write a Tours.json into a scratch folder, pass
 * it to Tours::Load and compare the whole error message, so its wording and the path of the field
 * are part of what is tested. Load can also take a track list, against which the tours' track keys
 * are then checked. Each test builds its own folder, tour and settings, so their order does not
 * matter.
 */
#include "core/tours.h"

#include <gtest/gtest.h>

#include "core/gameplay_settings.h"
#include "core/tracks.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"

namespace kolvex {
namespace {

TEST(ToursTest, TheListFindsToursByPositionAndServerId) {
  const Tours& tours = Tours::Get();
  ASSERT_GE(tours.Length(), 1);
  EXPECT_EQ(tours.Item(0).trophiesToUnlock, 0) << "the first tour is open from the start";
  const SerializedTour& last = tours.Item(tours.Length() - 1);
  // Compares addresses: Find must point at the entry in the list itself, not at a copy.
  EXPECT_EQ(tours.Find(last.serverId), &last);
  EXPECT_EQ(tours.Find("no such tour"), nullptr);
  // A position outside the list throws at either end, whereas an unknown id above only gives null.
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
  // The record has every field but moneyRequired, so the message can name only that one, with the
  // record's index.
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
  // Now moneyRequired is there and tracks is a plain string, so the wrong type is the one thing
  // left to refuse.
  kolvex_test::WriteText(file, R"({"tours": [{"serverId": "1", "displayName": "Cup",
      "trophiesForWinning": 1, "trophiesForLoosing": 1, "trophiesToComplete": 3,
      "moneyRequired": 10, "tracks": "001", "trophiesToUnlock": 0}]})");
  EXPECT_THROW(Tours::Load(file), engine::TuningError) << "tracks must be a list";
}

// One tour record as text, with the fields that vary between the cases below.
std::string TourRecord(const std::string& id, int toComplete, const std::string& tracks) {
  // The tracks go in as raw JSON, so the caller writes the brackets and quotes; the id is put
  // between quotes here.
  return R"({"serverId": ")" + id + R"(", "displayName": "Cup", "trophiesForWinning": 1,
      "trophiesForLoosing": 1, "trophiesToComplete": )" + std::to_string(toComplete) +
         R"(, "moneyRequired": 10, "tracks": )" + tracks + R"(, "trophiesToUnlock": 0})";
}

TEST(ToursTest, ALoadRefusesWhatACardCouldNotShowOrADuelCouldNotRace) {
  struct Case {
    const char* what;
    std::string tours;
    std::string error;  // after "<file>: "
  };
  // Each case has one mistake, so its message is certain. For the repeated id, the error is placed
  // at the later record, tours[2], and names the earlier one, tours[0]. For the unknown key,
  // tracks[1] shows that the valid "001" before it was passed over.
  const std::vector<Case> cases = {
      {"a target of 0", TourRecord("1", 0, R"(["001"])"),
       "field 'tours[0].trophiesToComplete': expected at least 1"},
      {"a negative target", TourRecord("1", -5, R"(["001"])"),
       "field 'tours[0].trophiesToComplete': expected at least 1"},
      {"a repeated id", TourRecord("1", 3, R"(["001"])") + "," + TourRecord("2", 3, R"(["002"])") + "," +
                            TourRecord("1", 3, R"(["003"])"),
       "field 'tours[2].serverId': \"1\" is the id of tours[0] already"},
      {"a key beyond the track list", TourRecord("1", 3, R"(["001", "999"])"),
       "field 'tours[0].tracks[1]': no track with a scene has the key \"999\""},
      {"a track without a scene", TourRecord("1", 3, R"(["004"])"),
       "field 'tours[0].tracks[0]': no track with a scene has the key \"004\""},
      {"a key that is no number", TourRecord("1", 3, R"(["Canyon"])"),
       "field 'tours[0].tracks[0]': no track with a scene has the key \"Canyon\""},
  };
  kolvex_test::ScratchFolder folder;
  const auto file = folder / "Tours.json";
  const Tracks tracks = Tracks::Get();
  // Guards the data this test leans on: if track 4 were given a scene, its case would fail for a
  // reason hard to see.
  ASSERT_FALSE(tracks.Item(4).hasScene()) << "the case of a track without a scene needs one";
  for (const Case& c : cases) {
    kolvex_test::WriteText(file, R"({"tours": [)" + c.tours + "]}");
    try {
      // Passing the track list lets Load check that each key names a track with a scene.
      Tours::Load(file, &tracks);
      ADD_FAILURE() << c.what << ": taken";
    } catch (const engine::TuningError& e) {
      EXPECT_EQ(std::string(e.what()), file.string() + ": " + c.error) << c.what;
    }
  }
  // The counterpart to the refusals: 1 is the smallest target allowed, and a key may carry a name
  // after its number.
  kolvex_test::WriteText(file, R"({"tours": [)" + TourRecord("1", 1, R"(["001", "002_Harbor"])") + "]}");
  EXPECT_EQ(Tours::Load(file, &tracks).Item(0).tracks.size(), 2u) << "a key with a name part is a key";
}

TEST(ToursTest, TheScenesToDownloadAreTheTourTracksButTheTutorials) {
  GameplaySettings settings;
  // The tutorial number is matched as a prefix, so both "002" and "002_Harbor" drop out; the other
  // two tracks keep the tour's order.
  settings.tutorialTrackNumber = "002";
  SerializedTour tour;
  tour.tracks = {"001", "002", "003", "002_Harbor"};
  EXPECT_EQ(TourTrackScenePaths(tour, Tracks::Get(), settings),
            (std::vector<std::string>{"tracks/001_Canyon.scene", "tracks/003_Quarry.scene"}));
  // The plain prefix test: a tutorial number of "00" is the prefix of every key here.
  settings.tutorialTrackNumber = "00";
  EXPECT_TRUE(TourTrackScenePaths(tour, Tracks::Get(), settings).empty());
  EXPECT_TRUE(settings.IsTutorialTrack("001"));
  settings.tutorialTrackNumber = "051";
  EXPECT_TRUE(settings.IsTutorialTrack("051_Canyon"));
  // The key has to begin with the whole number: "05" is too short for "051", and "510" has the
  // same digits in another order.
  EXPECT_FALSE(settings.IsTutorialTrack("05"));
  EXPECT_FALSE(settings.IsTutorialTrack("510"));
}

}  // namespace
}  // namespace kolvex
