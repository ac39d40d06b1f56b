// Level images. A block is copied and parsed into native entity records; every count,
// offset and index is checked against the block, and texts stay inside the copy.
#include "scene/level.h"

#include <cstring>
#include <vector>

#include "core/log.h"
#include "scene/script.h"

// Owns a copy of the block; text, entity texts and names derive from it, so they live as long as
// the image.
struct LevelImage {
  // The extra zero byte terminates any text that runs up to the end of the content.
  std::vector<u8> block;  // the content, with a zero byte past its end
  const char* text;
  f32 scale;
  std::vector<u32> index;  // entity index entries: kind (low 16 bits), array index (high)
  std::vector<LevelEntity> entities[LVL_KINDS];
  std::vector<Vec3> points;
};

namespace {

LevelImage* s_Images[LVL_MAX_IMAGES];
i32 s_Count = 0;
LevelImage* s_Current = nullptr;

// memcpy avoids unaligned reads. The caller must keep at + 4 inside the block, and V3 must keep at
// + 12 inside it.
u32 U32(const std::vector<u8>& b, u64 at) {
  u32 v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
Vec3 V3(const std::vector<u8>& b, u64 at) {
  Vec3 v;
  std::memcpy(&v, b.data() + at, 12);
  return v;
}
Vec3 Scaled(Vec3 v, f32 k) { return {v.x * k, v.y * k, v.z * k}; }

// The record arrays in header order: count, offset, extra offset (0: none), record size, kind.
struct ArrayRow {
  u32 countAt, offsetAt, extraAt, recordSize;
  i32 kind;
};
// Each row gives the header positions of its count, offset and optional extra offset. For example,
// the first row reads its count at byte 20 and its offset at byte 24, and holds 136-byte records
// of kind 0.
const ArrayRow kArrays[] = {
    {20, 24, 28, 136, 0}, {32, 36, 40, 152, 5}, {44, 48, 52, 100, 3},
    {56, 60, 0, 100, 1},  {64, 68, 72, 120, 4}, {76, 80, 0, 112, 2},
};
// The header covers the last field read, bytes 80 to 83.
constexpr u32 kHeaderSize = 84;

}  // namespace

LevelImage* LVL_Parse(const u8* data, u32 size, const char** why) {
  auto fail = [&](LevelImage* img, const char* w) -> LevelImage* {
    if (why) *why = w;
    delete img;
    return nullptr;
  };
  // A null result always comes with why set, when why is given.
  if (!data || size < kHeaderSize) return fail(nullptr, "shorter than its header");
  LevelImage* img = new LevelImage;
  img->block.assign(data, data + size);
  img->block.push_back(0);
  const std::vector<u8>& b = img->block;
  const char* base = reinterpret_cast<const char*>(b.data());
  const u32 indexOff = U32(b, 12), textOff = U32(b, 16);
  // An offset equal to size is allowed. It points at the added zero byte and so gives an empty
  // text.
  if (indexOff > size || textOff > size) return fail(img, "header offset past the end");
  img->text = textOff ? base + textOff : nullptr;
  img->scale = 1.0f;
  // The first number after SCALE multiplies positions, scales and points, but not directions.
  if (SCRIPT_FindKeyword(img->text, "SCALE", 14)) img->scale = g_ScriptArgs.f[0];
  if (indexOff) {
    // The index runs from indexOff to the end in 4-byte entries, and leftover bytes are dropped.
    // For example, size 100 with indexOff 88 gives 3 entries.
    const u32 entries = (size - indexOff) / 4;
    img->index.resize(entries);
    for (u32 i = 0; i < entries; ++i) img->index[i] = U32(b, (u64)indexOff + i * 4ull);
  }
  const f32 k = img->scale;
  for (const ArrayRow& row : kArrays) {
    const i32 count = (i32)U32(b, row.countAt);
    const u32 off = U32(b, row.offsetAt);
    if (count < 0) return fail(img, "negative record count");
    if (row.extraAt && U32(b, row.extraAt) > size) return fail(img, "header offset past the end");
    // 64-bit sums cannot wrap. A zero count skips the check, so its offset may be anything.
    if (count && ((u64)off + (u64)count * row.recordSize > size)) return fail(img, "records past the end");
    std::vector<LevelEntity>& list = img->entities[row.kind];
    list.resize((size_t)count);
    for (i32 i = 0; i < count; ++i) {
      const u64 at = (u64)off + (u64)i * row.recordSize;
      LevelEntity& e = list[(size_t)i];
      std::memset(&e, 0, sizeof e);
      // Fixed reads reach at + 99, inside even the smallest 100-byte record. Kind 4 reads up to
      // byte 119 of its 120-byte records, and kind 5 up to byte 151 of its 152-byte records.
      std::memcpy(e.name, b.data() + at, 31);
      e.name[31] = 0;
      e.flags = U32(b, at + 36);
      e.level = (i32)U32(b, at + 44);
      e.position = Scaled(V3(b, at + 48), k);
      e.dir = V3(b, at + 60);
      e.up = V3(b, at + 72);
      e.scale = Scaled(V3(b, at + 84), k);
      e.kind = row.kind;
      const u32 t = U32(b, at + 96);
      if (t > size) return fail(img, "entity text past the end");
      e.text = t ? base + t : nullptr;
      if (row.kind == 4 && U32(b, at + 116) > size) return fail(img, "entity offset past the end");
      if (row.kind == 5) {
        e.hasUV = true;
        for (i32 c = 0; c < 4; ++c) std::memcpy(&e.uv[c], b.data() + at + 136 + c * 4, 4);
      }
      if (row.kind == 2) {
        const i32 points = (i32)U32(b, at + 100);
        const u32 pointOff = U32(b, at + 104);
        // Each point is 16 bytes: a 12-byte vector, then an offset that is only range-checked.
        if (points < 0 || (points && (u64)pointOff + (u64)points * 16 > size)) return fail(img, "points past the end");
        // Points from all records go into one shared array, and firstPoint indexes it for
        // LVL_Point.
        e.firstPoint = (i32)img->points.size();
        e.pointCount = points;
        for (i32 p = 0; p < points; ++p) {
          const u64 pt = (u64)pointOff + (u64)p * 16;
          if (U32(b, pt + 12) > size) return fail(img, "point offset past the end");
          img->points.push_back(Scaled(V3(b, pt), k));
        }
      }
    }
  }
  return img;
}

void LVL_FreeImage(LevelImage* image) { delete image; }

void LVL_Load(const u8* data, u32 size) {
  const char* why = "";
  LevelImage* img = LVL_Parse(data, size, &why);
  if (!img) {
    LOG_Print("Level image refused: %s", why);
    return;
  }
  // An image that parsed correctly is still dropped when the table is full.
  if (s_Count >= LVL_MAX_IMAGES) {
    LOG_Fatal("OUT OF LEVELS");
    delete img;
    return;
  }
  s_Images[s_Count++] = img;
}

void LVL_Reset() {
  for (i32 i = 0; i < s_Count; ++i) delete s_Images[i];
  s_Count = 0;
  // Clearing the current image keeps LVL_GetEntity from reading a deleted image.
  s_Current = nullptr;
}

void LVL_SetCurrent(i32 index) { s_Current = index >= 0 && index < s_Count ? s_Images[index] : nullptr; }

LevelEntity* LVL_GetEntity(i32 number, i32* kind) {
  const LevelImage* img = s_Current;
  if (!img || number < 0 || (size_t)number >= img->index.size()) {
    if (kind) *kind = -1;
    return nullptr;
  }
  const u32 entry = img->index[(size_t)number];
  // Kind is the low 16 bits and array index the high 16, both read as signed 16-bit values. For
  // example, 0x00030002 gives kind 2, index 3.
  const i32 k = (i16)(entry & 0xFFFF), at = (i16)(entry >> 16);
  if (k < 0 || k > 4) {
    if (kind) *kind = -1;
    return nullptr;
  }
  if (kind) *kind = k;
  // For a valid kind with a bad array index, kind is still reported but the result is null.
  if (at < 0 || (size_t)at >= img->entities[k].size()) return nullptr;
  return &s_Current->entities[k][(size_t)at];
}

i32 LVL_Count() { return s_Count; }
LevelImage* LVL_Image(i32 index) { return index >= 0 && index < s_Count ? s_Images[index] : nullptr; }
i32 LVL_EntityCount(const LevelImage* image, i32 kind) {
  return image && kind >= 0 && kind < LVL_KINDS ? (i32)image->entities[kind].size() : 0;
}
LevelEntity* LVL_Entity(LevelImage* image, i32 kind, i32 index) {
  if (index < 0 || index >= LVL_EntityCount(image, kind)) return nullptr;
  return &image->entities[kind][(size_t)index];
}
const char* LVL_Text(const LevelImage* image) { return image ? image->text : nullptr; }
const Vec3* LVL_Point(const LevelImage* image, i32 index) {
  return image && index >= 0 && (size_t)index < image->points.size() ? &image->points[(size_t)index] : nullptr;
}
