#pragma once
// CodeInputView: the challenge code, typed, read from a QR code or (in development builds) one
// of the test decks; continue checks it on the server.
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/handle.h"
#include "screens/onboarding_services.h"

namespace engine {
class Button;
class Dropdown;
class InputField;
class SceneObject;
class Text;
}  // namespace engine

namespace kelvara::screens {

class CodeInputView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.CodeInputView";

    engine::Handle<engine::InputField> codeInput;
    engine::Handle<engine::Dropdown> testDeckDropdown;
    engine::Handle<engine::SceneObject> testDeckText;
    engine::Handle<engine::SceneObject> codeSelectedArrow;
    engine::Handle<engine::SceneObject> testDeckSelectedArrow;
    engine::Handle<engine::Button> continueButton;
    engine::Handle<engine::Button> qrCodeButton;
    engine::Handle<engine::Text> serverUrl;
    // (code, label) of the three test decks; the codes come from configuration.
    std::vector<std::pair<std::string, std::string>> testDeckOptions;

    static const std::vector<std::string>& TestDeckLabels();

    void Init() override;
    void Activate() override;
    void LoadFields(const engine::Fields& fields) override;

    // The typed text with the drop-down at option 0, else the chosen test deck's code.
    std::string GetCode() const;
    void SetCodeInputText(const std::string& text);

    engine::Task<> Continue();

private:
    void OnTestDeckChanged(int option);
    void OnCodeChanged(const std::string& text);
    static void Show(const engine::Handle<engine::SceneObject>& o, bool shown);
};

}  // namespace kelvara::screens
