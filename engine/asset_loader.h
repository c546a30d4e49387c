#pragma once
// Assets by key, loaded in the background: materials ("CarPaint_Cobalt_Low"), textures
// ("TrackImages/001") and scenes ("tracks/001_Canyon.scene"), with the size of what would have
// to be downloaded first and the download itself. A content source answers where a key's content
// lives and whether it is on the device; the bundled source (the default) has everything in the
// resource folder, so nothing is ever downloaded.
//
// Every request returns a handle at once and completes in a later frame, on the main thread (the
// loader steps at the start of each frame): done, valid, status, percent complete, the failure's
// message and the result. Callbacks given to `OnCompleted` run when it completes (at once when it
// has already), never after the handle was released.
//
// Loads of materials and textures are counted per key: every load holds the key's asset until its
// handle is released, loads of a key share one asset, and the loader forgets the asset when the
// last of them is released (a later load reads it again). Scene loads can be held: the scene loads
// and waits, and `Activate` lets it replace (or join) the scenes.
//
//   AssetHandle<std::shared_ptr<Material>> h = AssetLoader::LoadMaterial("CarPaint_Lime_Low");
//   h.OnCompleted([](const auto& done) {
//     if (done.status() == AssetStatus::Succeeded) use(done.result());
//   });
//   ...
//   AssetLoader::Release(h);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene.h"

namespace engine {

enum class AssetStatus { None, Succeeded, Failed };

enum class AssetType { Scene, Material, Texture };

// Where one key's content lives.
struct ResourceLocation {
  std::string key;
  AssetType type = AssetType::Material;
  // The content's path: the scene path, the material file, the texture's resource path.
  std::string internalId;

  bool operator==(const ResourceLocation&) const = default;
};

// A loaded scene: waiting for activation while the load is held, then active. `operation` is the
// scene manager's load (done once the scene is in).
struct SceneInstance {
  std::string scenePath;
  std::shared_ptr<AsyncOperation> operation;
};

namespace detail {

struct AssetOperationState {
  enum class Counted { No, Material, Texture };

  std::string key;
  AssetStatus status = AssetStatus::None;
  bool done = false;
  bool valid = true;
  float percent = 0;
  std::string error;
  Counted counted = Counted::No;
  // The loader (of which application) the request belongs to.
  uint64_t loader = 0;
  std::vector<std::function<void()>> callbacks;

  virtual ~AssetOperationState() = default;
  virtual void DropResult() = 0;
};

template <class T>
struct AssetOperation : AssetOperationState {
  T result{};
  void DropResult() override { result = T{}; }
};

}  // namespace detail

template <class T>
class AssetHandle {
 public:
  // A handle of nothing: not valid, never done.
  AssetHandle() = default;

  // False for a handle of nothing and once released.
  bool isValid() const { return state_ && state_->valid; }
  bool isDone() const { return state_ && state_->done; }
  // None until done; then Succeeded or Failed.
  AssetStatus status() const { return state_ ? state_->status : AssetStatus::None; }
  // 0..1: the share of the bytes to download that have arrived; 1 once succeeded.
  float percentComplete() const { return state_ ? state_->percent : 0.0f; }
  // Why it failed; empty otherwise.
  const std::string& errorMessage() const { return state_ ? state_->error : Empty(); }
  // The key asked for (keys joined by ", " for a list).
  const std::string& key() const { return state_ ? state_->key : Empty(); }
  // The result once succeeded; an empty value before, after a failure and after the release.
  const T& result() const {
    static const T none{};
    return state_ ? state_->result : none;
  }

  // Runs `callback` with this handle once the request completes (at once when it already has);
  // nothing for a handle that is not valid. A release before completion drops the callback.
  void OnCompleted(std::function<void(const AssetHandle&)> callback) const {
    if (!isValid() || !callback) return;
    if (state_->done) {
      callback(*this);
      return;
    }
    std::weak_ptr<detail::AssetOperation<T>> weak = state_;
    state_->callbacks.push_back([weak, cb = std::move(callback)] {
      if (auto s = weak.lock()) cb(AssetHandle(std::move(s)));
    });
  }

  // Two handles of the same request.
  bool operator==(const AssetHandle&) const = default;

 private:
  friend class AssetLoader;
  explicit AssetHandle(std::shared_ptr<detail::AssetOperation<T>> state) : state_(std::move(state)) {}
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }

  std::shared_ptr<detail::AssetOperation<T>> state_;
};

// One step of a fetch: how many of the location's bytes have arrived, and whether it is over.
struct FetchProgress {
  int64_t receivedBytes = 0;
  int64_t totalBytes = 0;
  bool done = false;
  // Set when the fetch failed (then `done` is true as well).
  std::string error;
};

// Where content comes from.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // Where the content of a key lives; none when the source has no such key.
  virtual std::optional<ResourceLocation> Locate(std::string_view key) = 0;
  // Bytes that must be downloaded before the location loads; 0 when its content is on the device.
  virtual int64_t DownloadSize(const ResourceLocation& location) = 0;
  // Advances the download of the location by one frame. The loader calls it once a frame until it
  // reports done.
  virtual FetchProgress Fetch(const ResourceLocation& location) = 0;
};

