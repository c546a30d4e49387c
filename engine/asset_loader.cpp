/*
 * Serves asset requests by key in the background, advancing each one by small steps at the start
 * of a frame. A public call creates a shared operation state, queues a job holding that state, and
 * returns a handle to it; the job locates the key in a content source, moves any bytes that must
 * be downloaded, produces the result and completes the state, which runs its callbacks. Material
 * and texture loads also go through per-key entries, so that one job and one asset serve every
 * request for the key while the entry counts who still holds it. Releasing a handle invalidates
 * its state, and jobs notice that at their next step. The code takes no locks: loads, steps,
 * callbacks and releases are expected on one thread.
 */
#include "engine/asset_loader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/render/material_file.h"
#include "engine/render/resources.h"
#include "engine/tuning.h"

namespace engine {

namespace {

using detail::AssetOperation;
using detail::AssetOperationState;

std::string UnknownKey(std::string_view key) { return "No content for the key \"" + std::string(key) + "\""; }

const char* TypeName(AssetType type) {
  switch (type) {
    case AssetType::Scene:
      return "a scene";
    case AssetType::Material:
      return "a material";
    case AssetType::Texture:
      return "a texture";
  }
  return "an asset";
}

// Keys "a" and "b" give "a, b"; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (!out.empty()) out += ", ";
    out += k;
  }
  return out;
}

// Ends a request: its state, then its callbacks (unless it was released meanwhile).
void Complete(AssetOperationState& op, AssetStatus status, std::string error = {}) {
  // A state completes once; a second call leaves the first outcome and its callbacks alone.
  if (op.done) return;
  // The outcome is stored before any callback runs, so a callback sees a finished handle, and an
  // OnCompleted call made inside it runs at once instead of joining the list.
  op.done = true;
  op.status = status;
  op.error = std::move(error);
  if (status == AssetStatus::Succeeded) op.percent = 1;
  // The list is moved out because a callback may release this same request, which clears
  // op.callbacks; iterating over the member would then destroy the function that is running.
  std::vector<std::function<void()>> callbacks = std::move(op.callbacks);
  op.callbacks.clear();
  if (!op.valid) return;
  for (auto& callback : callbacks) {
    // An exception from one callback is logged and goes no further, so the remaining callbacks,
    // and the other jobs of the frame, still get their turn.
    try {
      callback();
    } catch (const std::exception& e) {
      Log::Error("Completion of the asset request {} failed: {}", op.key, e.what());
    }
  }
}

class AssetLoaderSystem;

// One request (or one key's load) in flight; stepped once a frame until it reports it is over.
class Job {
 public:
  virtual ~Job() = default;
  // True once the job is over.
  virtual bool Step(AssetLoaderSystem& loader) = 0;
};

// What a key's material or texture loads are counted against.
template <class T>
struct Entry {
  // Counted when the load is requested, not when it finishes, and given back only by a release. A
  // failed load therefore keeps its count, with a null asset, until its handle is released.
  int references = 0;
  std::shared_ptr<T> asset;
  // True from the moment an AssetJob is queued for the key until that job finishes. It keeps a key
  // to a single job, and tells a release to leave the entry for the job to erase.
  bool loading = false;
  // Requests to complete when the running job ends; a release takes its own request out.
  std::vector<std::shared_ptr<AssetOperation<std::shared_ptr<T>>>> waiting;
};

// Owns the jobs in flight and the per-key entries of one application. Jobs are stepped in the
// order they were added, and each keeps its own pointer to the source it began with, so replacing
// `source` affects later requests only.
class AssetLoaderSystem : public System {
 public:
  // Tells the loaders of successive applications apart.
  const uint64_t id = NextId();
  std::shared_ptr<ContentSource> source = std::make_shared<BundledContentSource>();
  // The transparent comparator lets a string_view be looked up without building a string.
  std::map<std::string, Entry<Material>, std::less<>> materials;
  std::map<std::string, Entry<Texture2D>, std::less<>> textures;

  void Add(std::unique_ptr<Job> job) { jobs_.push_back(std::move(job)); }

  // One fetch step per location a frame, however many requests wait for it.
  FetchProgress FetchOnce(ContentSource& from, const ResourceLocation& location) {
    // The source is part of the memo's key because jobs begun before a change of source may ask a
    // different one for the same key. Without the memo, two requests for a location that receives
    // 100 bytes a frame would advance it by 200.
    const auto memo = std::make_pair(&from, location.key);
    if (auto it = fetched_.find(memo); it != fetched_.end()) return it->second;
    FetchProgress p = from.Fetch(location);
    fetched_.emplace(memo, p);
    return p;
  }

