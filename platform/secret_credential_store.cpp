/*
 * Stores credentials in the desktop keyring with bounded waits, and picks between that store and a
 * file for each data folder. Read, Write, Delete and Answers turn an asynchronous libsecret call
 * into a blocking one through RunBounded, then finish the result themselves. One mutex guards the
 * cache of known values and the quiet period, which starts when a call gets no answer and makes
 * later keyring calls fail at once. ChooseCredentialStore follows the folder's marker if it is
 * valid; otherwise it decides afresh, probing the keyring only as the last resort.
 */
#include "platform/secret_credential_store.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstring>
#include <system_error>

#include "engine/file_util.h"
#include "engine/json_text.h"
#include "engine/log.h"

namespace platform {
namespace fs = std::filesystem;
using engine::Log;

namespace {

// Static because libsecret is handed a pointer to it. The entry with a null name ends the
// attribute list. With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it
// would hide values stored earlier.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      SecretCredentialStore::kSchemaName,
      SECRET_SCHEMA_NONE,
      {
          {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// One libsecret call in flight. When the call is abandoned at its timeout, this record and the
// private main context stay alive (no one iterates that context again, so the completion never
// runs): a small, rare leak instead of a use after free.
struct AsyncCall {
  // Holds a reference of its own, taken in OnReady; RunBounded passes it on to its caller or drops
  // it.
  GAsyncResult* result = nullptr;
  bool done = false;
  bool timedOut = false;
};

void OnReady(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<AsyncCall*>(data);
  // The reference is needed because the result is used after this callback returns, when the
  // library may already have released its own.
  call->result = G_ASYNC_RESULT(g_object_ref(result));
  call->done = true;
}

gboolean OnTimeout(gpointer data) {
  static_cast<AsyncCall*>(data)->timedOut = true;
  return G_SOURCE_REMOVE;
}

// Iterates the context until the call completes or the timer fires. The iteration blocks, so the
// timer is also what wakes the loop when the keyring stays silent.
void WaitOnContext(GMainContext* context, AsyncCall* call, guint milliseconds) {
  // The same record is waited on twice; with the flag left over from the first wait, the second
  // would end immediately.
  call->timedOut = false;
  GSource* timer = g_timeout_source_new(milliseconds);
  g_source_set_callback(timer, OnTimeout, call, nullptr);
  g_source_attach(timer, context);
  while (!call->done && !call->timedOut) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

// Runs `start(cancellable, callback, data)` on a private main context for at most `timeout`
// seconds (and a short grace for a cancellation to land). Returns the result to finish, or null
// when none came in time (a call that ended only because it was cancelled counts as none).
template <class Start>
GAsyncResult* RunBounded(Start&& start, double timeout) {
  GMainContext* context = g_main_context_new();
  // Must come before start: GIO delivers a completion to the context that was the thread's default
  // when the call began. A private one also keeps the wait from running the application's own main
  // loop sources.
  g_main_context_push_thread_default(context);
  auto* call = new AsyncCall;
  GCancellable* cancellable = g_cancellable_new();
  start(cancellable, &OnReady, call);
  // Seconds to milliseconds: the default 2.0 gives 2000, so with the 200 below a silent keyring
  // holds the caller for about 2.2 seconds.
  WaitOnContext(context, call, static_cast<guint>(timeout * 1000.0));
  if (!call->done) {
    g_cancellable_cancel(cancellable);
    WaitOnContext(context, call, 200);
  }
  g_main_context_pop_thread_default(context);
  if (!call->done) return nullptr;  // abandoned: see AsyncCall
  // Once cancelled, even a call that completed during the grace period is reported as unanswered.
  // For a write or delete this means the keyring may have changed all the same.
  GAsyncResult* result = g_cancellable_is_cancelled(cancellable) ? nullptr : call->result;
  if (!result) g_object_unref(call->result);
  delete call;
  g_object_unref(cancellable);
  g_main_context_unref(context);
  return result;
}

// The error's own text (D-Bus and keyring messages; they never carry a stored value).
std::string TakeError(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

// The path becomes part of each item's lookup key, so it is made absolute and normalised:
// "data/./x" and "data/x" find the same values when started from the same directory.
SecretCredentialStore::SecretCredentialStore(fs::path folder, double timeoutSeconds)
    : folder_(fs::absolute(folder).lexically_normal().string()),
      timeoutSeconds_(timeoutSeconds) {}

// The quiet period's gate, called with mutex_ held because quietUntil_ is shared. quietUntil_
// starts at the clock's epoch, so a new store is not quiet.
bool SecretCredentialStore::Usable(std::string_view what) {
  if (std::chrono::steady_clock::now() < quietUntil_) {
    Log::Error("Keyring {} skipped: the keyring did not answer a moment ago", what);
    return false;
  }
  return true;
}

void SecretCredentialStore::NoteOutcome(Outcome outcome) {
  // Only silence starts the quiet period. An error came back promptly, so the next call may try
  // again without a long wait.
  if (outcome == Outcome::NoAnswer) {
    quietUntil_ = std::chrono::steady_clock::now() + kRetryAfter;
  }
}

std::optional<std::string> SecretCredentialStore::Read(std::string_view key) {
  // Held through the whole keyring wait, so calls from other threads queue behind it. If this one
  // times out, those that need the keyring then fail at once instead of waiting their own turn
  // out.
  std::lock_guard lock(mutex_);
  // Checked before the quiet period, so known values are still served while the keyring is silent.
  // A remembered empty entry means the key is known to be absent and also returns without a call.
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  if (!engine::IsValidUtf8(key) || !Usable("read")) return std::nullopt;
  const std::string k(key);
  GAsyncResult* result = RunBounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_lookup(Schema(), c, cb, data, "folder", folder_.c_str(), "key", k.c_str(),
                               static_cast<char*>(nullptr));
      },
      timeoutSeconds_);
  if (!result) {
    NoteOutcome(Outcome::NoAnswer);
    Log::Error("Keyring read of {} got no answer in time", engine::QuoteForLog(key));
    return std::nullopt;
  }
  GError* error = nullptr;
  // Null stands for both failure and no such item, so the error has to be examined before a null
  // may be cached as absent.
  SecretValue* value = secret_password_lookup_binary_finish(result, &error);
  g_object_unref(result);
  if (error) {
    NoteOutcome(Outcome::Failed);
    Log::Error("Keyring read of {} failed: {}", engine::QuoteForLog(key), TakeError(error));
    return std::nullopt;
  }
  NoteOutcome(Outcome::Answered);
  std::optional<std::string> text;
  if (value) {
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Built from pointer and length, so zero bytes inside a value survive.
    text.emplace(bytes, length);
    secret_value_unref(value);
  }
  // Reached only after a real answer; timeouts and errors return earlier and are not remembered as
  // absent.
  known_.insert_or_assign(k, text);
  return text;
}

bool SecretCredentialStore::Write(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (!engine::IsValidUtf8(key)) {
    Log::Error("Credential key {} is not valid UTF-8; not stored", engine::QuoteForLog(key));
    return false;
  }
  if (!Usable("write")) return false;
  const std::string k(key);
  const std::string label = "Kolvex " + k;
  SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()),
                                         "application/octet-stream");
  GAsyncResult* result = RunBounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_store_binary(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, c,
                                     cb, data, "folder", folder_.c_str(), "key", k.c_str(),
                                     static_cast<char*>(nullptr));
      },
      timeoutSeconds_);
  secret_value_unref(secret);
  if (!result) {
    NoteOutcome(Outcome::NoAnswer);
    Log::Error("Keyring write of {} got no answer in time", engine::QuoteForLog(key));
    known_.erase(k);  // it may or may not have landed
    return false;
  }
  GError* error = nullptr;
  const bool stored = secret_password_store_finish(result, &error);
  g_object_unref(result);
  if (!stored || error) {
    NoteOutcome(Outcome::Failed);
    Log::Error("Keyring write of {} failed: {}", engine::QuoteForLog(key), TakeError(error));
    // The outcome is uncertain, so the old cached value is dropped too and the next read asks the
    // keyring.
    known_.erase(k);
    return false;
  }
  NoteOutcome(Outcome::Answered);
  // Cached only after the keyring confirmed the write, so the cache does not run ahead of what is
  // stored.
  known_.insert_or_assign(k, std::string(value));
  return true;
}

