#include "engine/time/frame_loop.h"

#include <algorithm>

#include "engine/services/app_info.h"
#include "engine/time/time.h"

namespace engine {

FrameLoop& FrameLoop::Instance() {
    static FrameLoop& loop = [] () -> FrameLoop& {
        static FrameLoop l;
        Application::SetQuitHandler([](int code) { l.RequestQuit(code); });
        return l;
    }();
    return loop;
}

int FrameLoop::AddHook(FramePhase phase, Hook hook, int order) {
    int id = nextId_++;
    Entry e{id, phase, order, std::move(hook)};
    // Keep sorted by (phase, order, id) so a frame is one pass.
    auto pos = std::upper_bound(hooks_.begin(), hooks_.end(), e, [](const Entry& a, const Entry& b) {
        if (a.phase != b.phase) return a.phase < b.phase;
        return a.order < b.order;
    });
    hooks_.insert(pos, std::move(e));
    return id;
}

void FrameLoop::RemoveHook(int id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Entry& e) { return e.id == id; }),
                 hooks_.end());
}

void FrameLoop::RunFrame(float unscaledDelta) {
    Time::Advance(unscaledDelta);
    if (virtualClock_) virtualClock_->Advance(unscaledDelta);
    // A hook may add or remove hooks: walk by id so changes take effect safely.
    std::vector<int> ids;
    ids.reserve(hooks_.size());
    for (auto& e : hooks_) ids.push_back(e.id);
    for (int id : ids) {
        auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == hooks_.end()) continue;
        Hook hook = it->hook;  // copy: the hook may remove itself
        hook();
    }
}

}  // namespace engine
