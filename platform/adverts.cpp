/*
 * Maps each ShowResult to a fixed text; a value outside the enum's names gives "Failed".
 */
#include "platform/adverts.h"

namespace platform {

const char* ShowResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      return "Failed";
    case ShowResult::Skipped:
      return "Skipped";
    case ShowResult::Finished:
      return "Finished";
  }
  return "Failed";
}

}  // namespace platform
