/*
 * Keeps typed values under string keys in one file. The constructor loads the file into values_,
 * the Load methods answer from that map, and each change writes the whole file again:
 * EncodeDocument turns the map into bytes, SealContainer compresses and encrypts them as
 * configured, and WriteAtomic puts them in place. Loading runs the other way through ReadAll,
 * OpenContainer and DecodeDocument, and content that fails there leaves the map empty with a
 * warning. WriteFileBytes and ReadFileBytes use the container alone, for bytes that are not such a
 * document.
 */
#include "engine/storage/save_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"

namespace engine {
namespace {

// A file is the magic, a version byte, a flags byte and the body. An encrypted body starts with
// salt, nonce and tag, 44 bytes in all, followed by the ciphertext.
constexpr std::uint8_t kMagic[4] = {'K', 'S', 'A', 'V'};
constexpr std::uint8_t kVersion = 1;
// The flags are bits, so 3 means a body that was compressed first and then encrypted.
constexpr std::uint8_t kFlagEncrypted = 1;
constexpr std::uint8_t kFlagCompressed = 2;
constexpr size_t kHeaderSize = 6;
constexpr size_t kSaltSize = 16, kIvSize = 12, kTagSize = 16;
// A decompressed payload larger than this is treated as corrupt rather than filling memory.
constexpr size_t kMaxPayload = size_t{512} << 20;

// These numbers are stored in files, so existing ones must keep their values for older saves to
// load.
enum class Tag : std::uint8_t { String = 1, Bytes = 2, Image = 3, Map = 4, Table = 5 };

using Bytes = std::vector<std::uint8_t>;

// HKDF-SHA256 (RFC 5869) of the configured key with the file's salt. The configured key is a
// random secret, not a typed password, so a fast derivation is enough.
bool DeriveKey(const std::string& secret, std::span<const std::uint8_t> salt, std::uint8_t out[32]) {
    std::uint8_t prk[EVP_MAX_MD_SIZE];
    unsigned int prkLen = 0;
    if (!HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()),
              reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size(), prk, &prkLen))
        return false;
    // The final 0x01 is the block counter of the expand step. One SHA-256 block already fills the
    // 32 bytes of the key, so no second round follows. Changing this text changes the derived keys
    // and makes existing encrypted files unreadable.
    static constexpr std::uint8_t kInfo[] = {'k', 'e', 'l', 'v', 'a', 'r', 'a',
                                             ' ', 's', 'a', 'v', 'e', 0x01};
    unsigned int len = 0;
    const bool ok =
        HMAC(EVP_sha256(), prk, static_cast<int>(prkLen), kInfo, sizeof kInfo, out, &len) && len == 32;
    // The key can be recomputed from prk, so it is wiped with a call that the compiler won't drop
    // as a dead store.
    OPENSSL_cleanse(prk, sizeof prk);
    return ok;
}

std::optional<Bytes> Gzip(std::span<const std::uint8_t> in) {
    z_stream zs{};
    // 15 + 16 selects the largest window with a gzip header and trailer; Gunzip must pass a
    // matching value.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // The buffer covers the worst case, so one deflate call can finish the stream and a result
    // other than Z_STREAM_END is a failure.
    Bytes out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<Bytes> Gunzip(std::span<const std::uint8_t> in) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
    Bytes out;
    // The unpacked size is not known beforehand, so the output grows by one chunk at a time.
    std::uint8_t chunk[16384];
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        // Tested after each chunk, so the output passes the limit by at most one chunk.
        if (out.size() > kMaxPayload) break;
        // Input used up while the chunk still has room means the stream stopped before its end. If
        // the chunk is full, inflate may still hold output, so the loop goes on.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// Writes beside the target, flushes to disk and renames over it.
bool WriteAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> data, std::string& error) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The dashes set this name apart from the dotted one of WriteAllAtomic, which has its own
    // counter, so the two writers can't collide on one temporary.
    const auto tmp = path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    // Mode 0600 lets only the owner read the save, and the rename carries the mode over to the
    // target.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // A short count means the loop left on a write error. Only complete and synced data may
    // replace the old file.
    const bool ok = done == data.size() && ::fsync(fd) == 0;
    // Read before close, which may change errno.
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) error = std::strerror(errno);
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::optional<Bytes> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- document encoding: u32 little-endian lengths and counts ---

