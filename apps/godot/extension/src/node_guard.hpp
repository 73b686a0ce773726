#pragma once
// What stands between an engine call and the node: the access rule (const
// methods share the node, everything else needs it alone, an overlapping call
// is refused) and the stop of any exception before it reaches the engine.
// A plain counter: every call arrives on the engine's main thread, so an
// overlap can only be a re-entrant call from inside another one.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tavimor::extension {

enum class Access { shared, exclusive };

class NodeAccess {
 public:
  [[nodiscard]] bool try_enter(Access access) {
    if (access == Access::exclusive ? users_ != 0 : users_ < 0) return false;
    users_ = access == Access::exclusive ? -1 : users_ + 1;
    return true;
  }
  void leave(Access access) { users_ = access == Access::exclusive ? 0 : users_ - 1; }

 private:
  int users_ = 0;  // -1: one exclusive user; n > 0: n shared users
};

class AccessScope {
 public:
  AccessScope(NodeAccess& node_access, Access access)
      : node_access_(&node_access), access_(access), granted_(node_access.try_enter(access)) {}
  ~AccessScope() {
    if (granted_) node_access_->leave(access_);
  }
  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

  [[nodiscard]] bool granted() const { return granted_; }

 private:
  NodeAccess* node_access_;
  Access access_;
  bool granted_;
};

inline constexpr std::string_view REFUSED_OVERLAP = "refused: the node is in another call";

// Runs body, which answers a problem or none; an exception becomes the problem.
template <typename Body>
std::optional<std::string> stop_exceptions(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& stop) {
    return std::string("stopped: ") + stop.what();
  } catch (...) {
    return std::string("stopped by an unknown exception");
  }
}

}  // namespace tavimor::extension