bool SecretCredentialStore::Delete(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!engine::IsValidUtf8(key)) return true;  // such a key cannot have been stored
  if (!Usable("delete")) return false;
  const std::string k(key);
  GAsyncResult* result = RunBounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_clear(Schema(), c, cb, data, "folder", folder_.c_str(), "key", k.c_str(),
                              static_cast<char*>(nullptr));
      },
      timeoutSeconds_);
  if (!result) {
    NoteOutcome(Outcome::NoAnswer);
    Log::Error("Keyring delete of {} got no answer in time", engine::QuoteForLog(key));
    known_.erase(k);
    return false;
  }
  GError* error = nullptr;
  secret_password_clear_finish(result, &error);  // false without an error: nothing was there
  g_object_unref(result);
  if (error) {
    NoteOutcome(Outcome::Failed);
    Log::Error("Keyring delete of {} failed: {}", engine::QuoteForLog(key), TakeError(error));
    known_.erase(k);
    return false;
  }
  NoteOutcome(Outcome::Answered);
  // Remembers the absence instead of erasing the entry, which spares the next read a keyring call.
  known_.insert_or_assign(k, std::nullopt);
  return true;
}

// Looks up a fixed probe key. Finding nothing still counts as an answer, since only silence or an
// error means there is no working keyring. The cache is neither consulted nor changed.
bool SecretCredentialStore::Answers() {
  std::lock_guard lock(mutex_);
  if (std::chrono::steady_clock::now() < quietUntil_) return false;
  GAsyncResult* result = RunBounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_lookup(Schema(), c, cb, data, "folder", folder_.c_str(), "key",
                               "keyring-probe", static_cast<char*>(nullptr));
      },
      timeoutSeconds_);
  if (!result) {
    NoteOutcome(Outcome::NoAnswer);
    return false;
  }
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(result, &error);
  g_object_unref(result);
  if (value) secret_value_unref(value);
  if (error) {
    Log::Info("No keyring: {}", TakeError(error));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

KeyringAccess SystemKeyring(const fs::path& folder) {
  // One store for both: the probe's quiet period then also spares the first reads.
  auto store = std::make_shared<SecretCredentialStore>(folder);
  KeyringAccess access;
  // Each closure shares ownership of the store, so it lives as long as either of them or a store
  // handed out by open.
  access.answers = [store] { return store->Answers(); };
  access.open = [store]() -> std::shared_ptr<CredentialStore> { return store; };
  return access;
}

namespace {

enum class MarkerState { Missing, Known, Unusable };

// Sets kind only when it returns Known. Missing lets the caller write a new marker, while Unusable
// tells it to leave the present one alone.
MarkerState ReadMarker(const fs::path& path, std::string& kind) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link is refused as not a regular file, and a
  // dangling one is not mistaken for a missing marker.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return MarkerState::Missing;
    Log::Error("Credential store marker {} cannot be read: {}", path.string(), std::strerror(errno));
    return MarkerState::Unusable;
  }
  if (!S_ISREG(st.st_mode)) {
    Log::Error("Credential store marker {} is not a regular file", path.string());
    return MarkerState::Unusable;
  }
  std::error_code error;
  std::optional<std::string> text = engine::ReadFile(path, &error);
  if (!text) {
    Log::Error("Credential store marker {} cannot be read: {}", path.string(), error.message());
    return MarkerState::Unusable;
  }
  // Surrounding whitespace is ignored, so the "file\n" that the choice writes reads back as
  // "file".
  std::string_view trimmed = *text;
  while (!trimmed.empty() && std::strchr(" \t\r\n", trimmed.back())) trimmed.remove_suffix(1);
  while (!trimmed.empty() && std::strchr(" \t\r\n", trimmed.front())) trimmed.remove_prefix(1);
  if (trimmed != "file" && trimmed != SecretCredentialStore::kKind) {
    Log::Error("Credential store marker {} names an unknown store {}; left as it is",
               path.string(), engine::QuoteForLog(trimmed));
    return MarkerState::Unusable;
  }
  kind = std::string(trimmed);
  return MarkerState::Known;
}

}  // namespace

