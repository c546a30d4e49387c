/*
 * Finds a product by scanning the list products() returns by value, moving the match out.
 */
#include "platform/store.h"

namespace platform {

std::optional<StoreProduct> Store::FindProduct(const std::string& productId) const {
  for (StoreProduct& product : products()) {
    if (product.id == productId) return std::move(product);
  }
  return std::nullopt;
}

}  // namespace platform
