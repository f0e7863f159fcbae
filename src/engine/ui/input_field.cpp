/*
 * Edits a line or block of text while its object is selected. Clicking or selecting leads to
 * ActivateInputField(), which takes the focus; OnUpdateSelected() then feeds the frame's input to
 * AppendText() and Backspace(), and losing the selection ends the edit. The text is held as UTF-8
 * but edited as UTF-32, so the caret and the limit count code points. Refresh() pushes the state
 * to the text child, placeholder and caret object, while Update() places and blinks the caret.
 */
#include "engine/ui/input_field.h"

#include <SDL.h>

#include <cmath>

#include "engine/render/rich_text.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {

namespace {
bool IsAsciiAlnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

void InputField::Start() {
    if (!textComponent) {
        // Takes the first child text that is neither the placeholder graphic nor named
        // Placeholder, so the typed text does not land in the hint.
        for (auto& ch : gameObject().children())
            if (auto* t = ch->GetComponent<Text>();
                t && (!placeholder || static_cast<Graphic*>(t) != placeholder.Get())) {
                if (ch->name() == "Placeholder") continue;
                textComponent = Handle<Text>(t);
                break;
            }
    }
    if (Text* t = textComponent.Get()) t->SetRichText(false);
    Refresh();
}

void InputField::SetText(std::string value) {
    if (value == text_) {
        Refresh();
        return;
    }
    SetTextWithoutNotify(std::move(value));
    onValueChanged.Invoke(text_);
}

// Cuts at the limit but skips Accepts(), so text set from code may hold characters that typing
// would refuse. The caret goes to the end.
void InputField::SetTextWithoutNotify(std::string value) {
    std::u32string u = Utf8ToUtf32(value);
    if (characterLimit > 0 && u.size() > static_cast<size_t>(characterLimit)) u.resize(characterLimit);
    text_ = Utf32ToUtf8(u);
    caret_ = u.size();
    Refresh();
}

// Tests one character against the text so far. A newline that passes the line type must still pass
// the content type, so numbers refuse it. In a decimal field holding 1.5, both a second point and
// a minus are refused; the minus needs empty text.
bool InputField::Accepts(char32_t c, const std::u32string& cur) const {
    if (c < 0x20 && c != '\n') return false;
    if (c == '\n' && lineType == LineType::SingleLine) return false;
    switch (contentType) {
        case ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || (c == '-' && cur.empty());
        case ContentType::DecimalNumber:
            return (c >= '0' && c <= '9') || (c == '-' && cur.empty()) ||
                   (c == '.' && cur.find(U'.') == std::u32string::npos);
        case ContentType::Pin:
            return c >= '0' && c <= '9';
        case ContentType::Alphanumeric:
            return IsAsciiAlnum(c);
        case ContentType::EmailAddress:
            return IsAsciiAlnum(c) ||
                   std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.@").find(c) != std::u32string_view::npos;
        default:
            return true;
    }
}

void InputField::AppendText(std::string_view utf8) {
    std::u32string cur = Utf8ToUtf32(text_);
    bool changed = false;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (characterLimit > 0 && cur.size() >= static_cast<size_t>(characterLimit)) break;
        if (!Accepts(c, cur)) continue;
        // Typing jane doe into an empty field gives Jane Doe. Subtracting 32 turns an ASCII
        // lower-case letter into its capital.
        if (contentType == ContentType::Name && (cur.empty() || cur.back() == U' ') && c >= 'a' && c <= 'z')
            c -= 32;
        // LoadFields() changes the text without moving the caret, so the caret may lie past the
        // end.
        size_t at = std::min(caret_, cur.size());
        cur.insert(cur.begin() + static_cast<long>(at), c);
        caret_ = at + 1;
        changed = true;
    }
    if (!changed) return;
    text_ = Utf32ToUtf8(cur);
    Refresh();
    // Last, after the state is settled, because a listener may change or destroy this field.
    onValueChanged.Invoke(text_);
}

void InputField::Backspace() {
    std::u32string cur = Utf8ToUtf32(text_);
    size_t at = std::min(caret_, cur.size());
    if (at == 0) return;
    cur.erase(at - 1, 1);
    caret_ = at - 1;
    text_ = Utf32ToUtf8(cur);
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!IsActive() || !IsInteractable()) return;
    if (focused_) return;
    // Set before the selection call below: if that leads to OnSelect() and back here, the check
    // above ends the recursion.
    focused_ = true;
    focusTime_ = Time::unscaledTime();
    caret_ = Utf8ToUtf32(text_).size();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    if (EventSystem::Instance().currentSelectedGameObject() != &gameObject())
        EventSystem::Instance().SetSelectedGameObject(&gameObject());
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, so a nested call returns early and onEndEdit is raised once for the edit.
    focused_ = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    Refresh();
    EndEdit();
}

