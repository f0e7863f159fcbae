#pragma once
// Value displays: the horizontal progress bar of quest cards and team rows, the two circular
// indicators, and the numbered scale under a slider.
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "ui_toolkit/easing.h"
#include "ui_toolkit/float_tween.h"

namespace engine {
class Image;
class Slider;
class Text;
}  // namespace engine

namespace tiralo {

class ProgressBar : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.ProgressBar";

    float m_duration = 1;
    Ease m_ease = Ease::LINEAR;
    float m_minValue = 0;
    float m_maxValue = 1;

    engine::Task<> SetValue(float value);
    float GetValue();
    // Shows the bar's own fill as a whole percent ("33%"); the argument is not used.
    void UpdateText(float value);
    void SetMinMaxSettings(float minValue, float maxValue) {
        m_minValue = minValue;
        m_maxValue = maxValue;
    }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnEnable() override { Bind(); }

private:
    void Bind();
    engine::Handle<engine::Image> bar_;
    engine::Handle<engine::Text> percent_;
};

// Fills its ring clockwise, then counter-clockwise, alternating while it plays.
class CircularProcessIndicator : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.CircularProcessIndicator";

    float maxFillValue = 1;
    float tweenDuration = 1;
    bool isLopped = false;

    void Play();
    void Stop();
    bool IsPlaying() const { return runner_.IsRunning(); }
    engine::Image* fill();

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Awake() override;

private:
    FloatTween MakeTween(float from);
    void OnFillEnd();
    TweenRunner<FloatTween> runner_{this};
};

class CircularProgressIndicator : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.CircularProgressIndicator";
    static constexpr float Duration = 0.75f;
    float tweenTime = 2;

    void TweenFillAmount(float targetValue);
    engine::Image* fill();
    bool IsTweening() const { return runner_.IsRunning(); }

protected:
    void Update() override;

private:
    TweenRunner<FloatTween> runner_{this};
};

class NumberLine : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.NumberLine";
    static constexpr const char* kNumberTemplate = "Prefabs/NumberPFB";
    static constexpr const char* kDelimiterTemplate = "Prefabs/DelimiterPFB";

    // The container padding for a line of width w over a slider whose maximum is n.
    static int Padding(float w, float n);

    std::vector<engine::Handle<engine::Text>> numbers;
    void Build();

protected:
    void Start() override { Build(); }

private:
    bool built_ = false;
};

}  // namespace tiralo
