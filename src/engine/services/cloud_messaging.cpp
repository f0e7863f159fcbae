/*
 * Keeps one push token of 64 lowercase hex digits in a text file and hands it out through a
 * callback. GetToken reports the stored line if it passes the format check; otherwise it makes a
 * new token, stores it and then reports it. Both callback methods call back before they return, on
 * the caller's thread.
 */
#include "engine/services/cloud_messaging.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace engine {

namespace {
bool IsToken(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string GenerateToken() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 8; ++i) {
        // Each 32-bit word gives eight digits, lowest four bits first: 0x1F becomes 'f', '1' and
        // six zeros. Eight words make the 64 characters that IsToken demands.
        unsigned int word = device();
        for (int j = 0; j < 8; ++j, word >>= 4) token.push_back(kHex[word & 0xF]);
    }
    return token;
}
}  // namespace

LocalCloudMessaging::LocalCloudMessaging(std::filesystem::path folder)
    : folder_(std::move(folder)), tokenFile_(folder_ / kTokenFileName) {}

void LocalCloudMessaging::CheckAndFixDependencies(std::function<void(CloudMessagingStatus)> done) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    bool usable = std::filesystem::is_directory(folder_, ec);
    done(usable ? CloudMessagingStatus::Available : CloudMessagingStatus::Unavailable);
}

void LocalCloudMessaging::GetToken(TokenCallback done) {
    {
        std::ifstream in(tokenFile_);
        std::string stored;
        // A missing, empty or malformed file falls through to a new token, which then replaces it.
        if (in && std::getline(in, stored) && IsToken(stored)) {
            done(stored, {});
            return;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string token = GenerateToken();
    // Temporary file and rename: a crash never leaves half a token behind.
    auto temp = tokenFile_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << token << '\n';
        out.flush();
        if (!out) {
            done(std::nullopt, "Cannot write the push token file " + tokenFile_.string());
            return;
        }
    }
    std::filesystem::rename(temp, tokenFile_, ec);
    // Success is reported only after the rename, so a token that could not be stored is not handed
    // out.
    if (ec) {
        done(std::nullopt, "Cannot store the push token: " + ec.message());
        return;
    }
    done(token, {});
}

}  // namespace engine
