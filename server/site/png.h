// A minimal PNG writer for the generated icons: 8-bit RGBA, stored (uncompressed) deflate blocks.
#pragma once

#include <string>

namespace dmserver {

std::string encodePng(int width, int height, const std::string& rgba);

}  // namespace dmserver
