/*
 * Keeps the two points in the order given and checks nothing, so equal points make an edge of zero
 * length.
 */
#pragma once
// A plain pair of points.
#include "engine/scene/math.h"

namespace kelvara::card_play {

class Edge {
public:
    Edge(engine::Vector2 start, engine::Vector2 end) : start_(start), end_(end) {}

    engine::Vector2 Start() const { return start_; }
    engine::Vector2 End() const { return end_; }

private:
    engine::Vector2 start_;
    engine::Vector2 end_;
};

}  // namespace kelvara::card_play
