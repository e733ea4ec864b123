// A scripted "LW Item Info 2" for tests of the item tracker: items with a
// type, a name and a function giving each parameter code at a time.
#ifndef OSMIRA_TESTS_FOUNDATION_FAKE_ITEM_HOST_H
#define OSMIRA_TESTS_FOUNDATION_FAKE_ITEM_HOST_H

#include "foundation/host_globals.h"
#include "foundation/item_tracker.h"
#include "foundation/module_entry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FakeItem {
    int type;
    std::string name;
    // Fills out[3] for a parameter code at a time; identity axes and unit
    // scale when none is given.
    std::function<void(int code, double t, double out[3])> param;
};

// Installs itself as the host's item service and a fresh tracker registry;
// both are removed again at destruction.
class FakeItemHost {
public:
    FakeItemHost()
    {
        self_ = this;
        saved_info_ = host_item_info;
        host_item_info = &info_;
        saved_registry_ = item_tracker_registry;
        item_tracker_registry = new ItemTrackerRegistry;
    }
    ~FakeItemHost()
    {
        delete item_tracker_registry;
        item_tracker_registry = saved_registry_;
        host_item_info = saved_info_;
        self_ = nullptr;
    }

    std::vector<FakeItem> items;
    int param_queries = 0;
    int first_calls = 0;

    HostItemID id_of(size_t index) const
    {
        return reinterpret_cast<HostItemID>(static_cast<std::uintptr_t>(index + 1));
    }

private:
    static size_t index(HostItemID id) { return reinterpret_cast<std::uintptr_t>(id) - 1; }
    static HostItemID first(int type, HostItemID)
    {
        ++self_->first_calls;
        for (size_t i = 0; i < self_->items.size(); ++i)
            if (self_->items[i].type == type) return self_->id_of(i);
        return HOST_ITEM_NONE;
    }
    static HostItemID next(HostItemID id)
    {
        const int type = self_->items[index(id)].type;
        for (size_t i = index(id) + 1; i < self_->items.size(); ++i)
            if (self_->items[i].type == type) return self_->id_of(i);
        return HOST_ITEM_NONE;
    }
    static int type(HostItemID id) { return self_->items[index(id)].type; }
    static const char* name(HostItemID id) { return self_->items[index(id)].name.c_str(); }
    static void param(HostItemID id, int code, double t, double out[3])
    {
        ++self_->param_queries;
        const FakeItem& item = self_->items[index(id)];
        out[0] = out[1] = out[2] = 0.0;
        if (code == HOST_PARAM_SCALE) out[0] = out[1] = out[2] = 1.0;
        if (code >= HOST_PARAM_RIGHT && code <= HOST_PARAM_FORWARD) out[code - HOST_PARAM_RIGHT] = 1.0;
        if (item.param) item.param(code, t, out);
    }
    static HostItemID parent(HostItemID) { return HOST_ITEM_NONE; }

    static inline FakeItemHost* self_ = nullptr;
    HostItemInfo info_{&FakeItemHost::first, &FakeItemHost::next, &FakeItemHost::type,
                       &FakeItemHost::name,  &FakeItemHost::param, &FakeItemHost::parent};
    const HostItemInfo* saved_info_;
    ItemTrackerRegistry* saved_registry_;
};

#endif
