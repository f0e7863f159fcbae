#pragma once
// The ring chart of the hand screen: one radial segment per superpower, each filled to the
// running total of the shares up to its own, so each shows as the arc after the one before.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
namespace kelvara::model {
class GameStateModel;
struct SuperpowerModel;
}  // namespace kelvara::model

namespace tiralo {

class CircularChart;

class CircularChartItem : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.Charts.CircularChartItem";

    float RelativeScale = 0;
    float MinAngle = 0;
    float MaxAngle = 0;
    float OutterRadius = 0;
    float InnerRadius = 0;
    engine::Handle<CircularChart> Parent;
    std::shared_ptr<void> Data;
    float fillValue = 0;

    void SetValue(float offset, float value, const std::string& description, std::shared_ptr<void> data);
    void Select();
    void Deselect();
    void SetAndOrientateDescriptionLabel(const std::string& description);

    engine::Image* image();
    engine::Text* description();

private:
    engine::Tween fill_;
};

class CircularChartItems : public std::vector<engine::Handle<CircularChartItem>> {
public:
    // The sum of RelativeScale of items start..end inclusive; 0 for an empty list. Throws
    // std::out_of_range "start out of range!" or "end out of range!".
    float GetOffset(int start, int end) const;
};

class CircularChart : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.Charts.CircularChart";
    static constexpr const char* kItemTemplate = "Prefabs/CircularChartItemSings";

    std::optional<float> Maximum;
    CircularChartItems items;
    CircularChartItems itemsTeam;
    engine::Handle<engine::SceneObject> itemsContainer;
    engine::Handle<engine::Image> shadowRenderer;
    bool inited = false;
    bool IsNotSelectable = false;

    std::shared_ptr<void> SelectedValue() const { return selectedValue_; }
    void SetSelectedValue(std::shared_ptr<void> value);
    engine::Event<std::shared_ptr<void>> SelectedValueChanged;

    // The superpower list and the sings per level come from the model (the context's by default).
    void SetModel(kelvara::model::GameStateModel* model) { model_ = model; }

    void Activate(int levelNum, float singsGoal);
    CircularChartItem* CreateItem(engine::Color color, std::shared_ptr<void> data,
                                  const std::string& templatePath, bool isTeam);
    int GetUserSingsForSuperpower(int levelNumber, int singId) const;
    void Select(int index);

protected:
    void OnDestroy() override { SelectedValueChanged.RemoveAll(); }

private:
    kelvara::model::GameStateModel* model() const;
    kelvara::model::GameStateModel* model_ = nullptr;
    std::shared_ptr<void> selectedValue_;
};

}  // namespace tiralo