void PutU32(Bytes& out, std::uint32_t v) {
    // Lowest byte first whatever the machine's own order: 258 is stored as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBlob(Bytes& out, std::span<const std::uint8_t> b) {
    // The length field has 32 bits, so a blob must be smaller than 4 GiB.
    PutU32(out, static_cast<std::uint32_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
}
void PutText(Bytes& out, std::string_view s) {
    PutBlob(out, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}
void PutMap(Bytes& out, const StringMap& m) {
    PutU32(out, static_cast<std::uint32_t>(m.size()));
    for (const auto& [k, v] : m) {
        PutText(out, k);
        PutText(out, v);
    }
}

// Cursor over a payload that may be damaged. The first failed read clears ok and nothing sets it
// again, so callers can read on and test it later. pos never passes data.size(), which keeps the
// subtraction data.size() - pos from wrapping.
struct Reader {
    std::span<const std::uint8_t> data;
    size_t pos = 0;
    bool ok = true;

    std::uint32_t U32() {
        if (data.size() - pos < 4) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{data[pos + i]} << (8 * i);
        pos += 4;
        return v;
    }
    std::uint8_t U8() {
        if (pos >= data.size()) {
            ok = false;
            return 0;
        }
        return data[pos++];
    }
    std::span<const std::uint8_t> Blob() {
        const std::uint32_t n = U32();
        // A length of 100 with 20 bytes left fails here, before anything is allocated for it.
        if (!ok || data.size() - pos < n) {
            ok = false;
            return {};
        }
        // The result points into data and lives only as long as the payload, so callers that keep
        // the bytes copy them.
        auto b = data.subspan(pos, n);
        pos += n;
        return b;
    }
    std::string Text() {
        auto b = Blob();
        return std::string(b.begin(), b.end());
    }
    // A count can never exceed the bytes left (every element takes at least 4).
    std::uint32_t Count() {
        const std::uint32_t n = U32();
        // With 40 bytes left at most 10 elements can follow, so a damaged count of millions is
        // refused before a loop starts.
        if (ok && n > (data.size() - pos) / 4) ok = false;
        return ok ? n : 0;
    }
    StringMap Map() {
        StringMap m;
        const std::uint32_t n = Count();
        for (std::uint32_t i = 0; ok && i < n; ++i) {
            std::string k = Text();
            std::string v = Text();
            // We never write a key twice, so a repeated one means the bytes are not ours.
            if (ok && !m.emplace(std::move(k), std::move(v)).second) ok = false;
        }
        return m;
    }
};

}  // namespace

std::filesystem::path SaveFileSettings::FullPath() const {
    std::filesystem::path p(path);
    if (p.is_absolute()) return p;
    // With no folder configured the persistent folder is used, and asking for its path creates it
    // if it is missing.
    return (folder.empty() ? PersistentFolder::Path() : folder) / p;
}

std::optional<Bytes> SaveFile::SealContainer(std::span<const std::uint8_t> payload,
                                             const SaveFileSettings& settings, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<Bytes> {
        if (error) *error = why;
        return std::nullopt;
    };
    Bytes out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    std::uint8_t flags = (settings.encrypt ? kFlagEncrypted : 0) | (settings.compress ? kFlagCompressed : 0);
    out.push_back(flags);

    // Declared outside the branch because body may point into it until the end of the method.
    std::optional<Bytes> compressed;
    std::span<const std::uint8_t> body = payload;
    if (settings.compress) {
        // Compression has to come before encryption, since ciphertext has no patterns left to
        // compress.
        compressed = Gzip(payload);
        if (!compressed) return fail("compression failed");
        body = *compressed;
    }
    if (!settings.encrypt) {
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    // Fails instead of silently storing the payload unencrypted.
    if (settings.encryptionKey.empty()) return fail("encryption is on but no key is configured");
    std::uint8_t salt[kSaltSize], iv[kIvSize], key[32], tag[kTagSize];
    // Both are new for each write: GCM loses its protection if a key and nonce pair is used twice.
    if (RAND_bytes(salt, sizeof salt) != 1 || RAND_bytes(iv, sizeof iv) != 1) return fail("no random bytes");
    if (!DeriveKey(settings.encryptionKey, salt, key)) return fail("key derivation failed");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // GCM output is as long as its input; total records the real length and the spare bytes are
    // not copied out.
    Bytes cipher(body.size() + 16);
    int len = 0, total = 0;
    // The update without an output buffer feeds in the six header bytes as authenticated but
    // unencrypted data, so a changed version or flags byte makes decryption fail. The chain stops
    // at the first failing step.
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
              EVP_EncryptUpdate(ctx, nullptr, &len, out.data(), static_cast<int>(kHeaderSize)) == 1 &&
              EVP_EncryptUpdate(ctx, cipher.data(), &len, body.data(), static_cast<int>(body.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, cipher.data() + total, &len) == 1;
    total += len;
    // The tag is complete only after EVP_EncryptFinal_ex, so it can't be fetched earlier.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // Wiped before ok is tested, so the failure path clears the key too.
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) return fail("encryption failed");
    // OpenContainer cuts the body in this same order, so the two must change together.
    out.insert(out.end(), salt, salt + kSaltSize);
    out.insert(out.end(), iv, iv + kIvSize);
    out.insert(out.end(), tag, tag + kTagSize);
    out.insert(out.end(), cipher.begin(), cipher.begin() + total);
    return out;
}

std::optional<Bytes> SaveFile::OpenContainer(std::span<const std::uint8_t> file,
                                             const SaveFileSettings& settings, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<Bytes> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The size test comes first and keeps memcmp and the reads of bytes 4 and 5 inside the buffer.
    if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, 4) != 0) return fail("not a save file");
    if (file[4] != kVersion) return fail("unknown save file version");
    // The file's own flags decide how it is read, not the settings, so a save still opens after
    // compression or encryption is switched; an encrypted one still needs its key.
    const std::uint8_t flags = file[5];
    // An unknown bit means a body this code can't interpret: 3 passes, 4 is refused.
    if (flags & ~(kFlagEncrypted | kFlagCompressed)) return fail("unknown save file flags");
    std::span<const std::uint8_t> body = file.subspan(kHeaderSize);
    Bytes plain;
    if (flags & kFlagEncrypted) {
        if (settings.encryptionKey.empty()) return fail("the file is encrypted and no key is configured");
        // Keeps the fixed slices below inside the body. Exactly 44 bytes is allowed and means an
        // empty ciphertext.
        if (body.size() < kSaltSize + kIvSize + kTagSize) return fail("truncated");
        const auto salt = body.subspan(0, kSaltSize);
        const auto iv = body.subspan(kSaltSize, kIvSize);
        const auto tag = body.subspan(kSaltSize + kIvSize, kTagSize);
        const auto cipher = body.subspan(kSaltSize + kIvSize + kTagSize);
        std::uint8_t key[32];
        if (!DeriveKey(settings.encryptionKey, salt, key)) return fail("key derivation failed");
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        plain.resize(cipher.size() + 16);
        int len = 0, total = 0;
        bool ok =
            ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, file.data(), static_cast<int>(kHeaderSize)) == 1 &&
            EVP_DecryptUpdate(ctx, plain.data(), &len, cipher.data(), static_cast<int>(cipher.size())) == 1;
        total = len;
        // EVP_DecryptFinal_ex compares this tag, so it must be set before that call. Until that
        // call succeeds, the bytes in plain are unverified and must not be used.
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                       const_cast<std::uint8_t*>(tag.data())) == 1;
        ok = ok && EVP_DecryptFinal_ex(ctx, plain.data() + total, &len) == 1;
        total += len;
        EVP_CIPHER_CTX_free(ctx);
        OPENSSL_cleanse(key, sizeof key);
        if (!ok) return fail("cannot decrypt (wrong key or damaged file)");
        plain.resize(static_cast<size_t>(total));
    } else {
        plain.assign(body.begin(), body.end());
    }
    if (flags & kFlagCompressed) {
        auto inflated = Gunzip(plain);
        if (!inflated) return fail("cannot decompress");
        return inflated;
    }
    return plain;
}

