// Version marker reading and component-wise version comparison.
#include "version.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace drevmoor {

namespace {

constexpr std::string_view markerHead = "const VERSION = '";
// Only this many leading bytes are searched, so a marker further into a large document gives no
// version.
constexpr size_t markerWindow = 400000;

bool inSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // component only passes characters from its base's set, skipping '_', so 99 is never reached
  // from there.
  return 99;
}

// Underscores may only stand between digits (a base prefix counts as a digit).
bool underscoresOK(std::string_view digits, bool afterPrefix) {
  // saw is '0' after a digit or prefix, '_' after an underscore, and '^' at the start. For
  // example, "1_2" passes, but "_1", "1_" and "1__2" fail, and "0x_1" passes because of its
  // prefix.
  char saw = afterPrefix ? '0' : '^';
  for (char c : digits) {
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      saw = '0';
    }
  }
  return saw != '_';
}

// "1..2" splits into "1", "", "2", and "" gives one empty part, which component reads as 0.
std::vector<std::string_view> split(std::string_view v) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t dot = v.find('.');
    parts.push_back(v.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    v.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string versionOf(std::string_view document) {
  std::string_view head = document.substr(0, std::min(document.size(), markerWindow));
  for (size_t at = head.find(markerHead); at != std::string_view::npos;
       at = head.find(markerHead, at + 1)) {
    size_t start = at + markerHead.size();
    size_t end = head.find('\'', start);
    if (end != std::string_view::npos && end > start) return std::string(head.substr(start, end - start));
  }
  return {};
}

long long component(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && inSet(s[i], " \t\n\v\f\r")) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  // The scan takes the longest run of characters that may belong to the number.
  int base = 10;
  std::string_view digitSet = "0123456789_";
  bool prefix = false;
  size_t start = i;
  if (i < s.size() && s[i] == '0') {
    char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (next == 'x' || next == 'X') {
      base = 16, digitSet = "0123456789abcdefABCDEF_", prefix = true, i += 2;
    } else if (next == 'b' || next == 'B') {
      base = 2, digitSet = "01_", prefix = true, i += 2;
    } else if (next == 'o' || next == 'O') {
      base = 8, digitSet = "01234567_", prefix = true, i += 2;
    } else {
      // A bare leading 0 makes the run octal. "010" reads 8, and "09" stops before '9' and reads
      // 0.
      base = 8, digitSet = "01234567_", ++i;  // the leading 0 is itself a digit
    }
    // After a prefix the digits start past it: "0x1F" gives 31, and "0x" alone leaves no digits
    // and gives 0.
    start = prefix ? i : start;
  } else if (i >= s.size() || !inSet(s[i], digitSet)) {
    // A component that starts without a digit, such as "beta" or "+", reads as 0.
    return 0;
  }
  while (i < s.size() && inSet(s[i], digitSet)) ++i;
  std::string_view digits = s.substr(start, i - start);
  if (!underscoresOK(digits, prefix)) return 0;

  uint64_t value = 0;
  bool any = false;
  for (char c : digits) {
    if (c == '_') continue;
    uint64_t d = static_cast<uint64_t>(digitValue(c));
    // The check runs before multiplying, so a value that would pass UINT64_MAX returns 0 instead
    // of wrapping.
    if (value > (UINT64_MAX - d) / static_cast<uint64_t>(base)) return 0;
    value = value * static_cast<uint64_t>(base) + d;
    any = true;
  }
  if (!any) return 0;
  constexpr uint64_t maxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (value > maxPositive + 1) return 0;
    // The magnitude 2^63 is allowed only when negative: "-9223372036854775808" gives INT64_MIN.
    return value == maxPositive + 1 ? INT64_MIN : -static_cast<long long>(value);
  }
  return value > maxPositive ? 0 : static_cast<long long>(value);
}

bool newer(std::string_view a, std::string_view b) {
  // One leading 'v' is dropped from each side, so "v1.2" compares like "1.2".
  if (a.starts_with('v')) a.remove_prefix(1);
  if (b.starts_with('v')) b.remove_prefix(1);
  auto as = split(a), bs = split(b);
  for (size_t i = 0; i < std::max(as.size(), bs.size()); ++i) {
    // A missing component counts as 0, so "1.2" and "1.2.0" are equal and the result is true.
    long long x = i < as.size() ? component(as[i]) : 0;
    long long y = i < bs.size() ? component(bs[i]) : 0;
    // The first difference decides: "1.10" against "1.9" compares 10 with 9 and gives true.
    if (x != y) return x > y;
  }
  return true;
}

}  // namespace drevmoor
