/*
 * Keeps the solver's states as fixed-size records in blocks of kBlock, each key followed by one
 * extra byte, and finds them through sharded open-addressing tables of 64-byte buckets. The hash's
 * top six bits pick the shard, its low 32 bits the home bucket and bits 48 to 55 the one-byte tag;
 * probing walks buckets forward and wraps. Parents are kept as a unary bit stream restarted at
 * each block of states and read back by Parent. Insert numbers a key at once; a batch instead
 * enters the table through AddPending as Size() plus a pending number, read back through the
 * BeginPending callback until WriteRecord and Commit make the numbers real.
 */
#include "puzzle/solver_store.h"

#include <cstring>

#include "puzzle/solver.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Keys are short: compare them eight bytes at a time.
inline bool SameKey(const u8* a, const u8* b, i32 n) {
  // Whole words are loaded through memcpy, so keys need no alignment; the tail under eight bytes
  // goes byte by byte.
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

// Bit i set for each of the first twelve tag bytes equal to t.
inline u32 TagMatches(const u8* tags, u8 t) {
#if defined(__SSE2__)
  // The aligned load holds because Bucket is alignas(64) with tag at its start; the 0xFFF mask
  // drops the four tail bytes.
  const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(tags));
  return (u32)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8((char)t))) & 0xFFFu;
#else
  u32 m = 0;
  for (i32 i = 0; i < 12; i++) m |= (u32)(tags[i] == t) << i;
  return m;
#endif
}

inline void PrefetchLine(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Each shard starts at four buckets, 48 slots.
const u32 kFirstBuckets = 4;

}  // namespace

SolveStore::SolveStore(i32 keyBytes) : keyBytes_(keyBytes), recBytes_(keyBytes + 1) {
  for (Shard& s : shards_) {
    s.count = kFirstBuckets;
    s.buckets.reset(new Bucket[kFirstBuckets]());
  }
}

u32 SolveStore::Parent(u32 id) const {
  // State 0 is stored with parent 0 by AddParent but reported as having none.
  if (id == 0) return kNoParent;
  // The (k + 1)th 1 of the block's run: the zeros before it are the steps up from its first parent.
  const u32 k = id & (kBlock - 1);
  u64 bit = blockParentBit_[id >> kBlockShift];
  u32 ones = 0;
  for (;;) {
    u64 word = parentBits_[bit >> 6] >> (bit & 63);
    const u32 n = (u32)__builtin_popcountll(word);
    // Example: a block whose parents are 5, 5, 7 holds bits 1 1 0 0 1; for k = 2 the third 1 sits
    // at offset 4, so 4 - 2 = 2 zeros precede it and the parent is 5 + 2 = 7.
    if (ones + n > k) {
      // Clearing the lowest k - ones set bits leaves the wanted 1 as the lowest, which ctz then
      // finds.
      for (u32 skip = k - ones; skip; skip--) word &= word - 1;
      const u64 at = bit + (u64)__builtin_ctzll(word);
      return blockParent_[id >> kBlockShift] + (u32)(at - blockParentBit_[id >> kBlockShift] - k);
    }
    ones += n;
    // Moves to the first bit of the next word.
    bit = (bit | 63) + 1;
  }
}

void SolveStore::AddParent(u32 parent) {
  if (parent == kNoParent) parent = 0;  // the first state's
  // At a block start lastParent_ is reset to this parent, so its first state adds no zeros and
  // Parent can start from blockParent_.
  if ((parents_ & (kBlock - 1)) == 0) {
    blockParent_.push_back(parent);
    blockParentBit_.push_back(parentBitCount_);
    lastParent_ = parent;
  }
  parentBitCount_ += parent - lastParent_;
  lastParent_ = parent;
  const u64 word = parentBitCount_ >> 6;
  // New words are zero, so only the 1 bits need setting.
  if (word >= parentBits_.size()) parentBits_.resize(parentBits_.size() * 2 + 1024, 0);
  parentBits_[word] |= 1ull << (parentBitCount_ & 63);
  parentBitCount_++;
  parents_++;
}

u64 SolveStore::TableBytes() const {
  u64 table = 0;
  for (const Shard& s : shards_) table += (u64)s.count * sizeof(Bucket);
  return table;
}

u64 SolveStore::Bytes() const {
  const u64 parents = parentBits_.capacity() * 8 + blockParent_.capacity() * 4 + blockParentBit_.capacity() * 8;
  return (u64)blocks_.size() * kBlock * (u64)recBytes_ + parents + TableBytes();
}

void SolveStore::Prefetch(u64 hash) const {
  const Shard& s = shards_[ShardOf(hash)];
  PrefetchLine(&s.buckets[Home(s, hash)]);
}

void SolveStore::PrefetchMatches(u64 hash) const {
  const Shard& s = shards_[ShardOf(hash)];
  const Bucket& b = s.buckets[Home(s, hash)];
  for (u32 m = TagMatches(b.tag, Tag(hash)); m; m &= m - 1) {
    const u32 v = b.id[__builtin_ctz(m)];
    if (v < count_) PrefetchLine(Record(v));
  }
}

