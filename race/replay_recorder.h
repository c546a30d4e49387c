#pragma once
// The recorder of the player's run in a track scene (registered as ReplayRecorder::Latest()).
// From every race set-up to the end of the run it samples the player car's pose at the tuned
// rate, adds samples at the start signal, at every checkpoint and finish-line crossing and at
// the end, and keeps the split times and the reaction time. When the run ends it hands the
// record to the duel (Server mode) or keeps the best run of the track as a "*.rep" file in the
// data folder (Local mode), then announces OnReplaySaved; the HUD, the results screen, the
// tutorial and the driving controls react to it.
//
// The static operations own that folder of stored runs: the best run of a track, the runs of a
// track, one run by file name, deleting them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/component_singleton.h"
#include "core/gameplay_settings.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "race/replay.h"

namespace kolvex {

class DuelSession;

class ReplayRecorder : public LightComponentSingleton<ReplayRecorder> {
 public:
  // The folder of the stored "*.rep" files: the data folder, set when a recorder is created.
  // Tests point it at a scratch folder.
  static inline std::filesystem::path replayFolder;

  std::shared_ptr<const TechnicalSettings> technicalSettings;  // null: TechnicalSettings::Get()
  std::shared_ptr<const GameplaySettings> gameplaySettings;    // null: GameplaySettings::Get()
  // The duel the finished run is handed to; null: DuelSession::Instance().
  DuelSession* duelSession = nullptr;

  // The recording in progress; null between races.
  std::shared_ptr<Replay> replay;
  // The last completed recording.
  std::shared_ptr<const Replay> savedReplay;
  // Level time of the last timed sample.
  float lastSampleTime = 0;
  // How late the last timed sample came (s); carried from one recording to the next.
  float sampleLag = 0;
  // The role of the run being recorded: the player is Head. Taken at the start of the recording
  // (always Head in Local mode); only a Head run is kept as a stored best.
  bool playerIsHead = true;

  // Raised once the finished run has been handed on (and, in Local mode, stored).
  engine::Event<> OnReplaySaved;

  // ----- The folder of stored runs.
  // The stored run of the track with the lowest time in its file name (a time of 0 counts as
  // none), its body read from the file; nullopt when the track has no file. Throws
  // ReplayReadError for a damaged file, std::filesystem::filesystem_error when it cannot be read.
  static std::optional<Replay> FindBestRun(std::string_view trackKey);
  // File names (no folder) of the stored runs of the track, in directory order.
  static std::vector<std::string> FindAllRuns(std::string_view trackKey);
  // The stored run of that file name (a name, not a path: anything with a folder part or ".."
  // is refused with std::invalid_argument). Throws as FindBestRun.
  static Replay Find(std::string_view fileName);
  // Deletes every stored run of the track.
  static void DeleteAll(std::string_view trackKey);
  // Deletes every stored run.
  static void DeleteAll();

  // The player name as it may stand in a file name: "_" (the field separator), path separators
  // and ".." replaced by "-", never empty, so the name parses back to the same player.
  static std::string FileSafePlayerName(std::string_view name);

  // Writes the recording (`replay`, else `savedReplay`) to its file in the folder. The new file
  // is written under a temporary name first and then renamed into place, so a failure never
  // leaves a cut file behind. Errors are logged; returns whether the file is in place.
  bool SaveToFile();

  // ----- Event handlers (public so that tests and tools can drive them).
  void BeginRecording();
  void RecordPoint();
  void HandleLaunch(float reactionTime);
  void HandleRaceStart();
  void HandleCheckpointComplete(int index);
  void HandlePlayerFinishLine(int lap);
  void HandleRaceEnd();
  void HandleStoppageTimeEnd();
  void FinishRecording(float time, bool finished);

  void OnSingletonAwake() override;
  void OnSingletonDestroy() override;
  void Start() override;

 private:
  engine::Routine SampleRoutine();
  DuelSession& session() const;
  const GameplaySettings& gameplay() const;
  const TechnicalSettings& technical() const;
  // Local mode: keeps the run when it beats the stored best (or always, with keepAllReplays).
  void StoreLocalBest(const Replay& run);
  bool SaveToFile(const Replay& run);

  engine::SubscriptionSet timerSubscriptions_;
  engine::Subscription resetSubscription_;
  engine::Subscription launchSubscription_;
  engine::RoutineId sampling_ = 0;
};

}  // namespace kolvex
