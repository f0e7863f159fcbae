/*
 * Runs alpha fades of buttons and of single graphics, and position moves, on engine tweens. Button
 * fades share one list: each new fade first completes the one running on its button, then adds its
 * own tween, and the tween's kill callback prunes the list. Fades of single graphics and moves
 * stay out of that list, so nothing here completes an earlier one.
 */
#include "ui_toolkit/ui_tweens_extensions.h"

#include <algorithm>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tiralo {
namespace {

bool IsImageOrText(engine::Graphic* g) {
  return dynamic_cast<engine::Image*>(g) != nullptr || dynamic_cast<engine::Text*>(g) != nullptr;
}

// A fade leaves the list when it ends (it is already inactive when its kill callback runs).
void RemoveEndedFades() {
  // Drops every inactive entry, not just the one whose callback is running, so it needs no
  // argument.
  auto& all = UITweensExtensions::Sequences();
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& f) { return !f.tween.IsActive(); }), all.end());
}

}  // namespace

std::vector<UITweensExtensions::RunningFade>& UITweensExtensions::Sequences() {
  // Built on the first call and shared by all later ones; callers get a reference and change this
  // very list.
  static std::vector<RunningFade> sequences;
  return sequences;
}

void UITweensExtensions::CompleteRunning(engine::Button& button) {
  // Copy: completing a fade removes it from the list.
  std::vector<engine::Tween> running;
  for (auto& f : Sequences())
    if (f.button == &button && f.tween.IsActive()) running.push_back(f.tween);
  // Completing runs the fade's own end callback, so afterwards a fade-in has made its button
  // interactive and a fade-out has hidden its button.
  for (auto& t : running) t.Complete(true);
}

namespace {

// The images of the button and its shown descendants, and its first text, taken when a fade
// starts.
struct FadeTargets {
  // Handles, since an image can be destroyed while the fade runs; it then tests as empty and is
  // skipped.
  std::vector<engine::Handle<engine::Image>> images;
  engine::Handle<engine::Text> text;

  explicit FadeTargets(engine::Button& button) {
    for (auto* image : button.gameObject().GetComponentsInChildren<engine::Image>(false)) images.emplace_back(image);
    text = engine::Handle<engine::Text>(button.gameObject().GetComponentInChildren<engine::Text>(false));
  }
  void SetAlpha(float alpha) const {
    for (auto& image : images) {
      if (!image) continue;
      // Only the alpha is replaced, so the tint stays. The value is absolute: an image that stood
      // at 0.5 ends a fade-in at 1.
      auto c = image->color();
      c.a = alpha;
      image->SetColor(c);
    }
    if (text) {
      auto c = text->color();
      c.a = alpha;
      text->SetColor(c);
    }
  }
};

}  // namespace

void UITweensExtensions::FadeIn(engine::Button& button, float duration) {
  // Finishing a running fade first: a fade-out in progress would otherwise hide the button
  // right after this fade-in was skipped as "already shown".
  CompleteRunning(button);
  if (button.gameObject().activeSelf()) return;
  // Must come before FadeTargets is built, because that search passes over inactive objects.
  button.gameObject().SetActive(true);
  engine::Handle<engine::Button> h(&button);
  engine::Tween t = engine::TweenValue(0, 1, duration, [targets = FadeTargets(button)](float a) { targets.SetAlpha(a); });
  t.SetLink(&button.gameObject()).SetId(&button);
  t.OnComplete([h] {
    // Undoes the SetInteractable(false) of FadeOut; until this point the button keeps the state it
    // had.
    if (h) h->SetInteractable(true);
  });
  t.OnKill(RemoveEndedFades);
  Sequences().push_back({h, t});
}

void UITweensExtensions::FadeOut(engine::Button& button, float duration, std::function<void()> cb) {
  CompleteRunning(button);
  // On an already hidden button cb is not called. This includes a button that the line above has
  // just hidden by completing an earlier fade-out.
  if (!button.gameObject().activeSelf()) return;
  // Switched off at the start so the button does not react while fading; it stays off once hidden,
  // until a FadeIn ends.
  button.SetInteractable(false);
  engine::Handle<engine::Button> h(&button);
  engine::Tween t = engine::TweenValue(1, 0, duration, [targets = FadeTargets(button)](float a) { targets.SetAlpha(a); });
  t.SetLink(&button.gameObject()).SetId(&button);
  t.OnComplete([h, cb = std::move(cb)] {
    // cb runs while the button is still active. The handle is tested after it, as cb may destroy
    // the button.
    if (cb) cb();
    if (h) h->gameObject().SetActive(false);
  });
  t.OnKill(RemoveEndedFades);
  Sequences().push_back({h, t});
}

engine::Tween UITweensExtensions::TweenToRectTransform(engine::RectTransform& transform,
                                                       engine::RectTransform& rectTransformToTweenTo,
                                                       float movementTime, std::function<void()> callback) {
  // The target's position is read once, here; if the target moves later, the tween does not
  // follow.
  engine::Tween t = engine::TweenPosition(transform, rectTransformToTweenTo.position(), movementTime);
  if (callback) t.OnComplete(std::move(callback));
  return t;
}

void UITweensExtensions::TweenToRectTransform(engine::Button& button, engine::RectTransform& rectTransformToTweenTo,
                                              float movementTime) {
  TweenToRectTransform(button.transform(), rectTransformToTweenTo, movementTime);
}

void UIElementFade::FadeTo(engine::Graphic* element, float alpha, float duration,
                           std::function<void()> userCallback) {
  // A null or unsupported element returns before any tween is made, so userCallback is not called
  // either.
  if (!element || !IsImageOrText(element)) return;
  // The tween goes from the current color to this copy, which differs only in alpha.
  auto c = element->color();
  c.a = alpha;
  engine::Tween t = engine::TweenColor(*element, c, duration);
  if (userCallback) t.OnComplete(std::move(userCallback));
}

void UIElementFade::FadeIn(engine::Graphic* element, float duration, std::function<void()> userCallback) {
  FadeTo(element, 1, duration, std::move(userCallback));
}

void UIElementFade::FadeOut(engine::Graphic* element, float duration, std::function<void()> userCallback) {
  FadeTo(element, 0, duration, std::move(userCallback));
}

void UIElementFade::SetAlpha(engine::Graphic* element, float newAlpha) {
  if (!element || !IsImageOrText(element)) return;
  auto c = element->color();
  c.a = newAlpha;
  element->SetColor(c);
}

}  // namespace tiralo
