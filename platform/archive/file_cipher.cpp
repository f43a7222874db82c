/*
 * Encrypts and decrypts files through one routine, Run, which differs by direction only in the
 * header and the final messages. It obtains the salt, derives key and IV from it, then streams the
 * source through an OpenSSL cipher context into a DurableFileWriter. Commit comes last, after the
 * final block has been accepted, and failures found on the way throw CipherError before it.
 */
#include "platform/archive/file_cipher.h"

#include "platform/durable_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr int kIterations = 10000;
constexpr int kSaltLen = 8;
constexpr char kMagic[] = "Salted__";

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Key (32 bytes) and IV (16 bytes) from the key text and the salt; the
// buffer is wiped by the caller.
void DeriveKeyIv(const std::string& key, const unsigned char* salt, unsigned char out[48])
{
    if (PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), salt, kSaltLen, kIterations, EVP_sha256(), 48,
                          out) != 1)
        throw CipherError("鍵の生成に失敗しました。");
}

void Run(const std::string& source, const std::string& destination, const std::string& key, bool encrypt)
{
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source.c_str(), "rb"));
    if (!in) throw CipherError("ファイルが開けません: " + source);
    unsigned char salt[kSaltLen];
    if (encrypt) {
        // A new salt per file makes the same source and key give different output each time.
        if (RAND_bytes(salt, kSaltLen) != 1) throw CipherError("乱数の生成に失敗しました。");
    } else {
        char magic[8];
        // magic has no terminating zero, hence the explicit length 8. A file shorter than the 16
        // header bytes is refused here.
        if (std::fread(magic, 1, 8, in.get()) != 8 || std::string(magic, 8) != kMagic ||
            std::fread(salt, 1, kSaltLen, in.get()) != static_cast<std::size_t>(kSaltLen))
            throw CipherError("暗号化ファイルの形式が正しくありません: " + source);
    }
    unsigned char keyIv[48];
    DeriveKeyIv(key, salt, keyIv);
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
    const int init = ctx ? EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyIv, keyIv + 32, encrypt ? 1 : 0) : 0;
    // The context keeps its own copy of key and IV, so the buffer is wiped before the result is
    // checked, on failure too.
    OPENSSL_cleanse(keyIv, sizeof keyIv);
    if (init != 1) throw CipherError("暗号の初期化に失敗しました。");

    DurableFileWriter out(destination);
    if (encrypt) {
        out.Write(std::string_view(kMagic, 8));
        out.Write(std::string_view(reinterpret_cast<const char*>(salt), kSaltLen));
    }
    // An update may return up to one 16-byte block more than it was given, so the output buffer
    // needs spare room.
    std::vector<unsigned char> buf(1 << 16), ob(buf.size() + 32);
    for (;;) {
        const std::size_t r = std::fread(buf.data(), 1, buf.size(), in.get());
        if (r > 0) {
            int n = 0;
            if (EVP_CipherUpdate(ctx.get(), ob.data(), &n, buf.data(), static_cast<int>(r)) != 1)
                throw CipherError("暗号処理に失敗しました。");
            out.Write(std::string_view(reinterpret_cast<const char*>(ob.data()), static_cast<std::size_t>(n)));
        }
        // A short read means end or error, and ferror tells them apart. A source of exactly 65536
        // bytes takes a second read that returns 0.
        if (r < buf.size()) {
            if (std::ferror(in.get())) throw CipherError("ファイルが読めません: " + source);
            break;
        }
    }
    int n = 0;
    // Encrypting, this yields the last padded block, so even an empty source gives 16 bytes after
    // the header; decrypting, it checks and removes the padding.
    if (EVP_CipherFinal_ex(ctx.get(), ob.data(), &n) != 1)
        throw CipherError(encrypt ? "暗号処理に失敗しました。" : "暗号を解読できません（パスワードが違うか、ファイルが壊れています）。");
    out.Write(std::string_view(reinterpret_cast<const char*>(ob.data()), static_cast<std::size_t>(n)));
    // Write errors are looked at once here, and Commit is not called after one.
    if (out.Error() != 0 || out.Commit() != 0) throw CipherError("ファイルが書き込めません: " + destination);
}

}  // namespace

void EncryptFile(const std::string& source, const std::string& destination, const std::string& key)
{
    Run(source, destination, key, true);
}

void DecryptFile(const std::string& source, const std::string& destination, const std::string& key)
{
    Run(source, destination, key, false);
}

}  // namespace platform
