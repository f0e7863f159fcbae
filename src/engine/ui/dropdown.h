#pragma once
// Dropdown: shows the chosen option's text; a tap opens a generated "Dropdown List" child
// (one item per option) above a full-screen "Blocker" under the root canvas. Choosing an
// item or tapping the blocker closes the list (both objects are destroyed).
#include <memory>
#include <string>
#include <vector>

#include "engine/media/image.h"
#include "engine/services/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;
class Image;

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    std::vector<OptionData> options;
    Event<int> onValueChanged;
    Handle<Text> captionText;
    Handle<Image> captionImage;

    // Look of the generated list.
    float itemHeight = 96;
    float itemFontSize = 36;
    int maxVisibleItems = 6;
    Color listColor = Color::white();
    Color itemTextColor{30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    Color selectedItemColor{1.0f, 0x5E / 255.0f, 0x24 / 255.0f, 1};

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return list_.IsAlive(); }
    SceneObject* dropdownList() const { return list_.Get(); }
    SceneObject* blocker() const { return blocker_.Get(); }

    void OnPointerClick(PointerEventData& e) override;
    void LoadFields(const Fields& fields) override;

protected:
    void Start() override { RefreshShownValue(); }
    void OnDisable() override;
    // Hooks for extended drop-downs: they run the list's own handling, then add theirs.
    virtual SceneObject* CreateBlocker(SceneObject& rootCanvas);
    virtual void DestroyBlocker(SceneObject* blocker);
    virtual SceneObject* CreateDropdownList();
    virtual void DestroyDropdownList(SceneObject* list);
    virtual void OnSelectItem(int index);

private:
    void Set(int v, bool notify);
    int value_ = 0;
    Handle<SceneObject> list_;
    Handle<SceneObject> blocker_;
};

}  // namespace engine
