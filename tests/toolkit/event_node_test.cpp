// The node tree, the posted-event queue and the timer list.
#include <gtest/gtest.h>

#include "host/platform/message_loop.h"
#include "tests/toolkit/harness/panel_harness.h"

namespace {

// Adds one to a counter owned by the test when it is destroyed, so the counter has to outlive the
// nodes that point to it.
struct Counted : TreeNode {
  explicit Counted(int *deaths) : deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int *deaths;
};

// Walks the chain from the first child and checks each node's parent link on the way, so a
// comparison of the returned list tests both the order and the upward links.
std::vector<TreeNode *> children(TreeNode *n) {
  std::vector<TreeNode *> out;
  for (TreeNode *c = n->first_child(); c; c = c->next_sibling()) {
    EXPECT_EQ(c->parent(), n);
    out.push_back(c);
  }
  return out;
}

TEST(TreeNode, LinksChildrenInOrderAndUnlinksFromAnyPosition) {
  int deaths = 0;
  Counted *root = new Counted(&deaths);
  Counted *a = new Counted(&deaths), *b = new Counted(&deaths), *c = new Counted(&deaths);
  EXPECT_EQ(root->add_child(a), root);
  root->add_child(b);
  // The call is made on a, but b already follows it, so c lands after b. c also takes root as its
  // parent, which children() checks.
  a->append_sibling(c);  // walks to the last sibling
  EXPECT_EQ(children(root), std::vector<TreeNode *>({a, b, c}));
  EXPECT_EQ(root->last_child(), c);
  EXPECT_EQ(c->previous_sibling(), b);
  EXPECT_EQ(a->previous_sibling(), nullptr);
  EXPECT_EQ(a->last_sibling(), c);

  // detach() returns the former parent and clears the node's own links, so b can be hung elsewhere
  // later in the test.
  EXPECT_EQ(b->detach(), root);  // middle
  EXPECT_EQ(children(root), std::vector<TreeNode *>({a, c}));
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(b->next_sibling(), nullptr);
  EXPECT_EQ(a->detach(), root);  // first
  EXPECT_EQ(children(root), std::vector<TreeNode *>({c}));

  // A node whose parent's chain does not hold it.
  Counted stray(&deaths);
  root->add_child(a);
  a->detach();
  TreeLinks<TreeNode>::add_child(root, &stray);
  // stray lives on the stack, so it must be out of the tree before root is deleted, because root
  // deletes what hangs below it.
  stray.detach();
  EXPECT_EQ(stray.parent(), nullptr);
  EXPECT_EQ(stray.detach(), nullptr);

  // Deleting a node deletes its subtree.
  c->add_child(a);
  a->add_child(b);
  // The tree is now root, c, a, b, each the child of the one before, which gives 4 deaths. stray
  // is still alive here and is not counted.
  delete root;
  EXPECT_EQ(deaths, 4);
}

// Logs each call before passing it to the base class, so the log shows which tree changes go
// through the virtual methods.
struct Observed : OutlineNode {
  explicit Observed(std::vector<std::string> *log) : log(log) {}
  OutlineNode *add_child(OutlineNode *node) override {
    log->push_back("add");
    return OutlineNode::add_child(node);
  }
  OutlineNode *detach() override {
    log->push_back("detach");
    return OutlineNode::detach();
  }
  std::vector<std::string> *log;
};

TEST(OutlineNode, TreeChangesAreSeenAndDestructionReleasesTheChildren) {
  std::vector<std::string> log;
  Observed row(&log), child(&log), grandchild(&log);
  // Adding through a base pointer proves that the call reaches the override.
  OutlineNode *as_base = &row;
  as_base->add_child(&child);
  child.add_child(&grandchild);
  EXPECT_EQ(child.outline_parent(), &row);
  {
    // The end of this scope unlinks other from row, yet the log checked below holds a single
    // "detach", the explicit one. Unlinking by destruction is not seen by the override.
    Observed other(&log);
    row.add_child(&other);
    EXPECT_EQ(child.outline_next_sibling(), &other);
  }  // destroying a node unlinks it and frees none of its own
  EXPECT_EQ(child.outline_next_sibling(), nullptr);
  static_cast<OutlineNode &>(child).detach();
  EXPECT_EQ(row.outline_first_child(), nullptr);
  EXPECT_EQ(log, std::vector<std::string>({"add", "add", "add", "detach"}));
  // Detaching child takes its whole branch along: grandchild keeps its parent.
  EXPECT_EQ(grandchild.outline_parent(), &child);
}

TEST(OutlineNode, SiblingHelpersWalkTheChainAndInsertAfterTheLast) {
  OutlineNode row, a, b, c;
  EXPECT_EQ(row.outline_last_child(), nullptr);
  row.add_child(&a);
  a.outline_append_sibling(&b);
  // Called on a again, not on b: c must still go to the end of the chain and not between a and b.
  a.outline_append_sibling(&c);
  EXPECT_EQ(row.outline_child_count(), 3);
  EXPECT_EQ(row.outline_last_child(), &c);
  EXPECT_EQ(c.outline_parent(), &row);
  EXPECT_EQ(c.outline_previous_sibling(), &b);
  EXPECT_EQ(a.outline_previous_sibling(), nullptr);
  EXPECT_EQ(a.outline_last_sibling(), &c);
  EXPECT_EQ(c.outline_last_sibling(), &c);
}

// Keeps each event as type * 100 + a, so type 2 with a = 1 reads 201; the code is unambiguous
// while a stays below 100. The hook runs after the recording, so events it posts or sends are
// noted later than the one being handled.
struct Recorder : EventNode {
  using EventNode::EventNode;
  int32_t on_event(uint32_t type, EventArg a, EventArg b) override {
    got.push_back(int(type * 100 + a));
    if (hook) hook(type, a, b);
    return result;
  }
  std::vector<int> got;
  std::function<void(uint32_t, EventArg, EventArg)> hook;
  int32_t result = 0;
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_panel_world(); }
  void TearDown() override { reset_panel_world(); }
};

