/*
 * Checks the access rule of the node and the stop of exceptions. Nested AccessScope objects on one
 * NodeAccess play the part of a call made from inside another, and their destructors undo the
 * count in reverse order. The exception test runs small bodies through stop_exceptions and
 * compares the problem each one yields.
 */
#include "node_guard.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tavimor::extension {
namespace {

struct OverlapRow {
  Access held;
  Access asked;
  bool granted;
};

TEST(NodeAccess, SharedAccessOverlapsOnlyWithSharedAccess) {
  for (const OverlapRow& row : {OverlapRow{Access::shared, Access::shared, true},
                                OverlapRow{Access::shared, Access::exclusive, false},
                                OverlapRow{Access::exclusive, Access::shared, false},
                                OverlapRow{Access::exclusive, Access::exclusive, false}}) {
    // A new counter for each row starts at 0, and it is declared before the scopes because they
    // keep a pointer to it until they are destroyed.
    NodeAccess access;
    const AccessScope outer(access, row.held);
    ASSERT_TRUE(outer.granted());
    const AccessScope inner(access, row.asked);
    EXPECT_EQ(inner.granted(), row.granted);
  }
}

TEST(NodeAccess, EveryScopeGivesBackWhatItTook) {
  NodeAccess access;
  {
    const AccessScope first(access, Access::shared);
    const AccessScope second(access, Access::shared);
    // A refused scope must not give anything back. The count stays 2 here and falls to 0 as the
    // two shared scopes end; a leave from this one would reset it to 0 first, the others would
    // take it to -2, and the exclusive request below would fail.
    const AccessScope refused(access, Access::exclusive);
    EXPECT_FALSE(refused.granted());
  }
  const AccessScope after(access, Access::exclusive);
  EXPECT_TRUE(after.granted());
}

TEST(StopExceptions, TurnsAnyExceptionIntoAProblem) {
  EXPECT_EQ(stop_exceptions([]() -> std::optional<std::string> { return std::nullopt; }),
            std::nullopt);
  EXPECT_EQ(stop_exceptions([]() -> std::optional<std::string> { return "refused"; }), "refused");
  EXPECT_EQ(
      stop_exceptions([]() -> std::optional<std::string> { throw std::runtime_error("broken"); }),
      "stopped: broken");
  // An int is no std::exception, so this reaches the catch-all branch. The lambda names its return
  // type because a body that only throws would otherwise return void, which stop_exceptions cannot
  // pass on.
  EXPECT_EQ(stop_exceptions([]() -> std::optional<std::string> { throw 7; }),
            "stopped by an unknown exception");
}

}  // namespace
}  // namespace tavimor::extension
