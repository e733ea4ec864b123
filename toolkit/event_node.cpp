#include "toolkit/event_node.h"

#include "foundation/ptr_list.h"

namespace {

struct PostedEvent {
  EventNode *target;
  uint32_t type;
  EventArg a;
  EventArg b;
};

struct EventQueue {
  PtrList records;  // newest at the head, oldest at the tail
  uint8_t busy = 0;
  ~EventQueue() {
    while (void *item = records.next(1)) {
      records.remove_current();
      delete static_cast<PostedEvent *>(item);
    }
  }
};

EventQueue g_queue;

// Drops every queued record for which the predicate holds.
template <class Match>
void purge_where(Match match) {
  g_queue.busy = 1;
  void *item = g_queue.records.previous(1);
  while (item) {
    PostedEvent *rec = static_cast<PostedEvent *>(item);
    if (match(*rec)) {
      g_queue.records.remove_current();
      delete rec;
      // Walk again from the tail: every record behind this one was
      // kept, and the queue stays short.
      item = g_queue.records.previous(1);
      continue;
    }
    item = g_queue.records.previous(0);
  }
  g_queue.busy = 0;
}

}  // namespace

EventNode::EventNode(EventNode *parent) { set_parent(parent); }

EventNode::~EventNode() {
  detach();
  EventNode *self = this;
  // The node's own records go, and so do notifications it sent that are
  // still waiting: their sender argument would point at a dead node.
  purge_where([self](const PostedEvent &r) {
    return r.target == self || (r.type == EV_NOTIFY && r.a == reinterpret_cast<EventArg>(self));
  });
}

void EventNode::set_parent(EventNode *new_parent) {
  if (new_parent == parent()) return;
  if (parent()) detach();
  if (new_parent) new_parent->add_child(this);
}

int32_t EventNode::handle_event(uint32_t type, EventArg a, EventArg b) {
  return on_event(type, a, b);
}

int32_t EventNode::on_event(uint32_t, EventArg, EventArg) { return 0; }

int32_t EventNode::send_event(uint32_t type, EventArg a, EventArg b) {
  return handle_event(type, a, b);
}

int32_t EventNode::post_event(uint32_t type, EventArg a, EventArg b) {
  if (g_queue.busy) return 0;
  g_queue.records.prepend(new PostedEvent{this, type, a, b});
  return 1;
}

int32_t EventNode::purge_events(uint32_t type, EventArg a, EventArg b) {
  EventNode *self = this;
  purge_where([=](const PostedEvent &r) {
    return r.target == self && (type == 0 || r.type == type) && (a == 0 || r.a == a) &&
           (b == 0 || r.b == b);
  });
  return 0;
}

int32_t EventNode::broadcast_event(uint32_t type, EventArg a, EventArg b) {
  int32_t sum = 0;
  for (TreeNode *n = first_child(); n;) {
    TreeNode *next = n->next_sibling();  // a child may delete itself
    sum += static_cast<EventNode *>(n)->send_event(type, a, b);
    n = next;
  }
  return sum;
}

int32_t EventNode::offer_event(uint32_t type, EventArg a, EventArg b) {
  for (TreeNode *n = first_child(); n;) {
    TreeNode *next = n->next_sibling();  // a child may delete itself
    int32_t r = static_cast<EventNode *>(n)->send_event(type, a, b);
    if (r) return r;
    n = next;
  }
  return 0;
}

int pump_events(int mode) {
  if (mode == 0 || mode == 1) {
    do {
      void *item = g_queue.records.previous(1);
      if (!item) break;
      g_queue.busy = 1;
      g_queue.records.remove_current();
      g_queue.busy = 0;
      PostedEvent *rec = static_cast<PostedEvent *>(item);
      rec->target->send_event(rec->type, rec->a, rec->b);
      delete rec;
    } while (mode == 0);
  }
  return queued_event_count();
}

int queued_event_count() { return g_queue.records.count(); }
