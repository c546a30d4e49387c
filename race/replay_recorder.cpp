#include "race/replay_recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/stored_settings.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "race/duel_session.h"
#include "race/race.h"
#include "race/race_timer.h"
#include "race/track_loading.h"
#include "vehicle/car_movement.h"
#include "vehicle/launch_control.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplayExtension = ".rep";
// A file being written carries this after its name: it never matches "*.rep", so no listing
// sees a half-written run.
constexpr std::string_view kPartialExtension = ".partial";

// One stored run as its file name tells it (no body).
struct StoredRun {
  std::string fileName;
  Replay identity;
};

bool IsReplayFileName(const std::string& name) {
  return name.size() > kReplayExtension.size() &&
         name.compare(name.size() - kReplayExtension.size(), kReplayExtension.size(),
                      kReplayExtension) == 0;
}

// A run left half-written by an interrupted save ("<name>.rep.partial").
bool IsPartialReplayFileName(const std::string& name) {
  return name.size() > kPartialExtension.size() &&
         name.compare(name.size() - kPartialExtension.size(), kPartialExtension.size(),
                      kPartialExtension) == 0 &&
         IsReplayFileName(name.substr(0, name.size() - kPartialExtension.size()));
}

// The names of the regular files of the folder that pass `keep`, in directory order.
template <class Keep>
std::vector<std::string> ListFiles(Keep keep) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(ReplayRecorder::replayFolder, ec);
  if (ec) return names;  // no folder yet: no files
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      engine::Log::Error("Listing replays in {} failed: {}", ReplayRecorder::replayFolder.string(),
                         ec.message());
      break;
    }
    std::string name = it->path().filename().string();
    if (!keep(name)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// Every "*.rep" file of the folder whose name parses, in directory order.
std::vector<StoredRun> ListRuns() {
  std::vector<StoredRun> runs;
  for (std::string& name : ListFiles(IsReplayFileName)) {
    std::string error;
    std::optional<Replay> identity = Replay::FromFileName(name, &error);
    if (!identity) {
      engine::Log::Warning("{}", error);
      continue;
    }
    runs.push_back({name, std::move(*identity)});
  }
  return runs;
}

// The best run of a track by its file name: the lowest time, a time of 0 counting as none yet.
std::optional<StoredRun> BestStoredRun(std::string_view trackKey) {
  std::optional<StoredRun> best;
  float bestTime = 0;
  for (StoredRun& run : ListRuns()) {
    if (run.identity.trackName != trackKey) continue;
    if (run.identity.time < bestTime || bestTime == 0) {
      bestTime = run.identity.time;
      best = std::move(run);
    }
  }
  return best;
}

// Fills the body of `replay` from the file.
void ReadBody(Replay& replay, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Can't open replay file " + path.string());
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Can't read replay file " + path.string());
  try {
    replay.Read(bytes);
  } catch (const ReplayReadError& e) {
    // Whoever reads it says which file is damaged.
    throw ReplayReadError("Damaged replay file " + path.string() + ": " + e.what());
  }
}

void RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) engine::Log::Error("Can't delete replay file {}: {}", path.string(), ec.message());
}

// Seconds a frame may fall short of a sample's due time and still take the sample.
constexpr float kDueTolerance = 1e-4f;

