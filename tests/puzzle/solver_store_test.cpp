// The solver's state set: parents and the byte read back as they went in.
#include <gtest/gtest.h>

#include <vector>

#include "puzzle/solver.h"
#include "puzzle/solver_store.h"

namespace {

// Parents that stay, step by one, and leap (past whole words of the parent run, and
// within and across blocks of states), over several blocks.
TEST(SolveStoreParents, ReadBackAsAdded) {
  SolveStore store(4);
  std::vector<u32> parents;
  u32 parent = 0;
  for (u32 n = 0; n < 5000; n++) {
    if (n > 0) {
      const u32 r = n % 97;
      parent += r < 60 ? 0 : r < 90 ? 1 : r < 96 ? 150 : 70000;
    }
    u32 id;
    ASSERT_TRUE(store.Insert(reinterpret_cast<const u8*>(&n), SOLVE_HashKey(&n, 4),
                             n == 0 ? SolveStore::kNoParent : parent, (u8)(n * 7), &id));
    ASSERT_EQ(id, n);
    parents.push_back(parent);
  }
  EXPECT_EQ(store.Parent(0), SolveStore::kNoParent);
  for (u32 n = 1; n < 5000; n++) {
    ASSERT_EQ(store.Parent(n), parents[n]) << n;
    ASSERT_EQ(store.Extra(n), (u8)(n * 7)) << n;
  }
}

}  // namespace
