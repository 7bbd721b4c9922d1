// Saving a document so that the file at the path is always either the old
// copy or the complete new one.
#pragma once

#include <string>
#include <string_view>

namespace drevmoor {

// Writes path + ".tmp" (0644), flushes it to disk and renames it over path.
// False, leaving the old copy, when any step fails or another launcher is
// writing the same temporary file.
bool saveFile(const std::string& path, std::string_view bytes);

// Removes path + ".tmp" left by an earlier run that ended while writing it,
// unless another launcher is writing it now.
void removeStaleTemporary(const std::string& path);

}  // namespace drevmoor
