// A launcher's document work without its window: choose the document in force
// between a built-in one and the saved copy, then run the updater.
// update_probe EMBEDDED_FILE SAVED_PATH SERVER KEY
#include <cstdio>

#include "core/store.h"

int main(int argc, char** argv) {
  using namespace drevmoor;
  if (argc != 5) return 2;
  std::string embedded;
  if (!readFile(argv[1], embedded)) return 2;
  gameStore store{chooseDocument(embedded, argv[2])};
  store.update({argv[3], argv[2], argv[4], ""});
  return 0;
}
