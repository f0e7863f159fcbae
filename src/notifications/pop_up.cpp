/*
 * Drives the modal pop-up and the small toast. PopUp needs LoadFields and then Init, which
 * publishes the instance, finds the button labels and makes a curtain tap hide the pop-up. Show
 * fills in the content, rebinds the buttons and slides the window in while the curtain fades in;
 * Hide slides it back and turns the canvas off at the end. Both go through MoveWindow, which kills
 * the previous move so that two never pull at the window together. PopUpLocal runs on its own
 * sequence_.
 */
#include "notifications/pop_up.h"

#include "core/app_context.h"
#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/localization_provider.h"
#include "localization/text_binding.h"
#include "notifications/curtain.h"
#include "ui_toolkit/master_canvas.h"

namespace kelvara::notifications {

void SetLocalizedKey(engine::Text& text, const std::string& key) {
    // A bound text follows the provider (texts that arrive later, a language change).
    if (auto* binding = text.gameObject().GetComponent<localization::TextLocalization>()) {
        binding->SetLocalizationKey(key);
        // An empty key names no text to load, so the old wording is cleared by hand.
        if (key.empty()) text.SetText("");
        return;
    }
    auto* context = core::KelvaraAppContext::Instance();
    // Without a binding the text is set just once and does not follow a later language change; the
    // caller has to set it again.
    if (context && context->HasLocalizationManager() && !key.empty())
        text.SetText(context->LocalizationManager().GetLocalizedText(key));
    else
        text.SetText(key);
}

void SetPlainText(engine::Text& text, const std::string& value) {
    // Drop the key, or the next load of texts would write over the plain text.
    if (auto* binding = text.gameObject().GetComponent<localization::TextLocalization>())
        binding->SetLocalizationKey("");
    text.SetText(value);
}

// ---- PopUp ---------------------------------------------------------------------------------

void PopUp::LoadFields(const engine::Fields& f) {
    // A missing field leaves _popUpCanvas as it was, and Init falls back to the parent object if
    // it is still empty.
    if (f.Has("popUpCanvas")) _popUpCanvas = f.GetRef("popUpCanvas");
    _window = f.GetRef("window");
    _showPosition = f.GetRef("showPosition");
    _hidePosition = f.GetRef("hidePosition");
    _title = f.GetRef<engine::Text>("title");
    _message = f.GetRef<engine::Text>("message");
    _confirmBtn = f.GetRef<engine::Button>("confirmBtn");
    _cancelBtn = f.GetRef<engine::Button>("cancelBtn");
    _okayBtn = f.GetRef<engine::Button>("okayBtn");
    _curtain = f.GetRef<Curtain>("curtain");
    _tweenDuration = f.GetFloat("tweenDuration", _tweenDuration);
}

void PopUp::Init() {
    s_instance = engine::Handle<PopUp>(this);
    if (!_popUpCanvas && gameObject().parent()) _popUpCanvas = gameObject().parent()->handle();
    auto labelOf = [](const engine::Handle<engine::Button>& b) {
        return b ? engine::Handle<engine::Text>(b->gameObject().GetComponentInChildren<engine::Text>(true))
                 : engine::Handle<engine::Text>();
    };
    _confirmTxt = labelOf(_confirmBtn);
    _cancelTxt = labelOf(_cancelBtn);
    _okayTxt = labelOf(_okayBtn);
    if (_curtain) {
        engine::Handle<PopUp> self(this);
        // Every call to Init adds another listener, so it belongs once in a pop-up's life. A tap
        // on the curtain also closes a confirm-and-cancel question, without running its cancel
        // callback.
        _curtain->onClick.Add([self] {
            if (self) self->Hide();
        });
    }
    SetCanvasEnabled(false);
}

bool PopUp::IsCanvasEnabled() const {
    return _popUpCanvas && _popUpCanvas->activeSelf();
}

void PopUp::SetCanvasEnabled(bool enabled) {
    if (!_popUpCanvas) return;
    // The canvas component and its object are switched together; IsCanvasEnabled looks at the
    // object alone.
    if (auto* canvas = _popUpCanvas->GetComponent<engine::Canvas>()) canvas->SetEnabled(enabled);
    _popUpCanvas->SetActive(enabled);
}

void PopUp::Show(const PopUpNotificationInfo& info, bool skipLocalization) {
    content_ = info;
    SetCanvasEnabled(true);
    gameObject().SetActive(true);

    if (_okayBtn) _okayBtn->gameObject().SetActive(info.justAccept);
    if (_confirmBtn) _confirmBtn->gameObject().SetActive(!info.justAccept);
    if (_cancelBtn) _cancelBtn->gameObject().SetActive(!info.justAccept);

    if (skipLocalization) {
        if (_title) SetPlainText(*_title, info.title);
        if (_message) SetPlainText(*_message, info.text);
    } else {
        if (_title) SetLocalizedKey(*_title, info.title);
        if (_message) SetLocalizedKey(*_message, info.text);
    }
    auto orDefault = [](const std::string& key, const char* fallback) {
        return key.empty() ? fallback : key;
    };
    // Button labels are looked up as keys even when skipLocalization is set, so a push message
    // with plain title and body still gets a localized okay button.
    if (_confirmTxt) SetLocalizedKey(*_confirmTxt, orDefault(info.confirmTxt, kDefaultConfirmKey));
    if (_cancelTxt) SetLocalizedKey(*_cancelTxt, orDefault(info.cancelTxt, kDefaultCancelKey));
    if (_okayTxt) SetLocalizedKey(*_okayTxt, orDefault(info.okeyTxt, kDefaultOkayKey));

    engine::Handle<PopUp> self(this);
    auto hide = [self] {
        if (self) self->Hide();
    };
    if (_confirmBtn) {
        // Callbacks of an earlier notice would otherwise run along with the new one.
        _confirmBtn->onClick.RemoveAll();
        auto confirm = info.confirmClick;
        _confirmBtn->onClick.Add([confirm, hide] {
            // The callback runs first and hiding follows in any case, so a notice opened from a
            // confirm callback would be sent away again at once.
            if (confirm) confirm();
            hide();
        });
    }
    if (_cancelBtn) {
        _cancelBtn->onClick.RemoveAll();
        // A cancel callback takes the place of hiding, and so does an okay callback below. Such a
        // callback must call Hide itself or put new content into the pop-up.
        _cancelBtn->onClick.Add(info.cancelClick ? info.cancelClick : std::function<void()>(hide));
    }
    if (_okayBtn) {
        _okayBtn->onClick.RemoveAll();
        _okayBtn->onClick.Add(info.okeyClick ? info.okeyClick : std::function<void()>(hide));
    }

    // The window jumps to the hidden position first, so it slides in afresh even if it was already
    // open or halfway out.
    if (_window && _hidePosition) _window->transform().SetPosition(_hidePosition->transform().position());
    MoveWindow(_showPosition.Get(), {});
    if (_curtain) {
        _curtain->gameObject().SetActive(true);
        _curtain->FadeIn(_tweenDuration);
    }
}

void PopUp::Hide() {
    engine::Handle<PopUp> self(this);
    // The canvas stays on until the slide is over, as switching it off now would cut the animation
    // short.
    MoveWindow(_hidePosition.Get(), [self] {
        if (self) self->SetCanvasEnabled(false);
    });
    if (_curtain) _curtain->FadeOut(_tweenDuration);
}

void PopUp::MoveWindow(engine::SceneObject* anchor, std::function<void()> onComplete) {
    move_.Kill();
    if (!_window || !anchor) {
        // With nothing to move, the callback still runs, so Hide turns the canvas off even without
        // a window or an anchor.
        if (onComplete) onComplete();
        return;
    }
    move_ = engine::TweenPosition(_window->transform(), anchor->transform().position(), _tweenDuration)
                .SetEase(engine::TweenEase::InCubic);
    if (onComplete) move_.OnComplete(std::move(onComplete));
}

// ---- PopUpLocal ----------------------------------------------------------------------------

engine::Image* PopUpLocal::background() {
    // Looked up on first use and again whenever the handle no longer points to a live image.
    if (!background_) {
        // Its own image, else the first image among its children.
        auto* img = gameObject().GetComponentInChildren<engine::Image>(true);
        background_ = engine::Handle<engine::Image>(img);
    }
    return background_.Get();
}

engine::Text* PopUpLocal::text() {
    if (!text_) text_ = engine::Handle<engine::Text>(gameObject().GetComponentInChildren<engine::Text>(true));
    return text_.Get();
}

void PopUpLocal::SetUp(engine::Color graphicColor, engine::Color textColor, const std::string& key) {
    if (auto* b = background()) b->SetColor(graphicColor);
    if (auto* t = text()) {
        t->SetColor(textColor);
        SetLocalizedKey(*t, key);
    }
}

void PopUpLocal::Show() {
    sequence_.Kill();
    gameObject().SetActive(true);
    engine::RectTransform& rect = transform();
    // Used as the height when there is no master canvas.
    float canvasHeight = 1920;
    if (auto* master = tiralo::MasterCanvas::Instance()) canvasHeight = master->Height();
    // Starts a full canvas height below the anchor and rises to its own height below it. On a
    // canvas of 1920 a toast 200 high moves from y -1920 to -200 in one second, stays two and is
    // hidden three seconds after Show.
    rect.SetAnchoredPosition({rect.anchoredPosition().x, -canvasHeight});
    const float ownHeight = rect.rect().height;
    engine::Handle<PopUpLocal> self(this);
    sequence_ = engine::Sequence::Create();
    sequence_
        .Append(engine::TweenAnchoredPosition(rect, {rect.anchoredPosition().x, -ownHeight}, MoveDuration)
                    .SetEase(engine::TweenEase::InOutSine))
        .AppendInterval(StayDuration)
        .AppendCallback([self] {
            if (self) self->Hide();
        });
    sequence_.SetLink(&gameObject());
}

void PopUpLocal::Hide() {
    // Stops a toast hidden early from carrying on with its remaining steps.
    sequence_.Kill();
    gameObject().SetActive(false);
}

void PopUpLocal::Test() {
    engine::RectTransform& rect = transform();
    const auto safe = engine::Application::safeArea();
    // With a safe area 2000 high, a screen of 2100 and a toast of 200, y is 2000 - 2100 - 100 - 25
    // = -225.
    const float y =
        safe.height - static_cast<float>(engine::Application::screenHeight()) - rect.rect().height / 2 - 25;
    rect.SetAnchoredPosition({rect.anchoredPosition().x, y});
}

}  // namespace kelvara::notifications
