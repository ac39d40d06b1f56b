#include "puzzle/solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "puzzle/board.h"
#include "puzzle/solver_fast.h"
#include "puzzle/solver_store.h"

namespace {

// States a thread takes at a time; chunks in a batch, a thread. Small batches keep the
// candidate buffers small and reused (fresh memory costs more than the waits between phases).
const u32 kChunk = 64;
const u32 kChunksPerThread = 8;
// Successors gathered before they go into the store, and how far ahead the table is read.
const size_t kFlushAt = 512;
const size_t kAhead = 8;

f64 Now() {
  return std::chrono::duration<f64>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A successor on its way to the store; its key is kept apart, at `key`.
struct Candidate {
  u64 hash;
  u32 parent;
  u32 key;  // offset of the key in its buffer
  u8 complete, again, fresh;
  u32* slot;  // where the store keeps its number (parallel batches)
};

struct Candidates {
  std::vector<u8> keys;
  std::vector<Candidate> list;
  void Clear() {
    keys.clear();
    list.clear();
  }
  const u8* Key(const Candidate& c) const { return &keys[c.key]; }
};

struct Worker {
  SFastBoard board;
  SFastScratch* scratch = nullptr;
  Candidates found;  // one state's successors
  ~Worker() { SFAST_FreeScratch(scratch); }
};

struct Search {
  SFastLevel level;
  std::unique_ptr<SolveStore> store;
  u64 maxStates = 0;
  u32 goal = SolveStore::kNoParent;
  bool bound = false;
};

struct CollectSink {
  const Search* search;
  u32 parent;
  Candidates* out;
};

bool CollectEmit(const SFastMove& mv, void* user) {
  CollectSink& c = *static_cast<CollectSink*>(user);
  const i32 n = c.search->level.keyBytes;
  std::vector<u8>& keys = c.out->keys;
  const size_t at = keys.size();
  keys.resize(at + (size_t)n);
  std::memcpy(&keys[at], mv.key, (size_t)n);
  c.out->list.push_back({SOLVE_HashKey(mv.key, n), c.parent, (u32)at, (u8)(mv.complete ? 1 : 0), mv.again, 0, nullptr});
  return true;
}

void ExpandOne(Search& s, Worker& w, u32 id, SFastEmit emit, void* sink, bool skip) {
  SFAST_Decode(s.level, s.store->Key(id), &w.board);
  const u8 again = s.store->Extra(id);
  SFAST_Expand(s.level, w.board, skip && again != 0xFF ? again : -1, w.scratch, emit, sink);
}

// Reads the table ahead of candidate i of a list walked in order: buckets kAhead on
// (the first kAhead at the start), the matching records half as far.
void ReadAhead(const SolveStore& store, const std::vector<Candidate>& list, size_t i) {
  const size_t n = list.size();
  if (i == 0)
    for (size_t k = 0; k < n && k < kAhead; k++) store.Prefetch(list[k].hash);
  if (i + kAhead < n) store.Prefetch(list[i + kAhead].hash);
  if (i + kAhead / 2 < n) store.PrefetchMatches(list[i + kAhead / 2].hash);
}

// The candidates into the store in their order, reading the table a few ahead. False
// when the search ends here (goal or bound).
bool Flush(Search& s, const Candidates& c) {
  const std::vector<Candidate>& list = c.list;
  const size_t n = list.size();
  for (size_t i = 0; i < n; i++) {
    ReadAhead(*s.store, list, i);
    const Candidate& cand = list[i];
    u32 id;
    if (!s.store->Insert(c.Key(cand), cand.hash, cand.parent, cand.again, &id)) continue;
    if (cand.complete) {
      s.goal = id;
      return false;
    }
    if (s.store->Size() >= s.maxStates) {
      s.bound = true;
      return false;
    }
  }
  return true;
}

void ExpandLayerDirect(Search& s, Worker& w, Candidates& c, u32 lo, u32 hi) {
  c.Clear();
  CollectSink sink = {&s, 0, &c};
  for (u32 id = lo; id < hi; id++) {
    sink.parent = id;
    ExpandOne(s, w, id, CollectEmit, &sink, true);
    if (c.list.size() >= kFlushAt || id + 1 == hi) {
      if (!Flush(s, c)) return;
      c.Clear();
    }
  }
}

// Runs a task on every thread of the search (the calling one too) and waits for all.
class Pool {
 public:
  explicit Pool(i32 threads) {
    for (i32 t = 1; t < threads; t++) threads_.emplace_back([this, t] { Loop(t); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      round_++;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void Run(const std::function<void(i32)>& task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      busy_ = (i32)threads_.size();
      round_++;
    }
    wake_.notify_all();
    task(0);
    // The others are usually about done: look a while before sleeping.
    for (i32 spin = 0; spin < 200 && busy_.load() != 0; spin++) std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_.load() == 0; });
  }

 private:
  void Loop(i32 t) {
    u64 seen = 0;
    for (;;) {
      for (i32 spin = 0; spin < 200 && round_.load() == seen; spin++) std::this_thread::yield();
      const std::function<void(i32)>* task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return round_.load() != seen; });
        seen = round_;
        if (quit_) return;
        task = task_;
      }
      (*task)(t);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(i32)>* task_ = nullptr;
  std::atomic<u64> round_{0};
  std::atomic<i32> busy_{0};
  bool quit_ = false;
};

// What one chunk of a parallel batch found: its successors not in the store when the batch
// began, in order (keys at i * keyBytes), and, shard by shard, which ones with their hashes.
struct ShardEntry {
  u64 hash;
  u32 index;
};

struct ChunkOut {
  Candidates found;
  std::vector<ShardEntry> byShard[SolveStore::kShards];
  u32 fresh = 0;          // candidates new to the store
  i64 firstComplete = -1;  // the first fresh one that completes the level
};

struct PendingKeys {
  const std::vector<ChunkOut>* outs;
  const std::vector<u64>* base;  // first pending number of each chunk
  u32 chunks;
  i32 keyBytes;
};

const u8* PendingKey(u32 p, const void* user) {
  const PendingKeys& k = *static_cast<const PendingKeys*>(user);
  const std::vector<u64>& base = *k.base;
  const u32 c = (u32)(std::upper_bound(base.begin(), base.begin() + k.chunks + 1, (u64)p) - base.begin()) - 1;
  return (*k.outs)[c].found.keys.data() + (size_t)(p - base[c]) * (size_t)k.keyBytes;
}

// A layer in batches of chunks. The threads expand chunks; then each thread takes shards
// of the table and adds the batch's successors of those shards in batch order, so the first
// of equal keys is the new one; then the new states are numbered in batch order. The states
// get exactly the numbers one thread gives them: same states, same goal, same path.
// `outs` is kept from layer to layer: its buffers keep their room.
void ExpandLayerParallel(Search& s, std::vector<std::unique_ptr<Worker>>& workers, Pool& pool,
                         std::vector<ChunkOut>& outs, u32 lo, u32 hi) {
  const i32 n = s.level.keyBytes;
  const u32 batchChunks = kChunksPerThread * (u32)workers.size();
  if (outs.size() < batchChunks) outs.resize(batchChunks);
  std::vector<u64> base(batchChunks + 1), firstId(batchChunks + 1);
  for (u32 batch = lo; batch < hi; batch += kChunk * batchChunks) {
    const u32 end = std::min(hi, batch + kChunk * batchChunks);
    const u32 chunks = (end - batch + kChunk - 1) / kChunk;
    std::atomic<u32> next(0);
    // 1. Expand, keeping the successors the store did not hold when the batch began,
    // listed by shard too.
    pool.Run([&](i32 t) {
      Worker& w = *workers[(size_t)t];
      Candidates& all = w.found;
      for (u32 c; (c = next.fetch_add(1)) < chunks;) {
        ChunkOut& out = outs[c];
        out.found.Clear();
        for (std::vector<ShardEntry>& v : out.byShard) v.clear();
        const u32 a = batch + c * kChunk, b = std::min(end, a + kChunk);
        for (u32 id = a; id < b; id++) {
          all.Clear();
          CollectSink sink = {&s, id, &all};
          ExpandOne(s, w, id, CollectEmit, &sink, true);
          const std::vector<Candidate>& list = all.list;
          const size_t m = list.size();
          for (size_t i = 0; i < m; i++) {
            ReadAhead(*s.store, list, i);
            Candidate cand = list[i];
            const u8* key = all.Key(cand);
            if (s.store->Contains(key, cand.hash)) continue;
            const u32 at = (u32)out.found.list.size();
            out.byShard[SolveStore::ShardOf(cand.hash)].push_back({cand.hash, at});
            cand.key = (u32)out.found.keys.size();
            out.found.keys.insert(out.found.keys.end(), key, key + n);
            out.found.list.push_back(cand);
          }
        }
      }
    });
    base[0] = 0;
    for (u32 c = 0; c < chunks; c++) base[c + 1] = base[c] + outs[c].found.list.size();
    PendingKeys pending = {&outs, &base, chunks, n};
    s.store->BeginPending(PendingKey, &pending);
    // 2. Shard by shard, the first of equal keys in batch order, not stored before, is fresh.
    next = 0;
    pool.Run([&](i32) {
      for (u32 sh; (sh = next.fetch_add(1)) < SolveStore::kShards;) {
        for (u32 c = 0; c < chunks; c++) {
          ChunkOut& out = outs[c];
          const std::vector<ShardEntry>& mine = out.byShard[sh];
          const size_t m = mine.size();
          for (size_t k = 0; k < m && k < kAhead; k++) s.store->Prefetch(mine[k].hash);
          for (size_t k = 0; k < m; k++) {
            if (k + kAhead < m) {
              s.store->Prefetch(mine[k + kAhead].hash);
              __builtin_prefetch(out.found.Key(out.found.list[mine[k + kAhead].index]));
            }
            Candidate& cand = out.found.list[mine[k].index];
            bool grew;
            cand.fresh = s.store->AddPending(out.found.Key(cand), cand.hash, (u32)(base[c] + mine[k].index),
                                             &cand.slot, &grew);
            if (!grew) continue;
            // The shard's table moved: find the places of its earlier new keys again.
            for (u32 c2 = 0; c2 <= c; c2++) {
              ChunkOut& o2 = outs[c2];
              const std::vector<ShardEntry>& m2 = o2.byShard[sh];
              for (size_t k2 = 0; k2 < (c2 == c ? k : m2.size()); k2++) {
                Candidate& e = o2.found.list[m2[k2].index];
                if (e.fresh) e.slot = s.store->SlotOf(o2.found.Key(e), e.hash);
              }
            }
          }
        }
      }
    });
    // 3. Number the fresh ones in batch order, up to the goal or the bound.
    next = 0;
    pool.Run([&](i32) {
      for (u32 c; (c = next.fetch_add(1)) < chunks;) {
        ChunkOut& out = outs[c];
        out.fresh = 0;
        out.firstComplete = -1;
        for (const Candidate& cand : out.found.list) {
          if (!cand.fresh) continue;
          if (cand.complete && out.firstComplete < 0) out.firstComplete = out.fresh;
          out.fresh++;
        }
      }
    });
    const u64 start = s.store->Size();
    u64 total = start, keep = 0;  // fresh ones to number
    for (u32 c = 0; c < chunks && keep == 0; c++) {
      const ChunkOut& out = outs[c];
      const u64 room = s.maxStates - total;
      if (out.firstComplete >= 0 && (u64)out.firstComplete < room) {
        s.goal = (u32)(total + (u64)out.firstComplete);
        keep = total + (u64)out.firstComplete + 1;
      } else if (out.fresh >= room) {
        s.bound = true;
        keep = s.maxStates;
      }
      total += out.fresh;
    }
    if (keep == 0) keep = total;
    s.store->Reserve(keep);
    firstId[0] = start;
    for (u32 c = 0; c < chunks; c++) firstId[c + 1] = firstId[c] + outs[c].fresh;
    next = 0;
    pool.Run([&](i32) {
      for (u32 c; (c = next.fetch_add(1)) < chunks;) {
        u64 id = firstId[c];
        for (const Candidate& cand : outs[c].found.list) {
          if (!cand.fresh) continue;
          if (id < keep) {
            s.store->WriteRecord((u32)id, outs[c].found.Key(cand), cand.again);
            SolveStore::SetSlot(cand.slot, (u32)id);
          }
          id++;
        }
      }
    });
    for (u32 c = 0, id = (u32)start; c < chunks && id < keep; c++)
      for (const Candidate& cand : outs[c].found.list)
        if (cand.fresh && id < keep) {
          s.store->AddParent(cand.parent);
          id++;
        }
    s.store->Commit((u32)keep);
    if (s.goal != SolveStore::kNoParent || s.bound) return;
  }
}

// The drag that leads from one stored state to the next, found by searching again.
struct FindSink {
  const SFastLevel* level;
  const u8* want;
  const SFastScratch* scratch;
  SolveMove* move;
  bool found;
};

bool FindEmit(const SFastMove& mv, void* user) {
  FindSink& f = *static_cast<FindSink*>(user);
  if (std::memcmp(mv.key, f.want, (size_t)f.level->keyBytes) != 0) return true;
  f.move->x = mv.grabCell % f.level->width;
  f.move->y = mv.grabCell / f.level->width;
  f.move->steps = SFAST_StepsOf(f.scratch, mv.node, mv.dir);
  f.found = true;
  return false;
}

void BuildPath(Search& s, Worker& w, SolveResult& res) {
  std::vector<u32> chain;
  for (u32 id = s.goal; id != SolveStore::kNoParent; id = s.store->Parent(id)) chain.push_back(id);
  std::reverse(chain.begin(), chain.end());
  for (size_t i = 1; i < chain.size(); i++) {
    SolveMove move = {0, 0, ""};
    FindSink sink = {&s.level, s.store->Key(chain[i]), w.scratch, &move, false};
    ExpandOne(s, w, chain[i - 1], FindEmit, &sink, false);
    res.path.push_back(move);
  }
  res.moves = (i32)res.path.size();
}

}  // namespace

