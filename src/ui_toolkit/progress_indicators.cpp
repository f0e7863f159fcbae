/*
 * Animates the fill of UI images and lays out a numbered scale. ProgressBar runs its fill through
 * AnimationRunner and takes its text from the fill just set, while the circular indicators build
 * FloatTween objects for a runner they own. CircularProcessIndicator chains its cycles: Play
 * starts one tween, whose end callback turns the fill direction round and starts the next.
 * NumberLine builds its marks once, from templates placed along the slider it finds.
 */
#include "ui_toolkit/progress_indicators.h"

#include <cmath>
#include <string>

#include "engine/input/input.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_toolkit/animation_runner.h"

namespace tiralo {

// ---- ProgressBar ---------------------------------------------------------------------------

void ProgressBar::LoadFields(const engine::Fields& f) {
    m_duration = f.GetFloat("duration", m_duration);
    m_ease = static_cast<Ease>(f.GetInt("ease", static_cast<int>(m_ease)));
}

// Looks up only the handles that are still empty, so a child missing the first time can be found
// later. GetValue, SetValue and UpdateText call it too, because they may run before OnEnable.
void ProgressBar::Bind() {
    if (!bar_)
        if (auto* o = gameObject().Find("Bar"))
            bar_ = engine::Handle<engine::Image>(o->GetComponent<engine::Image>());
    if (!percent_)
        if (auto* o = gameObject().Find("PercentText"))
            percent_ = engine::Handle<engine::Text>(o->GetComponent<engine::Text>());
}

float ProgressBar::GetValue() {
    Bind();
    return bar_ ? bar_->fillAmount() : 0.0f;
}

engine::Task<> ProgressBar::SetValue(float value) {
    Bind();
    // The start is read once, before the run, so the steps interpolate between fixed ends: from
    // 0.2 to 0.8 on a linear curve, t = 0.5 gives 0.2 + 0.6 * 0.5 = 0.5.
    const float start = GetValue();
    engine::Handle<engine::Image> bar = bar_;
    engine::Handle<ProgressBar> self(this);
    const Ease ease = m_ease;
    auto run = AnimationRunner::Run(
        [bar, self, start, value, ease](float t) {
            // The fill must be set before the text, because UpdateText reads the fill back; in the
            // other order the percent would lag one step behind.
            if (bar) bar->SetFillAmount(start + (value - start) * Easing::Evaluate(ease, t));
            if (self) self->UpdateText(value);
        },
        m_duration, 0, {}, gameObject().destroyCancellationToken());
    co_await run;
}

void ProgressBar::UpdateText(float) {
    Bind();
    if (!percent_) {
        engine::Log::Warning("Current Percent Is Null");
        return;
    }
    // A little slack so 0.333 * 100 reads as 33, not 33.29999 truncated oddly.
    percent_->SetText(std::to_string(static_cast<int>(std::trunc(GetValue() * 100 + 1e-4f))) + "%");
}

// ---- CircularProcessIndicator --------------------------------------------------------------

void CircularProcessIndicator::LoadFields(const engine::Fields& f) {
    maxFillValue = f.GetFloat("maxFillValue", maxFillValue);
    tweenDuration = f.GetFloat("tweenDuration", tweenDuration);
}

engine::Image* CircularProcessIndicator::fill() {
    return gameObject().childCount() > 0 ? gameObject().GetChild(0)->GetComponent<engine::Image>() : nullptr;
}

void CircularProcessIndicator::Awake() {
    if (auto* f = fill()) f->SetFillAmount(0);
}

FloatTween CircularProcessIndicator::MakeTween(float from) {
    engine::Handle<engine::Image> f(fill());
    engine::Handle<CircularProcessIndicator> self(this);
    return FloatTween(
        [f](float v) {
            if (f) f->SetFillAmount(v);
        },
        from, maxFillValue, tweenDuration, Ease::STANDARD,
        [self] {
            if (self) self->OnFillEnd();
        });
}

void CircularProcessIndicator::Play() {
    isLopped = true;
    auto* f = fill();
    if (!f) return;
    f->SetFillAmount(0);
    // Resets the direction as well as the fill, since an earlier cycle may have left it
    // counter-clockwise.
    f->SetFillClockwise(true);
    runner_.StartTween(MakeTween(0));
}

void CircularProcessIndicator::OnFillEnd() {
    runner_.StopTween();
    auto* f = fill();
    if (!f) return;
    f->SetFillClockwise(!f->fillClockwise());
    f->SetFillAmount(0);
    // isLopped is read at the end of a cycle, so clearing it lets the current cycle finish and
    // then leaves the ring empty.
    if (isLopped) runner_.StartTween(MakeTween(0));
}

void CircularProcessIndicator::Stop() {
    runner_.StopTween();
}

// ---- CircularProgressIndicator -------------------------------------------------------------

engine::Image* CircularProgressIndicator::fill() {
    return gameObject().childCount() > 0 ? gameObject().GetChild(0)->GetComponent<engine::Image>() : nullptr;
}

void CircularProgressIndicator::TweenFillAmount(float targetValue) {
    engine::Handle<engine::Image> f(fill());
    if (!f) return;
    // Starts from the current fill and not from 0, so a call made at 0.4 carries on without a
    // jump. The duration is fixed, so a shorter distance moves more slowly.
    runner_.StartTween(FloatTween(
        [f](float v) {
            if (f) f->SetFillAmount(v);
        },
        f->fillAmount(), targetValue, Duration, Ease::IN_CUBIC));
}

void CircularProgressIndicator::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::F)) TweenFillAmount(1);
    if (engine::Input::GetKeyDown(engine::KeyCode::U)) TweenFillAmount(0);
}