  void BeginFrame() override {
    // Last frame's progress has to go first, or every transfer would read it again and never
    // advance.
    fetched_.clear();
    // Requests made by the callbacks of this step start at the next one.
    std::vector<std::unique_ptr<Job>> current = std::move(jobs_);
    jobs_.clear();
    std::vector<std::unique_ptr<Job>> running;
    for (std::unique_ptr<Job>& job : current) {
      // A job that reports it is over is not moved, so it is destroyed with `current` at the end
      // of this function.
      if (!job->Step(*this)) running.push_back(std::move(job));
    }
    // New jobs go behind the ones still running, which keeps the order of requests.
    for (std::unique_ptr<Job>& job : jobs_) running.push_back(std::move(job));
    jobs_ = std::move(running);
  }

  // Picks the map for an asset type. Only the two specialisations below define it, so a new
  // counted type needs its own.
  template <class T>
  std::map<std::string, Entry<T>, std::less<>>& EntriesOf();

 private:
  static uint64_t NextId() {
    static uint64_t next = 0;
    // Ids start at 1, so the default 0 in an operation state matches no loader.
    return ++next;
  }

  std::vector<std::unique_ptr<Job>> jobs_;
  std::map<std::pair<const ContentSource*, std::string>, FetchProgress> fetched_;
};

template <>
std::map<std::string, Entry<Material>, std::less<>>& AssetLoaderSystem::EntriesOf<Material>() {
  return materials;
}
template <>
std::map<std::string, Entry<Texture2D>, std::less<>>& AssetLoaderSystem::EntriesOf<Texture2D>() {
  return textures;
}

AssetLoaderSystem& Loader() { return Application::Current().GetSystem<AssetLoaderSystem>(); }

// The download of some locations, one after the other.
class Transfer {
 public:
  // Begin is called once, before the first Step; each Step then does at most one fetch. Done is
  // also the answer when nothing needed downloading.
  enum class State { Running, Done, Failed };

  void Begin(ContentSource& source, const std::vector<ResourceLocation>& locations) {
    for (const ResourceLocation& l : locations) {
      const int64_t size = source.DownloadSize(l);
      // Content already on the device is left out, so a fully local list ends at the first Step
      // and its fraction is 1.
      if (size <= 0) continue;
      pending_.push_back({l, size});
      // The sizes are fixed here; later progress is measured against this sum, not against a fresh
      // query.
      total_ += size;
    }
  }

  State Step(AssetLoaderSystem& loader, ContentSource& source, std::string& error) {
    if (index_ >= pending_.size()) return State::Done;
    const FetchProgress p = loader.FetchOnce(source, pending_[index_].location);
    // Bytes of the current location only. Together with finished_ they give the progress: with
    // sizes 300 and 100, the first complete and 50 bytes of the second in, the fraction is (300 +
    // 50) / 400 = 0.875.
    current_ = std::max<int64_t>(0, p.receivedBytes);
    // The error is tested before `done`, because a failed fetch sets both and would otherwise
    // count as a finished location.
    if (!p.error.empty()) {
      error = p.error;
      return State::Failed;
    }
    if (!p.done) return State::Running;
    // The location's size moves to finished_ and current_ goes back to zero, so the same bytes are
    // not counted twice.
    finished_ += pending_[index_].size;
    current_ = 0;
    ++index_;
    // The last location reports Done in the same step that completes it, without spending another
    // frame.
    return index_ < pending_.size() ? State::Running : State::Done;
  }

  float fraction() const {
    // Avoids dividing by zero when there is nothing to download, and reads as complete.
    if (total_ <= 0) return 1;
    // The division is done in double because large byte counts lose precision in a float. The
    // clamp bounds the ratio whatever byte counts the source reports.
    return std::clamp(static_cast<float>(static_cast<double>(finished_ + current_) / static_cast<double>(total_)),
                      0.0f, 1.0f);
  }
  int64_t total() const { return total_; }

 private:
  struct Pending {
    ResourceLocation location;
    int64_t size = 0;
  };
  std::vector<Pending> pending_;
  size_t index_ = 0;
  int64_t total_ = 0;
  int64_t finished_ = 0;
  int64_t current_ = 0;
};

