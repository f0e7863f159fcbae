#pragma once
// One libcurl multi handle that carries every HTTP transfer of the program. Pump() moves all
// transfers on without blocking and runs the completions of those that ended, on the calling
// (main) thread. The frame loop pumps the shared transport once per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/http/http_types.h"

namespace engine {

class HttpTransport {
public:
    using Completion = std::function<void(HttpResponse)>;
    using TransferId = std::uint64_t;

    HttpTransport();
    ~HttpTransport();  // drops unfinished transfers without running their completions
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // The program's transport; the first call also hooks its pump into the frame loop.
    static HttpTransport& Shared();

    // Starts the transfer at once; the completion runs from a later Pump() (never from Start).
    TransferId Start(HttpRequestMessage request, Completion completion);
    TransferId Start(HttpRequestMessage request, Completion completion, const HttpTimeouts& timeouts);
    // A long-lived stream (server-sent events): each piece of the answer's body goes to onData
    // from Pump (main thread) as it arrives, and WaitForTransfers does not wait for it, so a run
    // on virtual time goes on while it stays open. The completion's body stays empty.
    using DataHandler = std::function<void(std::string_view)>;
    TransferId StartStream(HttpRequestMessage request, DataHandler onData, Completion completion,
                           const HttpTimeouts& timeouts);
    // Ends a running transfer; its completion runs from the next Pump() with kind Canceled.
    void Cancel(TransferId id);

    // Moves transfers on and runs finished completions; returns how many are still running.
    int Pump();
    int Active() const;
    // Transfers under way that are not streams: the requests a caller may wait to land.
    int Requests() const;
    // Blocks until no transfer is still under way, or until maxSeconds of real time have passed;
    // true when none is. The finished ones complete from the next Pump(), as always. Lets a run on
    // virtual time hold its clock while the network answers, so the answer arrives at the same
    // frame however fast the machine or the peer is.
    bool WaitForTransfers(double maxSeconds);
    // With hold on, an answer that comes in while Pump() moves the transfers on is handed over
    // by the next Pump(), never by the one that read it. On virtual time, where every request is
    // waited for before a frame, a request started early in a frame then lands in the next one
    // however long the machine takes between starting it and pumping, as a later one does.
    void SetHoldNewAnswers(bool hold);

    void SetDefaultTimeouts(const HttpTimeouts& timeouts);
    const HttpTimeouts& DefaultTimeouts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
