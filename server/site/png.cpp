// PNG by hand: signature, IHDR, one IDAT of stored deflate blocks with its Adler-32, IEND; CRC-32 per chunk.
#include "png.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dmserver {

namespace {

// A stored deflate block's length field is 16 bits, so each block carries at most 65535 bytes.
constexpr std::size_t storedBlockMax = 65535;

// Table-driven; the table is built once, on the first call.
std::uint32_t crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void be32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts only the data, while the CRC covers the type and the data.
void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type) + data;
  out += body;
  be32(out, crc32(body));
}

}  // namespace

// rgba must hold width*height*4 bytes, row after row. Each row gets a leading filter byte of 0, so
// a 2x1 image makes 9 raw bytes.
std::string encodePng(int width, int height, const std::string& rgba) {
  std::string raw;
  std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) raw += '\0' + rgba.substr(y * row, row);  // filter type none

  std::string z = "\x78\x01";
  // at == 0 forces one block, even an empty final one, when raw is empty. 70000 raw bytes make
  // blocks of 65535 and 4465 bytes, and only the second is marked last.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += storedBlockMax) {
    std::size_t n = std::min(storedBlockMax, raw.size() - at);
    bool last = at + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    // LEN is written low byte first, followed by its one's complement NLEN.
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
    if (last) break;
  }
  // The Adler-32 is taken over the uncompressed raw bytes and appended big-endian after the last
  // block.
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);

  std::string header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace

  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace dmserver