bool SolveStore::Find(const Shard& s, const u8* key, u64 hash, Bucket** bucket, i32* slot) const {
  const u8 tag = Tag(hash);
  // Keys are never removed and slots fill from the first, so the first bucket with a free slot
  // ends the search; the fifteen-sixteenths load cap keeps one reachable.
  for (size_t at = Home(s, hash);; at = at + 1 == s.count ? 0 : at + 1) {
    Bucket& b = s.buckets[at];
    for (u32 m = TagMatches(b.tag, tag); m; m &= m - 1) {
      const i32 i = __builtin_ctz(m);
      if (SameKey(TableKey(b.id[i]), key, keyBytes_)) {
        *bucket = &b;
        *slot = i;
        return true;
      }
    }
    // Tag() never returns 0, so a 0 tag can only mean an empty slot.
    const u32 empty = TagMatches(b.tag, 0);
    if (empty) {
      *bucket = &b;
      *slot = __builtin_ctz(empty);
      return false;
    }
  }
}

bool SolveStore::Contains(const u8* key, u64 hash) const {
  Bucket* b;
  i32 slot;
  return Find(shards_[ShardOf(hash)], key, hash, &b, &slot);
}

bool SolveStore::Insert(const u8* key, u64 hash, u32 parent, u8 extra, u32* id) {
  Shard& s = shards_[ShardOf(hash)];
  Bucket* b;
  i32 slot;
  if (Find(s, key, hash, &b, &slot)) {
    *id = b->id[slot];
    return false;
  }
  if ((count_ >> kBlockShift) >= blocks_.size()) blocks_.emplace_back(new u8[(size_t)kBlock * recBytes_]);
  u8* rec = Record(count_);
  std::memcpy(rec, key, (size_t)keyBytes_);
  rec[keyBytes_] = extra;
  AddParent(parent);
  b->tag[slot] = Tag(hash);
  b->id[slot] = count_;
  *id = count_++;
  // Example: four buckets give 48 slots; the 46th key makes 46 * 16 = 736 > 4 * 12 * 15 = 720 and
  // the shard grows.
  if (++s.used * 16 > (u64)s.count * kSlots * 15) Grow(s, s.used);
  return true;
}

void SolveStore::BeginPending(PendingKeyFn key, const void* user) {
  pendingKey_ = key;
  pendingUser_ = user;
}

bool SolveStore::AddPending(const u8* key, u64 hash, u32 pending, u32** slotOut, bool* grew) {
  Shard& s = shards_[ShardOf(hash)];
  Bucket* b;
  i32 slot;
  *grew = false;
  if (Find(s, key, hash, &b, &slot)) return false;
  // Growing comes before the write, and Find runs again because the buckets moved.
  if ((s.used + 1) * 16 > (u64)s.count * kSlots * 15) {
    Grow(s, s.used + 1);
    *grew = true;
    Find(s, key, hash, &b, &slot);
  }
  b->tag[slot] = Tag(hash);
  // Until Commit, this number is above count_, so TableKey fetches the key through pendingKey_.
  b->id[slot] = count_ + pending;
  s.used++;
  *slotOut = &b->id[slot];
  return true;
}

u32* SolveStore::SlotOf(const u8* key, u64 hash) {
  Bucket* b;
  i32 slot;
  Find(shards_[ShardOf(hash)], key, hash, &b, &slot);
  return &b->id[slot];
}

void SolveStore::Reserve(u64 total) {
  while ((u64)blocks_.size() * kBlock < total) blocks_.emplace_back(new u8[(size_t)kBlock * recBytes_]);
}

void SolveStore::WriteRecord(u32 id, const u8* key, u8 extra) {
  u8* rec = Record(id);
  std::memcpy(rec, key, (size_t)keyBytes_);
  rec[keyBytes_] = extra;
}

void SolveStore::Commit(u32 count) {
  count_ = count;
  // From here every number in the table is below count_ and read as a record.
  pendingKey_ = nullptr;
}

// Twice the buckets (or more, for the keys to come), kept at most fifteen sixteenths full.
void SolveStore::Grow(Shard& s, u64 keys) {
  u32 count = s.count * 2;
  while (keys * 16 > (u64)count * kSlots * 15) count *= 2;
  std::unique_ptr<Bucket[]> old(std::move(s.buckets));
  const u32 oldCount = s.count;
  s.buckets.reset(new Bucket[count]());
  s.count = count;
  for (u32 at = 0; at < oldCount; at++) {
    const Bucket& ob = old[at];
    // Rehashing reads each key, so the next bucket's keys are fetched while this bucket is placed.
    if (at + 1 < oldCount) {
      const Bucket& nb = old[at + 1];
      for (i32 i = 0; i < kSlots && nb.tag[i]; i++) PrefetchLine(TableKey(nb.id[i]));
    }
    for (i32 i = 0; i < kSlots && ob.tag[i]; i++) {
      // The tag is copied unchanged; only the home bucket depends on the new count.
      const u64 h = SOLVE_HashKey(TableKey(ob.id[i]), keyBytes_);
      for (size_t to = Home(s, h);; to = to + 1 == s.count ? 0 : to + 1) {
        Bucket& b = s.buckets[to];
        const u32 empty = TagMatches(b.tag, 0);
        if (!empty) continue;
        const i32 k = __builtin_ctz(empty);
        b.tag[k] = ob.tag[i];
        b.id[k] = ob.id[i];
        break;
      }
    }
  }
}
