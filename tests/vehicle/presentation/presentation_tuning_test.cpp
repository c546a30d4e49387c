// The presentation's tuning records read from their files: a bad value fails the load naming the
// file and the field, and the race camera's record sets exactly the fields its file names.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/tuning.h"
#include "support/scratch_folder.h"
#include "vehicle/presentation/car_audio_tuning.h"
#include "vehicle/presentation/car_visuals_tuning.h"
#include "vehicle/presentation/confetti_tuning.h"
#include "vehicle/presentation/exhaust_fires_tuning.h"
#include "vehicle/presentation/follow_camera.h"
#include "vehicle/presentation/follow_camera_tuning.h"
#include "vehicle/presentation/music_player_tuning.h"
#include "vehicle/presentation/tire_effects_tuning.h"

namespace kolvex {
namespace {

using nlohmann::json;

// The shipped record `name` with the value at `pointer` replaced (or removed, for null), written
// to the scratch folder under the shipped file's name.
std::filesystem::path Variant(const kolvex_test::ScratchFolder& scratch, const std::string& name,
                              const std::string& pointer, const json& value) {
  // Starting from the shipped record keeps every other field valid, so a failed load can be put
  // down to the one change.
  json doc = engine::LoadTuningJson(name);
  const json::json_pointer at(pointer);
  if (value.is_null()) {
    // A key is erased through its parent object: for /emitters/0/rate the parent is /emitters/0
    // and the key is rate. The parent must be an object, since erasing by key throws on an array.
    doc.at(at.parent_pointer()).erase(at.back());
  } else {
    doc[at] = value;
  }
  const std::filesystem::path file = scratch.path() / (name + ".json");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the caller loads the file.
  std::ofstream(file) << doc.dump();
  return file;
}

// One broken value and the complaint it must cause. The pointer addresses the value in JSON form,
// while field is the spelling expected in the error, so /emitters/0/rate is paired with
// emitters[0].rate. A null value means that the field is missing.
struct BadRecord {
  const char* name;
  std::function<void(const std::filesystem::path&)> load;
  const char* pointer;
  json value;
  const char* field;
};

TEST(PresentationTuningTest, ShippedRecordsLoadAndABadValueNamesTheFileAndTheField) {
  // The cases cover different kinds of fault: missing fields, wrong types, numbers out of range,
  // malformed colours and an array that is too short.
  const BadRecord cases[] = {
      {"CarVisuals", [](const auto& f) { CarVisualsTuning::Load(f); }, "/light/colorOn", "#GG0000FF", "light.colorOn"},
      {"CarVisuals", [](const auto& f) { CarVisualsTuning::Load(f); }, "/ghostShader", nullptr, "ghostShader"},
      {"ExhaustFires", [](const auto& f) { ExhaustFiresTuning::Load(f); }, "/variants", 0, "variants"},
      {"ExhaustFires", [](const auto& f) { ExhaustFiresTuning::Load(f); }, "/small/duration", -1, "small.duration"},
      {"CarAudio", [](const auto& f) { CarAudioTuning::Load(f); }, "/soundMaxRpm", 0, "soundMaxRpm"},
      {"CarAudio", [](const auto& f) { CarAudioTuning::Load(f); }, "/dirtSkid/clip", 7, "dirtSkid.clip"},
      {"TireEffects", [](const auto& f) { TireEffectsTuning::Load(f); }, "/emitters/0/rate", nullptr, "emitters[0].rate"},
      {"MusicPlayer", [](const auto& f) { MusicPlayerTuning::Load(f); }, "/fadeTime", -1, "fadeTime"},
      {"Confetti", [](const auto& f) { ConfettiTuning::Load(f); }, "/piece/colors", json::array({"pink"}), "piece.colors"},
      {"FollowCamera", [](const auto& f) { FollowCameraTuning::Load(f); }, "/rotationDampingX", "fast", "rotationDampingX"},
      {"FollowCamera", [](const auto& f) { FollowCameraTuning::Load(f); }, "/positionFar", json::array({8}), "positionFar"},
      {"FollowCamera", [](const auto& f) { FollowCameraTuning::Load(f); }, "/introDuration", nullptr, "introDuration"},
  };
  for (const BadRecord& c : cases) {
    // The untouched record has to load first; otherwise the failure below could come from the
    // shipped file and not from the changed value.
    EXPECT_NO_THROW(c.load(c.name)) << c.name;
    // Each case gets its own folder, because several cases write a file of the same name.
    kolvex_test::ScratchFolder scratch;
    const std::filesystem::path file = Variant(scratch, c.name, c.pointer, c.value);
    try {
      c.load(file);
      // This records the failure without leaving the loop, so the remaining cases are still tried.
      // An exception of another type is not caught here and fails the test as well.
      ADD_FAILURE() << c.name << " " << c.pointer << " loaded";
    } catch (const engine::TuningError& e) {
      // For the first CarAudio case this is "CarAudio.json: field 'soundMaxRpm'". The closing
      // quote stops a longer field name with the same beginning from matching.
      const std::string expected = std::string(c.name) + ".json: field '" + c.field + "'";
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

TEST(PresentationTuningTest, TheCameraRecordSetsTheFieldsItsFileNamesAndLeavesTheRest) {
  kolvex_test::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "FollowCamera.json";
  // The file names five fields and leaves out the rest, including rotationDampingX, the partner of
  // one that it does set.
  std::ofstream(file) << R"({"introDuration": 2.5, "positionFar": [9, 4], "autoDrama": false,
                             "rotationDampingY": 11, "fieldOfView": 55})";
  const FollowCameraTuning tuning = FollowCameraTuning::Load(file);
  EXPECT_FLOAT_EQ(tuning.fieldOfView, 55);
  EXPECT_FLOAT_EQ(tuning.farClipPlane, 1000) << "the record's own default";

  engine::Application app(engine::ApplicationOptions::InFolder(scratch.path()));
  FollowCamera& camera = engine::GameObject::Create("Camera").AddComponent<FollowCamera>();
  // A second, untouched camera supplies the expected values for the unnamed fields, so the test
  // need not change when the class defaults do.
  const FollowCamera& defaults = engine::GameObject::Create("Fresh").AddComponent<FollowCamera>();
  tuning.ApplyTo(camera);
  EXPECT_FLOAT_EQ(camera.introDuration, 2.5f);
  EXPECT_EQ(camera.positionFar, engine::Vector2(9, 4));
  EXPECT_FALSE(camera.autoDrama);
  EXPECT_FLOAT_EQ(camera.rotationDampingY, 11);
  // From here on the fields are absent from the file. Applying the record must leave them as they
  // were and not overwrite them with zeros or values of its own.
  EXPECT_FLOAT_EQ(camera.rotationDampingX, defaults.rotationDampingX);
  EXPECT_EQ(camera.positionClose, defaults.positionClose);
  EXPECT_FLOAT_EQ(camera.outroPitch, defaults.outroPitch);
}

}  // namespace
}  // namespace kolvex
