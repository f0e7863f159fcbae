#pragma once
// The content a challenge is made of, as the reference server reads it from a JSON pack:
// superpowers, cards with their texts in every language, challenges with levels, teams,
// quests and missions, challenge codes, localized strings and the generated images.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvara::devserver {

// One text per language key ("En", "De", "Zh"); a missing language falls back to English.
struct LocalizedText {
    std::map<std::string, std::string> byLanguage;
    std::string In(const std::string& language) const;
};

struct CardTexts {
    std::string Title;
    std::string Description;
    std::optional<std::string> BackSideContent;
    std::optional<std::string> Question;
    std::optional<std::string> Label1, Label2, Label3, Label4;
};

struct QuizTexts {
    std::string Question, A, B, C, D;
};

struct QuizDef {
    int Id = 0;
    std::string Correct;  // "A" to "D"
    std::map<std::string, QuizTexts> texts;
};

struct CardDef {
    int Id = 0;
    std::string SystemName;
    int SuperpowerId = 0;  // a superpower's SuperPowerNumber
    std::optional<int> GoalId;
    bool IsGeneric = false;
    int Sings = 0;
    std::optional<int> Rarity;
    int Time = 0;
    std::string CreatedBy;
    std::string IllustrationPath;
    int Frequency = 0;
    bool PhotoEvidence = false;
    int Feedback = 0;
    std::map<std::string, CardTexts> texts;
    std::optional<QuizDef> quiz;
    const CardTexts& TextsIn(const std::string& language) const;
};

struct SuperpowerDef {
    int Id = 0;
    int SuperPowerNumber = 0;
    std::string SystemName, PrimaryColor, SecondaryColor, Name, Description;
    int Points = 0;
};

struct LevelDef {
    int Id = 0;
    std::string SystemName, Title, Description;
    int SingsGoal = 0;
    int LevelNumber = 0;
    int SingLimit = 0, IdOfAssociatedPack = 0, SingMultiplicator = 0;
    int PercentSpecificCards = 0, PercentGenericCards = 0;
    bool IncludeExpertPacks = false;
};

struct MateDef {
    std::string UserName, UserMotto, PlayerAvatarPath;
    int Sings = 0;  // sings the simulated mate has gathered when the database is seeded
};

struct TeamDef {
    int Id = 0;
    std::string SystemName, Code, LogoPath, Title, Description, Color, Startmsg;
    int Points = 0;  // starting score
    std::vector<MateDef> Mates;
};

enum class ObjectiveKind : int {
    PlaySuperpowerCards = 0,  // play Target cards of the objective's superpower
    PlayAnyCards = 1,         // play Target cards of any superpower
    EarnSuperpowerSings = 2,  // earn Target sings of the objective's superpower
};

struct ObjectiveDef {
    int Id = 0;
    ObjectiveKind Type = ObjectiveKind::PlayAnyCards;
    std::string SuperPowerSystemName;
    int Target = 1;
    LocalizedText Description;
};

struct QuestDef {
    int Id = 0;
    LocalizedText Title, Description;
    int DurationDays = 7;  // end date = challenge start + this many days
    std::vector<ObjectiveDef> Objectives;
};

struct ChallengeDef {
    int Id = 0;
    std::string SystemName, Title, DB, StartupLogoFilename;
    int DiscardsPerDay = 3;
    bool Multiplayer = true;
    int HandSize = 5;
    int DurationDays = 28;
    std::vector<LevelDef> Levels;  // in content order; the bonus level has LevelNumber -1
    std::vector<TeamDef> Teams;
    std::vector<int> Deck;  // card ids, in dealing order
    std::vector<QuestDef> Quests, Missions;
    // Levels in playing order: numbered levels ascending, then the bonus level.
    std::vector<const LevelDef*> LevelsInOrder() const;
};

struct CodeDef {
    std::string Code;
    int ChallengeId = 0;
    std::optional<int> TeamId;  // a team code joins that team, a challenge code balances teams
    std::string Description;
};

struct StringDef {
    int Id = 0;
    std::string Key, En, De, Zh;
};

struct AvatarDef {
    std::string Name;  // object name without folder; stored as PNG
    std::string Initials;
    std::string ColorA, ColorB;
    int Shape = 0;
};

struct LogoDef {
    std::string FileName;  // with extension, as the challenge names it
    std::string Text;
    std::string ColorA, ColorB;
};

struct ContentPack {
    std::string Organization;
    std::vector<SuperpowerDef> Superpowers;
    std::map<int, CardDef> Cards;
    std::vector<ChallengeDef> Challenges;
    std::vector<CodeDef> Codes;
    std::vector<StringDef> Strings;
    std::map<std::string, std::vector<StringDef>> OrganizationStrings;
    std::vector<AvatarDef> Avatars;
    std::vector<LogoDef> Logos;

    const ChallengeDef* FindChallenge(int id) const;
    const CardDef* FindCard(int id) const;
    const CodeDef* FindCode(const std::string& code) const;
    const SuperpowerDef* FindSuperpower(int superPowerNumber) const;
    // The localized string of a key in a language, with the organisation's override first;
    // the key itself when the pack has no text for it.
    std::string Text(const std::string& key, const std::string& language) const;
};

// Reads and checks a pack; throws std::runtime_error naming the first fault found.
ContentPack LoadContentPack(const std::string& path);
ContentPack ParseContentPack(const std::string& jsonText);

}  // namespace kelvara::devserver
