// Event nodes: tree nodes that receive numbered events, send them at once
// or post them to the toolkit's global queue, and take their queued events
// with them when they die.
#pragma once

#include <cstdint>

#include "toolkit/events.h"
#include "toolkit/tree_node.h"

class EventNode : public TreeNode {
 public:
  explicit EventNode(EventNode *parent = nullptr);
  // Detaches, drops every queued event of this node, then deletes the
  // child nodes (each dropping its own).
  ~EventNode() override;

  // Becomes the last child of the new parent (detached when none).
  virtual void set_parent(EventNode *new_parent);
  // Entry point of every event; controls replace it with their
  // dispatcher.  Returns the number of handlers that consumed it.
  virtual int32_t handle_event(uint32_t type, EventArg a, EventArg b);
  virtual int32_t on_event(uint32_t type, EventArg a, EventArg b);

  EventNode *parent_node() const { return static_cast<EventNode *>(parent()); }

  int32_t send_event(uint32_t type, EventArg a, EventArg b);
  // Queues the event for later delivery; 0 (nothing queued) while the
  // queue is busy.
  int32_t post_event(uint32_t type, EventArg a, EventArg b);
  // Drops this node's queued events that match; a zero type, a or b
  // matches any value.
  int32_t purge_events(uint32_t type, EventArg a, EventArg b);
  int32_t broadcast_event(uint32_t type, EventArg a, EventArg b);
  int32_t offer_event(uint32_t type, EventArg a, EventArg b);
};

// Delivers queued events: mode 0 until the queue is empty, mode 1 one
// event, any other mode none.  Returns the number of events left.
int pump_events(int mode);
// Number of events waiting in the queue.
int queued_event_count();
