#pragma once
// A height limit checked from above or from below.
namespace kelvara::card_play {

class DragThreshold {
public:
    bool CheckAbove = false;
    float Value = 0;

    // Above the value when CheckAbove is set, else below it.
    bool IsThresholdHit(float y) const { return CheckAbove ? y > Value : y < Value; }
};

}  // namespace kelvara::card_play