std::vector<std::uint8_t> SaveFile::EncodeDocument(const std::map<std::string, Value, std::less<>>& values) {
    Bytes out;
    // The layout is a count, then for each entry its key, a tag byte and the value. One string b
    // under the key a gives 1 0 0 0, 1 0 0 0, a, 1, 1 0 0 0, b: 15 bytes.
    PutU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        PutText(out, key);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    out.push_back(static_cast<std::uint8_t>(Tag::String));
                    PutText(out, v);
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    out.push_back(static_cast<std::uint8_t>(Tag::Bytes));
                    PutBlob(out, v);
                } else if constexpr (std::is_same_v<T, EncodedImage>) {
                    out.push_back(static_cast<std::uint8_t>(Tag::Image));
                    PutBlob(out, v.bytes);
                } else if constexpr (std::is_same_v<T, StringMap>) {
                    out.push_back(static_cast<std::uint8_t>(Tag::Map));
                    PutMap(out, v);
                } else {
                    // This branch takes whatever type the ones above did not. A new value type
                    // needs its own branch, a new tag and a case in DecodeDocument.
                    out.push_back(static_cast<std::uint8_t>(Tag::Table));
                    PutU32(out, static_cast<std::uint32_t>(v.size()));
                    for (const auto& [k, m] : v) {
                        PutText(out, k);
                        PutMap(out, m);
                    }
                }
            },
            value);
    }
    return out;
}

