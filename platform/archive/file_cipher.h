#pragma once
// Stand-in for the file encryption DLL: AES-256-CBC with key and IV derived
// by PBKDF2-HMAC-SHA256 (10000 rounds, 8-byte salt) from the key text, in the
// file format of `openssl enc -aes-256-cbc -pbkdf2` ("Salted__", the salt,
// the cipher text with PKCS#7 padding). Both calls write the destination
// beside and rename it; they throw CipherError on failure. No Qt here.
#include <stdexcept>
#include <string>

namespace platform {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void EncryptFile(const std::string& source, const std::string& destination, const std::string& key);
// A wrong key fails the padding check in most cases; where it happens to
// pass, the output is noise (the archive check then refuses it).
void DecryptFile(const std::string& source, const std::string& destination, const std::string& key);

}  // namespace platform
