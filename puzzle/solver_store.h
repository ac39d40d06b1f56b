// The solver's set of board states: fixed-size keys with their parent and a byte, numbered in
// the order they were added (so each breadth-first layer is a run of numbers), found again
// through a hash table cut into shards by the key's hash. A shard is a run of 64-byte buckets
// of twelve tag bytes and twelve numbers, so a look-up reads one cache line before the key.
// A breadth-first search adds states in their parents' order, so the parents never fall:
// each is kept as its step up from the last one, in unary (about two bits a state).
// Shards let many threads add a batch of keys at once (AddPending), each thread its own shards,
// with the numbers given afterwards in the batch's order.
#pragma once
#include <memory>
#include <vector>

#include "core/types.h"

class SolveStore {
 public:
  static constexpr u32 kNoParent = 0xFFFFFFFFu;
  enum { kShardBits = 6, kShards = 1 << kShardBits };

  explicit SolveStore(i32 keyBytes);

  u32 Size() const { return count_; }
  const u8* Key(u32 id) const { return Record(id); }
  u32 Parent(u32 id) const;
  u8 Extra(u32 id) const { return Record(id)[keyBytes_]; }
  // Memory held for the states: records and table, and the table alone.
  u64 Bytes() const;
  u64 TableBytes() const;
  i32 KeyBytes() const { return keyBytes_; }

  static u32 ShardOf(u64 hash) { return (u32)(hash >> (64 - kShardBits)); }
  // Brings the key's bucket, then the records its tag may match, into the cache ahead of use.
  void Prefetch(u64 hash) const;
  void PrefetchMatches(u64 hash) const;

  // Safe to call from many threads while nothing adds.
  bool Contains(const u8* key, u64 hash) const;
  // Adds the key when it is new (true, with its number in *id), with one byte more. Only
  // the first state has no parent (kNoParent); the parents of the others must not fall.
  bool Insert(const u8* key, u64 hash, u32 parent, u8 extra, u32* id);

  // A batch added by many threads. Keys of the batch are known by a pending number p
  // (from 0) until they get their numbers; `key(p, user)` gives the key. One thread a
  // shard adds each key of the shard in batch order (AddPending): true when new, with the
  // place of its number in the table (*slot), which must be set (SetSlot) before the next
  // batch. When the shard grew (*grew), the places given before for that shard moved:
  // SlotOf finds them again. Then Reserve, each new key's record is written (WriteRecord)
  // under its number, their parents are added in number order (AddParent, one thread), and
  // Commit takes the first `count` numbers into the store.
  typedef const u8* (*PendingKeyFn)(u32 p, const void* user);
  void BeginPending(PendingKeyFn key, const void* user);
  bool AddPending(const u8* key, u64 hash, u32 pending, u32** slot, bool* grew);
  u32* SlotOf(const u8* key, u64 hash);
  static void SetSlot(u32* slot, u32 id) { *slot = id; }
  void Reserve(u64 total);
  void WriteRecord(u32 id, const u8* key, u8 extra);
  void AddParent(u32 parent);
  void Commit(u32 count);

 private:
  enum { kBlockShift = 10, kBlock = 1 << kBlockShift, kSlots = 12 };

  struct alignas(64) Bucket {
    u8 tag[16];  // 0 empty; slots fill from the first, and the last four stay 0
    u32 id[kSlots];
  };
  struct Shard {
    std::unique_ptr<Bucket[]> buckets;
    u32 count = 0;  // buckets
    u64 used = 0;   // keys
  };

  u8* Record(u32 id) const { return blocks_[id >> kBlockShift].get() + (size_t)(id & (kBlock - 1)) * recBytes_; }
  // The key under a number in the table: a record, or a pending key of the batch (the
  // batch's keys stand in the table as Size() + their pending number until numbered).
  const u8* TableKey(u32 v) const { return v >= count_ ? pendingKey_(v - count_, pendingUser_) : Record(v); }
  static size_t Home(const Shard& s, u64 hash) { return (size_t)(((hash & 0xFFFFFFFFull) * s.count) >> 32); }
  static u8 Tag(u64 hash) {
    const u8 t = (u8)(hash >> 48);
    return t ? t : 1;
  }
  // Finds the key: true with its bucket slot, else false with the free slot it would take.
  bool Find(const Shard& s, const u8* key, u64 hash, Bucket** bucket, i32* slot) const;
  void Grow(Shard& s, u64 keys);

  i32 keyBytes_, recBytes_;
  u32 count_ = 0;
  std::vector<std::unique_ptr<u8[]>> blocks_;
  // The parents: for each state, a 0 for each step up from the last parent, then a 1; each
  // block of states has its first parent and where its run of bits starts.
  std::vector<u64> parentBits_;
  u64 parentBitCount_ = 0;
  u32 parents_ = 0, lastParent_ = 0;
  std::vector<u32> blockParent_;
  std::vector<u64> blockParentBit_;
  Shard shards_[kShards];
  PendingKeyFn pendingKey_ = nullptr;
  const void* pendingUser_ = nullptr;
};