SolveResult SOLVE_RunWith(const SolveOptions& options) {
  const f64 t0 = Now();
  Search s;
  if (!SFAST_Prepare(&s.level)) {
    SolveResult res = SOLVE_RunRules(options.maxStates);
    res.seconds = Now() - t0;
    return res;
  }
  i32 threads = options.threads > 0 ? options.threads : (i32)std::thread::hardware_concurrency();
  threads = std::max(1, std::min(threads, 64));
  // Numbers stay below 2^32 with a batch's pending ones on top.
  s.maxStates = std::max<u64>(1, std::min<u64>(options.maxStates, 0xE0000000u));
  s.store.reset(new SolveStore(s.level.keyBytes));
  std::vector<std::unique_ptr<Worker>> workers;
  for (i32 t = 0; t < threads; t++) {
    workers.emplace_back(new Worker);
    workers.back()->scratch = SFAST_NewScratch(s.level);
  }
  Worker& main = *workers[0];
  SolveResult res;
  res.threads = threads;
  SFAST_FromGrid(s.level, &main.board);
  std::vector<u8> key((size_t)s.level.keyBytes);
  SFAST_Encode(s.level, main.board, key.data());
  u32 id;
  s.store->Insert(key.data(), SOLVE_HashKey(key.data(), s.level.keyBytes), SolveStore::kNoParent, 0xFF, &id);
  if (SFAST_IsComplete(main.board)) {
    s.goal = id;
  } else if (s.store->Size() >= s.maxStates) {
    s.bound = true;
  }
  std::unique_ptr<Pool> pool;
  if (threads > 1) pool.reset(new Pool(threads));
  Candidates direct;
  std::vector<ChunkOut> outs;
  u32 lo = 0, hi = 1;
  for (i32 depth = 0; lo < hi && s.goal == SolveStore::kNoParent && !s.bound; depth++) {
    res.depthReached = depth;
    if (threads > 1 && hi - lo >= std::max<u32>(1, options.parallelLayer)) {
      ExpandLayerParallel(s, workers, *pool, outs, lo, hi);
    } else {
      ExpandLayerDirect(s, main, direct, lo, hi);
    }
    lo = hi;
    hi = s.store->Size();
    if (options.progress && s.goal == SolveStore::kNoParent && !s.bound) {
      SolveProgress p = {depth + 1, s.store->Size(), Now() - t0};
      options.progress(p, options.user);
    }
  }
  res.states = s.store->Size();
  res.storeBytes = s.store->Bytes();
  res.storeKeyBytes = res.states * (u64)s.store->KeyBytes();
  res.storeTableBytes = s.store->TableBytes();
  if (s.goal != SolveStore::kNoParent) {
    res.found = true;
    BuildPath(s, main, res);
    res.depthReached = res.moves;
  } else {
    res.boundReached = s.bound;
  }
  res.seconds = Now() - t0;
  return res;
}

SolveResult SOLVE_Run(u64 maxStates) {
  SolveOptions o;
  o.maxStates = maxStates;
  return SOLVE_RunWith(o);
}
