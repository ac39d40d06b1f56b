#include "puzzle/solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "puzzle/board.h"
#include "puzzle/solver_fast.h"
#include "puzzle/solver_store.h"

namespace {

// States a thread takes at a time; chunks searched between two merges, a thread.
const u32 kChunk = 64;
const u32 kChunksPerThread = 8;

f64 Now() {
  return std::chrono::duration<f64>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Worker {
  SFastBoard board;
  SFastScratch* scratch = nullptr;
  ~Worker() { SFAST_FreeScratch(scratch); }
};

struct Search {
  SFastLevel level;
  std::unique_ptr<SolveStore> store;
  u64 maxStates = 0;
  u32 goal = SolveStore::kNoParent;
  bool bound = false;
};

// One thread: every successor goes straight into the store.
struct DirectSink {
  Search* search;
  u32 parent;
};

bool DirectEmit(const SFastMove& mv, void* user) {
  DirectSink& d = *static_cast<DirectSink*>(user);
  Search& s = *d.search;
  const i32 n = s.level.keyBytes;
  u32 id;
  if (!s.store->Insert(mv.key, SolveStore::Hash(mv.key, n), d.parent, mv.again, &id)) return true;
  if (mv.complete) {
    s.goal = id;
    return false;
  }
  if (s.store->Size() >= s.maxStates) {
    s.bound = true;
    return false;
  }
  return true;
}

// Many threads: successors not yet stored are written per chunk, then merged in
// chunk order, so the states are numbered exactly as one thread numbers them.
struct ChunkSink {
  const Search* search;
  u32 parent;
  std::vector<u8>* out;
};

bool ChunkEmit(const SFastMove& mv, void* user) {
  ChunkSink& c = *static_cast<ChunkSink*>(user);
  const i32 n = c.search->level.keyBytes;
  const u64 h = SolveStore::Hash(mv.key, n);
  if (c.search->store->Contains(mv.key, h)) return true;
  u8 rec[GRID_MAX_CELLS * 4 + 32];
  std::memcpy(rec, mv.key, (size_t)n);
  std::memcpy(rec + n, &h, 8);
  std::memcpy(rec + n + 8, &c.parent, 4);
  rec[n + 12] = mv.complete ? 1 : 0;
  rec[n + 13] = mv.again;
  c.out->insert(c.out->end(), rec, rec + n + 14);
  return true;
}

void ExpandOne(Search& s, Worker& w, u32 id, SFastEmit emit, void* sink, bool skip) {
  SFAST_Decode(s.level, s.store->Key(id), &w.board);
  const u8 again = s.store->Extra(id);
  SFAST_Expand(s.level, w.board, skip && again != 0xFF ? again : -1, w.scratch, emit, sink);
}

void ExpandLayerDirect(Search& s, Worker& w, u32 lo, u32 hi) {
  DirectSink sink = {&s, 0};
  for (u32 id = lo; id < hi; id++) {
    sink.parent = id;
    SFAST_Decode(s.level, s.store->Key(id), &w.board);
    const u8 again = s.store->Extra(id);
    if (!SFAST_Expand(s.level, w.board, again != 0xFF ? again : -1, w.scratch, DirectEmit, &sink)) return;
  }
}

void ExpandLayerParallel(Search& s, std::vector<std::unique_ptr<Worker>>& workers, u32 lo, u32 hi) {
  const i32 n = s.level.keyBytes;
  const size_t rec = (size_t)n + 14;
  const u32 batchChunks = kChunksPerThread * (u32)workers.size();
  std::vector<std::vector<u8>> outs(batchChunks);
  for (u32 batch = lo; batch < hi; batch += kChunk * batchChunks) {
    const u32 end = std::min(hi, batch + kChunk * batchChunks);
    const u32 chunks = (end - batch + kChunk - 1) / kChunk;
    std::atomic<u32> next(0);
    auto run = [&](Worker* w) {
      for (u32 c; (c = next.fetch_add(1)) < chunks;) {
        outs[c].clear();
        ChunkSink sink = {&s, 0, &outs[c]};
        const u32 a = batch + c * kChunk, b = std::min(end, a + kChunk);
        for (u32 id = a; id < b; id++) {
          sink.parent = id;
          ExpandOne(s, *w, id, ChunkEmit, &sink, true);
        }
      }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers.size(); t++) threads.emplace_back(run, workers[t].get());
    run(workers[0].get());
    for (std::thread& t : threads) t.join();
    for (u32 c = 0; c < chunks; c++) {
      const std::vector<u8>& out = outs[c];
      for (size_t at = 0; at < out.size(); at += rec) {
        const u8* p = &out[at];
        u64 h;
        u32 parent, id;
        std::memcpy(&h, p + n, 8);
        std::memcpy(&parent, p + n + 8, 4);
        if (!s.store->Insert(p, h, parent, p[n + 13], &id)) continue;
        if (p[n + 12]) {
          s.goal = id;
          return;
        }
        if (s.store->Size() >= s.maxStates) {
          s.bound = true;
          return;
        }
      }
    }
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
  s.maxStates = std::max<u64>(1, std::min<u64>(options.maxStates, 0xFFFFFFF0u));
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
  s.store->Insert(key.data(), SolveStore::Hash(key.data(), s.level.keyBytes), SolveStore::kNoParent, 0xFF, &id);
  if (SFAST_IsComplete(main.board)) s.goal = id;
  u32 lo = 0, hi = 1;
  for (i32 depth = 0; lo < hi && s.goal == SolveStore::kNoParent && !s.bound; depth++) {
    res.depthReached = depth;
    if (threads > 1 && hi - lo >= std::max<u32>(1, options.parallelLayer)) {
      ExpandLayerParallel(s, workers, lo, hi);
    } else {
      ExpandLayerDirect(s, main, lo, hi);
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
