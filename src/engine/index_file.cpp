// The prebuilt files' checksum and SUGGIDX.BIN, the extended index in a file.
#include "index_file.h"

#include "engine.h"
#include "platform.h"
#include "words.h"

#include <cstring>

namespace {

constexpr char index_magic[4] = {'O', 'S', 'X', '2'};
constexpr uint32_t byte_order = 0x01020304;
constexpr size_t covered_from = 24;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  std::memcpy(b, &v, sizeof v);
  out.insert(out.end(), b, b + 4);
}

template <typename T>
void put_array(std::vector<uint8_t>& out, const std::vector<T>& v) {
  put_u32(out, static_cast<uint32_t>(v.size()));
  const auto* b = reinterpret_cast<const uint8_t*>(v.data());
  out.insert(out.end(), b, b + v.size() * sizeof(T));
}

// Reads the file's pieces in order; any read past the end fails it.
struct reader {
  const uint8_t* at;
  const uint8_t* end;
  bool ok = true;
  uint32_t u32() {
    uint32_t v = 0;
    if (end - at < 4) {
      ok = false;
      return 0;
    }
    std::memcpy(&v, at, sizeof v);
    at += 4;
    return v;
  }
  template <typename T>
  void array(std::vector<T>& v) {
    size_t n = u32();
    if (!ok || static_cast<size_t>(end - at) / sizeof(T) < n) {
      ok = false;
      return;
    }
    v.resize(n);
    std::memcpy(v.data(), at, n * sizeof(T));
    at += n * sizeof(T);
  }
};

bool all_below(const std::vector<uint32_t>& v, size_t limit) {
  for (uint32_t x : v)
    if (x >= limit) return false;
  return true;
}

// Every count and offset of a decoded index within its arrays, so that the
// suggester never reads outside them.
bool index_sound(const extended_index& x) {
  const size_t n = x.count;
  if (x.shared.size() != n || x.length.size() != n || x.level.size() != n || x.sound_next.size() != n) return false;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    if (x.length[i] == 0 || x.length[i] > max_word_len || x.keys.size() - at <= x.length[i]) return false;
    if (x.keys[at + x.length[i]] != 0 || std::memchr(&x.keys[at], 0, x.length[i]) != nullptr) return false;
    at += x.length[i] + 1u;
  }
  if (at != x.keys.size()) return false;
  const size_t buckets = x.sound_head.size();
  return x.key_marks.size() == (n + key_mark_step - 1) / key_mark_step && all_below(x.key_marks, x.keys.size()) &&
         buckets != 0 && (buckets & (buckets - 1)) == 0 && all_below(x.sound_head, n + 1) &&
         all_below(x.sound_next, n + 1) && x.group_entry.size() == x.group_at.size() &&
         all_below(x.group_entry, n) && all_below(x.group_at, x.keys.size()) &&
         x.form_entry.size() == x.form_at.size() && all_below(x.form_entry, n) &&
         all_below(x.form_at, x.forms.size()) && (x.forms.empty() || x.forms.back() == 0);
}

}  // namespace

uint64_t spell_checksum_add(uint64_t h, const uint8_t* p, size_t n) {
  // Four lanes over 32 bytes a step, so that the multiplications overlap:
  // the check runs over every prebuilt file at each start.
  constexpr uint64_t k = 0x100000001B3u;
  uint64_t lane[4] = {h, h ^ 0x9E3779B97F4A7C15u, h ^ 0xC2B2AE3D27D4EB4Fu, h ^ 0x165667B19E3779F9u};
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int j = 0; j < 4; ++j) {
      uint64_t v;
      std::memcpy(&v, p + i + 8 * j, sizeof v);
      lane[j] = (lane[j] ^ v) * k;
      lane[j] ^= lane[j] >> 31;
    }
  }
  h = lane[0];
  for (int j = 1; j < 4; ++j) h = ((h ^ lane[j]) * k) ^ (h >> 29);
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, sizeof v);
    h = (h ^ v) * k;
    h ^= h >> 31;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p + i, n - i);
  h = (h ^ tail ^ (uint64_t{n - i} << 56)) * k;
  return h ^ h >> 31;
}

std::vector<uint8_t> read_disk_file(const char* name, size_t limit) {
  std::vector<uint8_t> data;
  int file = dos_open(name, dos_access_read);
  if (file < 0) return data;
  const long size = dos_seek(file, 0, dos_origin_end);
  if (size > 0 && static_cast<size_t>(size) <= limit && dos_seek(file, 0, dos_origin_start) == 0) {
    data.resize(static_cast<size_t>(size));
    if (dos_read(file, data.data(), data.size()) != size) data.clear();
  }
  dos_close(file);
  return data;
}

bool checksum_disk_files(const char* const* names, size_t count, uint64_t& sum) {
  // Far more than any dictionary file holds.
  constexpr size_t limit = size_t{256} << 20;
  uint64_t h = spell_checksum_start;
  for (size_t f = 0; f < count; ++f) {
    std::vector<uint8_t> bytes = read_disk_file(names[f], limit);
    if (bytes.empty()) return false;
    h = spell_checksum_add(h, bytes.data(), bytes.size());
  }
  sum = h;
  return true;
}

std::vector<uint8_t> encode_extended_index(const extended_index& x, uint64_t sources) {
  std::vector<uint8_t> out(index_magic, index_magic + 4);
  put_u32(out, byte_order);
  out.resize(covered_from);
  std::memcpy(out.data() + 8, &sources, sizeof sources);
  put_u32(out, static_cast<uint32_t>(x.count));
  put_array(out, x.keys);
  put_array(out, x.key_marks);
  put_array(out, x.shared);
  put_array(out, x.length);
  put_array(out, x.level);
  put_array(out, x.sound_next);
  put_array(out, x.sound_head);
  put_array(out, x.group_entry);
  put_array(out, x.group_at);
  put_array(out, x.form_entry);
  put_array(out, x.form_at);
  put_array(out, x.forms);
  uint64_t own = spell_checksum_add(spell_checksum_start, out.data() + covered_from, out.size() - covered_from);
  std::memcpy(out.data() + 16, &own, sizeof own);
  return out;
}

bool decode_extended_index(const uint8_t* data, size_t size, uint64_t sources, extended_index& index) {
  if (size < covered_from + 4 || std::memcmp(data, index_magic, 4) != 0) return false;
  uint32_t order;
  uint64_t made_from, own;
  std::memcpy(&order, data + 4, sizeof order);
  std::memcpy(&made_from, data + 8, sizeof made_from);
  std::memcpy(&own, data + 16, sizeof own);
  if (order != byte_order || made_from != sources ||
      own != spell_checksum_add(spell_checksum_start, data + covered_from, size - covered_from))
    return false;
  extended_index x;
  reader r{data + covered_from, data + size};
  x.count = r.u32();
  r.array(x.keys);
  r.array(x.key_marks);
  r.array(x.shared);
  r.array(x.length);
  r.array(x.level);
  r.array(x.sound_next);
  r.array(x.sound_head);
  r.array(x.group_entry);
  r.array(x.group_at);
  r.array(x.form_entry);
  r.array(x.form_at);
  r.array(x.forms);
  if (!r.ok || r.at != r.end || !index_sound(x)) return false;
  x.built = true;
  x.sounds_built = true;
  index = std::move(x);
  return true;
}
