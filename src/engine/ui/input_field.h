#pragma once
// InputField: a one-line (or multi-line) text field. Tapping selects it; while selected it
// takes the typed text and Backspace; Return (single line) or losing the selection ends the
// edit. The shown text goes to a Text child; the placeholder shows while empty.
#include <string>

#include "engine/input/event_system.h"
#include "engine/services/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Image;

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IUpdateSelectedHandler {
public:
    enum class ContentType {
        Standard,
        Autocorrected,
        IntegerNumber,
        DecimalNumber,
        Alphanumeric,
        Name,
        EmailAddress,
        Password,
        Pin
    };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSelect;
    Event<const std::string&> onDeselect;

    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;  // 0: none (counted in characters, not bytes)
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    float caretWidth = 3;
    float caretBlinkRate = 0.85f;  // blinks per second

    const std::string& text() const { return text_; }
    void SetText(std::string value);  // raises onValueChanged when it changes
    void SetTextWithoutNotify(std::string value);
    bool isFocused() const { return focused_; }
    size_t caretPosition() const { return caret_; }  // in characters

    void ActivateInputField();
    void DeactivateInputField();
    // What typing does: filtered by the content type and cut at the limit.
    void AppendText(std::string_view utf8);
    void Backspace();

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool Accepts(char32_t c, const std::u32string& current) const;
    void Refresh();
    void EndEdit();

    std::string text_;
    bool focused_ = false;
    size_t caret_ = 0;
    double focusTime_ = 0;
    Handle<SceneObject> caretObject_;
};

}  // namespace engine
