#include "puzzle/solver_store.h"

#include <cstring>

SolveStore::SolveStore(i32 keyBytes) : keyBytes_(keyBytes), recBytes_(keyBytes + 5) {
  cap_ = 1024;
  tags_.reset(new u8[cap_]());
  ids_.reset(new u32[cap_]);
}

u32 SolveStore::Parent(u32 id) const {
  u32 p;
  std::memcpy(&p, Record(id) + keyBytes_, 4);
  return p;
}

u64 SolveStore::Bytes() const { return (u64)blocks_.size() * kBlock * (u64)recBytes_ + (u64)cap_ * 5; }

u64 SolveStore::Hash(const u8* p, i32 n) {
  u64 h = 0x9E3779B97F4A7C15ull ^ (u64)n;
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 v;
    std::memcpy(&v, p + i, 8);
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  u64 v = 0;
  std::memcpy(&v, p + i, (size_t)(n - i));
  h = (h ^ v) * 0x94D049BB133111EBull;
  h ^= h >> 32;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

namespace {

// Keys are short: compare them eight bytes at a time.
inline bool SameKey(const u8* a, const u8* b, i32 n) {
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; i++)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

bool SolveStore::Contains(const u8* key, u64 hash) const {
  const u8 tag = Tag(hash);
  for (size_t at = Home(hash);; at = at + 1 == cap_ ? 0 : at + 1) {
    const u8 t = tags_[at];
    if (t == 0) return false;
    if (t == tag && SameKey(Record(ids_[at]), key, keyBytes_)) return true;
  }
}

bool SolveStore::Insert(const u8* key, u64 hash, u32 parent, u8 extra, u32* id) {
  const u8 tag = Tag(hash);
  size_t at = Home(hash);
  for (;; at = at + 1 == cap_ ? 0 : at + 1) {
    const u8 t = tags_[at];
    if (t == 0) break;
    if (t == tag && SameKey(Record(ids_[at]), key, keyBytes_)) {
      *id = ids_[at];
      return false;
    }
  }
  if ((count_ >> kBlockShift) >= blocks_.size()) blocks_.emplace_back(new u8[(size_t)kBlock * recBytes_]);
  u8* rec = Record(count_);
  std::memcpy(rec, key, (size_t)keyBytes_);
  std::memcpy(rec + keyBytes_, &parent, 4);
  rec[keyBytes_ + 4] = extra;
  tags_[at] = tag;
  ids_[at] = count_;
  *id = count_++;
  // Kept between 40% and 80% full.
  if ((u64)count_ * 5 > (u64)cap_ * 4) Grow();
  return true;
}

void SolveStore::Grow() {
  cap_ *= 2;
  tags_.reset(new u8[cap_]());
  ids_.reset(new u32[cap_]);
  for (u32 i = 0; i < count_; i++) {
    const u64 h = Hash(Record(i), keyBytes_);
    size_t at = Home(h);
    while (tags_[at]) at = at + 1 == cap_ ? 0 : at + 1;
    tags_[at] = Tag(h);
    ids_[at] = i;
  }
}