// The locations of keys, or the first key the source does not know.
bool LocateAll(ContentSource& source, const std::vector<std::string>& keys, std::vector<ResourceLocation>& out,
               std::string& error) {
  for (const std::string& key : keys) {
    std::optional<ResourceLocation> l = source.Locate(key);
    // Stops at the first unknown key. `out` may already hold earlier locations by then, so callers
    // use it only when the return value is true.
    if (!l) {
      error = UnknownKey(key);
      return false;
    }
    // Locations are equal when key, type and path all match, so the keys A, B, A give A, B.
    if (std::find(out.begin(), out.end(), *l) == out.end()) out.push_back(std::move(*l));
  }
  return true;
}

// Resolves all its keys within a single step. The result is written before Complete, as the
// callbacks read it through the handle.
class LocationsJob : public Job {
 public:
  LocationsJob(std::shared_ptr<ContentSource> source, std::vector<std::string> keys,
               std::shared_ptr<AssetOperation<std::vector<ResourceLocation>>> op)
      : source_(std::move(source)), keys_(std::move(keys)), op_(std::move(op)) {}

  bool Step(AssetLoaderSystem&) override {
    // A released request has no one to report to, so the job just ends.
    if (!op_->valid) return true;
    std::vector<ResourceLocation> found;
    std::string error;
    if (!LocateAll(*source_, keys_, found, error)) {
      Complete(*op_, AssetStatus::Failed, error);
      return true;
    }
    op_->result = std::move(found);
    Complete(*op_, AssetStatus::Succeeded);
    return true;
  }

 private:
  std::shared_ptr<ContentSource> source_;
  std::vector<std::string> keys_;
  std::shared_ptr<AssetOperation<std::vector<ResourceLocation>>> op_;
};

class DownloadSizeJob : public Job {
 public:
  DownloadSizeJob(std::shared_ptr<ContentSource> source, std::vector<std::string> keys,
                  std::shared_ptr<AssetOperation<int64_t>> op)
      : source_(std::move(source)), keys_(std::move(keys)), op_(std::move(op)) {}

  bool Step(AssetLoaderSystem&) override {
    if (!op_->valid) return true;
    std::vector<ResourceLocation> found;
    std::string error;
    if (!LocateAll(*source_, keys_, found, error)) {
      Complete(*op_, AssetStatus::Failed, error);
      return true;
    }
    int64_t bytes = 0;
    // A negative size counts as zero, so that it can't lower the sum of the other locations.
    for (const ResourceLocation& l : found) bytes += std::max<int64_t>(0, source_->DownloadSize(l));
    op_->result = bytes;
    Complete(*op_, AssetStatus::Succeeded);
    return true;
  }

 private:
  std::shared_ptr<ContentSource> source_;
  std::vector<std::string> keys_;
  std::shared_ptr<AssetOperation<int64_t>> op_;
};

// Runs one Transfer over locations that were resolved earlier, and copies its progress to the
// request each frame.
class DownloadJob : public Job {
 public:
  DownloadJob(std::shared_ptr<ContentSource> source, std::vector<ResourceLocation> locations,
              std::shared_ptr<AssetOperation<int64_t>> op)
      : source_(std::move(source)), locations_(std::move(locations)), op_(std::move(op)) {}

  bool Step(AssetLoaderSystem& loader) override {
    if (!op_->valid) return true;
    if (!begun_) {
      // Sizes are queried at the first step rather than when the request is made, so they reflect
      // what is on the device when the transfer starts.
      transfer_.Begin(*source_, locations_);
      begun_ = true;
    }
    std::string error;
    const Transfer::State state = transfer_.Step(loader, *source_, error);
    // Copied before the state is examined, so a failed download keeps the share it had reached.
    op_->percent = transfer_.fraction();
    if (state == Transfer::State::Running) return false;
    if (state == Transfer::State::Failed) {
      Complete(*op_, AssetStatus::Failed, error);
    } else {
      // The total is the sum taken in Begin, so locations that were already on the device add
      // nothing to it.
      op_->result = transfer_.total();
      Complete(*op_, AssetStatus::Succeeded);
    }
    return true;
  }

 private:
  std::shared_ptr<ContentSource> source_;
  std::vector<ResourceLocation> locations_;
  std::shared_ptr<AssetOperation<int64_t>> op_;
  Transfer transfer_;
  bool begun_ = false;
};

