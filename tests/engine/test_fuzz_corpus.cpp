// Every input of the relayed-message fuzz corpus, replayed through the same target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/relay_target.h"

TEST(FuzzCorpus, RelayedMessagesReplayWithoutTrouble) {
  // DM_SOURCE_DIR comes from the build, so the corpus is read from the source tree rather than
  // from the build directory.
  const std::filesystem::path dir = std::filesystem::path(DM_SOURCE_DIR) / "tests" / "fuzz" / "relay_corpus";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The whole file is read in binary mode, so an empty file is replayed as zero bytes.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::relayOne(bytes.data(), bytes.size());
    n++;
  }
  // Without this count, an empty corpus directory would pass while replaying nothing.
  EXPECT_GT(n, 20) << "the corpus is there";
}
