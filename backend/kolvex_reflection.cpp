#include "backend/kolvex_reflection.h"

#include "kolvex.pb.h"

namespace kolvex {

const google::protobuf::FileDescriptor* KolvexReflection::Descriptor() {
  // Going through a generated message keeps the schema linked in and registered.
  return UserDto::descriptor()->file();
}

}  // namespace kolvex
