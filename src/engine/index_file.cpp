// The prebuilt files' checksum and SUGGIDX.BIN, the extended index in a file.
#include "index_file.h"

#include "engine.h"
#include "platform.h"
#include "words.h"

#include <cstring>
#include <iterator>

namespace {

constexpr char index_magic[4] = {'O', 'S', 'X', '3'};
constexpr uint32_t byte_order = 0x01020304;
constexpr size_t covered_from = 24;
// Two array tables, the dictionaries' index's and the exact-form table's
// index's: each its entries, the number of arrays, then each array's offset
// and element count (the second table after the checksum of the exact-form
// table it was made from). The arrays follow, each from a multiple of
// array_align, so that the indexes read them where they are mapped.
constexpr size_t array_count = 12;
constexpr size_t dictionary_table_at = 24;
constexpr size_t exact_sum_at = dictionary_table_at + 8 + array_count * 8;
constexpr size_t exact_table_at = exact_sum_at + 8;
constexpr size_t arrays_at = exact_table_at + 8 + array_count * 8;
constexpr size_t array_align = 8;

void put_u32_at(std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, sizeof v); }

uint32_t u32_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Appends one array at the next multiple of array_align and writes its
// place into the table's slot (the slot's offset in the file).
template <typename T>
void put_array(std::vector<uint8_t>& out, size_t slot, const index_array<T>& v) {
  out.resize((out.size() + array_align - 1) / array_align * array_align);
  put_u32_at(out, slot, static_cast<uint32_t>(out.size()));
  put_u32_at(out, slot + 4, static_cast<uint32_t>(v.size()));
  const auto* b = reinterpret_cast<const uint8_t*>(v.data());
  out.insert(out.end(), b, b + v.size() * sizeof(T));
}

// Makes v a view of the array the table's slot names, when it lies whole in
// the file at an aligned offset.
template <typename T>
bool view_array(const uint8_t* data, size_t size, size_t slot, index_array<T>& v) {
  const size_t at = u32_at(data + slot);
  const size_t n = u32_at(data + slot + 4);
  if (at < arrays_at || at % array_align != 0 || at > size || (size - at) / sizeof(T) < n) return false;
  v.view(reinterpret_cast<const T*>(data + at), n);
  return true;
}

// Every count and offset of an index read in place within its arrays, so
// that the suggester never reads outside them and every walk ends: one pass
// over the key lengths finds each key's offset, which the marks and the
// groups must give exactly, and each sound chain runs to lower entries. The
// keys' own bytes (and the zero after each) are not looked at: a read index
// reaches its keys by their lengths alone, and the file's checksum has
// already shown them to be the build's.
bool index_sound(const extended_index& x) {
  const size_t n = x.count;
  if (x.shared.size() != n || x.length.size() != n || x.level.size() != n || x.sound_next.size() != n ||
      x.key_marks.size() != (n + key_mark_step - 1) / key_mark_step || x.group_at.size() != x.group_entry.size() ||
      x.form_at.size() != x.form_entry.size())
    return false;
  const uint8_t* length = x.length.data();
  const uint32_t* marks = x.key_marks.data();
  const uint32_t* group_entry = x.group_entry.data();
  const uint32_t* group_at = x.group_at.data();
  const size_t groups = x.group_entry.size();
  size_t at = 0, g = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i % key_mark_step == 0 && marks[i / key_mark_step] != at) return false;
    if (g < groups && group_entry[g] == i) {
      if (group_at[g] != at) return false;
      ++g;
    }
    if (length[i] == 0 || length[i] > max_word_len) return false;
    at += length[i] + 1u;
  }
  if (g != groups || at != x.keys.size()) return false;
  const size_t forms = x.form_entry.size();
  if (forms != 0 && (x.forms.empty() || x.forms.back() != 0)) return false;
  for (size_t f = 0; f < forms; ++f)
    if (x.form_entry[f] >= n || (f > 0 && x.form_entry[f] <= x.form_entry[f - 1]) || x.form_at[f] >= x.forms.size())
      return false;
  const size_t buckets = x.sound_head.size();
  if (buckets == 0 || (buckets & (buckets - 1)) != 0) return false;
  for (size_t b = 0; b < buckets; ++b)
    if (x.sound_head[b] > n) return false;
  const uint32_t* next = x.sound_next.data();
  for (size_t i = 0; i < n; ++i)
    if (next[i] > i) return false;
  return true;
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

mapped_disk_file map_disk_file(const char* name, size_t limit) {
  mapped_disk_file m;
  int file = dos_open(name, dos_access_read);
  if (file < 0) return m;
  size_t size = 0;
  const void* bytes = dos_map(file, &size);
  dos_close(file);
  if (bytes != nullptr && size > limit) {
    dos_unmap(bytes, size);
    bytes = nullptr;
  }
  if (bytes != nullptr) {
    m.bytes = static_cast<const uint8_t*>(bytes);
    m.size = size;
  }
  return m;
}

void unmap_disk_file(mapped_disk_file& file) {
  dos_unmap(file.bytes, file.size);
  file = mapped_disk_file{};
}

