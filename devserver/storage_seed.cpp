/*
 * Creates the bucket and uploads the objects one after another through a single HTTP client. Send
 * builds each request in the signer's message type, has it signed, and copies method, path,
 * headers and body into the client's own request type, so both forms have to agree. Missing keys,
 * no answer or a refused request end the run with an exception; objects uploaded before that stay
 * in the store.
 */
#include "storage_seed.h"

#include <stdexcept>

#include <httplib.h>

#include "object_storage/aws4_request_signer.h"

namespace kelvara::devserver {

namespace {

// Scheme and authority ("http://127.0.0.1:4569"), without a trailing slash.
std::string Origin(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The search for the path starts after "://", because its own slashes would match first. Text
    // without a scheme is searched from the start.
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

httplib::Result Send(httplib::Client& client, dravel::AWS4RequestSigner& signer, const StorageTarget& target,
                     const std::string& method, const std::string& path, const std::string& body,
                     const std::string& contentType) {
    engine::HttpRequestMessage message;
    message.method = method;
    message.uri = Origin(target.url) + path;
    message.body = body;
    if (!contentType.empty()) message.headers.emplace_back("Content-Type", contentType);
    // Signing comes after the URI, body and content type are set and before the headers are
    // copied, so that whatever headers the signer adds travel along.
    signer.Sign(message, "s3", target.region);
    httplib::Request req;
    req.method = method;
    // The client already holds the origin, so the request gets just the part from the first slash
    // after the authority.
    const size_t at = message.uri.find('/', message.uri.find("://") + 3);
    req.path = at == std::string::npos ? "/" : message.uri.substr(at);
    for (const auto& [name, value] : message.headers) req.set_header(name, value);
    req.body = body;
    return client.send(req);
}

}  // namespace

void SeedObjectStore(const std::vector<DemoObject>& objects, const StorageTarget& target,
                     const std::function<void(const std::string&)>& log) {
    if (target.accessKey.empty() || target.secretKey.empty())
        throw std::runtime_error("object store: no access key or secret key configured");
    dravel::AWS4RequestSigner signer(target.accessKey, target.secretKey);
    httplib::Client client(Origin(target.url));
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    client.set_keep_alive(true);

    auto bucket = Send(client, signer, target, "PUT", "/" + target.bucket, "", "");
    // A null result means no response at all; a status can be read only past this check.
    if (!bucket) throw std::runtime_error("object store: no answer from " + Origin(target.url));
    // 409 is the store saying the bucket is already there.
    if (bucket->status >= 300 && bucket->status != 409)
        throw std::runtime_error("object store: creating bucket " + target.bucket + " failed with status " +
                                 std::to_string(bucket->status));
    size_t bytes = 0;
    for (const auto& o : objects) {
        auto res = Send(client, signer, target, "PUT", "/" + target.bucket + "/" + o.key,
                        std::string(o.bytes.begin(), o.bytes.end()), o.contentType);
        // Unlike for the bucket, a 409 counts as a failure here.
        if (!res || res->status >= 300)
            throw std::runtime_error("object store: upload of " + o.key + " failed" +
                                     (res ? " with status " + std::to_string(res->status) : std::string()));
        bytes += o.bytes.size();
    }
    if (log)
        log("seeded " + std::to_string(objects.size()) + " objects (" + std::to_string(bytes / 1024) +
            " KiB) into bucket " + target.bucket);
}

}  // namespace kelvara::devserver