// Everything in the resource folder: a registered scene path, a material file
// <materialFolder>/<key>.json, a texture <key>.png (.jpg, .jpeg). Nothing to download.
class BundledContentSource : public ContentSource {
 public:
  explicit BundledContentSource(std::string materialFolder = "materials");

  std::optional<ResourceLocation> Locate(std::string_view key) override;
  int64_t DownloadSize(const ResourceLocation&) override { return 0; }
  FetchProgress Fetch(const ResourceLocation&) override { return {0, 0, true, {}}; }

 private:
  std::string materialFolder_;
};

// The content of another source (the bundled one by default), where chosen keys must be downloaded
// first: a set number of bytes arrive each frame, and a download can be made to fail part way. A
// key's content stays on the device once its download succeeded; a failed download starts over.
// For tests and for trying the download paths of the screens.
class ScriptedContentSource : public ContentSource {
 public:
  explicit ScriptedContentSource(std::shared_ptr<ContentSource> local = std::make_shared<BundledContentSource>());

  // The key's content is not on the device: `bytes` to download, `bytesPerFrame` a frame.
  void SetRemote(std::string key, int64_t bytes, int64_t bytesPerFrame);
  // The next download of the key fails with `message` once `afterBytes` have arrived.
  void FailNextDownload(const std::string& key, int64_t afterBytes, std::string message);
  // How many downloads of the key were started.
  int downloadCount(std::string_view key) const;

  std::optional<ResourceLocation> Locate(std::string_view key) override;
  int64_t DownloadSize(const ResourceLocation& location) override;
  FetchProgress Fetch(const ResourceLocation& location) override;

 private:
  struct Remote {
    int64_t bytes = 0;
    int64_t bytesPerFrame = 0;
    int64_t received = 0;
    bool onDevice = false;
    bool fetching = false;
    int downloads = 0;
    std::optional<int64_t> failAfter;
    std::string failMessage;
  };
  Remote* Find(std::string_view key);
  const Remote* Find(std::string_view key) const;

  std::shared_ptr<ContentSource> local_;
  std::vector<std::pair<std::string, Remote>> remotes_;
};

class AssetLoader {
 public:
  AssetLoader() = delete;

  // The running application's content source (the bundled one until another is set). Requests in
  // flight keep the source they started with.
  static void SetContentSource(std::shared_ptr<ContentSource> source);
  static ContentSource& contentSource();

  // A material by key (its file read from the resource folder). Counted per key.
  static AssetHandle<std::shared_ptr<Material>> LoadMaterial(std::string_view key);
  // A texture by key (its resource path without extension). Counted per key.
  static AssetHandle<std::shared_ptr<Texture2D>> LoadTexture(std::string_view key);

  // A scene by key (its scene path). With `activateOnLoad` false the scene loads and waits: the
  // handle succeeds then, and `Activate` brings it in. While it waits, later scene loads wait
  // behind it.
  static AssetHandle<SceneInstance> LoadSceneAsync(std::string_view key,
                                                   LoadSceneMode mode = LoadSceneMode::Single,
                                                   bool activateOnLoad = true);
  // Lets a held scene load activate; the scene comes in at the end of the frame. The scene
  // manager's operation (done once the scene is in), or null (logged) for a handle whose load has
  // not succeeded.
  static std::shared_ptr<AsyncOperation> Activate(const AssetHandle<SceneInstance>& handle);

  // Where the content of a key lives (one location). Fails for an unknown key.
  static AssetHandle<std::vector<ResourceLocation>> LoadResourceLocations(std::string_view key);
  // The locations of several keys, merged as a union (each location once, in the keys' order).
  // Fails naming the first unknown key.
  static AssetHandle<std::vector<ResourceLocation>> LoadResourceLocations(const std::vector<std::string>& keys);

  // Bytes still to download before the keys' content loads (0 when it is all on the device).
  // Fails naming the first unknown key.
  static AssetHandle<int64_t> GetDownloadSize(std::string_view key);
  static AssetHandle<int64_t> GetDownloadSize(const std::vector<std::string>& keys);

  // Downloads the locations' content, one location after the other; the percent follows the
  // bytes. The result is the number of bytes downloaded. Fails with the first failed download's
  // message.
  static AssetHandle<int64_t> DownloadDependencies(const std::vector<ResourceLocation>& locations);

  // Gives the handle back: it turns invalid (its copies too), its callbacks and its result are
  // dropped, and a material or texture load stops holding its key. False (with a warning) for a handle that is
  // not valid.
  template <class T>
  static bool Release(const AssetHandle<T>& handle) {
    return ReleaseState(handle.state_.get());
  }

  // Loads of the key's material and texture not released yet.
  static int ReferenceCount(std::string_view key);
  // Whether the key's material or texture is loaded and held.
  static bool IsLoaded(std::string_view key);

 private:
  static bool ReleaseState(detail::AssetOperationState* state);
};

}  // namespace engine
