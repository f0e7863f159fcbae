// Cost of the frame-pumped transport: one GET at a time through WebRequest + Pump, and eight in
// flight at once, against a blocking curl_easy_perform with a reused handle on the same
// loopback server. Prints requests per second of each and the ratios at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <thread>

#include "engine/async/task.h"
#include "engine/http/http_client.h"

namespace {

std::map<std::string, double> g_itemsPerSecond;

struct Server {
    Server() {
        body.assign(1024, 'x');
        server.Get("/api/x", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
        server.set_tcp_nodelay(true);  // else Nagle and delayed acks cost 40 ms a request
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/api/x"; }
    httplib::Server server;
    std::thread thread;
    std::string body;
    int port = 0;
};

Server& TheServer() {
    static Server server;
    return server;
}

size_t Discard(char*, size_t size, size_t count, void* total) {
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void BM_BlockingEasy(benchmark::State& st) {
    CURL* e = curl_easy_init();
    std::string url = TheServer().Url();
    size_t total = 0;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &total);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // as the transport asks, so both get the same answer
    for (auto _ : st) {
        if (curl_easy_perform(e) != CURLE_OK) st.SkipWithError("request failed");
    }
    curl_easy_cleanup(e);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_BlockingEasy)->UseRealTime();

void BM_PumpedOne(benchmark::State& st) {
    auto& transport = engine::HttpTransport::Shared();
    std::string url = TheServer().Url();
    for (auto _ : st) {
        auto task = engine::WebRequest::Get(url).SendAsync();
        while (!task.IsCompleted()) transport.Pump();
        if (!task.Result().ok()) st.SkipWithError("request failed");
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PumpedOne)->UseRealTime();

void BM_PumpedEightInFlight(benchmark::State& st) {
    auto& transport = engine::HttpTransport::Shared();
    std::string url = TheServer().Url();
    auto round = [&] {
        std::vector<engine::Task<engine::HttpResponse>> tasks;
        for (int i = 0; i < 8; ++i) tasks.push_back(engine::WebRequest::Get(url).SendAsync());
        while (transport.Pump() > 0) {
        }
    };
    // The first round opens eight connections at once; this server listens with a backlog of 5,
    // so some SYNs are dropped and retried a second later. Only the reused connections are timed.
    round();
    for (auto _ : st) {
        std::vector<engine::Task<engine::HttpResponse>> tasks;
        for (int i = 0; i < 8; ++i) tasks.push_back(engine::WebRequest::Get(url).SendAsync());
        while (transport.Pump() > 0) {
        }
        for (auto& t : tasks)
            if (!t.IsCompleted() || !t.Result().ok()) st.SkipWithError("request failed");
    }
    st.SetItemsProcessed(st.iterations() * 8);
}
BENCHMARK(BM_PumpedEightInFlight)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                g_itemsPerSecond[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double easy = g_itemsPerSecond["BM_BlockingEasy/real_time"];
    double one = g_itemsPerSecond["BM_PumpedOne/real_time"];
    double eight = g_itemsPerSecond["BM_PumpedEightInFlight/real_time"];
    if (easy > 0 && one > 0)
        std::printf(
            "blocking %.0f req/s, pumped one at a time %.0f req/s (ratio %.2f), eight in flight %.0f req/s "
            "(ratio %.2f)\n",
            easy, one, one / easy, eight, eight / easy);
    benchmark::Shutdown();
    return 0;
}