// ---- NumberLine ----------------------------------------------------------------------------

int NumberLine::Padding(float w, float n) {
    const int steps = static_cast<int>(std::trunc(n - 1));
    if (steps == 0) return 0;
    // The padding comes out negative for n of 2 or more: w = 805.7 and n = 11 give -805 / 2 =
    // -402, then -402 / 10 = -40.
    return (-static_cast<int>(std::trunc(w)) / 2) / steps;  // whole-number divisions toward zero
}

void NumberLine::Build() {
    if (built_) return;
    engine::Slider* slider = gameObject().GetComponentInParent<engine::Slider>();
    if (!slider)
        slider =
            gameObject().parent() ? gameObject().parent()->GetComponentInChildren<engine::Slider>() : nullptr;
    engine::SceneObject* numbersContainer = gameObject().Find("Numbers_Container");
    engine::SceneObject* delimitersContainer = gameObject().Find("Delimetrs_Container");
    if (!slider || !numbersContainer || !delimitersContainer) return;
    // Set only once the slider and both containers are found, so a call that came too early can be
    // repeated. From here on, a second build would duplicate the marks.
    built_ = true;
    const float n = slider->maxValue();
    // The steps are placed in world space, so the slider's width is taken there too: the form
    // sits in a scaled card on a canvas scaled to the screen.
    const float W = slider->transform().rect().width * slider->transform().lossyScale().x;
    const float w = transform().rect().width;
    const int padding = Padding(w, n);
    for (auto* container : {numbersContainer, delimitersContainer})
        if (auto* layout = container->GetComponent<engine::HorizontalLayoutGroup>()) {
            layout->padding.left = padding;
            layout->padding.right = padding;
        }
    const engine::Vector3 sliderPos = slider->transform().position();
    for (int c = 0; c <= static_cast<int>(n); ++c) {
        engine::SceneObject* number = engine::Resources::Instantiate(kNumberTemplate, numbersContainer);
        engine::SceneObject* delimiter =
            engine::Resources::Instantiate(kDelimiterTemplate, delimitersContainer);
        if (!number || !delimiter) return;
        number->SetName(std::to_string(c));
        delimiter->SetName(std::to_string(c));
        if (auto* t = number->GetComponentInChildren<engine::Text>(true)) {
            t->SetText(std::to_string(c));
            numbers.emplace_back(t);
        }
        // Measures from the slider's left edge, taking its position as the middle: position 500, W
        // = 200, n = 10 and c = 3 give 400 + 60 = 460.
        const float x = (sliderPos.x - W / 2) + c * W / n;
        number->transform().SetPosition({x, sliderPos.y, 0});
        // The world position is set first so that the local x can be read back from it; y then
        // becomes 0 within the container. The delimiter reuses that x, so the two containers need
        // matching local frames.
        engine::Vector3 local = number->transform().localPosition();
        number->transform().SetLocalPosition({local.x, 0, local.z});
        delimiter->transform().SetLocalPosition({local.x, 0, 0});
    }
}

}  // namespace tiralo