int64_t NowUnixMilliseconds() {
  if (ReplayRecorder::clock) return ReplayRecorder::clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The folder of stored runs

std::optional<Replay> ReplayRecorder::FindBestRun(std::string_view trackKey) {
  std::optional<StoredRun> best = BestStoredRun(trackKey);
  if (!best) return std::nullopt;
  ReadBody(best->identity, replayFolder / best->fileName);
  return std::move(best->identity);
}

std::vector<std::string> ReplayRecorder::FindAllRuns(std::string_view trackKey) {
  std::vector<std::string> names;
  for (StoredRun& run : ListRuns()) {
    if (run.identity.trackName == trackKey) names.push_back(std::move(run.fileName));
  }
  return names;
}

Replay ReplayRecorder::Find(std::string_view fileName) {
  if (fileName.empty() || fileName.find('/') != std::string_view::npos ||
      fileName.find('\\') != std::string_view::npos || fileName.find("..") != std::string_view::npos) {
    throw std::invalid_argument("Not a replay file name: \"" + std::string(fileName) + "\"");
  }
  std::string error;
  std::optional<Replay> replay = Replay::FromFileName(fileName, &error);
  if (!replay) throw std::invalid_argument(error);
  ReadBody(*replay, replayFolder / fs::path(std::string(fileName)));
  return std::move(*replay);
}

void ReplayRecorder::DeleteAll(std::string_view trackKey) {
  for (const std::string& name : FindAllRuns(trackKey)) RemoveFile(replayFolder / name);
}

void ReplayRecorder::DeleteAll() {
  // Every stored run goes, also one whose name does not parse and one a save left half-written:
  // nothing of the player's runs stays behind (this is what logging out calls).
  const auto anyRun = [](const std::string& name) {
    return IsReplayFileName(name) || IsPartialReplayFileName(name);
  };
  for (const std::string& name : ListFiles(anyRun)) RemoveFile(replayFolder / name);
}

std::string ReplayRecorder::FileSafePlayerName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') {
      out += '-';
      ++i;  // ".." becomes one "-"
    } else if (c == '_' || c == '/' || c == '\\' || c == '\0') {
      out += '-';
    } else {
      out += c;
    }
  }
  if (out.empty()) out = "-";
  return out;
}

bool ReplayRecorder::SaveToFile() {
  if (replay) return SaveToFile(*replay);
  if (savedReplay) return SaveToFile(*savedReplay);
  engine::Log::Error("No replay to save");
  return false;
}

bool ReplayRecorder::SaveToFile(const Replay& run) {
  Replay named;
  named.playerName = FileSafePlayerName(run.playerName);
  named.trackName = run.trackName;
  named.time = run.time;
  named.timestamp = run.timestamp;
  const fs::path path = replayFolder / named.GetFileName();
  fs::path partial = path;
  partial += std::string(kPartialExtension);
  try {
    fs::create_directories(replayFolder);
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("can't open " + partial.string() + " for writing");
      run.Write(out);
      out.close();
      if (!out) throw std::runtime_error("writing " + partial.string() + " failed");
    }
    fs::rename(partial, path);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error("Saving replay {} failed: {}", path.string(), e.what());
    std::error_code ec;
    fs::remove(partial, ec);
    return false;
  }
}

void ReplayRecorder::StoreLocalBest(const Replay& run) {
  if (gameplay().keepAllReplays) {
    SaveToFile(run);
    return;
  }
  // Only the names are needed to compare: a damaged body of the stored best does not keep a
  // faster run out. A stored time of 0 or below is no real run and is beaten by any.
  const std::optional<StoredRun> best = BestStoredRun(run.trackName);
  if (best && best->identity.time > 0 && !(best->identity.time > run.time)) return;
  const std::vector<std::string> previous = FindAllRuns(run.trackName);
  if (!SaveToFile(run)) return;  // the old best stays when the new one could not be written
  Replay named;
  named.playerName = FileSafePlayerName(run.playerName);
  named.trackName = run.trackName;
  named.time = run.time;
  named.timestamp = run.timestamp;
  const std::string written = named.GetFileName();
  for (const std::string& name : previous) {
    if (name != written) RemoveFile(replayFolder / name);
  }
}

// ---------------------------------------------------------------------------------------------
// Component

DuelSession& ReplayRecorder::session() const {
  return duelSession ? *duelSession : DuelSession::Instance();
}

const GameplaySettings& ReplayRecorder::gameplay() const {
  return gameplaySettings ? *gameplaySettings : GameplaySettings::Get();
}

const TechnicalSettings& ReplayRecorder::technical() const {
  return technicalSettings ? *technicalSettings : TechnicalSettings::Get();
}

void ReplayRecorder::OnSingletonAwake() { replayFolder = engine::Paths::DataFolder(); }

void ReplayRecorder::OnSingletonDestroy() {
  timerSubscriptions_.Clear();
  resetSubscription_.Reset();
  launchSubscription_.Reset();
}

