// Small content blocks built in memory: mesh images (optionally boned), level images
// and puppet animations, for the scene tests and as the structure the fuzz targets
// mutate. Header-only, so fuzz targets can use them without the test library.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/types.h"
#include "graphics/mesh.h"

namespace scenefix {

inline void Put32(std::vector<u8>& b, size_t at, u32 v) { std::memcpy(&b[at], &v, 4); }
inline void PutF(std::vector<u8>& b, size_t at, f32 v) { std::memcpy(&b[at], &v, 4); }
inline void Put3(std::vector<u8>& b, size_t at, f32 x, f32 y, f32 z) {
  PutF(b, at, x), PutF(b, at + 4, y), PutF(b, at + 8, z);
}
inline size_t Grow(std::vector<u8>& b, size_t n) {
  size_t at = b.size();
  b.resize(at + n, 0);
  return at;
}
inline size_t AddText(std::vector<u8>& b, const std::string& s) {
  size_t at = Grow(b, s.size() + 1);
  std::memcpy(&b[at], s.c_str(), s.size() + 1);
  return at;
}

}  // namespace scenefix

// A mesh image: a square of two triangles as one subset with one material name. With
// bones: two bones (a root along +y of length 1 and a second at its tip), vertices 0, 1
// weighted to the first and 2, 3 to the second, rest positions equal to the vertices.
struct MeshImageBuilder {
  std::vector<u8> bytes;
  explicit MeshImageBuilder(bool boned = false) {
    using namespace scenefix;
    bytes.assign(MESH_HEADER_SIZE + 4 * 36 + 6 * 2 + 24, 0);
    bytes[3] = 8;
    u32 vOff = MESH_HEADER_SIZE, iOff = vOff + 4 * 36, sOff = iOff + 12;
    Set(40, vOff), Set(44, 4), Set(48, iOff), Set(52, 6), Set(56, sOff), Set(60, 1);
    std::strcpy(reinterpret_cast<char*>(&bytes[64]), "TEX_ROCK");
    const f32 pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int v = 0; v < 4; ++v) std::memcpy(&bytes[vOff + v * 36], pos[v], 12);
    const u16 idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(&bytes[iOff], idx, 12);
    const i32 sub[6] = {0, 2, 0, 4, 0, 6};
    std::memcpy(&bytes[sOff], sub, 24);
    if (!boned) return;
    size_t bones = Grow(bytes, 2 * MESH_BONE_SIZE);
    for (int b = 0; b < 2; ++b) {
      size_t at = bones + b * MESH_BONE_SIZE;
      Put32(bytes, at, 100 + b);
      Put3(bytes, at + 52, 0, (f32)b, 0);  // rest position
      Put3(bytes, at + 64, 0, 1, 0);       // rest direction
      Put3(bytes, at + 76, 0, 0, 1);       // rest up
      PutF(bytes, at + 88, 1.0f);
      PutF(bytes, at + 92, 1.0f);
      PutF(bytes, at + 96, 1.0f);  // length
      Put32(bytes, at + 100, b == 0 ? 0x20000u : 0x40000u);
    }
    size_t weights = Grow(bytes, 4 * MESH_WEIGHT_SIZE);
    for (int v = 0; v < 4; ++v) {
      size_t at = weights + v * MESH_WEIGHT_SIZE;
      const i32 list[4] = {v < 2 ? 0 : 1, -1, -1, -1};
      std::memcpy(&bytes[at], list, 16);
      PutF(bytes, at + 16, 1.0f);
    }
    size_t rest = Grow(bytes, 4 * 12);
    for (int v = 0; v < 4; ++v) std::memcpy(&bytes[rest + v * 12], pos[v], 12);
    Set(432, 2), Set(444, (u32)bones), Set(448, (u32)weights), Set(452, (u32)rest);
  }
  void Set(u32 at, u32 v) { std::memcpy(&bytes[at], &v, 4); }
  u32 Get(u32 at) const {
    u32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  // A copy on the heap, as the archive hands kept content over.
  u8* Heap() const {
    u8* p = static_cast<u8*>(MEM_Alloc((u32)bytes.size(), "test mesh"));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }
};

// A level image: entities of kinds 0..4 and 152-byte records (kind 5), an entity index
// over kinds 0..4 in the order added, a property text for the image.
struct LevelImageBuilder {
  struct Entity {
    i32 kind;
    std::string name, text;
    i32 level;
    f32 pos[3], scale[3];
    std::vector<f32> points;  // kind 2: x, y, z per point
    f32 uv[4];
  };
  std::string text;
  std::vector<Entity> entities;
  std::vector<u32> index;  // kind | index << 16

