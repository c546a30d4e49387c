/*
 * Gives the desktop's identifier, version and memory size. uniqueIdentifier answers from memory,
 * then from the credential store, and only then makes a new identifier, which it tries to store.
 * Random bytes come from getrandom, then /dev/urandom, then std::random_device, and are written as
 * hex that IsDeviceIdentifier accepts.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>

#include "engine/log.h"
#include "platform/credential_store.h"

#ifndef KOLVEX_VERSION
#define KOLVEX_VERSION "0.0.0"
#endif

namespace platform {
using engine::Log;

namespace {

constexpr size_t kIdentifierBytes = 16;

bool FillFromKernel(unsigned char* out, size_t size) {
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
  while (got < size) {
    ssize_t n = ::getrandom(out + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (got == size) return true;
  // Kernels older than getrandom(2), or a seccomp filter that blocks it.
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Starts over from the first byte, overwriting any partial result.
  got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file ends the loop too; otherwise a read of 0 would repeat forever.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == size;
}

}  // namespace

std::string MakeRandomIdentifier() {
  unsigned char bytes[kIdentifierBytes];
  if (!FillFromKernel(bytes, sizeof bytes)) {
    Log::Error("The kernel gave no random bytes; the device identifier comes from std::random_device");
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    // High half first: 0xA7 becomes "a7", so 16 bytes give 32 digits.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

bool IsDeviceIdentifier(std::string_view text) {
  if (text.size() != 2 * kIdentifierBytes) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

DesktopDevice::DesktopDevice(std::shared_ptr<CredentialStore> credentials)
    : credentials_(std::move(credentials)) {}

std::string DesktopDevice::uniqueIdentifier() const {
  // Held through the read and the write, so two first callers cannot make two different
  // identifiers.
  std::lock_guard lock(mutex_);
  if (identifier_) return *identifier_;
  if (credentials_) {
    if (auto stored = credentials_->Read(kIdentifierKey)) {
      if (IsDeviceIdentifier(*stored)) {
        identifier_ = std::move(*stored);
        return *identifier_;
      }
      Log::Warning("The stored device identifier is malformed; making a new one");
    }
  }
  identifier_ = MakeRandomIdentifier();
  if (!credentials_ || !credentials_->Write(kIdentifierKey, *identifier_)) {
    Log::Error("The device identifier could not be stored; it holds for this run only");
  }
  return *identifier_;
}

std::string DesktopDevice::appVersion() const { return KOLVEX_VERSION; }

int DesktopDevice::systemMemorySize() const {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    // Widened to 64 bits before multiplying: 4194304 pages of 4096 bytes are 17179869184 bytes, or
    // 16384 MB.
    return static_cast<int>(static_cast<int64_t>(pages) * pageSize / (1024 * 1024));
  }
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  int64_t kilobytes = 0;
  while (meminfo >> label) {
    // The file counts in kB: 16384000 gives 16000 MB.
    if (label == "MemTotal:" && meminfo >> kilobytes) return static_cast<int>(kilobytes / 1024);
    // Skips the rest of the line so the next word read is a label.
    meminfo.ignore(1 << 10, '\n');
  }
  Log::Warning("The size of the system memory is not known");
  return 0;
}

}  // namespace platform
