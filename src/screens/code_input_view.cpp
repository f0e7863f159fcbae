/*
 * Takes a team code from one of two sources, a typed field or a test deck drop-down, and checks it
 * through the game state model. Init wires the widgets' events; the two change handlers keep the
 * sources exclusive, each resetting the other when a real choice is made. GetCode resolves
 * whichever source is in force, and Continue sends the result for validation, then opens user
 * creation or reports a wrong code. Widget handles may be empty, so they are tested before use.
 */
#include "screens/code_input_view.h"

#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/game_state_model.h"
#include "screens/message_targets.h"
#include "screens/scan_qr_code_view.h"
#include "screens/user_creation_view.h"
#include "screens/views_controller.h"

namespace kelvara::screens {

const std::vector<std::string>& CodeInputView::TestDeckLabels() {
    static const std::vector<std::string> labels{"Zufriedenheit", "Besser arbeiten", "Spezialisieren"};
    return labels;
}

void CodeInputView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    codeInput = f.GetRef<engine::InputField>("codeInput");
    testDeckDropdown = f.GetRef<engine::Dropdown>("testDeckDropdown");
    testDeckText = f.GetRef("testDeckText");
    codeSelectedArrow = f.GetRef("codeSelectedArrow");
    testDeckSelectedArrow = f.GetRef("testDeckSelectedArrow");
    continueButton = f.GetRef<engine::Button>("continueButton");
    qrCodeButton = f.GetRef<engine::Button>("qrCodeButton");
    serverUrl = f.GetRef<engine::Text>("serverUrl");
}

void CodeInputView::Show(const engine::Handle<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

void CodeInputView::Init() {
    const auto& general = Config().General();
    testDeckOptions.clear();
    const auto& labels = TestDeckLabels();
    // A label without a configured code gets an empty one: two codes for the three labels leave
    // testDeckOptions[2] as ("", "Spezialisieren").
    for (size_t i = 0; i < labels.size(); ++i)
        testDeckOptions.emplace_back(
            i < general.testDeckCodes.size() ? general.testDeckCodes[i] : std::string(), labels[i]);

    if (general.disableTestDeckSelection) {
        if (testDeckDropdown) testDeckDropdown->gameObject().SetActive(false);
        Show(testDeckText, false);
        // Only the images are switched off here, so the arrows stay invisible even when a change
        // handler later activates their objects.
        for (auto* marker : {codeSelectedArrow.Get(), testDeckSelectedArrow.Get()})
            if (marker)
                if (auto* image = marker->GetComponent<engine::Image>()) image->SetEnabled(false);
    }
    Show(codeSelectedArrow, false);
    Show(testDeckSelectedArrow, false);

    // The callbacks hold a handle instead of a raw pointer and test it, so an event after the view
    // is gone does nothing.
    engine::Handle<CodeInputView> self(this);
    if (testDeckDropdown) {
        testDeckDropdown->AddOptions(labels);
        testDeckDropdown->onValueChanged.Add([self](int option) {
            if (self) self->OnTestDeckChanged(option);
        });
    }
    if (codeInput)
        codeInput->onValueChanged.Add([self](const std::string& text) {
            if (self) self->OnCodeChanged(text);
        });
    if (continueButton)
        continueButton->onClick.Add([self] {
            if (self) self->Continue().Forget();
        });
    if (qrCodeButton)
        qrCodeButton->onClick.Add([self] {
            if (!self) return;
            if (auto* views = self->Services().views) views->Activate<ScanQRCodeView>();
        });
}

void CodeInputView::Activate() {
    OnboardingView::Activate();
    if (!serverUrl) return;
    auto& backend = Config().BackendConnection();
    serverUrl->SetText("Server Url: " + backend.WebApiName() + "\n" + backend.WebApiBaseUrl);
    serverUrl->gameObject().SetActive(core::BackendConnectionConfigModel::IsDev());
}

void CodeInputView::OnTestDeckChanged(int option) {
    // Option 0 means no deck. Returning here also ends the exchange with OnCodeChanged, whose
    // SetValue(0) could otherwise come back and clear the text just typed.
    if (option <= 0) return;
    if (codeInput) codeInput->SetText("");
    Show(codeSelectedArrow, false);
    Show(testDeckSelectedArrow, true);
}

void CodeInputView::OnCodeChanged(const std::string& text) {
    // Empty text is what OnTestDeckChanged writes; reacting to it would undo the deck just chosen.
    if (text.empty()) return;
    if (testDeckDropdown) testDeckDropdown->SetValue(0);
    Show(codeSelectedArrow, true);
    Show(testDeckSelectedArrow, false);
}

std::string CodeInputView::GetCode() const {
    int option = testDeckDropdown ? testDeckDropdown->value() : 0;
    if (option <= 0) return codeInput ? codeInput->text() : std::string();
    // The decks start at option 1, so option 2 reads testDeckOptions[1]. An option past the list
    // gives an empty code.
    size_t index = static_cast<size_t>(option - 1);
    return index < testDeckOptions.size() ? testDeckOptions[index].first : std::string();
}

void CodeInputView::SetCodeInputText(const std::string& text) {
    if (codeInput) codeInput->SetText(text);
}

engine::Task<> CodeInputView::Continue() {
    engine::Handle<CodeInputView> self(this);
    model::GameStateModel* model = Services().gameState;
    if (!model) {
        engine::Log::Warning("CodeInputView: no game state model to check the code with");
        co_return;
    }
    ShowLoadBar();
    bool valid = co_await model->ValidateTeamCode(GetCode());
    // The view may be destroyed during the server check; nothing of it may be touched before this
    // test.
    if (!self) co_return;
    HideLoadBar();
    if (valid) {
        if (auto* views = Services().views) views->Activate<UserCreationView>();
        co_return;
    }
    ExecuteOnAppContext<IRegisterErrorsHandling>(
        [](IRegisterErrorsHandling& t) { t.OnWrongInputCodeEntered(); });
}

}  // namespace kelvara::screens