  // Returns the entity's global number (kinds 0..4), or -1 for kind 5.
  int Add(i32 kind, const std::string& name, f32 x, f32 y, f32 z, const std::string& props = "", i32 level = 0) {
    Entity e{kind, name, props, level, {x, y, z}, {1, 1, 1}, {}, {0, 0, 1, 1}};
    int inKind = 0;
    for (const Entity& o : entities) inKind += o.kind == kind;
    entities.push_back(e);
    if (kind > 4) return -1;
    index.push_back((u32)kind | ((u32)inKind << 16));
    return (int)index.size() - 1;
  }

  std::vector<u8> Build() const {
    using namespace scenefix;
    static const u32 kRecordSize[6] = {136, 100, 112, 100, 120, 152};
    static const u32 kCountAt[6] = {20, 56, 76, 44, 64, 32};
    std::vector<u8> b(84, 0);
    if (!text.empty()) Put32(b, 16, (u32)AddText(b, text));
    size_t idx = Grow(b, index.size() * 4);
    for (size_t i = 0; i < index.size(); ++i) Put32(b, idx + i * 4, index[i]);
    Put32(b, 12, (u32)idx);
    for (i32 kind = 0; kind < 6; ++kind) {
      std::vector<const Entity*> list;
      for (const Entity& e : entities)
        if (e.kind == kind) list.push_back(&e);
      if (list.empty()) continue;
      size_t arr = Grow(b, list.size() * kRecordSize[kind]);
      Put32(b, kCountAt[kind], (u32)list.size());
      Put32(b, kCountAt[kind] + 4, (u32)arr);
      for (size_t i = 0; i < list.size(); ++i) {
        const Entity& e = *list[i];
        size_t at = arr + i * kRecordSize[kind];
        std::memcpy(&b[at], e.name.c_str(), e.name.size() < 31 ? e.name.size() : 31);
        Put32(b, at + 44, (u32)e.level);
        Put3(b, at + 48, e.pos[0], e.pos[1], e.pos[2]);
        Put3(b, at + 60, 0, 1, 0);
        Put3(b, at + 72, 0, 0, 1);
        Put3(b, at + 84, e.scale[0], e.scale[1], e.scale[2]);
        if (kind == 5)
          for (int c = 0; c < 4; ++c) PutF(b, at + 136 + c * 4, e.uv[c]);
      }
      for (size_t i = 0; i < list.size(); ++i) {
        size_t at = arr + i * kRecordSize[kind];
        if (!list[i]->text.empty()) Put32(b, at + 96, (u32)AddText(b, list[i]->text));
        if (kind == 2 && !list[i]->points.empty()) {
          const size_t n = list[i]->points.size() / 3;
          size_t pts = Grow(b, n * 16);
          for (size_t p = 0; p < n; ++p)
            Put3(b, pts + p * 16, list[i]->points[p * 3], list[i]->points[p * 3 + 1], list[i]->points[p * 3 + 2]);
          Put32(b, at + 100, (u32)n);
          Put32(b, at + 104, (u32)pts);
        }
      }
    }
    return b;
  }
};

// A puppet animation of `bones` bones; each key poses every bone along +y with up +z,
// scale 1, and may carry an event text.
struct PanBuilder {
  struct Key {
    f32 time;
    f32 root[3];
    std::string event;
  };
  i32 bones = 2;
  f32 unit = 1.0f;
  std::vector<Key> keys;
  PanBuilder& AddKey(f32 time, f32 rootX = 0, const std::string& event = "") {
    keys.push_back({time, {rootX, 0, 0}, event});
    return *this;
  }
  std::vector<u8> Build() const {
    using namespace scenefix;
    std::vector<u8> b(20, 0);
    const size_t keyArray = Grow(b, keys.size() * 24);
    Put32(b, 4, (u32)keyArray);
    Put32(b, 8, (u32)keys.size());
    Put32(b, 12, (u32)bones);
    PutF(b, 16, unit);
    for (size_t k = 0; k < keys.size(); ++k) {
      size_t at = keyArray + k * 24;
      PutF(b, at, keys[k].time);
      Put3(b, at + 4, keys[k].root[0], keys[k].root[1], keys[k].root[2]);
      size_t poses = Grow(b, (size_t)bones * 36);
      for (i32 i = 0; i < bones; ++i) {
        Put3(b, poses + i * 36, 0, 1, 0);
        Put3(b, poses + i * 36 + 12, 0, 0, 1);
        Put3(b, poses + i * 36 + 24, 1, 1, 1);
      }
      Put32(b, at + 16, (u32)poses);
      if (!keys[k].event.empty()) Put32(b, at + 20, (u32)(AddText(b, keys[k].event) - keyArray));
    }
    return b;
  }
};