// Reads a located asset; throws with the reason it can't.
std::shared_ptr<Material> Read(const ResourceLocation& l, Material*) {
  return ReadMaterialFile(l.internalId, l.key);
}
std::shared_ptr<Texture2D> Read(const ResourceLocation& l, Texture2D*) {
  std::shared_ptr<Texture2D> texture = Resources::LoadTexture(l.internalId);
  // A null texture becomes an exception, so that AssetJob handles both kinds of read failure in
  // one catch block.
  if (!texture) throw std::runtime_error("No readable texture at the resource path \"" + l.internalId + "\"");
  return texture;
}

constexpr AssetType TypeOf(Material*) { return AssetType::Material; }
constexpr AssetType TypeOf(Texture2D*) { return AssetType::Texture; }

// The load of one key's material or texture, for every request waiting on the key.
template <class T>
class AssetJob : public Job {
 public:
  AssetJob(std::shared_ptr<ContentSource> source, std::string key) : source_(std::move(source)), key_(std::move(key)) {}

  bool Step(AssetLoaderSystem& loader) override {
    auto& entries = loader.EntriesOf<T>();
    auto it = entries.find(key_);
    // Without an entry nobody is waiting for this key, and there is nowhere to put the asset.
    if (it == entries.end()) return true;
    Entry<T>& entry = it->second;
    // Every request was released while the load was under way. Uncount left the entry for this job
    // to erase. If a new load of the key arrives before this step, the count is positive again and
    // this job simply serves it.
    if (entry.references <= 0) {
      entries.erase(it);
      return true;
    }
    // An empty location marks the first step, so the lookup, the type check and Begin happen once
    // for the job.
    if (!location_) {
      location_ = source_->Locate(key_);
      if (!location_) return Finish(loader, nullptr, UnknownKey(key_));
      // Checked before any download starts. A scene's key passed to LoadMaterial fails here with a
      // message saying it is a scene, not a material.
      if (location_->type != TypeOf(static_cast<T*>(nullptr))) {
        return Finish(loader, nullptr,
                      "The key \"" + key_ + "\" is " + TypeName(location_->type) + ", not " +
                          TypeName(TypeOf(static_cast<T*>(nullptr))));
      }
      transfer_.Begin(*source_, {*location_});
    }
    std::string error;
    const Transfer::State state = transfer_.Step(loader, *source_, error);
    // All waiting requests show the shared progress, including those that joined midway.
    for (auto& op : entry.waiting) op->percent = transfer_.fraction();
    if (state == Transfer::State::Running) return false;
    if (state == Transfer::State::Failed) return Finish(loader, nullptr, error);
    // The read happens inside this step, in the same frame in which the transfer ends. An
    // exception becomes the error message of the waiting requests.
    try {
      return Finish(loader, Read(*location_, static_cast<T*>(nullptr)), {});
    } catch (const std::exception& e) {
      return Finish(loader, nullptr, e.what());
    }
  }

 private:
  // Stores the outcome in the entry, then completes the requests that waited for it. A null asset
  // means failure. Returns true in every case, so Step can return its value directly.
  bool Finish(AssetLoaderSystem& loader, std::shared_ptr<T> asset, std::string error) {
    auto& entries = loader.EntriesOf<T>();
    auto it = entries.find(key_);
    if (it == entries.end()) return true;
    Entry<T>& entry = it->second;
    // Cleared before the callbacks run: a callback that loads this key again gets the stored
    // asset, or a fresh job after a failure, instead of waiting on a job that has ended.
    entry.loading = false;
    entry.asset = asset;
    // Moved to a local list because callbacks may add requests to the entry or erase it.
    std::vector<std::shared_ptr<AssetOperation<std::shared_ptr<T>>>> waiting = std::move(entry.waiting);
    entry.waiting.clear();
    if (entry.references <= 0) entries.erase(it);
    // `entry` may be gone from here on: the callbacks can load and release this very key.
    for (auto& op : waiting) {
      if (asset) {
        op->result = asset;
        Complete(*op, AssetStatus::Succeeded);
      } else {
        Complete(*op, AssetStatus::Failed, error);
      }
    }
    return true;
  }

  std::shared_ptr<ContentSource> source_;
  std::string key_;
  std::optional<ResourceLocation> location_;
  Transfer transfer_;
};

