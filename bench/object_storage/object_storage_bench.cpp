// Signing requests per second (against one bare HMAC as the reference, and against botocore's S3
// signer on the same GET in the same run when python3-botocore is installed), and GetTexture of a
// key in the memory cache against a cache miss that downloads from the object store on loopback.
// The miss needs an object store: $KELVARA_TEST_S3_URL, or one started from tools/s3.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "engine/http/http_transport.h"
#include "engine/services/log.h"
#include "object_storage/aws4_request_signer.h"
#include "object_storage/object_storage_helper.h"
#include "s3_peer.h"

namespace {

using dravel::AWS4RequestSigner;

// The unit for the signing cost: one HMAC over 256 bytes with a 32-byte key. RatioReporter finds
// this run by its function name as a string, so renaming the function silently drops the ratio
// line.
void BM_HmacReference(benchmark::State& state) {
    const std::string key(32, 'k');
    const std::string text(256, 't');
    for (auto _ : state) benchmark::DoNotOptimize(AWS4RequestSigner::HmacSha256(key, text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HmacReference);

// This URL and the escaped one below must name the same object, since botocore signs the other one
// and the printed comparison assumes equal work.
constexpr const char* kGetUrl = "http://127.0.0.1:4569/kelvara/Preconfigured/Avatars/avatar 07.png";
// The same URL as botocore is given it: it sends keys escaped already.
constexpr const char* kGetUrlEscaped = "http://127.0.0.1:4569/kelvara/Preconfigured/Avatars/avatar%2007.png";

// Body of both GET benchmarks, which differ only in signing form and service name. The message is
// built anew in each round because Sign writes into it, so building it is part of the measured
// time.
void SignGet(benchmark::State& state, dravel::SigningForm form, const char* service) {
    AWS4RequestSigner signer("S3RVER", "S3RVER", form);
    // 480000 hours is exactly 20000 days after the epoch, so each round signs for the same
    // midnight and the result does not depend on when the benchmark runs.
    signer.SetFixedTime(std::chrono::system_clock::time_point{} + std::chrono::hours(480000));
    for (auto _ : state) {
        engine::HttpRequestMessage r{"GET", kGetUrl, {}, ""};
        signer.Sign(r, service, "us-east-1");
        // The header list starts empty, so back() relies on Sign having added at least one header.
        benchmark::DoNotOptimize(r.headers.back().second.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SignGet(benchmark::State& state) {
    SignGet(state, dravel::SigningForm::Default, "kelvara");
}
// Best of five, as botocore's figure is, so that a busy machine moves both alike.
BENCHMARK(BM_SignGet)->Repetitions(5);

void BM_SignGetStandardS3(benchmark::State& state) {
    SignGet(state, dravel::SigningForm::StandardS3, "s3");
}
BENCHMARK(BM_SignGetStandardS3)->Repetitions(5);

// Signings per second of botocore's S3 signer on the same GET, or 0 when no python3 here has it.
double BotocoreSigningsPerSecond(const char* service) {
    const std::string script =
        std::string(KELVARA_SOURCE_DIR) + "/bench/object_storage/botocore_sign_rate.py";
    // The python3 found through PATH may be one without botocore, for example in a virtual
    // environment, so the system's own is tried next.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " '" + script + "' '" + kGetUrlEscaped + "' " +
                                    service + " us-east-1 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        // At most 63 bytes are read into the zeroed buffer, which leaves a terminator for atof.
        char buf[64] = {};
        const size_t n = fread(buf, 1, sizeof buf - 1, pipe);
        // pclose stands first so that the pipe is closed whatever was read. A failing exit status
        // or empty output moves on to the next interpreter.
        if (pclose(pipe) != 0 || n == 0) continue;
        return std::atof(buf);
    }
    return 0;
}

void BM_SignPut64KiB(benchmark::State& state) {
    AWS4RequestSigner signer("S3RVER", "S3RVER");
    signer.SetFixedTime(std::chrono::system_clock::time_point{} + std::chrono::hours(480000));
    const std::string body(64 * 1024, 'x');
    for (auto _ : state) {
        engine::HttpRequestMessage r{
            "PUT", "http://127.0.0.1:4569/kelvara/UserGenerated/Photos/1/2/Walk/1.jpg", {}, body};
        signer.Sign(r, "kelvara", "us-east-1");
        benchmark::DoNotOptimize(r.headers.back().second.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_SignPut64KiB);

// Drives a task to its end on the calling thread by pumping the transport and ticking the
// scheduler in turn. A task that is already complete skips the loop, so a cache hit pays for no
// pump or sleep. There is no timeout: a task that never completes keeps this waiting.
template <class T>
T Await(engine::HttpTransport& transport, engine::Task<T> task) {
    while (!task.IsCompleted()) {
        transport.Pump();
        engine::Scheduler::Instance().Tick();
        // Checked again so that a task finished by this very tick is returned without another 50
        // microseconds of sleep.
        if (!task.IsCompleted()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return std::move(task.Result());
}

// Holds the uploaded test object and the client that reads it. The storage helper is given a
// pointer to transport, so transport is declared before it and is destroyed after it.
struct TextureFixture {
    engine::HttpTransport transport;
    std::filesystem::path data;
    std::string key;
    dravel::ObjectStorageHelper storage;
    bool ready = false;

    TextureFixture() {
        const std::string& url = kelvara::testing::S3Url();
        if (url.empty()) return;
        // The process id in the folder and in the key keeps runs at the same time from sharing
        // files or objects.
        data = std::filesystem::temp_directory_path() / ("kelvara_bench_os_" + std::to_string(::getpid()));
        dravel::ObjectStorageSettings s;
        s.Bucket = "kelvara";
        s.Region = "us-east-1";
        s.AccessKey = "S3RVER";
        s.SecretKey = "S3RVER";
        s.Host = url + "/kelvara/";
        s.persistentFolder = data;
        s.cacheEncryptionKey = "bench-cache-key";
        storage.Init(s, &transport);
        key = "bench-" + std::to_string(::getpid()) + "/avatar.png";
        auto texture = engine::Texture2D::Create(256, 256, {200, 100, 50, 255});
        // A failed upload leaves ready false, just as a missing store URL does, and both texture
        // benchmarks then skip.
        ready = Await(transport, storage.PutObject(texture->EncodeToPNG(), key));
    }
    ~TextureFixture() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

// Built on the first call, so a run filtered to the signing benchmarks needs no object store.
TextureFixture& Fixture() {
    static TextureFixture f;
    return f;
}

void BM_GetTextureCached(benchmark::State& state) {
    auto& f = Fixture();
    if (!f.ready) return state.SkipWithError("no object store");
    // Fills the memory cache before timing starts, so that the first measured round is a hit too.
    Await(f.transport, f.storage.GetTexture(f.key));
    for (auto _ : state) benchmark::DoNotOptimize(Await(f.transport, f.storage.GetTexture(f.key)).get());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureCached);

// Each round: a fresh client (empty memory cache) and no disk copy, so GetTexture downloads,
// decodes, caches and writes the sealed disk copy.
void BM_GetTextureMiss(benchmark::State& state) {
    auto& f = Fixture();
    if (!f.ready) return state.SkipWithError("no object store");
    for (auto _ : state) {
        state.PauseTiming();
        dravel::ObjectStorageHelper fresh;
        fresh.Init(f.storage.Settings(), &f.transport);
        // The previous round wrote this file, and with it in place the new client could read the
        // disk instead of downloading. Removing a file that does not exist is no error.
        std::filesystem::remove(f.data / fresh.DiskCachePath(f.key));
        state.ResumeTiming();
        benchmark::DoNotOptimize(Await(f.transport, fresh.GetTexture(f.key)).get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureMiss)->Unit(benchmark::kMillisecond);

// Prints the ratios against the references once every run is in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The fastest repetition of each benchmark; aggregates are only printed.
        for (const auto& r : runs) {
            // Repetitions(5) also yields mean, median and deviation rows, which must not compete
            // for the minimum.
            if (r.run_type != Run::RT_Iteration) continue;
            // The adjusted time is per iteration in the run's own unit, so 2.5 ms becomes 2.5 *
            // 1e6 = 2500000 ns and benchmarks shown in different units can be divided.
            const double ns = r.GetAdjustedRealTime() * Factor(r.time_unit);
            // function_name carries no repetition suffix, so all repetitions meet under one key:
            // 900 ns followed by 850 ns leaves 850.
            auto [it, added] = ns_.emplace(r.run_name.function_name, ns);
            if (!added) it->second = std::min(it->second, ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* a, const char* b) {
            // The counts are checked first because ns_[...] would insert a zero for a benchmark
            // that was filtered out. A skipped benchmark reports zero time, which the last test
            // keeps out of the divisor.
            if (ns_.count(a) && ns_.count(b) && ns_[b] > 0)
                std::cout << a << " / " << b << " = " << ns_[a] / ns_[b] << "\n";
        };
        if (ns_.count("BM_SignGet"))
            std::cout << "signed GET requests per second: " << 1e9 / ns_["BM_SignGet"] << "\n";
        if (ns_.count("BM_SignGetStandardS3"))
            std::cout << "signed GET requests per second, standard S3 form: "
                      << 1e9 / ns_["BM_SignGetStandardS3"] << "\n";
        ratio("BM_SignGet", "BM_HmacReference");
        if (ns_.count("BM_SignGet") || ns_.count("BM_SignGetStandardS3")) {
            // Runs after the benchmarks have finished, so the Python process does not compete with
            // them for the processor.
            const double botocore = BotocoreSigningsPerSecond("kelvara");
            if (botocore <= 0) {
                std::cout << "botocore: not installed (python3-botocore), no comparison\n";
            } else {
                std::cout << "botocore's S3 signer, same GET: " << botocore << " per second\n";
                // Turns time into a rate before dividing: 2000 ns is 500000 signings per second,
                // which against 20000 from botocore prints 25.
                for (const char* name : {"BM_SignGet", "BM_SignGetStandardS3"})
                    if (ns_.count(name))
                        std::cout << name << " / botocore = " << 1e9 / ns_[name] / botocore
                                  << " x (goal: 25 x)\n";
            }
        }
        ratio("BM_GetTextureMiss", "BM_GetTextureCached");
    }

private:
    static double Factor(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1;
        }
    }
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The reporter passed here takes the place of the library's default display reporter; without
    // it no ratios are printed.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