std::optional<std::map<std::string, SaveFile::Value, std::less<>>> SaveFile::DecodeDocument(
    std::span<const std::uint8_t> payload) {
    Reader r{payload};
    std::map<std::string, Value, std::less<>> values;
    const std::uint32_t n = r.Count();
    for (std::uint32_t i = 0; r.ok && i < n; ++i) {
        std::string key = r.Text();
        // After the data runs out U8 gives 0, which is no valid tag and ends in the default case.
        const auto tag = static_cast<Tag>(r.U8());
        Value value;
        switch (tag) {
            case Tag::String:
                value = r.Text();
                break;
            case Tag::Bytes: {
                auto b = r.Blob();
                value = Bytes(b.begin(), b.end());
                break;
            }
            case Tag::Image: {
                auto b = r.Blob();
                value = EncodedImage{Bytes(b.begin(), b.end())};
                break;
            }
            case Tag::Map:
                value = r.Map();
                break;
            case Tag::Table: {
                StringTable t;
                const std::uint32_t rows = r.Count();
                for (std::uint32_t j = 0; r.ok && j < rows; ++j) {
                    std::string k = r.Text();
                    StringMap m = r.Map();
                    // A repeated row name is treated as damage, like a repeated key in
                    // Reader::Map.
                    if (r.ok && !t.emplace(std::move(k), std::move(m)).second) r.ok = false;
                }
                value = std::move(t);
                break;
            }
            default:
                r.ok = false;
        }
        // Nothing is stored once a read has failed, so a half-read value does not enter the map.
        if (r.ok && !values.emplace(std::move(key), std::move(value)).second) r.ok = false;
    }
    // Bytes left over after the last entry count as damage as well: a payload is accepted whole or
    // not at all.
    if (!r.ok || r.pos != payload.size()) return std::nullopt;
    return values;
}

SaveFile::SaveFile(SaveFileSettings settings) : settings_(std::move(settings)) {
    const auto path = settings_.FullPath();
    // No file is the normal state of a first start, so the map stays empty without a warning.
    if (!std::filesystem::exists(path)) return;
    auto file = ReadAll(path);
    // This text stands if ReadAll fails; OpenContainer replaces it with its own reason.
    std::string error = "cannot read the file";
    std::optional<Bytes> payload = file ? OpenContainer(*file, settings_, &error) : std::nullopt;
    auto values = payload ? DecodeDocument(*payload) : std::nullopt;
    if (payload && !values) error = "damaged content";
    // The unreadable file stays on disk until the next save or Clear writes over it.
    if (!values) {
        Log::Warning("[SaveFile] Ignoring unreadable save file '" + path.string() + "': " + error);
        return;
    }
    values_ = std::move(*values);
}