// A request for an asset that is loaded already: it completes at the next step, like any other.
template <class T>
class ReadyJob : public Job {
 public:
  ReadyJob(std::shared_ptr<AssetOperation<std::shared_ptr<T>>> op, std::shared_ptr<T> asset)
      : op_(std::move(op)), asset_(std::move(asset)) {}
  bool Step(AssetLoaderSystem&) override {
    // The request may have been released between the call and this step.
    if (op_->valid) {
      op_->result = asset_;
      Complete(*op_, AssetStatus::Succeeded);
    }
    return true;
  }

 private:
  std::shared_ptr<AssetOperation<std::shared_ptr<T>>> op_;
  std::shared_ptr<T> asset_;
};

// Takes a scene through three phases over several frames: locating the key, downloading its
// content, then following the scene manager's operation. `location_` and `operation_` being set
// mark which phases are behind it.
class SceneJob : public Job {
 public:
  SceneJob(std::shared_ptr<ContentSource> source, std::string key, LoadSceneMode mode, bool activateOnLoad,
           std::shared_ptr<AssetOperation<SceneInstance>> op)
      : source_(std::move(source)), key_(std::move(key)), mode_(mode), activateOnLoad_(activateOnLoad),
        op_(std::move(op)) {}

  bool Step(AssetLoaderSystem& loader) override {
    if (!op_->valid) return true;
    if (!location_) {
      location_ = source_->Locate(key_);
      if (!location_) {
        Complete(*op_, AssetStatus::Failed, UnknownKey(key_));
        return true;
      }
      if (location_->type != AssetType::Scene) {
        Complete(*op_, AssetStatus::Failed,
                 "The key \"" + key_ + "\" is " + TypeName(location_->type) + ", not a scene");
        return true;
      }
      transfer_.Begin(*source_, {*location_});
    }
    // Runs until the download is over. The request's percent follows the download alone, so it is
    // already 1 while the scene itself loads.
    if (!operation_) {
      std::string error;
      const Transfer::State state = transfer_.Step(loader, *source_, error);
      op_->percent = transfer_.fraction();
      if (state == Transfer::State::Running) return false;
      if (state == Transfer::State::Failed) {
        Complete(*op_, AssetStatus::Failed, error);
        return true;
      }
      operation_ = SceneManager::LoadSceneAsync(location_->internalId, mode_);
      operation_->allowSceneActivation = activateOnLoad_;
      // Stored before completion, since callbacks and Activate reach the operation through the
      // result.
      op_->result = SceneInstance{location_->internalId, operation_};
    }
    if (operation_->isDone()) {
      if (operation_->succeeded()) {
        Complete(*op_, AssetStatus::Succeeded);
      } else {
        Complete(*op_, AssetStatus::Failed, "The scene " + location_->internalId + " did not load");
      }
      return true;
    }
    // A held load has to succeed before its scene is in: Activate refuses a handle that has not
    // succeeded, so waiting for isDone here would leave each side waiting for the other. Progress
    // of 0.9 or more is taken as loaded and waiting for activation.
    if (!activateOnLoad_ && operation_->progress() >= 0.9f) {
      Complete(*op_, AssetStatus::Succeeded);
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<ContentSource> source_;
  std::string key_;
  LoadSceneMode mode_;
  bool activateOnLoad_;
  std::shared_ptr<AssetOperation<SceneInstance>> op_;
  std::optional<ResourceLocation> location_;
  Transfer transfer_;
  std::shared_ptr<AsyncOperation> operation_;
};

// Common path of material and texture loads. The first load of a key creates the entry and its
// job; a second one made before the job ends raises the count to 2 and joins `waiting`; one made
// after success gets a ReadyJob with the stored asset.
template <class T>
std::shared_ptr<AssetOperation<std::shared_ptr<T>>> LoadCounted(std::string_view key,
                                                                AssetOperationState::Counted counted) {
  AssetLoaderSystem& loader = Loader();
  auto op = std::make_shared<AssetOperation<std::shared_ptr<T>>>();
  op->key = std::string(key);
  op->counted = counted;
  op->loader = loader.id;
  auto& entries = loader.EntriesOf<T>();
  auto it = entries.find(key);
  if (it == entries.end()) it = entries.emplace(std::string(key), Entry<T>{}).first;
  Entry<T>& entry = it->second;
  ++entry.references;
  // After a failed load the entry can still exist with no asset. It then takes the other branch
  // and starts a new job, so asking again retries.
  if (entry.asset && !entry.loading) {
    // The stored asset still completes through a job, so callers see the same timing whether or
    // not it was loaded.
    loader.Add(std::make_unique<ReadyJob<T>>(op, entry.asset));
  } else {
    entry.waiting.push_back(op);
    if (!entry.loading) {
      entry.loading = true;
      loader.Add(std::make_unique<AssetJob<T>>(loader.source, std::string(key)));
    }
  }
  return op;
}

// Gives back one request's count. ReleaseState marks the request invalid first and refuses invalid
// ones, so this runs at most once per request.
template <class T>
void Uncount(AssetLoaderSystem& loader, AssetOperationState* op) {
  auto& entries = loader.EntriesOf<T>();
  auto it = entries.find(op->key);
  if (it == entries.end()) return;
  Entry<T>& entry = it->second;
  --entry.references;
  // Takes the request off the list so that the job no longer completes it.
  std::erase_if(entry.waiting, [op](const auto& w) { return w.get() == op; });
  // While a job runs, the entry stays even at zero. Erasing it would let a new load create a fresh
  // entry and queue a second job for the same key.
  if (entry.references <= 0 && !entry.loading) entries.erase(it);
}

// Tries the extensions in order and stops at the first existing file.
bool HasImage(const std::string& path) {
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const std::filesystem::path file = Paths::ResourcePath(path + ext);
    // With an error code, a failed file query counts as no file instead of throwing.
    std::error_code ec;
    if (file.empty()) return false;
    if (std::filesystem::is_regular_file(file, ec)) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------------------ content sources

BundledContentSource::BundledContentSource(std::string materialFolder) : materialFolder_(std::move(materialFolder)) {}

std::optional<ResourceLocation> BundledContentSource::Locate(std::string_view key) {
  // An empty key is unknown; the call to k.front() below depends on this check.
  if (key.empty()) return std::nullopt;
  const std::string k(key);
  // A scene key has to match a registered scene exactly, so it skips the path checks below and
  // never falls through to materials or textures.
  if (key.ends_with(".scene")) {
    if (SceneRegistry::Find(k)) return ResourceLocation{k, AssetType::Scene, k};
    return std::nullopt;
  }
  // Material keys are plain names; texture keys are resource paths. Neither climbs out.
  if (k.find("..") != std::string::npos || k.front() == '/' || k.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  // A plain name is tried as a material first, then as a texture. If both materials/Rock.json and
  // Rock.png exist under the default folder, the key Rock is a material.
  if (k.find('/') == std::string::npos) {
    const std::string file = materialFolder_ + "/" + k + ".json";
    std::error_code ec;
    if (std::filesystem::is_regular_file(Paths::ResourcePath(file), ec)) {
      return ResourceLocation{k, AssetType::Material, file};
    }
  }
  if (HasImage(k)) return ResourceLocation{k, AssetType::Texture, k};
  return std::nullopt;
}

ScriptedContentSource::ScriptedContentSource(std::shared_ptr<ContentSource> local) : local_(std::move(local)) {}

// A linear search. The pointer goes into the vector's storage, so it must not be kept across a
// SetRemote call, which may add an element and move the others.
ScriptedContentSource::Remote* ScriptedContentSource::Find(std::string_view key) {
  for (auto& [k, r] : remotes_) {
    if (k == key) return &r;
  }
  return nullptr;
}

const ScriptedContentSource::Remote* ScriptedContentSource::Find(std::string_view key) const {
  for (const auto& [k, r] : remotes_) {
    if (k == key) return &r;
  }
  return nullptr;
}

// Replaces everything known about the key, including its download count, partial progress and any
// failure set for it. FailNextDownload therefore has to come after SetRemote.
void ScriptedContentSource::SetRemote(std::string key, int64_t bytes, int64_t bytesPerFrame) {
  Remote remote;
  remote.bytes = std::max<int64_t>(0, bytes);
  // At least one byte a frame, so that every download comes to an end.
  remote.bytesPerFrame = std::max<int64_t>(1, bytesPerFrame);
  // With zero bytes there is nothing to fetch, so the key counts as present from the start.
  remote.onDevice = remote.bytes == 0;
  if (Remote* existing = Find(key)) {
    *existing = remote;
  } else {
    remotes_.emplace_back(std::move(key), remote);
  }
}

void ScriptedContentSource::FailNextDownload(const std::string& key, int64_t afterBytes, std::string message) {
  Remote* remote = Find(key);
  // A key that was not remote becomes one, sized so that a single fetch reaches the failure point:
  // afterBytes of 500 gives 500 bytes at 500 a frame.
  if (!remote) {
    SetRemote(key, std::max<int64_t>(1, afterBytes), std::max<int64_t>(1, afterBytes));
    remote = Find(key);
  }
  remote->failAfter = std::max<int64_t>(0, afterBytes);
  remote->failMessage = std::move(message);
}

int ScriptedContentSource::downloadCount(std::string_view key) const {
  const Remote* remote = Find(key);
  return remote ? remote->downloads : 0;
}

// Remote keys are still resolved by the local source, so a key unknown there can't be loaded even
// after SetRemote.
std::optional<ResourceLocation> ScriptedContentSource::Locate(std::string_view key) { return local_->Locate(key); }

int64_t ScriptedContentSource::DownloadSize(const ResourceLocation& location) {
  const Remote* remote = Find(location.key);
  if (!remote) return local_->DownloadSize(location);
  // A partly fetched key reports only what remains: 250 bytes with 100 received gives 150.
  return remote->onDevice ? 0 : remote->bytes - remote->received;
}

// Advances a remote key by one frame's bytes. With 250 bytes at 100 a frame, successive calls
// report 100, 200 and then 250 with `done` set.
FetchProgress ScriptedContentSource::Fetch(const ResourceLocation& location) {
  Remote* remote = Find(location.key);
  if (!remote) return local_->Fetch(location);
  if (remote->onDevice) return {remote->bytes, remote->bytes, true, {}};
  // A download is counted at its first fetch. `fetching` is cleared on success and failure, so a
  // retry counts as another one.
  if (!remote->fetching) {
    remote->fetching = true;
    ++remote->downloads;
  }
  remote->received = std::min(remote->bytes, remote->received + remote->bytesPerFrame);
  // Tested before success, so a failure set at exactly the full size wins. With failAfter at 150
  // and 100 bytes a frame, the second call reaches 200 and reports a failure at 150.
  if (remote->failAfter && remote->received >= *remote->failAfter) {
    const int64_t reached = std::min(remote->received, *remote->failAfter);
    FetchProgress failed{reached, remote->bytes, true, remote->failMessage.empty() ? "Download failed" : remote->failMessage};
    // The failure applies once; progress goes back to zero, so the next fetch starts the download
    // over.
    remote->failAfter.reset();
    remote->received = 0;
    remote->fetching = false;
    return failed;
  }
  if (remote->received >= remote->bytes) {
    remote->onDevice = true;
    remote->fetching = false;
    return {remote->bytes, remote->bytes, true, {}};
  }
  return {remote->received, remote->bytes, false, {}};
}

// ------------------------------------------------------------------------------ the loader

void AssetLoader::SetContentSource(std::shared_ptr<ContentSource> source) {
  // Null restores the bundled source. Assets already loaded stay in their entries and are still
  // shared with later loads of their keys.
  Loader().source = source ? std::move(source) : std::make_shared<BundledContentSource>();
}

// The reference lasts only as long as something still holds the source, so it should not be kept
// across a SetContentSource call.
ContentSource& AssetLoader::contentSource() { return *Loader().source; }

AssetHandle<std::shared_ptr<Material>> AssetLoader::LoadMaterial(std::string_view key) {
  return AssetHandle<std::shared_ptr<Material>>(LoadCounted<Material>(key, AssetOperationState::Counted::Material));
}

AssetHandle<std::shared_ptr<Texture2D>> AssetLoader::LoadTexture(std::string_view key) {
  return AssetHandle<std::shared_ptr<Texture2D>>(LoadCounted<Texture2D>(key, AssetOperationState::Counted::Texture));
}

// Scene requests leave `counted` at No, so releasing one touches no entry and two loads of the
// same key run as separate jobs.
AssetHandle<SceneInstance> AssetLoader::LoadSceneAsync(std::string_view key, LoadSceneMode mode, bool activateOnLoad) {
  AssetLoaderSystem& loader = Loader();
  auto op = std::make_shared<AssetOperation<SceneInstance>>();
  op->key = std::string(key);
  op->loader = loader.id;
  loader.Add(std::make_unique<SceneJob>(loader.source, std::string(key), mode, activateOnLoad, op));
  return AssetHandle<SceneInstance>(op);
}

std::shared_ptr<AsyncOperation> AssetLoader::Activate(const AssetHandle<SceneInstance>& handle) {
  // A released handle fails the first test. The operation is tested as well because it is what
  // gets activated below.
  if (!handle.isValid() || handle.status() != AssetStatus::Succeeded || !handle.result().operation) {
    Log::Error("The scene {} can't be activated: its load has not succeeded", handle.key());
    return nullptr;
  }
  const std::shared_ptr<AsyncOperation>& operation = handle.result().operation;
  operation->allowSceneActivation = true;
  return operation;
}

AssetHandle<std::vector<ResourceLocation>> AssetLoader::LoadResourceLocations(std::string_view key) {
  return LoadResourceLocations(std::vector<std::string>{std::string(key)});
}

// An empty list succeeds with an empty result, since there is no key to be unknown.
AssetHandle<std::vector<ResourceLocation>> AssetLoader::LoadResourceLocations(const std::vector<std::string>& keys) {
  AssetLoaderSystem& loader = Loader();
  auto op = std::make_shared<AssetOperation<std::vector<ResourceLocation>>>();
  op->key = Joined(keys);
  op->loader = loader.id;
  loader.Add(std::make_unique<LocationsJob>(loader.source, keys, op));
  return AssetHandle<std::vector<ResourceLocation>>(op);
}

AssetHandle<int64_t> AssetLoader::GetDownloadSize(std::string_view key) {
  return GetDownloadSize(std::vector<std::string>{std::string(key)});
}

AssetHandle<int64_t> AssetLoader::GetDownloadSize(const std::vector<std::string>& keys) {
  AssetLoaderSystem& loader = Loader();
  auto op = std::make_shared<AssetOperation<int64_t>>();
  op->key = Joined(keys);
  op->loader = loader.id;
  loader.Add(std::make_unique<DownloadSizeJob>(loader.source, keys, op));
  return AssetHandle<int64_t>(op);
}

AssetHandle<int64_t> AssetLoader::DownloadDependencies(const std::vector<ResourceLocation>& locations) {
  AssetLoaderSystem& loader = Loader();
  auto op = std::make_shared<AssetOperation<int64_t>>();
  std::vector<std::string> keys;
  // The keys are gathered only for the handle's key text; the job uses the locations as given and
  // does not look them up again.
  for (const ResourceLocation& l : locations) keys.push_back(l.key);
  op->key = Joined(keys);
  op->loader = loader.id;
  loader.Add(std::make_unique<DownloadJob>(loader.source, locations, op));
  return AssetHandle<int64_t>(op);
}

bool AssetLoader::ReleaseState(AssetOperationState* state) {
  if (!state || !state->valid) {
    Log::Warning("An asset handle that is not valid was released ({})", state ? state->key : "no request");
    return false;
  }
  // Marked invalid before anything else, so a repeated release, through this handle or a copy,
  // stops at the check above and can't lower the count twice.
  state->valid = false;
  state->callbacks.clear();
  state->DropResult();
  // A request of an earlier application's loader holds nothing of this one's.
  AssetLoaderSystem* found = Application::Exists() ? Application::Current().FindSystem<AssetLoaderSystem>() : nullptr;
  if (!found || found->id != state->loader) return true;
  AssetLoaderSystem& loader = *found;
  if (state->counted == AssetOperationState::Counted::Material) Uncount<Material>(loader, state);
  if (state->counted == AssetOperationState::Counted::Texture) Uncount<Texture2D>(loader, state);
  return true;
}

// Both maps are added up because one key can have an entry in each, for instance when it was
// requested once as a material and once as a texture.
int AssetLoader::ReferenceCount(std::string_view key) {
  AssetLoaderSystem& loader = Loader();
  int count = 0;
  if (auto it = loader.materials.find(key); it != loader.materials.end()) count += it->second.references;
  if (auto it = loader.textures.find(key); it != loader.textures.end()) count += it->second.references;
  return count;
}

// Checks the asset, not just the entry: a key that is still loading, or whose load failed, has a
// reference count but is not loaded.
bool AssetLoader::IsLoaded(std::string_view key) {
  AssetLoaderSystem& loader = Loader();
  if (auto it = loader.materials.find(key); it != loader.materials.end() && it->second.asset) return true;
  if (auto it = loader.textures.find(key); it != loader.textures.end() && it->second.asset) return true;
  return false;
}

}  // namespace engine