bool checksum_disk_files(const char* const* names, size_t count, uint64_t& sum) {
  // Far more than any dictionary file holds.
  constexpr size_t limit = size_t{256} << 20;
  uint64_t h = spell_checksum_start;
  for (size_t f = 0; f < count; ++f) {
    // Mapped, not read: only the checksum's pass touches the bytes.
    mapped_disk_file m = map_disk_file(names[f], limit);
    if (m.bytes == nullptr) return false;
    h = spell_checksum_add(h, m.bytes, m.size);
    unmap_disk_file(m);
  }
  sum = h;
  return true;
}

namespace {

bool dictionary_sum_known = false;
uint64_t dictionary_sum = 0;

}  // namespace

bool checksum_dictionary_files(uint64_t& sum) {
  if (!dictionary_sum_known &&
      !checksum_disk_files(check_table_sources, std::size(check_table_sources), dictionary_sum))
    return false;
  dictionary_sum_known = true;
  sum = dictionary_sum;
  return true;
}

void forget_dictionary_checksum() { dictionary_sum_known = false; }

namespace {

// One index's table at table (its entries, its arrays' count and places)
// and its arrays at the file's end.
void put_index(std::vector<uint8_t>& out, size_t table, const extended_index& x) {
  put_u32_at(out, table, static_cast<uint32_t>(x.count));
  put_u32_at(out, table + 4, array_count);
  const size_t slot = table + 8;
  put_array(out, slot + 0 * 8, x.keys);
  put_array(out, slot + 1 * 8, x.key_marks);
  put_array(out, slot + 2 * 8, x.shared);
  put_array(out, slot + 3 * 8, x.length);
  put_array(out, slot + 4 * 8, x.level);
  put_array(out, slot + 5 * 8, x.sound_next);
  put_array(out, slot + 6 * 8, x.sound_head);
  put_array(out, slot + 7 * 8, x.group_entry);
  put_array(out, slot + 8 * 8, x.group_at);
  put_array(out, slot + 9 * 8, x.form_entry);
  put_array(out, slot + 10 * 8, x.form_at);
  put_array(out, slot + 11 * 8, x.forms);
}

// The index the table at table names, read in place, when its arrays lie in
// the file and hold together; false with index untouched otherwise.
bool view_index(const uint8_t* data, size_t size, size_t table, extended_index& index) {
  if (u32_at(data + table + 4) != array_count) return false;
  extended_index x;
  x.count = u32_at(data + table);
  const size_t slot = table + 8;
  const bool placed =
      view_array(data, size, slot + 0 * 8, x.keys) && view_array(data, size, slot + 1 * 8, x.key_marks) &&
      view_array(data, size, slot + 2 * 8, x.shared) && view_array(data, size, slot + 3 * 8, x.length) &&
      view_array(data, size, slot + 4 * 8, x.level) && view_array(data, size, slot + 5 * 8, x.sound_next) &&
      view_array(data, size, slot + 6 * 8, x.sound_head) && view_array(data, size, slot + 7 * 8, x.group_entry) &&
      view_array(data, size, slot + 8 * 8, x.group_at) && view_array(data, size, slot + 9 * 8, x.form_entry) &&
      view_array(data, size, slot + 10 * 8, x.form_at) && view_array(data, size, slot + 11 * 8, x.forms);
  if (!placed || !index_sound(x)) return false;
  x.built = true;
  x.sounds_built = true;
  index = std::move(x);
  return true;
}

}  // namespace

std::vector<uint8_t> encode_extended_index(const extended_index& index, uint64_t sources,
                                           const extended_index& exact, uint64_t exact_sum) {
  std::vector<uint8_t> out(arrays_at, 0);
  std::memcpy(out.data(), index_magic, 4);
  put_u32_at(out, 4, byte_order);
  std::memcpy(out.data() + 8, &sources, sizeof sources);
  put_index(out, dictionary_table_at, index);
  std::memcpy(out.data() + exact_sum_at, &exact_sum, sizeof exact_sum);
  put_index(out, exact_table_at, exact);
  uint64_t own = spell_checksum_add(spell_checksum_start, out.data() + covered_from, out.size() - covered_from);
  std::memcpy(out.data() + 16, &own, sizeof own);
  return out;
}

bool view_extended_index(const uint8_t* data, size_t size, uint64_t sources, extended_index& index) {
  if (size < arrays_at || reinterpret_cast<uintptr_t>(data) % array_align != 0 ||
      std::memcmp(data, index_magic, 4) != 0)
    return false;
  uint64_t made_from, own;
  std::memcpy(&made_from, data + 8, sizeof made_from);
  std::memcpy(&own, data + 16, sizeof own);
  if (u32_at(data + 4) != byte_order || made_from != sources ||
      own != spell_checksum_add(spell_checksum_start, data + covered_from, size - covered_from))
    return false;
  return view_index(data, size, dictionary_table_at, index);
}

bool view_exact_index(const uint8_t* data, size_t size, uint64_t exact_sum, extended_index& exact) {
  uint64_t made_from;
  std::memcpy(&made_from, data + exact_sum_at, sizeof made_from);
  return made_from == exact_sum && u32_at(data + exact_table_at) != 0 && view_index(data, size, exact_table_at, exact);
}