void ReplayRecorder::Start() {
  if (RaceTimer* timer = RaceTimer::Latest()) {
    timerSubscriptions_ += timer->OnRaceStart.Subscribe([this] { HandleRaceStart(); });
    timerSubscriptions_ += timer->OnRaceEnd.Subscribe([this] { HandleRaceEnd(); });
    timerSubscriptions_ += timer->OnStoppageTimeEnd.Subscribe([this] { HandleStoppageTimeEnd(); });
    timerSubscriptions_ +=
        timer->OnCheckpointComplete.Subscribe([this](int i) { HandleCheckpointComplete(i); });
    timerSubscriptions_ +=
        timer->OnPlayerFinishLine.Subscribe([this](int lap) { HandlePlayerFinishLine(lap); });
  } else {
    engine::Log::Warning("Replay recorder: no race timer in the scene");
  }
  if (Race* race = Race::Latest()) {
    resetSubscription_ = race->OnReset.Subscribe([this] { BeginRecording(); });
  } else {
    engine::Log::Warning("Replay recorder: no race in the scene");
  }
}

void ReplayRecorder::BeginRecording() {
  // Whatever was being recorded is dropped, and so is its sampling routine: two routines would
  // sample the new run twice and upset each other's lag compensation.
  if (sampling_ != 0) StopRoutine(sampling_);
  sampling_ = 0;
  launchSubscription_.Reset();
  replay.reset();

  Race* race = Race::Latest();
  CarMovement* car = race ? race->car.get() : nullptr;
  if (!car) {
    engine::Log::Warning("Replay recorder: no player car to record");
    return;
  }
  if (car->replay) return;  // a stored run is being watched

  const std::string trackKey = TrackLoading::ActiveTrackKey();
  engine::Log::Info("Active track scene number " + trackKey);

  auto run = std::make_shared<Replay>();
  run->playerName = StoredSettings::GetString(keys::kPlayerName, defaults::kReplayPlayerName);
  run->trackName = trackKey;
  int rate = technical().replaySamplesPerSecond;
  if (rate <= 0) {
    engine::Log::Error("replaySamplesPerSecond is {}; recording at 1 sample per second", rate);
    rate = 1;
  }
  run->samplesPerSecond = rate;
  run->sampleInterval = 1.0f / static_cast<float>(rate);
  playerIsHead = race->gameMode == kLocalMode ? true : session().playerLeads;

  replay = run;
  savedReplay.reset();
  lastSampleTime = engine::Time::timeSinceLevelLoad();
  RecordPoint();
  sampling_ = StartRoutine(SampleRoutine());
  if (LaunchControl* launch = car->launchControl.get()) {
    launchSubscription_ = launch->OnLaunch.Subscribe([this](float value) { HandleLaunch(value); });
  }
}

engine::Routine ReplayRecorder::SampleRoutine() {
  for (;;) {
    if (!replay) co_return;
    // Frames that end exactly on a sample's due time count as reaching it: the clocks are sums
    // of float frame times, and a rounding error must not push every sample a frame late.
    co_await engine::Seconds(std::max(0.0f, replay->sampleInterval - sampleLag - kDueTolerance));
    if (!replay) co_return;  // the run has ended
    const float now = engine::Time::timeSinceLevelLoad();
    sampleLag = (now - lastSampleTime) - replay->sampleInterval;
    RecordPoint();
    lastSampleTime = now;
  }
}

void ReplayRecorder::RecordPoint() {
  if (!replay) return;
  Race* race = Race::Latest();
  CarMovement* car = race ? race->car.get() : nullptr;
  if (!car) return;
  const RaceTimer* timer = RaceTimer::Latest();
  ReplayPoint point;
  point.position = car->transform().position();
  point.rotation = car->transform().rotation();
  point.steerAngle = car->steerAngle;
  point.time = timer ? timer->currentTime : 0.0f;
  // A run is played back by its samples' times, which must never go down. The clock is set
  // back only when the start countdown begins again (the tutorial's restart after an early
  // throttle): the samples of the countdown given up are dropped, so the run reads as one that
  // began its countdown at the new time.
  while (!replay->points.empty() && replay->points.back().time > point.time) replay->points.pop_back();
  point.forward = car->input.forward;
  point.backward = car->input.backward;
  point.left = car->input.steer < 0;
  point.right = car->input.steer > 0;
  replay->points.push_back(point);
}

