#pragma once
// Rows of a list that fill in later (an avatar that arrives after the row was laid out) are
// reused and hidden while a fill is still under way. A FillSlot hands out one ticket per fill;
// the ticket is current only while its row lives, is shown, and has not been filled again or
// hidden since. A late answer checks its ticket and is dropped when it is no longer current.
#include <cstdint>
#include <memory>

#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"

namespace engine {

class FillSlot {
public:
    class Ticket {
    public:
        Ticket() = default;
        bool IsCurrent() const {
            return generation_ && row_ && row_->activeInHierarchy() && *generation_ == mine_;
        }

    private:
        friend class FillSlot;
        Handle<SceneObject> row_;
        std::shared_ptr<const std::uint64_t> generation_;
        std::uint64_t mine_ = 0;
    };

    // A new fill of `row`: every earlier ticket stops being current.
    Ticket Begin(SceneObject& row) {
        Ticket t;
        t.row_ = row.handle();
        t.generation_ = generation_;
        t.mine_ = ++*generation_;
        return t;
    }
    // The row was hidden or given up: fills under way are dropped.
    void Invalidate() { ++*generation_; }

private:
    // Shared with the tickets, so a ticket outliving its row still reads a valid counter.
    std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace engine