std::shared_ptr<CredentialStore> ChooseCredentialStore(const fs::path& folder,
                                                       const KeyringAccess& keyring,
                                                       std::string_view preferred) {
  const fs::path marker = folder / kCredentialStoreMarker;
  auto file = [&] { return std::make_shared<FileCredentialStore>(folder / kCredentialFileName); };

  std::string kind;
  const MarkerState state = ReadMarker(marker, kind);
  // A settled folder returns here without probing, so a keyring that is down now cannot change
  // where its values are looked for.
  if (state == MarkerState::Known) {
    if (kind == SecretCredentialStore::kKind) return keyring.open();
    return file();
  }

  std::error_code error;
  // The error code form does not throw; if the check itself fails, the file counts as absent and
  // the choice moves on.
  if (fs::exists(folder / kCredentialFileName, error)) {
    kind = "file";
  } else if (preferred == "file" || preferred == SecretCredentialStore::kKind) {
    kind = std::string(preferred);
  } else {
    // Reached also for an empty or unrecognised preference. A missing answers function counts as a
    // keyring that does not answer.
    kind = keyring.answers && keyring.answers() ? SecretCredentialStore::kKind : "file";
  }
  if (state == MarkerState::Missing) {
    // A failed write does not stop this run: the chosen store is still returned.
    if (engine::WriteFileAtomic(marker, kind + "\n", 0600)) {
      Log::Info("Credentials of {} are kept in the {} store", folder.string(), kind);
    } else {
      Log::Warning("The credential store choice could not be kept; a later run chooses again");
    }
  }
  if (kind == SecretCredentialStore::kKind) return keyring.open();
  return file();
}

}  // namespace platform
