// kelvara-tool storage: the object storage bucket from the command line, with the client's own
// signer and storage client, so what works here works in the client.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "commands.h"
#include "core/config.h"
#include "engine/http/http_transport.h"
#include "engine/services/log.h"
#include "object_storage/aws4_request_signer.h"
#include "object_storage/object_storage_helper.h"

namespace kelvara::tool {
namespace {

struct StorageOptions {
    std::string storageUrl, bucket, region;
    bool standardS3 = false;     // the standard S3 signing form, whatever the configuration says
    bool virtualHosted = false;  // --storage-url addresses the bucket in the host name
    // list / get / put / delete
    std::string key, prefix, out, file;
    // sign
    std::string method = "GET", url, bodyFile, time, service, signRegion;
    std::vector<std::string> headers;
};

// Returns the exit code, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "kelvara-tool storage: " << message << "\n";
    return 1;
}

// The client's configuration (assets, environment keys), then this command line on top.
dravel::ObjectStorageSettings LoadSettings(const StorageOptions& o) {
    core::ObjectStorageConfigModel model;
    core::DeploymentOverrides overrides = core::DeploymentOverrides::FromEnvironment();
    // Handed over before the configuration is built and initialised. The handler below has to
    // apply the keys itself, because the model is then still at its defaults.
    core::Config::SetDeploymentOverrides(overrides);
    try {
        core::Config config;
        config.Init();
        model = config.ObjectStorage();
    } catch (const std::exception&) {
        // Without the assets: built-in defaults plus the environment's keys.
        if (!overrides.accessKey.empty()) model.AccessKey = overrides.accessKey;
        if (!overrides.secretKey.empty()) model.SecretKey = overrides.secretKey;
    }
    // Kept before the option replaces it: the swap further down needs the old name to find it in
    // the host.
    const std::string assetBucket = model.Bucket;
    if (!o.bucket.empty()) model.Bucket = o.bucket;
    if (!o.region.empty()) model.Region = o.region;
    // The flags can only switch a setting on; without them the configured value stands.
    if (o.standardS3) model.StandardS3Signing = true;
    if (o.virtualHosted) model.VirtualHostedStyle = true;
    if (!o.storageUrl.empty()) {
        // Called after the bucket and the addressing style are set on the model, so the host is
        // derived from the final values.
        model.Host = model.HostForEndpoint(o.storageUrl);
    } else if (!o.bucket.empty()) {
        // Swap the bucket: the segment at the end of a path-style host, or the start of a
        // virtual-hosted one's host name.
        const std::string tail = assetBucket + "/";
        const auto scheme = model.Host.find("://");
        // Skips past "://": with "https" the separator is at 5 and the host name starts at 8.
        // Without a scheme the host name starts at 0.
        const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
        // Going from bucket "old" to "new", a host ending in "/old/" then ends in "/new/", and one
        // whose name starts with "old." starts with "new.". The slash in front keeps "my-old/"
        // from matching. A host of neither shape is left as it is.
        if (model.Host.size() >= tail.size() && model.Host.ends_with("/" + tail))
            model.Host = model.Host.substr(0, model.Host.size() - tail.size()) + model.Bucket + "/";
        else if (model.Host.compare(hostStart, assetBucket.size() + 1, assetBucket + ".") == 0)
            model.Host.replace(hostStart, assetBucket.size(), model.Bucket);
    }
    return dravel::ObjectStorageSettings::FromConfig(model);
}

// Drives the transport and the scheduler by hand until the task completes, as nothing else runs
// them in this command. It has no time limit of its own, unlike the wait in the api command.
template <class T>
T Await(engine::HttpTransport& transport, engine::Task<T> task) {
    while (!task.IsCompleted()) {
        transport.Pump();
        engine::Scheduler::Instance().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The task was taken by value, so its result can be moved out instead of copied.
    return std::move(task.Result());
}

// Tells a file that cannot be opened from an empty one: the first gives no value, the second an
// empty string, which is valid content to upload or sign.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "2024-05-17T09:30:05Z", "2024-05-17T09:30:05" (UTC) or "20240517T093005Z".
std::optional<std::chrono::system_clock::time_point> ParseTime(const std::string& text) {
    int y, mo, d, h, mi, s;
    char tail = 0;
    // The seventh field catches whatever follows the seconds. Six fields mean that nothing
    // follows, seven are accepted only with a 'Z', so a time ending in "+02:00" is turned down
    // here because its tail is '+'.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    const bool extended = (n == 6 || (n == 7 && tail == 'Z'));
    // Tried only when the form with dashes did not match. "20240517T093005Z" stops the first scan
    // after one field, for want of a dash, and gives six fields here.
    const bool basic =
        !extended && std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2dZ", &y, &mo, &d, &h, &mi, &s) == 6;
    if (!extended && !basic) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() turns down dates that do not exist, such as 30 February. Second 60 is let through for
    // leap seconds and rolls over in the sum below: 09:30:60 becomes 09:31:00.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // sys_days counts in UTC, so the machine's time zone has no influence.
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

// Signs and prints a request without sending it, so it needs keys but no storage endpoint.
int RunSign(const StorageOptions& o, const dravel::ObjectStorageSettings& settings) {
    const auto at = ParseTime(o.time);
    if (!at) return Fail("--time must be an ISO 8601 UTC time such as 2024-05-17T09:30:05Z");
    engine::HttpRequestMessage request{o.method, o.url, {}, ""};
    for (const auto& h : o.headers) {
        // Splits at the first colon, so a value may contain more of them: "X-Time: 09:30" gives
        // the value "09:30". A line without a name is refused.
        const auto colon = h.find(':');
        if (colon == std::string::npos || colon == 0)
            return Fail("--header must be \"Name: value\", got \"" + h + "\"");
        std::string value = h.substr(colon + 1);
        // Drops only the one space customary after the colon; further spaces belong to the value
        // and are signed with it.
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        request.headers.emplace_back(h.substr(0, colon), value);
    }
    if (!o.bodyFile.empty()) {
        auto body = ReadFile(o.bodyFile);
        if (!body) return Fail("cannot read " + o.bodyFile);
        // Without --body-file the request is signed with an empty body.
        request.body = std::move(*body);
    }
    dravel::AWS4RequestSigner signer(
        settings.AccessKey, settings.SecretKey,
        settings.StandardS3Signing ? dravel::SigningForm::StandardS3 : dravel::SigningForm::Default);
    // Must come before Sign. It puts the given time in place of the clock, which makes a signature
    // repeatable for comparison.
    signer.SetFixedTime(*at);
    // By default the service name the client would sign with.
    const std::string service = !o.service.empty()           ? o.service
                                : settings.StandardS3Signing ? std::string("s3")
                                                             : settings.Bucket;
    signer.Sign(request, service, o.signRegion.empty() ? settings.Region : o.signRegion);
    std::cout << request.method << " " << request.uri << "\n";
    // Printed after signing, so the list holds the given headers together with those the signer
    // added.
    for (const auto& [name, value] : request.headers) std::cout << name << ": " << value << "\n";
    return 0;
}

// Exit code 0 on success and 1 on a failure, including anything thrown while loading the settings
// or waiting for an answer.
int RunStorage(const std::string& command, const StorageOptions& o) {
    try {
        const dravel::ObjectStorageSettings settings = LoadSettings(o);
        // Checked ahead of the dispatch because signing needs the keys as much as the requests do.
        if (settings.AccessKey.empty()) return Fail("no access key: set KELVARA_S3_ACCESS_KEY");
        if (settings.SecretKey.empty()) return Fail("no secret key: set KELVARA_S3_SECRET_KEY");
        // Has to stay before the endpoint check, since the request to sign brings its own URL.
        if (command == "sign") return RunSign(o, settings);
        if (settings.Host.empty()) return Fail("no storage endpoint: give --storage-url");

        // Declared before the storage client, which is given a pointer to it, so that it is
        // destroyed after the client.
        engine::HttpTransport transport;
        dravel::ObjectStorageHelper storage;
        storage.Init(settings, &transport);
        if (command == "list") {
            engine::LogCapture log;  // the client reports a failed listing only in its log
            const auto keys = Await(transport, storage.ListObjects(o.prefix));
            // A prefix with no objects is not a failure: nothing is printed and the exit code is
            // 0.
            if (log.Count(engine::LogLevel::Error) > 0) return Fail("listing of " + o.prefix + " failed");
            for (const auto& key : keys) std::cout << key << "\n";
            return 0;
        }
        if (command == "get") {
            auto bytes = Await(transport, storage.GetObject(o.key));
            if (!bytes) return Fail("no object " + o.key);
            // The object's bytes go to standard output unchanged. Messages go to standard error,
            // so they cannot mix with the content in a pipe.
            if (o.out.empty() || o.out == "-") {
                std::cout.write(reinterpret_cast<const char*>(bytes->data()),
                                static_cast<std::streamsize>(bytes->size()));
                return std::cout ? 0 : 1;
            }
            // Opened only once the object has arrived, so a failed download leaves an existing
            // file as it was.
            std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<std::streamsize>(bytes->size()));
            // The flush brings out errors that buffering would otherwise hide until the file is
            // closed, when no one checks.
            if (!out.flush()) return Fail("cannot write " + o.out);
            return 0;
        }
        if (command == "put") {
            auto content = ReadFile(o.file);
            if (!content) return Fail("cannot read " + o.file);
            const bool ok = Await(transport, storage.PutObject({content->begin(), content->end()}, o.key));
            return ok ? 0 : Fail("upload of " + o.key + " failed");
        }
        if (command == "delete") {
            const long status = Await(transport, storage.DeleteObjectWithStatus(o.key));
            // Only 204 counts as deleted; another status, 404 for example, is shown in the message
            // and gives exit code 1.
            return status == 204 ? 0 : Fail("delete of " + o.key + " answered " + std::to_string(status));
        }
        // A sub-command added in AddStorage needs a branch above under the same name, or it ends
        // here.
        return Fail("unknown command " + command);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}

CommandRunner AddStorage(CLI::App& app) {
    // Shared with the runner, because the parser fills both objects after this function has
    // returned.
    auto options = std::make_shared<StorageOptions>();
    auto command = std::make_shared<std::string>();
    CLI::App* storage =
        app.add_subcommand("storage", "List, fetch, upload, delete and sign object storage requests");
    storage->require_subcommand(1);
    // The options on this level go before the sub-command's name, as the sub-commands do not fall
    // through to their parent the way those of api do.
    storage->add_option("--storage-url", options->storageUrl,
                        "Object store endpoint, path-style (http://127.0.0.1:PORT)");
    storage->add_option("--bucket", options->bucket, "Bucket (default: the configuration's)");
    storage->add_option("--region", options->region, "Region (default: the configuration's)");
    storage->add_flag("--virtual-hosted", options->virtualHosted,
                      "With --storage-url: the bucket in the host name (https://BUCKET.endpoint/)");

    auto* list = storage->add_subcommand("list", "Print the object keys under a prefix, one a line");
    list->add_option("PREFIX", options->prefix, "Key prefix")->required();
    auto* get = storage->add_subcommand("get", "Download an object to OUT or standard output");
    get->add_option("KEY", options->key, "Object key")->required();
    get->add_option("OUT", options->out, "Output file (default: standard output)");
    auto* put = storage->add_subcommand("put", "Upload a file as an object");
    put->add_option("KEY", options->key, "Object key")->required();
    put->add_option("FILE", options->file, "File to upload")->required()->check(CLI::ExistingFile);
    auto* del = storage->add_subcommand("delete", "Delete an object");
    del->add_option("KEY", options->key, "Object key")->required();
    auto* sign = storage->add_subcommand("sign", "Sign a request at a given time and print its headers");
    sign->add_option("--method", options->method, "HTTP method")->required();
    sign->add_option("--url", options->url, "Absolute request URL")->required();
    sign->add_option("--header", options->headers, "A header \"Name: value\" (repeatable)");
    sign->add_option("--body-file", options->bodyFile, "File holding the request body")
        ->check(CLI::ExistingFile);
    sign->add_option("--time", options->time, "Signing time, ISO 8601 UTC")->required();
    sign->add_option(
        "--service", options->service,
        "Service name of the credential scope (default: \"s3\" in the standard form, else the bucket)");
    // Separate from the --region of storage itself: this one goes only into the signature and does
    // not change the loaded settings.
    sign->add_option("--region", options->signRegion, "Region of the credential scope")->required();

    // All five sub-commands bind the flag to the same field and leave their name for RunStorage to
    // dispatch on.
    for (auto* sub : {list, get, put, del, sign}) {
        sub->add_flag("--standard-s3", options->standardS3,
                      "Sign in the standard S3 form (service \"s3\", path and query encoded once)");
        sub->callback([command, sub] { *command = sub->get_name(); });
    }
    return [options, command] { return RunStorage(*command, *options); };
}

// The name has to match the add_subcommand call above, as main finds the runner by it.
const CommandRegistration kStorage("storage", AddStorage);

}  // namespace
}  // namespace kelvara::tool
