#pragma once
// Whole-file reads and crash-safe writes for the small files the game keeps (settings,
// credentials, local replays).

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

// The whole file, as bytes. nullopt when it cannot be read; `error` (when given) then says why
// (std::errc::no_such_file_or_directory for a missing file). Logs nothing, since a missing file
// is often the normal case and only the caller knows.
std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                    std::error_code* error = nullptr);

// Replaces the file with `bytes` so that a reader (or the next start after a crash or a power
// cut) sees either the old content or the new, never a mix: the bytes go to a temporary file in
// the same folder, which is synced, given `mode` (exactly, the umask does not apply) and renamed
// over the target; then the folder is synced. On failure the target is untouched, the temporary
// is removed and the error is logged with the path (never the content).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     mode_t mode = 0644);

// Renames a file that cannot be used to "<name>.<suffix>-<UTC yyyymmdd-HHMMSS>" beside it
// ("-1", "-2", ... appended when that name is taken; an existing file is never replaced), so it
// is kept for a person to look at. Returns the new path; nullopt (logged) when it could not.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string_view suffix);

// As MoveAside, but the file also stays where it is: the kept name is a second hard link to the
// same content (or a copy where the file system has no hard links). Used before a file that was
// partly understood is rewritten, so the original stays readable by a person.
std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& path,
                                               std::string_view suffix);

}  // namespace engine
