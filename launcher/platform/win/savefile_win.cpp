// Atomic save of the document on Windows.
#include <windows.h>

#include "../savefile.h"
#include "wide.h"

namespace drevmoor {

bool saveFile(const std::string& path, std::string_view bytes) {
  std::wstring target = wide(path), tmp = wide(path + ".tmp");
  // No sharing: a second launcher cannot write the same temporary file meanwhile.
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size();) {
    DWORD chunk = static_cast<DWORD>(bytes.size() - at > (1u << 30) ? (1u << 30) : bytes.size() - at), wrote = 0;
    ok = WriteFile(f, bytes.data() + at, chunk, &wrote, nullptr) && wrote > 0;
    at += wrote;
  }
  ok = ok && FlushFileBuffers(f);
  CloseHandle(f);
  return ok && MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeStaleTemporary(const std::string& path) {
  // Fails while another launcher writes it: the writer shares it with no one.
  DeleteFileW(wide(path + ".tmp").c_str());
}

}  // namespace drevmoor
