#pragma once
// The wire schema as data: its file descriptor, with the messages and enums in schema order.

namespace google::protobuf {
class FileDescriptor;
}

namespace kolvex {

class KolvexReflection {
 public:
  // Built once, from the schema compiled into the program.
  static const google::protobuf::FileDescriptor* Descriptor();
};

}  // namespace kolvex
