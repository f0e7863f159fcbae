/*
 * Turns events from the screens into notices and sends them through ShowNotification to the one
 * PopUp. Flags and counters in StoredSettings decide which first-time notices are due and how a
 * discard is handled. A discard press leads to an explanation, a question or straight to
 * DiscardTopCard, which hands the work to the hand view. A new notice overwrites the one on show,
 * so the order of the checks decides what the player reads.
 */
#include "notifications/notification_controller.h"

#include "card_play/hand_view.h"
#include "core/config_models.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "model/game_state_model.h"
#include "notifications/pop_up.h"
#include "screens/base_view.h"

namespace kelvara::notifications {

void NotificationController::Awake() {
    s_instance = engine::Handle<NotificationController>(this);
}

void NotificationController::ShowNotification(NotificationType notificationType,
                                              const PopUpNotificationInfo& notificationInfo,
                                              bool skipLocalization) {
    // The int overload casts without a check, so other values can arrive here; they are ignored.
    if (notificationType != NotificationType::PopUp) return;
    PopUp* popUp = PopUp::Instance();
    if (!popUp) {
        engine::Log::Warning("NotificationController: no pop-up to show \"" + notificationInfo.title + "\"");
        return;
    }
    popUp->Show(notificationInfo, skipLocalization);
}

void NotificationController::ShowOkayOnly(const char* title, const char* text, const char* okeyTxt) {
    // The two empty strings are the confirm and cancel labels, whose buttons an okay-only notice
    // hides. An empty okeyTxt is replaced by the default key in PopUp::Show.
    ShowNotification(NotificationType::PopUp, PopUpNotificationInfo(true, title, text, "", "", okeyTxt),
                     false);
}

void NotificationController::OnWrongInputCodeEntered() {
    ShowOkayOnly("input_code_wrong_title", "input_code_wrong_description", PopUp::kDefaultOkayKey);
}

void NotificationController::OnWrongUserNameEntered() {
    ShowOkayOnly("user_creation_invalid_username_title", "user_creation_invalid_username_description",
                 PopUp::kDefaultOkayKey);
}

void NotificationController::OnTermsOfServiceNotAccepted() {
    ShowOkayOnly("user_creation_terms_not_accepted_title", "user_creation_terms_not_accepted_description",
                 PopUp::kDefaultOkayKey);
}

namespace {
using engine::StoredSettings;

// The one-time flags read "still due" while absent or 1.
bool StillDue(const char* key) {
    return !StoredSettings::HasKey(key) || StoredSettings::GetInt(key) == 1;
}
}  // namespace

void NotificationController::OnViewActivated(screens::BaseView* view) {
    if (!view) return;
    const std::string type = screens::ExactTypeName(*view);
    if (type != "HandView") {
        if (type == "PhotoEvidenceView" && StillDue(core::PrefKeys::photoEvidenceViewFirstTimePrefsKey)) {
            ShowOkayOnly("photo_evidence_manual_title", "photo_evidence_manual_text",
                         "photo_evidence_manual_okey_text");
            // Any stored value but 1 ends the notice, so 0 keeps the manual from coming up again.
            StoredSettings::SetInt(core::PrefKeys::photoEvidenceViewFirstTimePrefsKey, 0);
        }
        return;
    }

    // A level-up is being presented: its continue button activates the hand again and brings
    // the notices then, so none is stacked on the level-up (nor is this entry counted twice).
    if (auto* hand = dynamic_cast<card_play::HandView*>(view); hand && hand->IsPresentingLevelUp()) return;

    // Counts the hand screen's activations from 0; the explanation comes on the fifth, then -1.
    const char* counter = core::PrefKeys::cardsPlayedPrefKey;
    // The first activation stores 0, the next three raise it to 1, 2 and 3, and the fifth finds 3,
    // explains and stores -1. From then on neither branch below applies and the counter stays at
    // -1.
    if (!StoredSettings::HasKey(counter)) {
        StoredSettings::SetInt(counter, 0);
    } else if (int played = StoredSettings::GetInt(counter); played == 3) {
        ShowOkayOnly("hand_view_explain_title", "hand_view_explain_text", "hand_view_explain_okey_text");
        StoredSettings::SetInt(counter, -1);
    } else if (played != -1) {
        StoredSettings::SetInt(counter, played + 1);
    }

    // Independent of the counter: on the very first entry the counter is set to 0 and the welcome
    // is shown in the same call.
    if (StillDue(core::PrefKeys::handViewFirstTimeEnterPrefsKey)) {
        ShowOkayOnly("hand_view_welcome_title", "hand_view_welcome_text", "hand_view_okey_text");
        StoredSettings::SetInt(core::PrefKeys::handViewFirstTimeEnterPrefsKey, 0);
    }

    // Each notice replaces the one before: the player sees the last that applies.
    model::GameStateModel* state = Services().gameState;
    // Only the state notices below need the model; the counter and the first-time flags have been
    // handled by now.
    if (!state) return;
    if (state->HandState().empty()) ShowOkayOnly("hand_view_out_of_cards_title", "hand_");
    // An unset HasStarted or HasEnded raises nothing. With an empty hand in a challenge that has
    // ended, the out-of-cards notice is overwritten and the player reads that the challenge is
    // over.
    if (state->HasStarted && !*state->HasStarted)
        ShowOkayOnly("hand_view_challenge_not_started_title", "hand_view_challenge_not_started");
    if (state->HasEnded && *state->HasEnded)
        ShowOkayOnly("hand_view_challenge_ended_title", "hand_view_challenge_ended");
}

void NotificationController::OnDiscardPressed() {
    // A missing counter reads as 0 and so leads to the explanation. The counter is only read here:
    // -1 discards at once, 0 explains first, and anything below -1, such as -2, asks for
    // confirmation.
    const int discarded = StoredSettings::GetInt(core::TutorialConfigModel::key, 0);
    if (discarded == -1) {
        DiscardTopCard();
    } else if (discarded == 0) {
        Services().PlaySound("throwaway");
        // The button is pressed long after this method has returned, so the callback keeps a
        // handle rather than a bare pointer.
        engine::Handle<NotificationController> self(this);
        ShowNotification(
            NotificationType::PopUp,
            PopUpNotificationInfo(true, "hand_view_fisrt_discard_title", "hand_view_first_discard_text", "",
                                  "", "hand_view_first_discard_okey_text", {}, {},
                                  [self] {
                                      if (!self) return;
                                      self->Services().PlaySound("throwaway");
                                      // An okay callback replaces the pop-up's own hiding. The
                                      // question therefore takes over the pop-up while it is still
                                      // open, with no Hide in between.
                                      self->ShowDiscardConfirmation();
                                  }),
            false);
    } else if (discarded < -1) {
        Services().PlaySound("throwaway");
        ShowDiscardConfirmation();
    }
    // Above 0: the hand view is still counting a discard; nothing to do.
}

void NotificationController::ShowDiscardConfirmation() {
    engine::Handle<NotificationController> self(this);
    // No cancel callback is given, so cancelling just hides the pop-up; confirming runs the
    // discard and then hides it.
    ShowNotification(NotificationType::PopUp,
                     PopUpNotificationInfo(false, "discard_card_popUp_title", "discard_card_popUp_text",
                                           "discard_card_popUp_confirm", "discard_card_popUp_cancel", "",
                                           [self] {
                                               if (self) self->DiscardTopCard();
                                           }),
                     false);
}

void NotificationController::DiscardTopCard() {
    card_play::HandView* hand = card_play::HandView::Instance();
    if (!hand) {
        engine::Log::Warning("NotificationController: no hand view to discard from");
        return;
    }
    // The discard is an asynchronous task that is not awaited, so it may still be running when
    // this returns.
    hand->OnDiscardConfirmed().Forget();
}

}  // namespace kelvara::notifications
