// The solver's set of board states: fixed-size keys with their parent and a byte, numbered in
// the order they were added (so each breadth-first layer is a run of numbers), found
// again through an open-addressing table of one tag byte and one number a slot.
#pragma once
#include <memory>
#include <vector>

#include "core/types.h"

class SolveStore {
 public:
  static const u32 kNoParent = 0xFFFFFFFFu;

  explicit SolveStore(i32 keyBytes);

  u32 Size() const { return count_; }
  const u8* Key(u32 id) const { return Record(id); }
  u32 Parent(u32 id) const;
  u8 Extra(u32 id) const { return Record(id)[keyBytes_ + 4]; }
  // Memory held for the states: records and table.
  u64 Bytes() const;

  static u64 Hash(const u8* key, i32 n);
  // Safe to call from many threads while nothing inserts.
  bool Contains(const u8* key, u64 hash) const;
  // Adds the key when it is new (true, with its number in *id), with one byte more.
  bool Insert(const u8* key, u64 hash, u32 parent, u8 extra, u32* id);

 private:
  enum { kBlockShift = 10, kBlock = 1 << kBlockShift };

  u8* Record(u32 id) const { return blocks_[id >> kBlockShift].get() + (size_t)(id & (kBlock - 1)) * recBytes_; }
  size_t Home(u64 hash) const { return (size_t)(((hash & 0xFFFFFFFFull) * cap_) >> 32); }
  static u8 Tag(u64 hash) {
    const u8 t = (u8)(hash >> 56);
    return t ? t : 1;
  }
  void Grow();

  i32 keyBytes_, recBytes_;
  u32 count_ = 0;
  std::vector<std::unique_ptr<u8[]>> blocks_;
  size_t cap_ = 0;
  std::unique_ptr<u8[]> tags_;
  std::unique_ptr<u32[]> ids_;
};