void InputField::EndEdit() {
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSelect(BaseEventData&) {
    onSelect.Invoke(text_);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData&) {
    DeactivateInputField();
    onDeselect.Invoke(text_);
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!focused_) return;
    // Listeners of onValueChanged may destroy this object, so the handle is tested after typing
    // and after Backspace before members are touched again.
    Handle<SceneObject> self(&gameObject());
    // A frame's typed text comes before its editing keys.
    const std::string& typed = Input::inputString();
    if (!typed.empty()) AppendText(typed);
    if (!self) return;
    if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
    if (!self) return;
    if (Input::GetKeyDown(KeyCode::LeftArrow) && caret_ > 0) --caret_;
    if (Input::GetKeyDown(KeyCode::RightArrow)) caret_ = std::min(caret_ + 1, Utf8ToUtf32(text_).size());
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (lineType == LineType::MultiLineNewline) {
            AppendText("\n");
        } else {
            // Ends the edit, like leaving the field.
            EventSystem::Instance().SetSelectedGameObject(nullptr);
        }
    }
    e.Use();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    if (focused_) {
        // Dropped before the selection is cleared, so an OnDeselect() that follows finds no edit
        // to end and raises no onEndEdit.
        focused_ = false;
        if (EventSystem::Instance().currentSelectedGameObject() == &gameObject())
            EventSystem::Instance().SetSelectedGameObject(nullptr);
    }
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin) {
            // One star per code point keeps the caret index valid for the masked text.
            t->SetText(std::string(Utf8ToUtf32(text_).size(), '*'));
        } else {
            t->SetText(text_);
        }
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
    // The caret: a thin image beside the text, created on first focus.
    if (focused_ && !caretObject_ && textComponent) {
        SceneObject* c = SceneObject::Create("Caret", &textComponent->gameObject());
        auto* img = c->AddComponent<Image>();
        img->SetRaycastTarget(false);
        caretObject_ = Handle<SceneObject>(c);
    }
    if (SceneObject* c = caretObject_.Get()) c->SetActive(focused_);
}

void InputField::Update() {
    SceneObject* c = caretObject_.Get();
    Text* t = textComponent.Get();
    if (!focused_ || !c || !t) return;
    float lineH = 0;
    size_t shown = caret_;
    Vector2 p = t->CaretLocalPosition(shown, &lineH);
    RectTransform& ct = c->transform();
    ct.SetAnchorMin({0.5f, 0.5f});
    ct.SetAnchorMax({0.5f, 0.5f});
    ct.SetPivot({0.5f, 0.5f});
    // The text's rect is centred on its pivot; CaretLocalPosition is in that rect space.
    Rect r = t->transform().rect();
    // Anchors and pivot sit at the centre, so the position is an offset from it: in a rect from x
    // 0 to 200, a caret at 150 gets 50.
    ct.SetAnchoredPosition({p.x - (r.x + r.width * 0.5f), p.y - (r.y + r.height * 0.5f)});
    ct.SetSizeDelta({caretWidth, lineH * 0.8f});
    auto* img = c->GetComponent<Image>();
    if (img) {
        // Counted from the moment of focus, so the caret starts visible. At 0.85 blinks per second
        // a cycle lasts about 1.18 s, the first half shown; a rate of zero or less keeps it on.
        double phase = (Time::unscaledTime() - focusTime_) * caretBlinkRate;
        bool on = caretBlinkRate <= 0 || std::fmod(phase, 1.0) < 0.5;
        Color cc = caretColor;
        cc.a = on ? caretColor.a : 0;
        img->SetColor(cc);
    }
}

void InputField::LoadFields(const Fields& f) {
    Selectable::LoadFields(f);
    text_ = f.GetString("text", text_);
    characterLimit = f.GetInt("characterLimit", characterLimit);
    if (f.Has("textComponent")) textComponent = f.GetRef<Text>("textComponent");
    if (f.Has("placeholder")) placeholder = f.GetRef<Graphic>("placeholder");
    // The position is cast to ContentType, so the order must match the enum; an unknown name keeps
    // the current type.
    static const char* types[] = {"Standard",      "Autocorrected", "IntegerNumber",
                                  "DecimalNumber", "Alphanumeric",  "Name",
                                  "EmailAddress",  "Password",      "Pin"};
    std::string ct = f.GetString("contentType");
    for (int i = 0; i < 9; ++i)
        if (ct == types[i]) contentType = static_cast<ContentType>(i);
    std::string lt = f.GetString("lineType");
    if (lt == "SingleLine")
        lineType = LineType::SingleLine;
    else if (lt == "MultiLineSubmit")
        lineType = LineType::MultiLineSubmit;
    else if (lt == "MultiLineNewline")
        lineType = LineType::MultiLineNewline;
    caretColor = f.GetColor("caretColor", caretColor);
}

}  // namespace engine
