/*
 * Builds one small, fully known model in memory, whose ids and counts the tests rely on as literal
 * numbers. Changing a value here therefore means checking the expectations in each test that uses
 * it. The caller owns the returned model.
 */
#pragma once
// A game state model filled by hand, for the look-up services that read it.
#include <memory>

#include "model/game_state_model.h"

namespace kelvara::testing {

inline std::unique_ptr<model::GameStateModel> FilledModel() {
    model::GameStateModelContext c;
    c.apiBaseUrl = "http://127.0.0.1:9/api/";
    c.configuredLanguage = [] { return std::string("En"); };
    c.userGuid = [] { return std::string("0b8d3c4e-1f2a-4b5c-8d7e-6f5a4b3c2d1e"); };
    // Square brackets mark a text that went through the model's own localizer, which lets a test
    // tell it from one translated elsewhere.
    c.localize = [](const std::string& key) { return "[" + key + "]"; };
    auto m = std::make_unique<model::GameStateModel>(std::move(c));

    auto sp = [](int id, int number) {
        auto s = std::make_shared<model::SuperpowerModel>();
        s->Id = id;
        s->SuperPowerNumber = number;
        return s;
    };
    m->Superpowers = {sp(10, 1), sp(11, 2)};
    // State ids are the card id plus 100, so mixing up a card with its state shows at once: card 3
    // has state 103.
    auto card = [](int id, int superpower, std::optional<int> goal, model::CardPlayState state) {
        auto s = std::make_shared<model::CardState>();
        s->Id = 100 + id;
        s->State = state;
        s->Card = std::make_shared<model::CardModel>();
        s->Card->Id = id;
        s->Card->SuperpowerId = superpower;
        s->Card->GoalId = goal;
        s->Card->SystemName = "card_" + std::to_string(id);
        return s;
    };
    using P = model::CardPlayState;
    // The goals cover absent, zero and non-zero, and the states give two cards in hand, one
    // discarded and one played.
    m->Deck = {card(1, 2, std::nullopt, P::InHand), card(2, 1, 0, P::Discarded), card(3, 2, 7, P::InHand),
               card(4, 2, std::nullopt, P::Played)};
    auto challenge = std::make_shared<model::ChallengeModel>();
    challenge->Id = 5;
    challenge->Title = "challenge_winter";
    challenge->DB = "acme";
    // Gives level ids 51, 52 and 49, the last one for the negative level number.
    for (int n : {1, 2, -1}) {
        auto l = std::make_shared<model::LevelModel>();
        l->Id = 50 + n;
        l->LevelNumber = n;
        challenge->Levels.push_back(l);
    }
    m->ChallengeModel = challenge;
    auto team = std::make_shared<model::TeamState>();
    team->Id = 7;
    team->Team = std::make_shared<model::TeamModel>();
    team->Team->Code = "owls";
    team->Team->Title = "team_owls";
    for (int id : {42, 43}) {
        auto u = std::make_shared<model::OtherUser>();
        u->Id = id;
        team->Users.push_back(u);
    }
    m->Teams = {team};
    // Must equal the id of a team in the list, as it selects the player's current team.
    m->TeamStateId = 7;
    m->Database = "acme";
    return m;
}

}  // namespace kelvara::testing
