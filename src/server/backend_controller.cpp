/*
 * Builds one HTTP request per operation, sends it and hands back a typed result. Each operation
 * appends its route to apiBaseUrl, awaits Fetch and looks at Answer::value: when that is empty the
 * reason is logged, and the operation decides between raising ReconnectRequested, throwing and
 * just returning a failure result. SetAppContext has to run before the first request, because the
 * address and the player's key are read from the members at the time of the call.
 * FetchInitialState stores the organization code that SetUserDetails sends later.
 */
#include "server/backend_controller.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <stdexcept>

#include "core/system_language.h"
#include "engine/http/http_client.h"
#include "engine/http/url.h"
#include "engine/json/json.h"
#include "engine/services/log.h"
#include "server/answer_shape.h"

namespace kelvara::server {

namespace {

// Why an operation failed, as one line for the error log.
struct Failure {
    std::string text;
};

template <class T>
struct Answer {
    std::optional<T> value;
    Failure failure;
    long refusedStatus = 0;  // a 4xx answer: the server was reached and said no
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Sends the request; on success reads the body as T. Connection failures, HTTP error statuses
// and unreadable bodies all end as a failure text.
// With a shape, a well-formed answer that lacks what the shape requires is a failure too.
template <class T>
engine::Task<Answer<T>> Fetch(engine::HttpTransport* transport, engine::WebRequest request,
                              const AnswerShape* shape = nullptr) {
    engine::HttpResponse response = co_await request.SendAsync({}, *transport);
    Answer<T> answer;
    if (!response.ok()) {
        answer.failure.text = response.ErrorText();
        // Only a status from 400 to 499 counts as a refusal: 404 is stored as 404, while 503 or a
        // broken connection leaves 0. ChangeCardState depends on this difference.
        if (response.kind == engine::HttpResultKind::HttpError && response.status >= 400 &&
            response.status < 500)
            answer.refusedStatus = response.status;
        co_return answer;
    }
    // For these types the body is not looked at, so a successful status is enough even when the
    // body is empty or is not JSON.
    if constexpr (std::is_void_v<T> || std::is_same_v<T, std::monostate>) {
        answer.value.emplace();
    } else {
        // Reading comes before the shape check, because FirstMissing leaves text that is not JSON
        // to the reader. The value is handed out only after both, so a missing list cannot pass as
        // an empty one.
        auto read = engine::json::Read<T>(response.body);
        if (!read) {
            answer.failure.text = "Cannot read the answer: " + read.error().message;
            co_return answer;
        }
        // Read as the record, but a list the state is replaced with was absent or null.
        if (auto missing = shape ? shape->FirstMissing(response.body) : std::nullopt) {
            answer.failure.text = "The answer " + *missing;
            co_return answer;
        }
        answer.value.emplace(std::move(read).value());
    }
    co_return answer;
}

void LogFailure(std::string_view operation, const Failure& failure) {
    engine::Log::Error(std::string(operation) + " failed: " + failure.text);
}

// The shortest digits that read back to the same value, laid out as the device runtime does:
// fixed notation for exponents from -5 to 14, otherwise "d.dddE+XX".
template <class F>
std::string ShortestText(F value) {
    // NaN is the one value that differs from itself. The special values are handled first because
    // std::to_chars writes them as "nan" and "inf", which have no exponent part to split off
    // below.
    if (value != value) return "NaN";
    if (value == std::numeric_limits<F>::infinity()) return "Infinity";
    if (value == -std::numeric_limits<F>::infinity()) return "-Infinity";
    char buffer[64];
    // The digits depend on the type F: 0.1f gives 1e-01, but the same float widened to double
    // would give 1.0000000149011612e-01. A float must therefore reach this point as a float.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, end);  // "-d.ddde+XX"
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits = sci.substr(0, e);
    // Without the point, digits and exponent describe the value: 1.25e+02 becomes "125" and 2, so
    // the point belongs after the third digit.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    if (digits == "0") return negative ? "-0" : "0";
    std::string out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            // 0.00125 has digits "125" and exponent -3, so two zeros go between the point and the
            // digits.
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            // All digits lie left of the point and zeros fill the missing places: 1500 has digits
            // "15" and exponent 3, so 3 + 1 - 2 = 2 zeros follow.
            out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            // 12.5 has digits "125" and exponent 1, so the point goes after 1 + 1 = 2 digits. The
            // test above guarantees a digit for the fraction.
            out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                  digits.substr(static_cast<size_t>(exponent) + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        // The sign is written apart so that the exponent can be padded to two digits: 1e-07
        // becomes "1E-07" and 2.5e+20 becomes "2.5E+20", while a three-digit exponent such as 100
        // stays as it is.
        std::string ex = std::to_string(exponent < 0 ? -exponent : exponent);
        if (ex.size() < 2) ex = "0" + ex;
        out += std::string("E") + (exponent < 0 ? "-" : "+") + ex;
    }
    return negative ? "-" + out : out;
}

// Decimal separator and minus sign of a culture name ("de-DE", "de_DE.UTF-8", "C").
std::pair<std::string, std::string> CultureSymbols(std::string culture) {
    // The encoding is cut off before the comparison, so "C.UTF-8" is recognized as "C", and
    // "de_DE.UTF-8" goes on as "de_DE" to become the language tag "de-DE".
    if (size_t cut = culture.find_first_of(".@"); cut != std::string::npos) culture.erase(cut);
    if (culture.empty() || culture == "C" || culture == "POSIX") return {".", "-"};
    std::replace(culture.begin(), culture.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(culture, status);
    if (U_FAILURE(status) || locale.isBogus()) return {".", "-"};
    status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return {".", "-"};
    std::string decimal, minus;
    // The symbols are strings and not single characters, since some cultures use a minus sign such
    // as U+2212, which takes three bytes in UTF-8.
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(decimal);
    symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol).toUTF8String(minus);
    if (decimal.empty()) decimal = ".";
    if (minus.empty()) minus = "-";
    return {decimal, minus};
}

// Works in one pass, so inserted symbols are not replaced again: with "," as the separator "-1.5"
// becomes "-1,5". The minus of an exponent is swapped too, and no digit grouping is added.
std::string Localize(std::string invariant, const std::string& culture) {
    auto [decimal, minus] = CultureSymbols(culture);
    std::string out;
    for (char c : invariant) {
        if (c == '.')
            out += decimal;
        else if (c == '-')
            out += minus;
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

// Only the address is kept, so the transport must outlive this object and the requests it has
// under way.
BackendController::BackendController(engine::HttpTransport& transport) : transport_(&transport) {}

// The base address is joined to the routes without adding a slash, so it must bring its own. The
// key is lower-cased once here, before routes and form fields use it.
void BackendController::SetAppContext(std::string apiBaseUrl_, std::string userIdentityKey_,
                                      std::string language_) {
    apiBaseUrl = std::move(apiBaseUrl_);
    userIdentityKey = Lower(std::move(userIdentityKey_));
    language = std::move(language_);
}

void BackendController::SetCloudMessaging(std::shared_ptr<engine::CloudMessaging> cloudMessaging) {
    cloudMessaging_ = std::move(cloudMessaging);
}

void BackendController::SetCulture(std::string culture) {
    culture_ = std::move(culture);
}

std::string BackendController::FormatInvariant(float value) {
    return ShortestText(value);
}
std::string BackendController::FormatInvariant(double value) {
    return ShortestText(value);
}
std::string BackendController::FormatForCulture(float value) const {
    return Localize(ShortestText(value), culture_.empty() ? core::SystemLanguage() : culture_);
}
std::string BackendController::FormatForCulture(double value) const {
    return Localize(ShortestText(value), culture_.empty() ? core::SystemLanguage() : culture_);
}

engine::Task<bool> BackendController::SetUserDetails(UserDetails properties) {
    engine::WWWForm form;
    form.AddField("organizationName", organizationName);
    form.AddField("userIdentityKey", userIdentityKey);
    for (auto& [key, value] : properties) {
        // A value of none sends no field at all, whereas an empty text is sent as an empty field.
        if (!value) continue;
        if (auto* text = std::get_if<std::string>(&*value))
            form.AddField(key, *text);
        else
            form.AddField(key, std::get<bool>(*value) ? "True" : "False");
    }
    auto answer =
        co_await Fetch<std::monostate>(transport_, engine::WebRequest::Post(apiBaseUrl + "users", form));
    if (!answer.value) {
        // Logged before the throw because a caller that does not await the task never sees the
        // exception.
        LogFailure("SetUserDetails", answer.failure);
        throw std::runtime_error("SetUserDetails failed: " + answer.failure.text);
    }
    co_return true;
}

engine::Task<> BackendController::PushTokenAuthorize() {
    // Turns the callback of GetToken into something that can be awaited. A missing client fails
    // the same source, so both cases end in the one catch block below.
    engine::TaskCompletionSource<std::string> tokenSource;
    if (!cloudMessaging_) {
        tokenSource.TrySetException(std::make_exception_ptr(std::runtime_error("no cloud messaging client")));
    } else {
        cloudMessaging_->GetToken([tokenSource](std::optional<std::string> token, std::string error) mutable {
            if (token)
                tokenSource.TrySetResult(std::move(*token));
            else
                tokenSource.TrySetException(std::make_exception_ptr(std::runtime_error(error)));
        });
    }
    std::string token;
    try {
        token = co_await tokenSource.GetTask();
    } catch (const std::exception& e) {
        // Rethrowing fails the whole task without a reconnect request, as the game server has not
        // been contacted at this point.
        engine::Log::Error(std::string("PushTokenAuthorize failed: no push token: ") + e.what());
        throw;
    }
    engine::WWWForm form;
    form.AddField("token", token);
    auto answer = co_await Fetch<std::monostate>(
        transport_, engine::WebRequest::Post(apiBaseUrl + "gamestate/pushtoken/" + userIdentityKey, form));
    if (!answer.value) {
        LogFailure("PushTokenAuthorize", answer.failure);
        ReconnectRequested.Invoke();
    }
}

engine::Task<bool> BackendController::RemoveUserData(int userId, std::string userGuid) {
    engine::WWWForm form;
    form.AddField("guid", Lower(userGuid));
    auto answer = co_await Fetch<std::monostate>(
        transport_,
        engine::WebRequest::Post(apiBaseUrl + "users/removeuserdata/" + std::to_string(userId), form));
    if (!answer.value) {
        LogFailure("RemoveUserData", answer.failure);
        ReconnectRequested.Invoke();
        co_return false;
    }
    co_return true;
}

engine::Task<std::shared_ptr<CardActionPayload>> BackendController::ChangeCardState(
    int cardStateToChangeId, int newCardState, float sliderFeedback, std::string textFeedback,
    std::string multiChoiceFeedback, std::string photoUrl, std::string quizAnswer,
    std::optional<model::TimeSpan> lengthOfTimePlayed) {
    engine::WWWForm form;
    form.AddField("cardStateId", std::to_string(cardStateToChangeId));
    form.AddField("newCardState", std::to_string(newCardState));
    // This field and the playing time follow the culture, so 0.5 goes out as "0,5" under "de-DE",
    // whereas UpdateTimeInApp writes a point in any culture.
    form.AddField("sliderFeedback", FormatForCulture(sliderFeedback));
    if (!textFeedback.empty()) form.AddField("textFeedback", textFeedback);
    if (!multiChoiceFeedback.empty()) form.AddField("multiChoiceFeedback", multiChoiceFeedback);
    if (!photoUrl.empty()) form.AddField("imageUrl", photoUrl);
    if (!quizAnswer.empty()) form.AddField("quizAnswer", quizAnswer);
    // Converts to seconds with a fraction, so a playing time of 1500 milliseconds is written as
    // 1.5 before the culture's separator is applied.
    if (lengthOfTimePlayed)
        form.AddField("lengthOfTimePlayed",
                      FormatForCulture(std::chrono::duration<double>(*lengthOfTimePlayed).count()));
    auto answer = co_await Fetch<CardActionPayload>(
        transport_, engine::WebRequest::Post(apiBaseUrl + "gamestate/" + userIdentityKey, form),
        &CardActionAnswerShape());
    // Set before the value is looked at, so a success or a lost connection clears an earlier
    // refusal. LastCardActionRefused has to be read before the next call finishes.
    lastCardActionRefused_ = answer.refusedStatus != 0;
    if (!answer.value) {
        LogFailure("ChangeCardState", answer.failure);
        // A refusal is an answer, not a lost connection: the card screens tell the player.
        if (!lastCardActionRefused_) ReconnectRequested.Invoke();
        co_return nullptr;
    }
    co_return std::make_shared<CardActionPayload>(std::move(*answer.value));
}

// None means the request failed, while an empty list is a real answer. ListAnswerShape keeps the
// two apart by refusing a body whose root is not a list, such as null.
engine::Task<std::optional<model::CardStateList>> BackendController::UpdateCardStates() {
    auto answer = co_await Fetch<model::CardStateList>(
        transport_, engine::WebRequest::Post(apiBaseUrl + "gamestate/update_cards/" + userIdentityKey, {}),
        &ListAnswerShape());
    if (!answer.value) {
        LogFailure("UpdateCardStates", answer.failure);
        ReconnectRequested.Invoke();
        co_return std::nullopt;
    }
    co_return std::move(answer.value);
}

// A failure is only logged. The seconds are not stored or sent again here, so a caller that gets
// null has to deal with them itself.
engine::Task<std::shared_ptr<TimeActionAPIResults>> BackendController::UpdateTimeInApp(
    float additionalTimeInApp) {
    engine::WWWForm form;
    form.AddField("TimeInApp", FormatInvariant(additionalTimeInApp));
    auto answer = co_await Fetch<TimeActionAPIResults>(
        transport_, engine::WebRequest::Post(apiBaseUrl + "gamestate/" + userIdentityKey + "/time", form));
    if (!answer.value) {
        LogFailure("UpdateTimeInApp", answer.failure);
        co_return nullptr;
    }
    co_return std::make_shared<TimeActionAPIResults>(std::move(*answer.value));
}

engine::Task<std::pair<std::optional<model::TeamStateList>, std::optional<std::string>>>
BackendController::UpdateTeamStates() {
    engine::WWWForm form;
    form.AddField("userIdentityKey", userIdentityKey);
    auto answer = co_await Fetch<model::TeamStateList>(
        transport_, engine::WebRequest::Post(apiBaseUrl + "gamestate/update_teams/" + userIdentityKey, form),
        &ListAnswerShape());
    if (!answer.value) {
        LogFailure("UpdateTeamStates", answer.failure);
        ReconnectRequested.Invoke();
        co_return std::pair<std::optional<model::TeamStateList>, std::optional<std::string>>{};
    }
    co_return std::pair<std::optional<model::TeamStateList>, std::optional<std::string>>{
        std::move(answer.value), std::nullopt};
}

engine::Task<std::pair<ResponseStatus, std::shared_ptr<GameStateAPIResults>>>
BackendController::FetchInitialState(std::string challengeCode) {
    using Result = std::pair<ResponseStatus, std::shared_ptr<GameStateAPIResults>>;
    std::string uri = engine::BuildUri(apiBaseUrl + "gamestate/" + userIdentityKey,
                                       {{"challengeCode", challengeCode}, {"language", language}});
    auto answer =
        co_await Fetch<GameStateAnswer>(transport_, engine::WebRequest::Get(uri), &GameStateAnswerShape());
    if (!answer.value) {
        LogFailure("FetchInitialState", answer.failure);
        ReconnectRequested.Invoke();
        co_return Result{ResponseStatus::CONNECTION_ERROR, nullptr};
    }
    auto& [status, state] = *answer.value;
    // GameStateAnswer allows a null state, hence the test before the access. With
    // CurrentAPIVersion at 4 a state of version 5 is refused, while 4 and lower versions pass.
    if (state && state->Version > CurrentAPIVersion) {
        engine::Log::Error("Using wrong API! Please check your endpoint or upgrade app.");
        co_return Result{ResponseStatus::API_VERSION_MISMATCH, nullptr};
    }
    // Runs after the version check, so a refused state leaves organizationName as it was; so does
    // an answer without a state.
    if (state) organizationName = state->OrganizationCode;
    co_return Result{status.status, state};
}

engine::Task<std::shared_ptr<ProfileScreenInfoPayload>> BackendController::GetProfileScreenInfo() {
    auto answer = co_await Fetch<ProfileScreenInfoPayload>(
        transport_, engine::WebRequest::Get(apiBaseUrl + "gamestate/profile_info/" + userIdentityKey));
    if (!answer.value) {
        LogFailure("GetProfileScreenInfo", answer.failure);
        co_return nullptr;
    }
    co_return std::make_shared<ProfileScreenInfoPayload>(std::move(*answer.value));
}

engine::Task<LoginResult> BackendController::CheckLogin() {
    // Only an answer that says so is "not logged in": the caller erases the player's settings on it.
    auto answer = co_await Fetch<UserAuthPayload>(
        transport_, engine::WebRequest::Get(apiBaseUrl + "gamestate/user_exists/" + userIdentityKey),
        &LoginAnswerShape());
    // UserAuthPayload starts with IsLoggedIn false, so without the shape an answer of {} would
    // read as NotLoggedIn. With it such an answer ends here as Failed.
    if (!answer.value) {
        engine::Log::Error("Unable To Login. Exception was thrown.");
        LogFailure("Login", answer.failure);
        co_return LoginResult::Failed;
    }
    co_return answer.value->IsLoggedIn ? LoginResult::LoggedIn : LoginResult::NotLoggedIn;
}

engine::Task<bool> BackendController::Login() {
    auto checking = CheckLogin();
    co_return co_await checking == LoginResult::LoggedIn;
}

// False covers both a code the server turned down and a request that failed; only the latter
// raises ReconnectRequested.
engine::Task<bool> BackendController::ValidateTeamCode(std::string challengeCode) {
    std::string uri =
        engine::BuildUri(apiBaseUrl + "gamestate/code_validation", {{"challengeCode", challengeCode}});
    auto answer = co_await Fetch<StatusPayload>(transport_, engine::WebRequest::Get(uri));
    if (!answer.value) {
        LogFailure("ValidateTeamCode", answer.failure);
        ReconnectRequested.Invoke();
        co_return false;
    }
    co_return answer.value->status == ResponseStatus::OK;
}

engine::Task<bool> BackendController::SavePhotoUrl(int cardId, std::string photoUrl) {
    std::string uri = engine::BuildUri(apiBaseUrl + "gamestate/save_photo_url/" + userIdentityKey,
                                       {{"cardId", std::to_string(cardId)}, {"photoUrl", photoUrl}});
    auto answer = co_await Fetch<StatusPayload>(transport_, engine::WebRequest::Get(uri));
    if (!answer.value) {
        LogFailure("SavePhotoUrl", answer.failure);
        ReconnectRequested.Invoke();
        co_return false;
    }
    co_return answer.value->status == ResponseStatus::OK;
}

engine::Task<std::pair<bool, std::optional<std::string>>> BackendController::QuizValidate(
    int cardId, std::string answerText) {
    using Result = std::pair<bool, std::optional<std::string>>;
    std::string uri = engine::BuildUri(apiBaseUrl + "gamestate/quiz/validate/" + userIdentityKey,
                                       {{"cardId", std::to_string(cardId)}, {"answer", answerText}});
    auto answer = co_await Fetch<QuizValidateAnswer>(transport_, engine::WebRequest::Get(uri));
    if (!answer.value) {
        LogFailure("QuizValidate", answer.failure);
        ReconnectRequested.Invoke();
        co_return Result{false, std::nullopt};
    }
    // On success the second element is set even when the text is empty, because the record holds a
    // plain string. None therefore means that the check itself failed.
    co_return Result{answer.value->first, std::move(answer.value->second)};
}

}  // namespace kelvara::server