// The handler posts 109 while 102 is being delivered and 103 still waits, so 109 comes last. The
// same pump_events(0) call delivers it too, since that mode runs until the queue is empty.
TEST_F(QueueTest, DeliversFirstInFirstOutAndLaterPostsAfterThoseQueued) {
  Recorder n;
  n.hook = [&](uint32_t type, EventArg a, EventArg) {
    if (type == 1 && a == 2) n.post_event(1, 9, 0);
  };
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(n.post_event(1, i, 0), 1);
  EXPECT_EQ(pump_events(0), 0);
  EXPECT_EQ(n.got, std::vector<int>({101, 102, 103, 109}));

  EXPECT_EQ(pump_events(1), 0);  // empty queue: nothing
  n.post_event(1, 4, 0);
  n.post_event(1, 5, 0);
  // Mode 1 delivers one event. The result tells of events still waiting, not of those delivered:
  // 105 is left here, and mode 7 returns 1 as well without delivering.
  EXPECT_EQ(pump_events(1), 1);
  EXPECT_EQ(pump_events(7), 1);  // other modes deliver nothing
  EXPECT_EQ(n.got.back(), 104);
  pump_events(0);
}

TEST_F(QueueTest, PurgeMatchesFieldsWithZeroAsAnyValue) {
  Recorder n, other;
  // Consecutive matching records at the tail, then mixed ones.
  n.post_event(1, 1, 0);
  n.post_event(1, 1, 0);
  n.post_event(2, 1, 5);
  other.post_event(1, 1, 0);
  n.post_event(1, 2, 0);
  // Type 1 with a = 1 and any b: both leading records go, while 201 differs in type, 102 in a, and
  // the equal record of other belongs to another node.
  n.purge_events(1, 1, 0);
  pump_events(0);
  EXPECT_EQ(n.got, std::vector<int>({201, 102}));
  EXPECT_EQ(other.got, std::vector<int>({101}));

  n.got.clear();
  n.post_event(1, 1, 0);
  n.post_event(2, 3, 4);
  // Three zeros match whatever is queued for n.
  n.purge_events(0, 0, 0);
  EXPECT_EQ(pump_events(0), 0);
  EXPECT_TRUE(n.got.empty());
}

TEST_F(QueueTest, DestroyingANodeDropsItsQueueAndItsSubtreesQueue) {
  Recorder keeper;
  Recorder *root = new Recorder(nullptr);
  Recorder *child = new Recorder(root);
  Recorder *grandchild = new Recorder(child);
  root->post_event(1, 1, 0);
  grandchild->post_event(1, 2, 0);
  keeper.post_event(1, 3, 0);
  child->post_event(1, 4, 0);
  // A notification from the dying node to a live one would carry a dead
  // sender.
  keeper.post_event(EV_NOTIFY, reinterpret_cast<EventArg>(grandchild), 1109);
  // Five events are queued. Three are addressed to the deleted subtree and one names grandchild as
  // its sender, which leaves only keeper's 103.
  delete root;
  EXPECT_EQ(queued_event_count(), 1);
  pump_events(0);
  EXPECT_EQ(keeper.got, std::vector<int>({103}));
}

