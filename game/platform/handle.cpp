// Walks the records' field lists: into the debug handle's table of fields, or into a signature of their layout.
#include "handle.h"

#include <cstring>
#include <optional>
#include <type_traits>

#include "../core/game.h"

namespace dm {

namespace {

// Maps a field's C++ scalar type to its FieldType code at compile time; a type not listed here and
// not bool stops the build at the static_assert instead of being shown under a wrong code.
template <class T>
constexpr int32_t typeOf() {
  if constexpr (std::is_same_v<T, double>) return FT_F64;
  else if constexpr (std::is_same_v<T, float>) return FT_F32;
  else if constexpr (std::is_same_v<T, int>) return FT_I32;
  else if constexpr (std::is_same_v<T, uint32_t>) return FT_U32;
  else if constexpr (std::is_same_v<T, uint8_t>) return FT_U8;
  else if constexpr (std::is_same_v<T, int16_t>) return FT_I16;
  else {
    static_assert(std::is_same_v<T, bool>, "a field of a type the handle cannot show");
    return FT_BOOL;
  }
}

// Signature folding: FNV-1a over 64-bit words.
inline void fold(uint64_t& h, uint64_t v) { h = (h ^ v) * 0x100000001B3ull; }

// One walk, two uses: Table lists every field by path; otherwise only places and lengths are folded into a signature.
template <bool Table>
struct Walk {
  // Filled only by the table walk; the signature walk leaves it null.
  std::vector<Field>* out;
  // The running signature; used only by the signature walk, null in the table walk.
  uint64_t* sig;
  // The dotted path so far, ending in "." below the top level, so "x" under "P." becomes "P.x".
  std::string prefix;

  // The table walk records the full path; the signature walk folds only the address and the
  // length, so a moved buffer or a resized list changes the signature while type, flags and names
  // do not.
  void add(const char* n, const void* p, int32_t t, int32_t len, int32_t flags, Names names = {nullptr, 0}) {
    if constexpr (Table) out->push_back({prefix + n, p, t, len, flags, names});
    else {
      fold(*sig, uint64_t(reinterpret_cast<uintptr_t>(p)));
      fold(*sig, uint64_t(uint32_t(len)));
    }
  }
  Walk sub(const std::string& n) const { return Walk{out, sig, prefix + n + "."}; }

  // Single scalars are listed but never folded. Arrays, texts and containers are folded by their
  // data pointer and length. A const element makes the field READ_ONLY whatever flags were passed.
  template <class T>
  void operator()(const char* n, T& v, int flags = WRITABLE) {
    using U = std::remove_const_t<T>;
    if constexpr (std::is_arithmetic_v<U>) {
      if constexpr (Table) add(n, &v, typeOf<U>(), -1, std::is_const_v<T> ? READ_ONLY : flags);
    } else if constexpr (std::is_array_v<U>) {
      add(n, v, typeOf<std::remove_extent_t<U>>(), int32_t(std::extent_v<U>),
          std::is_const_v<std::remove_extent_t<T>> ? READ_ONLY : flags);
    } else if constexpr (std::is_same_v<U, std::string>) {
      // Texts are always READ_ONLY, and the data pointer changes when the string reallocates.
      add(n, v.data(), FT_STRING, int32_t(v.size()), READ_ONLY);
    } else if constexpr (std::is_same_v<U, const char*>) {
      add(n, v, FT_STRING, int32_t(std::strlen(v)), READ_ONLY);
    } else {
      // Any other type must offer data(), size() and a scalar value_type, such as a std::vector of
      // numbers.
      add(n, v.data(), typeOf<typename U::value_type>(), int32_t(v.size()), flags);
    }
  }
  // An int shown by value names; like other scalars, it adds nothing to the signature.
  void operator()(const char* n, int& v, Names names, int flags = WRITABLE) {
    if constexpr (Table) add(n, &v, FT_ENUM, -1, flags, names);
  }

  template <class R>
  void rec(const char* n, R& r) {
    // The signature walk builds no path and goes on with this same walk.
    Walk w = Table ? sub(n) : *this;
    fields(w, r);
  }
  template <class R>
  void list(const char* n, std::vector<R>& v) {
    listOf(n, v.data(), v.size());
  }
  void list(const char* n, std::vector<std::string>& v) {
    add(n, v.data(), FT_LIST, int32_t(v.size()), READ_ONLY);
    for (size_t i = 0; i < v.size(); i++) {
      Walk w = Table ? sub(n) : *this;
      // The signature walk passes "" because its names are never used.
      w(Table ? std::to_string(i).c_str() : "", v[i]);
    }
  }
  template <class R, size_t N>
  void list(const char* n, R (&a)[N]) {
    listOf(n, a, N);
  }
  template <size_t N>
  void slots(const char* n, int (&a)[N], Names names, int flags = WRITABLE) {
    add(n, a, FT_LIST, int32_t(N), READ_ONLY);
    for (size_t i = 0; i < N; i++) {
      Walk w = Table ? sub(n) : *this;
      w(Table ? std::to_string(i).c_str() : "", a[i], names, flags);
    }
  }
  template <class R>
  void maybe(const char* n, std::optional<R>& o) {
    // Folding 1 or 2 makes the signature change when the record appears or goes away, even at the
    // same address.
    if constexpr (!Table) fold(*sig, o ? 1 : 2);
    if (o) rec(n, *o);
    else add(n, nullptr, FT_NONE, -1, READ_ONLY);
  }
  template <class R, size_t N, class Key, class Keep>
  void keyed(const char* n, R (&a)[N], Key key, Keep keep) {
    // The length counts all N slots, but only slots that keep accepts are walked, each under the
    // name key(i) returns.
    add(n, a, FT_MAP, int32_t(N), READ_ONLY);
    for (size_t i = 0; i < N; i++)
      if (keep(a[i])) {
        Walk w = Table ? sub(std::string(n) + "." + key(int(i))) : *this;
        fields(w, a[i]);
      }
  }

 private:
  template <class R>
  void listOf(const char* n, R* data, size_t count) {
    add(n, data, FT_LIST, int32_t(count), READ_ONLY);
    for (size_t i = 0; i < count; i++) {
      Walk w = Table ? sub(std::string(n) + "." + std::to_string(i)) : *this;
      fields(w, data[i]);
    }
  }
};

}  // namespace

std::vector<Field> debugFields(Game& g) {
  std::vector<Field> out;
  // Starts with an empty prefix, so top-level fields appear under their bare names.
  Walk<true> w{&out, nullptr, {}};
  fields(w, g);
  return out;
}

uint64_t layoutSignature(Game& g) {
  // The 64-bit FNV offset basis; fold supplies the matching prime.
  uint64_t sig = 0xCBF29CE484222325ull;
  Walk<false> w{nullptr, &sig, {}};
  fields(w, g);
  return sig;
}

}  // namespace dm
