#pragma once
// A broken game server on loopback: a proxy in front of the reference server that forwards
// every request, except those it was armed for, which get one of the faults below instead.
// Each connection carries one request and is closed after it (a client reconnects as it must).
#include <atomic>
#include <memory>
#include <string>

namespace kelvara::faults {

enum class Fault {
    Reset,       // the connection is reset without an answer
    Status500,   // HTTP 500 with a JSON error text
    Html,        // HTTP 200 with an HTML page (a captive portal or a gateway)
    Empty,       // HTTP 200 with an empty body
    Truncated,   // the real answer, cut off in the middle, then the connection closes
    WrongTypes,  // JSON whose keys hold values of the wrong type
    Lacking,     // the real answer without the lists and flags the client needs
    Deep,        // JSON nested 100000 levels deep
    Huge,        // a 50 MB answer without a length, ended by closing the connection
    Delay,       // the real answer, 60 s late
    Silent,      // the request is read and never answered
};

const char* FaultName(Fault fault);

class FaultProxy {
public:
    // Forwards to the reference server at this base URL ("http://127.0.0.1:PORT/api/").
    explicit FaultProxy(const std::string& upstreamBaseUrl);
    ~FaultProxy();  // ends every connection, also those held by Delay and Silent
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // The proxy's base URL, with the same path as the upstream one.
    std::string BaseUrl() const;

    // The next `times` requests with this method and path (query left out) get the fault.
    void Arm(const std::string& method, const std::string& path, Fault fault, int times = 1);
    // How many faults were delivered.
    int Served() const;

    static constexpr std::size_t kHugeBytes = 50u << 20;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvara::faults