bool SaveFile::KeyExists(std::string_view key) const {
    // The map's std::less<> lets find take a string_view without building a string.
    return values_.find(key) != values_.end();
}

std::vector<std::string> SaveFile::GetKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

bool SaveFile::Put(const std::string& key, Value value) {
    // The map changes first and stays changed if the write fails. False then means the value is in
    // memory but not on disk; the next successful write includes it.
    values_[key] = std::move(value);
    return Write();
}

bool SaveFile::SaveString(const std::string& key, std::string value) {
    return Put(key, std::move(value));
}
bool SaveFile::SaveBytes(const std::string& key, Bytes value) {
    return Put(key, std::move(value));
}
bool SaveFile::SaveImage(const std::string& key, EncodedImage value) {
    return Put(key, std::move(value));
}
bool SaveFile::SaveStringMap(const std::string& key, StringMap value) {
    return Put(key, std::move(value));
}
bool SaveFile::SaveStringTable(const std::string& key, StringTable value) {
    return Put(key, std::move(value));
}

bool SaveFile::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // A missing key is a success and causes no write.
    if (it == values_.end()) return true;
    values_.erase(it);
    return Write();
}

bool SaveFile::Clear() {
    values_.clear();
    // Leaves a file with no entries behind; DeleteFile removes the file itself.
    return Write();
}

template <class T>
std::optional<T> SaveFile::Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    // get_if gives null if the key holds another type, so LoadString on an image returns none
    // instead of converting it.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> SaveFile::LoadString(std::string_view key) const {
    return Get<std::string>(key);
}
std::optional<Bytes> SaveFile::LoadBytes(std::string_view key) const {
    return Get<Bytes>(key);
}
std::optional<EncodedImage> SaveFile::LoadImage(std::string_view key) const {
    return Get<EncodedImage>(key);
}
std::optional<StringMap> SaveFile::LoadStringMap(std::string_view key) const {
    return Get<StringMap>(key);
}
std::optional<StringTable> SaveFile::LoadStringTable(std::string_view key) const {
    return Get<StringTable>(key);
}

bool SaveFile::Write() {
    // The whole map is encoded each time, so the cost follows the size of the save, not of the
    // change.
    return WriteFileBytes(settings_, EncodeDocument(values_));
}

bool SaveFile::FileExists(const SaveFileSettings& settings) {
    std::error_code ec;
    return std::filesystem::is_regular_file(settings.FullPath(), ec);
}

bool SaveFile::WriteFileBytes(const SaveFileSettings& settings, std::span<const std::uint8_t> bytes) {
    const auto path = settings.FullPath();
    std::string error;
    auto sealed = SealContainer(bytes, settings, &error);
    // A failed seal ends the test before the file is touched, and error holds the reason of
    // whichever step failed.
    if (!sealed || !WriteAtomic(path, *sealed, error)) {
        Log::Error("[SaveFile] Could not write '" + path.string() + "': " + error);
        return false;
    }
    return true;
}

std::optional<Bytes> SaveFile::ReadFileBytes(const SaveFileSettings& settings) {
    const auto path = settings.FullPath();
    auto file = ReadAll(path);
    // A file that can't be opened gives none without a log line; bad content is logged below.
    if (!file) return std::nullopt;
    std::string error;
    auto payload = OpenContainer(*file, settings, &error);
    if (!payload) Log::Warning("[SaveFile] Ignoring unreadable save file '" + path.string() + "': " + error);
    return payload;
}

bool SaveFile::DeleteFile(const SaveFileSettings& settings) {
    std::error_code ec;
    std::filesystem::remove(settings.FullPath(), ec);
    // remove does not count a missing file as an error, so deleting twice succeeds.
    return !ec;
}

}  // namespace engine