TEST_F(QueueTest, ParentChangesAndBroadcasts) {
  Recorder root, other;
  Recorder *a = new Recorder(&root);
  Recorder *b = new Recorder(&root);
  // Detaching and adding again would put a behind b, so the order checked next shows that the call
  // left the chain alone.
  a->set_parent(&root);  // its own parent: nothing changes
  EXPECT_EQ(root.first_child(), a);
  EXPECT_EQ(a->next_sibling(), b);
  a->set_parent(&other);
  EXPECT_EQ(root.first_child(), b);
  EXPECT_EQ(other.first_child(), a);
  a->set_parent(nullptr);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(other.first_child(), nullptr);
  a->set_parent(&root);

  b->result = 2;
  a->result = 3;
  // A broadcast adds up the children's results, 2 + 3. An offer stops at the first result other
  // than zero, so a, now behind b after its return to root, gets only the broadcast.
  EXPECT_EQ(root.broadcast_event(7, 0, 0), 5);
  EXPECT_EQ(root.offer_event(7, 1, 0), 2) << "offered to b first, which handles it";
  EXPECT_EQ(a->got.size(), 1u);
  EXPECT_EQ(b->got.size(), 2u);
  EXPECT_EQ(root.send_event(7, 0, 0), 0);
}

class TimerTest : public QueueTest {};

// panel must be declared before control, because members are built in that order and the control's
// constructor is given the panel's address.
struct TimerHost {
  TimerHost() : panel(test_global_lookup), control(new Probe(&panel, Rect(0, 0, 9, 9))) {}
  TestPanel panel;
  Probe *control;
};

TEST_F(TimerTest, IdsCountUpAndAreNeverReused) {
  TimerHost h;
  uint32_t first = h.control->start_timer(10);
  EXPECT_GE(first, 100u);
  h.control->kill_timer(first);
  uint32_t second = h.control->start_timer(10);
  EXPECT_EQ(second, first + 1);
  // A refused timer leaves nothing, but the counter still advanced.
  standin_timers_refuse(true);
  EXPECT_EQ(h.control->start_timer(10), 0u);
  standin_timers_refuse(false);
  // The refused start used up first + 2, so the next id is first + 3. Zero is the sign of refusal
  // and no valid id.
  EXPECT_EQ(h.control->start_timer(10), first + 3);
  EXPECT_EQ(standin_timer_count(), 2);
}

TEST_F(TimerTest, KillingATimerDropsOnlyItsOwnQueuedTicks) {
  TimerHost h;
  uint32_t t1 = h.control->start_timer(10), t2 = h.control->start_timer(10);
  h.control->post_event(EV_TIMER, t1, 0);
  h.control->post_event(EV_TIMER, t2, 0);
  h.control->post_event(EV_TIMER, t1, 0);
  // Killing t1 removes both of its queued ticks, the one before and the one after t2's, and its id
  // is unknown to dispatch_timer from then on.
  EXPECT_EQ(h.control->kill_timer(t1), 1);
  EXPECT_FALSE(dispatch_timer(t1));
  pump_events(0);
  ASSERT_EQ(h.control->count(EV_TIMER), 1);
  EXPECT_EQ(h.control->seen.back().a, EventArg(t2));
  EXPECT_EQ(standin_timer_count(), 1);
  EXPECT_TRUE(dispatch_timer(t2));
}

TEST_F(TimerTest, AHandlerMayKillItsTimerAndStartAnother) {
  TimerHost h;
  Probe *other = new Probe(&h.panel, Rect(0, 0, 1, 1));
  uint32_t other_id = other->start_timer(10);
  uint32_t id = h.control->start_timer(10);
  uint32_t next = 0;
  // Kills the timer whose tick is being handled and starts a new one, so the timer list changes in
  // the middle of dispatch_timer. The later dispatch of other_id shows that the remaining entry
  // survived this.
  h.control->on_any = [&](Probe &self, uint32_t type, EventArg a, EventArg) {
    if (type != EV_TIMER) return;
    self.kill_timer(uint32_t(a));
    next = self.start_timer(20);
  };
  EXPECT_TRUE(dispatch_timer(id));
  EXPECT_EQ(h.control->count(EV_TIMER), 1);
  EXPECT_FALSE(dispatch_timer(id));
  EXPECT_TRUE(dispatch_timer(next));
  EXPECT_EQ(h.control->count(EV_TIMER), 2);
  EXPECT_TRUE(dispatch_timer(other_id));
  EXPECT_EQ(other->count(EV_TIMER), 1);
}

TEST_F(TimerTest, TimersOfADestroyedControlNeverFire) {
  TimerHost h;
  uint32_t id = h.control->start_timer(10);
  h.control->post_event(EV_TIMER, id, 0);
  // Deleting the control has to stop its timer and also drop the tick already queued, or the pump
  // would deliver to a dead object.
  delete h.control;
  EXPECT_EQ(standin_timer_count(), 0);
  EXPECT_FALSE(dispatch_timer(id));
  EXPECT_EQ(pump_events(0), 0);
}

}  // namespace