void ReplayRecorder::HandleLaunch(float reactionTime) {
  if (replay) replay->reactionTime = reactionTime;
  launchSubscription_.Reset();
}

void ReplayRecorder::HandleRaceStart() {
  if (replay) RecordPoint();
}

void ReplayRecorder::HandleCheckpointComplete(int index) {
  if (!replay) return;
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  if (index < 0) {
    engine::Log::Warning("Checkpoint index {} ignored", index);
    return;
  }
  if (!replay->checkpointTimes) {
    // Sized by this track's checkpoints and laps: the timer's own count follows the opponent's
    // run when one is set, and that run may hold fewer splits than this one makes.
    const size_t count = timer->checkpoints.size() * static_cast<size_t>(std::max(1, timer->lapCount));
    replay->checkpointTimes.emplace(count, 0.0f);
  }
  std::vector<float>& times = *replay->checkpointTimes;
  if (static_cast<size_t>(index) >= times.size()) {
    engine::Log::Warning("Checkpoint index {} beyond the {} split times; the list grows", index,
                         times.size());
    times.resize(static_cast<size_t>(index) + 1, 0.0f);
  }
  times[static_cast<size_t>(index)] = RaceTimer::RoundTime(timer->currentTime);
  RecordPoint();
}

void ReplayRecorder::HandlePlayerFinishLine(int lap) {
  if (!replay) return;
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer) return;
  if (lap < 0) {
    engine::Log::Warning("Finish-line lap {} ignored", lap);
    return;
  }
  if (!replay->finishLineTimes) {
    replay->finishLineTimes.emplace(static_cast<size_t>(std::max(0, timer->lapCount - 1)), 0.0f);
  }
  std::vector<float>& times = *replay->finishLineTimes;
  if (static_cast<size_t>(lap) >= times.size()) {
    engine::Log::Warning("Finish-line lap {} beyond the {} lap times; the list grows", lap,
                         times.size());
    times.resize(static_cast<size_t>(lap) + 1, 0.0f);
  }
  times[static_cast<size_t>(lap)] = RaceTimer::RoundTime(timer->currentTime);
  RecordPoint();
}

void ReplayRecorder::HandleRaceEnd() {
  if (!replay) return;
  const RaceTimer* timer = RaceTimer::Latest();
  FinishRecording(RaceTimer::RoundTime(timer ? timer->currentTime : 0.0f), true);
}

void ReplayRecorder::HandleStoppageTimeEnd() {
  if (!replay) return;
  const Race* race = Race::Latest();
  if (race && race->gameMode == kLocalMode) return;
  const RaceTimer* timer = RaceTimer::Latest();
  if (!timer || !timer->inProgress) return;
  // The player ran out of time: he is given the opponent's time plus the stoppage time.
  FinishRecording(session().GetCurrentOpponentLapTime() + gameplay().stoppageTime, false);
}

void ReplayRecorder::FinishRecording(float time, bool finished) {
  if (!replay) return;
  std::shared_ptr<Replay> run = replay;
  run->SetTime(time);
  run->finished = finished;
  run->timestamp = NowUnixMilliseconds();
  RecordPoint();

  const Race* race = Race::Latest();
  const bool local = race ? race->gameMode == kLocalMode : StoredSettings::IsLocalMode();
  if (!local) {
    session().SetCurrentPlayerReplay(run);
  } else if (playerIsHead && finished) {
    StoreLocalBest(*run);
  }

  savedReplay = run;
  replay.reset();
  if (sampling_ != 0) StopRoutine(sampling_);
  sampling_ = 0;
  launchSubscription_.Reset();
  OnReplaySaved.Raise();
}

}  // namespace kolvex
